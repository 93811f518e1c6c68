/*
 * Binds a TDataSet to an ado::Recordset. Setters refuse changes while open (CheckInactive) and
 * reset the state that depends on them. OpenCursor either uses a recordset handed in or builds one
 * from the command, on the assigned connection or an owned one, then pushes sort, filter and index
 * onto it before the base class opens. Row reads and bookmarks go by row index without moving the
 * recordset, while post, delete and seek act on its current row, which PositionOn moves by one
 * relative step. FAnnouncedRows holds the count the controls were last told of, so background
 * arrivals are announced only when the count grows.
 */
#include "data/db/ADODataSet.h"

#include "data/ado/Command.h"
#include "data/db/VariantConv.h"
#include "platform/CodePageConv.h"

#include <climits>

namespace db {

namespace {

// Unlisted values, ltUnspecified and ltOptimistic among them, map to optimistic locking.
ado::LockType ToAdo(TADOLockType t) {
    switch (t) {
    case ltReadOnly:
        return ado::LockType::ReadOnly;
    case ltPessimistic:
        return ado::LockType::Pessimistic;
    case ltBatchOptimistic:
        return ado::LockType::BatchOptimistic;
    default:
        return ado::LockType::Optimistic;
    }
}

// ctUnspecified and ctStatic both map to a static cursor.
ado::CursorType ToAdo(TCursorType t) {
    switch (t) {
    case ctOpenForwardOnly:
        return ado::CursorType::ForwardOnly;
    case ctKeyset:
        return ado::CursorType::Keyset;
    case ctDynamic:
        return ado::CursorType::Dynamic;
    default:
        return ado::CursorType::Static;
    }
}

// soFirstEQ, and any value not listed, maps to FirstEQ.
ado::SeekOption ToAdo(TSeekOption o) {
    switch (o) {
    case soLastEQ:
        return ado::SeekOption::LastEQ;
    case soAfterEQ:
        return ado::SeekOption::AfterEQ;
    case soAfter:
        return ado::SeekOption::After;
    case soBeforeEQ:
        return ado::SeekOption::BeforeEQ;
    case soBefore:
        return ado::SeekOption::Before;
    default:
        return ado::SeekOption::FirstEQ;
    }
}

// Field defs take an int size, so a defined size above INT_MAX, such as 2^31 bytes for a long
// column, is reported as INT_MAX instead of wrapping negative.
int ClampSize(int64_t size) {
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

} // namespace

// A long column (longData) becomes memo or blob whatever its base type, and Integer splits into
// ftAutoInc or ftInteger by autoIncrement. Empty, and any type not listed, gives ftUnknown.
TFieldType FieldTypeOfColumn(const ado::ColumnInfo& c) {
    using ado::DataType;
    switch (c.type) {
    case DataType::SmallInt:
    case DataType::TinyInt:
        return ftSmallint;
    case DataType::UnsignedTinyInt:
        return ftWord;
    case DataType::Integer:
        return c.autoIncrement ? ftAutoInc : ftInteger;
    case DataType::BigInt:
        return ftLargeint;
    case DataType::Single:
    case DataType::Double:
        return ftFloat;
    case DataType::Currency:
    case DataType::Decimal:
    case DataType::Numeric:
        return ftBCD;
    case DataType::Boolean:
        return ftBoolean;
    case DataType::Date:
    case DataType::DBTimeStamp:
        return ftDateTime;
    case DataType::GUID:
        return ftGuid;
    case DataType::Binary:
        return c.longData ? ftBlob : ftBytes;
    case DataType::VarBinary:
        return c.longData ? ftBlob : ftVarBytes;
    case DataType::LongVarBinary:
        return ftBlob;
    case DataType::Char:
        return c.longData ? ftMemo : ftFixedChar;
    case DataType::VarChar:
    case DataType::WChar:
    case DataType::VarWChar:
        if (c.longData)
            return ftMemo;
        // Of the short text types only VarChar is narrow; WChar and VarWChar become ftWideString.
        return c.type == DataType::VarChar ? ftString : ftWideString;
    case DataType::LongVarChar:
    case DataType::LongVarWChar:
        // Long text of either width is a memo; datasets that want wide text say so.
        return ftMemo;
    case DataType::Empty:
        break;
    }
    return ftUnknown;
}

// ---------------------------------------------------------------- TCustomADODataSet

TCustomADODataSet::TCustomADODataSet(TComponent* owner) : TDataSet(owner) {}

TCustomADODataSet::~TCustomADODataSet() {
    // Closes here rather than leaving it to the base destructor, where virtual calls would no
    // longer reach this class's InternalClose.
    CloseForDestroy();
}

void TCustomADODataSet::SetCommandText(const WideString& text) {
    // An unchanged text returns before CheckInactive, so assigning the same text to an open
    // dataset does not raise.
    if (text == FCommandText)
        return;
    CheckInactive();
    FCommandText = text;
    // Parameters are rebuilt from scratch, and only text commands with ParamCheck on are scanned,
    // so a table name never yields parameters.
    FParameters.clear();
    if (FParamCheck && FCommandType == cmdText)
        FParameters = ado::TADOCommand::ParseParameterNames(text);
    // Marks the field defs stale so the next open reads the new statement's columns.
    FieldDefs().SetUpdated(false);
}

void TCustomADODataSet::SetCommandType(TCommandType type) {
    CheckInactive();
    FCommandType = type;
}

// Allowed while open; it only rescans the current text and leaves the recordset alone.
void TCustomADODataSet::SetParamCheck(bool check) {
    FParamCheck = check;
    FParameters.clear();
    if (FParamCheck && FCommandType == cmdText)
        FParameters = ado::TADOCommand::ParseParameterNames(FCommandText);
}

void TCustomADODataSet::SetConnection(ado::TADOConnection* connection) {
    CheckInactive();
    FConnection = connection;
}

void TCustomADODataSet::SetConnectionString(const WideString& text) {
    CheckInactive();
    FConnectionString = text;
    // Drops any owned connection so the next open builds one from the new string; an assigned
    // Connection still takes precedence over it.
    FOwnConnection.reset();
}

void TCustomADODataSet::SetLockType(TADOLockType type) {
    CheckInactive();
    FLockType = type;
}

void TCustomADODataSet::SetCursorType(TCursorType type) {
    CheckInactive();
    FCursorType = type;
}

void TCustomADODataSet::SetCursorLocation(TCursorLocation location) {
    CheckInactive();
    FCursorLocation = location;
}

// An assigned component wins; otherwise the owned connection, which is null until an open has
// needed one.
ado::TADOConnection* TCustomADODataSet::ActiveConnectionObject() const {
    if (FConnection)
        return FConnection;
    return FOwnConnection.get();
}

ado::Recordset& TCustomADODataSet::CheckedRecordset() const {
    if (!FRecordset)
        DatabaseError(SDataSetClosed, this);
    return *FRecordset;
}

void TCustomADODataSet::SetRecordset(std::shared_ptr<ado::Recordset> recordset) {
    // Closes first, so even a rejected recordset leaves the dataset closed, and a null argument
    // stops there.
    Close();
    if (!recordset)
        return;
    if (!recordset->Active())
        throw EDatabaseError("Recordset is not open");
    // Set before Open so OpenCursor finds a recordset and skips OpenRecordset, running no command.
    FRecordset = std::move(recordset);
    try {
        Open();
    } catch (...) {
        // A failed open drops the handed recordset, so a closed dataset keeps no reference to it.
        FRecordset.reset();
        throw;
    }
}

void TCustomADODataSet::OpenRecordset() {
    // The alias makes the message name the property the caller sets, e.g. "Missing TableName
    // property" for TADOTable.
    if (FCommandText.empty())
        DatabaseError("Missing " + FCommandTextAlias + " property", this);
    ado::TADOConnection* connection = FConnection;
    if (!connection) {
        if (FConnectionString.empty())
            DatabaseError("Missing Connection or ConnectionString", this);
        // The owned connection is built once and reused by later opens until SetConnectionString
        // resets it.
        if (!FOwnConnection) {
            FOwnConnection = std::make_unique<ado::TADOConnection>();
            FOwnConnection->setConnectionString(FConnectionString);
        }
        connection = FOwnConnection.get();
    }
    // Connects on first need; a connection that is already open is used as it is.
    if (!connection->Connected())
        connection->Open();
    auto rs = std::make_shared<ado::Recordset>();
    rs->cursorLocation = FCursorLocation == clUseServer ? ado::CursorLocation::UseServer
                                                        : ado::CursorLocation::UseClient;
    rs->cursorType = ToAdo(FCursorType);
    rs->lockType = ToAdo(FLockType);
    rs->commandTimeout = FCommandTimeout;
    rs->asyncFetch = (FExecuteOptions & eoAsyncFetch) != 0;
    // Many screens' worth, read in a few milliseconds: a table of up to this many
    // rows opens exactly as without eoAsyncFetch.
    rs->initialFetchSize = 5000;
    // cmdUnknown and cmdFile run as text.
    ado::CommandType type = ado::CommandType::Text;
    if (FCommandType == cmdTable)
        type = ado::CommandType::Table;
    else if (FCommandType == cmdTableDirect)
        type = ado::CommandType::TableDirect;
    else if (FCommandType == cmdStoredProc)
        type = ado::CommandType::StoredProc;
    // The hook runs after every cursor setting is made and before the command runs, the last point
    // at which a subclass can change the recordset.
    PrepareRecordset(*rs);
    rs->Open(FCommandText, *connection, type);
    // A statement that returns no rows leaves the recordset inactive; the local recordset is
    // dropped and FRecordset stays null.
    if (!rs->Active())
        DatabaseError("CommandText does not return a result set", this);
    FRecordset = std::move(rs);
}

// Pushes the stored sort, filter (only while Filtered is on) and index onto the recordset, so
// settings made while closed take effect at open. Needs FRecordset set.
void TCustomADODataSet::ApplyViewSettings() {
    if (!FSort.empty())
        FRecordset->setSort(FSort);
    if (FFiltered && !FFilter.empty())
        FRecordset->setFilter(FFilter);
    // Raises when IndexName names an index that does not exist.
    const std::vector<AnsiString> index = CurrentIndexFields();
    if (!index.empty()) {
        AnsiString joined;
        // Joins with ';', so fields A and B give "A;B".
        for (const AnsiString& f : index)
            joined += (joined.empty() ? "" : ";") + f;
        FRecordset->setIndex(platform::AnsiToWide(joined));
    }
}

void TCustomADODataSet::OpenCursor(bool infoQuery) {
    // A recordset from SetRecordset or Clone is used as it is; only otherwise is the command run.
    if (!FRecordset)
        OpenRecordset();
    ApplyViewSettings();
    TDataSet::OpenCursor(infoQuery);
    // Starts the baseline at the rows present at open, so TakeArrivedRows reports only later ones.
    FAnnouncedRows = InternalRecordCount();
}

void TCustomADODataSet::InternalClose() {
    // Nobody reads the rows any more: the connection is wanted back at once.
    if (FRecordset)
        FRecordset->StopFetch();
    FRecordset.reset();
}

void TCustomADODataSet::SetExecuteOptions(TExecuteOptions options) {
    CheckInactive();
    FExecuteOptions = options;
}

// Compares with the last announced count: with 5000 announced and 7500 after taking arrivals, grew
// is true, controls are told once and the baseline becomes 7500; a second call with nothing new
// returns false.
bool TCustomADODataSet::TakeArrivedRows() {
    if (!Active() || !FRecordset)
        return false;
    FRecordset->TakeArrivedRows();
    const int count = InternalRecordCount();
    const bool grew = count > FAnnouncedRows;
    FAnnouncedRows = count;
    if (grew)
        CursorRowsAppended();
    return grew;
}

ado::Recordset::FetchState TCustomADODataSet::FetchState() {
    return FRecordset ? FRecordset->fetchState() : ado::Recordset::FetchState::Complete;
}

void TCustomADODataSet::NeedAllRows() {
    if (!FRecordset)
        return;
    // Rows that arrived before a failed wait are still taken in and announced before the error is
    // rethrown.
    try {
        FRecordset->WaitForAllRows();
    } catch (...) {
        TakeArrivedRows();
        throw;
    }
    TakeArrivedRows();
}

// Rebuilds the defs from the recordset's columns in column order; reads and posts address a column
// as FieldNo() - 1, which relies on that order.
void TCustomADODataSet::InternalInitFieldDefs() {
    ado::Recordset& rs = CheckedRecordset();
    FieldDefs().Clear();
    for (const ado::ColumnInfo& c : rs.Columns()) {
        const TFieldType type = FieldTypeOfColumn(c);
        int size = 0;
        // Only types that carry a length get a size; BCD takes the precision and GUID a fixed 38.
        switch (type) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftBytes:
        case ftVarBytes:
        case ftMemo:
        case ftBlob:
            size = ClampSize(c.definedSize);
            break;
        case ftBCD:
            size = c.precision;
            break;
        case ftGuid:
            size = 38;
            break;
        default:
            break;
        }
        // Required only when the column rejects nulls and is not auto-increment, whose value the
        // database supplies on insert.
        TFieldDef& def = FieldDefs().Add(platform::WideToAnsi(c.name), type, size,
                                         !c.nullable && !c.autoIncrement);
        def.Precision = c.precision;
        def.ReadOnly = c.readOnly;
    }
}

int TCustomADODataSet::InternalRecordCount() const {
    return FRecordset ? static_cast<int>(FRecordset->RecordCount()) : 0;
}

// AbsolutePosition counts from 1, with 0 meaning no current row, in which case the cursor first
// goes to row 1. One relative Move then covers the distance: at position 5, index 2 (position 3)
// moves by -2; no move when already there.
void TCustomADODataSet::PositionOn(int recIndex) const {
    ado::Recordset& rs = *FRecordset;
    int64_t at = rs.AbsolutePosition();
    if (at == 0) {
        rs.MoveFirst();
        at = 1;
    }
    if (recIndex + 1 != at)
        rs.Move(recIndex + 1 - at);
}

// Reads by row through ValueAt without moving the recordset. A closed dataset, an index out of
// range or a field with FieldNo below 1 gives false, and so does a blank value, though out is set
// then.
bool TCustomADODataSet::GetRecordValue(int recIndex, TField& field, Variant& out) {
    if (!FRecordset || recIndex < 0 || recIndex >= InternalRecordCount() || field.FieldNo() < 1)
        return false;
    out = FRecordset->ValueAt(recIndex, field.FieldNo() - 1);
    return !out.isBlank();
}

void TCustomADODataSet::InternalSetToRecord(int recIndex) {
    if (FRecordset && recIndex >= 0 && recIndex < InternalRecordCount())
        PositionOn(recIndex);
}

// AbsolutePosition 0, meaning no current row, gives -1.
int TCustomADODataSet::InternalCursorIndex() const {
    if (!FRecordset)
        return -1;
    return static_cast<int>(FRecordset->AbsolutePosition()) - 1;
}

// Returns the index of the posted row. An edit with no changed slot returns the current index
// without touching the recordset; an insert always runs AddNew and Update, even with nothing
// changed.
int TCustomADODataSet::InternalPost() {
    ado::Recordset& rs = CheckedRecordset();
    const bool inserting = State() == dsInsert;
    bool any = false;
    for (size_t i = 0; i < ChangedSlots().size(); ++i)
        any = any || ChangedSlots()[i];
    if (!inserting && !any)
        return CurrentIndex();
    try {
        if (inserting)
            rs.AddNew();
        // Only data fields whose slot changed are written; other field kinds and untouched columns
        // are not sent.
        for (TField* f : Fields()) {
            const size_t slot = static_cast<size_t>(f->Index());
            if (f->FieldKind() == fkData && ChangedSlots().at(slot))
                rs.Fields(f->FieldNo() - 1).setValue(EditBuffer().at(slot));
        }
        rs.Update();
    } catch (...) {
        // The cancel is best effort: its own error is swallowed so the original error is the one
        // rethrown.
        try {
            rs.CancelUpdate();
        } catch (...) {
        }
        throw;
    }
    // After Update the recordset is on the posted row; if it reports no position the dataset keeps
    // its current index.
    const int at = static_cast<int>(rs.AbsolutePosition()) - 1;
    return at >= 0 ? at : CurrentIndex();
}

void TCustomADODataSet::InternalDelete() {
    // Deletes the recordset's current row, so the cursor must already be on the dataset's record.
    CheckedRecordset().Delete();
}

// The recordset's bookmark is widened to int64 in a Variant; an invalid row gives an empty
// bookmark.
TBookmark TCustomADODataSet::InternalGetBookmark(int recIndex) const {
    if (!FRecordset || recIndex < 0 || recIndex >= InternalRecordCount())
        return TBookmark();
    return Variant(static_cast<int64_t>(FRecordset->BookmarkAt(recIndex)));
}

int TCustomADODataSet::InternalBookmarkIndex(const TBookmark& bm) const {
    if (!FRecordset || !bm.is<int64_t>())
        return -1;
    const int64_t b = bm.get<int64_t>();
    // Values outside 1 to UINT32_MAX, such as 0 or a negative, return -1 before the narrowing cast
    // to ado::Bookmark.
    if (b < 1 || b > UINT32_MAX)
        return -1;
    return static_cast<int>(FRecordset->RowOfBookmark(static_cast<ado::Bookmark>(b)));
}

// Both the requested lock type and the open recordset's own lock must allow writes, so a read-only
// recordset handed in makes the dataset read-only whatever FLockType says.
bool TCustomADODataSet::CanModify() const {
    return FLockType != ltReadOnly &&
           (!FRecordset || FRecordset->lockType != ado::LockType::ReadOnly);
}

void TCustomADODataSet::Requery(TExecuteOptions options) {
    (void)options;
    CheckBrowseMode();
    DestroyLookupCursor();
    CheckedRecordset().Requery();
    // Returns to the first record because positions from before the requery no longer apply.
    First();
}

void TCustomADODataSet::Clone(TCustomADODataSet& source, TADOLockType lockType) {
    ado::Recordset& rs = source.CheckedRecordset();
    // ltUnspecified keeps the source's lock; any other value is mapped as for the dataset's own
    // lock.
    const ado::LockType lock = lockType == ltUnspecified ? rs.lockType : ToAdo(lockType);
    // Goes through SetRecordset, so this dataset closes first and opens on the clone without
    // running a command.
    SetRecordset(rs.Clone(lock));
}

// A closed dataset supports nothing; only coSeek and coUpdate are checked, so coBookmark and
// coFind alone give true whenever open.
bool TCustomADODataSet::Supports(TCursorOptions options) const {
    if (!FRecordset)
        return false;
    if ((options & coSeek) && !FRecordset->SupportsSeek())
        return false;
    if ((options & coUpdate) && !CanModify())
        return false;
    return true;
}

void TCustomADODataSet::SetFilter(const WideString& criterion) {
    if (criterion == FFilter)
        return;
    // While filtering is on, the recordset is refiltered first, so the stored criterion changes
    // only if the recordset accepts it; otherwise the criterion is just stored for the next time
    // filtering applies.
    if (Active() && FFiltered) {
        CheckBrowseMode();
        FRecordset->setFilter(criterion); // raises on a bad criterion, keeping the old one
        DestroyLookupCursor();
        FFilter = criterion;
        First();
        return;
    }
    FFilter = criterion;
}

// Turning on pushes the stored criterion and turning off pushes an empty one; FFilter itself is
// kept either way.
void TCustomADODataSet::SetFiltered(bool filtered) {
    if (filtered == FFiltered)
        return;
    if (Active()) {
        CheckBrowseMode();
        FRecordset->setFilter(filtered ? FFilter : WideString());
        DestroyLookupCursor();
        FFiltered = filtered;
        First();
        return;
    }
    FFiltered = filtered;
}

// Not compared with the current sort, so setting the same text while open still re-sorts and
// returns to the first record. FSort is stored only after the recordset accepts it.
void TCustomADODataSet::SetSort(const WideString& sortText) {
    if (Active()) {
        CheckBrowseMode();
        FRecordset->setSort(sortText);
        FSort = sortText;
        First();
        return;
    }
    FSort = sortText;
}

// IndexFieldNames wins over IndexName; a named index is looked up after refreshing IndexDefs, and
// a missing one raises.
std::vector<AnsiString> TCustomADODataSet::CurrentIndexFields() {
    if (!FIndexFieldNames.empty())
        return SplitFieldNames(FIndexFieldNames);
    if (FIndexName.empty())
        return {};
    IndexDefs().Update();
    if (const TIndexDef* def = IndexDefs().Find(FIndexName))
        return SplitFieldNames(def->Fields);
    DatabaseError("Index '" + FIndexName + "' not found", this);
}

// A non-empty name clears IndexFieldNames, and SetIndexFieldNames does the reverse, so at most one
// of them is set. The reapply also pushes sort and filter again.
void TCustomADODataSet::SetIndexName(const AnsiString& name) {
    FIndexName = name;
    if (!name.empty())
        FIndexFieldNames.clear();
    if (Active())
        ApplyViewSettings();
}

void TCustomADODataSet::SetIndexFieldNames(const AnsiString& names) {
    FIndexFieldNames = names;
    if (!names.empty())
        FIndexName.clear();
    if (!Active())
        return;
    // Clearing the field list clears the recordset's index but leaves any sort in place.
    if (names.empty()) {
        FRecordset->setIndex(WideString());
        return;
    }
    // On a client cursor the index field names are also the order the rows show in.
    if (FCursorLocation == clUseClient) {
        // Fields Name and Order Date give the sort "Name,[Order Date]"; a name with a space is
        // bracketed.
        AnsiString sort;
        for (const AnsiString& f : SplitFieldNames(names))
            sort +=
                (sort.empty() ? "" : ",") + (f.find(' ') != AnsiString::npos ? "[" + f + "]" : f);
        // Through SetSort, so FSort is stored and the dataset returns to the first record.
        SetSort(platform::AnsiToWide(sort));
    }
    ApplyViewSettings();
}

int TCustomADODataSet::IndexFieldCount() {
    return static_cast<int>(CurrentIndexFields().size());
}

// An index outside the current index's field count raises.
TField* TCustomADODataSet::IndexFields(int index) {
    const std::vector<AnsiString> names = CurrentIndexFields();
    if (index < 0 || index >= static_cast<int>(names.size()))
        DatabaseError("Index field " + std::to_string(index) + " out of range", this);
    return FieldByName(names[static_cast<size_t>(index)]);
}

// The steps run in order: browse mode, the before-scroll event, syncing the cursor to the current
// record, then the seek. A miss (EOF or BOF) puts the cursor back on the earlier record and fires
// no after-scroll event; a hit resyncs the buffers on the new row.
bool TCustomADODataSet::Seek(const KeyValues& keyValues, TSeekOption option) {
    CheckBrowseMode();
    ado::Recordset& rs = CheckedRecordset();
    DoBeforeScroll();
    UpdateCursorPos();
    const int before = CurrentIndex();
    rs.Seek(keyValues.items(), ToAdo(option));
    if (rs.Eof() || rs.Bof()) {
        InternalSetToRecord(before);
        return false;
    }
    Resync(rmExact);
    DoAfterScroll();
    return true;
}

// ---------------------------------------------------------------- TADOTable

TADOTable::TADOTable(TComponent* owner) : TCustomADODataSet(owner) {
    // The table command type makes CommandText a table name, and the alias names it TableName in
    // messages.
    SetCommandType(cmdTable);
    SetCommandTextAlias("TableName");
}

} // namespace db
