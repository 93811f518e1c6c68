// The catalogue as clients query it: the database and table lists the program
// sends, the catalogue procedures behind schema rowsets, and the demo seeds.
#include "RecordingSink.h"

#include <QtTest>

using namespace standin;
using namespace standin::test;

namespace {

// Builds an nvarchar(128) parameter with the given name. Its value is set as a view over the
// param's own text member, so the text has to stay in place for as long as the view is read.
Param textParam(const char16_t* name, const QString& value) {
    Param p;
    p.name = name;
    p.type.type = SqlType::NVarChar;
    p.type.length = 128;
    p.text = value.toStdU16String();
    p.value = std::u16string_view(p.text);
    return p;
}

// Gathers one column of one result set as display text, row by row, through RecordingSink::text. A
// set index past the end yields an empty list instead of an out-of-range access, so a missing
// result set shows up as a failed comparison with the expected list.
QStringList column(const RecordingSink& sink, size_t set, size_t col) {
    QStringList out;
    if (set >= sink.results.size())
        return out;
    for (size_t r = 0; r < sink.results[set].rows.size(); ++r)
        out << sink.text(set, r, col);
    return out;
}

// Lists a result's column names in order, so the whole shape of a catalogue rowset can be checked
// in one comparison.
QStringList columnNames(const ResultMeta& meta) {
    QStringList out;
    for (const ColumnInfo& c : meta.columns)
        out << QString::fromStdU16String(c.name);
    return out;
}

} // namespace

// Every slot runs against one EngineFixture made in initTestCase, and QtTest runs slots in
// declaration order. The session's current database, and any database an earlier slot creates,
// therefore carry over into the slots after it.
class EngineCatalogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EngineFixture> fx;
    bool collatedMade = false; ///< the database columnCollations reads

    // Sends a stored procedure as a remote call on the fixture's session instead of in a batch.
    // The call carries no USE of its own, so callers switch database beforehand with fx->run.
    std::unique_ptr<RecordingSink> rpc(const char16_t* procedure, std::vector<Param> params) {
        return fx->rpc(procedure, std::move(params));
    }

private slots:
    void initTestCase() { fx = std::make_unique<EngineFixture>(); }

    // "Use Master" in mixed case must switch to master, report the change exactly once and send
    // message 5701 with it. This slot runs before the ones that create ClearMe and Collated, so
    // only the four seeded databases come back. Their order shows that names sort without regard
    // to case: lower-case master comes before PELMAR_GB.
    void databaseListSwitchesAndLists() {
        auto s = fx->run("Use Master SELECT name FROM master.dbo.sysdatabases ORDER BY name ASC");
        QCOMPARE(s->firstError(), QString());
        QCOMPARE(s->databaseChanges, std::vector<QString>{"master"});
        QVERIFY(std::any_of(s->messages.begin(), s->messages.end(),
                            [](const ServerMessage& m) { return m.number == 5701; }));
        QCOMPARE(s->results.size(), size_t(1));
        const ColumnInfo& name = s->results[0].meta.columns.at(0);
        QCOMPARE(QString::fromStdU16String(name.name), QString("name"));
        QCOMPARE(name.type, SqlType::NVarChar);
        QCOMPARE(name.length, 128);
        QCOMPARE(column(*s, 0, 0),
                 QStringList({"master", "PELMAR_GB", "PELMAR_TTRS", "VELKIN_DEMO"}));
        // The last completion belongs to the SELECT and carries its row count, four here.
        QCOMPARE(s->dones.back().rowCount, std::optional<int64_t>(4));
    }

    // Each row pairs a table-list query, as clients send it, with the names it must return in
    // order. Sorting ignores case, so dtproperties falls between Customers and NoKeyLog, and the
    // view CustomerCities comes before Customers. IsTable also counts the sys* system tables,
    // while IsUserTable leaves them out and IsView adds the view.
    void tableLists_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("user tables and views")
            << "Use VELKIN_DEMO SELECT name FROM dbo.sysobjects WHERE (OBJECTPROPERTY(id, "
               "N'IsUserTable') = 1) or (OBJECTPROPERTY(id, N'IsView') = 1) ORDER BY name ASC"
            << QStringList{"CustomerCities", "Customers", "dtproperties", "NoKeyLog", "OrderLines"};
        QTest::newRow("all tables, no views")
            << "Use VELKIN_DEMO SELECT name FROM dbo.sysobjects WHERE OBJECTPROPERTY(id, "
               "N'IsTable') = 1 ORDER BY name ASC"
            << QStringList{"Customers",     "dtproperties",  "NoKeyLog",   "OrderLines",
                           "syscolumns",    "syscomments",   "sysdepends", "sysfilegroups",
                           "sysfiles1",     "sysindexes",    "sysobjects", "syspermissions",
                           "sysproperties", "sysreferences", "systypes",   "sysusers"};
        // The query used to pick the tables to empty: user tables by xtype, with dtproperties
        // excluded by name.
        QTest::newRow("clearing list")
            << "Use VELKIN_DEMO select name from sysobjects where xtype  = 'U' and name <> "
               "'dtproperties' order by name"
            << QStringList{"Customers", "NoKeyLog", "OrderLines"};
        // object_id must accept a schema-qualified name and give back the same id that sysobjects
        // holds.
        QTest::newRow("object_id names the same object")
            << "Use VELKIN_DEMO SELECT name FROM sysobjects WHERE id = object_id('dbo.OrderLines')"
            << QStringList{"OrderLines"};
    }
    // Each query carries its own USE, so the rows don't depend on the database an earlier slot
    // left the session in.
    void tableLists() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        auto s = fx->run(query);
        QCOMPARE(s->firstError(), QString());
        QCOMPARE(column(*s, 0, 0), expected);
    }

    // Creates a database with one keyless and one keyed table, runs the clearing list in it,
    // deletes from each listed table and checks that the two counts add up to zero. The list and
    // delete batches have no USE, so they rely on the session staying in ClearMe after the first
    // batch.
    void tableClearingEmptiesEveryUserTable() {
        auto s = fx->run("CREATE DATABASE ClearMe USE ClearMe "
                         "CREATE TABLE A (x int) CREATE TABLE B (y int PRIMARY KEY) "
                         "INSERT INTO A VALUES (1) INSERT INTO A VALUES (2) "
                         "INSERT INTO B VALUES (3)");
        QCOMPARE(s->firstError(), QString());
        auto list = fx->run("select name from sysobjects where xtype  = 'U' and name <> "
                            "'dtproperties'");
        QStringList names = column(*list, 0, 0);
        // Sorted here because this list query has no ORDER BY.
        names.sort();
        QCOMPARE(names, QStringList({"A", "B"}));
        for (const QString& table : names) {
            auto del = fx->run("Delete from " + table);
            QCOMPARE(del->firstError(), QString());
        }
        // A FROM-less SELECT adding two scalar subqueries gives one cell; 0 means both tables are
        // empty.
        auto count = fx->run("SELECT (SELECT COUNT(*) FROM A) + (SELECT COUNT(*) FROM B)");
        QCOMPARE(count->text(0, 0, 0), QString("0"));
        // Switches to master first, since a database the session is using cannot be dropped.
        fx->run("USE master DROP DATABASE ClearMe");
    }

    // sp_columns with ODBC version 3 must return the 19 columns of the ODBC rowset in this order,
    // and a return status of 0. Cells are read below by 0-based index: 3 is COLUMN_NAME, 4
    // DATA_TYPE, 5 TYPE_NAME, 10 NULLABLE and 17 IS_NULLABLE.
    void spColumnsShape() {
        // rpc sends no batch text, so the database is set by a batch of its own first.
        fx->run("USE VELKIN_DEMO");
        auto s = rpc(u"sp_columns",
                     {textParam(u"@table_name", "Customers"), textParam(u"@ODBCVer", "3")});
        QCOMPARE(s->firstError(), QString());
        QCOMPARE(
            columnNames(s->results.at(0).meta),
            QStringList({"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE",
                         "TYPE_NAME", "PRECISION", "LENGTH", "SCALE", "RADIX", "NULLABLE",
                         "REMARKS", "COLUMN_DEF", "SQL_DATA_TYPE", "SQL_DATETIME_SUB",
                         "CHAR_OCTET_LENGTH", "ORDINAL_POSITION", "IS_NULLABLE", "SS_DATA_TYPE"}));
        QCOMPARE(s->statuses, std::vector<int32_t>{0});
        // The first column: the identity key.
        QCOMPARE(s->text(0, 0, 0), QString("VELKIN_DEMO"));
        QCOMPARE(s->text(0, 0, 1), QString("dbo"));
        QCOMPARE(s->text(0, 0, 3), QString("CustomerID"));
        QCOMPARE(s->text(0, 0, 4), QString("4"));
        // An identity column shows its type name with "identity" appended. Its DATA_TYPE 4 is the
        // ODBC code for int.
        QCOMPARE(s->text(0, 0, 5), QString("int identity"));
        QCOMPARE(s->text(0, 0, 10), QString("0"));
        QCOMPARE(s->text(0, 0, 17), QString("NO"));
    }

    // One row per kind of column. COLUMN_DEF, index 12, must be the default text as stored,
    // parentheses included, or NULL when there is none. TYPE_NAME and the ODBC DATA_TYPE code come
    // with it, for example money gives 3 and nvarchar gives -9. A blank inside a column name must
    // still select that one column.
    void spColumnsDefaults_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columnName");
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("dataType");
        QTest::newRow("number") << "Customers"
                                << "Balance"
                                << "((0))"
                                << "money"
                                << "3";
        QTest::newRow("clock") << "Customers"
                               << "Created"
                               << "(getdate())"
                               << "datetime"
                               << "93";
        QTest::newRow("login") << "Customers"
                               << "CreatedBy"
                               << "(suser_sname())"
                               << "varchar"
                               << "12";
        QTest::newRow("text") << "Customers"
                              << "Status"
                              << "('A')"
                              << "char"
                              << "1";
        QTest::newRow("fraction") << "Customers"
                                  << "Rating"
                                  << "((2.5))"
                                  << "decimal"
                                  << "3";
        QTest::newRow("none") << "Customers"
                              << "City"
                              << "NULL"
                              << "varchar"
                              << "12";
        QTest::newRow("unicode text") << "OrderLines"
                                      << "Comment"
                                      << "(N'none')"
                                      << "nvarchar"
                                      << "-9";
        QTest::newRow("blank in name") << "OrderLines"
                                       << "Unit Price"
                                       << "((0))"
                                       << "decimal"
                                       << "3";
        QTest::newRow("long text") << "Customers"
                                   << "Notes"
                                   << "NULL"
                                   << "text"
                                   << "-1";
    }
    // The procedure name carries its database as "[VELKIN_DEMO]..", and @column_name narrows the
    // rowset to exactly one row.
    void spColumnsDefaults() {
        QFETCH(QString, table);
        QFETCH(QString, columnName);
        QFETCH(QString, definition);
        QFETCH(QString, typeName);
        QFETCH(QString, dataType);
        fx->run("USE VELKIN_DEMO");
        auto s = rpc(u"[VELKIN_DEMO]..sp_columns",
                     {textParam(u"@table_name", table), textParam(u"@column_name", columnName)});
        QCOMPARE(s->firstError(), QString());
        QCOMPARE(s->results.at(0).rows.size(), size_t(1));
        QCOMPARE(s->text(0, 0, 12), definition);
        QCOMPARE(s->text(0, 0, 5), typeName);
        QCOMPARE(s->text(0, 0, 4), dataType);
    }

    // OrderLines has a two-column primary key and one other index, so sp_statistics gives four
    // rows. The first is a table row with TYPE 0 and a NULL INDEX_NAME, followed by one row per
    // key column and one row for the other index. With @is_unique Y the non-unique index row is
    // left out, so 4 rows become 3.
    void spStatisticsOnTwoColumnKey() {
        fx->run("USE VELKIN_DEMO");
        auto s = rpc(u"sp_statistics", {textParam(u"@table_name", "OrderLines")});
        QCOMPARE(s->firstError(), QString());
        const ResultSet& r = s->results.at(0);
        QCOMPARE(
            columnNames(r.meta),
            QStringList({"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "NON_UNIQUE",
                         "INDEX_QUALIFIER", "INDEX_NAME", "TYPE", "SEQ_IN_INDEX", "COLUMN_NAME",
                         "COLLATION", "CARDINALITY", "PAGES", "FILTER_CONDITION"}));
        QCOMPARE(r.rows.size(), size_t(4));
        QCOMPARE(s->text(0, 0, 6), QString("0")); // the table's own statistics row
        QCOMPARE(s->text(0, 0, 5), QString("NULL"));
        QStringList keyRows;
        // Each index row is rendered as NON_UNIQUE, INDEX_NAME, TYPE, SEQ_IN_INDEX and COLUMN_NAME
        // joined by blanks. SEQ_IN_INDEX gives each key column's position, 1 and 2 for the
        // two-column key.
        for (size_t row = 1; row < r.rows.size(); ++row)
            keyRows << QStringList{s->text(0, row, 3), s->text(0, row, 5), s->text(0, row, 6),
                                   s->text(0, row, 7), s->text(0, row, 8)}
                           .join(' ');
        QCOMPARE(keyRows, QStringList({"0 PK_OrderLines 1 1 OrderNo", "0 PK_OrderLines 1 2 LineNo",
                                       "1 IX_OrderLines_Product 3 1 Product"}));

        auto unique = rpc(u"sp_statistics",
                          {textParam(u"@table_name", "OrderLines"), textParam(u"@is_unique", "Y")});
        QCOMPARE(unique->results.at(0).rows.size(), size_t(3));
    }

    // Each row lists the expected key columns as "COLUMN_NAME KEY_SEQ PK_NAME". A table without a
    // key and a table that does not exist must both give an empty rowset.
    void spPkeys_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("two columns")
            << "OrderLines" << QStringList{"OrderNo 1 PK_OrderLines", "LineNo 2 PK_OrderLines"};
        QTest::newRow("identity key") << "Customers" << QStringList{"CustomerID 1 PK_Customers"};
        QTest::newRow("no key") << "NoKeyLog" << QStringList{};
        QTest::newRow("no table") << "Nowhere" << QStringList{};
    }
    void spPkeys() {
        QFETCH(QString, table);
        QFETCH(QStringList, keys);
        fx->run("USE VELKIN_DEMO");
        auto s = rpc(u"sp_pkeys", {textParam(u"@table_name", table)});
        QCOMPARE(s->firstError(), QString());
        // Even for a missing table a result set with these six columns is required, since
        // results.at(0) demands one.
        QCOMPARE(columnNames(s->results.at(0).meta),
                 QStringList({"TABLE_QUALIFIER", "TABLE_OWNER", "TABLE_NAME", "COLUMN_NAME",
                              "KEY_SEQ", "PK_NAME"}));
        QStringList got;
        for (size_t row = 0; row < s->results[0].rows.size(); ++row)
            got << QStringList{s->text(0, row, 3), s->text(0, row, 4), s->text(0, row, 5)}.join(
                ' ');
        QCOMPARE(got, keys);
    }

    // "%" matches every name, and @table_type holds a quoted, comma-separated list of kinds. Rows
    // come back ordered by type and then by name, so all four tables, dtproperties among them,
    // precede the view. Each row is rendered as TABLE_TYPE followed by TABLE_NAME.
    void spTablesKinds() {
        fx->run("USE VELKIN_DEMO");
        auto s = rpc(u"sp_tables",
                     {textParam(u"@table_name", "%"), textParam(u"@table_type", "'TABLE','VIEW'")});
        QCOMPARE(s->firstError(), QString());
        QStringList got;
        for (size_t row = 0; row < s->results.at(0).rows.size(); ++row)
            got << s->text(0, row, 3) + " " + s->text(0, row, 2);
        QCOMPARE(got, QStringList({"TABLE Customers", "TABLE dtproperties", "TABLE NoKeyLog",
                                   "TABLE OrderLines", "VIEW CustomerCities"}));
    }

    // An unknown procedure is reported as 2812. sp_columns with a @table_qualifier naming a
    // database other than the current one fails with 15250.
    void catalogueProcedureErrors() {
        fx->run("USE VELKIN_DEMO");
        auto s = rpc(u"sp_nosuch", {});
        QCOMPARE(s->errors().size(), size_t(1));
        QCOMPARE(s->errors()[0].number, 2812);
        auto q = rpc(u"sp_columns", {textParam(u"@table_name", "Customers"),
                                     textParam(u"@table_qualifier", "PELMAR_GB")});
        QCOMPARE(q->errors().at(0).number, 15250);
    }

    // The same catalogue procedures must also run through EXEC inside a batch, with named or
    // positional arguments. The second batch has no USE and relies on the session still being in
    // VELKIN_DEMO. Its seven rows are the seven columns of OrderLines, with the table name taken
    // from the first positional argument.
    void execInBatch() {
        auto s = fx->run("USE VELKIN_DEMO EXEC sp_pkeys @table_name = 'OrderLines'");
        QCOMPARE(s->firstError(), QString());
        QCOMPARE(s->results.at(0).rows.size(), size_t(2));
        auto positional = fx->run("EXEC sp_columns OrderLines");
        QCOMPARE(positional->results.at(0).rows.size(), size_t(7));
    }

    // Each row names a seeded table and the fewest rows it must hold. The view CustomerCities is
    // counted too, and dtproperties only has to exist, so its minimum is 0.
    void seedsPresent_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("minimumRows");
        for (const char* t : {"T_DOCMAS", "T_LSTDOC", "T_LXCHG", "T_CURSTA"})
            QTest::newRow(t) << "PELMAR_TTRS" << t << 100;
        for (const char* t : {"T_INMAS", "T_EN1MAS", "T_EN2MAS", "T_EN3MAS", "T_EN4MAS", "T_TNIMAS",
                              "T_TNOMAS", "T_SAAMAS", "T_GARMAS", "T_GQMAS", "T_CRMAS", "T_RFCMAS",
                              "T_ARBYCA", "T_RRMAS", "T_ACKMAS", "T_ERRMAS"})
            QTest::newRow(t) << "PELMAR_TTRS" << t << 40;
        // Several of these names differ from ones above only by case, such as T_SAAMas and
        // T_SAAMAS. The "combo " prefix sets their row tags apart.
        for (const char* t : {"T_GdsDtl", "T_SAAMas", "T_SAADtl", "T_IRDtl", "T_ErrMas", "T_ErrDtl",
                              "T_AckMas", "T_CRMas", "T_QryDtl", "T_QryRpl", "T_RFCMas", "T_RRMas"})
            QTest::newRow(QByteArray("combo ") + t) << "PELMAR_TTRS" << t << 40;
        QTest::newRow("GBK goods") << "PELMAR_GB"
                                   << "T_GOODS" << 50;
        QTest::newRow("no key") << "VELKIN_DEMO"
                                << "NoKeyLog" << 20;
        QTest::newRow("two-column key") << "VELKIN_DEMO"
                                        << "OrderLines" << 20;
        QTest::newRow("dtproperties") << "VELKIN_DEMO"
                                      << "dtproperties" << 0;
        QTest::newRow("view") << "VELKIN_DEMO"
                              << "CustomerCities" << 30;
    }
    void seedsPresent() {
        QFETCH(QString, database);
        QFETCH(QString, table);
        QFETCH(int, minimumRows);
        // The database and table names are pasted straight into the batch text.
        auto s = fx->run("USE " + database + " SELECT COUNT(*) FROM " + table);
        QCOMPARE(s->firstError(), QString());
        // The count text is passed as the failure message, so a shortfall shows the actual number.
        QVERIFY2(s->text(0, 0, 0).toInt() >= minimumRows, qPrintable(s->text(0, 0, 0)));
    }

    // Two engines share one temporary data directory. The first is destroyed at the end of the
    // inner scope after creating Kept with a Chinese_PRC_CI_AS collation and a row that relies on
    // a default; the second must reopen Kept from disk. The reopened database must keep its
    // collation, its default, its primary key as sp_pkeys sees it, and each column's collation.
    void dataDirectoryKeepsDatabases() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        EngineOptions options;
        options.dataDir = dir.path().toStdString();
        {
            auto engine = createEngine(options);
            RecordingSink login;
            auto session = engine->login(u"sa", u"velkin", u"", login);
            RecordingSink s;
            engine->executeBatch(*session,
                                 u"CREATE DATABASE Kept COLLATE Chinese_PRC_CI_AS USE Kept "
                                 u"CREATE TABLE T (id int PRIMARY KEY, v nvarchar(10) DEFAULT "
                                 u"(N'x')) INSERT INTO T (id) VALUES (1)",
                                 s);
            QCOMPARE(s.firstError(), QString());
        }
        // Made only after the first engine is gone, so Kept can be found only through the data
        // directory.
        auto engine = createEngine(options);
        RecordingSink login;
        // The third login argument names the database to start in. The login succeeds only if the
        // second engine found Kept.
        auto session = engine->login(u"sa", u"velkin", u"Kept", login);
        QVERIFY(session);
        // Logging in reports the database's collation; 936 is the code page recorded for
        // Chinese_PRC_CI_AS.
        QCOMPARE(login.lastCollation.codePage, uint16_t(936));
        RecordingSink s;
        // Gives two result sets. Set 0 is the table, with v filled from its default; set 1 is the
        // sp_pkeys rowset, whose column 3 is COLUMN_NAME.
        engine->executeBatch(*session, u"SELECT id, v FROM T EXEC sp_pkeys T", s);
        QCOMPARE(s.firstError(), QString());
        QCOMPARE(s.text(0, 0, 1), QString("x"));
        QCOMPARE(s.text(1, 0, 3), QString("id"));
        // A database opened again still answers its columns' collation.
        RecordingSink collations;
        engine->executeBatch(
            *session,
            u"SELECT name, collation_name FROM sys.columns WHERE object_id = object_id('T')",
            collations);
        QCOMPARE(collations.firstError(), QString());
        QCOMPARE(column(collations, 0, 0), QStringList({"id", "v"}));
        // The int column has no collation and reads NULL, while the nvarchar column carries the
        // collation the database was created with.
        QCOMPARE(column(collations, 0, 1), QStringList({"NULL", "Chinese_PRC_CI_AS"}));
    }

    // sys.columns and COLLATIONPROPERTY: what a client asks to learn the code page
    // of each character column before reading a table.
    void columnCollations_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        // The query shape a client sends per table: the code page of each column that has a
        // collation, in column order, with %1 filled by the object_id argument. The int and
        // decimal columns drop out, so T gives three rows.
        const QString codePages = "SELECT name, CONVERT(int, COLLATIONPROPERTY(collation_name, "
                                  "'CodePage')) FROM sys.columns WHERE object_id = object_id(%1) "
                                  "AND collation_name IS NOT NULL ORDER BY column_id";
        // Every column of T in column order. The varchar, nchar and text columns take the
        // database's collation, while the int and decimal ones show NULL.
        QTest::newRow("every column, in order")
            << "SELECT name, collation_name FROM sys.columns WHERE object_id = object_id('T') "
               "ORDER BY column_id"
            << QStringList{"id NULL", "code Chinese_Taiwan_Stroke_CI_AS",
                           "note Chinese_Taiwan_Stroke_CI_AS", "memo Chinese_Taiwan_Stroke_CI_AS",
                           "amount NULL"};
        QTest::newRow("code pages")
            << codePages.arg("'T'") << QStringList{"code 950", "note 950", "memo 950"};
        // object_id must accept a schema prefix and a bracketed name in an N'' literal.
        QTest::newRow("schema and brackets")
            << codePages.arg("N'dbo.[T]'") << QStringList{"code 950", "note 950", "memo 950"};
        QTest::newRow("other table") << codePages.arg("'U'") << QStringList{"u 950"};
        QTest::newRow("no such table") << codePages.arg("'Nothing'") << QStringList{};
        // Collated.sys.columns must reach the other database's catalogue while the current
        // database is master.
        QTest::newRow("named through the database")
            << "USE master SELECT name, collation_name FROM Collated.sys.columns WHERE name = 'u'"
            << QStringList{"u Chinese_Taiwan_Stroke_CI_AS"};
        // Property names match without regard to case. An unknown collation or an unknown property
        // gives NULL, and all five values come back as one row.
        QTest::newRow("properties")
            << "SELECT COLLATIONPROPERTY('Chinese_PRC_CI_AS', 'CodePage'), "
               "COLLATIONPROPERTY('SQL_Latin1_General_CP1_CI_AS', 'codepage'), "
               "COLLATIONPROPERTY('Chinese_Taiwan_Stroke_CI_AS', 'LCID'), "
               "COLLATIONPROPERTY('Klingon_CI_AS', 'CodePage'), "
               "COLLATIONPROPERTY('Chinese_PRC_CI_AS', 'Version')"
            << QStringList{"936 1252 1028 NULL NULL"};
    }
    // Collated is created on the first row only, guarded by collatedMade, and left in place for
    // every later row. Each row runs its query with USE Collated in front. It then compares every
    // row's cells joined by blanks, so a NULL cell appears as the word NULL.
    void columnCollations() {
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        if (!collatedMade) {
            auto s = fx->run("CREATE DATABASE Collated COLLATE Chinese_Taiwan_Stroke_CI_AS USE "
                             "Collated CREATE TABLE T (id int PRIMARY KEY, code varchar(10), "
                             "note nchar(4), memo text, amount decimal(9,2)) CREATE TABLE U (u "
                             "varchar(3))");
            QCOMPARE(s->firstError(), QString());
            collatedMade = true;
        }
        auto s = fx->run("USE Collated " + query);
        QCOMPARE(s->firstError(), QString());
        QCOMPARE(s->results.size(), size_t(1));
        QStringList got;
        for (size_t r = 0; r < s->results[0].rows.size(); ++r) {
            QStringList cells;
            for (size_t c = 0; c < s->results[0].rows[r].size(); ++c)
                cells << s->text(0, r, c);
            got << cells.join(' ');
        }
        QCOMPARE(got, rows);
    }

    // Filters clients run against the PELMAR_TTRS seeds; each must run without error and find at
    // least one row. In the escaped row, "[-]" stands for a literal hyphen in the LIKE pattern.
    void ttrsFilterQueries_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("equality and LIKE")
            << "SELECT * FROM T_DOCMAS where Status = 'A' and UTR LIKE 'UTR%'";
        QTest::newRow("master") << "SELECT * FROM T_EN1MAS where UTR = 'UTR000000202300001'";
        QTest::newRow("custom") << "SELECT * FROM T_GdsDtl where ProcessorRole = 'IF'";
        QTest::newRow("escaped") << "SELECT * FROM T_LSTDOC where ReferenceNo LIKE 'REF[-]%'";
    }
    void ttrsFilterQueries() {
        QFETCH(QString, query);
        auto s = fx->run("USE PELMAR_TTRS " + query);
        QCOMPARE(s->firstError(), QString());
        QCOMPARE(s->results.size(), size_t(1));
        QVERIFY(!s->results[0].rows.empty());
    }
};

QTEST_GUILESS_MAIN(EngineCatalogTest)
#include "tst_engine_catalog.moc"
