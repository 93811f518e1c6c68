#include "data/ado/RowPacker.h"

#include "data/odbc/BlockReader.h"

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
    t.millisecond = static_cast<uint16_t>((ts.fraction + 500000) / 1000000);
    return t;
}

} // namespace

RowPacker::RowPacker(const odbc::BlockReader& reader, RowStore& store)
    : reader_(reader), store_(store) {
    for (size_t c = 0; c < store.columns.size(); ++c) {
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
}

const uint8_t* RowPacker::pack() {
    using K = odbc::BlockReader::Kind;
    const odbc::BlockReader& r = reader_;
    // A variable column arrives as text or bytes: its type decides both (see
    // BlockReader::kindOf and storageKindOf); anything else would be left empty.
    auto variableSize = [&](const Column& c) -> size_t {
        if (r.isNull(c.index))
            return 0;
        switch (r.kind(c.index)) {
        case K::Bytes:
            return r.bytesValue(c.index).size();
        case K::Text:
            return c.kind == StorageKind::DecimalText
                       ? r.textValue(c.index).size() // ASCII digits, one byte each
                       : r.textValue(c.index).size() * sizeof(char16_t);
        default:
            return 0;
        }
    };
    size_t total = store_.fixedSize;
    for (const Column& c : variable_)
        total += variableSize(c);

    uint8_t* row = store_.allocateRow(total);
    // Null bits and the slots of null values are zero.
    std::memset(row, 0, store_.fixedSize);
    for (const Column& c : fixed_) {
        uint8_t* slot = row + c.slot;
        if (r.isNull(c.index)) {
            row[c.index / 8] |= uint8_t(1u << (c.index % 8));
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
            break; // a fixed slot is never read as text or bytes
        }
    }
    uint32_t end = store_.fixedSize;
    for (const Column& c : variable_) {
        uint8_t* to = row + end;
        const K kind = r.kind(c.index);
        if (r.isNull(c.index)) {
            row[c.index / 8] |= uint8_t(1u << (c.index % 8));
        } else if (kind == K::Bytes) {
            const auto bytes = r.bytesValue(c.index);
            if (!bytes.empty())
                std::memcpy(to, bytes.data(), bytes.size());
            end += static_cast<uint32_t>(bytes.size());
        } else if (kind == K::Text && c.kind == StorageKind::DecimalText) {
            const std::u16string_view text = r.textValue(c.index);
            for (const char16_t ch : text)
                *to++ = static_cast<uint8_t>(ch);
            end += static_cast<uint32_t>(text.size());
        } else if (kind == K::Text) {
            const std::u16string_view text = r.textValue(c.index);
            if (!text.empty())
                std::memcpy(to, text.data(), text.size() * sizeof(char16_t));
            end += static_cast<uint32_t>(text.size() * sizeof(char16_t));
        }
        std::memcpy(row + c.slot, &end, 4);
    }
    return row;
}

} // namespace ado::detail
