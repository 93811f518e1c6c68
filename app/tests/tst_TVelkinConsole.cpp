// The SQL console's report of what the server said: after an Execute the first
// line stays "SQL command run success." and the server's informational messages
// and each statement's count follow in order; after a failed Search or Execute
// every record of the failed batch is listed.
#include "WindowTestSupport.h"
#include "app/ConsoleReport.h"
#include "app/DataObjects.h"
#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "standin/launcher/StandinProcess.h"
#include "ui/Cmn_Modules.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// A window connected to the server, with recorded boxes.
class ConsoleFixture {
public:
    // The constructor connects right away, so each test starts connected; boxes from the connect
    // are then cleared so that only a test's own boxes are counted.
    explicit ConsoleFixture(const standin::StandinProcess& server) {
        settings.writeRegistry(settings.folder());
        settings.writeSettings({server.host(), std::to_string(server.port()), "sa", "velkin", ""});
        window = std::make_unique<TVelkin>();
        window->show();
        Control<QPushButton>(*window, "btnConnect")->click();
        dialogs.boxes.clear();
    }
    ~ConsoleFixture() { window->close(); }

    QString run(const char* button, const QString& text) {
        RunConsole(*window, button, text);
        // The memo's plain text is returned after the run, so a test can compare it line by line.
        return Control<QPlainTextEdit>(*window, "SQLResultMemo")->toPlainText();
    }
    bool memoShown() { return !Control<QPlainTextEdit>(*window, "SQLResultMemo")->isHidden(); }

    platform::RecordingDialogs dialogs;
    SettingsFixture settings;
    std::unique_ptr<TVelkin> window;
};

// Success and Failed are the first line of every report; Driver is the prefix the driver puts
// before each record.
const QString Success = "SQL command run success.";
const QString Failed = "SQL command run failed.";
const QString Driver = "[FreeTDS][SQL Server]";

} // namespace

class TestTVelkinConsole : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinProcess> server_;

private slots:
    // This server is started without the demo seed, so the batch rows below first need the
    // CONSOLE_SAID database, created here once through the console.
    void initTestCase() {
        Cmn_Modules::SetDataAccessStartup(&StartDataAccess);
        Cmn_Modules::InitializeDataAccess();
        server_ = std::make_unique<standin::StandinProcess>();
        ConsoleFixture f(*server_);
        QCOMPARE(f.run("btnExecute", "CREATE DATABASE CONSOLE_SAID"), Success);
    }

    void cleanupTestCase() { server_.reset(); }

    // Each row gives the button to press, the SQL to run, and the memo's lines after splitting on
    // '\n'.
    void report_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("print") << "btnExecute"
                               << "PRINT 'hello'" << QStringList{Success, "hello"};
        QTest::newRow("print of Chinese") << "btnExecute" << QString::fromUtf8("PRINT N'台北 简体'")
                                          << QStringList{Success, QString::fromUtf8("台北 简体")};
        // A severity of 10 is reported like a PRINT after the success line; the last row, with
        // severity 11, makes the batch fail.
        QTest::newRow("raiserror 10") << "btnExecute"
                                      << "RAISERROR('%s is low: %d', 10, 1, 'Disk', 5)"
                                      << QStringList{Success, "Disk is low: 5"};
        QTest::newRow("statement without messages") << "btnExecute"
                                                    << "SET NOCOUNT ON" << QStringList{Success};
        QTest::newRow("query run by Execute")
            << "btnExecute"
            << "SELECT 1 AS n" << QStringList{Success, "(1 rows affected)"};
        // Only INSERT, UPDATE, SELECT and DELETE add a count, in statement order (2, 1, 2, 0); USE
        // adds its context message, and CREATE and DROP add nothing.
        QTest::newRow("multi-statement batch")
            << "btnExecute"
            << "USE CONSOLE_SAID CREATE TABLE Said (x int) INSERT INTO Said VALUES (1), (2) "
               "PRINT 'two rows in' UPDATE Said SET x = 5 WHERE x = 1 SELECT * FROM Said "
               "DELETE FROM Said WHERE x = 0 DROP TABLE Said"
            << QStringList{Success,
                           "Changed database context to 'CONSOLE_SAID'.",
                           "(2 rows affected)",
                           "two rows in",
                           "(1 rows affected)",
                           "(2 rows affected)",
                           "(0 rows affected)"};
        // With NOCOUNT on, the counts disappear but the context message and the PRINT text remain.
        QTest::newRow("nocount on")
            << "btnExecute"
            << "USE CONSOLE_SAID SET NOCOUNT ON CREATE TABLE Quiet (x int) "
               "INSERT INTO Quiet VALUES (1) PRINT 'no counts' DROP TABLE Quiet SET NOCOUNT OFF"
            << QStringList{Success, "Changed database context to 'CONSOLE_SAID'.", "no counts"};
        // On failure, every record keeps its driver prefix, including PRINT output that came
        // before the error.
        QTest::newRow("execute of a batch with two errors")
            << "btnExecute"
            << "RAISERROR('first', 16, 1) RAISERROR('second', 16, 2)"
            << QStringList{Failed, Driver + "first", Driver + "second"};
        QTest::newRow("search of a batch with two errors")
            << "btnSearch"
            << "RAISERROR('first', 16, 1) RAISERROR('second', 16, 2) SELECT 1 AS n"
            << QStringList{Failed, Driver + "first", Driver + "second"};
        QTest::newRow("search failing after a print")
            << "btnSearch"
            << "PRINT 'before' SELECT * FROM NoSuchTable"
            << QStringList{Failed, Driver + "before",
                           Driver + "Invalid object name 'NoSuchTable'."};
        // The records are listed in batch order, including those produced after the first error.
        QTest::newRow("execute failing after a print")
            << "btnExecute"
            << "PRINT 'before' SELECT * FROM NoSuchTable PRINT 'after' RAISERROR('last', 11, 1)"
            << QStringList{Failed, Driver + "before", Driver + "Invalid object name 'NoSuchTable'.",
                           Driver + "after", Driver + "last"};
    }

    void report() {
        QFETCH(QString, button);
        QFETCH(QString, sql);
        QFETCH(QStringList, lines);
        ConsoleFixture f(*server_);
        QCOMPARE(f.run(qPrintable(button), sql).split('\n'), lines);
        QVERIFY(f.memoShown());
        QVERIFY(f.dialogs.boxes.empty());
    }

    // Each row gives driver text and what the report shows once WithoutDriverPrefix has run: it
    // strips the leading bracketed groups and keeps an unclosed bracket or a bracket later in the
    // text.
    void reportText_data() {
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two prefixes") << Driver + "hello"
                                      << "hello";
        QTest::newRow("none") << "[not closed"
                              << "[not closed";
        QTest::newRow("bracket inside") << Driver + "a [b] c"
                                        << "a [b] c";
        QTest::newRow("only prefixes") << Driver << "";
    }

    void reportText() {
        QFETCH(QString, driverText);
        QFETCH(QString, shown);
        QCOMPARE(WithoutDriverPrefix(driverText), shown);
        // Two messages, a text then a RowsAffected of 1, give the first line, the stripped text
        // and "(1 rows affected)", joined by "\r\n".
        ado::ServerMessages said(2);
        said[0].text = driverText.toStdU16String();
        said[1].kind = ado::ServerMessage::Kind::RowsAffected;
        said[1].rows = 1;
        QCOMPARE(ConsoleReport(Success, said), Success + "\r\n" + shown + "\r\n(1 rows affected)");
    }
};

QTEST_MAIN(TestTVelkinConsole)
#include "tst_TVelkinConsole.moc"
