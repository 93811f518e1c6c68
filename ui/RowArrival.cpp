#include "ui/RowArrival.h"

#include "ui/ServerWait.h"

#include <QMetaObject>

TRowArrival::TRowArrival(QObject* parent) : QObject(parent) {
    FTimer.setInterval(IntervalMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
}

void TRowArrival::Watch(db::TCustomADODataSet& dataSet) {
    FDataSet = &dataSet;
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
    const bool arrived = ds.TakeArrivedRows();
    if (arrived && OnRowsArrived)
        OnRowsArrived(ds.RecordCount());
    if (state == ado::Recordset::FetchState::Fetching)
        return;
    Forget();
    if (state != ado::Recordset::FetchState::Complete && OnFetchEnded)
        OnFetchEnded(state, ds.Recordset() ? ds.Recordset()->FetchError() : nullptr);
}
