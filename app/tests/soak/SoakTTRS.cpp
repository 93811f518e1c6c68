/*
 * Builds the model side of the TTRS soak run: the table shapes and seed rows the run puts in its
 * own database, the filter boxes and the pages each filters on, what a box holds after typed keys,
 * and the clause a query of the tab must use. TTRSTables gives the shapes, TTRSSeedRows fills each
 * one, DrawFilterKeys and TypedIntoFilter turn random keys into box text, and ExpectedTTRSQuery
 * turns one page's box texts into a table index, WHERE clause, error or panel name. The helpers at
 * the end reduce cells to comparable keys so grid, model and server rows can be set side by side.
 * Every random choice draws from the std::mt19937 the caller passes, so the order of calls fixes
 * what is drawn.
 */
#include "SoakTTRS.h"

#include "platform/CodePageConv.h"

#include <algorithm>

namespace soak {

namespace {

// Both bounds are inclusive, so Between(rng, 0, 7) has eight outcomes.
int Between(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}
// The list must not be empty: a size of 0 gives the range 0..-1.
const QString& Pick(std::mt19937& rng, const QStringList& items) {
    return items[Between(rng, 0, static_cast<int>(items.size()) - 1)];
}

// Also true for empty text and for text made only of spaces, tabs or other characters at or below
// 0x20, so such filters count as no filter.
bool IsBlank(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0x20; });
}

// The text is carriable only when a round trip through the platform's wide-to-ANSI and
// ANSI-to-wide conversions returns it unchanged.
bool Carriable(const QString& text) {
    return QString::fromStdU16String(
               platform::AnsiToWide(platform::WideToAnsi(text.toStdU16String()))) == text;
}

// The number is zero-padded to 15 digits, so document 3 gives "UTR000000202300003", 18 characters,
// the width of the UTR column.
QString Utr(int document) {
    return QString("UTR%1").arg(202300000 + document, 15, 10, QChar('0'));
}

/// Characters whose second byte in the run's code page is "_", "\" or "[": a filter
/// that splits them would match other rows.
QString Tricky(int which) {
    static const char* const pairs[] = {"\xB1\x5F", "\xB3\x5C", "\xB2\x5B"};
    // which % 3 cycles through the three entries, so Tricky(4) equals Tricky(1).
    return QString::fromStdU16String(platform::AnsiToWide(pairs[which % 3]));
}

std::vector<Column> Common() {
    return {{"UTR", Kind::Varchar, 18, true},
            {"MType", Kind::Varchar, 6},
            {"ProcessorEDI", Kind::Varchar, 10},
            {"ProcessorRole", Kind::Varchar, 2}};
}

// The common columns come first, so UTR is column 0 of every table built here.
Table Document(const QString& name, std::vector<Column> rest) {
    std::vector<Column> columns = Common();
    columns.insert(columns.end(), rest.begin(), rest.end());
    return {name, columns};
}

// One draw in eight yields null, the rest a pool item; pools holding "" make both null and empty
// text occur.
Value Maybe(std::mt19937& rng, const QStringList& pool) {
    if (Between(rng, 0, 7) == 0)
        return std::nullopt;
    return Pick(rng, pool);
}

QString Number(int n) {
    return QString::number(n);
}

} // namespace

// The vector is built once, on the first call; ExpectedTTRSQuery walks it backwards, so its order
// decides which refusal is reported.
const std::vector<TTRSFilterBox>& TTRSFilterBoxes() {
    // The pages each box filters on: the general boxes on every page but Master Table
    // (UTR there too), each group's boxes on their own table's page.
    const std::vector<int> all{0, 1, 2, 3, 4, 5}, allButMaster{0, 1, 2, 3, 5};
    // Fields run control, column, key rule, maximum length, combo, pages: the BoxType and CanSign
    // boxes take one character, and only the MType and ProcessorRole boxes complete from items.
    static const std::vector<TTRSFilterBox> boxes = {
        {"TTRSGen_UTR", "UTR", KeyRule::UpperCase, 0, false, all},
        {"TTRSGen_ProcessorEDI", "ProcessorEDI", KeyRule::UpperCase, 0, false, allButMaster},
        {"TTRSGen_cbxProcessorRole", "ProcessorRole", KeyRule::Any, 0, true, allButMaster},
        {"TTRSGen_cbxMType", "MType", KeyRule::Any, 0, true, allButMaster},
        {"TTRS_dm_SSeqNo", "SSeqNo", KeyRule::Digits, 0, false, {0}},
        {"TTRS_dm_BoxType", "BoxType", KeyRule::UpperCase, 1, false, {0}},
        {"TTRS_dm_Status", "Status", KeyRule::UpperCase, 0, false, {0}},
        {"TTRS_dm_MTSeqNo", "MTSeqNo", KeyRule::Digits, 0, false, {0}},
        {"TTRS_dm_VersionNo", "VersionNo", KeyRule::Digits, 0, false, {0}},
        {"TTRS_dm_CanSign", "CanSign", KeyRule::UpperCase, 1, false, {0}},
        {"TTRS_ld_LstSSeq", "LstSSeq", KeyRule::Digits, 0, false, {1}},
        {"TTRS_ld_BoxType", "BoxType", KeyRule::UpperCase, 1, false, {1}},
        {"TTRS_ld_ReferenceNo", "ReferenceNo", KeyRule::Any, 0, false, {1}},
        {"TTRS_cs_CurrState", "CurrState", KeyRule::Any, 0, false, {3}},
        {"TTRS_cs_LockQueue", "LockQueue", KeyRule::Any, 0, false, {3}},
        {"TTRS_cs_LstGovNotiVerNo", "LstGovNotiVerNo", KeyRule::Any, 0, false, {3}},
        {"TTRS_lc_LstMTSeq", "LstMTSeq", KeyRule::Digits, 0, false, {2}},
        {"TTRS_lc_LstVersion", "LstVersion", KeyRule::Digits, 0, false, {2}},
        {"TTRS_mt_SSeqNo", "SSeqNo", KeyRule::Digits, 0, false, {4}},
        {"TTRS_mt_tifMsgFn", "tifMsgFn", KeyRule::Any, 0, false, {4}},
    };
    return boxes;
}

const QStringList& TTRSPages() {
    // Positions match kMasterPage (4) and kCustomPage (5).
    static const QStringList pages{"ts_docmas", "ts_lstdoc",      "ts_lxchg",
                                   "ts_cursta", "ts_mastertable", "ts_custom"};
    return pages;
}

const QStringList& TTRSPageTables() {
    // Indexed by page; the last two entries are empty because those pages take their table from
    // the message type or from customTable.
    static const QStringList tables{"T_DOCMAS", "T_LSTDOC", "T_LXCHG", "T_CURSTA", "", ""};
    return tables;
}

const QStringList& TTRSMessageTypes() {
    // Parallel to TTRSMasterTables: both hold 17 entries with the empty item at 0, so type i names
    // master table i, e.g. "TT0ACK" at 15 names T_ACKMAS.
    static const QStringList types{"",       "TT00IN", "TT0EN1", "TT0EN2", "TT0EN3", "TT0EN4",
                                   "TT0TNI", "TT0TNO", "TT0SAA", "TT0GAR", "TT00GQ", "TT00CR",
                                   "TT0RFC", "TTCARR", "TT00RR", "TT0ACK", "TTAERR"};
    return types;
}

const QStringList& TTRSMasterTables() {
    static const QStringList tables{"",         "T_INMAS",  "T_EN1MAS", "T_EN2MAS", "T_EN3MAS",
                                    "T_EN4MAS", "T_TNIMAS", "T_TNOMAS", "T_SAAMAS", "T_GARMAS",
                                    "T_GQMAS",  "T_CRMAS",  "T_RFCMAS", "T_ARBYCA", "T_RRMAS",
                                    "T_ACKMAS", "T_ERRMAS"};
    return tables;
}

const QStringList& TTRSProcessorRoles() {
    // Eight entries, the empty one at 0, which is why draws elsewhere use 1..7.
    static const QStringList roles{"", "T", "M", "F", "IF", "OF", "IC", "OC"};
    return roles;
}

const QStringList& TTRSCustomTables() {
    // Each name here has a table in TTRSTables: the Mas names match master tables only with letter
    // case ignored, which TTRSTableIndex does.
    static const QStringList tables{"T_GdsDtl", "T_SAAMas", "T_SAADtl", "T_IRDtl",
                                    "T_ErrMas", "T_ErrDtl", "T_AckMas", "T_CRMas",
                                    "T_QryDtl", "T_QryRpl", "T_RFCMas", "T_RRMas"};
    return tables;
}

// Four page tables, then 16 master tables, then 6 detail tables: 26 in all.
std::vector<Table> TTRSTables() {
    std::vector<Table> tables{
        Document("T_DOCMAS", {{"SSeqNo", Kind::Int, 0, true},
                              {"BoxType", Kind::Char, 1},
                              {"Status", Kind::Varchar, 2},
                              {"MTSeqNo", Kind::Int},
                              {"VersionNo", Kind::Int},
                              {"CanSign", Kind::Char, 1},
                              {"UDR", Kind::Varchar, 18},
                              {"DocTitle", Kind::Varchar, 60},
                              {"Remark", Kind::NVarchar, 100},
                              {"Memo", Kind::NText},
                              {"Amount", Kind::Decimal},
                              {"CreateDate", Kind::DateTime}}),
        Document("T_LSTDOC", {{"LstSSeq", Kind::Int, 0, true},
                              {"BoxType", Kind::Char, 1},
                              {"ReferenceNo", Kind::Varchar, 20},
                              {"UCR", Kind::Varchar, 18},
                              {"Note", Kind::Varchar, 80},
                              {"LstDate", Kind::DateTime}}),
        Document("T_LXCHG", {{"LstMTSeq", Kind::Int, 0, true},
                             {"LstVersion", Kind::Int},
                             {"UPR", Kind::Varchar, 18},
                             {"Direction", Kind::Char, 1},
                             {"ExchDate", Kind::DateTime}}),
        Document("T_CURSTA", {{"CurrState", Kind::Varchar, 4},
                              {"LockQueue", Kind::Varchar, 10},
                              {"LstGovNotiVerNo", Kind::Varchar, 5},
                              {"UMR", Kind::Varchar, 18},
                              {"UpdTime", Kind::DateTime}}),
    };
    // Starts at 1 to skip the empty entry, so no table gets an empty name.
    for (int i = 1; i < TTRSMasterTables().size(); ++i)
        tables.push_back(Document(TTRSMasterTables()[i], {{"SSeqNo", Kind::Int, 0, true},
                                                          {"tifMsgFn", Kind::Varchar, 3},
                                                          {"tifInitRole", Kind::Varchar, 2},
                                                          {"DocNo", Kind::Varchar, 20},
                                                          {"Title", Kind::Varchar, 60},
                                                          {"Content", Kind::NVarchar, 200},
                                                          {"Amount", Kind::Money},
                                                          {"CreateDate", Kind::DateTime}}));
    // Detail tables carry both SSeqNo and ItemNo as key columns.
    for (const char* detail :
         {"T_GdsDtl", "T_SAADtl", "T_IRDtl", "T_ErrDtl", "T_QryDtl", "T_QryRpl"})
        tables.push_back(Document(detail, {{"SSeqNo", Kind::Int, 0, true},
                                           {"ItemNo", Kind::Int, 0, true},
                                           {"GoodsName", Kind::Varchar, 60},
                                           {"GoodsNameU", Kind::NVarchar, 60},
                                           {"Qty", Kind::Decimal},
                                           {"Unit", Kind::Varchar, 6},
                                           {"Price", Kind::Money}}));
    return tables;
}

// A linear scan returning the first match; empty names, as for the Master Table and sixth pages,
// give -1.
int TTRSTableIndex(const std::vector<Table>& tables, const QString& name) {
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

std::vector<Row> TTRSSeedRows(std::mt19937& rng, const Table& table, bool bigFive) {
    // -1 for any table outside the master list; the empty entry never matches a real name, so a
    // master table gets 1..16.
    const int master = TTRSMasterTables().indexOf(table.name);
    // A table counts as a detail table when it has an ItemNo column.
    const bool detail = table.column("ItemNo") >= 0;
    // The random count for other tables (5 to 7) is drawn before any cell, so it always takes the
    // first draw of the call.
    const int count = table.name == "T_DOCMAS"   ? 14
                      : table.name == "T_LSTDOC" ? 12
                      : table.name == "T_LXCHG"  ? 10
                      : table.name == "T_CURSTA" ? 7
                                                 : 5 + Between(rng, 0, 2);
    const QStringList types{"TT00IN", "TT0EN1", "TT0EN2", "TT0SAA", "TTCARR", "TTAERR"};
    const QStringList edis{"EDI0001", "EDI0002", "EDI0417", "CUSTOMS01"};
    std::vector<Row> rows;
    for (int n = 1; n <= count; ++n) {
        Row row;
        for (const Column& c : table.columns) {
            const QString& name = c.name;
            // Columns named below get values the filters can hit, including "_", "%", "[" and
            // Tricky characters that MeaningClause must escape; any other column is drawn by
            // DrawStored with the code-page flag.
            Value v;
            // The UTR choices keep keys unique: in T_DOCMAS rows 1 and 2 share document 1 and
            // SSeqNo gives them 1 and 2; masters and T_CURSTA use n; detail rows repeat UTRs but
            // ItemNo is n; the other tables repeat UTRs after 7 rows while LstSSeq or LstMTSeq is
            // n.
            if (name == "UTR")
                v = Utr(table.name == "T_DOCMAS"                 ? (n + 1) / 2
                        : table.name == "T_CURSTA" || master > 0 ? n
                        : detail                                 ? n % 3 + 1
                                                                 : n % 7 + 1);
            else if (name == "MType")
                v = master > 0 ? Value(TTRSMessageTypes()[master]) : Maybe(rng, types);
            else if (name == "ProcessorEDI")
                v = Maybe(rng, edis);
            else if (name == "ProcessorRole" || name == "tifInitRole")
                v = Maybe(rng, TTRSProcessorRoles().mid(1));
            else if (name == "SSeqNo")
                v = Number(table.name == "T_DOCMAS" ? (n + 1) % 2 + 1 : detail ? 1 : n % 3 + 1);
            else if (name == "LstSSeq" || name == "LstMTSeq" || name == "ItemNo")
                v = Number(n);
            else if (name == "BoxType")
                v = Maybe(rng, {"I", "O", "S"});
            else if (name == "Status")
                v = Maybe(rng, {"A", "B", "OK", "NG"});
            else if (name == "CanSign")
                v = Maybe(rng, {"Y", "N"});
            else if (name == "MTSeqNo" || name == "VersionNo" || name == "LstVersion")
                v = Maybe(rng, {"1", "2", "3", "12", "20"});
            else if (name == "CurrState")
                v = Maybe(rng, {"NEW", "SENT", "ACK", "ERR"});
            else if (name == "LockQueue")
                v = Maybe(rng, {"Q1", "Q2", "Q3", "", Tricky(n) + "Q"});
            else if (name == "LstGovNotiVerNo" || name == "tifMsgFn")
                v = Maybe(rng, {"0", "1", "2", "5", "9"});
            else if (name == "ReferenceNo")
                v = Pick(rng, {QString("REF-%1").arg(n * 37, 6, 10, QChar('0')),
                               QString("REF_%1").arg(n), QString("50%_%1").arg(n),
                               Tricky(n) + "_" + Tricky(n + 2) + "[" + Number(n) + "]"});
            else
                v = DrawStored(rng, c, bigFive);
            // One value per column in column order, so row[c] pairs with table.columns[c].
            row.push_back(v);
        }
        rows.push_back(row);
    }
    return rows;
}

QString TypedIntoFilter(const TTRSFilterBox& box, const QString& old, const QString& keys) {
    QString text;
    for (QChar c : keys) {
        // Digits boxes drop every key outside 0..9 before the length check, so dropped keys never
        // use up length.
        if (box.rule == KeyRule::Digits && !(c >= QChar('0') && c <= QChar('9')))
            continue;
        if (box.rule == KeyRule::UpperCase && c >= QChar('a') && c <= QChar('z'))
            c = c.toUpper();
        // Once the box is full, later keys are dropped: a BoxType box given "io" holds "I".
        if (box.maxLength > 0 && text.size() >= box.maxLength)
            continue;
        text += c;
    }
    // Keys that are all discarded leave the old text; an empty key string (Backspace) gives empty
    // text.
    if (!keys.isEmpty() && text.isEmpty())
        return old;
    // Completion example: "tt0e" in the MType box matches TT0EN1 case-insensitively and becomes
    // "tt0eN1"; the empty first item never matches non-empty text, and with no match the typed
    // text stays.
    if (box.combo && !text.isEmpty()) {
        // Typing completes inline with the first item that starts with the text.
        const QStringList& items =
            box.column == "MType" ? TTRSMessageTypes() : TTRSProcessorRoles();
        for (const QString& item : items)
            if (item.startsWith(text, Qt::CaseInsensitive))
                return text + item.mid(text.size());
    }
    return text;
}

QString DrawFilterKeys(std::mt19937& rng, const TTRSFilterBox& box, const Table* table,
                       const std::vector<Row>& rows) {
    // Combo boxes draw from their items, with lower case, unknown, partial, leading-space and
    // wildcard forms mixed in.
    if (box.column == "MType") {
        // 1..16 skips the empty item.
        const QString item = TTRSMessageTypes()[Between(rng, 1, 16)];
        return Pick(rng, {"", item, item, item, item.toLower(), "TTXXXX", "TTXXXX", "ttxxxx",
                          "TT0EN", " TT0ACK", "TT0*", "*EN*"});
    }
    if (box.column == "ProcessorRole") {
        const QString item = TTRSProcessorRoles()[Between(rng, 1, 7)];
        return Pick(rng, {"", "", item, item, item.toLower(), "I*", "I", "O", "Z", "*F"});
    }
    QStringList values;
    // A null table gives no values, and the draws below fall to the fixed junk lists.
    const int column = table ? table->column(box.column) : -1;
    const bool number = column >= 0 && table->columns[size_t(column)].kind == Kind::Int;
    // Only non-null, non-empty cells are offered, so a picked value is never empty and 1..size
    // below is a valid range.
    if (column >= 0)
        for (const Row& row : rows)
            if (row[size_t(column)] && !row[size_t(column)]->isEmpty())
                values << *row[size_t(column)];
    // Out of 100: 0–19 empty, 20–59 a stored value, 60–75 a wildcard form, 76–83 unmatched text,
    // 84–92 quote and wildcard characters, then plain junk or Hangul; with no values the first two
    // value buckets fall through to the unmatched-text list.
    const int pick = Between(rng, 0, 99);
    if (pick < 20)
        return "";
    if (pick < 60 && !values.isEmpty()) {
        QString v = Pick(rng, values);
        const int variant = Between(rng, 0, 9);
        // For number columns only a leading zero is added: "07" still means 7 once MeaningClause
        // converts it.
        if (number)
            return variant < 2 ? "0" + v : v;
        // Lower case, two leading blanks that MeaningClause strips, or a trailing blank it keeps.
        if (variant < 3)
            v = v.toLower();
        else if (variant == 3)
            v = "  " + v;
        else if (variant == 4)
            v += " ";
        return v;
    }
    if (pick < 76 && !values.isEmpty()) {
        const QString v = Pick(rng, values);
        const int k = Between(rng, 1, static_cast<int>(v.size()));
        switch (Between(rng, 0, 3)) {
        case 0:
            return v.left(k) + "*";
        case 1:
            return "*" + v.right(k);
        case 2:
            // First and last character around a wildcard, e.g. "REF_3" gives "R*3".
            return v.left(1) + "*" + v.right(1);
        default:
            return "*";
        }
    }
    if (pick < 84)
        return Pick(rng, {"ZZ9", "NOPE*", "99999", "Q9Z", "*XYZ"});
    if (pick < 93)
        return Pick(rng, {"REF_*", "50%*", "*[1]", "O'NEIL", "x' OR '1'='1", "*'*", "_", "%"});
    // Boxes with a Digits or UpperCase rule never reach the Hangul choice; for Any boxes it takes
    // picks 97–99.
    if (pick < 97 || box.rule != KeyRule::Any)
        return Pick(rng, {"1a2", "ok", "b*z", "q1", "7-", "s e"});
    return Pick(rng, {QString::fromUtf8("한"), QString::fromUtf8("Q한*")});
}

namespace {

/// The clause a filter text means, written without the window's help: the value is
/// the text without the blanks and control characters before it; with a "*" anywhere
/// the value is a pattern in which "*" matches any run of characters and every other
/// character only itself.
QString MeaningClause(const QString& column, Kind kind, const QString& text) {
    QString value = text;
    // Only leading characters at or below 0x20 are removed; trailing blanks stay in the value.
    while (!value.isEmpty() && value.front().unicode() <= 0x20)
        value.remove(0, 1);
    // Testing text rather than value gives the same answer, since the removed characters are never
    // "*".
    if (text.contains('*')) {
        QString pattern;
        for (QChar c : value) {
            // Example: "REF_*" becomes "REF!_%" and "O'NEIL*" becomes "O''NEIL%", with "!" as the
            // escape character.
            if (c == '*')
                pattern += '%';
            else if (c == '%' || c == '_' || c == '[' || c == '!')
                pattern += QString("!") + c;
            else if (c == '\'')
                pattern += "''";
            else
                pattern += c;
        }
        return column + " LIKE '" + pattern + "' ESCAPE '!'";
    }
    // Number columns compare numerically: "07" gives "= 7", and text QString cannot convert gives
    // 0.
    if (kind == Kind::Int)
        return column + " = " + QString::number(value.toLongLong());
    // Without a "*", quotes are doubled: "O'NEIL" becomes = 'O''NEIL'.
    return column + " = '" + value.replace("'", "''") + "'";
}

} // namespace

TTRSExpectation ExpectedTTRSQuery(const std::vector<Table>& tables, int page, int customTable,
                                  const std::map<QString, QString>& filters, bool bigFive) {
    TTRSExpectation e;
    // A control missing from the map reads as empty, which IsBlank treats like a blank box.
    auto text = [&](const QString& control) {
        const auto it = filters.find(control);
        return it == filters.end() ? QString() : it->second;
    };
    QString table;
    if (page == kCustomPage) {
        table = TTRSCustomTables()[customTable];
    } else if (page == kMasterPage) {
        // The message type names the table; it is no filter on this page.
        const QString type = text("TTRSGen_cbxMType");
        // A blank type returns with table -1, the dataset left closed.
        if (IsBlank(type))
            return e;
        // Searches from entry 1 on the trimmed text with case ignored, so " tt0ack" gives 15; no
        // match yields the list size and the error below.
        const int index = static_cast<int>(
            std::find_if(TTRSMessageTypes().begin() + 1, TTRSMessageTypes().end(),
                         [&](const QString& item) {
                             return item.compare(type.trimmed(), Qt::CaseInsensitive) == 0;
                         }) -
            TTRSMessageTypes().begin());
        if (index >= TTRSMessageTypes().size()) {
            e.error = "Unknown message type \"" + type + "\".";
            return e;
        }
        table = TTRSMasterTables()[index];
        e.panel = table;
    } else {
        table = TTRSPageTables()[page];
    }
    const int index = TTRSTableIndex(tables, table);
    QStringList clauses;
    // The boxes are read from the last created to the first: the first refusal met wins.
    const auto& boxes = TTRSFilterBoxes();
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box) {
        // A box only counts on its own pages; on the Master Table page that leaves UTR and the
        // master-group boxes.
        if (std::find(box->pages.begin(), box->pages.end(), page) == box->pages.end())
            continue;
        const QString typed = text(box->control);
        if (IsBlank(typed))
            continue;
        // The first text that fails the round trip ends the query with table -1 and no clause.
        if (!Carriable(typed)) {
            e.error = "The " + box->column + " filter holds characters that the system code page " +
                      (bigFive ? "950" : "936") + " cannot carry.";
            return e;
        }
        const Table& t = tables[size_t(index)];
        const int column = t.column(box->column);
        // Prepending undoes the backward walk, so clauses appear in box creation order; a column
        // the table lacks is treated as Varchar.
        clauses.prepend(MeaningClause(
            box->column, column >= 0 ? t.columns[size_t(column)].kind : Kind::Varchar, typed));
    }
    e.table = index;
    if (!clauses.isEmpty())
        e.where = " WHERE " + clauses.join(" AND ");
    return e;
}

int ColumnNamed(const Table& table, const QString& name) {
    for (size_t c = 0; c < table.columns.size(); ++c)
        if (table.columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    return -1;
}

// For memo kinds a cell reduces to "(NULL)" when empty and "(VALUE)" otherwise, unless
// IsMemoMarker recognizes it, in which case CanonicalCell decides; other kinds always go through
// CanonicalCell.
QString ShownKey(Kind kind, const QString& raw) {
    if (IsMemo(kind))
        return IsMemoMarker(raw) ? CanonicalCell(kind, raw) : raw.isEmpty() ? "(NULL)" : "(VALUE)";
    return CanonicalCell(kind, raw);
}

// For memo kinds, null and empty text both give "(NULL)", matching an empty grid cell in ShownKey.
QString ModelKey(Kind kind, const Value& value) {
    if (IsMemo(kind))
        return value && !value->isEmpty() ? "(VALUE)" : "(NULL)";
    return CellOf(kind, value);
}

QString Line(const Table& table, const Row& row) {
    QStringList parts;
    for (size_t c = 0; c < row.size(); ++c)
        parts << (row[c] ? "'" + ModelKey(table.columns[c].kind, row[c]).left(20) + "'" : "NULL");
    return "(" + parts.join(", ") + ")";
}

// Only key columns are compared, through ModelKey; a table with no key columns makes any two rows
// equal, and both rows need a cell for every column.
bool SameKey(const Table& table, const Row& a, const Row& b) {
    for (size_t c = 0; c < table.columns.size(); ++c)
        if (table.columns[c].key &&
            ModelKey(table.columns[c].kind, a[c]) != ModelKey(table.columns[c].kind, b[c]))
            return false;
    return true;
}

} // namespace soak
