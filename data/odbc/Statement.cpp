/*
 * Wraps one statement handle allocated on a connection, turning typed values into bound parameters
 * and driver results into columns, rows and values. execute binds the parameters, runs the SQL
 * and, on failure, throws one Error holding the failure's records followed by those of the rest of
 * the batch. execute and moreResults keep SUCCESS_WITH_INFO records in messages_ until
 * takeMessages hands them over. Execution, result moves, fetches, catalog calls and closing run
 * inside a CancelScope::DriverCall tagged Request, Read or Close, together with the connection's
 * link socket. A result is read by calling columnCount and describe, then fetch, then the get
 * functions for each column, and finally moreResults or closeCursor.
 */
#include "data/odbc/Statement.h"

#include "data/odbc/BatchRemainder.h"
#include "data/odbc/CancelScope.h"
#include "data/odbc/Error.h"
#include "data/odbc/Wide.h"

#include <cstring>
#include <utility>

namespace odbc {

Statement::Statement(Connection& connection)
    : dbc_(connection.handle()), link_(&connection.link()) {
    // No statement handle exists yet to hold diagnostics, so a failed allocation is reported from
    // the connection handle's records.
    check(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &stmt_), SQL_HANDLE_DBC,
          connection.handle(), "SQLAllocHandle");
}

Statement::~Statement() {
    // The handle is freed inside a Close-kind call, as closeCursor does, so it is covered the same
    // way as any other close.
    CancelScope::DriverCall call(stmt_, CancelScope::CallKind::Close, link_);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

void Statement::setQueryTimeout(int seconds) {
    // A negative timeout becomes 0. The number travels in the pointer argument itself, as ODBC
    // integer attributes do.
    check(SQLSetStmtAttrW(
              stmt_, SQL_ATTR_QUERY_TIMEOUT,
              reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds < 0 ? 0 : seconds)), 0),
          SQL_HANDLE_STMT, stmt_, "SQLSetStmtAttr");
}

bool Statement::setRowArraySize(SQLULEN rows, SQLULEN* rowsFetched) {
    if (!SQL_SUCCEEDED(
            SQLSetStmtAttrW(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0)))
        return false;
    SQLULEN actual = 0;
    // The driver may substitute its own array size and still report success, so the size is read
    // back. For example, asking for 100 and getting 1 returns false, and the rows-fetched pointer
    // is then not set.
    SQLGetStmtAttrW(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, &actual, 0, nullptr);
    if (actual != rows)
        return false;
    return SQL_SUCCEEDED(SQLSetStmtAttrW(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, rowsFetched, 0));
}

void Statement::execute(const WideString& sql, const std::vector<ParamValue>& params) {
    // The vector is sized once and never grows, so each &ind handed to the driver stays valid
    // until SQLExecDirectW reads it.
    std::vector<SQLLEN> indicators(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        auto& p = const_cast<ParamValue&>(params[i]);
        // ODBC numbers parameter markers from 1.
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        SQLLEN& ind = indicators[i];
        using K = ParamValue::Kind;
        switch (p.kind) {
        case K::Null: {
            // A NULL carries no buffer, only SQL_NULL_DATA. The C type is picked from the
            // requested sqlType so that the server sees a typed NULL.
            ind = SQL_NULL_DATA;
            SQLSMALLINT cType = SQL_C_WCHAR;
            switch (p.sqlType) {
            case SQL_BIT:
            case SQL_TINYINT:
            case SQL_SMALLINT:
            case SQL_INTEGER:
            case SQL_BIGINT:
                cType = SQL_C_SBIGINT;
                break;
            case SQL_REAL:
            case SQL_FLOAT:
            case SQL_DOUBLE:
                cType = SQL_C_DOUBLE;
                break;
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY:
                cType = SQL_C_BINARY;
                break;
            case SQL_TYPE_TIMESTAMP:
                cType = SQL_C_TYPE_TIMESTAMP;
                break;
            default:
                break;
            }
            // Every integer type is sent as BIGINT, and any type that falls to default is sent as
            // WVARCHAR. For example, SQL_DATE becomes WCHAR/WVARCHAR, while SQL_REAL keeps its SQL
            // type with a double C type. A timestamp gets size 23 with 3 fractional digits, the
            // millisecond form; everything else gets size 1.
            SQLSMALLINT sqlType = cType == SQL_C_WCHAR ? SQL_WVARCHAR : p.sqlType;
            if (cType == SQL_C_SBIGINT)
                sqlType = SQL_BIGINT;
            rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, cType, sqlType,
                                  sqlType == SQL_TYPE_TIMESTAMP ? 23 : 1,
                                  sqlType == SQL_TYPE_TIMESTAMP ? 3 : 0, nullptr, 0, &ind);
            break;
        }
        case K::Int:
            // ind stays 0 here, since for a fixed-size C type the driver takes the length from the
            // type.
            rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &p.i, 0, &ind);
            break;
        case K::Double:
            rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                  &p.d, 0, &ind);
            break;
        case K::Text:
        // A Decimal's digits are sent as text. ind is the length in bytes, and above 4000
        // characters the long type is used: 5000 characters give WLONGVARCHAR with ind 10000. An
        // empty text binds column size 1 with length 0, so it is sent as an empty string, not
        // NULL.
        case K::Decimal: {
            const size_t chars = p.text.size();
            ind = static_cast<SQLLEN>(chars * sizeof(SQLWCHAR));
            const SQLSMALLINT type = chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_WCHAR, type,
                                  chars == 0 ? 1 : chars, 0, sqlw(p.text), ind, &ind);
            break;
        }
        case K::Bytes: {
            const size_t n = p.bytes.size();
            ind = static_cast<SQLLEN>(n);
            // The long binary type starts above 8000 bytes.
            const SQLSMALLINT type = n > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
            // The static byte gives an empty value a non-null buffer, and ind 0 marks it as empty
            // binary rather than NULL.
            static uint8_t empty = 0;
            rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_BINARY, type,
                                  n == 0 ? 1 : n, 0, n ? p.bytes.data() : &empty, ind, &ind);
            break;
        }
        case K::Timestamp:
            // The struct is bound directly, with the same 23/3 precision that a NULL timestamp
            // gets.
            rc = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                  SQL_TYPE_TIMESTAMP, 23, 3, &p.ts, sizeof p.ts, &ind);
            break;
        }
        check(rc, SQL_HANDLE_STMT, stmt_, "SQLBindParameter");
    }
    // Diagnostics belong to the last call on the handle: read them before the
    // parameters (whose buffers die with this call) are unbound.
    SQLRETURN rc = SQL_ERROR;
    try {
        // The bound buffers live in params and indicators, which only this call keeps alive.
        // Whatever escapes the call is therefore preceded by a parameter reset.
        CancelScope::DriverCall call(stmt_, CancelScope::CallKind::Request, link_);
        rc = SQLExecDirectW(stmt_, sqlw(sql), sqlwLen(sql));
    } catch (...) {
        SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
        throw;
    }
    messages_.clear(); // those of an earlier batch nobody took
    // The records are read first, then the parameters are reset. A placeholder HY000 record covers
    // a driver that left none, and the records for the rest of the batch are appended after it in
    // order.
    if (rc == SQL_ERROR) {
        std::vector<DiagRecord> records = diagnostics(SQL_HANDLE_STMT, stmt_);
        SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
        if (records.empty())
            records.push_back({"HY000", 0, u"SQLExecDirect failed"});
        auto rest = remainderAfterFailedExecute(dbc_, stmt_, records, link_);
        records.insert(records.end(), rest.begin(), rest.end());
        throw Error(std::move(records));
    }
    try {
        // Any other non-success code, such as SQL_INVALID_HANDLE, reaches check and throws.
        // SQL_NO_DATA passes, for example from a searched UPDATE that touched no rows.
        check(rc, SQL_HANDLE_STMT, stmt_, "SQLExecDirect");
    } catch (...) {
        SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
        throw;
    }
    keepMessages(rc);
    // The parameters are reset only when some were bound. The result set stays open either way.
    if (!params.empty())
        SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
}

void Statement::keepMessages(SQLRETURN rc) {
    // Records are appended, not replaced, so the messages of execute and of each later moreResults
    // accumulate until takeMessages. execute empties the list before each batch.
    if (rc != SQL_SUCCESS_WITH_INFO)
        return;
    auto records = diagnostics(SQL_HANDLE_STMT, stmt_);
    messages_.insert(messages_.end(), records.begin(), records.end());
}

std::vector<DiagRecord> Statement::takeMessages() {
    // exchange leaves messages_ empty, so each record is handed out exactly once.
    return std::exchange(messages_, {});
}

bool Statement::moreResults() {
    SQLRETURN rc;
    {
        CancelScope::DriverCall call(stmt_, CancelScope::CallKind::Read, link_);
        rc = SQLMoreResults(stmt_);
    }
    // This mirrors execute's failure path. The Error's order is pending messages, then the
    // failure, then the rest of the batch.
    if (rc == SQL_ERROR) {
        std::vector<DiagRecord> failure = diagnostics(SQL_HANDLE_STMT, stmt_);
        if (failure.empty())
            failure.push_back({"HY000", 0, u"SQLMoreResults failed"});
        auto rest = remainderAfterFailedMoreResults(stmt_, failure, link_);
        // The batch's messages nobody took yet come first: they were said before it.
        std::vector<DiagRecord> records = takeMessages();
        records.insert(records.end(), failure.begin(), failure.end());
        records.insert(records.end(), rest.begin(), rest.end());
        throw Error(std::move(records));
    }
    check(rc, SQL_HANDLE_STMT, stmt_, "SQLMoreResults");
    keepMessages(rc);
    // SQL_NO_DATA means no further result, so false is returned.
    return rc != SQL_NO_DATA;
}

int Statement::columnCount() {
    SQLSMALLINT n = 0;
    check(SQLNumResultCols(stmt_, &n), SQL_HANDLE_STMT, stmt_, "SQLNumResultCols");
    // 0 means the current result has no rows, for example after an UPDATE.
    return n;
}

namespace {
WideString textAttribute(SQLHSTMT stmt, int column, SQLUSMALLINT field) {
    SQLWCHAR buf[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, static_cast<SQLUSMALLINT>(column), field, buf,
                                        sizeof buf, &length, nullptr)))
        return {};
    // The driver reports the length in bytes, which is halved to characters and capped at 511 to
    // stay inside the buffer with its terminator. For example, 40 bytes give 20 characters. A
    // failed call yields an empty text.
    return fromSqlw(buf, std::min<size_t>(static_cast<size_t>(length) / sizeof(SQLWCHAR), 511));
}

SQLLEN numberAttribute(SQLHSTMT stmt, int column, SQLUSMALLINT field) {
    SQLLEN value = 0;
    // The return code is ignored, so a failure leaves 0. In describe, 0 reads as not
    // auto-increment and equals SQL_ATTR_READONLY, so the column counts as not updatable.
    SQLColAttributeW(stmt, static_cast<SQLUSMALLINT>(column), field, nullptr, 0, nullptr, &value);
    return value;
}
} // namespace

ColumnDescription Statement::describe(int column) {
    ColumnDescription c;
    SQLWCHAR name[512] = {};
    SQLSMALLINT nameLength = 0, nullable = SQL_NULLABLE_UNKNOWN;
    check(SQLDescribeColW(stmt_, static_cast<SQLUSMALLINT>(column), name, 512, &nameLength,
                          &c.sqlType, &c.size, &c.decimalDigits, &nullable),
          SQL_HANDLE_STMT, stmt_, "SQLDescribeCol");
    // Here the name length comes in characters, capped at 511 like textAttribute.
    c.name = fromSqlw(name, std::min<size_t>(static_cast<size_t>(nameLength), 511));
    // Only SQL_NO_NULLS clears nullable, so an unknown nullability counts as nullable.
    c.nullable = nullable != SQL_NO_NULLS;
    c.autoIncrement = numberAttribute(stmt_, column, SQL_DESC_AUTO_UNIQUE_VALUE) == SQL_TRUE;
    // Every answer except read-only counts as updatable, including SQL_ATTR_READWRITE_UNKNOWN.
    // codePage stays 0 here.
    c.updatable = numberAttribute(stmt_, column, SQL_DESC_UPDATABLE) != SQL_ATTR_READONLY;
    c.baseTable = textAttribute(stmt_, column, SQL_DESC_BASE_TABLE_NAME);
    c.baseColumn = textAttribute(stmt_, column, SQL_DESC_BASE_COLUMN_NAME);
    c.catalog = textAttribute(stmt_, column, SQL_DESC_CATALOG_NAME);
    c.schema = textAttribute(stmt_, column, SQL_DESC_SCHEMA_NAME);
    return c;
}

int64_t Statement::rowCount() {
    // The value starts at -1, and the driver may also report -1 for an unknown count.
    SQLLEN n = -1;
    check(SQLRowCount(stmt_, &n), SQL_HANDLE_STMT, stmt_, "SQLRowCount");
    return n;
}

bool Statement::fetch() {
    SQLRETURN rc;
    {
        CancelScope::DriverCall call(stmt_, CancelScope::CallKind::Read, link_);
        rc = SQLFetch(stmt_);
    }
    // An error throws through check, and only SQL_NO_DATA ends the rows.
    return check(rc, SQL_HANDLE_STMT, stmt_, "SQLFetch") != SQL_NO_DATA;
}

std::optional<WideString> Statement::getText(int column) {
    WideString out;
    if (!getText(column, out))
        return std::nullopt;
    return out;
}

bool Statement::getText(int column, WideString& out) {
    // Each piece is read into the end of `out` itself, so no piece is copied.
    constexpr size_t kPiece = 4096; // characters, the terminator included
    out.clear();
    for (;;) {
        const size_t have = out.size();
        out.resize(have + kPiece);
        SQLLEN ind = 0;
        const SQLRETURN rc = check(SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), SQL_C_WCHAR,
                                              out.data() + have,
                                              static_cast<SQLLEN>(kPiece * sizeof(SQLWCHAR)), &ind),
                                   SQL_HANDLE_STMT, stmt_, "SQLGetData");
        // A later SQL_NO_DATA means the previous piece held the rest exactly, so the empty room is
        // dropped. A value already read returns true with an empty string.
        if (rc == SQL_NO_DATA) {
            out.resize(have);
            break;
        }
        if (ind == SQL_NULL_DATA) {
            out.clear();
            return false;
        }
        const size_t room = kPiece - 1;
        // ind is the byte count still left before this piece. When that count exceeds the room, or
        // is unknown, the piece is full and rc is SUCCESS_WITH_INFO. For example, a
        // 10000-character value comes as 4095 characters at ind 20000, then 4095 at ind 11810,
        // then 1810 at ind 3620 with SQL_SUCCESS.
        const size_t got =
            (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) / sizeof(SQLWCHAR) > room)
                ? room
                : static_cast<size_t>(ind) / sizeof(SQLWCHAR);
        out.resize(have + got);
        if (rc == SQL_SUCCESS)
            break;
    }
    return true;
}

std::optional<std::vector<uint8_t>> Statement::getBytes(int column) {
    std::vector<uint8_t> out;
    if (!getBytes(column, out))
        return std::nullopt;
    return out;
}

bool Statement::getBytes(int column, std::vector<uint8_t>& out) {
    // Binary data has no terminator, so a full piece is all 16384 bytes. For example, 20000 bytes
    // come as 16384, then 3616.
    constexpr size_t kPiece = 16384;
    out.clear();
    for (;;) {
        const size_t have = out.size();
        out.resize(have + kPiece);
        SQLLEN ind = 0;
        const SQLRETURN rc =
            check(SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), SQL_C_BINARY,
                             out.data() + have, static_cast<SQLLEN>(kPiece), &ind),
                  SQL_HANDLE_STMT, stmt_, "SQLGetData");
        if (rc == SQL_NO_DATA) {
            out.resize(have);
            break;
        }
        if (ind == SQL_NULL_DATA) {
            out.clear();
            return false;
        }
        const size_t got = (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > kPiece)
                               ? kPiece
                               : static_cast<size_t>(ind);
        out.resize(have + got);
        if (rc == SQL_SUCCESS)
            break;
    }
    return true;
}

std::optional<int64_t> Statement::getInt(int column) {
    SQLBIGINT v = 0;
    SQLLEN ind = 0;
    // The driver converts the value to a signed 64-bit integer, and a failed conversion throws
    // through check.
    check(SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), SQL_C_SBIGINT, &v, sizeof v, &ind),
          SQL_HANDLE_STMT, stmt_, "SQLGetData");
    if (ind == SQL_NULL_DATA)
        return std::nullopt;
    return v;
}

void Statement::closeCursor() {
    CancelScope::DriverCall call(stmt_, CancelScope::CallKind::Close, link_);
    // SQL_CLOSE discards the open result and any pending ones but keeps the handle for another
    // execute. Its return code is not checked.
    SQLFreeStmt(stmt_, SQL_CLOSE);
}

void Statement::cancel() {
    // This is called without a DriverCall scope, and its return code is ignored.
    SQLCancel(stmt_);
}

namespace {
// An empty text passes as "no restriction" (a null pointer).
SQLWCHAR* arg(const WideString& s) {
    return s.empty() ? nullptr : sqlw(s);
}
SQLSMALLINT argLen(const WideString& s) {
    // The length is given in characters, and it is 0 alongside a null pointer.
    return s.empty() ? 0 : static_cast<SQLSMALLINT>(s.size());
}
} // namespace

void Statement::columns(const WideString& catalog, const WideString& schema,
                        const WideString& table, const WideString& column) {
    CancelScope::DriverCall call(stmt_, CancelScope::CallKind::Request, link_);
    // Every empty argument becomes null, so an empty column name lists all columns.
    check(SQLColumnsW(stmt_, arg(catalog), argLen(catalog), arg(schema), argLen(schema), arg(table),
                      argLen(table), arg(column), argLen(column)),
          SQL_HANDLE_STMT, stmt_, "SQLColumns");
}

void Statement::statistics(const WideString& catalog, const WideString& schema,
                           const WideString& table, bool uniqueOnly) {
    CancelScope::DriverCall call(stmt_, CancelScope::CallKind::Request, link_);
    // The table is always passed, even when empty, because it is not a pattern here. SQL_QUICK
    // lets the driver skip cardinality and page counts it cannot give cheaply.
    check(SQLStatisticsW(stmt_, arg(catalog), argLen(catalog), arg(schema), argLen(schema),
                         sqlw(table), static_cast<SQLSMALLINT>(table.size()),
                         uniqueOnly ? SQL_INDEX_UNIQUE : SQL_INDEX_ALL, SQL_QUICK),
          SQL_HANDLE_STMT, stmt_, "SQLStatistics");
}

void Statement::primaryKeys(const WideString& catalog, const WideString& schema,
                            const WideString& table) {
    CancelScope::DriverCall call(stmt_, CancelScope::CallKind::Request, link_);
    // As in statistics, the table name is always passed as given.
    check(SQLPrimaryKeysW(stmt_, arg(catalog), argLen(catalog), arg(schema), argLen(schema),
                          sqlw(table), static_cast<SQLSMALLINT>(table.size())),
          SQL_HANDLE_STMT, stmt_, "SQLPrimaryKeys");
}

} // namespace odbc
