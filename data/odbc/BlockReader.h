#pragma once
// Reads the rows of an executed statement's current result, a block at a time
// where it can: fixed-size columns are bound column-wise with a row array, so one
// SQLFetch brings many rows. A result with a long column (text, ntext, image, max
// types) is read a row at a time, every column through SQLGetData in order, so
// long values arrive whole; so is a result whose driver refuses the row array.
//
// A char, varchar or text column whose code page the caller gives
// (ColumnDescription::codePage) is read as its bytes in that code page
// (CodedText), and the caller converts them: the driver's conversion of every
// value is spared, and so are its tables, which differ from Windows' (its GBK
// has no euro sign at 0x80, Windows' 936 has).
#include "data/odbc/Statement.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

namespace odbc {

class CancelScope;

class BlockReader {
public:
    /// How a column's values arrive.
    enum class Kind { Int, Double, Bit, Timestamp, Text, Bytes, CodedText };

    BlockReader(Statement& statement, std::vector<ColumnDescription> columns,
                size_t rowsPerBlock = 512);
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    /// Moves to the next row; false after the last.
    bool next();

    Kind kind(int column) const { return cols_[static_cast<size_t>(column)].kind; }
    // The current row's values, read in the fetch loop of every row: inline.
    bool isNull(int column) const;
    int64_t intValue(int column) const;
    double doubleValue(int column) const;
    bool bitValue(int column) const;
    SQL_TIMESTAMP_STRUCT timestampValue(int column) const;
    /// Text and decimal columns (decimals as their digits).
    std::u16string_view textValue(int column) const;
    /// Bytes columns, and CodedText columns (the bytes in codePage(column)).
    std::span<const uint8_t> bytesValue(int column) const;
    /// The code page of a CodedText column's bytes.
    unsigned codePage(int column) const { return desc_[static_cast<size_t>(column)].codePage; }
    /// Where the rows read from now on are counted (null: nowhere); by default the
    /// scope of the thread that made the reader.
    void reportTo(CancelScope* scope) { progress_ = scope; }
    /// Whether rows arrive in blocks (false: one at a time through SQLGetData).
    bool blockMode() const { return block_; }
    /// Whether next() can answer without waiting for the server: rows of the last
    /// fetch remain, or it brought fewer than a block (the result's end).
    bool nextAtHand() const { return block_ && (row_ + 1 < fetched_ || fetched_ < rowsPerBlock_); }

    /// The category a described column is read as.
    static Kind kindOf(const ColumnDescription& c);
    /// Whether a column must be read through SQLGetData (long or unbounded).
    static bool isLong(const ColumnDescription& c);

private:
    struct Column {
        Kind kind;
        size_t width = 0;               ///< bytes per row in the bound buffer
        std::vector<uint8_t> buffer;    ///< rows x width (block mode)
        std::vector<SQLLEN> indicators; ///< per row (block mode)
        // Row mode: the value of the current row (text columns in `text`), read
        // into the same storage row after row.
        bool null = true;
        std::vector<uint8_t> value;
        WideString text;
    };
    void readRow();
    const uint8_t* cell(int column) const;

    Statement& st_;
    std::vector<ColumnDescription> desc_;
    std::vector<Column> cols_;
    bool block_ = false;
    size_t rowsPerBlock_ = 1;
    SQLULEN fetched_ = 0;
    size_t row_ = 0;
    bool done_ = false;
    CancelScope* progress_; ///< told of the rows read, when the work runs under one
};

inline bool BlockReader::isNull(int column) const {
    const auto& c = cols_[static_cast<size_t>(column)];
    return block_ ? c.indicators[row_] == SQL_NULL_DATA : c.null;
}

inline const uint8_t* BlockReader::cell(int column) const {
    const auto& c = cols_[static_cast<size_t>(column)];
    return block_ ? c.buffer.data() + row_ * c.width : c.value.data();
}

inline int64_t BlockReader::intValue(int column) const {
    int64_t v;
    std::memcpy(&v, cell(column), 8);
    return v;
}

inline double BlockReader::doubleValue(int column) const {
    double v;
    std::memcpy(&v, cell(column), 8);
    return v;
}

inline bool BlockReader::bitValue(int column) const {
    return *cell(column) != 0;
}

inline SQL_TIMESTAMP_STRUCT BlockReader::timestampValue(int column) const {
    SQL_TIMESTAMP_STRUCT v;
    std::memcpy(&v, cell(column), sizeof v);
    return v;
}

inline std::u16string_view BlockReader::textValue(int column) const {
    const auto& c = cols_[static_cast<size_t>(column)];
    if (!block_)
        return c.text;
    const SQLLEN n = c.indicators[row_];
    const size_t room = c.width / 2 - 1;
    const size_t chars =
        (n == SQL_NO_TOTAL || n < 0) ? room : std::min(static_cast<size_t>(n) / 2, room);
    return {reinterpret_cast<const char16_t*>(cell(column)), chars};
}

inline std::span<const uint8_t> BlockReader::bytesValue(int column) const {
    const auto& c = cols_[static_cast<size_t>(column)];
    if (!block_)
        return {c.value.data(), c.value.size()};
    const SQLLEN n = c.indicators[row_];
    const size_t size =
        (n == SQL_NO_TOTAL || n < 0) ? c.width : std::min(static_cast<size_t>(n), c.width);
    return {cell(column), size};
}

} // namespace odbc
