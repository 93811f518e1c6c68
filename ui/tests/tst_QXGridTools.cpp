// The grid's tools: what Copy and Copy with titles put on the clipboard for
// chosen selections (Chinese on a Western system, quoting, titles), the
// context menu and the keys that queue them, "Show as" reading a narrow text
// column's bytes in another code page (invalid bytes as U+FFFD, such a column
// read-only, the choice gone when the table closes), and "Save rows as CSV"
// from the grid (the file read back, Cancel and an unwritable path leaving no
// file and one message).
#include "tst_QXGridDataSet.h"

#include "data/db/DataSource.h"
#include "platform/Dialogs.h"
#include "ui/ProgressBox.h"
#include "ui/QXGridCopy.h"
#include "ui/QXGridCsv.h"
#include "ui/QXGridMenu.h"
#include "ui/QXGridUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using db::Variant;
using gridtest::GridDataSet;
using platform::AnsiString;

namespace {

// 中文 in Big5 and in GBK; 香港 in Big5; the Latin-1 reading of the Big5 bytes,
// which is how a database with a Latin1 collation hands them over.
const AnsiString Big5Bytes = "\xA4\xA4\xA4\xE5";
const AnsiString GbkBytes = "\xD6\xD0\xCE\xC4";
const std::u16string Big5AsLatin1 = u"\u00A4\u00A4\u00A4\u00E5";

/// A window with a grid over five columns of mixed kinds and three rows.
struct Fixture {
    GridDataSet ds{
        {{"ID", db::ftInteger},
         {"Name", db::ftString, 30},
         {"Title", db::ftWideString, 40},
         {"Legacy", db::ftString, 20},
         {"Photo", db::ftVarBytes, 8}},
        {{Variant(1), Variant(u"陳大文"), Variant(u"繁體中文"), Variant(Big5AsLatin1),
          Variant(ado::Bytes{0x00, 0xAB, 0xFF})},
         {Variant(2), Variant("tab\there"), Variant(u"简体"), Variant(Big5Bytes), Variant::null()},
         {Variant(3), Variant("say \"hi\""), Variant(u"two\r\nlines"), Variant("\xA4"),
          Variant(ado::Bytes{})}}};
    db::TDataSource source;
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    TQXDBGrid* grid = new TQXDBGrid(&window);
    std::vector<std::string> errors;

    Fixture() {
        ds.Open();
        source.SetDataSet(&ds);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(grid);
        grid->SetDataSource(&source);
        grid->OnError = [this](const std::exception& e) {
            errors.emplace_back(e.what());
        };
        window.resize(700, 300);
    }
    QModelIndex Cell(int row, int column) const { return grid->model()->index(row, column); }
    /// Selects the cells as the operator would: the first click, then Ctrl+clicks.
    void Select(const std::vector<std::pair<int, int>>& cells) {
        grid->selectionModel()->clearSelection();
        bool first = true;
        for (const auto& [row, column] : cells) {
            grid->selectionModel()->setCurrentIndex(Cell(row, column),
                                                    first ? QItemSelectionModel::ClearAndSelect
                                                          : QItemSelectionModel::Select);
            first = false;
        }
    }
    /// The text a cell shows, read through the model as the view reads it.
    QString Shown(int row, int column) const { return Cell(row, column).data().toString(); }
};

} // namespace

class tst_QXGridTools : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copyText_data();
    void copyText();
    void clipboardCell_data();
    void clipboardCell();
    void keysQueueTheCopy();
    void menuOffersTheTools();
    void showAs_data();
    void showAs();
    void showAsOnlyOnNarrowText();
    void shownInAnotherCodePageIsReadOnly();
    void showAsEndsWhenTheTableCloses();
    void showAsReachesCopy();
    void showAsReachesPaint();
    void saveRows();
    void saveCancelledLeavesNoFile();
    void saveShowsTheBoxAndItsCancelWorks();
    void saveToUnwritablePathTellsOnce();
    void saveOfATableClosedMeanwhileLeavesNoFile();
    void saveFromTheMenu();
};

void tst_QXGridTools::init() {
    // A Western system: ANSI code page 1252, OEM code page 437.
    qputenv("VELKIN_SYSTEM_LOCALE", "en_US");
    QXGrid::SetGridUnitForTesting(437, false);
    QGuiApplication::clipboard()->clear();
}

void tst_QXGridTools::cleanup() {
    qunsetenv("VELKIN_SYSTEM_LOCALE");
}

void tst_QXGridTools::copyText_data() {
    QTest::addColumn<QList<QPoint>>("cells"); // (column, row)
    QTest::addColumn<bool>("titles");
    QTest::addColumn<QString>("expected");
    QTest::newRow("current cell only") << QList<QPoint>{{2, 0}} << false << QString("繁體中文");
    QTest::newRow("current cell with title")
        << QList<QPoint>{{2, 1}} << true << QString("Title\r\n简体");
    QTest::newRow("a row of wide and narrow cells")
        << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}} << false << QString("1\t陳大文\t繁體中文");
    // A varchar of a Chinese database shows "?" on this system, as on a Western
    // Windows; the clipboard gets the characters the driver delivered.
    QTest::newRow("Chinese varchar on a Western system")
        << QList<QPoint>{{1, 0}} << false << QString("陳大文");
    QTest::newRow("bytes read as the grid reads them")
        << QList<QPoint>{{3, 0}, {3, 1}} << false << QString("¤¤¤å\r\nñññσ");
    QTest::newRow("a block with titles")
        << QList<QPoint>{{0, 0}, {2, 0}, {0, 1}, {2, 1}, {1, 0}, {1, 1}} << true
        << QString("ID\tName\tTitle\r\n1\t陳大文\t繁體中文\r\n2\t\"tab\there\"\t简体");
    QTest::newRow("cells apart keep their columns")
        << QList<QPoint>{{0, 0}, {2, 2}} << false << QString("1\t\r\n\t\"two\r\nlines\"");
    QTest::newRow("quotes inside are doubled only when quoted")
        << QList<QPoint>{{1, 2}} << false << QString("say \"hi\"");
    QTest::newRow("binary as the grid shows it")
        << QList<QPoint>{{4, 0}, {4, 1}} << false << QString("0x00ABFF\r\n");
}

void tst_QXGridTools::copyText() {
    QFETCH(QList<QPoint>, cells);
    QFETCH(bool, titles);
    QFETCH(QString, expected);
    Fixture f;
    std::vector<std::pair<int, int>> chosen;
    for (const QPoint& p : cells)
        chosen.emplace_back(p.y(), p.x());
    f.Select(chosen);
    QCOMPARE(f.grid->Tools().CopyText(titles), expected);
    QCOMPARE(f.Shown(0, 1), QString("???"));
    // The record the dataset stands on is the current cell's, however many were read.
    QCOMPARE(f.ds.CurrentIndex(), cells.back().y());
}

void tst_QXGridTools::clipboardCell_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "abc"
                           << "abc";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("comma needs nothing") << "a,b"
                                         << "a,b";
    QTest::newRow("tab") << "a\tb"
                         << "\"a\tb\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb"
                                     << "\"a\rb\"";
    QTest::newRow("tab and quote") << "\"a\"\tb"
                                   << "\"\"\"a\"\"\tb\"";
    QTest::newRow("leading quote") << "\"x"
                                   << "\"\"\"x\"";
    QTest::newRow("quote inside") << "5\" disk"
                                  << "5\" disk";
    QTest::newRow("Chinese") << "中文\t香港"
                             << "\"中文\t香港\"";
}

void tst_QXGridTools::clipboardCell() {
    QFETCH(QString, value);
    QFETCH(QString, cell);
    QCOMPARE(QXGrid::ClipboardCell(value), cell);
}

void tst_QXGridTools::keysQueueTheCopy() {
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.grid->setFocus();
    f.Select({{0, 2}, {1, 2}});
    QTest::keyClick(f.grid, Qt::Key_C, Qt::ControlModifier);
    // Nothing runs inside the key's handling: the copy is queued.
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("繁體中文\r\n简体"));
    QTest::keyClick(f.grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("Title\r\n繁體中文\r\n简体"));
    // Shift+Down extends the block as the operator makes it.
    f.Select({{0, 0}});
    QTest::keyClick(f.grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(f.grid, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("1\r\n2"));
}

void tst_QXGridTools::menuOffersTheTools() {
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const QPoint at = f.grid->visualRect(f.Cell(1, 1)).center();
    QTest::mousePress(f.grid->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.grid->viewport(), &event);
    QMenu* menu = f.grid->Tools().Menu();
    QVERIFY(menu);
    QStringList names;
    for (QAction* a : menu->findChildren<QAction*>())
        if (!a->objectName().isEmpty())
            names << a->objectName();
    for (const char* name : {"actGridCopy", "actGridCopyWithTitles", "actGridSaveRowsAsCsv",
                             "actGridShowAsSystem", "actGridShowAs950", "actGridShowAs936",
                             "actGridShowAs54936", "actGridShowAs951", "actGridShowAs1252"})
        QVERIFY2(names.contains(name), name);
    // The right button made the pressed cell the current one, so Copy copies it.
    QCOMPARE(f.grid->currentIndex(), f.Cell(1, 1));
    menu->findChild<QAction*>("actGridCopyWithTitles")->trigger();
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("Name\r\n\"tab\there\""));
    menu->close();

    // The menu key opens it for the current cell, wherever the pointer is.
    f.grid->setCurrentIndex(f.Cell(0, 2));
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1),
                          f.grid->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(f.grid, &key);
    QTRY_VERIFY(f.grid->Tools().Menu() && f.grid->Tools().Menu()->isVisible());
    QVERIFY(!f.grid->Tools().Menu()->findChild<QMenu*>("mnuGridShowAs")->isEnabled());
}

void tst_QXGridTools::showAs_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("shown");
    // Column 3 (Legacy, varchar): row 0 holds Big5 as a Latin1 database hands it
    // over, row 1 the Big5 bytes themselves, row 2 a lone lead byte.
    QTest::newRow("Big5 from a Latin1 column") << 3 << 0 << 950 << QString("中文");
    QTest::newRow("Big5 bytes") << 3 << 1 << 950 << QString("中文");
    QTest::newRow("Big5 bytes as HKSCS") << 3 << 1 << 951 << QString("中文");
    QTest::newRow("Big5 bytes as GBK") << 3 << 1 << 936 << QString("いゅ");
    QTest::newRow("Big5 bytes as Western") << 3 << 1 << 1252 << QString("¤¤¤å");
    QTest::newRow("lone lead byte as Big5") << 3 << 2 << 950 << QString(QChar(0xFFFD));
    QTest::newRow("lone lead byte as GB18030") << 3 << 2 << 54936 << QString(QChar(0xFFFD));
    // Column 2 holds text the driver decoded rightly from a Chinese collation:
    // read in its own table it stays itself on this Western system.
    QTest::newRow("Traditional text as Big5") << 2 << 0 << 950 << QString("繁體中文");
    QTest::newRow("Traditional varchar as Big5") << 1 << 0 << 950 << QString("陳大文");
    QTest::newRow("Simplified text as GBK") << 2 << 1 << 936 << QString("简体");
    QTest::newRow("Simplified text as GB18030") << 2 << 1 << 54936 << QString("简体");
    // The system's own: today's reading, 437 on this system.
    QTest::newRow("system default") << 3 << 1 << 0 << QString("ñññσ");
}

void tst_QXGridTools::showAs() {
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, codePage);
    QFETCH(QString, shown);
    Fixture f;
    const QString before = f.Shown(row, column);
    f.grid->Tools().SetShowAs(f.grid->ColumnField(column),
                              static_cast<platform::CodePage>(codePage));
    QCOMPARE(f.Shown(row, column), shown);
    // Only that column changed.
    f.grid->Tools().SetShowAs(f.grid->ColumnField(column), 0);
    QCOMPARE(f.Shown(row, column), before);
}

void tst_QXGridTools::showAsOnlyOnNarrowText() {
    Fixture f;
    QVERIFY(!QXGrid::IsNarrowTextField(*f.grid->ColumnField(0))); // int
    QVERIFY(QXGrid::IsNarrowTextField(*f.grid->ColumnField(1)));  // varchar
    QVERIFY(!QXGrid::IsNarrowTextField(*f.grid->ColumnField(2))); // nvarchar
    QVERIFY(!QXGrid::IsNarrowTextField(*f.grid->ColumnField(4))); // varbinary
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    for (int column : {0, 3}) {
        const QPoint at = f.grid->visualRect(f.Cell(0, column)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.grid->viewport(), &event);
        QMenu* showAs = f.grid->Tools().Menu()->findChild<QMenu*>("mnuGridShowAs");
        QVERIFY(showAs);
        QCOMPARE(showAs->isEnabled(), column == 3);
        f.grid->Tools().Menu()->close();
    }
}

void tst_QXGridTools::shownInAnotherCodePageIsReadOnly() {
    Fixture f;
    QVERIFY(f.Cell(1, 3).flags() & Qt::ItemIsEditable);
    f.grid->Tools().SetShowAs(f.grid->ColumnField(3), 950);
    QVERIFY(!(f.Cell(1, 3).flags() & Qt::ItemIsEditable));
    QVERIFY(f.Cell(1, 1).flags() & Qt::ItemIsEditable);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.Cell(1, 3));
    QTest::keyClick(f.grid, Qt::Key_F2);
    QTest::keyClicks(f.grid, "x");
    QCOMPARE(f.ds.State(), db::dsBrowse);
    QCOMPARE(f.ds.Posts, 0);
    QVERIFY(f.errors.empty());
    // Back in the system's own code page the column is edited again.
    f.grid->Tools().SetShowAs(f.grid->ColumnField(3), 0);
    QVERIFY(f.Cell(1, 3).flags() & Qt::ItemIsEditable);
}

void tst_QXGridTools::showAsEndsWhenTheTableCloses() {
    Fixture f;
    f.grid->Tools().SetShowAs(f.grid->ColumnField(3), 950);
    QCOMPARE(f.grid->Tools().ShowAs(f.grid->ColumnField(3)), platform::CodePage(950));
    f.ds.Close();
    f.ds.Open();
    QCOMPARE(f.grid->Tools().ShowAs(f.grid->ColumnField(3)), platform::CodePage(0));
    QCOMPARE(f.Shown(0, 3), QString::fromStdU16String(QXGrid::CellText(f.grid->ColumnField(3))));
}

void tst_QXGridTools::showAsReachesCopy() {
    Fixture f;
    f.grid->Tools().SetShowAs(f.grid->ColumnField(3), 950);
    f.Select({{0, 3}, {1, 3}, {2, 3}});
    QCOMPARE(f.grid->Tools().CopyText(true), QString("Legacy\r\n中文\r\n中文\r\n") + QChar(0xFFFD));
}

void tst_QXGridTools::showAsReachesPaint() {
    Fixture f;
    gridtest::RecordingGrid* painted = new gridtest::RecordingGrid(&f.window);
    painted->SetDataSource(&f.source);
    painted->resize(700, 200);
    painted->Tools().SetShowAs(painted->ColumnField(3), 950);
    QImage screen(painted->size(), QImage::Format_RGB32);
    painted->render(&screen);
    auto drawn = [painted](const std::u16string& text) {
        return std::count_if(painted->Texts.begin(), painted->Texts.end(),
                             [&text](const auto& t) { return t.wide && t.chars == text; });
    };
    QVERIFY(drawn(u"中文") >= 2);
    QVERIFY(drawn(u"\uFFFD") >= 1);
    // The grid on the same dataset without the choice still draws the bytes.
    QCOMPARE(f.grid->Tools().ShowAs(f.grid->ColumnField(3)), platform::CodePage(0));
}

namespace {

/// The records of a CSV file by RFC 4180 (a reader kept apart from the writer).
QList<QStringList> ReadCsv(const QString& text) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record << field;
            records << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
        any = true;
    }
    if (any && (!field.isEmpty() || !record.isEmpty()))
        records << (record << field);
    return records;
}

} // namespace

void tst_QXGridTools::saveRows() {
    Fixture f;
    platform::RecordingDialogs dialogs;
    f.grid->Tools().SetShowAs(f.grid->ColumnField(3), 950);
    f.grid->setCurrentIndex(f.Cell(1, 2));
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.csv");
    const auto result = QXGrid::SaveRowsAsCsv(*f.grid, path);
    QCOMPARE(result, QXGrid::SaveResult::Saved);
    QVERIFY(dialogs.boxes.empty());
    QCOMPARE(dialogs.hourglassShown, false);
    QCOMPARE(f.ds.CurrentIndex(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> records = ReadCsv(QString::fromUtf8(bytes.mid(3)));
    const QList<QStringList> expected = {
        {"ID", "Name", "Title", "Legacy", "Photo"},
        {"1", "陳大文", "繁體中文", "中文", "0x00ABFF"},
        {"2", "tab\there", "简体", "中文", ""},
        {"3", "say \"hi\"", "two\r\nlines", QString(QChar(0xFFFD)), "0x"},
    };
    QCOMPARE(records, expected);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"rows.csv"});
}

void tst_QXGridTools::saveCancelledLeavesNoFile() {
    // Enough rows that the save is still running when the event loop first turns.
    GridDataSet ds(
        {{"N", db::ftInteger}, {"Text", db::ftString, 20}}, 200000,
        [](int row, int column) { return column == 0 ? Variant(row) : Variant("some text"); });
    ds.Open();
    db::TDataSource source;
    source.SetDataSet(&ds);
    TQXDBGrid grid;
    grid.SetDataSource(&source);
    platform::RecordingDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath("big.csv");
    qint64 rowsAtCancel = 0;
    QTimer::singleShot(0, [&] {
        rowsAtCancel = QXGrid::RowsSaved();
        QXGrid::CancelSaving();
    });
    const auto result = QXGrid::SaveRowsAsCsv(grid, path);
    QCOMPARE(result, QXGrid::SaveResult::Cancelled);
    QVERIFY(rowsAtCancel > 0 && rowsAtCancel < 200000);
    QVERIFY(dialogs.boxes.empty());
    QCOMPARE(dialogs.hourglassShown, false);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(!QXGrid::Saving());
}

void tst_QXGridTools::saveShowsTheBoxAndItsCancelWorks() {
    // Rows slow enough that the save outlasts the second before the box.
    GridDataSet ds({{"N", db::ftInteger}}, 1000000, [](int row, int) {
        if (row % 1000 == 0)
            QThread::msleep(5);
        return Variant(row);
    });
    ds.Open();
    db::TDataSource source;
    source.SetDataSet(&ds);
    QWidget window;
    TQXDBGrid* grid = new TQXDBGrid(&window);
    grid->SetDataSource(&source);
    window.show();
    platform::RecordingDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath("slow.csv");
    QString rowsShown;
    bool cursorShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<ProgressBox*>(w);
            if (!box || !box->isVisible())
                continue;
            auto* rows = box->findChild<QLabel*>("lblProgressRows");
            if (!rows || rows->isHidden())
                continue;
            rowsShown = rows->text();
            cursorShown = dialogs.hourglassShown;
            box->cancelButton()->click();
            poll.stop();
        }
    });
    poll.start(50);
    QCOMPARE(QXGrid::SaveRowsAsCsv(*grid, path), QXGrid::SaveResult::Cancelled);
    QVERIFY2(rowsShown.endsWith(" rows written"), qPrintable(rowsShown));
    QVERIFY(cursorShown);
    QVERIFY(!dialogs.hourglassShown);
    QVERIFY(dialogs.boxes.empty());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void tst_QXGridTools::saveToUnwritablePathTellsOnce() {
    Fixture f;
    platform::RecordingDialogs dialogs;
    QTemporaryDir dir;
    // A folder that is a file: no one, not even root, writes beneath it.
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath("file/rows.csv");
    const auto result = QXGrid::SaveRowsAsCsv(*f.grid, path);
    QCOMPARE(result, QXGrid::SaveResult::Failed);
    QCOMPARE(dialogs.boxes.size(), size_t(1));
    QCOMPARE(dialogs.boxes[0].kind, platform::BoxKind::Error);
    QVERIFY2(dialogs.boxes[0].text.startsWith("Cannot save the rows to " + path + ": "),
             qPrintable(dialogs.boxes[0].text));
    QCOMPARE(dialogs.hourglassShown, false);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file"});
}

void tst_QXGridTools::saveOfATableClosedMeanwhileLeavesNoFile() {
    GridDataSet ds({{"N", db::ftInteger}}, 200000, [](int row, int) { return Variant(row); });
    ds.Open();
    db::TDataSource source;
    source.SetDataSet(&ds);
    TQXDBGrid grid;
    grid.SetDataSource(&source);
    platform::RecordingDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath("closed.csv");
    // A handler that ran between two batches closed the table and opened it again.
    QTimer::singleShot(0, [&ds] {
        ds.Close();
        ds.Open();
    });
    QCOMPARE(QXGrid::SaveRowsAsCsv(grid, path), QXGrid::SaveResult::Failed);
    QCOMPARE(dialogs.boxes.size(), size_t(1));
    QCOMPARE(dialogs.boxes[0].text, "Cannot save the rows to " + path +
                                        ": the table was closed before all its rows were "
                                        "written.");
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void tst_QXGridTools::saveFromTheMenu() {
    Fixture f;
    platform::RecordingDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath("menu.csv");
    dialogs.saveFileNames = {path, QString()};
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    for (int round = 0; round < 2; ++round) {
        const QPoint at = f.grid->visualRect(f.Cell(0, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.grid->viewport(), &event);
        f.grid->Tools().Menu()->findChild<QAction*>("actGridSaveRowsAsCsv")->trigger();
        // The file question comes from the event loop, not from the menu's handling.
        QCOMPARE(dialogs.saveFileQuestions.size(), size_t(round));
        QTRY_COMPARE(dialogs.saveFileQuestions.size(), size_t(round + 1));
    }
    // The second question was cancelled: the first file stays as it was written.
    QVERIFY(QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"menu.csv"});
    QVERIFY(dialogs.boxes.empty());
}

QTEST_MAIN(tst_QXGridTools)
#include "tst_QXGridTools.moc"
