#pragma once
// The rest of a result fetched on a thread of its own after the open returned
// with its first rows (a recordset opened with asyncFetch). The thread packs
// each row into an arena of its own (a RowStore whose rows stay empty; its
// chunks never move) and hands the row's address over through a RowFeed; the
// recordset's thread takes the addresses into its rows when it looks.
//
// What must hold: the statement, its reader and the arena are touched only by
// the fetch thread until it has ended; the recordset's thread touches only the
// feed's consumer side and the state below, which is read under the mutex (or
// atomically). The ODBC connection is busy with the result until the fetch has
// ended: whoever uses the connection first waits for the end or stops it
// (TADOConnection does both). stop() cancels the driver call in progress the
// way a waiter's Cancel does and keeps every row already read.
#include "data/ado/RowFeed.h"
#include "data/ado/RowStore.h"
#include "data/odbc/CancelScope.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace odbc {
class Statement;
class BlockReader;
} // namespace odbc

namespace ado::detail {

class BackgroundFetch {
public:
    enum class State { Fetching, Complete, Stopped, Failed };

    /// Takes over a statement whose reader has read the first rows; `columns` are
    /// the result's columns. The fetch starts at once.
    BackgroundFetch(std::unique_ptr<odbc::Statement> statement,
                    std::unique_ptr<odbc::BlockReader> reader, std::vector<ColumnInfo> columns,
                    int64_t rowsBefore, size_t publishEvery);
    /// Stops the fetch and waits for its thread.
    ~BackgroundFetch();
    BackgroundFetch(const BackgroundFetch&) = delete;
    BackgroundFetch& operator=(const BackgroundFetch&) = delete;

    /// The consumer side of the hand-over (the recordset's thread only).
    RowFeed& feed() { return feed_; }
    /// The arena the rows live in; the recordset keeps it for as long as its rows.
    std::shared_ptr<RowStore> arena() const { return arena_; }

    State state() const;
    bool ended() const { return state() != State::Fetching; }
    /// The error that ended the fetch (State::Failed), else null.
    std::exception_ptr error() const;
    /// Rows of the result read so far, the first ones included (any thread).
    int64_t rowsRead() const { return rowsBefore_ + feed_.published(); }
    /// Bytes the arena holds (any thread).
    size_t arenaBytes() const { return arenaBytes_.load(std::memory_order_relaxed); }

    /// Cancels the fetch (any thread); the rows read stay. Returns at once.
    void cancel() { scope_.cancel(); }
    /// Waits for the end. With a cancel scope installed on the calling thread (a
    /// waiter's worker), cancelling it stops the fetch and throws odbc::Cancelled.
    void waitEnd();
    /// Cancels and waits for the thread's end.
    void stop();
    /// Calls `notify` once the fetch has ended, on the fetch thread (at once, on the
    /// calling thread, when it has ended already). It replaces a notify not called
    /// yet; it must only hand the news on to the thread that takes the rows.
    void onEnded(std::function<void()> notify);

private:
    void run();

    std::unique_ptr<odbc::Statement> statement_;
    std::unique_ptr<odbc::BlockReader> reader_;
    std::shared_ptr<RowStore> arena_; ///< a store used only for its arena
    const int64_t rowsBefore_;
    const size_t publishEvery_;
    RowFeed feed_;
    odbc::CancelScope scope_;
    std::atomic<size_t> arenaBytes_{0};

    std::mutex joinMutex_; ///< the thread is joined once, by whoever stops first
    mutable std::mutex mutex_;
    std::condition_variable endedCv_;
    State state_ = State::Fetching;
    std::exception_ptr error_;
    std::function<void()> notifyEnded_;
    std::thread thread_;
};

} // namespace ado::detail
