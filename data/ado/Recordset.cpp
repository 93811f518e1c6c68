/*
 * Implements Recordset and Field over Impl. Impl holds a shared RowStore whose rows are addressed
 * by 1-based bookmarks, a view listing the visible bookmarks in order, and pos, an index into that
 * view (-1 is BOF, view.size() is EOF). Rows from a background fetch join the store and view only
 * in takeArrived, which most readers call first. Sort, filter, Find, Seek, MoveLast and Clone call
 * awaitAllRows to take every row first. rebuildView recomputes the view from the store, the sort
 * keys and the filter, and indexOfBookmark maps a bookmark back to its view position.
 */
#include "data/ado/Recordset.h"

#include "data/ado/Connection.h"
#include "data/ado/RecordsetImpl.h"
#include "data/ado/ServerWork.h"
#include "data/ado/ValueText.h"

#include <algorithm>

namespace ado {

namespace {
[[noreturn]] void notOnRow() {
    throw AdoError("Either BOF or EOF is True, or the current record has been deleted. "
                   "Requested operation requires a current record.");
}
[[noreturn]] void noSuchItem() {
    throw AdoError("Item cannot be found in the collection corresponding to the requested name "
                   "or ordinal.");
}

// Splits on either separator, but not between '[' and ']'. The brackets stay in the parts and
// brackets do not nest. For example, "a, [b,c]" gives "a" and " [b,c]". An empty text gives one
// empty part.
std::vector<WideString> splitList(const WideString& text, char16_t separatorA,
                                  char16_t separatorB) {
    std::vector<WideString> parts;
    WideString cur;
    bool inBracket = false;
    for (char16_t c : text) {
        if (c == u'[')
            inBracket = true;
        else if (c == u']')
            inBracket = false;
        if (!inBracket && (c == separatorA || c == separatorB)) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// Strips spaces and tabs only. A text that is all blanks gives an empty string.
WideString trim(const WideString& s) {
    size_t b = s.find_first_not_of(u" \t"), e = s.find_last_not_of(u" \t");
    return b == WideString::npos ? WideString() : s.substr(b, e - b + 1);
}

// Removes the brackets only when the text both starts with '[' and ends with ']'.
WideString unbracket(const WideString& s) {
    if (s.size() >= 2 && s.front() == u'[' && s.back() == u']')
        return s.substr(1, s.size() - 2);
    return s;
}

/// Orders rows stably by the keys, the way Sort orders them. Each row's key
/// values are read from the store once, not again at every comparison.
void sortRows(const detail::RowStore& s, std::vector<Bookmark>& rows,
              const std::vector<detail::SortKey>& keys) {
    // Row-major cache: the value of key k for row i sits at i*width+k. With two keys, row 3's
    // second key is values[7].
    const size_t n = rows.size(), width = keys.size();
    std::vector<Variant> values;
    values.reserve(n * width);
    for (Bookmark b : rows)
        for (const auto& k : keys)
            values.push_back(s.value(b, k.column));
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    // Indexes are sorted rather than bookmarks, so the cache stays aligned. A descending key flips
    // only its own comparison, and rows equal on every key keep their incoming order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < width; ++k) {
            const int cmp = compareForSort(values[a * width + k], values[b * width + k]);
            if (cmp != 0)
                return keys[k].descending ? cmp > 0 : cmp < 0;
        }
        return false;
    });
    // Applies the permutation: position i gets the row that sorted to i.
    std::vector<Bookmark> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = rows[order[i]];
    rows = std::move(sorted);
}
} // namespace

// --- Impl ---------------------------------------------------------------------

void Recordset::Impl::requireOpen() const {
    if (!open)
        throw AdoError("Operation is not allowed when the object is closed.");
}

// Throws ADO's BOF/EOF error when the position is not on a row.
Bookmark Recordset::Impl::current() const {
    if (!onRow())
        notOnRow();
    return view[static_cast<size_t>(pos)];
}

// The first column whose name matches without regard to case, or -1.
int Recordset::Impl::columnOf(const WideString& name) const {
    const auto& cols = store->columns;
    for (size_t c = 0; c < cols.size(); ++c)
        if (compareTextNoCase(cols[c].name, name) == 0)
            return static_cast<int>(c);
    return -1;
}

// A value written during the edit wins. While adding, columns not written read as Null. Otherwise
// the value comes from the stored current row.
Variant Recordset::Impl::valueOf(int column) const {
    if (mode != EditMode::None && pending[column])
        return *pending[column];
    if (mode == EditMode::Add)
        return Variant::null();
    return store->value(current(), column);
}

int64_t Recordset::Impl::takeArrived() {
    if (!fetch)
        return 0;
    // Read before taking: every row the fetch read was handed over before it ended.
    const bool ended = fetch->ended();
    auto& s = *store;
    const size_t before = s.rows.size();
    // Each handed-over row address is appended, so its bookmark is its store index plus one.
    fetch->feed().takeAll([&](const uint8_t* row) { s.rows.push_back(row); });
    const int64_t viewBefore = static_cast<int64_t>(view.size());
    if (s.rows.size() != before) {
        s.rowsAdded();
        invalidateLookups();
        forgetSortedRows();
        // Sort and filter wait for every row, so the view is in fetch order here.
        for (Bookmark b = static_cast<Bookmark>(before + 1); b <= s.rows.size(); ++b)
            if (!filter || filter->matches([&](int c) { return s.value(b, c); }))
                view.push_back(b);
        // A non-empty view whose position was at EOF keeps it at the new EOF. For example, pos 10
        // of 10 with 5 arrivals becomes 15. Position 0 of an empty view stays 0, which becomes the
        // first new row.
        if (pos >= viewBefore && viewBefore > 0)
            pos = static_cast<int64_t>(view.size()); // EOF stays EOF
    }
    if (ended) {
        // The arena is kept with the store so the row addresses stay valid after the fetch object
        // is released. Its end state is copied before the reset.
        s.borrowed.push_back(fetch->arena());
        switch (fetch->state()) {
        case detail::BackgroundFetch::State::Stopped:
            fetchState = FetchState::Stopped;
            break;
        case detail::BackgroundFetch::State::Failed:
            fetchState = FetchState::Failed;
            fetchError = fetch->error();
            break;
        default:
            fetchState = FetchState::Complete;
            break;
        }
        fetch.reset();
    }
    // Counts only the rows that passed the filter, not every row that arrived.
    return static_cast<int64_t>(view.size()) - viewBefore;
}

void Recordset::Impl::awaitAllRows() {
    if (!fetch)
        return;
    if (!fetch->ended()) {
        auto f = fetch;
        try {
            // The lambda holds its own copy of the pointer, so the fetch stays alive for the wait.
            // When the wait throws (for example, on a cancel), the rows already read are still
            // taken before rethrowing.
            RunServerWork(u"Reading the rows", [f] { f->waitEnd(); });
        } catch (...) {
            takeArrived();
            throw;
        }
    }
    takeArrived();
}

void Recordset::Impl::stopFetch() {
    if (!fetch)
        return;
    // Stopping keeps the rows already read, and takeArrived moves them into the store and releases
    // the fetch.
    fetch->stop();
    takeArrived();
}

void Recordset::Impl::rebuildView() {
    invalidateLookups();
    view.clear();
    const auto& s = *store;
    auto visible = [&](Bookmark b) {
        return !filter || filter->matches([&](int c) { return s.value(b, c); });
    };
    if (sortKeys.empty()) {
        // Without sort keys the view is in bookmark order, leaving out null row entries and rows
        // the filter rejects.
        for (Bookmark b = 1; b <= s.rows.size(); ++b)
            if (s.rows[b - 1] && visible(b))
                view.push_back(b);
    } else {
        // The sort is stable, so filtering the sorted rows gives the order sorting
        // the filtered ones would.
        if (sortedVersion != s.version) {
            sortedRows.clear();
            for (Bookmark b = 1; b <= s.rows.size(); ++b)
                if (s.rows[b - 1])
                    sortedRows.push_back(b);
            sortRows(s, sortedRows, sortKeys);
            sortedVersion = s.version;
        }
        if (!filter)
            view = sortedRows;
        else
            for (Bookmark b : sortedRows)
                if (visible(b))
                    view.push_back(b);
    }
    pos = 0; // the first row; with no rows this is also EOF
}

int64_t Recordset::Impl::indexOfBookmark(Bookmark b) {
    // Built when empty: the slot of bookmark b holds its view position plus one, or 0 for a row
    // not in the view. For example, view {3,1} gives slots [2,0,1], and bookmark 2 then answers
    // -1.
    if (positionOf.empty()) {
        positionOf.assign(store->rows.size(), 0);
        for (size_t i = 0; i < view.size(); ++i)
            positionOf[view[i] - 1] = static_cast<uint32_t>(i + 1);
    }
    // A bookmark outside the store answers -1, as a row hidden from the view does.
    if (b < 1 || b > positionOf.size())
        return -1;
    return static_cast<int64_t>(positionOf[b - 1]) - 1;
}

// --- Field ----------------------------------------------------------------------

const ColumnInfo& Field::Info() const {
    // Columns throws when the recordset is closed, and at throws for an index out of range.
    return rs_->Columns().at(static_cast<size_t>(index_));
}
const WideString& Field::Name() const {
    return Info().name;
}
DataType Field::Type() const {
    return Info().type;
}
int64_t Field::DefinedSize() const {
    return Info().definedSize;
}
int Field::Precision() const {
    return Info().precision;
}
int Field::NumericScale() const {
    return Info().scale;
}
bool Field::IsNullable() const {
    return Info().nullable;
}

Variant Field::Value() const {
    rs_->d->requireOpen();
    return rs_->d->valueOf(index_);
}

// The stored value, ignoring any pending write. Null while adding.
Variant Field::OriginalValue() const {
    rs_->d->requireOpen();
    if (rs_->d->mode == EditMode::Add)
        return Variant::null();
    return rs_->d->store->value(rs_->d->current(), index_);
}

void Field::setValue(const Variant& value) {
    auto& d = *rs_->d;
    d.requireOpen();
    if (d.readOnly)
        throw AdoError("Current Recordset does not support updating. This may be a limitation of "
                       "the provider, or of the selected locktype.");
    // The first write starts an edit of the current row. current() throws before the mode changes
    // when there is no row. Every column starts as not written.
    if (d.mode == EditMode::None) {
        d.current();
        d.mode = EditMode::InProgress;
        d.pending.assign(d.store->columns.size(), std::nullopt);
    }
    // Check the conversion now, so that a bad value fails at the write, not at Update.
    d.store->checkValue(index_, value);
    d.pending[static_cast<size_t>(index_)] = value;
}

// Names compare without regard to case, an empty text answers Null, and an unknown name throws.
Variant Field::Property(const WideString& name) const {
    const ColumnInfo& c = Info();
    auto textOrNull = [](const WideString& s) {
        return s.empty() ? Variant::null() : Variant(s);
    };
    if (compareTextNoCase(name, u"BaseTableName") == 0)
        return textOrNull(c.baseTableName);
    if (compareTextNoCase(name, u"BaseColumnName") == 0)
        return textOrNull(c.baseColumnName);
    if (compareTextNoCase(name, u"BaseCatalogName") == 0)
        return textOrNull(c.baseCatalogName);
    if (compareTextNoCase(name, u"BaseSchemaName") == 0)
        return textOrNull(c.baseSchemaName);
    if (compareTextNoCase(name, u"ISAUTOINCREMENT") == 0)
        return Variant(c.autoIncrement);
    noSuchItem();
}

// --- Recordset: state, fields ---------------------------------------------------------

Recordset::Recordset() : d(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;

ObjectState Recordset::State() const {
    return d->open ? ObjectState::Open : ObjectState::Closed;
}

void Recordset::Close() {
    // The fetch is stopped first so its thread writes nothing more. Releasing the store leaves the
    // rows to any clone still sharing it.
    d->stopFetch();
    d->fetchState = FetchState::Complete;
    d->fetchError = nullptr;
    d->open = false;
    d->store.reset();
    d->view.clear();
    d->invalidateLookups();
    d->mode = EditMode::None;
    d->pos = -1;
    d->sortKeys.clear();
    d->forgetSortedRows();
    d->sortText.clear();
    d->filter.reset();
    d->filterText.clear();
    d->indexColumns.clear();
    d->indexText.clear();
}

std::shared_ptr<Recordset> Recordset::FromRows(std::vector<ColumnInfo> columns,
                                               const std::vector<std::vector<Variant>>& rows) {
    auto rs = std::make_shared<Recordset>();
    // An in-memory recordset with no connection link, positioned on its first row by rebuildView.
    rs->d->store = std::make_shared<detail::RowStore>(std::move(columns));
    for (const auto& row : rows)
        rs->d->store->append(row);
    rs->d->open = true;
    rs->d->rebuildView();
    return rs;
}

size_t Recordset::MemoryUsed() const {
    if (!d->store)
        return 0;
    // The arena bytes are added only while a fetch is still attached.
    return d->store->memoryUsed() + d->view.capacity() * sizeof(Bookmark) +
           (d->fetch ? d->fetch->arenaBytes() : 0);
}

Recordset::FetchState Recordset::fetchState() {
    // Taking the arrived rows first lets a fetch that has just ended report its final state
    // instead of Fetching.
    d->takeArrived();
    return d->fetch ? FetchState::Fetching : d->fetchState;
}

std::exception_ptr Recordset::FetchError() const {
    return d->fetchError;
}

void Recordset::NotifyFetchEnded(std::function<void()> notify) {
    // With no fetch attached, notify is neither kept nor called.
    if (d->fetch)
        d->fetch->onEnded(std::move(notify));
}

int64_t Recordset::TakeArrivedRows() {
    // A closed recordset takes nothing and answers 0.
    return d->open ? d->takeArrived() : 0;
}

void Recordset::WaitForAllRows() {
    d->awaitAllRows();
}

void Recordset::StopFetch() {
    d->stopFetch();
}

TADOConnection* Recordset::ActiveConnection() const {
    // Null when the recordset has no link, or when its connection has been destroyed and cleared
    // the owner.
    return d->link ? d->link->owner : nullptr;
}
const WideString& Recordset::Source() const {
    return d->source;
}

int Recordset::FieldCount() const {
    return d->store ? static_cast<int>(d->store->columns.size()) : 0;
}

const std::vector<ColumnInfo>& Recordset::Columns() const {
    d->requireOpen();
    return d->store->columns;
}

Field Recordset::Fields(int index) {
    if (index < 0 || index >= FieldCount())
        noSuchItem();
    return Field(this, index);
}

Field Recordset::Fields(const WideString& name) {
    const int c = FieldIndex(name);
    if (c < 0)
        noSuchItem();
    return Field(this, c);
}

int Recordset::FieldIndex(const WideString& name) const {
    return d->store ? d->columnOf(name) : -1;
}

// --- moving ------------------------------------------------------------------------

void Recordset::MoveFirst() {
    // Position 0 even on an empty view, where it is also EOF. Any pending edit is dropped unsaved.
    d->requireOpen();
    d->mode = EditMode::None;
    d->pos = 0;
}

void Recordset::MoveLast() {
    d->requireOpen();
    d->awaitAllRows();
    d->mode = EditMode::None;
    // An empty view gives 0, which is EOF there.
    d->pos = d->view.empty() ? 0 : static_cast<int64_t>(d->view.size()) - 1;
}

void Recordset::Move(int64_t n) {
    d->requireOpen();
    // Taking arrivals first lets a move from the old last row reach rows fetched since.
    d->takeArrived();
    if (n == 0)
        return;
    const int64_t size = static_cast<int64_t>(d->view.size());
    // Moving further forward from EOF or backward from BOF throws. Otherwise the result is clamped
    // to -1..size: with size 5, pos 3 and n 10 land on 5, which is EOF. An n of 0 returns before
    // this and keeps the edit.
    if ((n > 0 && d->pos >= size) || (n < 0 && d->pos < 0))
        notOnRow();
    d->mode = EditMode::None;
    d->pos = std::clamp<int64_t>(d->pos + n, -1, size);
}

void Recordset::MoveNext() {
    Move(1);
}
void Recordset::MovePrevious() {
    Move(-1);
}

bool Recordset::Bof() const {
    d->requireOpen();
    // Also true on an empty view. Unlike Eof, it takes no arrived rows.
    return d->pos < 0 || d->view.empty();
}

bool Recordset::Eof() const {
    d->requireOpen();
    d->takeArrived();
    return d->pos >= static_cast<int64_t>(d->view.size());
}

int64_t Recordset::RecordCount() const {
    d->requireOpen();
    d->takeArrived();
    return static_cast<int64_t>(d->view.size());
}

int64_t Recordset::AbsolutePosition() const {
    d->requireOpen();
    // 1-based for a row, 0 when not on one.
    return d->onRow() ? d->pos + 1 : 0;
}

Bookmark Recordset::bookmark() const {
    d->requireOpen();
    return d->current();
}

void Recordset::setBookmark(Bookmark b) {
    d->requireOpen();
    d->takeArrived();
    // Checked against the store, not the view. A valid bookmark that the filter hides puts the
    // position at EOF.
    if (b < 1 || b > d->store->rows.size())
        throw AdoError("Bookmark is invalid.");
    d->mode = EditMode::None;
    const int64_t i = d->indexOfBookmark(b);
    d->pos = i >= 0 ? i : static_cast<int64_t>(d->view.size());
}

Variant Recordset::ValueAt(int64_t row, int column) const {
    const Bookmark b = BookmarkAt(row);
    if (column < 0 || column >= FieldCount())
        noSuchItem();
    return d->store->value(b, column);
}

Bookmark Recordset::BookmarkAt(int64_t row) const {
    d->requireOpen();
    // `row` is a 0-based index into the view.
    if (row < 0 || row >= static_cast<int64_t>(d->view.size()))
        notOnRow();
    return d->view[static_cast<size_t>(row)];
}

int64_t Recordset::RowOfBookmark(Bookmark b) const {
    d->requireOpen();
    d->takeArrived();
    return d->indexOfBookmark(b);
}

std::shared_ptr<Recordset> Recordset::Clone(LockType lock) {
    d->requireOpen();
    // Waits for every row so the shared store is complete. The clone shares the store and link,
    // has no sort or filter, is read-only when asked or when the source is, and starts on its
    // first row.
    d->awaitAllRows();
    auto rs = std::make_shared<Recordset>();
    auto& c = *rs->d;
    c.store = d->store;
    c.link = d->link;
    c.source = d->source;
    c.commandType = d->commandType;
    c.open = true;
    c.readOnly = lock == LockType::ReadOnly || d->readOnly;
    rs->cursorLocation = cursorLocation;
    rs->cursorType = cursorType;
    rs->lockType = lock;
    rs->commandTimeout = commandTimeout;
    c.rebuildView();
    return rs;
}

// --- sort, filter, find, seek ---------------------------------------------------------

void Recordset::setSort(const WideString& sortText) {
    d->requireOpen();
    d->awaitAllRows();
    std::vector<detail::SortKey> keys;
    // Items are comma-separated. A trailing DESC or ASC counts only after a space or ']', so
    // "Price desc" and "[Name]DESC" are read as suffixes but a column named "ADESC" is not. An
    // unknown column throws before anything changes, and an empty text clears the sort.
    if (!trim(sortText).empty()) {
        for (const WideString& part : splitList(sortText, u',', u',')) {
            WideString item = trim(part);
            bool descending = false;
            auto endsWithWord = [&](const char16_t* word, size_t len) {
                return item.size() > len &&
                       compareTextNoCase(item.substr(item.size() - len), word) == 0 &&
                       (item[item.size() - len - 1] == u' ' || item[item.size() - len - 1] == u']');
            };
            if (endsWithWord(u"DESC", 4)) {
                descending = true;
                item = trim(item.substr(0, item.size() - 4));
            } else if (endsWithWord(u"ASC", 3)) {
                item = trim(item.substr(0, item.size() - 3));
            }
            const int c = d->columnOf(unbracket(item));
            if (c < 0)
                noSuchItem();
            keys.push_back({c, descending});
        }
    }
    d->sortKeys = std::move(keys);
    d->forgetSortedRows();
    d->sortText = sortText;
    d->mode = EditMode::None;
    d->rebuildView();
}

const WideString& Recordset::Sort() const {
    return d->sortText;
}

void Recordset::setFilter(const WideString& criterion) {
    d->requireOpen();
    d->awaitAllRows();
    std::optional<Criterion> parsed;
    if (!trim(criterion).empty()) {
        try {
            // A parse or binding error becomes AdoError and leaves the old filter in place.
            Criterion c = Criterion::parseFilter(criterion);
            c.bind([&](const WideString& name) { return d->columnOf(name); });
            parsed = std::move(c);
        } catch (const CriterionError& e) {
            throw AdoError(e.what());
        }
    }
    // After the swap `parsed` holds the old filter, so a failure while testing rows can restore
    // it. The filter text changes only on success.
    std::swap(d->filter, parsed);
    d->mode = EditMode::None;
    try {
        d->rebuildView();
    } catch (const CriterionError& e) {
        // A value that does not fit a field shows only while rows are tested.
        std::swap(d->filter, parsed);
        d->rebuildView();
        throw AdoError(e.what());
    }
    d->filterText = criterion;
}

const WideString& Recordset::Filter() const {
    return d->filterText;
}

void Recordset::Find(const WideString& criterion, int64_t skipRecords, SearchDirection direction,
                     std::optional<Bookmark> start) {
    d->requireOpen();
    d->awaitAllRows();
    Criterion c;
    try {
        c = Criterion::parseFind(criterion);
        c.bind([&](const WideString& name) { return d->columnOf(name); });
    } catch (const CriterionError& e) {
        throw AdoError(e.what());
    }
    d->mode = EditMode::None;
    const int64_t size = static_cast<int64_t>(d->view.size());
    const int64_t step = direction == SearchDirection::Backward ? -1 : 1;
    int64_t i;
    // A start bookmark not in the view throws. Without one, BOF moves to the first row when
    // searching forward, and EOF to the last when searching backward.
    if (start) {
        i = d->indexOfBookmark(*start);
        if (i < 0)
            throw AdoError("Bookmark is invalid.");
    } else {
        i = d->pos;
        if (i < 0 && step > 0)
            i = 0;
        if (i >= size && step < 0)
            i = size - 1;
    }
    // Skipping counts in the search direction. From pos 2 with skip 1 backward, the search starts
    // at 1.
    i += skipRecords * step;
    const auto& s = *d->store;
    try {
        for (; i >= 0 && i < size; i += step) {
            const Bookmark b = d->view[static_cast<size_t>(i)];
            if (c.matches([&](int col) { return s.value(b, col); })) {
                d->pos = i;
                return;
            }
        }
    } catch (const CriterionError& e) {
        throw AdoError(e.what());
    }
    // Nothing found leaves EOF after a forward search and BOF after a backward one.
    d->pos = step > 0 ? size : -1;
}

std::vector<int> Recordset::Impl::indexColumnsNamed(const WideString& indexName) {
    // An index of the base table, named as the index schema names it.
    const auto& cols = store->columns;
    // The table of the first column that names a base table. There is no answer without one or
    // without an open connection.
    auto base = std::find_if(cols.begin(), cols.end(),
                             [](const ColumnInfo& c) { return !c.baseTableName.empty(); });
    TADOConnection* connection = link ? link->owner : nullptr;
    if (base == cols.end() || !connection || !connection->Connected())
        return {};
    auto schema = connection->OpenSchema(
        Schema::Indexes, {Variant(base->baseCatalogName), Variant(base->baseSchemaName), Variant(),
                          Variant(), Variant(base->baseTableName)});
    std::vector<std::pair<int64_t, int>> found;
    for (schema->MoveFirst(); !schema->Eof(); schema->MoveNext()) {
        const Variant name = schema->Fields(u"INDEX_NAME").Value();
        if (!name.is<WideString>() || compareTextNoCase(name.get<WideString>(), indexName) != 0)
            continue;
        const Variant column = schema->Fields(u"COLUMN_NAME").Value();
        const Variant ordinal = schema->Fields(u"ORDINAL_POSITION").Value();
        int c = -1;
        // The index column is matched among result columns of that same base table, the last match
        // winning. An index column absent from the result makes the whole index unusable here.
        for (size_t k = 0; k < cols.size() && column.is<WideString>(); ++k)
            if (cols[k].baseTableName == base->baseTableName &&
                compareTextNoCase(cols[k].baseColumnName, column.get<WideString>()) == 0)
                c = static_cast<int>(k);
        if (c < 0)
            return {};
        // A missing ordinal counts as 0. The pairs are then ordered by ordinal, so the columns
        // come back in index order.
        found.push_back({ordinal.is<int64_t>() ? ordinal.get<int64_t>() : 0, c});
    }
    std::sort(found.begin(), found.end());
    std::vector<int> out;
    for (const auto& f : found)
        out.push_back(f.second);
    return out;
}

void Recordset::setIndex(const WideString& fieldNames) {
    d->requireOpen();
    std::vector<int> cols;
    if (!trim(fieldNames).empty()) {
        // Column names may be separated by ';' or ','. If any name is not a column, the whole text
        // is tried as an index name of the base table. When neither works it throws, and an empty
        // text clears the index.
        for (const WideString& part : splitList(fieldNames, u';', u',')) {
            const int c = d->columnOf(unbracket(trim(part)));
            if (c < 0) {
                cols.clear();
                break;
            }
            cols.push_back(c);
        }
        if (cols.empty())
            cols = d->indexColumnsNamed(trim(fieldNames));
        if (cols.empty())
            noSuchItem();
    }
    d->indexColumns = std::move(cols);
    d->indexText = fieldNames;
    // Clearing the cached order makes the next Seek sort by the new columns.
    d->indexOrder.clear();
}

const WideString& Recordset::Index() const {
    return d->indexText;
}
bool Recordset::SupportsSeek() const {
    return d->open && !d->indexColumns.empty();
}

void Recordset::Seek(const std::vector<Variant>& keyValues, SeekOption option) {
    d->requireOpen();
    d->awaitAllRows();
    if (d->indexColumns.empty())
        throw AdoError("Current provider does not support the necessary interface for Index "
                       "functionality.");
    // 1 to the number of index columns: fewer keys seek on a prefix of the index.
    if (keyValues.empty() || keyValues.size() > d->indexColumns.size())
        throw AdoError("Arguments are of the wrong type, are out of acceptable range, or are in "
                       "conflict with one another.");
    const auto& s = *d->store;
    const auto& cols = d->indexColumns;
    auto& order = d->indexOrder;
    // Built from the current view, sorted ascending by the index columns, and reused by later
    // Seeks until setIndex clears it.
    if (order.empty() && !d->view.empty()) {
        order = d->view;
        std::vector<detail::SortKey> ascending;
        for (int c : cols)
            ascending.push_back({c, false});
        sortRows(s, order, ascending);
    }
    // Compares a row with the key over the key's columns only.
    auto compareKey = [&](Bookmark b) {
        for (size_t k = 0; k < keyValues.size(); ++k) {
            const int cmp = compareForSort(s.value(b, cols[k]), keyValues[k]);
            if (cmp != 0)
                return cmp;
        }
        return 0;
    };
    // lower is the first row not below the key, and upper is the first row above it, comparing
    // only the given key columns. Over keys 1,2,2,3 seeking 2, lower is 1 and upper is 3. FirstEQ
    // gives 1, LastEQ 2, After 3, Before 0.
    const auto lower = std::partition_point(order.begin(), order.end(),
                                            [&](Bookmark b) { return compareKey(b) < 0; });
    const auto upper =
        std::partition_point(lower, order.end(), [&](Bookmark b) { return compareKey(b) == 0; });
    std::optional<Bookmark> found;
    switch (option) {
    case SeekOption::FirstEQ:
        if (lower != upper)
            found = *lower;
        break;
    case SeekOption::LastEQ:
        if (lower != upper)
            found = *(upper - 1);
        break;
    case SeekOption::AfterEQ:
        if (lower != order.end())
            found = *lower;
        break;
    case SeekOption::After:
        if (upper != order.end())
            found = *upper;
        break;
    case SeekOption::BeforeEQ:
        if (upper != order.begin())
            found = *(upper - 1);
        break;
    case SeekOption::Before:
        if (lower != order.begin())
            found = *(lower - 1);
        break;
    }
    d->mode = EditMode::None;
    // A seek that finds nothing leaves the position at EOF.
    d->pos = found ? d->indexOfBookmark(*found) : static_cast<int64_t>(d->view.size());
}

// --- changing rows ------------------------------------------------------------------------

EditMode Recordset::editMode() const {
    return d->mode;
}

void Recordset::AddNew() {
    d->requireOpen();
    if (d->readOnly)
        throw AdoError("Current Recordset does not support updating. This may be a limitation of "
                       "the provider, or of the selected locktype.");
    // The position is remembered only when adding begins, so a repeated AddNew keeps the first
    // one. The pending values are reset on every call.
    if (d->mode != EditMode::Add)
        d->positionBeforeAdd = d->pos;
    d->mode = EditMode::Add;
    d->pending.assign(d->store->columns.size(), std::nullopt);
}

void Recordset::CancelUpdate() {
    // Cancelling an add returns to the position saved at AddNew. Any edit's pending values are
    // dropped.
    if (d->mode == EditMode::Add)
        d->pos = d->positionBeforeAdd;
    d->mode = EditMode::None;
    d->pending.clear();
}

} // namespace ado
