/*
 * A TDataSource sits between one dataset and its data links. The dataset calls DataEvent; the
 * source caches the state it last announced and forwards each event to every link, whose DataEvent
 * turns it into calls on the link's virtuals. A link works out whether it is active and editing
 * from the source's cached state and the dataset's state. It also keeps a window of BufferCount
 * rows starting at FFirstRecord, moved to follow the current record. Links register in the
 * source's FDataLinks, and either side's destructor unhooks the other.
 */
#include "data/db/DataSource.h"

#include "data/db/DataSet.h"

#include <algorithm>

namespace db {

// ---------------------------------------------------------------- TDataSource

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
    // Iterates a copy because UpdateActive runs the link's virtuals, which may call SetDataSource
    // and change FDataLinks while the loop runs.
    for (TDataLink* link : std::vector<TDataLink*>(FDataLinks)) {
        link->FDataSource = nullptr;
        // With FDataSource cleared, UpdateActive computes inactive, so each active link gets
        // ActiveChanged while the source still exists.
        link->UpdateActive();
    }
    if (FDataSet)
        FDataSet->DetachSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    // Setting the same dataset again returns here, so the dataset never gets a second AttachSource
    // for this source.
    if (dataSet == FDataSet)
        return;
    if (FDataSet)
        FDataSet->DetachSource(this);
    FDataSet = dataSet;
    if (FDataSet)
        FDataSet->AttachSource(this);
    UpdateState();
}

void TDataSource::SetEnabled(bool enabled) {
    FEnabled = enabled;
    UpdateState();
}

void TDataSource::UpdateState() {
    // A disabled source, or one without a dataset, reports dsInactive whatever the dataset is
    // doing.
    TDataSetState state = FEnabled && FDataSet ? FDataSet->State() : dsInactive;
    // dsOpening is folded into dsInactive, so links do not turn active partway through an open.
    if (state == dsOpening)
        state = dsInactive;
    // An unchanged state sends nothing. For example, SetEnabled(true) on an already enabled source
    // neither notifies links nor fires OnStateChange.
    if (state == FState)
        return;
    FState = state;
    NotifyLinks(deUpdateState, 0);
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::NotifyLinks(TDataEvent event, intptr_t info) {
    for (TDataLink* link : std::vector<TDataLink*>(FDataLinks))
        link->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (event == deDisabledStateChange) {
        // Controls are held back: links learn only whether the dataset is still open.
        FState = FEnabled && FDataSet && FDataSet->Active() ? FDataSet->State() : dsInactive;
        // Unlike deUpdateState, this always notifies the links, even when FState did not change,
        // and never fires OnStateChange.
        NotifyLinks(deDisabledStateChange, info);
        return;
    }
    // While inactive (disabled, or dataset closed), every other event is dropped, so neither links
    // nor handlers see it; deUpdateRecord is dropped too.
    if (FState == dsInactive)
        return;
    NotifyLinks(event, info);
    switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        // info holds a TField pointer only for field and record changes; for a scroll it is a
        // distance, so a null field is passed instead.
        if (OnDataChange)
            OnDataChange(*this, event == deFieldChange || event == deRecordChange
                                    ? reinterpret_cast<TField*>(info)
                                    : nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    // Removing itself keeps the source from calling DataEvent on a destroyed link.
    if (FDataSource)
        std::erase(FDataSource->FDataLinks, this);
}

void TDataLink::SetDataSource(TDataSource* source) {
    if (source == FDataSource)
        return;
    if (FDataSource)
        std::erase(FDataSource->FDataLinks, this);
    FDataSource = source;
    if (FDataSource)
        FDataSource->FDataLinks.push_back(this);
    // Re-evaluates against the new source, which may fire ActiveChanged and EditingChanged.
    UpdateActive();
}

TDataSet* TDataLink::DataSet() const {
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDataLink::UpdateActive() {
    // Active requires all three: a source, a source state other than dsInactive (so a disabled
    // source deactivates the link), and an open dataset.
    const bool active =
        FDataSource && FDataSource->State() != dsInactive && DataSet() && DataSet()->Active();
    if (active != FActive) {
        FActive = active;
        // The window goes back to the top. On activation, AdjustWindow then moves it to take in
        // the current record.
        FFirstRecord = 0;
        if (FActive)
            AdjustWindow();
        ActiveChanged();
    }
    // Runs on every call, since the edit state can change while activity stays the same.
    UpdateEditing();
}

void TDataLink::UpdateEditing() {
    const bool editing =
        FActive && DataSet() && (DataSet()->State() == dsEdit || DataSet()->State() == dsInsert);
    if (editing != FEditing) {
        FEditing = editing;
        EditingChanged();
    }
}

void TDataLink::SetBufferCount(int count) {
    // Zero or negative counts become one row.
    FBufferCount = std::max(count, 1);
    if (FActive)
        AdjustWindow();
}

void TDataLink::AdjustWindow() {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const int count = ds->ViewRecordCount();
    const int current = std::max(ds->CurrentIndex(), 0);
    // Moves the window as little as needed to contain the current record. With BufferCount 5 and
    // FFirstRecord 0, current 7 gives 3 (rows 3 to 7); with FFirstRecord 3, current 2 gives 2.
    if (current < FFirstRecord)
        FFirstRecord = current;
    else if (current >= FFirstRecord + FBufferCount)
        FFirstRecord = current - FBufferCount + 1;
    // Keeps the window from running past the end. With 4 records and BufferCount 5 the upper bound
    // is max(-1, 0) = 0.
    FFirstRecord = std::clamp(FFirstRecord, 0, std::max(count - FBufferCount, 0));
}

int TDataLink::RecordCount() const {
    TDataSet* ds = DataSet();
    if (!FActive || !ds)
        return 0;
    // Counts the records left after the window start, capped at BufferCount. For 12 records,
    // FFirstRecord 10 and buffer 5, the result is 2.
    return std::clamp(ds->ViewRecordCount() - FFirstRecord, 0, FBufferCount);
}

int TDataLink::ActiveRecord() const {
    TDataSet* ds = DataSet();
    if (!FActive || !ds)
        return 0;
    // Not clamped: the result is negative or past the window when the dataset's active record lies
    // outside it.
    return ds->ActiveRecordIndex() - FFirstRecord;
}

void TDataLink::SetActiveRecord(int row) {
    TDataSet* ds = DataSet();
    if (!FActive || !ds)
        return;
    // Every negative row maps to -1, which is passed through unshifted. Other rows are offset, so
    // row 2 with FFirstRecord 10 selects record 12.
    ds->SetActiveRecordIndex(row < 0 ? -1 : FFirstRecord + row);
}

bool TDataLink::Edit() {
    TDataSet* ds = DataSet();
    if (!FActive || !ds || !ds->CanModify())
        return false;
    ds->Edit();
    // Returns whatever FEditing holds after the dataset's Edit, which is true only if the link has
    // been told of the edit or insert state by then.
    return FEditing;
}

void TDataLink::UpdateRecord() {
    // While set, DataEvent skips RecordChanged, so the field change made by UpdateData does not
    // echo back into the control. It is cleared on the exception path as well, or later changes
    // would never reach the control.
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
    switch (event) {
    case deUpdateState:
    case deDisabledStateChange:
        UpdateActive();
        break;
    case deFieldChange:
    case deRecordChange:
        if (!FUpdating)
            RecordChanged(reinterpret_cast<TField*>(info));
        break;
    case deDataSetChange:
        AdjustWindow();
        DataSetChanged();
        break;
    case deDataSetScroll: {
        AdjustWindow();
        DataSetScrolled(static_cast<int>(info));
        break;
    }
    case deLayoutChange:
    case deFieldListChange:
        AdjustWindow();
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(reinterpret_cast<TField*>(info));
        break;
    case deRowsArrived:
        RowsArrived();
        break;
    default:
        break;
    }
    if (event == deUpdateState)
        UpdateEditing();
}

} // namespace db
