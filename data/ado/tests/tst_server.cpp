// The ADO layer against the stand-in server: logging in and its failures, result
// sets with their base columns and national text, writing rows back, schema
// rowsets and commands.
#include "data/ado/Command.h"
#include "data/ado/Connection.h"
#include "data/ado/ConnectionString.h"
#include "data/ado/Recordset.h"
#include "data/odbc/Connection.h"
#include "data/odbc/Error.h"
#include "standin/launcher/StandinProcess.h"

#include <QStringList>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ado;

namespace {
// Convert between the UTF-16 strings of the ADO layer and QString.
QString q(const WideString& s) {
    return QString::fromStdU16String(s);
}
WideString w(const QString& s) {
    return s.toStdU16String();
}
// Renders a Variant for comparison: text as itself, int64 in decimal, null as "<null>". Any other
// type, such as bool or a decimal, gives "<?>", so the tests compare those through Variant
// equality instead.
QString text(const Variant& v) {
    if (v.is<WideString>())
        return q(v.get<WideString>());
    if (v.is<int64_t>())
        return QString::number(v.get<int64_t>());
    return v.isNull() ? "<null>" : "<?>";
}

// A loopback port that nothing listens on (bound, then released).
int unusedPort() {
    // sin_port is left at 0 by the brace initialiser, so the kernel picks a free loopback port on
    // bind. getsockname reads it back, and closing the socket frees it again.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // Converts the port from network byte order.
    return ntohs(a.sin_port);
}
} // namespace

class TestAdoServer : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinProcess> server_;

    // An empty source means the running server's data source. A different one points the login at
    // another address.
    WideString connectionString(const QString& database, const QString& password = "velkin",
                                const QString& source = {}) const {
        const QString ds =
            source.isEmpty() ? QString::fromStdString(server_->dataSource()) : source;
        return w("Provider=SQLOLEDB.1;Persist Security Info=True;Data Source=" + ds +
                 ";Initial Catalog=" + database + ";User ID=sa;Password=" + password);
    }

    std::unique_ptr<TADOConnection> connect(const QString& database) {
        auto c = std::make_unique<TADOConnection>();
        c->setConnectionString(connectionString(database));
        // A timeout of 10 keeps a failing open from waiting on the driver's own default.
        c->setConnectionTimeout(10);
        c->Open();
        return c;
    }

    std::shared_ptr<Recordset> open(TADOConnection& c, const WideString& sql,
                                    LockType lock = LockType::Optimistic) {
        auto rs = std::make_shared<Recordset>();
        // The lock type must be set before Open. Optimistic is the default here because the
        // write-back tests edit through these recordsets.
        rs->lockType = lock;
        rs->Open(sql, c);
        return rs;
    }

private slots:
    void initTestCase() {
        try {
            // The demo seed supplies the databases VELKIN_DEMO, PELMAR_GB and PELMAR_TTRS that the
            // later cases read. Every exception is turned into QFAIL so the run stops with a
            // message.
            server_ = std::make_unique<standin::StandinProcess>(
                std::vector<std::string>{"--seed", "demo"});
            auto c = connect("master");
            auto rs = c->Execute(u"SELECT 1");
            if (!rs->Active() || rs->RecordCount() != 1)
                QFAIL("the stand-in cannot answer SELECT 1");
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QString("the stand-in is not available: ") + e.what()));
        }
    }

    void opensAndClosesTellingClients() {
        TADOConnection c;
        QList<bool> told;
        // The callback records each change of state. The token is needed later to remove it.
        const int token = c.RegisterClient([&](TADOConnection&, bool on) { told << on; });
        c.setConnectionString(connectionString("master"));
        QVERIFY(!c.Connected());
        c.Open();
        QVERIFY(c.Connected());
        QCOMPARE(c.State(), ObjectState::Open);
        // The connection string cannot change while the connection is open.
        QVERIFY_THROWS_EXCEPTION(AdoError, c.setConnectionString(u"x=1"));
        c.Close();
        // The second Close does nothing and adds no second false to told.
        c.Close();
        QVERIFY(!c.Connected());
        QCOMPARE(told, (QList<bool>{true, false}));
        c.UnRegisterClient(token);
        // After UnRegisterClient, an open and a close tell nobody, so told keeps its two entries.
        c.Open();
        c.Close();
        QCOMPARE(told.size(), 2);
    }

    void loginFailuresCarryDriverText_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("refused") << "wrong" << true
                                 << "[FreeTDS][SQL Server]Login failed for user 'sa'.";
        QTest::newRow("nothing listening")
            << "velkin" << false
            << "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does "
               "not exist";
    }
    void loginFailuresCarryDriverText() {
        QFETCH(QString, password);
        QFETCH(bool, listening);
        QFETCH(QString, firstLine);
        TADOConnection c;
        c.setConnectionTimeout(10);
        c.setConnectionString(
            connectionString("master", password,
                             listening ? QString() : "127.0.0.1," + QString::number(unusedPort())));
        try {
            c.Open();
            QFAIL("logged in");
        } catch (const odbc::Error& e) {
            // Only the first line of the message is compared, and wideMessage must carry the same
            // text as what().
            QCOMPARE(QString(e.what()).split('\n').first(), firstLine);
            QCOMPARE(q(e.wideMessage()), QString(e.what()));
        }
        QVERIFY(!c.Connected());
    }

    // Logins and passwords with braces reach the server exactly, through the
    // real driver, whatever the braces' places.
    void bracesInLoginAndPassword_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("brace pair") << "sa"
                                    << "p{a}ss";
        // Each case puts braces or semicolons at a different place in the login or the password,
        // where an unquoted value would end early or break the quoting.
        QTest::newRow("lone closing brace") << "sa"
                                            << "pa}ss";
        QTest::newRow("only a closing brace") << "sa"
                                              << "}";
        QTest::newRow("braced whole") << "sa"
                                      << "{x}";
        QTest::newRow("semicolon and closing brace last") << "sa"
                                                          << "a;b}";
        QTest::newRow("semicolon inside braces") << "sa"
                                                 << "{a;b}c";
        QTest::newRow("login with braces") << "{u}s}er"
                                           << "}{";
        QTest::newRow("blanks at the ends") << "sa"
                                            << " p}w ";
        // No driver connection string carries "};": these go to SQLConnect apart.
        QTest::newRow("password holding };") << "sa"
                                             << "a};b";
        QTest::newRow("password of }; and ; only") << "sa"
                                                   << ";};;";
        QTest::newRow("login holding };") << "{x};"
                                          << "p};";
        QTest::newRow("Chinese beside };") << "\u7BA1\u7406};"
                                           << "\u5BC6};\u78BC ";
    }
    void bracesInLoginAndPassword() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        // Each case runs its own server that accepts only this login and password.
        standin::StandinProcess server(
            {"--user", login.toStdString(), "--password", password.toStdString()});
        // ConnectionString builds the text from separate values, so its quoting rules, not the
        // test, decide how the braces are written.
        ConnectionString cs;
        cs.set(u"Provider", u"SQLOLEDB.1");
        cs.set(u"Data Source", w(QString::fromStdString(server.dataSource())));
        cs.set(u"User ID", w(login));
        cs.set(u"Password", w(password));
        TADOConnection c;
        c.setConnectionTimeout(10);
        c.setConnectionString(cs.toString());
        c.Open();
        QVERIFY(c.Connected());
        // suser_sname() returns the login the server accepted, so it shows that the braces arrived
        // unchanged.
        QCOMPARE(text(c.Execute(u"SELECT suser_sname()")->Fields(0).Value()), login);
        c.Close();
        // One character less is still refused.
        cs.set(u"Password", w(password.chopped(1)));
        c.setConnectionString(cs.toString());
        QVERIFY_THROWS_EXCEPTION(odbc::Error, c.Open());
    }

    // A database whose name holds "};" is reached as well, with the values apart.
    void databaseHoldingBraceSemicolon() {
        auto admin = connect("master");
        admin->Execute(u"CREATE DATABASE [Odd};Db]");
        TADOConnection c;
        c.setConnectionTimeout(10);
        // The database name is wrapped in double quotes, so its ";" does not end the value.
        c.setConnectionString(connectionString("\"Odd};Db\""));
        c.Open();
        QCOMPARE(text(c.Execute(u"SELECT db_name()")->Fields(0).Value()), QString("Odd};Db"));
        c.Close();
        admin->Execute(u"DROP DATABASE [Odd};Db]");
    }

    void unknownProviderFails() {
        TADOConnection c;
        c.setConnectionString(u"Provider=MSDASQL;Data Source=x");
        // An unknown provider throws AdoError, not an odbc::Error.
        QVERIFY_THROWS_EXCEPTION(AdoError, c.Open());
    }

    void useSwitchesDatabaseForWhatFollows() {
        auto c = connect("master");
        // USE inside the batch switches the database, and the rows of the SELECT that follows
        // still come back: 30 customers, with "Alvarez" first by CustomerID.
        auto rs = open(*c, u"Use VELKIN_DEMO SELECT Name FROM Customers ORDER BY CustomerID");
        QVERIFY(rs->Active());
        QCOMPARE(rs->RecordCount(), int64_t(30));
        QCOMPARE(text(rs->Fields(u"name").Value()), QString("Alvarez"));
        // The switch outlasts the batch: the driver's current catalog reports VELKIN_DEMO, and the
        // unqualified NoKeyLog below is found there.
        QCOMPARE(q(c->odbcConnection().currentCatalog()).toUpper(), QString("VELKIN_DEMO"));
        auto next = open(*c, u"SELECT COUNT(*) FROM NoKeyLog");
        QCOMPARE(text(next->Fields(0).Value()), QString("27"));
    }

    void nationalTextArrivesWhole_data() {
        QTest::addColumn<QString>("sql");
        // Column 0 is a varchar in a GBK database and column 1 an nvarchar of the same text. The
        // second case converts on the server instead.
        QTest::newRow("GBK varchar vs nvarchar")
            << "SELECT GoodsName, NameU FROM PELMAR_GB.dbo.T_GOODS ORDER BY GoodsID";
        QTest::newRow("GBK varchar cast on the server")
            << "SELECT CAST(GoodsName AS nvarchar(40)), NameU FROM PELMAR_GB.dbo.T_GOODS";
    }
    void nationalTextArrivesWhole() {
        QFETCH(QString, sql);
        auto c = connect("master");
        auto rs = open(*c, w(sql), LockType::ReadOnly);
        QVERIFY(rs->RecordCount() > 0);
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString narrow = text(rs->Fields(0).Value());
            // Both columns must decode to the same text. A first character at or above U+4E00, in
            // the CJK block, shows the bytes were decoded as characters and not passed through one
            // by one.
            QCOMPARE(narrow, text(rs->Fields(1).Value()));
            QVERIFY(narrow.size() >= 2);
            QVERIFY2(narrow.at(0).unicode() >= 0x4E00, qPrintable(narrow));
        }
    }

    void big5TextFromTraditionalDatabase() {
        auto c = connect("PELMAR_TTRS");
        // The titles are compared whole against the list, so any wrong decoding of a single
        // character fails the check.
        auto rs = open(*c, u"SELECT DocTitle, Memo FROM T_DOCMAS WHERE DocTitle IS NOT NULL",
                       LockType::ReadOnly);
        QVERIFY(rs->RecordCount() > 0);
        const QStringList titles = {"貨物進口報單", "電子文件",   "報關行確認", "海關放行通知",
                                    "貿易商申報",   "高雄港轉運", "台北市出口", "錯誤訊息回覆"};
        int memos = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            QVERIFY2(titles.contains(text(rs->Fields(u"DocTitle").Value())),
                     qPrintable(text(rs->Fields(u"DocTitle").Value())));
            const Variant memo = rs->Fields(u"Memo").Value();
            if (memo.is<WideString>()) {
                // ntext arrives whole, with both scripts intact.
                const QString m = text(memo);
                QVERIFY(m.startsWith("本文件為電子資料交換之測試備註"));
                // Over 4000 characters, with the Chinese start and the English end both intact,
                // proves the long ntext value was read in full.
                QVERIFY(m.size() > 4000);
                QVERIFY(m.endsWith("This memo line repeats to make a long value. "));
                ++memos;
            }
        }
        // At least one row must carry a non-null Memo, or the ntext checks above never ran.
        QVERIFY(memos > 0);
    }

    void baseColumnsOfAResult() {
        auto c = connect("VELKIN_DEMO");
        // An alias, a renamed column and a computed expression over one table.
        auto rs = open(*c, u"SELECT CustomerID, Name AS CustName, Balance * 2 AS Twice FROM "
                           u"Customers");
        Field name = rs->Fields(u"CustName");
        // The base properties name the table column behind the alias CustName: its column, table,
        // schema and catalog.
        QCOMPARE(text(name.Property(u"BaseColumnName")), QString("Name"));
        QCOMPARE(text(name.Property(u"BaseTableName")), QString("Customers"));
        QCOMPARE(text(name.Property(u"BaseSchemaName")), QString("dbo"));
        QCOMPARE(text(name.Property(u"BaseCatalogName")).toUpper(), QString("VELKIN_DEMO"));
        // The computed column has no base table, so the property is null.
        QVERIFY(rs->Fields(u"Twice").Property(u"BaseTableName").isNull());
        // The identity column reports ISAUTOINCREMENT as true.
        QVERIFY(rs->Fields(u"CustomerID").Property(u"ISAUTOINCREMENT") == Variant(true));
        QCOMPARE(rs->Fields(u"CustName").Type(), DataType::VarChar);
        QCOMPARE(rs->Fields(u"CustName").DefinedSize(), int64_t(40));
        QVERIFY(rs->ActiveConnection() == c.get());
    }

    void longTextArrivesWhole() {
        auto c = connect("VELKIN_DEMO");
        // "0123456789" repeated 10000 times is 100000 characters, sent as one literal in the
        // UPDATE.
        const QString big = QString("0123456789").repeated(10000);
        auto n = c->Execute(w("UPDATE Customers SET Notes = '" + big + "' WHERE CustomerID = 7"));
        auto rs = open(*c, u"SELECT Notes FROM Customers WHERE CustomerID = 7");
        // The length read back must match all 100000 characters.
        QCOMPARE(text(rs->Fields(0).Value()).size(), big.size());
    }

    void changedRowIsWrittenAndReadBack() {
        auto c = connect("VELKIN_DEMO");
        auto rs = open(*c, u"SELECT CustomerID, Name, City FROM Customers ORDER BY CustomerID");
        // Moves to customer 3 before the edit, so Update writes that row.
        rs->Find(u"CustomerID = 3");
        rs->Fields(u"City").setValue(u"Genève");
        rs->Update();
        QCOMPARE(text(rs->Fields(u"City").Value()), QString("Genève"));

        rs->AddNew();
        // CustomerID is not set, so the server assigns it. With 30 seeded customers, the new ID
        // must come out above 30.
        rs->Fields(u"Name").setValue(u"Newcomer");
        rs->Update();
        const Variant id = rs->Fields(u"CustomerID").Value();
        QVERIFY(id.is<int64_t>() && id.get<int64_t>() > 30);

        // A second connection checks what the server really holds, not the recordset's own copy.
        auto other = connect("VELKIN_DEMO");
        auto check = open(*other, u"SELECT City FROM Customers WHERE CustomerID = 3");
        QCOMPARE(text(check->Fields(0).Value()), QString("Genève"));
        auto added =
            open(*other, w("SELECT Name, Status FROM Customers WHERE CustomerID = " + text(id)));
        QCOMPARE(added->RecordCount(), int64_t(1));
        // Status was never set, so the row carries the column's default, "A".
        QCOMPARE(text(added->Fields(u"Status").Value()), QString("A")); // the column default

        // Delete removes the added row on the server as well.
        rs->Delete();
        auto gone = open(*other, w("SELECT Name FROM Customers WHERE CustomerID = " + text(id)));
        QCOMPARE(gone->RecordCount(), int64_t(0));
    }

    void keylessUpdateTouchingTwoRowsIsRolledBack() {
        auto c = connect("VELKIN_DEMO");
        // NoKeyLog has no key, so an update must find its row through the values read.
        auto rs = open(*c, u"SELECT * FROM NoKeyLog");
        rs->Find(u"Message = 'Event duplicated'");
        QVERIFY(!rs->Eof());
        rs->Fields(u"Message").setValue(u"changed");
        try {
            // Two rows hold "Event duplicated", so the write would touch both of them. It is
            // refused, and the change on the server is rolled back.
            rs->Update();
            QFAIL("two rows changed");
        } catch (const AdoError& e) {
            QVERIFY2(QString(e.what()).contains("Too many rows"), e.what());
        }
        // The refused change stays pending, and the second connection still sees two matching
        // rows.
        QCOMPARE(rs->editMode(), EditMode::InProgress); // the change stays pending
        auto other = connect("VELKIN_DEMO");
        auto check =
            open(*other, u"SELECT COUNT(*) FROM NoKeyLog WHERE Message = 'Event duplicated'");
        QCOMPARE(text(check->Fields(0).Value()), QString("2"));
        // A keyless row that is unique is written through its original values.
        rs->CancelUpdate();
        // The clone starts on the first row, so its bookmark makes the search begin at the top
        // wherever rs stands.
        rs->Find(u"Message = 'Event 1 done'", 0, SearchDirection::Forward, rs->Clone()->bookmark());
        QVERIFY(!rs->Eof());
        rs->Fields(u"Severity").setValue(int64_t{3});
        // This message matches a single row, so the update goes through and the other connection
        // reads the 3.
        rs->Update();
        auto again = open(*other, u"SELECT Severity FROM NoKeyLog WHERE Message = 'Event 1 done'");
        QCOMPARE(text(again->Fields(0).Value()), QString("3"));
    }

    // Another connection changes the row between the read and the write. A change
    // of a column that was edited is refused and the edit stays pending; changes
    // of other columns, and of columns that cannot be compared, do not stand in
    // the way.
    void changeOverAnotherConnectionsChange_data() {
        QTest::addColumn<int>("customer");
        QTest::addColumn<QString>("before"); // set before the row is read
        QTest::addColumn<QString>("theirs"); // set by the other connection
        QTest::addColumn<QString>("edited"); // the column edited here
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("stored"); // what the server holds afterwards
        // Customer 11: its City was X when read and Theirs at the write. Since the edited column
        // changed in between, the write is refused and Theirs stays.
        QTest::newRow("the edited value changed") << 11 << "City = 'X'"
                                                  << "City = 'Theirs'"
                                                  << "City" << true << "Theirs";
        // A null that was filled in counts as a change too.
        QTest::newRow("the edited null value filled") << 12 << "City = NULL"
                                                      << "City = 'Theirs'"
                                                      << "City" << true << "Theirs";
        QTest::newRow("the edited value emptied") << 13 << "City = 'X'"
                                                  << "City = NULL"
                                                  << "City" << true << "<null>";
        // Only Name changed under the edit of City, so the write goes through and City holds Mine.
        QTest::newRow("another column changed") << 14 << "City = 'X'"
                                                << "Name = 'Theirs'"
                                                << "City" << false << "Mine";
        // Notes is a text column that cannot be compared, so the other connection's change does
        // not stop the write.
        QTest::newRow("the edited text column changed") << 15 << "Notes = 'X'"
                                                        << "Notes = 'Theirs'"
                                                        << "Notes" << false << "Mine";
    }
    void changeOverAnotherConnectionsChange() {
        QFETCH(int, customer);
        QFETCH(QString, before);
        QFETCH(QString, theirs);
        QFETCH(QString, edited);
        QFETCH(bool, refused);
        QFETCH(QString, stored);
        const QString where = " WHERE CustomerID = " + QString::number(customer);
        auto other = connect("VELKIN_DEMO");
        // Sets the starting value before the row is read, so every case begins from a known value.
        other->Execute(w("UPDATE Customers SET " + before + where));
        auto c = connect("VELKIN_DEMO");
        auto rs = open(*c, w("SELECT CustomerID, Name, City, Notes FROM Customers" + where));
        QCOMPARE(rs->RecordCount(), int64_t(1));
        // The other connection's change falls between the read and the write.
        other->Execute(w("UPDATE Customers SET " + theirs + where));

        rs->Fields(w(edited)).setValue(u"Mine");
        if (refused) {
            try {
                rs->Update();
                QFAIL("written over the other connection's change");
            } catch (const AdoError& e) {
                QCOMPARE(QString(e.what()), QString("Row cannot be located for updating. Some "
                                                    "values may have been changed since it "
                                                    "was last read."));
            }
            // A refused write keeps the edit pending with the value "Mine".
            QCOMPARE(rs->editMode(), EditMode::InProgress);
            QCOMPARE(text(rs->Fields(w(edited)).Value()), QString("Mine"));
        } else {
            rs->Update();
        }
        // Reads back through the other connection what the server finally holds.
        auto check = open(*other, w("SELECT " + edited + " FROM Customers" + where));
        QCOMPARE(text(check->Fields(0).Value()), stored);
    }

    void indexSchema_data() {
        QTest::addColumn<QString>("table");
        QTest::newRow("bare name") << "OrderLines";
        // A table dataset's command text, as the table list quotes it.
        QTest::newRow("bracketed name") << "[OrderLines]";
    }
    void indexSchema() {
        QFETCH(QString, table);
        auto c = connect("VELKIN_DEMO");
        // The fifth restriction is the table name. The first four, left null, do not restrict.
        auto rs = c->OpenSchema(Schema::Indexes,
                                {Variant(), Variant(), Variant(), Variant(), Variant(w(table))});
        rs->setFilter(u"INDEX_NAME = 'PK_OrderLines'");
        // The primary key of OrderLines covers two columns, so two schema rows.
        QCOMPARE(rs->RecordCount(), int64_t(2));
        QVERIFY(rs->Fields(u"PRIMARY_KEY").Value() == Variant(true));
        QVERIFY(rs->Fields(u"UNIQUE").Value() == Variant(true));
        // Sorting by ORDINAL_POSITION puts the key's first column, OrderNo, first.
        rs->setSort(u"ORDINAL_POSITION");
        QCOMPARE(text(rs->Fields(u"COLUMN_NAME").Value()), QString("OrderNo"));
        rs->setFilter(u"INDEX_NAME = 'IX_OrderLines_Product'");
        QCOMPARE(rs->RecordCount(), int64_t(1));
        QVERIFY(rs->Fields(u"PRIMARY_KEY").Value() == Variant(false));
        QVERIFY(rs->Fields(u"UNIQUE").Value() == Variant(false));
        QVERIFY(rs->Fields(u"AUTO_UPDATE").Value() == Variant(true));
    }

    void seekByIndexName() {
        auto c = connect("VELKIN_DEMO");
        // The select lists the columns in a different order from the key.
        auto rs = open(*c, u"SELECT Product, [LineNo], OrderNo FROM OrderLines");
        rs->setIndex(u"PK_OrderLines");
        QVERIFY(rs->SupportsSeek());
        // The key values follow the index's own column order, OrderNo then LineNo, whatever the
        // order of the select.
        rs->Seek({Variant(int64_t{1003}), Variant(int64_t{2})});
        QVERIFY(!rs->Eof());
        QCOMPARE(text(rs->Fields(u"OrderNo").Value()), QString("1003"));
        QCOMPARE(text(rs->Fields(u"LineNo").Value()), QString("2"));
        // An index name the table lacks throws.
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->setIndex(u"IX_Nope"));
    }

    void columnSchema() {
        auto c = connect("VELKIN_DEMO");
        auto rs = c->OpenSchema(Schema::Columns,
                                {Variant(u"VELKIN_DEMO"), Variant(u"dbo"), Variant(u"Customers")});
        rs->Find(u"COLUMN_NAME = 'Balance'");
        QVERIFY(!rs->Eof());
        QVERIFY(rs->Fields(u"COLUMN_HASDEFAULT").Value() == Variant(true));
        // The default is reported as the server stores it, with its parentheses.
        QCOMPARE(text(rs->Fields(u"COLUMN_DEFAULT").Value()), QString("((0))"));
        QVERIFY(rs->Fields(u"IS_NULLABLE").Value() == Variant(false));
        rs->MoveFirst();
        rs->Find(u"COLUMN_NAME = 'City'");
        QVERIFY(rs->Fields(u"IS_NULLABLE").Value() == Variant(true));
        QVERIFY(rs->Fields(u"COLUMN_HASDEFAULT").Value() == Variant(false));
    }

    // The database is named to the driver only when it is not the current one,
    // and a table of another database is still found there.
    void columnSchemaOfEitherDatabase_data() {
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("reported");
        QTest::newRow("current, named") << "VELKIN_DEMO"
                                        << "Customers"
                                        << "Balance"
                                        << "VELKIN_DEMO";
        // The catalog name is matched without regard to case, yet it is reported as VELKIN_DEMO.
        QTest::newRow("current, other case") << "velkin_demo"
                                             << "Customers"
                                             << "Balance"
                                             << "VELKIN_DEMO";
        QTest::newRow("current, not named") << ""
                                            << "Customers"
                                            << "Balance"
                                            << "VELKIN_DEMO";
        // A table of another database is still found, and its own catalog is reported.
        QTest::newRow("another database") << "PELMAR_GB"
                                          << "T_GOODS"
                                          << "GoodsName"
                                          << "PELMAR_GB";
    }
    void columnSchemaOfEitherDatabase() {
        QFETCH(QString, catalog);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, reported);
        auto c = connect("VELKIN_DEMO");
        auto rs =
            c->OpenSchema(Schema::Columns, {catalog.isEmpty() ? Variant() : Variant(w(catalog)),
                                            Variant(u"dbo"), Variant(w(table))});
        rs->Find(w("COLUMN_NAME = '" + column + "'"));
        QVERIFY(!rs->Eof());
        QCOMPARE(text(rs->Fields(u"TABLE_CATALOG").Value()), reported);
        // Looking up another database does not change the connection's current database.
        QCOMPARE(q(c->odbcConnection().currentCatalog()), QString("VELKIN_DEMO"));
    }

    void commandResults() {
        auto c = connect("VELKIN_DEMO");
        TADOCommand cmd;
        cmd.Connection = c.get();
        // Qty = Qty touches every line of order 1004 without changing it, so the count equals the
        // lines of that order.
        cmd.setCommandText(u"UPDATE OrderLines SET Qty = Qty WHERE OrderNo = 1004");
        int64_t affected = 0;
        auto none = cmd.Execute(&affected);
        // A command that returns no rows still gives a recordset, but it is closed.
        QCOMPARE(none->State(), ObjectState::Closed);
        QVERIFY(affected > 0);
        cmd.setCommandText(u"SELECT Product FROM OrderLines WHERE OrderNo = 1004");
        auto rows = cmd.Execute();
        QCOMPARE(rows->State(), ObjectState::Open);
        // The SELECT of the same order returns as many rows as the UPDATE touched.
        QCOMPARE(rows->RecordCount(), affected);
        cmd.setCommandText(u"SELECT * FROM nosuch");
        // A failing command throws the driver's error carrying the server's text.
        try {
            cmd.Execute();
            QFAIL("ran");
        } catch (const odbc::Error& e) {
            QVERIFY2(QString(e.what()).contains("Invalid object name 'nosuch'."), e.what());
        }
    }

    void connectionClosedUnderOpenRecordset() {
        auto c = connect("VELKIN_DEMO");
        auto rs = open(*c, u"SELECT CustomerID, City FROM Customers");
        // The rows are already held in memory, so they stay readable after the connection closes.
        c->Close();
        QCOMPARE(rs->RecordCount(), int64_t(30));
        rs->Fields(u"City").setValue(u"x");
        // Writing back needs the connection, so Update throws. CancelUpdate drops the pending
        // change.
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->Update());
        rs->CancelUpdate();
        c.reset();
        // Once the connection object is gone, the recordset reports no connection and cannot
        // requery.
        QVERIFY(rs->ActiveConnection() == nullptr);
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->Requery());
    }

    void requeryKeepsSortAndFilterAndSeesNewRows() {
        auto c = connect("VELKIN_DEMO");
        auto rs = open(*c, u"SELECT OrderNo, [LineNo], Qty FROM OrderLines");
        rs->setSort(u"Qty DESC");
        rs->setFilter(u"OrderNo = 1001");
        const int64_t before = rs->RecordCount();
        QVERIFY(before > 0);
        auto other = connect("VELKIN_DEMO");
        // The other connection adds one line to order 1001 with Qty 99.
        auto inserted = other->Execute(u"INSERT INTO OrderLines (OrderNo, [LineNo], Product, Qty) "
                                       u"VALUES (1001, 9, 'Widget', 99)");
        QCOMPARE(inserted->State(), ObjectState::Closed);
        // Requery reads the rows again and applies the sort and filter again. The current row is
        // then the first under Qty DESC, which the test expects to be the new 99.
        rs->Requery();
        QCOMPARE(rs->RecordCount(), before + 1);
        QCOMPARE(text(rs->Fields(u"Qty").Value()), QString("99"));
        QCOMPARE(q(rs->Filter()), QString("OrderNo = 1001"));
        QCOMPARE(q(rs->Sort()), QString("Qty DESC"));
    }

    // Stops the server after every case has run.
    void cleanupTestCase() { server_.reset(); }
};

QTEST_GUILESS_MAIN(TestAdoServer)
#include "tst_server.moc"
