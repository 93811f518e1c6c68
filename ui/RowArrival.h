#pragma once
// Brings rows fetched in the background (a dataset opened with eoAsyncFetch) to
// the window: about ten times a second it has the dataset take in what arrived
// and tell its controls (the grids add the rows at their end, the current row
// and an open editor stay), and reports the count; when the fetch has ended it
// reports how, once, and stops. A grid's work for a batch grows with the rows it
// holds (its row header lays out every row again), so past a million rows the
// batches come less often, down to one a second at ten million.
//
// What must hold: it runs only from the event loop of the dataset's thread,
// never while that thread waits for server work (the wait's own loop would run
// it in the middle of the waiting handler), and never after the dataset closed.
#include "data/db/ADODataSet.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class TRowArrival : public QObject {
public:
    explicit TRowArrival(QObject* parent = nullptr);

    /// The count of rows after each batch that arrived.
    std::function<void(int rowCount)> OnRowsArrived;
    /// Called once when the fetch ended without every row: stopped (Cancel, the
    /// connection closed) or failed (error set).
    std::function<void(ado::Recordset::FetchState state, std::exception_ptr error)> OnFetchEnded;

    /// Follows `dataSet` while its rows arrive; nothing when they are all in.
    void Watch(db::TCustomADODataSet& dataSet);
    /// Stops following (the dataset is being closed or changed).
    void Forget();
    bool Watching() const { return FDataSet != nullptr; }
    /// One round now, as the timer does.
    void Poll();

    static constexpr int IntervalMs = 100;
    /// The least time between two batches when the grids hold `rows` rows.
    static int BatchIntervalMs(int64_t rows);

    ~TRowArrival() override;

private:
    /// Where the fetch thread's news of the end goes: this object while it
    /// watches, nobody after (set and read under the lock).
    struct EndNews {
        std::mutex lock;
        TRowArrival* target = nullptr;
    };
    /// Stops the news of the watched fetch from reaching this object.
    void DropEndNews();

    /// A tick of the timer: a round when the last batch is old enough.
    void Tick();

    QTimer FTimer;
    QElapsedTimer FSinceBatch;
    int64_t FRowsShown = 0;
    db::TCustomADODataSet* FDataSet = nullptr;
    std::shared_ptr<EndNews> FEndNews;
};
