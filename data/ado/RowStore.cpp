/*
 * Keeps a result's rows as packed blocks in a growing arena of malloc'd chunks. Each row is laid
 * out as a null bitmap, a narrow-text bitmap, one fixed slot per column, then the variable bytes.
 * Rows built from Variants pass through a scratch row: begin clears it, putVariant converts each
 * value into it, and pack copies it into the arena as one block. value decodes one column back to
 * a Variant by its storage kind, and append and replace each take a new version from a counter
 * shared by all stores.
 */
#include "data/ado/RowStore.h"

#include "data/ado/ValueText.h"
#include "platform/CodePageConv.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ado::detail {

namespace {
/// The largest chunk. A big result takes many; their pages are touched as the
/// rows arrive. (Huge pages were tried: on a fresh process the kernel's work to
/// assemble them cost more than the small pages' faults.)
constexpr size_t kChunk = 2 << 20;

// Throws bad_alloc instead of returning null, so allocate never hands out a null chunk.
uint8_t* allocateChunk(size_t size) {
    void* p = std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return static_cast<uint8_t*>(p);
}

size_t fixedSlotSize(StorageKind k) {
    switch (k) {
    case StorageKind::Int:
    case StorageKind::Double:
        return 8;
    case StorageKind::Bool:
        return 1;
    case StorageKind::Date:
        return sizeof(DateTime);
    default:
        // Text, decimal and byte columns keep only a 4-byte end offset of their bytes, counted
        // from the row's start.
        return 4; // end offset of the variable bytes
    }
}

bool isVariable(StorageKind k) {
    return k == StorageKind::Text || k == StorageKind::DecimalText || k == StorageKind::Bytes;
}

[[noreturn]] void conversionFailed() {
    throw AdoError("Multiple-step operation generated errors. Check each status value.");
}
} // namespace

StorageKind storageKindOf(DataType type) {
    switch (type) {
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::TinyInt:
    case DataType::UnsignedTinyInt:
    case DataType::BigInt:
        return StorageKind::Int;
    case DataType::Single:
    case DataType::Double:
        return StorageKind::Double;
    case DataType::Boolean:
        return StorageKind::Bool;
    case DataType::Currency:
    case DataType::Decimal:
    case DataType::Numeric:
        return StorageKind::DecimalText;
    case DataType::Date:
    case DataType::DBTimeStamp:
        return StorageKind::Date;
    case DataType::Binary:
    case DataType::VarBinary:
    case DataType::LongVarBinary:
        return StorageKind::Bytes;
    default:
        return StorageKind::Text;
    }
}

uint64_t RowStore::nextVersion() {
    // Stores are filled on worker threads too.
    static std::atomic<uint64_t> last{0};
    // The counter is shared by all stores and its first value is 1, so versions never repeat
    // across stores and 0 is free to mean none.
    return ++last;
}

RowStore::RowStore(std::vector<ColumnInfo> cols)
    : columns(std::move(cols)), version(nextVersion()) {
    const size_t n = columns.size();
    // One bit per column, rounded up: 10 columns take 2 bytes, so the narrow bitmap starts at
    // offset 2 and the slots start at 4.
    const auto bitmap = static_cast<uint32_t>((n + 7) / 8);
    narrowBitmap = bitmap;
    fixedSize = 2 * bitmap;
    int lastVariable = -1;
    for (size_t c = 0; c < n; ++c) {
        const StorageKind k = storageKindOf(columns[c].type);
        kinds.push_back(k);
        slotOffset.push_back(fixedSize);
        fixedSize += static_cast<uint32_t>(fixedSlotSize(k));
        // Each variable column records the previous variable column, whose end offset is where its
        // own bytes begin; the first one records -1 and begins at fixedSize.
        previousVariable.push_back(isVariable(k) ? lastVariable : -1);
        if (isVariable(k))
            lastVariable = static_cast<int>(c);
    }
    spans_.resize(n);
}

void RowStore::FreeChunk::operator()(uint8_t* p) const {
    std::free(p);
}

uint8_t* RowStore::allocate(size_t size) {
    // A block that does not fit in the rest of the current chunk gets a new chunk, and the
    // leftover tail of the old chunk is never used again.
    if (chunks_.empty() || chunkUsed_ + size > chunkSize_) {
        // Small results (schema rowsets, probes) stay small; big ones grow to whole chunks.
        chunkSize_ =
            std::max(size, chunks_.empty() ? size_t{4096} : std::min(kChunk, chunkSize_ * 2));
        chunks_.emplace_back(allocateChunk(chunkSize_));
        arenaBytes_ += chunkSize_;
        chunkUsed_ = 0;
    }
    uint8_t* p = chunks_.back().get() + chunkUsed_;
    chunkUsed_ += size;
    return p;
}

void RowStore::begin() {
    // Zeroing clears both bitmaps and every fixed slot; the spans are zeroed so that a variable
    // column never put takes no bytes.
    fixed_.assign(fixedSize, 0);
    variable_.clear();
    std::fill(spans_.begin(), spans_.end(), std::pair<uint32_t, uint32_t>{0, 0});
}

void RowStore::putNull(int c) {
    markColumn(fixed_.data(), c);
}
void RowStore::putInt(int c, int64_t v) {
    std::memcpy(&fixed_[slotOffset[c]], &v, 8);
}
void RowStore::putDouble(int c, double v) {
    std::memcpy(&fixed_[slotOffset[c]], &v, 8);
}
void RowStore::putBool(int c, bool v) {
    fixed_[slotOffset[c]] = v ? 1 : 0;
}
void RowStore::putDate(int c, const DateTime& v) {
    std::memcpy(&fixed_[slotOffset[c]], &v, sizeof v);
}
void RowStore::putBytes(int c, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    // Records the value's offset into the scratch bytes and its size; if a column is put twice,
    // only its last span is packed.
    spans_[c] = {static_cast<uint32_t>(variable_.size()), static_cast<uint32_t>(size)};
    variable_.insert(variable_.end(), p, p + size);
}

const uint8_t* RowStore::pack() {
    // The row's size is the fixed part plus every variable span, so the block is taken from the
    // arena only once.
    size_t total = fixedSize;
    for (size_t c = 0; c < columns.size(); ++c)
        if (isVariable(kinds[c]))
            total += spans_[c].second;
    uint8_t* row = allocate(total);
    std::memcpy(row, fixed_.data(), fixedSize);
    uint32_t end = fixedSize;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (!isVariable(kinds[c]))
            continue;
        const auto [from, size] = spans_[c];
        if (size)
            std::memcpy(row + end, variable_.data() + from, size);
        end += size;
        // Slots hold running end offsets: with fixedSize 12, a 5-byte text followed by a 3-byte
        // blob get the ends 17 and 20.
        std::memcpy(row + slotOffset[c], &end, 4);
    }
    return row;
}

void RowStore::putVariant(int c, const Variant& v) {
    // A blank Variant stores null, whatever the column's kind.
    if (v.isBlank()) {
        putNull(c);
        return;
    }
    switch (kinds[c]) {
    case StorageKind::Int: {
        // A boolean stores -1 for true; any other number converts only if it is integral, so 3.0
        // stores 3 while 3.5 fails.
        if (v.is<int64_t>())
            putInt(c, v.get<int64_t>());
        else if (v.is<bool>())
            putInt(c, v.get<bool>() ? -1 : 0);
        else if (auto d = numberOf(v); d && *d == static_cast<double>(static_cast<int64_t>(*d)))
            putInt(c, static_cast<int64_t>(*d));
        else
            conversionFailed();
        break;
    }
    case StorageKind::Double: {
        const auto d = numberOf(v);
        if (!d)
            conversionFailed();
        putDouble(c, *d);
        break;
    }
    case StorageKind::Bool: {
        // Tries a boolean first, then any number (nonzero is true), then the words True or False
        // in any case; anything else fails.
        if (v.is<bool>())
            putBool(c, v.get<bool>());
        else if (auto d = numberOf(v))
            putBool(c, *d != 0);
        else if (v.is<WideString>() && compareTextNoCase(v.get<WideString>(), u"True") == 0)
            putBool(c, true);
        else if (v.is<WideString>() && compareTextNoCase(v.get<WideString>(), u"False") == 0)
            putBool(c, false);
        else
            conversionFailed();
        break;
    }
    case StorageKind::Date: {
        if (v.is<DateTime>())
            putDate(c, v.get<DateTime>());
        else if (auto d = parseDate(textOf(v)))
            putDate(c, *d);
        else
            conversionFailed();
        break;
    }
    case StorageKind::DecimalText: {
        // The text must read as a number before it is stored, one byte per UTF-16 unit and without
        // the narrow bit.
        const WideString t = textOf(v);
        if (!numberOf(Variant(t)))
            conversionFailed();
        const std::string ascii(t.begin(), t.end());
        putBytes(c, ascii.data(), ascii.size());
        break;
    }
    case StorageKind::Bytes: {
        if (!v.is<Bytes>())
            conversionFailed();
        const auto& b = v.get<Bytes>();
        putBytes(c, b.data(), b.size());
        break;
    }
    case StorageKind::Text: {
        const WideString t = textOf(v);
        // Text that fits in bytes is stored one byte per unit and marked in the narrow bitmap; any
        // other text keeps two bytes per UTF-16 unit.
        if (fitsInBytes(t)) {
            const std::string bytes(t.begin(), t.end());
            putBytes(c, bytes.data(), bytes.size());
            markColumn(fixed_.data() + narrowBitmap, c);
        } else {
            putBytes(c, t.data(), t.size() * 2);
        }
        break;
    }
    }
}

Bookmark RowStore::append(const std::vector<Variant>& values) {
    begin();
    for (size_t c = 0; c < columns.size(); ++c)
        putVariant(static_cast<int>(c), c < values.size() ? values[c] : Variant());
    // The bookmark is the 1-based position in rows, so the first row appended to an empty store is
    // bookmark 1. A failing conversion throws before the push, leaving rows and version unchanged.
    rows.push_back(pack());
    version = nextVersion();
    return static_cast<Bookmark>(rows.size());
}

void RowStore::replace(Bookmark b, const std::vector<Variant>& values) {
    begin();
    for (size_t c = 0; c < columns.size(); ++c)
        putVariant(static_cast<int>(c), c < values.size() ? values[c] : Variant());
    // rows.at throws for a bookmark out of range; the old row's bytes stay in the arena, no longer
    // reached.
    rows.at(b - 1) = pack();
    version = nextVersion();
}

void RowStore::checkValue(int c, const Variant& value) {
    // Converted into the scratch row only, which the next append or replace starts afresh.
    begin();
    putVariant(c, value);
}

bool RowStore::isNull(Bookmark b, int c) const {
    const uint8_t* row = rows[b - 1];
    // A null row pointer reads as null in every column.
    return !row || columnMarked(row, c);
}

Variant RowStore::value(Bookmark b, int c) const {
    const uint8_t* row = rows.at(b - 1);
    // A missing row gives an empty Variant, while a null column gives Variant::null().
    if (!row)
        return {};
    if (columnMarked(row, c))
        return Variant::null();
    const uint8_t* slot = row + slotOffset[c];
    auto variableBytes = [&](const uint8_t*& start, size_t& size) {
        // A variable value runs from the previous variable column's end offset, or from fixedSize
        // for the first one, up to its own end offset.
        uint32_t end, from = fixedSize;
        std::memcpy(&end, slot, 4);
        if (previousVariable[c] >= 0)
            std::memcpy(&from, row + slotOffset[previousVariable[c]], 4);
        start = row + from;
        size = end - from;
    };
    switch (kinds[c]) {
    case StorageKind::Int: {
        int64_t v;
        std::memcpy(&v, slot, 8);
        return Variant(v);
    }
    case StorageKind::Double: {
        double v;
        std::memcpy(&v, slot, 8);
        return Variant(v);
    }
    case StorageKind::Bool:
        return Variant(*slot != 0);
    case StorageKind::Date: {
        DateTime v;
        std::memcpy(&v, slot, sizeof v);
        return Variant(v);
    }
    case StorageKind::Text: {
        const uint8_t* p;
        size_t n;
        variableBytes(p, n);
        // Narrow text is widened one byte to one UTF-16 unit; otherwise n bytes hold n/2 units.
        if (columnMarked(row + narrowBitmap, c))
            return Variant(WideString(p, p + n));
        WideString s(n / 2, u'\0');
        if (n)
            std::memcpy(s.data(), p, n);
        return Variant(std::move(s));
    }
    case StorageKind::DecimalText: {
        const uint8_t* p;
        size_t n;
        variableBytes(p, n);
        return Variant(Decimal{std::string(reinterpret_cast<const char*>(p), n)});
    }
    case StorageKind::Bytes: {
        const uint8_t* p;
        size_t n;
        variableBytes(p, n);
        return Variant(Bytes(p, p + n));
    }
    }
    return {};
}

std::vector<Variant> RowStore::values(Bookmark b) const {
    std::vector<Variant> out;
    for (size_t c = 0; c < columns.size(); ++c)
        out.push_back(value(b, static_cast<int>(c)));
    return out;
}

size_t RowStore::memoryUsed() const {
    // Only the used part of the last chunk counts as held rows.
    const size_t unusedTail = chunks_.empty() ? 0 : chunkSize_ - chunkUsed_;
    // Counts the earlier chunks whole, including their unused tails, plus the used part of the
    // last chunk, the capacity of the row pointer vector, and each store in borrowed by its own
    // memoryUsed.
    size_t bytes = arenaBytes_ - unusedTail + rows.capacity() * sizeof(const uint8_t*);
    for (const auto& other : borrowed)
        bytes += other->memoryUsed();
    return bytes;
}

} // namespace ado::detail
