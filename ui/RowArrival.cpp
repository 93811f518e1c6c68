#include "ui/RowArrival.h"

#include "ui/ServerWait.h"

#include <QCoreApplication>
#include <QPointer>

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
    // the news goes from the fetch thread to this one through the event loop.
    if (dataSet.Recordset())
        dataSet.Recordset()->NotifyFetchEnded([self = QPointer<TRowArrival>(this)] {
            QMetaObject::invokeMethod(
                qApp,
                [self] {
                    if (self)
                        self->Poll();
                },
                Qt::QueuedConnection);
        });
}

void TRowArrival::Forget() {
    FTimer.stop();
    FDataSet = nullptr;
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
