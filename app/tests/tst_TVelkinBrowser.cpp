// The database browser and the SQL console of the window against the stand-in
// server: the catalogue lists, opening a table in the browse grid, and RunSQL's
// messages, text rules and result area.
#include "WindowTestSupport.h"
#include "app/DataObjects.h"
#include "app/FieldEditor.h"
#include "app/GridFactory.h"
#include "app/Unit1.h"
#include "platform/CodePageConv.h"
#include "platform/Dialogs.h"
#include "standin/launcher/StandinProcess.h"
#include "ui/Cmn_Modules.h"
#include "ui/QXGridUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <memory>

using platform::BoxKind;

namespace {

// The memo shows the CR LF after the first line as one line break.
const QString RunFailed = "SQL command run failed.\n";

// A window connected to the server, with recorded boxes.
class BrowserFixture {
public:
    // Writes the registry entry and a settings record holding this server's host and port plus
    // fixed login values, then builds and shows the window and connects through the Connect
    // button. Any box raised while connecting is cleared, so every test that counts boxes starts
    // from zero.
    explicit BrowserFixture(const standin::StandinProcess& server) {
        settings.writeRegistry(settings.folder());
        settings.writeSettings({server.host(), std::to_string(server.port()), "sa", "velkin", ""});
        // The window is built only after both writes, so it is constructed with the settings
        // already in place.
        window = std::make_unique<TVelkin>();
        window->show();
        control<QPushButton>("btnConnect")->click();
        dialogs.boxes.clear();
    }
    // Closing the window here runs its close handling before the unique_ptr member destroys it.
    ~BrowserFixture() { window->close(); }

    template <class T> T* control(const QString& name) { return Control<T>(*window, name); }
    // Looks the data object up by name among the window's data objects, typed as T by the shared
    // helper.
    template <class T> T& dataObject(const char* name) {
        return DataObject<T>(window->DataObjects(), name);
    }
    // The data set behind the console's result grid, which is open only after a successful search.
    db::TDataSet& result() { return dataObject<db::TDataSet>("ResultADODataSet"); }
    // The data set behind the browse grid, which a click on a table in the table list opens.
    db::TDataSet& browse() { return dataObject<db::TDataSet>("browTntADOTableLX"); }
    QPlainTextEdit* sqlText() { return control<QPlainTextEdit>("SQLCommandMemo"); }
    QPlainTextEdit* resultMemo() { return control<QPlainTextEdit>("SQLResultMemo"); }
    QWidget* resultGrid() { return control<QWidget>("SQLResultDBGrid"); }

    /// Clicks the item `text` of the list `listName` as the operator does.
    void clickItem(const char* listName, const QString& text) {
        // The tests read tables, labels and boxes right after this call, so it returns with the
        // click's server work done. listClicksWorkAfterTheClick instead splits that into PressItem
        // and SettleHandlers.
        ClickItem(*window, listName, text);
    }
    // The texts of every item now in the table list, in list order.
    QStringList tables() { return ItemTexts(*control<QListWidget>("TableList")); }
    // Puts the text in the SQL memo and runs it with the named console button through the shared
    // helper.
    void run(const char* button, const QString& text) { RunConsole(*window, button, text); }

    // Declared first, so the recorded dialogs exist before the window is created and are destroyed
    // only after the window, once reverse member destruction has run.
    ProbingDialogs dialogs;
    SettingsFixture settings;
    std::unique_ptr<TVelkin> window;
};

} // namespace

// Each test builds its own BrowserFixture, and with it a fresh window, against the one server
// started in initTestCase.
class TestTVelkinBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void consoleMessages_data();
    void consoleMessages();
    void notConnectedWhateverTheText();
    void blankTextDoesNothing_data();
    void blankTextDoesNothing();
    void searchOnUpdateChangesDataThenFails();
    void failedSearchDropsPreviousRows();
    void selectionRule_data();
    void selectionRule();
    void textRunsAsTyped_data();
    void textRunsAsTyped();
    void commentEndsAtItsLine();
    void referenceColumnsAreWide();
    void databaseClickListsTables_data();
    void databaseClickListsTables();
    void tableClickOpensTable();
    void namesNeedingBracketsOpenAndWrite_data();
    void namesNeedingBracketsOpenAndWrite();
    void overlongCellIsRefused();
    void serverTextEditedByKeys();
    void failedReopeningLeavesTableClosed();
    void listClicksWorkAfterTheClick_data();
    void listClicksWorkAfterTheClick();
    void big5TextReadBack();
    void cellClickOpensMemoPageForLongText_data();
    void cellClickOpensMemoPageForLongText();
    void memoUpdateCancelExit();
    void convertToSystemCodePage_data();
    void convertToSystemCodePage();
    void clearTableEmptiesUserTables();

private:
    // Started once and shared by every test, so databases and rows written by one test are still
    // there for the later ones.
    std::unique_ptr<standin::StandinProcess> server_;
};

// The data-access startup hook is set before initialization so that InitializeDataAccess runs with
// it. The tests rely on the seeded server having the databases VELKIN_DEMO and PELMAR_TTRS, with
// VELKIN_DEMO's Customers holding 30 rows.
void TestTVelkinBrowser::initTestCase() {
    Cmn_Modules::SetDataAccessStartup(&StartDataAccess);
    Cmn_Modules::InitializeDataAccess();
    server_ = std::make_unique<standin::StandinProcess>(std::vector<std::string>{"--seed", "demo"});
}

void TestTVelkinBrowser::cleanupTestCase() {
    // Releases the server object after the last test has run.
    server_.reset();
}

// Each row gives the button, the SQL text, whether the result grid should be the visible area, and
// the memo text expected when it is not. Execute always reports success with a row count, even for
// a SELECT. Search shows the grid. Either button reports a server error as RunFailed followed by
// the driver's message.
void TestTVelkinBrowser::consoleMessages_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("gridShown");
    QTest::addColumn<QString>("memoText");
    QTest::newRow("execute") << "btnExecute"
                             << "UPDATE VELKIN_DEMO.dbo.NoKeyLog SET Severity = 1 "
                                "WHERE 1 = 0"
                             << false << "SQL command run success.\n(0 rows affected)";
    QTest::newRow("execute on a query shows no rows")
        << "btnExecute"
        << "SELECT 1 AS n" << false << "SQL command run success.\n(1 rows affected)";
    QTest::newRow("search") << "btnSearch"
                            << "SELECT 1 AS n" << true << "";
    QTest::newRow("search of a missing table")
        << "btnSearch"
        << "SELECT * FROM NoSuchTable" << false
        << RunFailed + "[FreeTDS][SQL Server]Invalid object name 'NoSuchTable'.";
    QTest::newRow("execute of a missing table")
        << "btnExecute"
        << "DELETE FROM NoSuchTable" << false
        << RunFailed + "[FreeTDS][SQL Server]Invalid object name 'NoSuchTable'.";
}

void TestTVelkinBrowser::consoleMessages() {
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(bool, gridShown);
    QFETCH(QString, memoText);
    BrowserFixture f(*server_);
    // Runs the row's text with the row's button.
    f.run(qPrintable(button), text);

    // The grid and the memo take turns: exactly one of them is visible after every run.
    QCOMPARE(f.resultGrid()->isHidden(), !gridShown);
    QCOMPARE(f.resultMemo()->isHidden(), gridShown);
    // The result data set stays open only when its rows are on show.
    QCOMPARE(f.result().Active(), gridShown);
    // The memo's text is compared only when the memo is the visible area. After a search its
    // contents are not checked.
    if (!gridShown)
        QCOMPARE(f.resultMemo()->toPlainText(), memoText);
    QVERIFY(f.dialogs.boxes.empty());
    // A positive count shows the hourglass was raised at least once, and a false hourglassShown
    // shows it was taken down again by the end of the run.
    QVERIFY(f.dialogs.hourglassCount > 0);
    QVERIFY(!f.dialogs.hourglassShown);
}

// Once the window is disconnected, both buttons answer with the same message for a real statement
// and for a blank one. The connection check therefore comes before the blank-text rule, which
// leaves everything untouched only while connected (see blankTextDoesNothing).
void TestTVelkinBrowser::notConnectedWhateverTheText() {
    BrowserFixture f(*server_);
    f.window->btnDisconnectClick();
    for (const char* button : {"btnSearch", "btnExecute"}) {
        for (const QString& text : {QString("SELECT 1"), QString(" \n ")}) {
            f.sqlText()->setPlainText(text);
            // The memo is preset to "earlier", so the compare below proves RunSQL replaced it.
            f.resultMemo()->setPlainText("earlier");
            // RunSQL is called directly with the button as its sender, without a click.
            f.window->RunSQL(f.control<QPushButton>(button));
            QCOMPARE(f.resultMemo()->toPlainText(), QString("SQL server not connected"));
            QVERIFY(!f.resultMemo()->isHidden());
            QVERIFY(f.resultGrid()->isHidden());
        }
    }
    QVERIFY(!f.dialogs.hourglassShown);
}

// Text made only of blanks, tabs and line breaks, and empty text, must count as nothing to run.
void TestTVelkinBrowser::blankTextDoesNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("blanks, tabs and line breaks") << " \t\n  \n\n ";
}

// After a successful search, blank text run with either button leaves the grid shown, the memo
// hidden and empty and the result still open. Nothing about the earlier result changes.
void TestTVelkinBrowser::blankTextDoesNothing() {
    QFETCH(QString, text);
    BrowserFixture f(*server_);
    // A search first gives a visible result whose state the blank runs must leave as it is.
    f.run("btnSearch", "SELECT 1 AS n");
    QVERIFY(!f.resultGrid()->isHidden());
    for (const char* button : {"btnSearch", "btnExecute"}) {
        f.run(button, text);
        QVERIFY(!f.resultGrid()->isHidden());
        QVERIFY(f.resultMemo()->isHidden());
        QVERIFY(f.result().Active());
        QVERIFY(f.resultMemo()->toPlainText().isEmpty());
    }
    QVERIFY(!f.dialogs.hourglassShown);
}

// Search runs a statement that returns no rows on the server anyway. The rows change, but the
// search then fails with "Recordset is not open" and hides the grid.
void TestTVelkinBrowser::searchOnUpdateChangesDataThenFails() {
    BrowserFixture f(*server_);
    f.run("btnSearch",
          "UPDATE VELKIN_DEMO.dbo.NoKeyLog SET Message = 'searched' WHERE Severity = 3");
    QCOMPARE(f.resultMemo()->toPlainText(), RunFailed + "Recordset is not open");
    QVERIFY(f.resultGrid()->isHidden());

    // A second search confirms that the failed search did change the data.
    f.run("btnSearch",
          "SELECT count(*) AS n FROM VELKIN_DEMO.dbo.NoKeyLog WHERE Message = 'searched'");
    QVERIFY(f.result().Active());
    // Only that some rows matched is checked, not how many.
    QVERIFY(f.result().FieldByName("n")->AsInteger() > 0);
    // Moves the changed rows on to 'restored' (not their earlier text), so no row keeps 'searched'
    // for a later run.
    f.run("btnExecute", "UPDATE VELKIN_DEMO.dbo.NoKeyLog SET Message = 'restored' WHERE Message = "
                        "'searched'");
}

// A failed search right after a good one closes the result data set and hides the grid, so the 30
// earlier rows are not left on show.
void TestTVelkinBrowser::failedSearchDropsPreviousRows() {
    BrowserFixture f(*server_);
    f.run("btnSearch", "SELECT Name FROM VELKIN_DEMO.dbo.Customers");
    QCOMPARE(f.result().RecordCount(), 30);
    f.run("btnSearch", "SELEC nothing");
    QVERIFY(!f.result().Active());
    QVERIFY(f.resultGrid()->isHidden());
    // The driver's message after RunFailed depends on the parse error, so only the prefix is
    // checked.
    QVERIFY(f.resultMemo()->toPlainText().startsWith(RunFailed));
}

// Worked positions in the 42-character text. Start 5, length 0 puts the cursor inside SELECT with
// nothing selected, so all 42 characters run and give 2 fields. Start 0, length 42 selects
// everything, with the same result. Start 0, length 23 covers exactly "SELECT 'a' AS first_col",
// so only that part runs and gives 1 field.
void TestTVelkinBrowser::selectionRule_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("fieldCount");
    // The memo holds "SELECT 'a' AS first_col, 'b' AS second_col".
    QTest::newRow("nothing selected: the whole text") << 5 << 0 << 2;
    QTest::newRow("all selected") << 0 << 42 << 2;
    QTest::newRow("part selected: only the part") << 0 << 23 << 1;
}

void TestTVelkinBrowser::selectionRule() {
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, fieldCount);
    BrowserFixture f(*server_);
    f.sqlText()->setPlainText("SELECT 'a' AS first_col, 'b' AS second_col");
    QTextCursor cursor = f.sqlText()->textCursor();
    // The anchor stays at start and the cursor moves to start + length, so length 0 leaves no
    // selection at all.
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    f.sqlText()->setTextCursor(cursor);
    f.control<QPushButton>("btnSearch")->click();

    QVERIFY(f.result().Active());
    QCOMPARE(f.result().FieldCount(), fieldCount);
    // first_col is in every case, so its value is checked in all three rows.
    QCOMPARE(f.result().FieldByName("first_col")->AsString(), platform::AnsiString("a"));
}

// The memo's line breaks reach the server as CR LF, so "x\ny" inside a literal comes back as
// "x\r\ny" and two breaks as two CR LF pairs. A statement spread over lines still runs. Blanks
// around the statement do not matter, while blanks inside a literal are kept. A -- comment stops
// at its line break, so "+ 'y'" on the next line still counts.
void TestTVelkinBrowser::textRunsAsTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("value");
    QTest::newRow("one break") << "SELECT 'x\ny' AS v" << false << "x\r\ny";
    QTest::newRow("two breaks") << "SELECT 'x\n\ny' AS v" << false << "x\r\n\r\ny";
    QTest::newRow("statement over lines") << "SELECT\n'x'\nAS\nv\n" << false << "x";
    QTest::newRow("selection over lines") << "SELECT 'x\ny' AS v" << true << "x\r\ny";
    QTest::newRow("blanks kept inside") << "  SELECT ' x ' AS v  \n" << false << " x ";
    QTest::newRow("comment ends at its line")
        << "SELECT 'x' -- the first part\n+ 'y' AS v" << false << "xy";
    // Outside every ANSI code page the tests run with.
    QTest::newRow("wide text") << QString::fromUtf8("SELECT N'简体 與 繁體 é' AS v") << false
                               << QString::fromUtf8("简体 與 繁體 é");
}

// The selectAll rows send the text through the selected-text path, which must convert line breaks
// the same way as the whole-text path.
void TestTVelkinBrowser::textRunsAsTyped() {
    QFETCH(QString, text);
    QFETCH(bool, selectAll);
    QFETCH(QString, value);
    BrowserFixture f(*server_);
    f.sqlText()->setPlainText(text);
    if (selectAll)
        f.sqlText()->selectAll();
    f.control<QPushButton>("btnSearch")->click();

    // On failure the memo's message is printed, showing why the search did not open.
    QVERIFY2(f.result().Active(), qPrintable(f.resultMemo()->toPlainText()));
    const db::TField* field = f.result().FindField("v");
    QVERIFY(field);
    // The value is read as wide text, so the characters outside the ANSI code page come back as
    // typed.
    QCOMPARE(QString::fromStdU16String(field->AsWideString()), value);
}

// A comment at the end of a line must not swallow the WHERE on the next one:
// the update then changes one row, not the whole table.
void TestTVelkinBrowser::commentEndsAtItsLine() {
    // Running the statement twice would make CREATE DATABASE fail, so this name is used by this
    // test only.
    BrowserFixture f(*server_);
    f.run("btnExecute", "CREATE DATABASE CONSOLE_MARKS");
    // One batch that starts with USE reports the context change and then one row count per INSERT,
    // as the expected memo below spells out.
    f.run("btnExecute", "USE CONSOLE_MARKS CREATE TABLE ConsoleMarks (n int, mark nvarchar(20)) "
                        "INSERT INTO ConsoleMarks VALUES (1, 'a') "
                        "INSERT INTO ConsoleMarks VALUES (2, 'b') "
                        "INSERT INTO ConsoleMarks VALUES (3, 'c')");
    QCOMPARE(f.resultMemo()->toPlainText(),
             QString("SQL command run success.\nChanged database context to 'CONSOLE_MARKS'.\n"
                     "(1 rows affected)\n(1 rows affected)\n(1 rows affected)"));
    // The WHERE sits on the line after the comment. If the comment ran on to the end of the text,
    // all three rows would change and the count would read 3.
    f.run("btnExecute",
          QString::fromUtf8("UPDATE ConsoleMarks SET mark = N'简体 與 繁體' -- mark one "
                            "row\nWHERE n = 2"));
    QCOMPARE(f.resultMemo()->toPlainText(), QString("SQL command run success.\n(1 rows affected)"));

    // The table name is not qualified: the USE from the earlier run stays in effect for the
    // console's later runs.
    f.run("btnSearch", "SELECT n, mark FROM ConsoleMarks ORDER BY n");
    QVERIFY2(f.result().Active(), qPrintable(f.resultMemo()->toPlainText()));
    QStringList marks;
    for (f.result().First(); !f.result().Eof(); f.result().Next())
        marks << QString::fromStdU16String(f.result().FieldByName("mark")->AsWideString());
    // Rows 1 and 3 keep 'a' and 'c', and only row 2 holds the wide text.
    QCOMPARE(marks, (QStringList{"a", QString::fromUtf8("简体 與 繁體"), "c"}));
}

// Columns named utr, UDR, ucr, UPR and Umr get display width 18 whatever their case, while UTRX,
// which only starts with UTR, and an unrelated name do not. The match is on the whole name,
// ignoring case.
void TestTVelkinBrowser::referenceColumnsAreWide() {
    BrowserFixture f(*server_);
    f.run("btnSearch", "SELECT 1 AS utr, 2 AS UDR, 3 AS ucr, 4 AS UPR, 5 AS Umr, "
                       "'abc' AS UTRX, 'abc' AS other");
    QVERIFY(f.result().Active());
    for (const char* name : {"utr", "UDR", "ucr", "UPR", "Umr"})
        QCOMPARE(f.result().FieldByName(name)->DisplayWidth(), 18);
    for (const char* name : {"UTRX", "other"})
        QVERIFY(f.result().FieldByName(name)->DisplayWidth() != 18);
}

// With system tables off, the list holds user tables and views, exactly the four names in this
// order. With them on, system tables such as sysobjects appear but the view CustomerCities does
// not. dtproperties is listed in neither case.
void TestTVelkinBrowser::databaseClickListsTables_data() {
    QTest::addColumn<bool>("systemTables");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("tables and views")
        << false << QStringList{"CustomerCities", "Customers", "NoKeyLog", "OrderLines"}
        << QStringList{"dtproperties", "sysobjects"};
    QTest::newRow("all tables, no views")
        << true << QStringList{"Customers", "NoKeyLog", "OrderLines", "sysobjects", "syscolumns"}
        << QStringList{"dtproperties", "CustomerCities"};
}

void TestTVelkinBrowser::databaseClickListsTables() {
    QFETCH(bool, systemTables);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    BrowserFixture f(*server_);
    // The check box is set before the database click, because the listing is made at the click.
    f.control<QCheckBox>("chkBoxSysTbl")->setChecked(systemTables);
    f.clickItem("DatabaseList", "VELKIN_DEMO");

    QVERIFY(f.dialogs.boxes.empty());
    // Label9 shows the chosen database's name.
    QCOMPARE(f.control<QLabel>("Label9")->text(), QString("VELKIN_DEMO"));
    const QStringList listed = f.tables();
    for (const QString& name : present)
        QVERIFY2(listed.contains(name), qPrintable(name));
    for (const QString& name : absent)
        QVERIFY2(!listed.contains(name, Qt::CaseInsensitive), qPrintable(name));
    // Only without system tables is the whole list compared, which checks both its order and that
    // nothing else is listed.
    if (!systemTables)
        QCOMPARE(listed, present);
    // Listing the tables selects none of them, and the temporary data set used for the listing is
    // left closed.
    QCOMPARE(f.control<QListWidget>("TableList")->currentRow(), -1);
    QVERIFY(!f.dataObject<db::TDataSet>("tmpADODataSet").Active());

    // The console now runs in the chosen database.
    f.run("btnSearch", "SELECT count(*) AS n FROM Customers");
    // The unqualified name resolves in VELKIN_DEMO, showing the database click also switched the
    // console's database.
    QCOMPARE(f.result().FieldByName("n")->AsInteger(), 30);
}

// QTRY_COMPARE is used because the record-count label may be updated after the click returns.
void TestTVelkinBrowser::tableClickOpensTable() {
    BrowserFixture f(*server_);
    f.clickItem("DatabaseList", "VELKIN_DEMO");
    f.clickItem("TableList", "Customers");
    QVERIFY(f.dialogs.boxes.empty());
    QVERIFY(f.browse().Active());
    QTRY_COMPARE(f.control<QLabel>("lbRecordNum1")->text(), QString("30"));

    // Choosing another database leaves the shown table as it is.
    f.clickItem("DatabaseList", "PELMAR_TTRS");
    QVERIFY(f.browse().Active());
    QTRY_COMPARE(f.control<QLabel>("lbRecordNum1")->text(), QString("30"));
    QVERIFY(f.tables().contains("T_DOCMAS"));

    f.clickItem("TableList", "T_LSTDOC");
    QTRY_COMPARE(f.control<QLabel>("lbRecordNum1")->text(), QString("200"));
    // Reference-named columns get width 18 in the browse grid too, the same rule as in the console
    // result.
    QCOMPARE(f.browse().FieldByName("UCR")->DisplayWidth(), 18);
    QCOMPARE(f.browse().FieldByName("UTR")->DisplayWidth(), 18);
    QVERIFY(f.browse().FieldByName("Note")->DisplayWidth() != 18);
}

// Each name needs brackets for its own reason: a blank, a reserved word, a closing bracket that
// must be doubled, or a quote together with an opening bracket.
void TestTVelkinBrowser::namesNeedingBracketsOpenAndWrite_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("blank inside") << "Order Details";
    QTest::newRow("reserved word") << "Group";
    QTest::newRow("closing bracket") << "Rate]s";
    QTest::newRow("quote and opening bracket") << "It's [new";
}

// A database and a table whose names are not plain identifiers are listed,
// opened from the list and written back.
void TestTVelkinBrowser::namesNeedingBracketsOpenAndWrite() {
    QFETCH(QString, table);
    // Brackets are doubled inside the quoted name, so "Rate]s" becomes "[Rate]]s]" and "It's [new"
    // becomes "[It's [new]".
    const QString quoted = "[" + QString(table).replace("]", "]]") + "]";
    {
        BrowserFixture setup(*server_);
        setup.run("btnExecute", "CREATE DATABASE [Odd Names]");
        setup.run("btnExecute", "USE [Odd Names] CREATE TABLE " + quoted +
                                    " (id int NOT NULL PRIMARY KEY, v varchar(10) NULL) "
                                    "INSERT INTO " +
                                    quoted + " VALUES (1, 'one') INSERT INTO " + quoted +
                                    " VALUES (2, 'two')");
        // Only the outcome of the batch run is compared, and it must show the table created in Odd
        // Names with its two rows.
        QCOMPARE(setup.resultMemo()->toPlainText(),
                 QString("SQL command run success.\nChanged database context to 'Odd Names'.\n"
                         "(1 rows affected)\n(1 rows affected)"));
    }
    BrowserFixture f(*server_);
    // Gives the first recorded box's text, or an empty string, for the failure messages below.
    auto firstBox = [&f] {
        return f.dialogs.boxes.empty() ? QString() : f.dialogs.boxes[0].text;
    };
    f.clickItem("DatabaseList", "Odd Names");
    QVERIFY2(f.dialogs.boxes.empty(), qPrintable(firstBox()));
    QVERIFY(f.tables().contains(table));
    f.clickItem("TableList", table);
    QVERIFY2(f.dialogs.boxes.empty(), qPrintable(firstBox()));
    QVERIFY(f.browse().Active());
    // The two inserted rows show in the record-count label.
    QTRY_COMPARE(f.control<QLabel>("lbRecordNum1")->text(), QString("2"));

    // The edit goes through the browse data set, so Post must address the odd table name when
    // writing the row.
    QVERIFY(f.browse().Locate("id", 2, {}));
    f.browse().Edit();
    f.browse().FieldByName("v")->SetAsString("changed");
    f.browse().Post();
    // Reading back through the console with the full bracketed name shows that row 1 kept 'one'
    // and row 2 was written.
    f.run("btnSearch", "SELECT v FROM [Odd Names].dbo." + quoted + " ORDER BY id");
    QVERIFY2(f.result().Active(), qPrintable(f.resultMemo()->toPlainText()));
    QStringList values;
    for (f.result().First(); !f.result().Eof(); f.result().Next())
        values << QString::fromStdString(f.result().FieldByName("v")->AsString());
    QCOMPARE(values, (QStringList{"one", "changed"}));
}

// An overlong value cannot be typed into the grid, and one written to the field
// otherwise is refused by the server; the change stays pending, nothing is stored.
void TestTVelkinBrowser::overlongCellIsRefused() {
    {
        BrowserFixture setup(*server_);
        setup.run("btnExecute", "CREATE DATABASE SIZED");
        setup.run("btnExecute", "USE SIZED CREATE TABLE Sized (id int NOT NULL PRIMARY KEY, "
                                "v varchar(5) NULL) INSERT INTO Sized VALUES (1, 'short')");
        QCOMPARE(setup.resultMemo()->toPlainText(),
                 QString("SQL command run success.\nChanged database context to 'SIZED'.\n"
                         "(1 rows affected)"));
    }
    BrowserFixture f(*server_);
    f.clickItem("DatabaseList", "SIZED");
    f.clickItem("TableList", "Sized");
    QVERIFY(f.browse().Active());

    auto* grid = f.control<DataGrid>("browDBGrid");
    // Selects the v column and focuses the grid, so F2 opens the in-place editor on that cell.
    grid->SetSelectedField(f.browse().FieldByName("v"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    // The last visible line edit among the grid's children is taken as the open editor.
    for (QLineEdit* e : grid->findChildren<QLineEdit*>())
        if (!e->isHidden())
            editor = e;
    QVERIFY(editor);
    // The editor's limit follows the column's declared size of 5, so typing cannot exceed it.
    QCOMPARE(editor->maxLength(), 5);
    QTest::keyClick(editor, Qt::Key_Escape);

    // Setting the field directly gets past the editor's limit, and the 13 characters reach Post.
    f.browse().Edit();
    f.browse().FieldByName("v")->SetAsString("thirteen char");
    try {
        f.browse().Post();
        QFAIL("an overlong value was posted");
    } catch (const std::exception& e) {
        // The server's truncation message must reach the caught exception. The exception text is
        // printed if it does not match.
        QVERIFY2(QString(e.what()).contains("String or binary data would be truncated."), e.what());
    }
    // The refused Post leaves the data set in edit with the overlong value still in the field.
    // Cancel then drops it, and the console shows that 'short' is still stored.
    QCOMPARE(f.browse().State(), db::dsEdit);
    QCOMPARE(f.browse().FieldByName("v")->AsString(), platform::AnsiString("thirteen char"));
    f.browse().Cancel();
    f.run("btnSearch", "SELECT v FROM SIZED.dbo.Sized");
    QCOMPARE(f.result().FieldByName("v")->AsString(), platform::AnsiString("short"));
}

// Text the driver's own GBK table cannot read (the euro sign, 0x80 in the
// server's code page 936) shows as the server holds it, and an edit of it finds
// its row: typed, dropped with Esc, typed again and posted; then the same row a
// second time. On a Simplified Chinese system, whose code pages hold the sign.
void TestTVelkinBrowser::serverTextEditedByKeys() {
    // Default member initializers run before the constructor body, so the grid code page, the
    // ANSI-only flag and the locale variable are saved before the constructor switches to zh_CN
    // and code page 936. The destructor puts them back, and unsets the variable if it was not set
    // before.
    struct SimplifiedChinese {
        const platform::CodePage gridCodePage = QXGrid::GridCodePage();
        const bool ansiOnly = QXGrid::GridAnsiOnly();
        const bool localeSet = qEnvironmentVariableIsSet("VELKIN_SYSTEM_LOCALE");
        const QByteArray locale = qgetenv("VELKIN_SYSTEM_LOCALE");
        SimplifiedChinese() {
            qputenv("VELKIN_SYSTEM_LOCALE", "zh_CN");
            QXGrid::SetGridUnitForTesting(936, false);
        }
        ~SimplifiedChinese() {
            if (localeSet)
                qputenv("VELKIN_SYSTEM_LOCALE", locale);
            else
                qunsetenv("VELKIN_SYSTEM_LOCALE");
            QXGrid::SetGridUnitForTesting(gridCodePage, ansiOnly);
        }
    } system;
    {
        BrowserFixture setup(*server_);
        // With this collation the varchar column holds text in code page 936, and the euro sign is
        // inserted through an N literal.
        setup.run("btnExecute", "CREATE DATABASE EURO_GBK COLLATE Chinese_PRC_CI_AS");
        setup.run("btnExecute", QString::fromUtf16(u"USE EURO_GBK CREATE TABLE Prices (id int NOT "
                                                   u"NULL PRIMARY KEY, label varchar(10) NULL) "
                                                   u"INSERT INTO Prices VALUES (1, N'\u20AC5') "
                                                   u"INSERT INTO Prices VALUES (2, 'x')"));
    }
    BrowserFixture f(*server_);
    f.clickItem("DatabaseList", "EURO_GBK");
    f.clickItem("TableList", "Prices");
    QVERIFY(f.browse().Active());
    auto* grid = f.control<DataGrid>("browDBGrid");
    // CONVERT to nvarchar makes the server hand the value back as wide text, so the check reads
    // what is stored, not what the browse set cached.
    auto stored = [&f] {
        f.run("btnSearch", "SELECT CONVERT(nvarchar(10), label) AS l FROM EURO_GBK.dbo.Prices "
                           "WHERE id = 1");
        return platform::AnsiToWide(f.result().FieldByName("l")->AsString());
    };
    // Opens the editor on the label cell with F2, puts the text in and ends with the given key. It
    // then waits until the grid is no longer busy, so the next step sees the edit finished.
    auto typeInto = [&](const QString& text, Qt::Key end) {
        grid->SetSelectedField(f.browse().FieldByName("label"));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (!e->isHidden())
                editor = e;
        QVERIFY(editor);
        editor->setText(text);
        QTest::keyClick(editor, end);
        QCoreApplication::processEvents();
        QTRY_VERIFY(!grid->Busy());
    };

    QVERIFY(f.browse().Locate("id", 1, {}));
    // Before any edit, the browse set already reads the euro sign as the server holds it.
    QCOMPARE(platform::AnsiToWide(f.browse().FieldByName("label")->AsString()),
             platform::WideString(u"\u20AC5"));
    typeInto(QString::fromUtf16(u"\u20AC6"), Qt::Key_Escape);
    // One Escape may only close the editor and leave the row in edit, so a second Escape on the
    // grid cancels the row and the state is back to browse.
    if (f.browse().State() != db::dsBrowse)
        QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(f.browse().State(), db::dsBrowse);
    typeInto(QString::fromUtf16(u"\u20AC6"), Qt::Key_Return);
    // Moving to the next row posts the edit typed with Return.
    QTest::keyClick(grid, Qt::Key_Down);
    QTRY_VERIFY(!grid->Busy());
    QVERIFY2(f.dialogs.boxes.empty(),
             qPrintable(f.dialogs.boxes.empty() ? QString() : f.dialogs.boxes[0].text));
    QCOMPARE(stored(), platform::WideString(u"\u20AC6"));

    grid->setFocus();
    // Back on row 1 for a second edit, which must find the row now holding the value from the
    // first edit.
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(f.browse().FieldByName("id")->AsInteger(), 1);
    typeInto(QString::fromUtf16(u"\u20AC7"), Qt::Key_Return);
    QVERIFY2(f.dialogs.boxes.empty(),
             qPrintable(f.dialogs.boxes.empty() ? QString() : f.dialogs.boxes[0].text));
    QCOMPARE(stored(), platform::WideString(u"\u20AC7"));
}

// The port box is set to 1 after a first table is open, so only the second table click meets a
// refused connection.
void TestTVelkinBrowser::failedReopeningLeavesTableClosed() {
    BrowserFixture f(*server_);
    f.clickItem("DatabaseList", "VELKIN_DEMO");
    f.clickItem("TableList", "Customers");
    // Each table click opens a fresh connection from the boxes as they stand.
    f.control<QLineEdit>("edtSQLPortNo")->setText("1");
    f.clickItem("TableList", "OrderLines");

    // The refused connection gives exactly two boxes: the connection error, then the standard
    // error text for the data set used while it is closed.
    QCOMPARE(f.dialogs.boxes.size(), size_t(2));
    QCOMPARE(f.dialogs.boxes[0].kind, BoxKind::Error);
    QVERIFY(f.dialogs.boxes[0].text.startsWith("Microsoft SQL Server connection failed.\r\n"));
    QCOMPARE(f.dialogs.boxes[1].text,
             platform::StandardErrorText(
                 "browTntADOTableLX: Cannot perform this operation on a closed dataset"));
    // The browse data set is left closed, while the record-count label still shows the 30 of the
    // earlier table.
    QVERIFY(!f.browse().Active());
    QTRY_COMPARE(f.control<QLabel>("lbRecordNum1")->text(), QString("30"));
}

void TestTVelkinBrowser::big5TextReadBack() {
    // Every DocTitle in T_DOCMAS must be one of these eight titles, read back as wide text.
    const QStringList titles{"貨物進口報單", "電子文件",   "報關行確認", "海關放行通知",
                             "貿易商申報",   "高雄港轉運", "台北市出口", "錯誤訊息回覆"};
    BrowserFixture f(*server_);
    f.clickItem("DatabaseList", "PELMAR_TTRS");
    f.clickItem("TableList", "T_DOCMAS");
    QVERIFY(f.dialogs.boxes.empty());
    // Read a row at a time (it has a long column); on a slow machine the rows after
    // the open's first tenth of a second arrive a tick later.
    QTRY_COMPARE(f.control<QLabel>("lbRecordNum1")->text(), QString("120"));
    // The loop runs only after the count reaches 120, so it sees every row.
    for (f.browse().First(); !f.browse().Eof(); f.browse().Next()) {
        const QString title =
            QString::fromStdU16String(f.browse().FieldByName("DocTitle")->AsWideString());
        QVERIFY2(titles.contains(title), qPrintable(title));
    }
}

// A cell click on the text column Notes opens MemoPage, while a short text column and a number
// column stay on DataPage.
void TestTVelkinBrowser::cellClickOpensMemoPageForLongText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("page");
    QTest::newRow("text column") << "Notes"
                                 << "MemoPage";
    QTest::newRow("short column") << "Name"
                                  << "DataPage";
    QTest::newRow("number column") << "Balance"
                                   << "DataPage";
}

void TestTVelkinBrowser::cellClickOpensMemoPageForLongText() {
    QFETCH(QString, field);
    QFETCH(QString, page);
    BrowserFixture f(*server_);
    f.clickItem("DatabaseList", "VELKIN_DEMO");
    f.clickItem("TableList", "Customers");
    auto* grid = f.control<DataGrid>("browDBGrid");
    // The row's field name selects the grid column, and emitting CellClick with the selected index
    // acts as a click on that cell.
    grid->SetSelectedField(f.browse().FieldByName(field.toStdString()));
    emit grid->CellClick(grid->SelectedIndex());

    QCOMPARE(f.control<QStackedWidget>("DbNoteBook")->currentWidget()->objectName(), page);
    // On MemoPage the memo shows the row's Notes exactly as stored.
    if (page == "MemoPage")
        QCOMPARE(f.control<QPlainTextEdit>("Memo1")->toPlainText(),
                 QString::fromStdU16String(f.browse().FieldByName("Notes")->AsWideString()));
    QVERIFY(f.dialogs.boxes.empty());
}

// Next moves to the second row, so the test works on a row other than the first. Its id and stored
// Notes are captured before any edit.
void TestTVelkinBrowser::memoUpdateCancelExit() {
    BrowserFixture f(*server_);
    f.clickItem("DatabaseList", "VELKIN_DEMO");
    f.clickItem("TableList", "Customers");
    f.browse().Next();
    const int id = f.browse().FieldByName("CustomerID")->AsInteger();
    const QString stored =
        QString::fromStdU16String(f.browse().FieldByName("Notes")->AsWideString());
    auto* grid = f.control<DataGrid>("browDBGrid");
    grid->SetSelectedField(f.browse().FieldByName("Notes"));
    emit grid->CellClick(grid->SelectedIndex());
    auto* memo = f.control<QPlainTextEdit>("Memo1");
    // Reads the row's Notes back through the console. The unqualified name works because
    // VELKIN_DEMO was chosen above.
    auto storedNotes = [&] {
        f.run("btnSearch", QString("SELECT Notes FROM Customers WHERE CustomerID = %1").arg(id));
        return QString::fromStdU16String(f.result().FieldByName("Notes")->AsWideString());
    };

    // Cancel refills the memo from the row, not from what was typed.
    memo->setPlainText("typed, then cancelled");
    f.control<QPushButton>("btnCancel")->click();
    QCOMPARE(memo->toPlainText(), stored);

    // Update writes the memo's text, line break included, and stays on the page.
    memo->setPlainText("Line one\nLine two");
    f.control<QPushButton>("btnUpdate")->click();
    QVERIFY(f.dialogs.boxes.empty());
    auto* notebook = f.control<QStackedWidget>("DbNoteBook");
    QCOMPARE(notebook->currentWidget()->objectName(), QString("MemoPage"));
    // Only the start and the end are checked, so the stored form of the line break is not fixed by
    // the test.
    QVERIFY(storedNotes().startsWith("Line one"));
    QVERIFY(storedNotes().endsWith("Line two"));

    // Exit writes nothing.
    memo->setPlainText("typed, then left");
    f.control<QPushButton>("btnExit")->click();
    // Exit returns to DataPage, and the stored text still ends with the text written by Update.
    QCOMPARE(notebook->currentWidget()->objectName(), QString("DataPage"));
    QVERIFY(storedNotes().endsWith("Line two"));
}

// Each row gives the native-wide flag, the system and user OEM code pages and a text. The three
// cases are a native wide system, equal code pages, and ASCII-only text under different pages.
void TestTVelkinBrowser::convertToSystemCodePage_data() {
    QTest::addColumn<bool>("nativeWide");
    QTest::addColumn<int>("systemOEM");
    QTest::addColumn<int>("userOEM");
    QTest::addColumn<QString>("text");
    // Every case where the text must come back exactly as the memo holds it.
    QTest::newRow("native wide windows") << true << 437 << 850 << QString::fromUtf8("é 中 x");
    QTest::newRow("equal code pages") << false << 950 << 950 << QString::fromUtf8("é 中 x");
    QTest::newRow("ASCII in different code pages") << false << 437 << 950 << "Plain ASCII 123";
}

void TestTVelkinBrowser::convertToSystemCodePage() {
    QFETCH(bool, nativeWide);
    QFETCH(int, systemOEM);
    QFETCH(int, userOEM);
    QFETCH(QString, text);
    // A plain function call with no window or server involved.
    const platform::WideString converted =
        ConvertToSystemCodePage(text.toStdU16String(), nativeWide, platform::CodePage(systemOEM),
                                platform::CodePage(userOEM));
    QCOMPARE(QString::fromStdU16String(converted), text);
}

void TestTVelkinBrowser::clearTableEmptiesUserTables() {
    BrowserFixture f(*server_);
    f.run("btnExecute", "CREATE DATABASE CLEAR_ME");
    f.run("btnExecute", "CREATE DATABASE NO_TABLES");
    // The console stays in CLEAR_ME after this batch, and the Clear Table button below works in
    // that database.
    f.run("btnExecute", "USE CLEAR_ME CREATE TABLE First_T (n int) CREATE TABLE Second_T (n int) "
                        "INSERT INTO First_T VALUES (1) INSERT INTO Second_T VALUES (2)");
    QCOMPARE(f.resultMemo()->toPlainText(),
             QString("SQL command run success.\nChanged database context to 'CLEAR_ME'.\n"
                     "(1 rows affected)\n(1 rows affected)"));

    // Clearing CLEAR_ME's user tables reports with one plain "OK!" box.
    f.control<QPushButton>("btnClearTable")->click();
    QCOMPARE(f.dialogs.boxes.size(), size_t(1));
    QCOMPARE(f.dialogs.boxes[0].kind, BoxKind::Plain);
    QCOMPARE(f.dialogs.boxes[0].text, QString("OK!"));
    f.run("btnSearch", "SELECT (SELECT count(*) FROM First_T) + (SELECT count(*) FROM Second_T) "
                       "AS n");
    // Both tables are empty afterwards, so their summed count is 0.
    QCOMPARE(f.result().FieldByName("n")->AsInteger(), 0);

    // A database without user tables gives no message at all.
    f.run("btnExecute", "USE NO_TABLES");
    // NO_TABLES has no user tables, so the box count stays at the one box from before.
    f.control<QPushButton>("btnClearTable")->click();
    QCOMPARE(f.dialogs.boxes.size(), size_t(1));
}

// Each row gives the list, the item to press, whether the port is pointed at 1 first, and the
// number of boxes expected once the deferred work has run.
void TestTVelkinBrowser::listClicksWorkAfterTheClick_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("refusedConnection");
    QTest::addColumn<int>("boxes");
    QTest::newRow("a database listed") << "DatabaseList"
                                       << "VELKIN_DEMO" << false << 0;
    QTest::newRow("a table opened") << "TableList"
                                    << "OrderLines" << false << 0;
    QTest::newRow("a table on a refused connection") << "TableList"
                                                     << "OrderLines" << true << 2;
}

// A list click only takes note of the item: the server work and its boxes come
// once the click is handled, each box once, with the results of before.
void TestTVelkinBrowser::listClicksWorkAfterTheClick() {
    QFETCH(QString, list);
    QFETCH(QString, item);
    QFETCH(bool, refusedConnection);
    QFETCH(int, boxes);
    BrowserFixture f(*server_);
    // A table press needs a database listed and a table already open, so that the state before the
    // press can be compared.
    if (list == "TableList") {
        f.clickItem("DatabaseList", "VELKIN_DEMO");
        f.clickItem("TableList", "Customers");
    }
    if (refusedConnection)
        f.control<QLineEdit>("edtSQLPortNo")->setText("1");
    const QStringList tablesBefore = f.tables();
    // PressItem only presses the item. The handlers are still busy right after, the table list is
    // unchanged and no box has been shown yet.
    PressItem(*f.window, qPrintable(list), item);
    QVERIFY(f.window->HandlersBusy());
    QCOMPARE(f.tables(), tablesBefore);
    QVERIFY(f.dialogs.boxes.empty());
    // SettleHandlers lets the deferred work run. Its boxes then appear, none of them shown from
    // inside an event.
    SettleHandlers(*f.window);
    QCOMPARE(f.dialogs.boxes.size(), size_t(boxes));
    QVERIFY(f.dialogs.noneInsideAnEvent());
    if (list == "DatabaseList") {
        QVERIFY(f.tables().contains("Customers"));
        QCOMPARE(f.control<QLabel>("Label9")->text(), item);
    } else if (!refusedConnection) {
        QVERIFY(f.browse().Active());
        // A City field is not expected in the newly opened OrderLines, and the record-count label
        // matches its record count.
        QVERIFY(!f.browse().FindField("City"));
        QCOMPARE(f.control<QLabel>("lbRecordNum1")->text(),
                 QString::number(f.browse().RecordCount()));
    } else {
        QVERIFY(f.dialogs.boxes[0].text.startsWith("Microsoft SQL Server connection failed."));
        QVERIFY(!f.browse().Active());
    }
    // After a further 50 ms the box count is unchanged, so no box is shown a second time.
    QTest::qWait(50);
    QCOMPARE(f.dialogs.boxes.size(), size_t(boxes));
}

// Expands to the test program's entry point. The moc include after it is needed because the
// Q_OBJECT class is declared in this .cpp file.
VELKIN_WINDOW_TEST_MAIN(TestTVelkinBrowser)
#include "tst_TVelkinBrowser.moc"
