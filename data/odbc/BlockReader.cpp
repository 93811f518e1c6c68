/*
 * Chooses how each described column is fetched, sizes a per-row buffer for it, and then serves
 * rows in one of two modes. In block mode every column is bound column-wise to an array of
 * rowsPerBlock cells; next() walks the rows of the last fetch and fetches again when they run out.
 * In row mode next() fetches one row and readRow() copies every column into its Column through
 * SQLGetData. Rows are counted on the CancelScope current when the reader was made, unless
 * reportTo() changes it.
 */
#include "data/odbc/BlockReader.h"

#include "data/odbc/CancelScope.h"
#include "data/odbc/Error.h"

#include <cstring>

namespace odbc {

namespace {
// Text columns longer than this many characters, or binary columns longer than this many bytes,
// are not bound and force row mode.
constexpr size_t kMaxBoundChars = 4000;
constexpr size_t kMaxBoundBytes = 8000;

SQLSMALLINT cTypeOf(BlockReader::Kind k) {
    switch (k) {
    case BlockReader::Kind::Int:
        return SQL_C_SBIGINT;
    case BlockReader::Kind::Double:
        return SQL_C_DOUBLE;
    case BlockReader::Kind::Bit:
        return SQL_C_BIT;
    case BlockReader::Kind::Timestamp:
        return SQL_C_TYPE_TIMESTAMP;
    case BlockReader::Kind::Text:
        return SQL_C_WCHAR;
    case BlockReader::Kind::Bytes:
    case BlockReader::Kind::CodedText:
        return SQL_C_BINARY;
    }
    return SQL_C_WCHAR;
}
} // namespace

BlockReader::Kind BlockReader::kindOf(const ColumnDescription& c) {
    switch (c.sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return Kind::Int;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return Kind::Double;
    case SQL_BIT:
        return Kind::Bit;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_DATETIME:
        return Kind::Timestamp;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return Kind::Bytes;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
        // A code page on a char column makes it CodedText, bound and read as SQL_C_BINARY, so the
        // driver hands over the raw bytes.
        return c.codePage != 0 ? Kind::CodedText : Kind::Text;
    default:
        // Wide, decimal and any other types fall back to text.
        return Kind::Text;
    }
}

bool BlockReader::isLong(const ColumnDescription& c) {
    switch (c.sqlType) {
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_LONGVARBINARY:
        return true;
    default:
        break;
    }
    const Kind k = kindOf(c);
    if (k == Kind::Text || k == Kind::CodedText)
        return c.size == 0 || c.size > kMaxBoundChars;
    if (k == Kind::Bytes)
        return c.size == 0 || c.size > kMaxBoundBytes;
    return false;
}

BlockReader::BlockReader(Statement& statement, std::vector<ColumnDescription> columns,
                         size_t rowsPerBlock)
    : st_(statement), desc_(std::move(columns)), progress_(CancelScope::current()) {
    bool anyLong = false;
    for (const auto& d : desc_) {
        Column c;
        c.kind = kindOf(d);
        anyLong = anyLong || isLong(d);
        switch (c.kind) {
        case Kind::Int:
        case Kind::Double:
            c.width = 8;
            break;
        case Kind::Bit:
            c.width = 1;
            break;
        case Kind::Timestamp:
            c.width = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        case Kind::Text:
            // Room for at least 40 characters plus the terminator: with a 2-byte SQLWCHAR,
            // nvarchar(10) gets (40 + 1) * 2 = 82 bytes per row.
            c.width = (std::max<size_t>(d.size, 40) + 1) * sizeof(SQLWCHAR);
            break;
        case Kind::Bytes:
        case Kind::CodedText:
            c.width = std::max<size_t>(d.size, 1);
            break;
        }
        cols_.push_back(std::move(c));
    }
    // Block mode needs no long column, more than one row per block and a row array the statement
    // accepts. fetched_ is handed over as the count of rows each fetch brings.
    block_ = !anyLong && rowsPerBlock > 1 && st_.setRowArraySize(rowsPerBlock, &fetched_);
    if (!block_)
        return;
    rowsPerBlock_ = rowsPerBlock;
    for (size_t i = 0; i < cols_.size(); ++i) {
        auto& c = cols_[i];
        // Column-wise layout: row r of the column starts at r * width, as cell() reads it.
        c.buffer.resize(c.width * rowsPerBlock_);
        c.indicators.resize(rowsPerBlock_);
        check(SQLBindCol(st_.handle(), static_cast<SQLUSMALLINT>(i + 1), cTypeOf(c.kind),
                         c.buffer.data(), static_cast<SQLLEN>(c.width), c.indicators.data()),
              SQL_HANDLE_STMT, st_.handle(), "SQLBindCol");
    }
}

bool BlockReader::next() {
    if (done_)
        return false;
    if (block_) {
        // row_ is the row being served: it stays within the last fetch. With a block of 512, the
        // 512th call after a fetch refetches.
        if (++row_ < fetched_)
            return true;
        fetched_ = 0;
        row_ = 0;
        // Once fetching ends, the bindings, the row array size and the rows-fetched pointer are
        // reset, so later calls on the statement fetch one row into no buffers.
        if (!st_.fetch() || fetched_ == 0) {
            done_ = true;
            SQLFreeStmt(st_.handle(), SQL_UNBIND);
            SQLSetStmtAttrW(st_.handle(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1),
                            0);
            SQLSetStmtAttrW(st_.handle(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            return false;
        }
        // A whole block is counted as soon as it arrives.
        if (progress_)
            progress_->addRows(static_cast<int64_t>(fetched_));
        return true;
    }
    if (!st_.fetch()) {
        done_ = true;
        return false;
    }
    // Every column is read in ascending order right after the fetch, so the accessors only read
    // stored values.
    readRow();
    if (progress_)
        progress_->addRows(1);
    return true;
}

void BlockReader::readRow() {
    for (size_t i = 0; i < cols_.size(); ++i) {
        auto& c = cols_[i];
        const int column = static_cast<int>(i + 1);
        if (c.kind == Kind::Text) {
            c.null = !st_.getText(column, c.text);
        } else if (c.kind == Kind::Bytes || c.kind == Kind::CodedText) {
            c.null = !st_.getBytes(column, c.value);
        } else {
            // Fixed-size values land in `value`, which cell() returns in row mode.
            c.value.resize(c.width);
            SQLLEN ind = 0;
            check(SQLGetData(st_.handle(), static_cast<SQLUSMALLINT>(column), cTypeOf(c.kind),
                             c.value.data(), static_cast<SQLLEN>(c.width), &ind),
                  SQL_HANDLE_STMT, st_.handle(), "SQLGetData");
            c.null = ind == SQL_NULL_DATA;
        }
    }
}

} // namespace odbc
