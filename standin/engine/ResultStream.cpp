/*
 * Turns SQLite statement results into SQL Server typed values for a ResultSink. describeResult
 * builds the column metadata: a column traced to a base table takes that table's declared type and
 * nullability, while an expression's type is guessed from the first row or its declared type. In
 * browse mode it also adds base tables, key flags and hidden columns. streamRows then converts the
 * current row by each column's SqlType, using the parsers for decimal, datetime and
 * uniqueidentifier text, and sends it before stepping. Callers pass hasRow true only when the
 * statement already sits on its first row. formatGuid and formatDateTime turn the wire forms back
 * into text.
 */
#include "standin/engine/ResultStream.h"

#include "standin/engine/Catalog.h"
#include "standin/engine/CodePage.h"
#include "standin/engine/Text.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace standin::engine {
namespace {

// Day numbers count from 1 January 1900, the day 0 of SQL Server's datetime.
constexpr std::chrono::sys_days kDay1900{std::chrono::year{1900} / std::chrono::January / 1};

/// The day number of a calendar date; nothing for a date no calendar has (31 February).
std::optional<int64_t> dayNumber(int y, int m, int d) {
    // year_month_day::ok() rejects impossible dates and months outside 1 to 12. The result counts
    // days from day 0 and is negative for earlier dates, so the day before day 0 gives -1.
    const std::chrono::year_month_day date{std::chrono::year{y},
                                           std::chrono::month{static_cast<unsigned>(m)},
                                           std::chrono::day{static_cast<unsigned>(d)}};
    if (!date.ok())
        return std::nullopt;
    return (std::chrono::sys_days{date} - kDay1900).count();
}

// Scales float cells to a decimal column's scale. streamRows indexes it with scale % 39, so the
// index stays within the 39 entries.
const double kPowersOfTen[39] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19,
                                 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29,
                                 1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38};

// Wire byte i of a uniqueidentifier is byte kGuidWireOrder[i] of its text form:
// the first three groups travel little-endian.
constexpr int kGuidWireOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// The type comes from the first row's storage class when there is a row. Otherwise it comes from
// the declared type, tested for INT, REAL, TEXT and BLOB in that order, with integer as the
// fallback. For example "BIGINT" contains INT, and "VARCHAR" matches none, so both become integer.
ColumnInfo expressionColumn(sqlite3_stmt* st, int i, bool hasRow, const Collation& collation) {
    ColumnInfo c;
    c.writable = false;
    c.collation = collation;
    int type = hasRow ? sqlite3_column_type(st, i) : SQLITE_NULL;
    if (type == SQLITE_NULL) {
        const char* decl = sqlite3_column_decltype(st, i);
        std::string d = decl ? upperAscii(decl) : "";
        type = d.find("INT") != std::string::npos    ? SQLITE_INTEGER
               : d.find("REAL") != std::string::npos ? SQLITE_FLOAT
               : d.find("TEXT") != std::string::npos ? SQLITE_TEXT
               : d.find("BLOB") != std::string::npos ? SQLITE_BLOB
                                                     : SQLITE_INTEGER;
    }
    switch (type) {
    case SQLITE_INTEGER: {
        int64_t v = hasRow ? sqlite3_column_int64(st, i) : 0;
        // Width is judged from the first row's value: a value within 32 bits gives Int, anything
        // larger gives BigInt. With no row, v is 0, which gives Int.
        if (v >= INT32_MIN && v <= INT32_MAX)
            c.type = SqlType::Int, c.length = 4, c.precision = 10;
        else
            c.type = SqlType::BigInt, c.length = 8, c.precision = 19;
        break;
    }
    case SQLITE_FLOAT:
        c.type = SqlType::Float, c.length = 8, c.precision = 53;
        break;
    case SQLITE_BLOB:
        c.type = SqlType::VarBinary, c.length = 8000;
        break;
    default: {
        c.type = SqlType::NVarChar;
        c.length = 4000;
        // Text of more than 4000 UTF-16 units in the first row sets the length to -1 instead of
        // 4000.
        if (hasRow && sqlite3_column_bytes16(st, i) / 2 > 4000)
            c.length = -1;
        break;
    }
    }
    return c;
}

} // namespace

// Accepts hex digits in either case and skips hyphens and braces wherever they appear, so their
// placement is not checked. Exactly 32 digits are required, and any other character fails.
bool parseGuid(std::string_view text, GuidValue& out) {
    // Runs once per cell of a streamed uniqueidentifier column: no allocation.
    uint8_t b[16];
    int nibbles = 0;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == '-' || c == '{' || c == '}')
            continue;
        else
            return false;
        // A 33rd digit fails before it is written, keeping writes within the 16 bytes of b.
        if (nibbles >= 32)
            return false;
        // An even nibble count starts a byte in its high half, and an odd count fills the low
        // half; for example "1f" gives 0x1F.
        if (nibbles % 2 == 0)
            b[nibbles / 2] = uint8_t(v << 4);
        else
            b[nibbles / 2] = uint8_t(b[nibbles / 2] | v);
        ++nibbles;
    }
    if (nibbles != 32)
        return false;
    // Reorders bytes into wire order, so text bytes 00 11 22 33 of the first group travel as 33 22
    // 11 00.
    for (int i = 0; i < 16; ++i)
        out.bytes[i] = b[kGuidWireOrder[i]];
    return true;
}

// Accepts year-month-day, optionally followed by a space or 'T' and
// hours:minutes[:seconds[.fraction]]. Digit runs are read up to 4 or 2 digits without requiring
// full width, and any trailing characters fail.
bool parseDateTime(std::string_view text, DateTimeValue& out) {
    // Hand-parsed: this runs once per datetime cell of every streamed row.
    size_t i = 0;
    auto number = [&](size_t maxDigits, int& value) {
        size_t start = i;
        value = 0;
        while (i < text.size() && i - start < maxDigits && text[i] >= '0' && text[i] <= '9')
            value = value * 10 + (text[i++] - '0');
        return i > start;
    };
    auto expect = [&](char c) {
        if (i < text.size() && text[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    // The time parts default to 0, so date-only text means midnight.
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (!number(4, y) || !expect('-') || !number(2, mo) || !expect('-') || !number(2, d))
        return false;
    double frac = 0;
    if (i < text.size() && (text[i] == ' ' || text[i] == 'T')) {
        ++i;
        if (!number(2, h) || !expect(':') || !number(2, mi))
            return false;
        if (expect(':') && !number(2, s))
            return false;
        // Any number of fraction digits is summed into a double.
        if (expect('.')) {
            double scale = 0.1;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                frac += (text[i++] - '0') * scale;
                scale /= 10;
            }
        }
    }
    const std::optional<int64_t> day = dayNumber(y, mo, d);
    // Impossible dates, hours over 23, minutes or seconds over 59, and leftover characters all
    // fail. streamRows turns such a failure into NULL.
    if (!day || h > 23 || mi > 59 || s > 59 || i != text.size())
        return false;
    out.days = int32_t(*day);
    double seconds = h * 3600.0 + mi * 60.0 + s + frac;
    // Ticks are 1/300 second, rounded to the nearest; for example 0.5 s gives 150 ticks.
    auto ticks = uint32_t(std::llround(seconds * 300.0));
    // 25,920,000 ticks make one day (86400 × 300). A time of 23:59:59.999 gives 25919999.7, which
    // rounds to 25920000, so it rolls over to midnight of the next day.
    if (ticks >= 25920000u) {
        ticks -= 25920000u;
        ++out.days;
    }
    out.ticks = ticks;
    return true;
}

// Undoes parseGuid's reordering by writing wire byte i back to text position kGuidWireOrder[i].
// Output is upper-case hex in 8-4-4-4-12 groups, without braces.
std::string formatGuid(const GuidValue& value) {
    uint8_t g[16];
    for (int i = 0; i < 16; ++i)
        g[kGuidWireOrder[i]] = value.bytes[i];
    char buf[40];
    std::snprintf(buf, sizeof buf,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[0],
                  g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13],
                  g[14], g[15]);
    return buf;
}

std::string formatDateTime(const DateTimeValue& v) {
    const std::chrono::year_month_day date{kDay1900 + std::chrono::days{v.days}};
    // Turns ticks into milliseconds, rounding thirds: 1 tick gives 11/3 = 3 ms, 2 ticks give 21/3
    // = 7 ms, and 150 ticks give 1501/3 = 500 ms.
    uint64_t ms = (uint64_t(v.ticks) * 10 + 1) / 3;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u.%03u", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), unsigned(ms / 3600000),
                  unsigned(ms / 60000 % 60), unsigned(ms / 1000 % 60), unsigned(ms % 1000));
    return buf;
}

// Produces the value times 10^scale as an integer, after skipping leading spaces and one sign, and
// stops at the first character that is not a digit. Digits past the scale are dropped, and only
// the first dropped digit decides rounding away from zero. For example "12.345" at scale 2 gives
// 1235, and "-1.5" at scale 0 gives -2.
bool parseDecimal(std::string_view text, uint8_t scale, __int128& out) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    __int128 v = 0;
    int fracDigits = -1;
    bool any = false;
    bool roundUp = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        // Only the first '.' starts the fraction; a second '.' ends parsing as a non-digit.
        if (c == '.' && fracDigits < 0) {
            fracDigits = 0;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        any = true;
        if (fracDigits >= 0) {
            if (fracDigits >= scale) {
                if (fracDigits == scale && c >= '5')
                    roundUp = true;
                ++fracDigits;
                continue;
            }
            ++fracDigits;
        }
        v = v * 10 + (c - '0');
    }
    // Text with no digit at all, such as "", "-" or ".", fails and leaves `out` untouched.
    if (!any)
        return false;
    // Pads short fractions to the scale; for example "7" at scale 2 gives 700.
    for (int k = std::max(fracDigits, 0); k < scale; ++k)
        v *= 10;
    if (roundUp)
        v += 1;
    out = negative ? -v : v;
    return true;
}

ResultMeta describeResult(sqlite3_stmt* st, bool hasRow, const DescribeOptions& o) {
    ResultMeta meta;
    const int n = sqlite3_column_count(st);
    sqlite3* db = sqlite3_db_handle(st);
    struct BaseTable {
        std::string schema, table;
        std::vector<std::string> keys;
    };
    std::vector<BaseTable> tables;
    for (int i = 0; i < n; ++i) {
        const char* origin = sqlite3_column_origin_name(st, i);
        const char* table = sqlite3_column_table_name(st, i);
        const char* schema = sqlite3_column_database_name(st, i);
        const char* alias = sqlite3_column_name(st, i);
        Collation collation = o.current->collation;
        std::optional<TableColumn> column;
        // SQLite reports no origin, table or schema for expression columns, so those columns fall
        // through to expressionColumn.
        if (origin && table && schema) {
            // A column from a schema other than "main" takes that database's collation when
            // `databases` knows it; otherwise it keeps the current database's.
            if (!iequals(schema, "main") && o.databases) {
                if (auto other = o.databases->find(schema))
                    collation = other->collation;
            }
            column = findColumn(db, schema, table, origin);
        }
        ColumnInfo c;
        if (column) {
            c.type = column->type.type;
            c.length = column->type.length;
            c.precision = column->type.precision;
            c.scale = column->type.scale;
            c.nullable = column->nullable;
            c.identity = column->identity;
            // Identity columns are marked not writable.
            c.writable = !column->identity;
            c.collation = collation;
        } else {
            c = expressionColumn(st, i, hasRow, collation);
        }
        std::string name = alias ? alias : "";
        // An expression column whose SQLite name equals its entry in selectItems is sent with an
        // empty name.
        if (!origin && o.selectItems && size_t(i) < o.selectItems->size() &&
            (*o.selectItems)[size_t(i)] == name)
            name.clear();
        c.name = fromUtf8(name);
        // Each distinct base table, matched on schema and table ignoring case, gets one
        // BrowseTable entry and its primary-key columns. tableIndex numbers these tables from 1 in
        // the order they are first seen.
        if (o.browse && column) {
            size_t t = 0;
            while (t < tables.size() &&
                   !(iequals(tables[t].schema, schema) && iequals(tables[t].table, table)))
                ++t;
            if (t == tables.size()) {
                BaseTable bt{schema, table, {}};
                for (const IndexInfo& ix : tableIndexes(db, schema, table))
                    if (ix.kind == 'P')
                        bt.keys = ix.columns;
                tables.push_back(bt);
                BrowseTable browse;
                // The table's multi-part name includes the schema only when it is not "main".
                if (!iequals(schema, "main"))
                    browse.parts.push_back(fromUtf8(schema));
                browse.parts.push_back(u"dbo");
                browse.parts.push_back(fromUtf8(column ? table : ""));
                meta.tables.push_back(browse);
            }
            c.tableIndex = int(t + 1);
            for (const std::string& k : tables[t].keys)
                if (iequals(k, origin))
                    c.isKey = true;
            // baseColumn is set only when the sent name differs from the origin column, compared
            // case-sensitively.
            if (name != origin)
                c.baseColumn = fromUtf8(origin);
            // The last hiddenColumns columns are marked hidden; for example with n = 5 and
            // hiddenColumns = 2, columns 3 and 4 are hidden.
            c.hidden = size_t(i) >= size_t(n) - o.hiddenColumns;
        }
        meta.columns.push_back(std::move(c));
    }
    return meta;
}

// Returns the number of rows sent, or -1 when the sink reports cancellation.
int64_t streamRows(sqlite3_stmt* st, bool hasRow, const ResultMeta& meta, ResultSink& sink) {
    const size_t n = meta.columns.size();
    // Buffers are reused per row. Views in values point into them or into SQLite's own memory, so
    // each row is sent before the statement steps again.
    std::vector<Value> values(n);
    std::vector<std::string> buffers(n);
    std::vector<std::u16string> wide(n);
    int64_t count = 0;
    while (hasRow) {
        for (size_t k = 0; k < n; ++k) {
            const int i = int(k);
            const ColumnInfo& c = meta.columns[k];
            const int storage = sqlite3_column_type(st, i);
            // NULL storage gives NULL whatever the column type.
            if (storage == SQLITE_NULL) {
                values[k] = std::monostate{};
                continue;
            }
            switch (c.type) {
            case SqlType::Int:
            case SqlType::SmallInt:
            case SqlType::TinyInt:
            case SqlType::BigInt:
                values[k] = int64_t(sqlite3_column_int64(st, i));
                break;
            case SqlType::Bit:
                values[k] = int64_t(sqlite3_column_int64(st, i) != 0);
                break;
            case SqlType::Float:
            case SqlType::Real:
                values[k] = sqlite3_column_double(st, i);
                break;
            case SqlType::Decimal:
            case SqlType::Numeric:
            case SqlType::Money:
            case SqlType::SmallMoney: {
                DecimalValue d;
                d.scale = c.scale;
                // Integer storage is scaled exactly, for example 12 at scale 2 gives 1200. A float
                // is rounded after scaling, and a magnitude of 1e38 or more becomes 0. Text goes
                // through parseDecimal, and text it rejects gives 0.
                if (storage == SQLITE_INTEGER) {
                    __int128 v = sqlite3_column_int64(st, i);
                    for (int s = 0; s < c.scale; ++s)
                        v *= 10;
                    d.unscaled = v;
                } else if (storage == SQLITE_FLOAT) {
                    double v = sqlite3_column_double(st, i);
                    const double scaled = std::round(v * kPowersOfTen[c.scale % 39]);
                    d.unscaled = std::fabs(scaled) < 1e38 ? __int128(scaled) : 0;
                } else {
                    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    __int128 v = 0;
                    parseDecimal(std::string_view(p, size_t(sqlite3_column_bytes(st, i))), c.scale,
                                 v);
                    d.unscaled = v;
                }
                values[k] = d;
                break;
            }
            case SqlType::DateTime:
            case SqlType::SmallDateTime:
            case SqlType::Date: {
                auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                DateTimeValue dt;
                // Text that parseDateTime rejects is sent as NULL rather than raising an error.
                if (parseDateTime(std::string_view(p, size_t(sqlite3_column_bytes(st, i))), dt))
                    values[k] = dt;
                else
                    values[k] = std::monostate{};
                break;
            }
            case SqlType::UniqueIdentifier: {
                auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                GuidValue g;
                if (parseGuid(std::string_view(p, size_t(sqlite3_column_bytes(st, i))), g))
                    values[k] = g;
                else
                    values[k] = std::monostate{};
                break;
            }
            case SqlType::Char:
            case SqlType::VarChar:
            case SqlType::Text: {
                auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                std::string_view utf8(p, size_t(sqlite3_column_bytes(st, i)));
                // Text is converted to the collation's code page and then cut to the declared
                // length in bytes. Char is also padded with spaces, so char(5) holding "ab" goes
                // out as "ab   ". A length of 0 or less sets no limit.
                utf8ToCodePage(c.collation.codePage, utf8, buffers[k]);
                if (c.length > 0 && buffers[k].size() > size_t(c.length))
                    buffers[k].resize(size_t(c.length));
                if (c.type == SqlType::Char && c.length > 0 && buffers[k].size() < size_t(c.length))
                    buffers[k].resize(size_t(c.length), ' ');
                values[k] = std::string_view(buffers[k]);
                break;
            }
            case SqlType::NChar:
            case SqlType::NVarChar:
            case SqlType::NText: {
                auto p = static_cast<const char16_t*>(sqlite3_column_text16(st, i));
                // Lengths are counted in UTF-16 units. Only NChar padding copies into wide[k];
                // otherwise the view points straight into SQLite's buffer.
                size_t len = size_t(sqlite3_column_bytes16(st, i)) / 2;
                if (c.length > 0 && len > size_t(c.length))
                    len = size_t(c.length);
                if (c.type == SqlType::NChar && c.length > 0 && len < size_t(c.length)) {
                    wide[k].assign(p, len);
                    wide[k].resize(size_t(c.length), u' ');
                    values[k] = std::u16string_view(wide[k]);
                } else {
                    values[k] = std::u16string_view(p, len);
                }
                break;
            }
            case SqlType::Binary:
            case SqlType::VarBinary:
            case SqlType::Image: {
                auto p = static_cast<const char*>(sqlite3_column_blob(st, i));
                size_t len = size_t(sqlite3_column_bytes(st, i));
                if (c.length > 0 && len > size_t(c.length))
                    len = size_t(c.length);
                // A zero-length blob can have a null pointer, so "" supplies a valid pointer for
                // the empty view.
                values[k] = std::string_view(p ? p : "", len);
                break;
            }
            }
        }
        sink.row(values);
        ++count;
        // Cancellation is polled after every 64th row has been sent, and the function returns
        // without stepping further.
        if ((count & 63) == 0 && sink.cancelled())
            return -1;
        // Stepping comes only after the row is sent, because stepping invalidates SQLite's text
        // buffers. SQLITE_DONE ends the loop, and any code other than SQLITE_ROW is thrown through
        // throwSqlite.
        int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throwSqlite(sqlite3_db_handle(st), rc);
    }
    return count;
}

} // namespace standin::engine
