/*
 * Keeps the SQL Server view of each SQLite database in ordinary tables beside the storage:
 * sysobjects lists objects by name and id, while __standin_columns and __standin_indexes describe
 * their columns and keys row by row. initialiseCatalog and recordDatabaseCollation create these
 * tables without harm on repeat runs, and they must have run before the other functions, whose
 * tables they create. DDL code then calls addObject, addColumns and addIndex after it creates
 * storage, and removeObject when it drops it. The lookups take a schema name so they can read an
 * attached database's catalogue. Names are declared COLLATE NOCASE, so every lookup matches any
 * case and returns the stored spelling.
 */
#include "standin/engine/Catalog.h"

#include "standin/engine/Text.h"

#include <algorithm>

namespace standin::engine {
namespace {

// An empty schema leaves the table name unqualified; otherwise the quoted schema plus a dot
// selects that attached database's copy of the table.
std::string prefix(const std::string& schema) {
    return schema.empty() ? std::string() : quoteIdent(schema) + ".";
}

struct SystemTable {
    const char* name;
    int id;
};
// Fixed ids of the system tables, all below 1000, so addObject, which only counts ids above 1000,
// never numbers user objects from them.
const SystemTable kSystemTables[] = {
    {"sysobjects", 1},     {"sysindexes", 2},  {"syscolumns", 3},     {"systypes", 4},
    {"syscomments", 6},    {"sysfiles1", 8},   {"syspermissions", 9}, {"sysusers", 10},
    {"sysproperties", 11}, {"sysdepends", 12}, {"sysreferences", 19}, {"sysfilegroups", 96},
};

// Three pseudo type names map to fixed NVarChar and Char sizes, and every other name goes through
// makeColumnType without arguments; every column is recorded as NOT NULL, with ordinals 1, 2, 3…
// in list order.
void addSystemTableColumns(sqlite3* db, const std::string& table,
                           const std::vector<std::pair<const char*, const char*>>& cols) {
    std::vector<TableColumn> columns;
    for (auto [name, type] : cols) {
        TableColumn c;
        c.name = name;
        std::string t = type;
        if (t == "sysname")
            c.type = ColumnType{SqlType::NVarChar, 128, 0, 0};
        else if (t == "char2")
            c.type = ColumnType{SqlType::Char, 2, 0, 0};
        else if (t == "nvarchar260")
            c.type = ColumnType{SqlType::NVarChar, 260, 0, 0};
        else
            c.type = *makeColumnType(t, {});
        c.nullable = false;
        columns.push_back(c);
    }
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i].ordinal = int(i + 1);
    addColumns(db, table, columns);
}

} // namespace

// Every statement is IF NOT EXISTS or INSERT OR IGNORE, and column rows are only added when none
// exist, so running this on a database that already has its catalogue changes nothing;
// BEGIN/COMMIT makes a fresh catalogue appear all at once.
void initialiseCatalog(Connection& db, bool isMaster) {
    db.exec("BEGIN");
    // PRIMARY KEY(tbl, ord) allows one row per ordinal, which is why the column rows below are
    // guarded by a count.
    db.exec("CREATE TABLE IF NOT EXISTS __standin_columns(tbl TEXT COLLATE NOCASE, ord INTEGER, "
            "name TEXT COLLATE NOCASE, type TEXT, length INTEGER, prec INTEGER, scale INTEGER, "
            "nullable INTEGER, isIdentity INTEGER, defaultText TEXT, PRIMARY KEY(tbl, ord))");
    db.exec("CREATE TABLE IF NOT EXISTS __standin_indexes(tbl TEXT COLLATE NOCASE, "
            "name TEXT COLLATE NOCASE, kind TEXT, isUnique INTEGER, clustered INTEGER, "
            "seq INTEGER, col TEXT COLLATE NOCASE)");
    db.exec("CREATE TABLE IF NOT EXISTS sysobjects(name TEXT COLLATE NOCASE NOT NULL, "
            "id INTEGER PRIMARY KEY, xtype TEXT NOT NULL, uid INTEGER NOT NULL DEFAULT 1, "
            "info INTEGER NOT NULL DEFAULT 0, status INTEGER NOT NULL DEFAULT 0, "
            "base_schema_ver INTEGER NOT NULL DEFAULT 0, replinfo INTEGER NOT NULL DEFAULT 0, "
            "parent_obj INTEGER NOT NULL DEFAULT 0, crdate TEXT NOT NULL DEFAULT "
            "(strftime('%Y-%m-%d %H:%M:%f','now','localtime')), type TEXT NOT NULL, "
            "userstat INTEGER NOT NULL DEFAULT 0, sysstat INTEGER NOT NULL DEFAULT 0, "
            "category INTEGER NOT NULL DEFAULT 0)");
    // Registers each system table under its fixed id; OR IGNORE skips ids already present.
    for (const SystemTable& t : kSystemTables) {
        Statement st(db, "INSERT OR IGNORE INTO sysobjects(name, id, xtype, type, category, "
                         "sysstat) VALUES (?, ?, 'S', 'S', 2, 1)");
        st.bind(1, std::string_view(t.name)).bind(2, int64_t(t.id));
        st.step();
    }
    // Only the first initialisation adds the rows, since a second addColumns for the same table
    // would collide on (tbl, ord).
    if (db.scalarInt("SELECT count(*) FROM __standin_columns WHERE tbl = 'sysobjects'") == 0) {
        addSystemTableColumns(db.handle(), "sysobjects",
                              {{"name", "sysname"},
                               {"id", "int"},
                               {"xtype", "char2"},
                               {"uid", "smallint"},
                               {"info", "smallint"},
                               {"status", "int"},
                               {"base_schema_ver", "int"},
                               {"replinfo", "int"},
                               {"parent_obj", "int"},
                               {"crdate", "datetime"},
                               {"type", "char2"},
                               {"userstat", "int"},
                               {"sysstat", "int"},
                               {"category", "int"}});
    }
    // Only master lists databases; other databases reach this table through the master attachment
    // made when they are opened.
    if (isMaster) {
        db.exec("CREATE TABLE IF NOT EXISTS sysdatabases(name TEXT COLLATE NOCASE NOT NULL, "
                "dbid INTEGER PRIMARY KEY, sid BLOB, mode INTEGER NOT NULL DEFAULT 0, "
                "status INTEGER NOT NULL DEFAULT 16, status2 INTEGER NOT NULL DEFAULT 0, "
                "crdate TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime')), "
                "reserved TEXT NOT NULL DEFAULT '1900-01-01 00:00:00.000', "
                "category INTEGER NOT NULL DEFAULT 0, cmptlevel INTEGER NOT NULL DEFAULT 80, "
                "filename TEXT, version INTEGER DEFAULT 539, collation TEXT)");
        Statement st(db, "INSERT OR IGNORE INTO sysobjects(name, id, xtype, type, category, "
                         "sysstat) VALUES ('sysdatabases', 30, 'S', 'S', 2, 1)");
        st.step();
        if (db.scalarInt("SELECT count(*) FROM __standin_columns WHERE tbl = 'sysdatabases'") ==
            0) {
            addSystemTableColumns(db.handle(), "sysdatabases",
                                  {{"name", "sysname"},
                                   {"dbid", "smallint"},
                                   {"sid", "varbinary"},
                                   {"mode", "smallint"},
                                   {"status", "int"},
                                   {"status2", "int"},
                                   {"crdate", "datetime"},
                                   {"reserved", "datetime"},
                                   {"category", "int"},
                                   {"cmptlevel", "tinyint"},
                                   {"filename", "nvarchar260"},
                                   {"version", "smallint"}});
        }
    }
    db.exec("COMMIT");
}

void recordDatabaseCollation(Connection& db, const std::string& collation) {
    db.exec("BEGIN");
    db.exec("CREATE TABLE IF NOT EXISTS __standin_database(collation TEXT NOT NULL)");
    // Written only when it is not there yet: a database opened again stays untouched.
    bool kept = false;
    {
        Statement st(db, "SELECT count(*) FROM __standin_database WHERE collation = ?");
        st.bind(1, collation);
        // kept is true only when exactly one row holds this collation; no row, another collation
        // or duplicates all lead to the table being emptied and given a single row.
        kept = st.step() && st.columnInt(0) == 1;
    }
    // Because __standin_database ends with exactly one row, the view's LEFT JOIN adds at most one
    // match per column: the collation for the six character types and NULL for the rest, without
    // multiplying rows.
    if (!kept) {
        db.exec("DELETE FROM __standin_database");
        Statement st(db, "INSERT INTO __standin_database(collation) VALUES (?)");
        st.bind(1, collation);
        st.step();
    }
    // collation_name is a plain column reference, so that its type is known even
    // where the first row's value is NULL.
    db.exec("CREATE VIEW IF NOT EXISTS __standin_sys_columns AS SELECT o.id AS object_id, "
            "c.name AS name, c.ord AS column_id, d.collation AS collation_name "
            "FROM __standin_columns c JOIN sysobjects o ON o.name = c.tbl "
            "LEFT JOIN __standin_database d ON c.type IN ('char', 'varchar', 'text', 'nchar', "
            "'nvarchar', 'ntext')");
    db.exec("COMMIT");
}

int64_t addObject(sqlite3* db, const std::string& name, const char* xtype) {
    int64_t top = 0;
    {
        // Only ids above 1000 count, so the fixed system-table ids never seed user ids; with no
        // user object yet, top stays 0.
        Statement st(db, "SELECT coalesce(max(id), 0) FROM sysobjects WHERE id > 1000");
        if (st.step())
            top = st.columnInt(0);
    }
    // Ids spread like the server's, yet deterministic for a given creation order.
    int64_t id = top == 0 ? 117575457 : top + 16000057;
    // Example: the first user object gets 117575457 and the next 117575457 + 16000057 = 133575514;
    // once a step would pass 2147483647, ids continue one above the current maximum instead.
    if (id > 2147483647)
        id = top + 1;
    // The xtype fills both the xtype and the type column.
    Statement st(db, "INSERT INTO sysobjects(name, id, xtype, type) VALUES (?, ?, ?, ?)");
    st.bind(1, name).bind(2, id).bind(3, std::string_view(xtype)).bind(4, std::string_view(xtype));
    st.step();
    return id;
}

// Each delete matches any case through the NOCASE columns, so the catalogue rows go whatever
// spelling the caller passes; the caller drops the storage itself.
void removeObject(sqlite3* db, const std::string& name) {
    for (const char* sql :
         {"DELETE FROM sysobjects WHERE name = ?", "DELETE FROM __standin_columns WHERE tbl = ?",
          "DELETE FROM __standin_indexes WHERE tbl = ?"}) {
        Statement st(db, sql);
        st.bind(1, name);
        st.step();
    }
}

std::optional<ObjectRef> findObject(sqlite3* db, const std::string& schema,
                                    const std::string& name) {
    // Only the first match is read; the name returned is the stored spelling, which callers use to
    // replace the spelling they were given.
    Statement st(db, "SELECT name, xtype, id FROM " + prefix(schema) + "sysobjects WHERE name = ?");
    st.bind(1, name);
    if (!st.step())
        return std::nullopt;
    return ObjectRef{st.columnText(0), st.columnText(1), st.columnInt(2)};
}

void addColumns(sqlite3* db, const std::string& table, const std::vector<TableColumn>& columns) {
    // One prepared statement is reset and rebound per column; ordinals come from the caller and
    // must be unique per table because of the (tbl, ord) key.
    Statement st(db, "INSERT INTO __standin_columns(tbl, ord, name, type, length, prec, scale, "
                     "nullable, isIdentity, defaultText) VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (const TableColumn& c : columns) {
        st.reset();
        st.bind(1, table).bind(2, int64_t(c.ordinal)).bind(3, c.name);
        st.bind(4, std::string_view(typeName(c.type.type)));
        st.bind(5, int64_t(c.type.length)).bind(6, int64_t(c.type.precision));
        st.bind(7, int64_t(c.type.scale)).bind(8, int64_t(c.nullable));
        st.bind(9, int64_t(c.identity));
        // An empty default is stored as NULL.
        if (c.defaultText.empty())
            st.bindNull(10);
        else
            st.bind(10, c.defaultText);
        st.step();
    }
}

void addIndex(sqlite3* db, const std::string& table, const IndexInfo& index) {
    // Writes one row per key column, with seq 1, 2, 3… in key order and kind as a one-character
    // string; an index with no columns adds no row.
    Statement st(db, "INSERT INTO __standin_indexes(tbl, name, kind, isUnique, clustered, seq, "
                     "col) VALUES (?,?,?,?,?,?,?)");
    for (size_t i = 0; i < index.columns.size(); ++i) {
        st.reset();
        st.bind(1, table).bind(2, index.name).bind(3, std::string_view(&index.kind, 1));
        st.bind(4, int64_t(index.unique)).bind(5, int64_t(index.clustered));
        st.bind(6, int64_t(i + 1)).bind(7, index.columns[i]);
        st.step();
    }
}

// Column positions follow kColumnFields; only the type kind is taken from the stored name, while
// length, precision and scale come from their own columns so declared sizes survive.
static TableColumn readColumn(Statement& st) {
    TableColumn c;
    c.name = st.columnText(0);
    ColumnType t;
    t.type = makeColumnType(st.columnText(1), {})->type;
    t.length = int32_t(st.columnInt(2));
    t.precision = uint8_t(st.columnInt(3));
    t.scale = uint8_t(st.columnInt(4));
    c.type = t;
    c.nullable = st.columnInt(5) != 0;
    c.identity = st.columnInt(6) != 0;
    c.defaultText = st.columnText(7);
    c.ordinal = int(st.columnInt(8));
    return c;
}

// Shared by tableColumns and findColumn so that readColumn's positional reads stay in step with
// the select list.
static const char* kColumnFields =
    "SELECT name, type, length, prec, scale, nullable, isIdentity, defaultText, ord FROM ";

std::vector<TableColumn> tableColumns(sqlite3* db, const std::string& schema,
                                      const std::string& table) {
    Statement st(db,
                 kColumnFields + prefix(schema) + "__standin_columns WHERE tbl = ? ORDER BY ord");
    st.bind(1, table);
    std::vector<TableColumn> out;
    while (st.step())
        out.push_back(readColumn(st));
    return out;
}

std::optional<TableColumn> findColumn(sqlite3* db, const std::string& schema,
                                      const std::string& table, const std::string& column) {
    Statement st(db,
                 kColumnFields + prefix(schema) + "__standin_columns WHERE tbl = ? AND name = ?");
    st.bind(1, table).bind(2, column);
    if (!st.step())
        return std::nullopt;
    return readColumn(st);
}

std::vector<IndexInfo> tableIndexes(sqlite3* db, const std::string& schema,
                                    const std::string& table) {
    // kind <> 'P' is false (0) for the primary key, so it sorts first; ordering by name and then
    // seq makes each index's rows consecutive and in key order.
    Statement st(db, "SELECT name, kind, isUnique, clustered, col FROM " + prefix(schema) +
                         "__standin_indexes WHERE tbl = ? ORDER BY kind <> 'P', name, seq");
    st.bind(1, table);
    std::vector<IndexInfo> out;
    while (st.step()) {
        std::string name = st.columnText(0);
        // A new entry starts whenever the name changes, so a key on (a, b) arrives as two rows and
        // ends as one IndexInfo with columns a, b; an empty kind falls back to 'I'.
        if (out.empty() || out.back().name != name) {
            IndexInfo ix;
            ix.name = name;
            std::string kind = st.columnText(1);
            ix.kind = kind.empty() ? 'I' : kind[0];
            ix.unique = st.columnInt(2) != 0;
            ix.clustered = st.columnInt(3) != 0;
            out.push_back(ix);
        }
        out.back().columns.push_back(st.columnText(4));
    }
    return out;
}

} // namespace standin::engine
