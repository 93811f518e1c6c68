#include "ui/RowArrival.h"

#include "ui/ServerWait.h"

TRowArrival::TRowArrival(QObject* parent) : QObject(parent) {
    FTimer.setInterval(IntervalMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
}

void TRowArrival::Watch(db::TCustomADODataSet& dataSet) {
    FDataSet = &dataSet;
    if (dataSet.FetchState() == ado::Recordset::FetchState::Fetching)
        FTimer.start();
    else
        Poll(); // ended within the open: report it at once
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
