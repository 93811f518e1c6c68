/*
 * Reads a statement's rows on a worker thread, started in the constructor, packing each row into a
 * shared RowStore and pushing it to feed_. It publishes every publishEvery rows and once more at
 * the end. The final state and error are set under mutex_ before the end callback runs. waitEnd
 * polls every 20 ms, forwarding row counts to the waiter's cancel scope. stop cancels, then joins,
 * and the destructor calls stop.
 */
#include "data/ado/BackgroundFetch.h"

#include "data/ado/RowPacker.h"
#include "data/odbc/BlockReader.h"
#include "data/odbc/Statement.h"

#include <chrono>

namespace ado::detail {

BackgroundFetch::BackgroundFetch(std::unique_ptr<odbc::Statement> statement,
                                 std::unique_ptr<odbc::BlockReader> reader,
                                 std::vector<ColumnInfo> columns, int64_t rowsBefore,
                                 size_t publishEvery)
    : statement_(std::move(statement)), reader_(std::move(reader)),
      arena_(std::make_shared<RowStore>(std::move(columns))), rowsBefore_(rowsBefore),
      publishEvery_(publishEvery < 1 ? 1 : publishEvery) {
    thread_ = std::thread([this] { run(); });
}

BackgroundFetch::~BackgroundFetch() {
    stop();
}

void BackgroundFetch::run() {
    State outcome = State::Complete;
    std::exception_ptr error;
    {
        odbc::CancelScope::Installation installed(scope_);
        reader_->reportTo(&scope_);
        try {
            RowPacker packer(*reader_, *arena_);
            size_t sincePublish = 0;
            while (reader_->next()) {
                feed_.push(packer.pack());
                if (++sincePublish == publishEvery_) {
                    arenaBytes_.store(arena_->memoryUsed(), std::memory_order_relaxed);
                    feed_.publish();
                    sincePublish = 0;
                }
            }
            statement_->closeCursor();
        } catch (...) {
            // A cancel may surface as the driver's own error ("Operation canceled").
            outcome = scope_.cancelled() ? State::Stopped : State::Failed;
            if (outcome == State::Failed)
                error = std::current_exception();
        }
        // Runs after success, failure or cancel alike, so rows since the last batch still become
        // visible.
        arenaBytes_.store(arena_->memoryUsed(), std::memory_order_relaxed);
        feed_.publish();
        // The connection is free for other statements once the statement is gone.
        reader_.reset();
        statement_.reset();
    }
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        state_ = outcome;
        error_ = error;
        notify = std::move(notifyEnded_);
        endedCv_.notify_all();
    }
    // The callback runs after the lock is released, so it may call state() or error() without
    // blocking on mutex_.
    if (notify)
        notify();
}

void BackgroundFetch::onEnded(std::function<void()> notify) {
    {
        std::lock_guard lock(mutex_);
        // Only one callback is kept, a later one replacing the earlier. If the fetch has already
        // ended, it runs at once on the caller's thread.
        if (state_ == State::Fetching) {
            notifyEnded_ = std::move(notify);
            return;
        }
    }
    if (notify)
        notify();
}

BackgroundFetch::State BackgroundFetch::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::exception_ptr BackgroundFetch::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void BackgroundFetch::waitEnd() {
    odbc::CancelScope* waiting = odbc::CancelScope::current();
    int64_t reported = 0;
    std::unique_lock lock(mutex_);
    while (state_ == State::Fetching) {
        if (waiting) {
            // The waiter's box counts the rows as they arrive.
            const int64_t read = rowsRead();
            // Only the rows read since the last report are added, so the scope's count is not
            // doubled.
            waiting->addRows(read - reported);
            reported = read;
        }
        if (waiting && waiting->cancelled()) {
            // Unlocked before stop because run takes mutex_ before its thread can finish, so
            // joining while holding it would never return.
            lock.unlock();
            stop();
            throw odbc::Cancelled();
        }
        endedCv_.wait_for(lock, std::chrono::milliseconds(20));
    }
}

void BackgroundFetch::stop() {
    cancel();
    // Serialises concurrent stop calls: the first joins, and a later one finds the thread no
    // longer joinable.
    std::lock_guard lock(joinMutex_);
    if (thread_.joinable())
        thread_.join();
}

} // namespace ado::detail
