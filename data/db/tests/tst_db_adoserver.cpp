// The ADO datasets against the stand-in server: a table opened by name, an
// edit posted and read back, a refused post, requery, and a statement
// without rows handed over as a recordset. Fails at once when the stand-in
// cannot answer "SELECT 1".
#include "DemoServer.h"
#include "data/ado/Command.h"
#include "data/ado/ServerWork.h"
#include "data/db/ADODataSet.h"

#include <QTest>

using namespace db;

namespace {

// Waits for server work the way the window does, reading every row of a dataset
// meanwhile as a grid repainting does, and notes whether the reads moved the
// recordset or changed its edit mode.
class RepaintingWaiter : public ado::ServerWaiter {
public:
    explicit RepaintingWaiter(TCustomADODataSet& ds) : FDataSet(ds) {}
    // Counts only reads that did not throw.
    int reads = 0;
    // Becomes true if any read pass ends at a different recordset position or edit mode than it
    // started with, and then stays true.
    bool disturbed = false;

    void wait(ado::ServerWork& work) override {
        ado::Recordset& rs = *FDataSet.Recordset();
        // The loop body runs at least once even when the work is already released, so every wait
        // performs a full pass of reads.
        do {
            const ado::EditMode mode = rs.editMode();
            const int64_t at = rs.AbsolutePosition();
            TField* field = FDataSet.FieldByName("Name");
            Variant value;
            // Rows are read from last to first; failed reads are ignored and not counted.
            for (int row = FDataSet.ViewRecordCount() - 1; row >= 0; --row) {
                try {
                    FDataSet.RecordValue(row, *field, value);
                    ++reads;
                } catch (const std::exception&) {
                }
            }
            disturbed = disturbed || rs.editMode() != mode || rs.AbsolutePosition() != at;
        } while (!work.released());
    }

private:
    TCustomADODataSet& FDataSet;
};

// The destructor clears the installed waiter, so a check that leaves the test early does not leave
// it pointing at a destroyed RepaintingWaiter.
class WaiterInstalled {
public:
    explicit WaiterInstalled(ado::ServerWaiter& w) { ado::SetServerWaiter(&w); }
    ~WaiterInstalled() { ado::SetServerWaiter(nullptr); }
};

} // namespace

class AdoServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinProcess> server_;
    std::unique_ptr<TADOConnectionComponent> connection_;

    WideString ConnectionString() const { return dbtest::DemoConnectionString(*server_); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tableOpensByName();
    void editPostAndReadBack();
    void refusedPostKeepsEditPending();
    void requerySeesOtherWriters();
    void statementWithoutRowsIsNotOpen();
    void ownConnectionString();
    void changeSurvivesRepaintDuringWait_data();
    void changeSurvivesRepaintDuringWait();
};

// Failing here with QFAIL stops the whole run, because every test needs a server that answers.
void AdoServerTest::initTestCase() {
    try {
        server_ =
            std::make_unique<standin::StandinProcess>(std::vector<std::string>{"--seed", "demo"});
        connection_ = dbtest::ConnectToDemo(*server_);
        auto rs = connection_->Execute(u"SELECT 1");
        if (!rs->Active() || rs->RecordCount() != 1)
            QFAIL("the stand-in cannot answer SELECT 1");
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QString("the stand-in is not available: ") + e.what()));
    }
}

void AdoServerTest::cleanupTestCase() {
    // The connection is dropped before the server process it talks to.
    connection_.reset();
    server_.reset();
}

void AdoServerTest::tableOpensByName() {
    TADOTable table;
    table.SetConnection(connection_.get());
    table.SetTableName(u"Customers");
    table.Open();
    QVERIFY(table.RecordCount() > 0);
    QCOMPARE(table.Recordset()->Source(), std::u16string(u"Customers"));
    // The test expects field lookup by name to ignore case, since "customerid" names the
    // CustomerID column.
    QCOMPARE(table.FieldByName("customerid")->DataType(), ftAutoInc);
    QCOMPARE(table.FieldByName("Name")->DataType(), ftString);
    QCOMPARE(table.FieldByName("Notes")->DataType(), ftMemo);
    QVERIFY(!table.FieldByName("Name")->AsString().empty());
    int rows = 0;
    // Walking from First until Eof must visit exactly RecordCount rows.
    for (table.First(); !table.Eof(); table.Next())
        ++rows;
    QCOMPARE(rows, table.RecordCount());
}

void AdoServerTest::editPostAndReadBack() {
    TADOTable table;
    table.SetConnection(connection_.get());
    table.SetTableName(u"Customers");
    table.Open();
    // Works on the second row and keeps its key for the read-back.
    table.Next();
    const int id = table.FieldByName("CustomerID")->AsInteger();
    table.Edit();
    table.FieldByName("City")->SetAsString("Oslo");
    try {
        table.Post();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QCOMPARE(table.FieldByName("City")->AsString(), std::string("Oslo"));
    table.Close();

    // A separate dataset reads the row back by key, so the check sees what the server stored, not
    // the table's own buffer.
    TADODataSet check;
    check.SetConnection(connection_.get());
    check.SetCommandText(u"SELECT City FROM Customers WHERE CustomerID = " +
                         QString::number(id).toStdU16String());
    check.Open();
    QCOMPARE(check.RecordCount(), 1);
    QCOMPARE(check.FieldByName("City")->AsString(), std::string("Oslo"));
}

void AdoServerTest::refusedPostKeepsEditPending() {
    TADOTable table;
    table.SetConnection(connection_.get());
    table.SetTableName(u"Customers");
    table.Open();
    const std::string name = table.FieldByName("Name")->AsString();
    table.Edit();
    table.FieldByName("Name")->Clear(); // NOT NULL column: the server refuses
    // Turning off the client-side required check lets Post reach the server, so the refusal comes
    // from the server.
    table.FieldByName("Name")->SetRequired(false);
    QVERIFY_THROWS_EXCEPTION(std::exception, table.Post());
    // A refused post must leave the table in edit with the cleared value, and Cancel must bring
    // back the original name.
    QCOMPARE(table.State(), dsEdit);
    QVERIFY(table.FieldByName("Name")->IsNull());
    table.Cancel();
    QCOMPARE(table.FieldByName("Name")->AsString(), name);
}

void AdoServerTest::requerySeesOtherWriters() {
    TADODataSet ds;
    ds.SetConnection(connection_.get());
    ds.SetCommandText(u"SELECT CustomerID, City FROM Customers ORDER BY CustomerID");
    ds.Open();
    const int id = ds.FieldByName("CustomerID")->AsInteger();
    ado::TADOCommand command;
    command.Connection = connection_.get();
    command.setCommandText(u"UPDATE Customers SET City = 'Bergen' WHERE CustomerID = " +
                           QString::number(id).toStdU16String());
    command.Execute();
    // The open dataset keeps its fetched rows, so it still shows the old city until Requery.
    QVERIFY(ds.FieldByName("City")->AsString() != "Bergen");
    ds.Requery();
    QVERIFY(ds.Active());
    // Requery must leave the dataset open and back on the first record.
    QCOMPARE(ds.RecNo(), 1);
    QCOMPARE(ds.FieldByName("City")->AsString(), std::string("Bergen"));
}

void AdoServerTest::statementWithoutRowsIsNotOpen() {
    ado::TADOCommand command;
    command.Connection = connection_.get();
    // WHERE 1 = 0 touches no rows, and an UPDATE returns no rowset, so handing its result to
    // SetRecordset must raise EDatabaseError with that text. The same dataset must then accept a
    // real recordset.
    command.setCommandText(u"UPDATE Customers SET City = City WHERE 1 = 0");
    TADODataSet result;
    try {
        result.SetRecordset(command.Execute());
        QFAIL("should raise");
    } catch (const EDatabaseError& e) {
        QCOMPARE(std::string(e.what()), std::string("Recordset is not open"));
    }
    command.setCommandText(u"SELECT Name FROM Customers");
    result.SetRecordset(command.Execute());
    QVERIFY(result.Active());
    QVERIFY(result.RecordCount() > 0);
}

void AdoServerTest::ownConnectionString() {
    TADOQuery query;
    // The query builds its own connection from the text instead of sharing connection_.
    query.SetConnectionString(ConnectionString());
    query.SetSQL(u"SELECT COUNT(*) AS N FROM Customers");
    query.Open();
    QVERIFY(query.Fields()[0]->AsInteger() > 0);
}

void AdoServerTest::changeSurvivesRepaintDuringWait_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("edit") << "edit";
    QTest::newRow("insert") << "insert";
    QTest::newRow("append") << "append";
    QTest::newRow("delete") << "delete";
    QTest::newRow("refused edit") << "refused edit";
}

void AdoServerTest::changeSurvivesRepaintDuringWait() {
    QFETCH(QString, action);
    TADOTable table;
    table.SetConnection(connection_.get());
    table.SetTableName(u"Customers");
    table.Open();
    const int rows = table.RecordCount();
    // Needs three rows: the test works on row 2 and also keeps the key of row 3 for the delete
    // case.
    QVERIFY(rows >= 3);
    table.Next();
    const int id = table.FieldByName("CustomerID")->AsInteger();
    table.Next();
    const int nextId = table.FieldByName("CustomerID")->AsInteger();
    // Back on row 2, the row every action works on.
    table.Prior();

    RepaintingWaiter waiter(table);
    // Declared after the waiter, so it is destroyed first and uninstalls the waiter before the
    // waiter goes away.
    WaiterInstalled installed(waiter);
    if (action == "edit" || action == "refused edit") {
        table.Edit();
        if (action == "edit") {
            table.FieldByName("City")->SetAsString("Tromso");
            table.Post();
        } else {
            table.FieldByName("Name")->SetRequired(false);
            table.FieldByName("Name")->Clear(); // NOT NULL: the server refuses
            QVERIFY_THROWS_EXCEPTION(std::exception, table.Post());
            QCOMPARE(table.State(), dsEdit);
            table.Cancel();
        }
        // After an edit, posted or refused and cancelled, the cursor must stay on the same row and
        // the row count must not change.
        QCOMPARE(table.RecNo(), 2);
        QCOMPARE(table.FieldByName("CustomerID")->AsInteger(), id);
        QCOMPARE(table.RecordCount(), rows);
    } else if (action == "insert" || action == "append") {
        // The server fills the NOT NULL columns that have defaults.
        for (TField* f : table.Fields())
            f->SetRequired(false);
        if (action == "insert")
            table.Insert();
        else
            table.Append();
        table.FieldByName("Name")->SetAsString("Zeller");
        table.Post();
        QCOMPARE(table.FieldByName("Name")->AsString(), std::string("Zeller"));
        QCOMPARE(table.RecordCount(), rows + 1);
        // After the post, the recordset's position must agree with the dataset's RecNo for both
        // insert and append.
        QCOMPARE(table.Recordset()->AbsolutePosition(), int64_t(table.RecNo()));
    } else {
        table.Delete();
        QCOMPARE(table.RecordCount(), rows - 1);
        // After the delete, row 2 is the row that was third.
        QCOMPARE(table.RecNo(), 2);
        QCOMPARE(table.FieldByName("CustomerID")->AsInteger(), nextId);
    }
    // Every action must have triggered reads during waits, and those reads must not have moved the
    // recordset or changed its edit mode. The recordset must end with no pending edit, at the
    // dataset's position.
    QVERIFY(waiter.reads > 0);
    QVERIFY(!waiter.disturbed);
    QCOMPARE(table.Recordset()->editMode(), ado::EditMode::None);
    QCOMPARE(table.Recordset()->AbsolutePosition(), int64_t(table.RecNo()));
}

QTEST_APPLESS_MAIN(AdoServerTest)
#include "tst_db_adoserver.moc"
