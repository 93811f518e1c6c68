// How a TQXDBGrid behaves: the focus on a mouse press, the keyboard layout
// kept when the focus leaves, the view's current row following the dataset
// and back, cell clicks and the selected field, and in-place edits going
// through the dataset (posted on Enter or a row change, cancelled by Esc, a
// refused post keeping the change and reporting the error).
#include "tst_QXGridDataSet.h"

#include "data/db/DataSource.h"
#include "platform/Dialogs.h"
#include "platform/KeyboardLayout.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using db::Variant;
using gridtest::GridDataSet;
using platform::AnsiString;

// Registers Variant with Qt's meta-type system so it can be a QTest data column; the edit and
// binary-cell tables below store expected values as Variant.
Q_DECLARE_METATYPE(Variant)

namespace {

/// A small window: a line edit that holds the focus first, and the grid over three
/// rows (or the rows given).
struct Fixture {
    // Members are destroyed in reverse order, so the window, and with it the grid it owns, goes
    // before the data source and dataset the grid is linked to.
    GridDataSet ds;
    db::TDataSource source;
    QWidget window;
    // Made before the grid and put above it in the layout; tests focus it first to see whether a
    // press moves the focus to the grid.
    QLineEdit* other = new QLineEdit(&window);
    TQXDBGrid* grid = new TQXDBGrid(&window);
    // What the grid reported through OnError, in order; tests compare this list instead of looking
    // for a dialog.
    std::vector<std::string> errors;

    // Three rows whose third City is null; untouchedEditorWritesNothing checks that this null
    // survives an editor closed with nothing typed.
    Fixture()
        : Fixture(
              {{"ID", db::ftInteger}, {"Name", db::ftString, 30}, {"City", db::ftWideString, 20}},
              {{Variant(1), Variant("Ada"), Variant(u"London")},
               {Variant(2), Variant("Bob"), Variant(u"Paris")},
               {Variant(3), Variant("Cyd"), Variant::null()}}) {}
    Fixture(std::vector<dbtest::Column> columns, std::vector<std::vector<Variant>> rows)
        : ds(std::move(columns), std::move(rows)) {
        // The dataset is opened and linked before the grid gets its source, so the grid first sees
        // an open dataset; the window is not shown here, and tests that need focus, painting or
        // clicks show it themselves.
        ds.Open();
        source.SetDataSet(&ds);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(grid);
        grid->SetDataSource(&source);
        // Replaces the grid's default handler, which defaultErrorBox shows opens a message box, so
        // refused posts and bad values are only recorded.
        grid->OnError = [this](const std::exception& e) {
            errors.emplace_back(e.what());
        };
        window.resize(500, 300);
    }

    /// Lets the grid finish what its handlers queued (posts, reports, cell clicks).
    void Settle() {
        // At most twenty rounds: it returns as soon as the grid is no longer Busy, and otherwise
        // returns anyway, leaving the test's checks to see whatever state was reached.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            if (!grid->Busy())
                return;
        }
    }
    QPoint CellCentre(int row, int column) const {
        // In viewport coordinates, which is where the tests send their mouse events.
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    /// The open cell editor, or nullptr.
    QLineEdit* Editor() const {
        // Uses isHidden rather than isVisible, so an editor is found even in a window that was
        // never shown, where nothing counts as visible.
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (!e->isHidden())
                return e;
        return nullptr;
    }
    /// Opens the editor on (row, column) with F2, types `text` and ends with `key`.
    void EditCell(int row, int column, const QString& text, Qt::Key key) {
        // The cell is made current first so that F2 opens the editor there; a failing QVERIFY
        // below returns only from this helper, so the calling test still runs its own checks
        // afterwards.
        grid->setCurrentIndex(grid->model()->index(row, column));
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = Editor();
        QVERIFY(editor);
        editor->setText(text);
        QTest::keyClick(editor, key);
        // The ending key may queue a post or an error report; Settle runs those before the caller
        // looks at the dataset.
        Settle();
    }
};

/// Answers `before` for the first read of the layout and `after` from then on.
class FakeLayouts : public platform::KeyboardLayouts {
public:
    FakeLayouts(platform::KeyboardLayoutId before, platform::KeyboardLayoutId after)
        : FBefore(before), FAfter(after) {
        // Registers itself as the process-wide layout source and removes itself in the destructor,
        // so one FakeLayouts must live only as long as its test.
        platform::setKeyboardLayouts(this);
    }
    ~FakeLayouts() override { platform::setKeyboardLayouts(nullptr); }
    // The read count is mutable because current() is const; when before and after are equal, every
    // read gives the same layout.
    platform::KeyboardLayoutId current() const override { return FReads++ == 0 ? FBefore : FAfter; }
    // Records the request instead of switching layouts, so the test can count activations and see
    // which layout was asked for.
    void activate(platform::KeyboardLayoutId layout) override { activated.push_back(layout); }
    std::vector<platform::KeyboardLayoutId> activated;

private:
    platform::KeyboardLayoutId FBefore, FAfter;
    mutable int FReads = 0;
};

} // namespace

class tst_QXGridBehaviour : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so the grid unit that editPostsThroughDataSet changes for
    // its own rows is set back before the next test.
    void init() { QXGrid::SetGridUnitForTesting(950, false); }
    void pressGivesFocusFirst_data();
    void pressGivesFocusFirst();
    void focusLossKeepsKeyboardLayout_data();
    void focusLossKeepsKeyboardLayout();
    void currentRowFollowsDataSet();
    void shapeFollowsDataSet();
    void appendedRecordIsPosted();
    void columnWidthsFollowDisplayWidth();
    void valuesOfDisplayWidthShowWhole_data();
    void valuesOfDisplayWidthShowWhole();
    void cellClickAndSelectedField();
    void editPostsThroughDataSet_data();
    void editPostsThroughDataSet();
    void binaryCellTakesTheBytesShown_data();
    void binaryCellTakesTheBytesShown();
    void refusedPostKeepsChange();
    void editorStopsAtStringFieldSize_data();
    void editorStopsAtStringFieldSize();
    void defaultErrorBox();
    void escapeCancelsEdit();
    void untouchedEditorWritesNothing();
    void readOnlyGridDoesNotEdit();
};

void tst_QXGridBehaviour::pressGivesFocusFirst_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
}

void tst_QXGridBehaviour::pressGivesFocusFirst() {
    QFETCH(Qt::MouseButton, button);
    Fixture f;
    // Not a click-focus widget: only the grid's own press handling can take the focus.
    f.grid->setFocusPolicy(Qt::TabFocus);
    f.window.show();
    // Focus moves only inside an active window, so the checks below wait until the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.other->setFocus();
    QVERIFY(f.other->hasFocus());
    bool focusedWhenPressed = false;
    QObject::connect(f.grid, &QAbstractItemView::pressed,
                     [&] { focusedWhenPressed = f.grid->hasFocus(); });
    // The handler connected above records whether the grid already had focus when its pressed
    // signal fired, for both the left and the right button.
    QTest::mousePress(f.grid->viewport(), button, {}, f.CellCentre(1, 1));
    QVERIFY(f.grid->hasFocus());
    QVERIFY(focusedWhenPressed);
    // The release completes the press so no mouse grab is left behind for the next case.
    QTest::mouseRelease(f.grid->viewport(), button, {}, f.CellCentre(1, 1));
}

void tst_QXGridBehaviour::focusLossKeepsKeyboardLayout_data() {
    QTest::addColumn<quintptr>("before");
    QTest::addColumn<quintptr>("after");
    QTest::addColumn<int>("activations");
    QTest::newRow("changed on the way out") << quintptr(0x04040404) << quintptr(0x04090409) << 1;
    QTest::newRow("unchanged") << quintptr(0x04040404) << quintptr(0x04040404) << 0;
}

void tst_QXGridBehaviour::focusLossKeepsKeyboardLayout() {
    QFETCH(quintptr, before);
    QFETCH(quintptr, after);
    QFETCH(int, activations);
    Fixture f;
    // Declared after the fixture, so it is destroyed and unregistered first, before the grid.
    FakeLayouts layouts(before, after);
    // Sent straight to the grid, so the window need not be shown; with the first table row the
    // grid must activate the layout it first read, once.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(f.grid, &out);
    QCOMPARE(static_cast<int>(layouts.activated.size()), activations);
    if (activations)
        QCOMPARE(layouts.activated.front(), before);
}

void tst_QXGridBehaviour::currentRowFollowsDataSet() {
    Fixture f;
    QCOMPARE(f.grid->currentIndex().row(), 0);
    f.ds.Last();
    QCOMPARE(f.grid->currentIndex().row(), 2);
    f.grid->setCurrentIndex(f.grid->model()->index(1, 2));
    QCOMPARE(f.ds.CurrentIndex(), 1);
    QCOMPARE(f.ds.ActiveRecordIndex(), 1);
    // Taking the dataset away clears the grid's columns and its selected field.
    f.source.SetDataSet(nullptr);
    QCOMPARE(f.grid->ColumnCount(), 0);
    QCOMPARE(f.grid->SelectedField(), nullptr);
}

void tst_QXGridBehaviour::shapeFollowsDataSet() {
    Fixture f;
    QAbstractItemModel* model = f.grid->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 3);
    // Appending adds a row and makes it current; Cancel removes it again.
    f.ds.Append();
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(f.grid->currentIndex().row(), 3);
    f.ds.Cancel();
    QCOMPARE(model->rowCount(), 3);
    // Closed: one empty title over one empty cell, no fields.
    f.ds.Close();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->columnCount(), 1);
    QCOMPARE(f.grid->ColumnCount(), 0);
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    // Reopening restores the rows and ties each column to its field again.
    f.ds.Open();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(f.grid->ColumnField(1), f.ds.FieldByName("Name"));
}

void tst_QXGridBehaviour::appendedRecordIsPosted() {
    Fixture f;
    f.ds.Append();
    // Return in the appended row posts it: the rows stored grow to four and the dataset is back in
    // browse state.
    f.EditCell(3, 1, "Dee", Qt::Key_Return);
    QVERIFY(f.errors.empty());
    QCOMPARE(f.ds.State(), db::dsBrowse);
    QCOMPARE(f.ds.Rows().size(), size_t(4));
    QVERIFY(f.ds.Rows().at(3).at(1) == Variant("Dee"));
    QCOMPARE(f.grid->model()->rowCount(), 4);
}

void tst_QXGridBehaviour::columnWidthsFollowDisplayWidth() {
    Fixture f;
    QHeaderView* titles = f.grid->horizontalHeader();
    const qreal zero = QFontMetricsF(f.grid->font()).horizontalAdvance(QLatin1Char('0'));
    auto width = [zero](int characters) {
        // Characters times the width of a zero, rounded up, plus 4 pixels; for example, with a
        // zero 7 px wide, 30 characters give 210 + 4 = 214.
        return int(std::ceil(characters * zero)) + 4;
    };
    QCOMPARE(titles->sectionSize(1), width(30)); // Name: its size in characters
    // Set after opening, as the window does for its reference columns.
    f.ds.FieldByName("Name")->SetDisplayWidth(18);
    // A width set by hand must survive the next dataset event, which makes the grid take up the
    // display widths set after opening.
    titles->resizeSection(0, 77); // dragged by the operator
    f.ds.Next();
    QCOMPARE(titles->sectionSize(1), width(18));
    QCOMPARE(titles->sectionSize(0), 77);
    // A title wider than the field's width widens its column.
    f.ds.FieldByName("ID")->SetDisplayLabel(std::string(40, 'W'));
    f.ds.FieldByName("ID")->SetDisplayWidth(2);
    f.ds.Next();
    // A label of forty letters against a display width of two: the column has to widen beyond the
    // width taken from the field.
    QVERIFY(titles->sectionSize(0) > 40 * zero);
}

void tst_QXGridBehaviour::valuesOfDisplayWidthShowWhole_data() {
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("displayWidth");
    QTest::addColumn<QString>("value");
    // Each value is tried at three font sizes; the first two fill their display width of 18, the
    // last is shorter than its width of 9.
    for (int pointSize : {8, 9, 12}) {
        QTest::addRow("reference number, %dpt", pointSize)
            << pointSize << 18 << "UTR000000202300001";
        QTest::addRow("18 digits, %dpt", pointSize) << pointSize << 18 << "987654321098765432";
        QTest::addRow("message type, %dpt", pointSize) << pointSize << 9 << "TT0EN1";
    }
}

// A value as long as its field's display width shows whole in its cell: the text
// starts 2 pixels in and must end before the cell's grid line.
void tst_QXGridBehaviour::valuesOfDisplayWidthShowWhole() {
    QFETCH(int, pointSize);
    QFETCH(int, displayWidth);
    QFETCH(QString, value);
    GridDataSet ds({{"Ref", db::ftString, 40}}, {{Variant(value.toStdString())}});
    ds.Open();
    ds.FieldByName("Ref")->SetDisplayWidth(displayWidth);
    db::TDataSource source;
    source.SetDataSet(&ds);
    TQXDBGrid grid;
    QFont font = grid.font();
    font.setPointSize(pointSize);
    grid.setFont(font);
    grid.SetDataSource(&source);
    const int column = grid.horizontalHeader()->sectionSize(0);
    const int text = QFontMetrics(font).horizontalAdvance(value);
    // 2 px of inset before the text and one pixel kept for the grid line; with a zero 7 px wide
    // and width 18 the column is 130 px, so the text may be at most 127 px.
    QVERIFY2(2 + text <= column - 1,
             qPrintable(QString("text %1 px in a %2 px column").arg(text).arg(column)));
    const qreal zero = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    QCOMPARE(column, int(std::ceil(displayWidth * zero)) + 4);
}

void tst_QXGridBehaviour::cellClickAndSelectedField() {
    Fixture f;
    f.window.show();
    // Clicks need a shown, exposed window so that visualRect gives the real place of the cell.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy clicks(f.grid, &TQXDBGrid::CellClick);
    std::vector<int> hooked;
    f.grid->OnCellClick = [&](int column) {
        hooked.push_back(column);
    };
    // One click on row 2, column 2 must reach both the CellClick signal and the OnCellClick hook,
    // select the City field and move the dataset to row 2.
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.CellCentre(2, 2));
    f.Settle();
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), 2);
    QCOMPARE(hooked, std::vector<int>{2});
    QCOMPARE(f.grid->SelectedIndex(), 2);
    QCOMPARE(f.grid->SelectedField(), f.ds.FieldByName("City"));
    QCOMPARE(f.ds.CurrentIndex(), 2);
    f.grid->SetSelectedField(f.ds.FieldByName("ID"));
    QCOMPARE(f.grid->SelectedIndex(), 0);
    // A press on a title is no cell click.
    QTest::mouseClick(f.grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    f.Settle();
    QCOMPARE(clicks.count(), 1);
}

void tst_QXGridBehaviour::editPostsThroughDataSet_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Variant>("stored");
    // Column 1 is a narrow string, column 2 a wide string, column 0 an integer; the code page of
    // each row decides how narrow text is stored, while wide text is stored as typed.
    QTest::newRow("narrow text") << 1 << 437 << "Zed" << Variant("Zed");
    QTest::newRow("narrow text in the grid's code page")
        << 1 << 950 << QString::fromUtf8("中文") << Variant("\xA4\xA4\xA4\xE5");
    QTest::newRow("wide text as typed")
        << 2 << 437 << QString::fromUtf8("繁體简体") << Variant(u"\u7E41\u9AD4\u7B80\u4F53");
    QTest::newRow("number") << 0 << 950 << "42" << Variant(42);
}

void tst_QXGridBehaviour::editPostsThroughDataSet() {
    QFETCH(int, column);
    QFETCH(int, codePage);
    QFETCH(QString, typed);
    QFETCH(Variant, stored);
    // Set before the fixture so the grid is built with this row's code page; init restores the
    // default for the next test.
    QXGrid::SetGridUnitForTesting(static_cast<platform::CodePage>(codePage), false);
    Fixture f;
    f.EditCell(1, column, typed, Qt::Key_Return);
    QVERIFY(f.errors.empty());
    QCOMPARE(f.ds.Posts, 1);
    QCOMPARE(f.ds.State(), db::dsBrowse);
    QVERIFY(f.ds.Rows().at(1).at(static_cast<size_t>(column)) == stored);
    // The cell shows the typed text again, so the stored form converts back to it.
    QCOMPARE(f.grid->model()->data(f.grid->model()->index(1, column)).toString(), typed);
}

// A binary cell shows "0x" and hex digits; what is typed in that form is written
// as the bytes it shows, anything else is refused and leaves the row as it was.
void tst_QXGridBehaviour::binaryCellTakesTheBytesShown_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Variant>("stored"); // empty: refused
    QTest::newRow("bytes") << "0x41FF" << Variant(ado::Bytes{0x41, 0xFF});
    QTest::newRow("small letters, capital X") << "0X0a0b" << Variant(ado::Bytes{0x0A, 0x0B});
    // No digits after the prefix give empty bytes, while an emptied cell gives null; the two are
    // stored differently.
    QTest::newRow("no bytes") << "0x" << Variant(ado::Bytes{});
    QTest::newRow("emptied: null") << "" << Variant::null();
    QTest::newRow("no prefix") << "41FF" << Variant();
    QTest::newRow("odd digits") << "0x4" << Variant();
    QTest::newRow("not hex") << "0xZZ" << Variant();
    QTest::newRow("plain text") << "abc" << Variant();
}

void tst_QXGridBehaviour::binaryCellTakesTheBytesShown() {
    QFETCH(QString, typed);
    QFETCH(Variant, stored);
    // A variable-bytes field of size 8 whose only row starts with the bytes 01 02, so a refused
    // edit can be checked against them.
    Fixture f({{"ID", db::ftInteger}, {"Raw", db::ftVarBytes, 8}},
              {{Variant(1), Variant(ado::Bytes{0x01, 0x02})}});
    f.EditCell(0, 1, typed, Qt::Key_Return);
    // A refused value quotes the text in its error, posts nothing, leaves the stored bytes alone
    // and keeps the editor open with the text.
    if (stored.isEmpty()) {
        QCOMPARE(f.errors, std::vector<std::string>{"'" + typed.toStdString() +
                                                    "' is not a valid binary value"});
        QCOMPARE(f.ds.Posts, 0);
        QVERIFY(f.ds.Rows().at(0).at(1) == Variant(ado::Bytes{0x01, 0x02}));
        QVERIFY(f.Editor() && f.Editor()->text() == typed);
        return;
    }
    QVERIFY(f.errors.empty());
    QCOMPARE(f.ds.Posts, 1);
    QVERIFY(f.ds.Rows().at(0).at(1) == stored);
    QCOMPARE(f.grid->model()->data(f.grid->model()->index(0, 1)).toString(),
             stored.isBlank() ? QString() : typed.toUpper().replace("0X", "0x"));
}

void tst_QXGridBehaviour::refusedPostKeepsChange() {
    Fixture f;
    // The failure applies to one post only, so the next post of this row goes through.
    f.ds.FailNextPost = "Row is locked";
    f.EditCell(0, 1, "Zed", Qt::Key_Return);
    QCOMPARE(f.errors, std::vector<std::string>{"Row is locked"});
    QCOMPARE(f.ds.State(), db::dsEdit);
    QCOMPARE(f.ds.FieldByName("Name")->AsString(), AnsiString("Zed"));
    // The field holds the change while the stored row keeps the old value, because the post was
    // refused.
    QVERIFY(f.ds.Rows().at(0).at(1) == Variant("Ada"));
    // Leaving the row posts again; this time it goes through.
    f.grid->setCurrentIndex(f.grid->model()->index(2, 1));
    f.Settle();
    QCOMPARE(f.ds.State(), db::dsBrowse);
    QVERIFY(f.ds.Rows().at(0).at(1) == Variant("Zed"));
    QCOMPARE(f.ds.CurrentIndex(), 2);

    // A refused post on leaving the row keeps the grid on it.
    f.ds.FailNextPost = "Row is locked";
    // Tab closes the editor without posting: only the row change below posts and is refused, which
    // is why two errors are expected and the grid stays on row 2.
    f.EditCell(2, 1, "Eve", Qt::Key_Tab);
    f.grid->setCurrentIndex(f.grid->model()->index(0, 1));
    f.Settle();
    QCOMPARE(f.errors.size(), size_t(2));
    QCOMPARE(f.ds.CurrentIndex(), 2);
    QCOMPARE(f.grid->currentIndex().row(), 2);
    QCOMPARE(f.ds.FieldByName("Name")->AsString(), AnsiString("Eve"));
}

void tst_QXGridBehaviour::editorStopsAtStringFieldSize_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("maxLength");
    QTest::newRow("string field") << 1 << 30;
    QTest::newRow("wide string field") << 2 << 20;
    // The number column gets the line edit's own default, which means no limit taken from the
    // field.
    QTest::newRow("number field: no limit") << 0 << QLineEdit().maxLength();
}

// Typing stops at the size of a string field, as the base grid's editor does, so
// an overlong value never reaches the server.
void tst_QXGridBehaviour::editorStopsAtStringFieldSize() {
    QFETCH(int, column);
    QFETCH(int, maxLength);
    Fixture f;
    f.grid->setCurrentIndex(f.grid->model()->index(1, column));
    QTest::keyClick(f.grid, Qt::Key_F2);
    QLineEdit* editor = f.Editor();
    QVERIFY(editor);
    QCOMPARE(editor->maxLength(), maxLength);
    if (column == 0)
        return;
    editor->selectAll();
    // Forty key presses over the selected text stop at the field size, 30 or 20.
    QTest::keyClicks(editor, QString(40, 'x'));
    QCOMPARE(editor->text(), QString(maxLength, 'x'));
    QTest::keyClick(editor, Qt::Key_Return);
    f.Settle();
    QVERIFY(f.errors.empty());
    QCOMPARE(f.grid->model()->data(f.grid->model()->index(1, column)).toString(),
             QString(maxLength, 'x'));
}

void tst_QXGridBehaviour::defaultErrorBox() {
    platform::RecordingDialogs dialogs;
    TQXDBGrid grid;
    // A grid without a handler set still has one, which shows the error in a recorded box.
    QVERIFY(grid.OnError);
    grid.OnError(std::runtime_error("Row is locked"));
    QCOMPARE(dialogs.boxes.size(), size_t(1));
    QCOMPARE(dialogs.boxes[0].title, QString("Velkin(SQL)"));
    // The box adds a full stop to the error's text.
    QCOMPARE(dialogs.boxes[0].text, QString("Row is locked."));
    QVERIFY(dialogs.boxes[0].kind == platform::BoxKind::Error);
}

void tst_QXGridBehaviour::escapeCancelsEdit() {
    Fixture f;
    f.EditCell(1, 1, "Zed", Qt::Key_Escape);
    QCOMPARE(f.ds.State(), db::dsBrowse);
    QCOMPARE(f.ds.Posts, 0);
    QCOMPARE(f.ds.FieldByName("Name")->AsString(), AnsiString("Bob"));
    // A change left pending by a closed editor is cancelled by Esc on the grid.
    f.grid->model()->setData(f.grid->model()->index(1, 1), "Zed");
    QCOMPARE(f.ds.State(), db::dsEdit);
    QTest::keyClick(f.grid, Qt::Key_Escape);
    QCOMPARE(f.ds.State(), db::dsBrowse);
    QVERIFY(f.ds.Rows().at(1).at(1) == Variant("Bob"));
}

void tst_QXGridBehaviour::untouchedEditorWritesNothing() {
    Fixture f;
    // An empty editor on a null cell, and the same text on an unchanged cell, cause no post; the
    // null is not turned into an empty string.
    f.EditCell(2, 2, QString(), Qt::Key_Return);
    f.EditCell(1, 1, "Bob", Qt::Key_Return);
    QCOMPARE(f.ds.State(), db::dsBrowse);
    QCOMPARE(f.ds.Posts, 0);
    QVERIFY(f.ds.Rows().at(2).at(2).isNull());
}

void tst_QXGridBehaviour::readOnlyGridDoesNotEdit() {
    Fixture f;
    f.grid->SetReadOnly(true);
    f.grid->setCurrentIndex(f.grid->model()->index(1, 1));
    // Neither F2 nor a typed letter opens an editor on a read-only grid, and setData is refused.
    QTest::keyClick(f.grid, Qt::Key_F2);
    QTest::keyClick(f.grid, Qt::Key_A);
    QVERIFY(!f.Editor());
    QVERIFY(!f.grid->model()->setData(f.grid->model()->index(1, 1), "Zed"));
    QCOMPARE(f.ds.State(), db::dsBrowse);
    f.grid->SetReadOnly(false);
    // Turning read-only off makes the cells editable again.
    QVERIFY(f.grid->model()->flags(f.grid->model()->index(1, 1)) & Qt::ItemIsEditable);
}

// The file includes QApplication, so QTEST_MAIN builds a widget application, which the grids and
// windows need.
QTEST_MAIN(tst_QXGridBehaviour)
#include "tst_QXGridBehaviour.moc"
