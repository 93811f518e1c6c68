// What the server says while a command runs, through unixODBC + FreeTDS against
// the stand-in: every informational record kept in order with each statement's
// row count (ExecuteNoRecords and TADOConnection::Messages), and a failed batch
// read to its end so that its error carries every record, also when the first
// statement is the one that fails and when the rows of a query are asked for.
#include "data/ado/Command.h"
#include "data/ado/Connection.h"
#include "data/ado/Recordset.h"
#include "data/odbc/Error.h"
#include "standin/launcher/StandinProcess.h"

#include <QStringList>
#include <QTest>

using namespace ado;

namespace {

// Formats one ServerMessage as a comparable string: "rows N" for a row count and "info
// STATE/NATIVE TEXT" for an informational record. The Error kind breaks out of the switch to the
// shared return below, which uses the same layout with the word "error". Any kind outside these
// three also gets that "error" form.
QString line(const ServerMessage& m) {
    switch (m.kind) {
    case ServerMessage::Kind::RowsAffected:
        return QString("rows %1").arg(m.rows);
    case ServerMessage::Kind::Info:
        return QString("info %1/%2 %3")
            .arg(QString::fromStdString(m.sqlState))
            .arg(m.nativeError)
            .arg(QString::fromStdU16String(m.text));
    case ServerMessage::Kind::Error:
        break;
    }
    return QString("error %1/%2 %3")
        .arg(QString::fromStdString(m.sqlState))
        .arg(m.nativeError)
        .arg(QString::fromStdU16String(m.text));
}

// Keeps the order of the connection's messages, so a comparison with an expected list also checks
// the order in which the server said them.
QStringList lines(const ServerMessages& messages) {
    QStringList out;
    for (const ServerMessage& m : messages)
        out << line(m);
    return out;
}

// Turns an error's diagnostic records into the same strings through MessageOfRecord. Row counts
// are not diagnostic records, so an error's list can lack the "rows" lines that Messages() holds
// for the same batch.
QStringList lines(const odbc::Error& e) {
    QStringList out;
    for (const odbc::DiagRecord& r : e.records())
        out << line(MessageOfRecord(r));
    return out;
}

// The prefix the driver puts before every server text, as every expected line below shows.
const QString S = "[FreeTDS][SQL Server]";

} // namespace

class TestAdoMessages : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinProcess> server_;
    std::unique_ptr<TADOConnection> connection_;
    TADOCommand command_;

    /// Runs `sql` with ExecuteNoRecords; the error's records when it fails.
    QStringList executeFailure(const QString& sql) {
        // Reuses the shared command_, whose Connection was set in initTestCase.
        command_.setCommandText(sql.toStdU16String());
        try {
            command_.ExecuteNoRecords();
        } catch (const odbc::Error& e) {
            return lines(e);
        }
        // Reached only when the batch did not fail, and the empty list then makes a comparison
        // against any expected error records fail.
        return {};
    }

    // Runs after each case, so a batch that leaves the connection unable to run a plain query
    // fails that case here instead of a later one.
    void connectionStillServes() {
        auto rs = connection_->Execute(u"SELECT 7");
        QVERIFY(rs->Active());
        QCOMPARE(rs->RecordCount(), 1);
    }

private slots:
    // The server and the connection live for the whole run. SAID is created here once because the
    // USE SAID batches below need it, and command_ stays bound to this connection for every later
    // case.
    void initTestCase() {
        server_ = std::make_unique<standin::StandinProcess>();
        connection_ = std::make_unique<TADOConnection>();
        connection_->setConnectionString(
            u"Provider=SQLOLEDB.1;Persist Security Info=True;Data Source=" +
            QString::fromStdString(server_->dataSource()).toStdU16String() +
            u";Initial Catalog=master;User ID=sa;Password=velkin");
        connection_->Open();
        command_.Connection = connection_.get();
        command_.setCommandText(u"CREATE DATABASE SAID");
        command_.ExecuteNoRecords();
    }

    // The connection is released before the server process, so it closes while the server still
    // runs.
    void cleanupTestCase() {
        connection_.reset();
        server_.reset();
    }

    void messagesInOrder_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("said");
        // The count ExecuteNoRecords hands back, -1 where no statement of the batch produced one.
        QTest::addColumn<qint64>("lastCount");

        QTest::newRow("print") << "PRINT 'hello'" << QStringList{"info 01000/0 " + S + "hello"}
                               << qint64(-1);
        // Severity 10 gives an informational record with the state 01000, not an error.
        QTest::newRow("raiserror 10")
            << "RAISERROR('careful', 10, 1)" << QStringList{"info 01000/50000 " + S + "careful"}
            << qint64(-1);
        QTest::newRow("use") << "USE SAID"
                             << QStringList{"info 01000/5701 " + S +
                                            "Changed database context to 'SAID'."}
                             << qint64(-1);
        // Traced: the two-row INSERT gives "rows 2", the UPDATE of x = 1 gives "rows 1" and the
        // SELECT of both rows gives "rows 2". USE, CREATE, PRINT and DROP give no count, so the
        // last count is 2.
        QTest::newRow("statements with counts")
            << "USE SAID CREATE TABLE M (x int) INSERT INTO M VALUES (1), (2) PRINT 'two' "
               "UPDATE M SET x = 3 WHERE x = 1 SELECT * FROM M DROP TABLE M"
            << QStringList{"info 01000/5701 " + S + "Changed database context to 'SAID'.", "rows 2",
                           "info 01000/0 " + S + "two", "rows 1", "rows 2"}
            << qint64(2);
        // NOCOUNT ON silences every count, yet the USE notice and the PRINT still arrive, and the
        // returned count is -1.
        QTest::newRow("nocount")
            << "USE SAID SET NOCOUNT ON CREATE TABLE N (x int) INSERT INTO N VALUES (1) "
               "SELECT * FROM N PRINT 'quiet' DROP TABLE N SET NOCOUNT OFF"
            << QStringList{"info 01000/5701 " + S + "Changed database context to 'SAID'.",
                           "info 01000/0 " + S + "quiet"}
            << qint64(-1);
        // A query that returns nothing still reports a count, 0, unlike the batches that only
        // print.
        QTest::newRow("query of no rows")
            << "SELECT 1 AS n WHERE 1 = 0" << QStringList{"rows 0"} << qint64(0);
    }

    void messagesInOrder() {
        QFETCH(QString, sql);
        QFETCH(QStringList, said);
        QFETCH(qint64, lastCount);
        command_.setCommandText(sql.toStdU16String());
        // Starts at -2, a value no case expects, so the comparison proves that ExecuteNoRecords
        // wrote the count.
        int64_t count = -2;
        command_.ExecuteNoRecords(&count);
        QCOMPARE(lines(connection_->Messages()), said);
        QCOMPARE(count, lastCount);
        connectionStillServes();
    }

    // The error of a failed batch carries every record, those before the failure too.
    void failedBatchListsEveryRecord_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("said");

        // Severity 16 gives an error with the state 42000 and native error 50000.
        const QString first = "error 42000/50000 " + S + "first";
        const QString second = "error 42000/50000 " + S + "second";
        QTest::newRow("two errors, the first statement failing")
            << "RAISERROR('first', 16, 1) RAISERROR('second', 16, 2)" << QStringList{first, second}
            << QStringList{first, second};
        // The two lists differ only by "rows 1": the INSERT's count is in Messages() but is not
        // one of the error's records. The SELECT of a missing table adds its own 42S02/208 error
        // after the RAISERROR, so reading went on past the first failure.
        QTest::newRow("errors after a count and a print")
            << "USE SAID CREATE TABLE E (x int) INSERT INTO E VALUES (1) PRINT 'p' "
               "RAISERROR('first', 16, 1) SELECT * FROM NoSuchTable DROP TABLE E"
            << QStringList{"info 01000/5701 " + S + "Changed database context to 'SAID'.",
                           "info 01000/0 " + S + "p", first,
                           "error 42S02/208 " + S + "Invalid object name 'NoSuchTable'."}
            << QStringList{"info 01000/5701 " + S + "Changed database context to 'SAID'.", "rows 1",
                           "info 01000/0 " + S + "p", first,
                           "error 42S02/208 " + S + "Invalid object name 'NoSuchTable'."};
        // Severity 11 already gives an error record, and the PRINT between the two errors keeps
        // its place in both lists.
        QTest::newRow("information after the error")
            << "RAISERROR('first', 16, 1) PRINT 'later' RAISERROR('second', 11, 1)"
            << QStringList{first, "info 01000/0 " + S + "later", second}
            << QStringList{first, "info 01000/0 " + S + "later", second};
    }

    void failedBatchListsEveryRecord() {
        QFETCH(QString, sql);
        QFETCH(QStringList, records);
        QFETCH(QStringList, said);
        // Checks the error first and Messages() after it, so both views of the same failed batch
        // are tested.
        QCOMPARE(executeFailure(sql), records);
        QCOMPARE(lines(connection_->Messages()), said);
        connectionStillServes();
    }

    // A query whose batch fails: the error names every error of the batch, and
    // the statements after the failure have run, as on the server.
    void failedQueryListsEveryError() {
        // Each of the three batches below inserts one row into Q. The count of 3 at the end proves
        // that every INSERT ran, whether a RAISERROR came before it or after it.
        command_.setCommandText(u"USE SAID CREATE TABLE Q (x int)");
        command_.ExecuteNoRecords();
        for (const char16_t* sql :
             {u"RAISERROR('first', 16, 1) INSERT INTO SAID.dbo.Q VALUES (1) "
              u"RAISERROR('second', 16, 2) SELECT * FROM SAID.dbo.Q",
              u"INSERT INTO SAID.dbo.Q VALUES (1) RAISERROR('first', 16, 1) "
              u"RAISERROR('second', 16, 2) SELECT * FROM SAID.dbo.Q",
              u"PRINT 'before' RAISERROR('first', 16, 1) INSERT INTO SAID.dbo.Q VALUES (1) "
              u"RAISERROR('second', 16, 2) SELECT * FROM SAID.dbo.Q"}) {
            // Each batch gets its own TADOCommand on the shared connection. Execute, unlike
            // ExecuteNoRecords, asks for the rows of the final SELECT.
            TADOCommand query;
            query.Connection = connection_.get();
            query.setCommandText(sql);
            try {
                query.Execute();
                QFAIL("the query did not fail");
            } catch (const odbc::Error& e) {
                QStringList expected{"error 42000/50000 " + S + "first",
                                     "error 42000/50000 " + S + "second"};
                // Only the third batch begins with PRINT, so only that one expects the
                // informational record in front of the two errors.
                if (QString::fromUtf16(sql).startsWith("PRINT"))
                    expected.prepend("info 01000/0 " + S + "before");
                QCOMPARE(lines(e), expected);
                // The failure's own state, not that of a message said before it.
                QCOMPARE(e.sqlState(), std::string("42000"));
                QCOMPARE(e.nativeError(), 50000);
            }
        }
        // One row for each batch: 3.
        auto rs = connection_->Execute(u"SELECT COUNT(*) FROM SAID.dbo.Q");
        QCOMPARE(rs->Fields(0).Value().get<int64_t>(), int64_t(3));
        connectionStillServes();
    }
};

QTEST_GUILESS_MAIN(TestAdoMessages)
#include "tst_messages.moc"
