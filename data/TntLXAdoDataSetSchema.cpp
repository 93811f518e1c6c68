// Keys and column metadata: index definitions from the index rowset, each
// field's nullability and default from the columns rowset (kept per connection
// in a TTntADOSchemaCache), and the defaults an inserted record starts with.
#include "data/TntLXAdoDataSet.h"

#include "data/SqlTokenizer.h"
#include "data/ado/ValueText.h"
#include "data/db/VariantConv.h"
#include "platform/CodePageConv.h"

#include <ctime>
#include <optional>

namespace tnt {

using namespace db;

namespace {

// Table names are compared without regard to case, so a command text of t_big matches a base table
// T_BIG.
bool SameText(const WideString& a, const WideString& b) {
    return ado::compareTextNoCase(a, b) == 0;
}

/// A schema rowset's Boolean as written: true only for a value that says true.
bool IsTrue(const Variant& v) {
    try {
        return !v.isBlank() && VarToBool(v);
    } catch (const EConvertError&) {
        return false;
    }
}

// Not the negation of IsTrue: a blank or unconvertible value is neither true nor false. So only an
// AUTO_UPDATE that says false marks an index not maintained.
bool IsFalse(const Variant& v) {
    try {
        return !v.isBlank() && !VarToBool(v);
    } catch (const EConvertError&) {
        return false;
    }
}

// A blank value gives an empty string without any conversion.
WideString TextOrEmpty(const Variant& v) {
    return v.isBlank() ? WideString() : VarToWide(v);
}

/// Leading and trailing blanks and control characters removed.
AnsiString Trimmed(const AnsiString& text) {
    // Every byte up to a space counts as blank, so tabs, CR and LF go too: "  (0)\r\n" gives
    // "(0)", and an all-blank text gives an empty one.
    size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

/// The text between a leading and a trailing `quote`, a doubled quote inside becoming one.
WideString Unquoted(const WideString& e, char16_t quote) {
    WideString value;
    // Starts at 1 to skip the opening quote. The first unpaired quote ends the value, so 'it''s'
    // gives it's and anything after the close is dropped.
    for (size_t i = 1; i < e.size(); ++i) {
        if (e[i] == quote) {
            if (i + 1 < e.size() && e[i + 1] == quote) {
                value += quote;
                ++i;
                continue;
            }
            break;
        }
        value += e[i];
    }
    return value;
}

bool QuotedWith(const WideString& e, char16_t quote) {
    return e.size() >= 2 && e.front() == quote && e.back() == quote;
}

/// The expression without parentheses that enclose all of it: the server
/// reports a default written getdate() as "(getdate())".
WideString Unwrapped(WideString e) {
    // Strips a pair only when the first parenthesis closes at the last character. "((0))" becomes
    // "0" in two passes, while "(a)+(b)" stays whole because the depth returns to zero at its
    // third character.
    while (e.size() >= 2 && e.front() == u'(' && e.back() == u')') {
        int depth = 0;
        size_t i = 0;
        for (; i < e.size(); ++i) {
            depth += e[i] == u'(' ? 1 : e[i] == u')' ? -1 : 0;
            if (depth == 0)
                break;
        }
        if (i != e.size() - 1)
            break;
        e = e.substr(1, e.size() - 2);
    }
    return e;
}

/// The text of a string literal followed by a cast to a type name ('A'::bpchar,
/// 'x'::character varying(10)), the form servers built on PostgreSQL report a
/// literal default in; nothing for any other expression.
std::optional<WideString> CastLiteral(const WideString& e) {
    if (e.empty() || e.front() != u'\'')
        return std::nullopt;
    size_t i = 1;
    // Steps over doubled quotes to the closing one. With no closing quote, i reaches the end and
    // the check below returns nothing.
    for (; i < e.size(); ++i)
        if (e[i] == u'\'') {
            if (i + 1 < e.size() && e[i + 1] == u'\'') {
                ++i;
                continue;
            }
            break;
        }
    // The closing quote must be followed directly by "::", so a bare 'A' or 'A' + 'B' gives
    // nothing.
    if (i + 2 >= e.size() || e[i + 1] != u':' || e[i + 2] != u':')
        return std::nullopt;
    // A type name only: anything that could go on computing (an operator, a
    // second cast) leaves the expression to the server.
    for (size_t k = i + 3; k < e.size(); ++k) {
        const char16_t c = e[k];
        const bool nameChar = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                              (c >= u'0' && c <= u'9') || c == u'_' || c == u' ' || c == u'"' ||
                              c == u'.' || c == u'(' || c == u')' || c == u',';
        if (!nameChar)
            return std::nullopt;
    }
    // Only the quoted part is unquoted, so 'x'::character varying(10) gives x.
    return Unquoted(e.substr(0, i + 1), u'\'');
}

// An empty text passes. A sign or decimal point does not, so -1 and 1.5 are left to the server.
bool DigitsOnly(const WideString& e) {
    for (char16_t c : e)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

ado::DateTime LocalNow(bool dateOnly) {
    // Taken from the client's local clock, not the server's. A date-only value leaves the time
    // fields unset here.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    ado::DateTime t;
    t.year = static_cast<int16_t>(local.tm_year + 1900);
    t.month = static_cast<uint8_t>(local.tm_mon + 1);
    t.day = static_cast<uint8_t>(local.tm_mday);
    if (!dateOnly) {
        t.hour = static_cast<uint8_t>(local.tm_hour);
        t.minute = static_cast<uint8_t>(local.tm_min);
        t.second = static_cast<uint8_t>(local.tm_sec);
    }
    return t;
}

/// Opens the connection for the length of a scope when it was closed.
class ConnectionHold {
public:
    // Only a closed connection is opened, and only then does the destructor close it. A connection
    // open before the scope stays open after it.
    explicit ConnectionHold(ado::TADOConnection* connection) : FConnection(connection) {
        if (FConnection && !FConnection->Connected()) {
            FConnection->Open();
            FOpened = true;
        }
    }
    ~ConnectionHold() {
        if (FOpened) {
            try {
                FConnection->Close();
            } catch (...) {
                // Closing what only this scope opened; nobody waits for its error.
            }
        }
    }
    ConnectionHold(const ConnectionHold&) = delete;
    ConnectionHold& operator=(const ConnectionHold&) = delete;

private:
    ado::TADOConnection* FConnection;
    bool FOpened = false;
};

} // namespace

// Prefers the connection the open recordset uses. It falls back to ActiveConnectionObject when
// there is no recordset or the recordset reports none.
ado::TADOConnection* TTntADODataSetLX::CommandConnection() const {
    if (const std::shared_ptr<ado::Recordset> rs = Recordset())
        if (ado::TADOConnection* active = rs->ActiveConnection())
            return active;
    return ActiveConnectionObject();
}

// ---------------------------------------------------------------- index discovery

void TTntADODataSetLX::UpdateIndexDefs() {
    // IndexDefs is cleared before any early return, so a command that is not a table keeps no
    // indexes from an earlier one.
    try {
        UpdateFieldDefs();
        IndexDefs().Clear();
        if ((CommandType() != cmdTable && CommandType() != cmdTableDirect) || CommandText().empty())
            return;
        ado::TADOConnection* connection = CommandConnection();
        if (!connection)
            return;
        // Held so the schema read also works on a closed connection, which is closed again
        // afterwards.
        ConnectionHold hold(connection);
        // Only the fifth restriction, the table name, is given.
        const std::shared_ptr<ado::Recordset> rows = connection->OpenSchema(
            ado::Schema::Indexes, {Variant(), Variant(), Variant(), Variant(), CommandText()});
        // MoveFirst runs only when the rowset has rows.
        if (rows->RecordCount() > 0)
            rows->MoveFirst();
        for (; !rows->Eof(); rows->MoveNext()) {
            const AnsiString name =
                platform::WideToAnsi(TextOrEmpty(rows->Fields(u"INDEX_NAME").Value()));
            const AnsiString column =
                platform::WideToAnsi(TextOrEmpty(rows->Fields(u"COLUMN_NAME").Value()));
            // The rowset has one row per index column, so a later row of a known index appends its
            // column: an index over A then B ends with Fields "A;B", in the order the rows arrive.
            // Options come from the index's first row only.
            if (TIndexDef* def = IndexDefs().Find(name)) {
                def->Fields = def->Fields + ";" + column;
                continue;
            }
            TIndexOptions options = 0;
            if (IsTrue(rows->Fields(u"PRIMARY_KEY").Value()))
                options |= ixPrimary;
            if (IsTrue(rows->Fields(u"UNIQUE").Value()))
                options |= ixUnique;
            if (IsFalse(rows->Fields(u"AUTO_UPDATE").Value()))
                options |= ixNonMaintained;
            IndexDefs().Add(name, column, options);
        }
    } catch (const std::exception&) {
        // Keys are a convenience: a table whose indexes cannot be read still opens.
    }
}

// ---------------------------------------------------------------- the schema cache

TTntADOSchemaCache& TTntADODataSetLX::GetSchemaCache(ado::TADOConnection& connection) {
    // One cache per connection, shared by every dataset on it. An existing TTntADOSchemaCache
    // among the connection's components is reused; otherwise a new one is inserted and the
    // connection owns it.
    for (ado::ConnectionComponent* component : connection.Components())
        if (auto* cache = dynamic_cast<TTntADOSchemaCache*>(component))
            return *cache;
    return static_cast<TTntADOSchemaCache&>(
        *connection.InsertComponent(std::make_unique<TTntADOSchemaCache>(&connection)));
}

void TTntADODataSetLX::ResolveBaseColumn(TField* field, Variant& catalog, Variant& schema,
                                         WideString& table, WideString& column) {
    if (!field || field->DataSet() != this)
        throw ETntInternalError("Internal Error: Field must be a member of this dataset.");
    // The base names are read from the ADO field's properties, and a missing one becomes an empty
    // string.
    ado::Field base = CheckedRecordset().Fields(platform::AnsiToWide(field->FieldName()));
    table = TextOrEmpty(base.Property(u"BaseTableName"));
    column = TextOrEmpty(base.Property(u"BaseColumnName"));
    catalog = Variant::null();
    schema = Variant::null();
    // Jet, and a field whose base table or column is unknown, keep a null catalog and schema. A
    // blank SQL Server schema becomes dbo for both the cache key and the restriction.
    if (!FIsJet && !table.empty() && !column.empty()) {
        catalog = base.Property(u"BaseCatalogName");
        schema = base.Property(u"BaseSchemaName");
        if (FIsSQLServer && schema.isBlank())
            schema = Variant(WideString(u"dbo"));
    }
}

std::shared_ptr<ado::Recordset> TTntADODataSetLX::LocateColumnSchema(TTntADOSchemaCache& cache,
                                                                     TField* field) {
    Variant catalog, schema;
    WideString table, column;
    ResolveBaseColumn(field, catalog, schema, table, column);
    // A null catalog, schema dbo and table T_BIG give the key ".dbo.T_BIG". One columns rowset per
    // table then serves every field of that table.
    const WideString key = TextOrEmpty(catalog) + u"." + TextOrEmpty(schema) + u"." + table;
    std::shared_ptr<ado::Recordset> rows = cache.Find(key);
    if (!rows) {
        // A field with no base table finds nothing and starts no schema read, since such a key is
        // never added.
        if (table.empty())
            return nullptr;
        ado::TADOConnection* connection = CommandConnection();
        if (!connection)
            throw EDatabaseError("The dataset has no connection to read its columns with.");
        // Unlike UpdateIndexDefs, this leaves the connection open.
        if (!connection->Connected())
            connection->Open();
        rows = connection->OpenSchema(ado::Schema::Columns, {catalog, schema, Variant(table)});
        cache.Add(key, rows);
    }
    if (rows->RecordCount() == 0)
        return nullptr;
    // The shared rowset is rewound before each search, because an earlier lookup left it on
    // another row. The caller reads the row it is left on.
    rows->MoveFirst();
    // The name is a quoted criterion value: a quote inside it is written twice.
    WideString quoted;
    for (char16_t c : column) {
        quoted += c;
        if (c == u'\'')
            quoted += c;
    }
    // A column O'Brien gives the criterion COLUMN_NAME = 'O''Brien'.
    rows->Find(u"COLUMN_NAME = '" + quoted + u"'", 0, ado::SearchDirection::Forward);
    // When no row matches, Find leaves the cursor at Bof or Eof.
    if (rows->Bof() || rows->Eof())
        return nullptr;
    return rows;
}

void TTntADODataSetLX::ApplyColumnSchema(TField* field, ado::Recordset& columns) {
    if (!field)
        return;
    // Identity, computed and rowversion columns are the server's to fill.
    const bool serverFilled = field->ReadOnly() || field->DataType() == ftAutoInc;
    // Jet Boolean fields keep the Required the result gave them. For the others, required means
    // not filled by the server and not reported nullable, and a blank IS_NULLABLE counts as not
    // nullable.
    if (!(field->DataType() == ftBoolean && FIsJet))
        field->SetRequired(!serverFilled && !IsTrue(columns.Fields(u"IS_NULLABLE").Value()));
    // Only the trimmed text is stored here; PrepareDefaultValue later decides whether it is a
    // fixed value.
    if (IsTrue(columns.Fields(u"COLUMN_HASDEFAULT").Value()))
        field->SetDefaultExpression(
            Trimmed(platform::WideToAnsi(TextOrEmpty(columns.Fields(u"COLUMN_DEFAULT").Value()))));
}

WideString TTntADODataSetLX::GetFirstFieldBaseTable() {
    // A dataset with no fields has no base table.
    if (FieldCount() == 0)
        return WideString();
    return TextOrEmpty(CheckedRecordset()
                           .Fields(platform::AnsiToWide(Fields()[0]->FieldName()))
                           .Property(u"BaseTableName"));
}

WideString TTntADODataSetLX::TableNameFromSelect(const AnsiString& statement) {
    const WideString text = platform::AnsiToWide(statement);
    bool blank = false;
    // A text with no blank is taken as a bare table name, so "T_BIG" returns itself.
    for (char16_t c : text)
        blank = blank || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    if (!blank)
        return text;
    // Otherwise the text must be SELECT ... FROM name followed by WHERE, ORDER BY or the end.
    // "SELECT a FROM T WHERE a > 1" gives T, while any other token after the name, such as a join,
    // gives an empty result.
    TSqlTokenizer tokens(text);
    if (tokens.Next() != TSqlToken::stSelect)
        return WideString();
    for (;;) {
        const TSqlToken t = tokens.Next();
        if (t == TSqlToken::stEnd)
            return WideString();
        if (t == TSqlToken::stFrom)
            break;
    }
    if (tokens.Next() != TSqlToken::stTableName)
        return WideString();
    const WideString table = tokens.Text();
    const TSqlToken after = tokens.Next();
    if (after != TSqlToken::stWhere && after != TSqlToken::stOrderBy && after != TSqlToken::stEnd)
        return WideString();
    return table;
}

void TTntADODataSetLX::PrepareRecordset(ado::Recordset& recordset) {
    // A server without browse information leaves every column without its table;
    // a SELECT over one table says which it is, and its plain items which columns.
    recordset.assumedSource = {};
    if (CommandType() != cmdText)
        return;
    const WideString table = TableNameFromSelect(platform::WideToAnsi(CommandText()));
    std::vector<TSelectColumn> plain;
    bool star = false;
    // Both a single table and a column list that PlainSelectColumns accepts are needed; otherwise
    // nothing is assumed.
    if (table.empty() || !PlainSelectColumns(CommandText(), plain, star))
        return;
    recordset.assumedSource.table = table;
    recordset.assumedSource.star = star;
    // Each column keeps its position in the select list, so the result column at that position can
    // be matched later.
    for (const TSelectColumn& c : plain)
        recordset.assumedSource.columns.emplace_back(c.Position, c.Column);
}

// ---------------------------------------------------------------- loading

void TTntADODataSetLX::LoadFieldSchemaInfo() {
    // Refilled by the final loop with one entry per field in field order, which EvaluateDefault
    // indexes by field->Index().
    FDefaultValues.clear();
    // Without a connection, the cache lives only for this call.
    std::unique_ptr<TTntADOSchemaCache> ownCache;
    TTntADOSchemaCache* cache = nullptr;
    if (Connection()) {
        cache = &GetSchemaCache(*Connection());
    } else {
        ownCache = std::make_unique<TTntADOSchemaCache>();
        cache = ownCache.get();
    }
    const WideString firstTable = GetFirstFieldBaseTable();
    bool singleTable = false;
    // The result counts as one table when its first field's base table matches, without case,
    // either the table command or the single table of the SELECT.
    if (!firstTable.empty()) {
        if (CommandType() == cmdTable || CommandType() == cmdTableDirect)
            singleTable = SameText(firstTable, CommandText());
        if (!singleTable) {
            const WideString named = TableNameFromSelect(platform::WideToAnsi(CommandText()));
            singleTable = !named.empty() && SameText(firstTable, named);
        }
    }
    if (singleTable) {
        // One columns rowset covers all fields. LocateColumnSchema left it on the first field's
        // row, so the loop rewinds and walks every column; a column missing from the result gets a
        // null FindField, which ApplyColumnSchema ignores.
        std::shared_ptr<ado::Recordset> rows = LocateColumnSchema(*cache, Fields()[0]);
        if (!rows)
            throw ETntInternalError("Internal Error: No schema found.");
        for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext())
            ApplyColumnSchema(
                FindField(platform::WideToAnsi(TextOrEmpty(rows->Fields(u"COLUMN_NAME").Value()))),
                *rows);
    } else {
        // Otherwise each data field looks up its own base table, and a field with none keeps its
        // settings.
        for (TField* field : Fields())
            if (field->FieldKind() == fkData)
                if (std::shared_ptr<ado::Recordset> rows = LocateColumnSchema(*cache, field))
                    ApplyColumnSchema(field, *rows);
    }
    // Runs for every field, not only data fields, so the list's positions match the field indexes.
    for (TField* field : Fields())
        PrepareDefaultValue(field);
}

void TTntADODataSetLX::LoadColumnMetadata() {
    CheckActive();
    try {
        LoadFieldSchemaInfo();
    } catch (const std::exception& error) {
        // Without metadata the table is still usable: no schema defaults, and
        // only the nullability the result itself reported.
        FDefaultValues.clear();
        // Clearing every expression also keeps EvaluateDefault from indexing the emptied list.
        // Required falls back to the field def's value, and a field without a def keeps its
        // current one.
        for (TField* field : Fields()) {
            field->SetDefaultExpression(AnsiString());
            const int def = FieldDefs().IndexOf(field->FieldName());
            if (def >= 0)
                field->SetRequired(FieldDefs()[def].Required);
        }
        // The fallback state stays in place while the caller still learns why.
        throw EDatabaseError(std::string("The column defaults of this table could not be read: ") +
                             error.what());
    }
}

// ---------------------------------------------------------------- defaults

void TTntADODataSetLX::PrepareDefaultValue(TField* field) {
    // Quoted text, plain digits, a cast literal, SQL Server's suser_sname() and Jet's Booleans are
    // stored as ready values; other expressions get no value here. "((0))" as SQL Server reports
    // it is not digits, and its unwrapped "0" is no cast literal, so it reaches the SQL Server
    // branch and gets none.
    const WideString e = platform::AnsiToWide(field->DefaultExpression());
    TTntDefaultValue entry;
    if (QuotedWith(e, u'"')) {
        entry = {Unquoted(e, u'"'), true};
    } else if (QuotedWith(e, u'\'')) {
        entry = {Unquoted(e, u'\''), true};
    } else if (DigitsOnly(e)) {
        entry = {e, true};
    } else if (const std::optional<WideString> literal = CastLiteral(Unwrapped(e))) {
        entry = {*literal, true};
    } else if (FIsSQLServer) {
        // The expression is sent as written, parentheses included.
        if (SameText(Unwrapped(e), u"suser_sname()"))
            if (ado::TADOConnection* connection =
                    Recordset() ? Recordset()->ActiveConnection() : nullptr)
                // The login does not change while the table is open: ask once per load.
                entry = {TextOrEmpty(QueryScalar(connection, u"SELECT " + e)), true};
    } else if (FIsJet) {
        // Jet's Yes and No are stored as True and False, and any other Jet expression gets no
        // value here.
        WideString jet = e;
        if (SameText(jet, u"Yes"))
            jet = u"True";
        else if (SameText(jet, u"No"))
            jet = u"False";
        if (SameText(jet, u"True") || SameText(jet, u"False"))
            entry = {jet, true};
    }
    FDefaultValues.push_back(entry);
}

Variant TTntADODataSetLX::EvaluateDefault(TField* field) {
    if (!field || field->DefaultExpression().empty())
        return Variant::null();
    const size_t at = static_cast<size_t>(field->Index());
    // An index past the list raises the list-index error instead of reading outside it.
    if (at >= FDefaultValues.size())
        throw EDatabaseError("List index out of bounds (" + std::to_string(field->Index()) + ")");
    const TTntDefaultValue& entry = FDefaultValues[at];
    // A ready value is returned as its stored text.
    if (entry.Ready)
        return Variant(entry.Value);
    const WideString e = platform::AnsiToWide(field->DefaultExpression());
    // getdate() on SQL Server and now() or date() on Jet use the client's clock. Any other
    // expression costs one query per call, such as SELECT ((0)).
    if (FIsSQLServer && SameText(Unwrapped(e), u"getdate()"))
        return Variant(LocalNow(false));
    if (FIsJet && SameText(e, u"now()"))
        return Variant(LocalNow(false));
    if (FIsJet && SameText(e, u"date()"))
        return Variant(LocalNow(true));
    // Without an open recordset's connection, the default is null.
    if (ado::TADOConnection* connection = Recordset() ? Recordset()->ActiveConnection() : nullptr)
        return QueryScalar(connection, u"SELECT " + e);
    return Variant::null();
}

void TTntADODataSetLX::ApplyInsertDefaults() {
    for (TField* field : Fields()) {
        // Skips the fields the server fills, by the same test ApplyColumnSchema uses.
        if (field->DefaultExpression().empty() || field->ReadOnly() ||
            field->DataType() == ftAutoInc)
            continue;
        try {
            const Variant value = EvaluateDefault(field);
            // A blank result leaves the field as it was.
            if (!value.isBlank())
                field->SetAsVariant(value);
        } catch (const std::exception&) {
            // A default the server cannot evaluate is not tried again.
            field->SetDefaultExpression(AnsiString());
        }
    }
}

Variant TTntADODataSetLX::QueryScalar(ado::TADOConnection* activeConnection,
                                      const WideString& statement) {
    // No connection gives null without a query.
    if (!activeConnection)
        return Variant::null();
    ado::Recordset rows;
    // A static read-only client cursor, so RecordCount is known after the open.
    rows.cursorLocation = ado::CursorLocation::UseClient;
    rows.cursorType = ado::CursorType::Static;
    rows.lockType = ado::LockType::ReadOnly;
    rows.Open(statement, *activeConnection, ado::CommandType::Text);
    Variant result = Variant::null();
    // Exactly one row counts: none or several give null, and only the first column is read.
    if (rows.Active() && rows.RecordCount() == 1) {
        rows.MoveFirst();
        result = rows.Fields(0).Value();
    }
    rows.Close();
    return result;
}

} // namespace tnt
