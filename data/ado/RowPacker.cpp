/*
 * Packs the row a BlockReader holds into one block of the store's arena, in two passes. The first
 * pass reads every variable value once, decides whether it is kept as narrow bytes, raw bytes or
 * UTF-16, and sums the row's size. The second pass writes both bitmaps, the fixed slots and the
 * variable bytes in column order. The constructor sorts the columns into fixed and variable lists
 * once, so pack only walks those lists. values_ and converted_ are scratch reused for every row,
 * so a value may point into the reader or into converted_ only until the next pack.
 */
#include "data/ado/RowPacker.h"

#include "data/odbc/BlockReader.h"
#include "platform/CodePageConv.h"

#include <cstring>

namespace ado::detail {

namespace {

DateTime dateTimeOf(const SQL_TIMESTAMP_STRUCT& ts) {
    DateTime t;
    t.year = static_cast<int16_t>(ts.year);
    t.month = static_cast<uint8_t>(ts.month);
    t.day = static_cast<uint8_t>(ts.day);
    t.hour = static_cast<uint8_t>(ts.hour);
    t.minute = static_cast<uint8_t>(ts.minute);
    t.second = static_cast<uint8_t>(ts.second);
    // The ODBC fraction counts nanoseconds, and adding half a million rounds to the nearest
    // millisecond: 123500000 gives 124 and 123499999 gives 123.
    t.millisecond = static_cast<uint16_t>((ts.fraction + 500000) / 1000000);
    return t;
}

bool isAscii(std::span<const uint8_t> bytes) {
    // Or-ing every byte leaves the high bit set if any byte is 0x80 or above; an empty span counts
    // as ASCII.
    uint8_t seen = 0;
    for (const uint8_t b : bytes)
        seen |= b;
    return seen < 0x80;
}

} // namespace

RowPacker::RowPacker(const odbc::BlockReader& reader, RowStore& store)
    : reader_(reader), store_(store) {
    for (size_t c = 0; c < store.columns.size(); ++c) {
        // Columns are visited in store order, so variable_ lists the variable columns in the same
        // order as the store's previousVariable chain, which RowStore::value uses to find where
        // each value starts.
        const Column column{static_cast<int>(c), store.kinds[c], store.slotOffset[c]};
        switch (column.kind) {
        case StorageKind::Text:
        case StorageKind::DecimalText:
        case StorageKind::Bytes:
            variable_.push_back(column);
            break;
        default:
            fixed_.push_back(column);
        }
    }
    values_.resize(variable_.size());
    converted_.resize(variable_.size());
}

const uint8_t* RowPacker::pack() {
    using K = odbc::BlockReader::Kind;
    const odbc::BlockReader& r = reader_;
    // Each variable value is read once: where it is, how many bytes it takes in
    // the row. A variable column arrives as text or bytes, its type decides both
    // (see BlockReader::kindOf and storageKindOf); anything else is left empty.
    size_t total = store_.fixedSize;
    for (size_t v = 0; v < variable_.size(); ++v) {
        const Column& c = variable_[v];
        Value& value = values_[v];
        // Reset for each row, because a null value skips the rest of the loop and must not keep
        // the previous row's size.
        value = {};
        value.null = r.isNull(c.index);
        if (value.null)
            continue;
        const K kind = r.kind(c.index);
        std::u16string_view text;
        if (kind == K::Bytes) {
            const auto bytes = r.bytesValue(c.index);
            value.data = bytes.data();
            value.size = bytes.size();
        } else if (kind == K::CodedText) {
            // ASCII reads the same in every code page the store is given.
            const auto bytes = r.bytesValue(c.index);
            // Only a Text column keeps ASCII code-page bytes as they are, as narrow text; a
            // DecimalText column, or bytes that are not ASCII, are first converted to UTF-16.
            if (c.kind == StorageKind::Text && isAscii(bytes)) {
                value.data = bytes.data();
                value.size = bytes.size();
                value.narrowText = true;
            } else {
                platform::MultiByteToWide(
                    r.codePage(c.index),
                    {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, converted_[v]);
                text = converted_[v];
            }
        } else if (kind == K::Text) {
            text = r.textValue(c.index);
        }
        if (kind == K::Text || (kind == K::CodedText && !value.narrowText)) {
            value.data = text.data();
            // Decimals are ASCII digits; text is narrowed where it fits (RowStore.h).
            value.narrowText = c.kind == StorageKind::Text && fitsInBytes(text);
            // DecimalText is narrowed too but gets no narrow bit, since RowStore::value always
            // reads it as bytes.
            value.narrowed = value.narrowText || c.kind == StorageKind::DecimalText;
            // A narrowed value takes one byte per UTF-16 unit, any other value two, so five units
            // take 5 or 10 bytes.
            value.size = value.narrowed ? text.size() : text.size() * sizeof(char16_t);
        }
        total += value.size;
    }

    uint8_t* row = store_.allocateRow(total);
    // Both bitmaps and the slots of null values are zero.
    std::memset(row, 0, store_.fixedSize);
    uint8_t* const nulls = row;
    uint8_t* const narrow = row + store_.narrowBitmap;
    for (const Column& c : fixed_) {
        uint8_t* slot = row + c.slot;
        if (r.isNull(c.index)) {
            markColumn(nulls, c.index);
            continue;
        }
        switch (r.kind(c.index)) {
        case K::Int: {
            const int64_t v = r.intValue(c.index);
            std::memcpy(slot, &v, 8);
            break;
        }
        case K::Double: {
            const double v = r.doubleValue(c.index);
            std::memcpy(slot, &v, 8);
            break;
        }
        case K::Bit:
            *slot = r.bitValue(c.index) ? 1 : 0;
            break;
        case K::Timestamp: {
            const DateTime t = dateTimeOf(r.timestampValue(c.index));
            std::memcpy(slot, &t, sizeof t);
            break;
        }
        case K::Text:
        case K::Bytes:
        case K::CodedText:
            break; // a fixed slot is never read as text or bytes
        }
    }
    uint32_t end = store_.fixedSize;
    for (size_t v = 0; v < variable_.size(); ++v) {
        const Value& value = values_[v];
        if (value.null) {
            markColumn(nulls, variable_[v].index);
        } else {
            // Each UTF-16 unit is cut to its low byte; the first pass narrowed only text that fits
            // in bytes or decimal text.
            if (value.narrowed) {
                const auto* text = static_cast<const char16_t*>(value.data);
                for (size_t k = 0; k < value.size; ++k)
                    row[end + k] = static_cast<uint8_t>(text[k]);
            } else if (value.size) {
                std::memcpy(row + end, value.data, value.size);
            }
            if (value.narrowText)
                markColumn(narrow, variable_[v].index);
        }
        // The end offset is written for null values too, adding no bytes, because the next
        // variable column reads its start from this slot.
        end += static_cast<uint32_t>(value.size);
        std::memcpy(row + variable_[v].slot, &end, 4);
    }
    return row;
}

} // namespace ado::detail
