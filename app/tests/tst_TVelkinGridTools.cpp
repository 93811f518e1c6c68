// The grids' tools in the window against the stand-in, on a Western system
// (ANSI code page 1252): a legacy database whose collation is Latin1 holds Big5
// bytes in varchar and text columns. The browse grid and the console's result
// grid show them as Big5 from the context menu, copy and save them as shown,
// keep such a column from edits, and forget the choice when the table closes.
#include "WindowTestSupport.h"
#include "app/DataObjects.h"
#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "standin/launcher/StandinProcess.h"
#include "ui/Cmn_Modules.h"
#include "ui/QXGrid.h"
#include "ui/QXGridMenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

class GridToolsFixture {
public:
    explicit GridToolsFixture(const standin::StandinProcess& server, const std::string& ttrs = "") {
        settings.writeRegistry(settings.folder());
        settings.writeSettings(
            {server.host(), std::to_string(server.port()), "sa", "velkin", ttrs});
        window = std::make_unique<TVelkin>();
        window->show();
        if (!ttrs.empty())
            Control<QCheckBox>(*window, "chkbox_TTRS")->setChecked(true);
        Control<QPushButton>(*window, "btnConnect")->click();
        if (!ttrs.empty()) {
            auto* tabs = Control<QTabWidget>(*window, "PageControl1");
            tabs->setCurrentWidget(Control<QWidget>(*window, "TTRS"));
        }
    }
    ~GridToolsFixture() { window->close(); }

    TQXDBGrid* grid(const char* name) { return Control<TQXDBGrid>(*window, name); }
    /// Opens the context menu on (row, column) of `g` and triggers the entry `action`.
    void menu(TQXDBGrid* g, int row, int column, const char* action) {
        const QPoint at = g->visualRect(g->model()->index(row, column)).center();
        QTest::mousePress(g->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, g->viewport()->mapToGlobal(at));
        QApplication::sendEvent(g->viewport(), &event);
        QMenu* open = g->Tools().Menu();
        QVERIFY(open);
        auto* entry = open->findChild<QAction*>(action);
        QVERIFY2(entry, action);
        QVERIFY2(entry->isEnabled(), action);
        entry->trigger();
        open->close();
        QCoreApplication::processEvents();
    }
    QString shown(TQXDBGrid* g, int row, int column) {
        return g->model()->index(row, column).data().toString();
    }

    platform::RecordingDialogs dialogs;
    SettingsFixture settings;
    std::unique_ptr<TVelkin> window;
};

} // namespace

class TestTVelkinGridTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void browseGridShowsBig5FromLatin1();
    void consoleGridShowsBig5();
    void ttrsRowsSavedWithChinese();

private:
    std::unique_ptr<standin::StandinProcess> server_;
};

void TestTVelkinGridTools::initTestCase() {
    qputenv("VELKIN_SYSTEM_LOCALE", "en_US");
    qputenv("VELKIN_USER_LOCALE", "en_US");
    Cmn_Modules::SetDataAccessStartup(&StartDataAccess);
    Cmn_Modules::InitializeDataAccess();
    server_ = std::make_unique<standin::StandinProcess>(std::vector<std::string>{"--seed", "demo"});
    GridToolsFixture setup(*server_);
    // 中文 in Big5 is A4 A4 A4 E5, which a Latin1 database reads as "¤¤¤å".
    RunConsole(*setup.window, "btnExecute",
               "CREATE DATABASE LEGACY_LATIN COLLATE SQL_Latin1_General_CP1_CI_AS");
    RunConsole(*setup.window, "btnExecute",
               "USE LEGACY_LATIN CREATE TABLE Legacy (ID int NOT NULL PRIMARY KEY, "
               "Title varchar(20) NULL, Body text NULL, Uni nvarchar(20) NULL) "
               "INSERT INTO Legacy VALUES (1, '\u00A4\u00A4\u00A4\u00E5', "
               "'\u00A4\u00A4\u00A4\u00E5', N'\u4E2D\u6587') "
               "INSERT INTO Legacy VALUES (2, 'plain', NULL, NULL)");
    QCOMPARE(Control<QPlainTextEdit>(*setup.window, "SQLResultMemo")->toPlainText(),
             QString("SQL command run success."));
}

void TestTVelkinGridTools::cleanupTestCase() {
    server_.reset();
}

void TestTVelkinGridTools::browseGridShowsBig5FromLatin1() {
    GridToolsFixture f(*server_);
    ClickItem(*f.window, "DatabaseList", "LEGACY_LATIN");
    ClickItem(*f.window, "TableList", "Legacy");
    TQXDBGrid* grid = f.grid("browDBGrid");
    QVERIFY(f.dialogs.boxes.empty());
    // Today's reading on this system: the bytes in code page 437.
    QCOMPARE(f.shown(grid, 0, 1), QString("ñññσ"));
    QVERIFY(grid->model()->index(0, 1).flags() & Qt::ItemIsEditable);

    f.menu(grid, 0, 1, "actGridShowAs950");
    f.menu(grid, 0, 2, "actGridShowAs950");
    QCOMPARE(f.shown(grid, 0, 1), QString("中文"));
    QCOMPARE(f.shown(grid, 0, 2), QString("中文"));
    QCOMPARE(f.shown(grid, 0, 3), QString("中文"));
    QCOMPARE(f.shown(grid, 1, 1), QString("plain"));
    // Read only while shown in another code page.
    QVERIFY(!(grid->model()->index(0, 1).flags() & Qt::ItemIsEditable));

    // The Unicode column offers no other code page.
    {
        const QPoint at = grid->visualRect(grid->model()->index(0, 3)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &event);
        QVERIFY(!grid->Tools().Menu()->findChild<QMenu*>("mnuGridShowAs")->isEnabled());
        grid->Tools().Menu()->close();
    }

    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(0, 1), grid->model()->index(1, 3)),
        QItemSelectionModel::ClearAndSelect);
    f.menu(grid, 0, 1, "actGridCopyWithTitles");
    QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                 QString("Title\tBody\tUni\r\n中文\t中文\t中文\r\nplain\t\t"));

    QTemporaryDir dir;
    const QString path = dir.filePath("legacy.csv");
    f.dialogs.saveFileNames = {path};
    f.menu(grid, 0, 0, "actGridSaveRowsAsCsv");
    QTRY_VERIFY(QFile::exists(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             QString("\uFEFFID,Title,Body,Uni\r\n1,中文,中文,中文\r\n2,plain,,\r\n"));
    QVERIFY(f.dialogs.boxes.empty());

    // Opening the table again starts in the system's own code page.
    ClickItem(*f.window, "TableList", "Legacy");
    QCOMPARE(f.shown(grid, 0, 1), QString("ñññσ"));
}

void TestTVelkinGridTools::consoleGridShowsBig5() {
    GridToolsFixture f(*server_);
    ClickItem(*f.window, "DatabaseList", "PELMAR_TTRS");
    RunConsole(*f.window, "btnSearch", "SELECT DocTitle FROM T_DOCMAS WHERE DocTitle IS NOT NULL");
    TQXDBGrid* grid = f.grid("SQLResultDBGrid");
    QVERIFY(grid->model()->rowCount() > 0);
    const QString shown = f.shown(grid, 0, 0);
    // A Chinese collation on a Western system: one "?" per character, as today;
    // the clipboard gets the characters themselves.
    QVERIFY2(shown.count(u'?') > 0, qPrintable(shown));
    f.menu(grid, 0, 0, "actGridCopy");
    QTRY_VERIFY(!QGuiApplication::clipboard()->text().isEmpty());
    const QString copied = QGuiApplication::clipboard()->text();
    QGuiApplication::clipboard()->clear();
    f.menu(grid, 0, 0, "actGridShowAs950");
    const QString big5 = f.shown(grid, 0, 0);
    QVERIFY2(!big5.contains(u'?') && !big5.contains(QChar(0xFFFD)), qPrintable(big5));
    QVERIFY2(std::any_of(big5.begin(), big5.end(), [](QChar c) { return c.unicode() >= 0x4E00; }),
             qPrintable(big5));
    QCOMPARE(copied, big5);
    f.menu(grid, 0, 0, "actGridCopy");
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), big5);
}

// The TTRS documents saved from their grid on this Western system: every row,
// the Big5 titles as their characters, read back by RFC 4180.
void TestTVelkinGridTools::ttrsRowsSavedWithChinese() {
    GridToolsFixture f(*server_, "PELMAR_TTRS");
    Control<QPushButton>(*f.window, "btnRefresh")->click();
    auto& ttrs = DataObject<db::TDataSet>(f.window->DataObjects(), "adods_TTRS");
    QVERIFY(ttrs.Active());
    QVERIFY(ttrs.RecordCount() > 0);
    TQXDBGrid* grid = f.grid("DBGrid1");
    QCOMPARE(grid->DataSource()->DataSet(), &ttrs);
    QTemporaryDir dir;
    const QString path = dir.filePath("ttrs.csv");
    f.dialogs.saveFileNames = {path};
    f.menu(grid, 0, 0, "actGridSaveRowsAsCsv");
    QTRY_VERIFY(QFile::exists(path));
    QVERIFY2(f.dialogs.boxes.empty(),
             qPrintable(f.dialogs.boxes.empty() ? QString() : f.dialogs.boxes[0].text));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    // Titles, one line per row (no value of these tables holds a line break), and
    // the empty rest after the last CR LF.
    QCOMPARE(lines.size(), ttrs.RecordCount() + 2);
    QVERIFY(lines.last().isEmpty());
    db::TField* title = ttrs.FindField("DocTitle");
    QVERIFY(title);
    QStringList titles;
    for (ttrs.First(); !ttrs.Eof(); ttrs.Next())
        titles << QString::fromStdU16String(title->AsWideString());
    ttrs.First();
    const QString text = QString::fromUtf8(bytes);
    for (const QString& t : titles)
        QVERIFY2(text.contains(t), qPrintable(t));
    QVERIFY(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00; }));
}

QTEST_MAIN(TestTVelkinGridTools)
#include "tst_TVelkinGridTools.moc"
