/*
 * Builds the soak run's model of the data: three table definitions with their CREATE and INSERT
 * text, the rows each starts with, random draws of what an operator types or a second connection
 * stores, and the normalization that turns any shown, typed or stored value into one canonical
 * text. CanonicalCell is the single normalizer; the draw functions apply it to their own picks, so
 * a typed value and the cell that later shows it compare equal. Every random choice goes through
 * the caller's std::mt19937, so the draws depend only on the generator's state and the order of
 * the calls. Text pools mix ASCII with characters of the run's Chinese code page, and add the
 * other page's and wider characters only for N-prefixed kinds.
 */
#include "SoakModel.h"

#include "platform/CodePageConv.h"

#include <QRegularExpression>
#include <QStringList>

namespace soak {

namespace {

const QStringList kAscii{"alpha", "Bravo 2", "c-3", "delta", "x", "Echo echo"};
// Characters Big5 (950) carries, and characters GBK (936) carries.
const QStringList kBigFive{"貨物進口", "電子文件", "報關行", "台北市", "高雄港轉運", "海關放行"};
const QStringList kGbk{"简体中文", "货物", "电子文件", "北京市", "上海港", "报关行"};
// Characters outside both code pages; TextPool adds them only for nvarchar and ntext kinds, whose
// values are stored as UTF-16 on the server.
const QStringList kWideOnly{"é ü ß", "Ωμέγα", "简体 與 繁體"};

// Uniform index in [0, size-1]; an empty list would give the distribution a high bound below its
// low one, so the list must not be empty.
template <class T> const T& Pick(std::mt19937& rng, const std::vector<T>& items) {
    return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(rng)];
}
// Same as above for a QStringList: the index is drawn as qsizetype and narrowed to int for
// operator[].
const QString& Pick(std::mt19937& rng, const QStringList& items) {
    return items[static_cast<int>(
        std::uniform_int_distribution<qsizetype>(0, items.size() - 1)(rng))];
}
// Both bounds are inclusive: Between(rng, 0, 4) yields one of five values.
int Between(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// Traces: "12.5000" gives "12.5", "12.00" gives "12", ".5" gives "0.5", "-.5" gives "-0.5",
// "-0.00" gives "0".
QString Number(const QString& text) {
    // Exact decimal text without trailing zeros: "12.5000" and "12.5" are one value.
    QString t = text.trimmed();
    // Zeros are stripped only after a decimal point, so "1000" keeps them.
    if (t.contains('.')) {
        while (t.endsWith('0'))
            t.chop(1);
        if (t.endsWith('.'))
            t.chop(1);
    }
    if (t.startsWith('.'))
        t.prepend('0');
    // Inserted after the minus sign, so "-.5" becomes "-0.5" rather than "0-.5".
    if (t.startsWith("-."))
        t.insert(1, '0');
    // A negative zero left by the stripping, as from "-0.0", is written as plain "0".
    if (t == "-0")
        t = "0";
    return t;
}

// Accepts a date with an optional time, optional seconds and optional fractional seconds, which
// are dropped. "2024-3-5 7:05" becomes "2024-03-05 07:05:00"; a date alone becomes midnight,
// because an absent capture counts as 0. Text that does not match, such as "yesterday", is
// returned untouched.
QString DateText(const QString& text) {
    static const QRegularExpression form(
        R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?$)");
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return text;
    auto part = [&](int i) {
        return m.captured(i).isEmpty() ? 0 : m.captured(i).toInt();
    };
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", part(1), part(2), part(3), part(4),
                             part(5), part(6));
}

// Upper-cases and drops enclosing braces only when both are present: "{6f96...}" becomes
// "6F96...".
QString Guid(QString text) {
    text = text.trimmed().toUpper();
    if (text.startsWith('{') && text.endsWith('}'))
        text = text.mid(1, text.size() - 2);
    return text;
}

// For bigFive varchar or char the pool is ASCII plus the Big5 words; for bigFive nvarchar it is
// ASCII, Big5, GBK and the wide-only words.
QStringList TextPool(Kind kind, bool bigFive) {
    QStringList pool = kAscii;
    pool += bigFive ? kBigFive : kGbk;
    if (kind == Kind::NVarchar || kind == Kind::NText)
        pool += (bigFive ? kGbk : kBigFive) + kWideOnly;
    return pool;
}

} // namespace

// The keyless table is the only shown one without any key column.
bool Table::keyed() const {
    for (const Column& c : columns)
        if (c.key)
            return true;
    return false;
}

// Linear search returning the first column with that name, or -1.
int Table::column(const QString& name) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// For Composite this gives "CREATE TABLE Composite (k1 int NOT NULL, k2 varchar(10) NOT NULL, qty
// int NULL, note nvarchar(30) NULL, fixedc char(6) NULL, PRIMARY KEY (k1, k2))".
QString Table::createSql() const {
    QStringList parts, keys;
    for (const Column& c : columns) {
        QString type;
        switch (c.kind) {
        case Kind::Identity:
            type = "int IDENTITY(1,1) NOT NULL";
            break;
        case Kind::Int:
            type = "int";
            break;
        case Kind::Varchar:
            type = QString("varchar(%1)").arg(c.size);
            break;
        case Kind::Char:
            type = QString("char(%1)").arg(c.size);
            break;
        case Kind::NVarchar:
            type = QString("nvarchar(%1)").arg(c.size);
            break;
        case Kind::Text:
            type = "text";
            break;
        case Kind::NText:
            type = "ntext";
            break;
        case Kind::Decimal:
            type = "decimal(10,2)";
            break;
        case Kind::Money:
            type = "money";
            break;
        case Kind::Float:
            type = "float";
            break;
        case Kind::DateTime:
            type = "datetime";
            break;
        case Kind::Bit:
            type = "bit";
            break;
        case Kind::Guid:
            type = "uniqueidentifier";
            break;
        case Kind::Binary:
            type = QString("binary(%1)").arg(c.size);
            break;
        }
        // Identity already carries NOT NULL in its type; other key columns need it for the primary
        // key, and every other column is declared nullable explicitly.
        if (c.kind != Kind::Identity)
            type += c.key ? " NOT NULL" : " NULL";
        parts << c.name + " " + type;
        if (c.key)
            keys << c.name;
    }
    // A table with no key column gets no PRIMARY KEY clause at all.
    if (!keys.isEmpty())
        parts << "PRIMARY KEY (" + keys.join(", ") + ")";
    return "CREATE TABLE " + name + " (" + parts.join(", ") + ")";
}

// Each column is {name, kind, size, key}; size is left 0 for kinds of fixed width. SoakRun keeps
// committed_ in the same order as this list and tests columns[0] for the identity, so Ident's id
// must stay first.
std::vector<Table> SoakTables() {
    return {
        {"Ident",
         {{"id", Kind::Identity, 0, true},
          {"vc", Kind::Varchar, 20},
          {"nv", Kind::NVarchar, 20},
          {"amount", Kind::Money},
          {"price", Kind::Decimal},
          {"ratio", Kind::Float},
          {"stamp", Kind::DateTime},
          {"flag", Kind::Bit},
          {"guid", Kind::Guid},
          {"raw", Kind::Binary, 4},
          {"memo", Kind::Text},
          {"wmemo", Kind::NText}}},
        {"Composite",
         {{"k1", Kind::Int, 0, true},
          {"k2", Kind::Varchar, 10, true},
          {"qty", Kind::Int},
          {"note", Kind::NVarchar, 30},
          {"fixedc", Kind::Char, 6}}},
        {"Keyless", {{"a", Kind::Int}, {"b", Kind::Varchar, 10}, {"c", Kind::DateTime}}},
    };
}

// Values are in column order and include the identity, which InsertSql leaves out; a fresh
// IDENTITY(1,1) table numbers the three seeded rows 1, 2 and 3, matching the model.
std::vector<Row> SeedRows(const Table& table, bool bigFive) {
    const QString word = bigFive ? kBigFive[0] : kGbk[0];
    if (table.name == "Ident")
        return {{"1", "alpha", "简体 與 繁體", "12.5", "3.25", "0.5", "2024-03-05 10:20:30", "1",
                 "6F9619FF-8B86-D011-B42D-00C04FC964FF", "0x0A0B0C0D", "memo " + word,
                 "wide memo 简体 與 繁體"},
                {"2", word, "nv", "-3", "-7.5", "1024", "1999-12-31 23:59:59", "0", std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt},
                {"3", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt}};
    // Keys (1,A), (1,B), (2,A) and (3, two characters of the word) are distinct, so every row can
    // be located by its key.
    if (table.name == "Composite")
        return {{"1", "A", "10", "first", "ab"},
                {"1", "B", "20", word, word.left(3)},
                {"2", "A", std::nullopt, std::nullopt, std::nullopt},
                {"3", word.left(2), "30", "third", "xyz"}};
    // The first two rows are identical, so locating either by its values finds two rows; the last
    // row is entirely NULL.
    return {{"1", "twin", "2024-01-01 00:00:00"},
            {"1", "twin", "2024-01-01 00:00:00"},
            {"2", word.left(2), std::nullopt},
            {std::nullopt, std::nullopt, std::nullopt}};
}

// NULL stays unquoted. Numeric, bit and binary kinds return their canonical text as is, since it
// already reads as a T-SQL literal ("12.5", "1", "0x0A0B0C0D"). Wide kinds get N'...'; all others
// a plain quoted string with quotes doubled, so O'Hara becomes 'O''Hara'.
QString Literal(Kind kind, const Value& value) {
    if (!value)
        return "NULL";
    QString quoted = *value;
    quoted.replace("'", "''");
    switch (kind) {
    case Kind::Identity:
    case Kind::Int:
    case Kind::Decimal:
    case Kind::Money:
    case Kind::Float:
    case Kind::Bit:
    case Kind::Binary:
        return *value;
    case Kind::NVarchar:
    case Kind::NText:
        return "N'" + quoted + "'";
    default:
        return "'" + quoted + "'";
    }
}

// The identity column is skipped so the server assigns it; row is indexed by column position and
// needs one entry per column.
QString InsertSql(const Table& table, const Row& row) {
    QStringList names, values;
    for (size_t c = 0; c < table.columns.size(); ++c) {
        if (table.columns[c].kind == Kind::Identity)
            continue;
        names << table.columns[c].name;
        values << Literal(table.columns[c].kind, row[c]);
    }
    return "INSERT INTO " + table.name + " (" + names.join(", ") + ") VALUES (" +
           values.join(", ") + ")";
}

bool IsMemo(Kind kind) {
    return kind == Kind::Text || kind == Kind::NText;
}

bool EditableInGrid(Kind kind) {
    return kind != Kind::Identity && !IsMemo(kind);
}

bool Comparable(Kind kind) {
    return !IsMemo(kind);
}

// Maps what a grid cell or the server shows to the model's form. Float "0.50" becomes "0.5"
// through a 15-digit round trip; Bit "True" or "1" becomes "1"; char(6) "ab    " loses its padding
// to "ab". Unparseable text is returned unchanged so the mismatch still shows.
QString CanonicalCell(Kind kind, const QString& shown) {
    switch (kind) {
    case Kind::Decimal:
    case Kind::Money:
        return shown.isEmpty() ? shown : Number(shown);
    case Kind::Float: {
        bool ok = false;
        const double d = shown.toDouble(&ok);
        return ok ? QString::number(d, 'g', 15) : shown;
    }
    case Kind::DateTime:
        return shown.isEmpty() ? shown : DateText(shown);
    case Kind::Bit:
        if (shown.compare("True", Qt::CaseInsensitive) == 0 || shown == "1")
            return "1";
        if (shown.compare("False", Qt::CaseInsensitive) == 0 || shown == "0")
            return "0";
        return shown;
    case Kind::Guid:
        return Guid(shown);
    case Kind::Char: {
        QString t = shown;
        while (t.endsWith(' '))
            t.chop(1);
        return t;
    }
    case Kind::Text:
    case Kind::NText:
        // Long text shows either itself or its type marker, upper case when it holds a value.
        if (IsMemoMarker(shown))
            return shown == shown.toUpper() ? "(VALUE)" : "(NULL)";
        return shown;
    default:
        return shown;
    }
}

// Case-insensitive and anchored: the cell must hold the parenthesized marker and nothing else.
bool IsMemoMarker(const QString& shown) {
    static const QRegularExpression marker(R"(^\((Memo|WideMemo|Blob)\)$)",
                                           QRegularExpression::CaseInsensitiveOption);
    return marker.match(shown).hasMatch();
}

// With a marker only NULL versus value is compared; otherwise NULL becomes "", so in a grid cell
// NULL and empty text compare equal.
QString CellOf(Kind kind, const Value& value, bool marker) {
    if (IsMemo(kind) && marker)
        return value ? "(VALUE)" : "(NULL)";
    return value ? CanonicalCell(kind, *value) : QString();
}

// Length of the converted byte string, the unit varchar and char sizes are checked in by
// DrawStored and Post.
int CodePageBytes(const QString& text) {
    return static_cast<int>(platform::WideToAnsi(text.toStdU16String()).size());
}

// With allowRefused one draw in five gives text the grid must refuse; Guid and text kinds have no
// refused form. Every valid pick also yields its canonical value through the same normalizers used
// on the cell.
Typed DrawTyped(std::mt19937& rng, const Column& column, bool bigFive, bool allowRefused) {
    const bool refuse = allowRefused && Between(rng, 0, 4) == 0;
    auto valid = [](const QString& text, const QString& canonical) {
        return Typed{text, canonical, false};
    };
    auto refused = [](const QString& text) {
        return Typed{text, std::nullopt, true};
    };
    switch (column.kind) {
    case Kind::Int: {
        if (refuse)
            return refused(Pick(rng, QStringList{"abc", "12x", "99999999999", "1.5.2"}));
        // Keys come from 1..5, so a typed key often equals one already stored.
        const int v = column.key ? Between(rng, 1, 5) : Between(rng, -1000, 100000);
        return valid(QString::number(v), QString::number(v));
    }
    case Kind::Money:
    case Kind::Decimal: {
        if (refuse)
            return refused(Pick(rng, QStringList{"abc", "1.2.3", "--1", "12 eur"}));
        const QString v = Pick(rng, column.kind == Kind::Money
                                        ? QStringList{"12.5", "-3", "1000.25", "7.1234", "0"}
                                        : QStringList{"123.45", "-7.5", "0", "99999.99", "1.1"});
        return valid(v, Number(v));
    }
    case Kind::Float: {
        if (refuse)
            return refused(Pick(rng, QStringList{"x1", "e", "1..5"}));
        const QString v = Pick(rng, QStringList{"0.5", "1.25", "-3", "1024", "3.75"});
        return valid(v, CanonicalCell(Kind::Float, v));
    }
    case Kind::DateTime: {
        if (refuse)
            return refused(
                Pick(rng, QStringList{"not a date", "2024-13-01 10:00:00", "2024-01-32",
                                      "2024-02-31 10:00:00", "2023-02-29", "2024-01-01 -1:00:00",
                                      "2024-01-01 24:00:00", "yesterday"}));
        const QString v = Pick(rng, QStringList{"2024-03-05 10:20:30", "1999-12-31 23:59:59",
                                                "2000-02-29 00:00:00", "2023-07-14 08:00:00"});
        return valid(v, DateText(v));
    }
    case Kind::Bit: {
        if (refuse)
            return refused(Pick(rng, QStringList{"maybe", "2", "yes please"}));
        const QString v = Pick(rng, QStringList{"1", "0", "True", "False"});
        return valid(v, CanonicalCell(Kind::Bit, v));
    }
    case Kind::Guid: {
        QString v;
        // 32 hex digits with dashes before digits 8, 12, 16 and 20 give the 8-4-4-4-12 form; typed
        // inside braces, it is canonical without them, as Guid() gives.
        for (int i = 0; i < 32; ++i) {
            if (i == 8 || i == 12 || i == 16 || i == 20)
                v += '-';
            v += QString::number(Between(rng, 0, 15), 16).toUpper();
        }
        return valid("{" + v + "}", v);
    }
    case Kind::Binary: {
        // The cell's own form, "0x" and two hex digits a byte; the column's length whole.
        if (refuse)
            return refused(Pick(rng, QStringList{"41FF", "0x4", "0xZZ", "abc"}));
        QString v = "0x";
        for (int i = 0; i < column.size; ++i)
            v += QString::asprintf("%02X", Between(rng, 0, 255));
        // For a binary(4) column this gives e.g. "0x0A1B2C3D"; one time in four it is typed in
        // lower case while the canonical stays upper case.
        return valid(Between(rng, 0, 3) == 0 ? v.toLower() : v, v);
    }
    case Kind::Varchar:
    case Kind::Char:
    case Kind::NVarchar: {
        QStringList pool = TextPool(column.kind, bigFive);
        // Key text columns draw from four short values only, so duplicate keys arise.
        if (column.key)
            pool = QStringList{"A", "B", "C", bigFive ? "甲" : "甲"};
        QString v = Pick(rng, pool);
        // Over the column's size in the code page's bytes, within its characters: the
        // editor takes it, the server refuses it at the post.
        if (column.kind != Kind::NVarchar && !column.key && Between(rng, 0, 5) == 0) {
            const QString word = Pick(rng, bigFive ? kBigFive : kGbk);
            v.clear();
            // The word is repeated until v has at least size characters and then cut to exactly
            // size characters; varchar(20) gets 20 Chinese characters.
            while (v.size() < column.size)
                v += word;
            v = v.left(column.size);
        }
        v = v.left(column.size);
        return valid(v, CanonicalCell(column.kind, v));
    }
    default:
        break;
    }
    // Identity, Text and NText have no case here and come back refused; the shown callers route
    // those kinds elsewhere.
    return refused("?");
}

// Between 1 and 400 words from the kind's pool, joined by single spaces.
QString DrawMemo(std::mt19937& rng, Kind kind, bool bigFive) {
    const QStringList pool = TextPool(kind, bigFive);
    QString text;
    const int words = Between(rng, 1, 400);
    for (int i = 0; i < words; ++i)
        text += (i ? " " : "") + Pick(rng, pool);
    return text;
}

// A non-key column is NULL one time in seven. Binary is drawn directly; other kinds reuse
// DrawTyped without refusals. A byte-counted value longer than the column in code-page bytes
// becomes NULL, or the one-character "C" for a key, so a second connection never stores a value
// the server would reject.
Value DrawStored(std::mt19937& rng, const Column& column, bool bigFive) {
    if (!column.key && Between(rng, 0, 6) == 0)
        return std::nullopt;
    switch (column.kind) {
    case Kind::Text:
    case Kind::NText:
        return DrawMemo(rng, column.kind, bigFive);
    case Kind::Binary: {
        QString v = "0x";
        for (int i = 0; i < column.size; ++i)
            v += QString::asprintf("%02X", Between(rng, 0, 255));
        return v;
    }
    default: {
        const Typed typed = DrawTyped(rng, column, bigFive, false);
        const bool bytes = column.kind == Kind::Varchar || column.kind == Kind::Char;
        if (bytes && typed.value && CodePageBytes(*typed.value) > column.size)
            return column.key ? Value("C") : std::nullopt;
        return typed.value;
    }
    }
}

} // namespace soak
