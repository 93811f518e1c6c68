// The char and varchar columns of a table read as their code page's bytes and
// converted here: which columns get a code page (from the catalogue, for plain
// columns of the table only), that the reader then hands over the bytes, and that
// every value reads the same as when the driver converts it.
#include "data/ado/ColumnCodePages.h"
#include "data/ado/Connection.h"
#include "data/ado/Recordset.h"
#include "data/ado/ValueText.h"
#include "data/odbc/BlockReader.h"
#include "data/odbc/Statement.h"
#include "standin/launcher/StandinProcess.h"

#include <QTest>

#include <sqlext.h>

using namespace ado;
using detail::ColumnCodePage;

Q_DECLARE_METATYPE(Recordset::AssumedSource)
Q_DECLARE_METATYPE(std::vector<odbc::ColumnDescription>)

namespace {

odbc::ColumnDescription described(const char16_t* name, SQLSMALLINT type,
                                  const char16_t* baseTable = u"",
                                  const char16_t* baseColumn = u"") {
    odbc::ColumnDescription d;
    d.name = name;
    d.sqlType = type;
    d.size = 10;
    d.baseTable = baseTable;
    d.baseColumn = baseColumn;
    return d;
}

QString codePagesOf(const std::vector<odbc::ColumnDescription>& columns) {
    QStringList out;
    for (const auto& c : columns)
        out << QString::number(c.codePage);
    return out.join(' ');
}

// The values every table below holds, one row each (id 1, 2, ...), as inserted.
struct Database {
    const char* name;
    const char* collation;
    std::vector<WideString> values;
};

const Database kDatabases[] = {
    {"CP_BIG5",
     "Chinese_Taiwan_Stroke_CI_AS",
     {u"abc", u"\u4E2D\u6587", u"x\u81FA\u7063 y", u"", u"tab\there"}},
    {"CP_GBK",
     "Chinese_PRC_CI_AS",
     {u"abc", u"\u7B80\u4F53\u4E2D\u6587", u"\u20AC5 \u00B7", u"", u"end "}},
    {"CP_LATIN",
     "SQL_Latin1_General_CP1_CI_AS",
     {u"abc", u"caf\u00E9", u"\u20AC5 \u00FF", u"", u"\u0152uvre"}},
};

WideString wide(const char* s) {
    return WideString(s, s + std::strlen(s));
}

} // namespace

class TestCodePages : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinProcess> server_;

    std::unique_ptr<TADOConnection> connect(const char* database) {
        auto c = std::make_unique<TADOConnection>();
        c->setConnectionString((QString("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial "
                                        "Catalog=%2;User ID=sa;Password=velkin")
                                    .arg(server_->port())
                                    .arg(database))
                                   .toStdU16String());
        c->Open();
        return c;
    }

private slots:
    void initTestCase() {
        server_ = std::make_unique<standin::StandinProcess>(std::vector<std::string>{});
        auto master = connect("master");
        for (const Database& db : kDatabases) {
            master->Execute(u"CREATE DATABASE " + wide(db.name) + u" COLLATE " +
                            wide(db.collation));
            auto c = connect(db.name);
            // T_CODED is read in blocks; T_LONG, with a long column, row by row.
            c->Execute(u"CREATE TABLE T_CODED (id int PRIMARY KEY, v varchar(20) NULL, "
                       u"c char(12) NULL, n nvarchar(20) NULL)");
            c->Execute(u"CREATE TABLE T_LONG (id int PRIMARY KEY, v varchar(20) NULL, "
                       u"c char(12) NULL, n nvarchar(20) NULL, memo text NULL)");
            int id = 0;
            for (const WideString& v : db.values) {
                const WideString literal = u"N'" + v + u"'";
                const WideString row = u"(" + wide(std::to_string(++id).c_str()) + u", " + literal +
                                       u", " + literal + u", " + literal;
                c->Execute(u"INSERT INTO T_CODED VALUES " + row + u")");
                c->Execute(u"INSERT INTO T_LONG VALUES " + row + u", 'm')");
            }
            c->Execute(u"INSERT INTO T_CODED VALUES (99, NULL, NULL, NULL)");
            c->Execute(u"INSERT INTO T_LONG VALUES (99, NULL, NULL, NULL, NULL)");
        }
    }
    void cleanupTestCase() { server_.reset(); }

    // Which described columns are plain columns of the table, and so take the
    // code page the catalogue gave for their name.
    void plainColumnsOfTheTableGetTheirCodePage_data() {
        QTest::addColumn<Recordset::AssumedSource>("source");
        QTest::addColumn<std::vector<odbc::ColumnDescription>>("columns");
        QTest::addColumn<QString>("codePages");
        const std::vector<odbc::ColumnDescription> plain = {
            described(u"Code", SQL_VARCHAR), described(u"Name", SQL_WVARCHAR),
            described(u"Flag", SQL_CHAR), described(u"Id", SQL_INTEGER),
            described(u"Other", SQL_VARCHAR)};
        QTest::newRow("every column of the table by name")
            << Recordset::AssumedSource{u"T", true, {}} << plain << "950 0 936 0 0";
        QTest::newRow("the table named with schema and brackets")
            << Recordset::AssumedSource{u"dbo.[T]", true, {}} << plain << "950 0 936 0 0";
        QTest::newRow("only the columns listed, by their table name")
            << Recordset::AssumedSource{u"T", false, {{0, u"code"}, {4, u"Flag"}}} << plain
            << "950 0 0 0 936";
        QTest::newRow("browse information: this table's columns only")
            << Recordset::AssumedSource{u"T", false, {}}
            << std::vector<odbc::ColumnDescription>{described(u"A", SQL_VARCHAR, u"T", u"Code"),
                                                    described(u"B", SQL_VARCHAR, u"dbo.T", u"Flag"),
                                                    described(u"Code", SQL_VARCHAR, u"U", u"Code"),
                                                    described(u"Flag", SQL_VARCHAR)}
            << "950 936 0 0";
        QTest::newRow("a name that differs only in case, twice in the table")
            << Recordset::AssumedSource{u"T", true, {}}
            << std::vector<odbc::ColumnDescription>{described(u"dup", SQL_VARCHAR),
                                                    described(u"Dup", SQL_VARCHAR),
                                                    described(u"DUP", SQL_VARCHAR)}
            << "1252 437 0";
    }
    void plainColumnsOfTheTableGetTheirCodePage() {
        QFETCH(Recordset::AssumedSource, source);
        QFETCH(std::vector<odbc::ColumnDescription>, columns);
        QFETCH(QString, codePages);
        const std::vector<ColumnCodePage> catalogue = {
            {u"Code", 950}, {u"Flag", 936}, {u"dup", 1252}, {u"Dup", 437}};
        detail::ApplyColumnCodePages(catalogue, source, columns);
        QCOMPARE(codePagesOf(columns), codePages);
    }

    // The catalogue's answer for the char and varchar columns of a table; none for
    // a table it does not know or one of another database.
    void catalogueNamesTheCodePages_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Big5") << "CP_BIG5"
                              << "T_CODED"
                              << "v 950, c 950, n 950";
        QTest::newRow("GBK, bracketed") << "CP_GBK"
                                        << "[T_CODED]"
                                        << "v 936, c 936, n 936";
        QTest::newRow("Latin, with schema") << "CP_LATIN"
                                            << "dbo.T_LONG"
                                            << "v 1252, c 1252, n 1252, memo 1252";
        QTest::newRow("no such table") << "CP_BIG5"
                                       << "T_NONE"
                                       << "";
        QTest::newRow("another database") << "CP_GBK"
                                          << "CP_BIG5.dbo.T_CODED"
                                          << "";
        QTest::newRow("not a table name") << "CP_BIG5"
                                          << "T_CODED x"
                                          << "";
    }
    void catalogueNamesTheCodePages() {
        QFETCH(QString, database);
        QFETCH(QString, table);
        QFETCH(QString, expected);
        auto c = connect(database.toLatin1().constData());
        QStringList got;
        for (const ColumnCodePage& column :
             detail::QueryColumnCodePages(table.toStdU16String(), c->odbcConnection()))
            got << QString::fromStdU16String(column.column) + " " +
                       QString::number(column.codePage);
        QCOMPARE(got.join(", "), expected);
    }

    // With a code page the reader hands over a varchar column's bytes as the
    // server sent them, in blocks and row by row (a long column in the result),
    // and so a text column's too.
    void codedColumnArrivesAsItsBytes_data() {
        QTest::addColumn<QString>("select");
        QTest::addColumn<bool>("inBlocks");
        QTest::newRow("in blocks") << "SELECT v FROM T_CODED WHERE id = 2" << true;
        QTest::newRow("row by row") << "SELECT v, memo FROM T_LONG WHERE id = 2" << false;
        QTest::newRow("text column") << "SELECT memo, v FROM T_LONG WHERE id = 2" << false;
    }
    void codedColumnArrivesAsItsBytes() {
        QFETCH(QString, select);
        QFETCH(bool, inBlocks);
        auto c = connect("CP_BIG5");
        c->Execute(u"UPDATE T_LONG SET memo = v");
        odbc::Statement st(c->odbcConnection());
        st.execute(select.toStdU16String());
        std::vector<odbc::ColumnDescription> columns;
        for (int i = 1; i <= st.columnCount(); ++i) {
            columns.push_back(st.describe(i));
            columns.back().codePage = 950;
        }
        odbc::BlockReader reader(st, columns);
        QCOMPARE(reader.blockMode(), inBlocks);
        QVERIFY(reader.next());
        for (int i = 0; i < st.columnCount(); ++i) {
            QCOMPARE(reader.kind(i), odbc::BlockReader::Kind::CodedText);
            QCOMPARE(reader.codePage(i), 950u);
            const auto bytes = reader.bytesValue(i);
            QCOMPARE(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                     (std::vector<uint8_t>{0xA4, 0xA4, 0xA4, 0xE5}));
        }
        QVERIFY(!reader.next());
    }

    // Every value reads as inserted, whichever way the table is opened: by its
    // name, or through a select of its columns (as the datasets open one); in
    // blocks, and row by row (T_LONG opened by name brings its text column). The
    // euro sign is 0x80 in Windows' 936 table, a byte the driver's GBK lacks.
    void valuesReadAsInserted_data() {
        QTest::addColumn<int>("database");
        QTest::addColumn<QString>("table");
        for (int d = 0; d < 3; ++d)
            for (const char* table : {"T_CODED", "T_LONG"})
                QTest::addRow("%s %s", kDatabases[d].name, table) << d << table;
    }
    void valuesReadAsInserted() {
        QFETCH(int, database);
        QFETCH(QString, table);
        const Database& db = kDatabases[database];
        auto c = connect(db.name);
        const WideString name = table.toStdU16String();
        const WideString select = u"SELECT id, v, c, n FROM " + name + u" ORDER BY id";

        Recordset byName;
        byName.Open(name, *c, CommandType::Table);
        Recordset listed;
        listed.assumedSource = {name, false, {{0, u"id"}, {1, u"v"}, {2, u"c"}, {3, u"n"}}};
        listed.Open(select, *c);

        for (Recordset* rs : {&byName, &listed}) {
            QCOMPARE(rs->RecordCount(), int64_t(db.values.size() + 1));
            for (size_t row = 0; row < db.values.size(); ++row) {
                const WideString& value = db.values[row];
                QCOMPARE(textOf(rs->ValueAt(int64_t(row), 1)), value);
                // char(12) is filled with blanks to its bytes in the code page.
                const WideString filled = textOf(rs->ValueAt(int64_t(row), 2));
                QVERIFY(filled.starts_with(value));
                QVERIFY(filled.find_first_not_of(u' ', value.size()) == WideString::npos);
                QCOMPARE(textOf(rs->ValueAt(int64_t(row), 3)), value);
            }
            const int64_t nulls = int64_t(db.values.size());
            QVERIFY(rs->ValueAt(nulls, 1).isNull());
            QVERIFY(rs->ValueAt(nulls, 2).isNull());
        }
    }

    // A value changed where the driver's table and the server's differ: the write
    // finds its row by the value as the server holds it.
    void valueTheDriverWouldMisreadIsWrittenBack() {
        auto c = connect("CP_GBK");
        Recordset rs;
        rs.Open(u"T_CODED", *c, CommandType::Table);
        rs.Find(u"id = 3");
        QCOMPARE(textOf(rs.Fields(u"v").Value()), WideString(u"\u20AC5 \u00B7"));
        rs.Fields(u"v").setValue(u"\u20AC6");
        rs.Update();
        Recordset check;
        check.Open(u"SELECT CONVERT(nvarchar(20), v) FROM T_CODED WHERE id = 3", *c);
        QCOMPARE(textOf(check.ValueAt(0, 0)), WideString(u"\u20AC6"));
        c->Execute(u"UPDATE T_CODED SET v = N'\u20AC5 \u00B7' WHERE id = 3");
    }
};

QTEST_GUILESS_MAIN(TestCodePages)
#include "tst_codepages.moc"
