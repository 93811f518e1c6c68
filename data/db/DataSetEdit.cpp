// Navigation, editing, bookmarks and searching of TDataSet.
#include "data/db/DataSet.h"

#include "data/db/VariantConv.h"

#include <algorithm>

namespace db {

// ---------------------------------------------------------------- navigation

bool TDataSet::IsEmpty() const {
    // A closed dataset counts as empty, and so does an open one with no cursor rows, unless a
    // record is being inserted; that new record counts as one to show.
    return !Active() || (InternalRecordCount() == 0 && FState != dsInsert);
}

int TDataSet::RecordCount() const {
    CheckActive();
    return InternalRecordCount();
}

int TDataSet::ViewRecordCount() const {
    if (!Active())
        return 0;
    // The record being inserted takes a view slot at FCurrent, so 10 cursor rows during an insert
    // show as 11 view rows.
    return InternalRecordCount() + (FInserting ? 1 : 0);
}

int TDataSet::RecNo() const {
    CheckActive();
    // FCurrent is -1 when there is no record, so this gives 0 then.
    return FCurrent + 1;
}

// Only sets the position and the end flags. Callers send the data event and the scroll hooks
// around it.
void TDataSet::Scrolled(int newIndex, bool bof, bool eof) {
    FCurrent = newIndex;
    FBof = bof;
    FEof = eof;
}

void TDataSet::First() {
    CheckBrowseMode();
    DoBeforeScroll();
    const int count = InternalRecordCount();
    // On an empty cursor there is no current record (-1), and Bof and Eof are both true.
    Scrolled(count > 0 ? 0 : -1, true, count == 0);
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    // Waits for rows still arriving, so the count below reaches the true last row.
    NeedAllRows();
    DoBeforeScroll();
    const int count = InternalRecordCount();
    // Gives count - 1 with Eof set. Bof is set only when the cursor is empty, where the index
    // becomes -1.
    Scrolled(count - 1, count == 0, true);
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    DoBeforeScroll();
    // Moving forward at Eof, backward at Bof, or by zero moves nothing and returns 0, with no data
    // event or AfterScroll.
    if ((distance > 0 && FEof) || (distance < 0 && FBof) || distance == 0)
        return 0;
    const int count = InternalRecordCount();
    // Summing in 64 bits keeps FCurrent plus a huge distance from overflowing int.
    int64_t target = static_cast<int64_t>(FCurrent) + distance;
    bool bof = false, eof = false;
    // Example with 5 rows: from index 3, a distance of 4 targets 7. It is clamped to 4 with Eof
    // set, so 1 is returned.
    if (target >= count) {
        target = count - 1;
        eof = true;
    }
    // Example: from index 2, a distance of -10 targets -8. It is clamped to 0 with Bof set, and -2
    // is returned. An empty cursor ends at -1 with both flags set.
    if (target < 0) {
        target = count > 0 ? 0 : -1;
        bof = true;
        eof = eof || count == 0;
    }
    const int moved = static_cast<int>(target) - FCurrent;
    Scrolled(static_cast<int>(target), bof, eof);
    // The scroll event carries the signed number of records actually moved, not the distance asked
    // for.
    DataEvent(deDataSetScroll, moved);
    DoAfterScroll();
    return moved;
}

void TDataSet::SetRecNo(int recNo) {
    CheckBrowseMode();
    const int count = InternalRecordCount();
    // The upper bound is never below 0, which keeps clamp's precondition on an empty cursor. With
    // 5 rows, recNo 0 goes to index 0 and recNo 99 goes to index 4.
    const int index = std::clamp(recNo - 1, 0, std::max(count - 1, 0));
    if (count == 0 || index == FCurrent)
        return;
    DoBeforeScroll();
    Scrolled(index, false, false);
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

TBookmark TDataSet::InternalGetBookmark(int recIndex) const {
    // The default bookmark is the row index as an int64. A subclass that overrides this also
    // overrides InternalBookmarkIndex.
    return Variant(static_cast<int64_t>(recIndex));
}

int TDataSet::InternalBookmarkIndex(const TBookmark& bm) const {
    // A bookmark of another type, or one past the current row count, names no row.
    if (!bm.is<int64_t>())
        return -1;
    const int64_t i = bm.get<int64_t>();
    return i >= 0 && i < InternalRecordCount() ? static_cast<int>(i) : -1;
}

TBookmark TDataSet::GetBookmark() const {
    // A record being inserted has no cursor row yet, so it has no bookmark.
    if (!Active() || FCurrent < 0 || FInserting)
        return TBookmark();
    return InternalGetBookmark(FCurrent);
}

bool TDataSet::BookmarkValid(const TBookmark& bm) const {
    return Active() && !bm.isEmpty() && InternalBookmarkIndex(bm) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bm) {
    CheckBrowseMode();
    const int index = bm.isEmpty() ? -1 : InternalBookmarkIndex(bm);
    // An empty or stale bookmark raises before any scroll hook runs.
    if (index < 0)
        DatabaseError(SBookmarkNotFound, this);
    DoBeforeScroll();
    Scrolled(index, false, false);
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

void TDataSet::UpdateCursorPos() {
    // A record being inserted has no cursor row, so the cursor is left where it is.
    if (FCurrent >= 0 && !FInserting)
        InternalSetToRecord(FCurrent);
}

void TDataSet::CursorRowsAppended() {
    if (!Active())
        return;
    const int count = InternalRecordCount();
    // When the first rows reach an empty cursor, row 0 becomes current, at Bof.
    if (FCurrent < 0 && count > 0 && !FInserting) {
        FCurrent = 0;
        FBof = true;
    }
    // Rows arriving after the current one clear Eof, so Next can move on again.
    if (FEof && !FInserting && FCurrent < count - 1)
        FEof = false;
    DataEvent(deRowsArrived, 0);
}

void TDataSet::SetCurrentIndex(int index) {
    const int count = InternalRecordCount();
    // Clamps into the rows: with 5 rows, 7 gives 4 and -1 gives 0. With no rows the result is
    // always -1.
    FCurrent = count == 0 ? -1 : std::clamp(index, 0, count - 1);
}

void TDataSet::Resync(TResyncModes mode) {
    (void)mode; // no record window here: exact and centred come to the same
    CheckActive();
    // Takes the subclass's cursor row as the current record and clears the note left by
    // CursorPosChanged.
    SetCurrentIndex(InternalCursorIndex());
    FCursorMoved = false;
    FBof = FEof = InternalRecordCount() == 0;
    DataEvent(deDataSetChange, 0);
}

int TDataSet::SetActiveRecordIndex(int index) {
    const int old = FActiveOverride;
    // The previous override is returned so that a nested caller can restore it.
    FActiveOverride = index;
    return old;
}

bool TDataSet::RecordValue(int index, TField& field, Variant& out) {
    // The override is restored on return and on an exception alike. Without that, later field
    // reads would stay aimed at another row.
    const int saved = SetActiveRecordIndex(index);
    try {
        const bool has = GetFieldData(&field, &out);
        SetActiveRecordIndex(saved);
        return has;
    } catch (...) {
        SetActiveRecordIndex(saved);
        throw;
    }
}

TBookmark TDataSet::RecordBookmark(int index) const {
    if (!Active() || index < 0)
        return TBookmark();
    // Maps a view index to a cursor row. While inserting at 3 over 10 rows, view 3 is the new
    // record, view 4 is cursor row 3, and view 10 is cursor row 9.
    if (FInserting) {
        if (index == FCurrent)
            return TBookmark();
        if (index > FCurrent)
            --index; // below the new record: one place up in the cursor
    }
    if (index >= InternalRecordCount())
        return TBookmark();
    return InternalGetBookmark(index);
}

// ---------------------------------------------------------------- editing

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // The links are told first. UpdateRecord then makes controls write their pending text, and
    // FModified decides between posting and cancelling.
    DataEvent(deCheckBrowseMode, 0);
    if (FState == dsEdit || FState == dsInsert) {
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord() {
    if (FState != dsEdit && FState != dsInsert)
        DatabaseError(SNotEditing, this);
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::Edit() {
    if (FState == dsEdit || FState == dsInsert)
        return;
    CheckActive();
    if (!CanModify())
        DatabaseError(SDataSetReadOnly, this);
    // Edit on an empty cursor becomes an Insert instead.
    if (InternalRecordCount() == 0) {
        Insert();
        return;
    }
    DoBeforeEdit();
    // Positions the cursor on the current row before the subclass begins its edit and the slots
    // and old values are loaded.
    UpdateCursorPos();
    InternalEdit();
    LoadEditRecord();
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    DoAfterEdit();
}

void TDataSet::BeginInsertAppend(bool append) {
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(SDataSetReadOnly, this);
    DoBeforeInsert();
    DoBeforeScroll();
    InternalInsert();
    // Remembered so that Cancel, or a failing OnNewRecord, can return to the record that was
    // current.
    FInsertOrigin = FCurrent;
    FInserting = true;
    const int count = InternalRecordCount();
    // Append, or an insert with no current record, places the new record at index count, after the
    // last row. Otherwise it takes the current index. With 10 rows and current 3, Insert gives 3
    // and Append gives 10.
    FCurrent = append || FCurrent < 0 ? count : FCurrent;
    FBof = FEof = false;
    LoadEditRecord();
    SetState(dsInsert);
    // If OnNewRecord throws, the insert is undone and the dataset returns to browse at the origin
    // record before rethrowing.
    try {
        DoOnNewRecord();
    } catch (...) {
        ClearEditRecord();
        SetCurrentIndex(FInsertOrigin);
        SetState(dsBrowse);
        DataEvent(deDataSetChange, 0);
        throw;
    }
    // Values set by OnNewRecord do not count as a change, so CheckBrowseMode cancels an untouched
    // new record instead of posting it.
    FModified = false;
    DataEvent(deDataSetChange, 0);
    DoAfterInsert();
    DoAfterScroll();
}

// Raises on the first field, in field order, that is required, writable, a data field and still
// null.
void TDataSet::CheckRequiredFields() {
    for (TField* f : FFields) {
        // A column the server fills (identity, default) needs no value from us.
        if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData &&
            f->DataType() != ftAutoInc && f->DefaultExpression().empty() && f->IsNull())
            DatabaseError("Field '" + f->DisplayLabel() + "' must have a value", this);
    }
}

void TDataSet::Post() {
    UpdateRecord();
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    CheckRequiredFields();
    UpdateCursorPos();
    int row = -1;
    // Retries while OnPostError answers daRetry. daAbort becomes a silent Abort, and daFail (also
    // when no handler is set) rethrows the original error. EAbort passes straight through.
    for (;;) {
        try {
            row = InternalPost();
            break;
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            TDataAction action = daFail;
            if (OnPostError)
                OnPostError(*this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
    // Reached only after a successful write. The current record moves to the row InternalPost
    // reports.
    ClearEditRecord();
    SetCurrentIndex(row);
    FBof = FEof = false;
    SetState(dsBrowse);
    DataEvent(deDataSetChange, 0);
    DoAfterPost();
}

void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    // Read before ClearEditRecord runs below.
    const bool inserting = FInserting;
    const int origin = FInsertOrigin;
    UpdateCursorPos();
    // Only an edit is undone in the subclass, since an inserted record never reached the cursor.
    if (!inserting)
        InternalCancel();
    ClearEditRecord();
    if (inserting) {
        SetCurrentIndex(origin);
        FBof = FEof = InternalRecordCount() == 0;
    }
    SetState(dsBrowse);
    DataEvent(deDataSetChange, 0);
    DoAfterCancel();
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting a record that is being inserted just cancels the insert.
    if (FState == dsInsert) {
        Cancel();
        return;
    }
    if (InternalRecordCount() == 0)
        DatabaseError(SDataSetEmpty, this);
    if (!CanModify())
        DatabaseError(SDataSetReadOnly, this);
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    UpdateCursorPos();
    for (;;) {
        try {
            InternalDelete();
            break;
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            TDataAction action = daFail;
            if (OnDeleteError)
                OnDeleteError(*this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
    ClearEditRecord();
    // Re-clamps after the row is removed. Deleting index 4 of 5 rows leaves index 3, and deleting
    // the only row leaves -1 with Eof set.
    SetCurrentIndex(FCurrent);
    FBof = false;
    FEof = InternalRecordCount() == 0;
    SetState(dsBrowse);
    DataEvent(deDataSetChange, 0);
    DoAfterDelete();
    DoAfterScroll();
}

// ---------------------------------------------------------------- searching

int TDataSet::FindRecord(const std::vector<TField*>& fields, const KeyValues& keys,
                         TLocateOptions options) {
    // An empty field list matches nothing.
    if (fields.empty())
        return -1;
    // Several key fields need an array with exactly one value per field. A single field takes a
    // plain value or a one-element array.
    if (fields.size() > 1 && (!keys.isArray() || keys.size() != fields.size()))
        DatabaseError("Key values do not match the key fields", this);
    const bool caseInsensitive = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    NeedAllRows();
    const int count = InternalRecordCount();
    Variant value;
    // A linear scan from the first row; the first row matching every key field wins.
    for (int row = 0; row < count; ++row) {
        bool all = true;
        for (size_t k = 0; k < fields.size() && all; ++k) {
            const Variant& key = fields.size() == 1 && !keys.isArray() ? keys.single() : keys[k];
            // Cleared before each read, since GetRecordValue reports a null value by returning
            // false.
            value = Variant();
            GetRecordValue(row, *fields[k], value);
            all = VarMatches(value, key, caseInsensitive, partial);
        }
        if (all)
            return row;
    }
    return -1;
}

bool TDataSet::Locate(const AnsiString& keyFields, const KeyValues& keyValues,
                      TLocateOptions options) {
    CheckBrowseMode();
    const std::vector<TField*> fields = GetFieldList(keyFields);
    // BeforeScroll runs even when no row matches; the position then stays where it was.
    DoBeforeScroll();
    const int row = FindRecord(fields, keyValues, options);
    if (row < 0)
        return false;
    Scrolled(row, false, false);
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
    return true;
}

KeyValues TDataSet::Lookup(const AnsiString& keyFields, const KeyValues& keyValues,
                           const AnsiString& resultFields) {
    CheckBrowseMode();
    const std::vector<TField*> fields = GetFieldList(keyFields);
    const std::vector<TField*> results = GetFieldList(resultFields);
    // An exact, case-sensitive match, with no options.
    const int row = FindRecord(fields, keyValues, 0);
    if (row < 0)
        return KeyValues(Variant::null());
    std::vector<Variant> values;
    for (TField* f : results) {
        Variant v;
        // Reads without moving the current record. CheckBrowseMode above has ended any insert, so
        // the cursor row equals the view index here.
        RecordValue(row, *f, v);
        values.push_back(v);
    }
    // One result field gives one value; several give an array in the order of the list.
    if (values.size() == 1)
        return KeyValues(values.front());
    return KeyValues::Array(std::move(values));
}

const Variant& KeyValues::single() const {
    static const Variant null = Variant::null();
    // An empty list yields a shared null that outlives the call.
    return values_.empty() ? null : values_.front();
}

} // namespace db
