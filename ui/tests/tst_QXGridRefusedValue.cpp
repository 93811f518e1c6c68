// A value its field refuses, typed into a grid cell as an operator types it and
// answered in the real message box: the refusal is shown once the view has
// finished with the editor, the editor stays on the cell holding the text as
// typed, nothing is posted, and the grid stays on the row whatever the operator
// does next (Down, Tab, a click on another row). The sequence runs several times
// in one process: a box opened inside the view's commit let Qt free the editor
// it was committing and then touch it.
#include "tst_QXGridDataSet.h"

#include "data/db/DataSource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using db::Variant;
using gridtest::GridDataSet;

namespace {

/// Answers every modal message box with OK, as the operator would, and keeps its text.
class BoxAnswerer {
public:
    BoxAnswerer() {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            Texts << box->text();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        FTimer.start();
    }
    QStringList Texts;

private:
    QTimer FTimer;
};

/// A shown window with a line edit and the grid over a keyed row set with a
/// money and a date column; boxes are the real ones.
struct Fixture {
    GridDataSet ds{{{"ID", db::ftInteger},
                    {"Amount", db::ftCurrency},
                    {"Due", db::ftDateTime},
                    {"Name", db::ftString, 20}},
                   {{Variant(1), Variant(10.5), Variant::null(), Variant("Ada")},
                    {Variant(2), Variant(20.0), Variant::null(), Variant("Bob")},
                    {Variant(3), Variant(30.0), Variant::null(), Variant("Cyd")}}};
    db::TDataSource source;
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    TQXDBGrid* grid = new TQXDBGrid(&window);

    Fixture() {
        ds.Open();
        source.SetDataSet(&ds);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(grid);
        grid->SetDataSource(&source);
        window.resize(600, 300);
        window.show();
    }
    QLineEdit* Editor() const {
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    QPoint CellCentre(int row, int column) const {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    /// Where the keyboard's keys go: the window's focus widget, once the window is
    /// active again (a box that just closed hands the activation back).
    QWidget* Focused() {
        if (!window.isActiveWindow())
            window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return nullptr;
        return QApplication::focusWidget() ? QApplication::focusWidget() : window.focusWidget();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focused = Focused();
        QVERIFY(focused);
        QTest::keyClick(focused, key, modifiers);
    }
    void Type(const QString& text) {
        for (QChar c : text) {
            QWidget* focused = Focused();
            QVERIFY(focused);
            QTest::keyClicks(focused, QString(c));
        }
    }
};

} // namespace

class tst_QXGridRefusedValue : public QObject {
    Q_OBJECT

private slots:
    void init() { QXGrid::SetGridUnitForTesting(1252, false); }
    void refusedValueKeepsEditorAndRow_data();
    void refusedValueKeepsEditorAndRow();
};

void tst_QXGridRefusedValue::refusedValueKeepsEditorAndRow_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<int>("boxes");
    // One box per attempt to leave the cell, however many commits the attempt made.
    const std::pair<const char*, int> leaves[] = {
        {"Return then Down", 2},     {"Return and Down at once", 1},     {"Tab", 1},
        {"click on another row", 1}, {"double click on another row", 1},
    };
    for (const auto& [leave, boxes] : leaves) {
        QTest::addRow("money, %s", leave) << 1 << "abc" << leave << boxes;
        QTest::addRow("date, %s", leave) << 2 << "not a date" << leave << boxes;
    }
}

void tst_QXGridRefusedValue::refusedValueKeepsEditorAndRow() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(int, boxes);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    BoxAnswerer answerer;
    for (int round = 0; round < 4; ++round) {
        f.grid->setFocus();
        f.grid->setCurrentIndex(f.grid->model()->index(0, column));
        f.Type(typed);
        QLineEdit* editor = f.Editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), typed);

        const qsizetype before = answerer.Texts.size();
        if (leave == "Return then Down") {
            f.Key(Qt::Key_Return);
            QTRY_VERIFY(answerer.Texts.size() > before);
            QTest::qWait(50);
            f.Key(Qt::Key_Down);
        } else if (leave == "Return and Down at once") {
            // Typed faster than the window handles them: Down arrives before the
            // commit that Return asked for.
            QWidget* focused = f.Focused();
            QVERIFY(focused);
            QTest::keyClick(focused, Qt::Key_Return);
            QTest::keyClick(focused, Qt::Key_Down);
        } else if (leave == "Tab") {
            f.Key(Qt::Key_Tab);
        } else if (leave == "click on another row") {
            // The editor's focus-out commits it, then the press moves the row.
            QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.CellCentre(2, 3));
        } else {
            // ... and the double click would open a second editor there.
            QTest::mouseDClick(f.grid->viewport(), Qt::LeftButton, {}, f.CellCentre(2, 3));
        }
        QTRY_VERIFY(answerer.Texts.size() > before);
        QTest::qWait(100);
        QVERIFY2(!QApplication::activeModalWidget(), "a box is left open");

        // Every box shown was the refusal of what was typed.
        QCOMPARE(answerer.Texts.size() - before, qsizetype(boxes));
        for (qsizetype i = before; i < answerer.Texts.size(); ++i)
            QVERIFY2(answerer.Texts[i].contains(typed), qPrintable(answerer.Texts[i]));
        // The editor is still on the cell with the text as typed, and has the focus;
        // no other cell has one.
        const QList<QLineEdit*> editors = f.grid->findChildren<QLineEdit*>();
        QCOMPARE(std::count_if(editors.cbegin(), editors.cend(),
                               [](QLineEdit* e) { return e->isVisible(); }),
                 qsizetype(1));
        editor = f.Editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), typed);
        QTRY_COMPARE(f.window.focusWidget(), editor);
        QCOMPARE(f.grid->currentIndex(), f.grid->model()->index(0, column));
        QCOMPARE(f.ds.CurrentIndex(), 0);
        // Nothing was posted.
        QCOMPARE(f.ds.Posts, 0);
        QVERIFY(f.ds.Rows().at(0).at(1) == Variant(10.5));
        QVERIFY(f.ds.Rows().at(0).at(2).isNull());

        // Esc gives up the value; the row is as it was and the grid moves freely again.
        f.Key(Qt::Key_Escape);
        QTRY_VERIFY(!f.Editor());
        QCOMPARE(f.ds.State(), db::dsBrowse);
        f.Key(Qt::Key_Down);
        QTRY_COMPARE(f.ds.CurrentIndex(), 1);
        QCOMPARE(f.ds.Posts, 0);
    }
}

QTEST_MAIN(tst_QXGridRefusedValue)
#include "tst_QXGridRefusedValue.moc"
