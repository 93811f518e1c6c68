// The window against T-SQL servers that are not SQL Server, as the stand-in
// plays them: one that resolves system procedures only in the current database,
// reports defaults and identity in its own form and sends no browse information
// (--foreign-catalogue --no-browse-info): a keyed table opens, edits and reads
// back through the grid, keyless twins are refused as ambiguous and stay intact,
// "Order Details" opens, with no error box. And one without the column
// catalogue (--refuse-procedure sp_columns): the table opens, the failed load of
// its defaults is reported once the click is handled, and the grid still edits.
#include "WindowTestSupport.h"
#include "app/DataObjects.h"
#include "app/GridFactory.h"
#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "standin/launcher/StandinProcess.h"
#include "ui/Cmn_Modules.h"

#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <memory>

using platform::BoxKind;

namespace {

/// Records boxes as a modal box behaves: each runs an event loop of its own
/// until it is answered a moment later. Counts the boxes opened while the
/// operator's click or key was still being handled.
class ModalRecordingDialogs : public platform::RecordingDialogs {
public:
    bool inputBeingHandled = false;
    int openedInsideInput = 0;
    void messageBox(BoxKind kind, const QString& title, const QString& text) override {
        RecordingDialogs::messageBox(kind, title, text);
        if (inputBeingHandled)
            ++openedInsideInput;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

/// Marks the operator's input as being handled for the length of a scope.
class HandlingInput {
public:
    explicit HandlingInput(ModalRecordingDialogs& dialogs) : dialogs_(dialogs) {
        dialogs_.inputBeingHandled = true;
    }
    ~HandlingInput() { dialogs_.inputBeingHandled = false; }
    HandlingInput(const HandlingInput&) = delete;
    HandlingInput& operator=(const HandlingInput&) = delete;

private:
    ModalRecordingDialogs& dialogs_;
};

class ForeignFixture {
public:
    explicit ForeignFixture(const standin::StandinProcess& server) {
        settings.writeRegistry(settings.folder());
        settings.writeSettings({server.host(), std::to_string(server.port()), "sa", "velkin", ""});
        window = std::make_unique<TVelkin>();
        window->show();
        Control<QPushButton>(*window, "btnConnect")->click();
        dialogs.boxes.clear();
    }
    ~ForeignFixture() { window->close(); }

    template <class T> T* control(const QString& name) { return Control<T>(*window, name); }
    db::TDataSet& browse() {
        return DataObject<db::TDataSet>(window->DataObjects(), "browTntADOTableLX");
    }
    db::TDataSet& result() {
        return DataObject<db::TDataSet>(window->DataObjects(), "ResultADODataSet");
    }
    void open(const QString& database, const QString& table) {
        ClickItem(*window, "DatabaseList", database);
        {
            HandlingInput clicking(dialogs);
            PressItem(*window, "TableList", table);
        }
        SettleHandlers(*window);
        // A report queued after the click comes with the next turn of the event loop.
        QCoreApplication::processEvents();
    }
    QString firstBox() const { return dialogs.boxes.empty() ? QString() : dialogs.boxes[0].text; }

    /// Types `text` into the browse grid's cell as the operator does: a click on
    /// the cell, F2, the text, Return. False when no editor opened.
    bool typeIntoCell(int row, const char* field, const QString& text) {
        auto* grid = control<DataGrid>("browDBGrid");
        int column = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == field)
                column = c;
        if (column < 0)
            return false;
        const QModelIndex cell = grid->model()->index(row, column);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        grid->setCurrentIndex(cell);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (!e->isHidden())
                editor = e;
        if (!editor)
            return false;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The grid posts once the key is handled; its report follows on the next turn.
        if (!QTest::qWaitFor([grid] { return !grid->Busy(); }, 20000))
            return false;
        SettleHandlers(*window);
        QCoreApplication::processEvents();
        return true;
    }

    /// The first column of `sql`'s rows as the console's grid shows them, joined by ",".
    QString query(const QString& sql) {
        RunConsole(*window, "btnSearch", sql);
        QStringList values;
        for (result().First(); !result().Eof(); result().Next())
            values << QString::fromStdString(result().Fields()[0]->AsString());
        return values.join(",");
    }

    ModalRecordingDialogs dialogs;
    SettingsFixture settings;
    std::unique_ptr<TVelkin> window;
};

void CreateTables(const standin::StandinProcess& server) {
    ForeignFixture setup(server);
    RunConsole(*setup.window, "btnExecute",
               "CREATE DATABASE FOREIGN_DB USE FOREIGN_DB "
               "CREATE TABLE Keyed (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, "
               "Name varchar(20) NOT NULL, Status char(1) NOT NULL DEFAULT ('A')) "
               "INSERT INTO Keyed (Name) VALUES ('first') INSERT INTO Keyed (Name) VALUES "
               "('second') "
               "CREATE TABLE [Order Details] (OrderID int NOT NULL, ProductID int NOT NULL, "
               "Quantity smallint NOT NULL DEFAULT ((1)), PRIMARY KEY (OrderID, ProductID)) "
               "INSERT INTO [Order Details] VALUES (10248, 11, 12) "
               "INSERT INTO [Order Details] VALUES (10248, 42, 10) "
               "CREATE TABLE Twins (Note varchar(20) NULL, N int NULL) "
               "INSERT INTO Twins VALUES ('twin', 1) INSERT INTO Twins VALUES ('twin', 1) "
               "INSERT INTO Twins VALUES ('single', 2)");
    const QString memo = setup.control<QPlainTextEdit>("SQLResultMemo")->toPlainText();
    // The server's messages (database changed, rows affected) follow the first line.
    if (memo.section('\n', 0, 0).trimmed() != "SQL command run success.")
        qFatal("the tables were not created: %s", qPrintable(memo));
}

} // namespace

class TestTVelkinForeignServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void keyedTableEditsAndReadsBack();
    void keylessTwinsRefusedAndIntact();
    void orderDetailsOpens();
    void failedDefaultsLoadLeavesTableEditable();

private:
    std::unique_ptr<standin::StandinProcess> foreign_, withoutColumns_;
};

void TestTVelkinForeignServer::initTestCase() {
    Cmn_Modules::SetDataAccessStartup(&StartDataAccess);
    Cmn_Modules::InitializeDataAccess();
    foreign_ = std::make_unique<standin::StandinProcess>(
        std::vector<std::string>{"--no-browse-info", "--foreign-catalogue"});
    withoutColumns_ = std::make_unique<standin::StandinProcess>(
        std::vector<std::string>{"--refuse-procedure", "sp_columns"});
    CreateTables(*foreign_);
    CreateTables(*withoutColumns_);
}

void TestTVelkinForeignServer::cleanupTestCase() {
    foreign_.reset();
    withoutColumns_.reset();
}

void TestTVelkinForeignServer::keyedTableEditsAndReadsBack() {
    ForeignFixture f(*foreign_);
    f.open("FOREIGN_DB", "Keyed");
    QVERIFY2(f.dialogs.boxes.empty(), qPrintable(f.firstBox()));
    QCOMPARE(f.control<QLabel>("lbRecordNum1")->text(), QString("2"));
    QVERIFY(f.typeIntoCell(1, "Name", "edited"));
    QVERIFY2(f.dialogs.boxes.empty(), qPrintable(f.firstBox()));
    QCOMPARE(f.query("SELECT Name FROM FOREIGN_DB.dbo.Keyed ORDER BY ID"), QString("first,edited"));

    // A row added in the grid takes the column's default and its identity.
    f.browse().Append();
    QCOMPARE(QString::fromStdString(f.browse().FieldByName("Status")->AsString()), QString("A"));
    f.browse().FieldByName("Name")->SetAsString("third");
    f.browse().Post();
    QCOMPARE(f.browse().FieldByName("ID")->AsInteger(), 3);
    QCOMPARE(f.query("SELECT Status FROM FOREIGN_DB.dbo.Keyed WHERE Name = 'third'"), QString("A"));
    QVERIFY2(f.dialogs.boxes.empty(), qPrintable(f.firstBox()));
}

void TestTVelkinForeignServer::keylessTwinsRefusedAndIntact() {
    ForeignFixture f(*foreign_);
    f.open("FOREIGN_DB", "Twins");
    QVERIFY2(f.dialogs.boxes.empty(), qPrintable(f.firstBox()));
    QVERIFY(f.browse().Locate("Note", db::Variant(u"twin"), {}));
    QVERIFY(f.typeIntoCell(f.browse().CurrentIndex(), "Note", "changed"));
    QCOMPARE(f.dialogs.boxes.size(), size_t(1));
    QVERIFY2(f.firstBox().contains("Too many rows were affected"), qPrintable(f.firstBox()));
    f.browse().Cancel();
    QCOMPARE(f.query("SELECT Note FROM FOREIGN_DB.dbo.Twins ORDER BY N"),
             QString("twin,twin,single"));
}

void TestTVelkinForeignServer::orderDetailsOpens() {
    ForeignFixture f(*foreign_);
    f.open("FOREIGN_DB", "Order Details");
    QVERIFY2(f.dialogs.boxes.empty(), qPrintable(f.firstBox()));
    QCOMPARE(f.control<QLabel>("lbRecordNum1")->text(), QString("2"));
    QVERIFY(f.browse().Locate("ProductID", db::Variant(int64_t{42}), {}));
    QVERIFY(f.typeIntoCell(f.browse().CurrentIndex(), "Quantity", "7"));
    QVERIFY2(f.dialogs.boxes.empty(), qPrintable(f.firstBox()));
    QCOMPARE(f.query("SELECT Quantity FROM FOREIGN_DB.dbo.[Order Details] ORDER BY ProductID"),
             QString("12,7"));
}

void TestTVelkinForeignServer::failedDefaultsLoadLeavesTableEditable() {
    ForeignFixture f(*withoutColumns_);
    f.open("FOREIGN_DB", "Keyed");
    QVERIFY(f.browse().Active());
    QCOMPARE(f.dialogs.boxes.size(), size_t(1));
    QCOMPARE(f.dialogs.boxes[0].kind, BoxKind::Error);
    QVERIFY2(f.firstBox().startsWith("The column defaults of this table could not be read: "),
             qPrintable(f.firstBox()));
    QVERIFY2(f.firstBox().contains("sp_columns"), qPrintable(f.firstBox()));
    QCOMPARE(f.browse().State(), db::dsBrowse);

    // The next edit finds its editor and posts.
    QVERIFY(f.typeIntoCell(0, "Name", "after box"));
    QCOMPARE(f.dialogs.boxes.size(), size_t(1));
    QCOMPARE(f.query("SELECT Name FROM FOREIGN_DB.dbo.Keyed ORDER BY ID"),
             QString("after box,second"));
    // Reported after the click was handled, never from inside it.
    QCOMPARE(f.dialogs.openedInsideInput, 0);
}

QTEST_MAIN(TestTVelkinForeignServer)
#include "tst_TVelkinForeignServer.moc"
