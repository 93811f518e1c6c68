#include "ui/RowArrival.h"

#include "ui/ServerWait.h"

#include <QMetaObject>

#include <algorithm>

TRowArrival::TRowArrival(QObject* parent) : QObject(parent) {
    FTimer.setInterval(IntervalMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

int TRowArrival::BatchIntervalMs(int64_t rows) {
    // 100 ms up to a million rows, then 1 ms per 10,000 rows, a second at most.
    return static_cast<int>(std::clamp<int64_t>(rows / 10000, IntervalMs, 1000));
}

void TRowArrival::Tick() {
    // Ticks come every IntervalMs; half a tick of slack keeps them all for small grids.
    if (FSinceBatch.isValid() &&
        FSinceBatch.elapsed() + IntervalMs / 2 < BatchIntervalMs(FRowsShown))
        return;
    Poll();
}

void TRowArrival::Watch(db::TCustomADODataSet& dataSet) {
    FDataSet = &dataSet;
    FSinceBatch.invalidate();
    FRowsShown = 0;
    if (dataSet.FetchState() != ado::Recordset::FetchState::Fetching) {
        Poll(); // ended within the open: report it at once
        return;
    }
    FTimer.start();
    // The last rows are taken in as soon as the fetch ends, not at the next tick:
    // the fetch thread posts a Poll to this object's event loop, unless this object
    // has stopped watching (or gone) by then.
    if (dataSet.Recordset()) {
        DropEndNews();
        FEndNews = std::make_shared<EndNews>();
        FEndNews->target = this;
        dataSet.Recordset()->NotifyFetchEnded([news = FEndNews] {
            std::lock_guard hold(news->lock);
            if (news->target)
                QMetaObject::invokeMethod(news->target, &TRowArrival::Poll, Qt::QueuedConnection);
        });
    }
}

TRowArrival::~TRowArrival() {
    DropEndNews();
}

void TRowArrival::Forget() {
    FTimer.stop();
    FDataSet = nullptr;
    DropEndNews();
}

void TRowArrival::DropEndNews() {
    const std::shared_ptr<EndNews> news = std::move(FEndNews);
    if (!news)
        return;
    std::lock_guard hold(news->lock);
    news->target = nullptr;
}

void TRowArrival::Poll() {
    if (!FDataSet || ServerWait::Waiting())
        return;
    db::TCustomADODataSet& ds = *FDataSet;
    if (!ds.Active()) {
        Forget();
        return;
    }
    const ado::Recordset::FetchState state = ds.FetchState();
    FSinceBatch.start();
    const bool arrived = ds.TakeArrivedRows();
    if (arrived) {
        FRowsShown = ds.RecordCount();
        if (OnRowsArrived)
            OnRowsArrived(static_cast<int>(FRowsShown));
    }
    if (state == ado::Recordset::FetchState::Fetching)
        return;
    Forget();
    if (state != ado::Recordset::FetchState::Complete && OnFetchEnded)
        OnFetchEnded(state, ds.Recordset() ? ds.Recordset()->FetchError() : nullptr);
}
