// A TQXDBGrid whose dataset grows while it is shown, as rows fetched in the
// background arrive: the rows are added at the end (no reset), the scroll range
// follows, the current row and an open editor with its text stay, and a record
// that was the last one is no longer at the end once rows follow it. Batches of
// rows thin out for very big grids.
#include "tst_QXGridDataSet.h"

#include "data/db/DataSource.h"
#include "ui/RowArrival.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using db::Variant;
using gridtest::GridDataSet;

namespace {

struct Fixture {
    GridDataSet ds{
        {{"ID", db::ftInteger}, {"Name", db::ftString, 30}}, 50, [](int row, int column) {
            return column == 0 ? Variant(row + 1) : Variant("row");
        }};
    db::TDataSource source;
    TQXDBGrid grid;

    Fixture() {
        ds.Open();
        source.SetDataSet(&ds);
        grid.SetDataSource(&source);
        grid.resize(400, 300);
        grid.show();
        QCoreApplication::processEvents();
    }
    QLineEdit* Editor() {
        for (QLineEdit* e : grid.findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
};

} // namespace

class tst_QXGridArrival : public QObject {
    Q_OBJECT

private slots:
    // Batches come every tick while the grid holds up to a million rows; past
    // that they thin out with the rows (each costs the grid work in proportion
    // to them), never more rarely than once a second.
    void batchesThinOutForBigGrids() {
        const struct {
            int64_t rows;
            int ms;
        } cases[] = {{0, TRowArrival::IntervalMs},
                     {1000000, TRowArrival::IntervalMs},
                     {2500000, 250},
                     {10000000, 1000},
                     {2000000000, 1000}};
        for (const auto& c : cases)
            QCOMPARE(TRowArrival::BatchIntervalMs(c.rows), c.ms);
    }

    void rowsAreAddedAtTheEnd_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("arriving");
        QTest::newRow("first row, a few") << 0 << 3;
        QTest::newRow("middle, many") << 20 << 5000;
        QTest::newRow("last row") << 49 << 100;
    }
    void rowsAreAddedAtTheEnd() {
        QFETCH(int, current);
        QFETCH(int, arriving);
        Fixture f;
        f.grid.setCurrentIndex(f.grid.model()->index(current, 1));
        QCOMPARE(f.ds.CurrentIndex(), current);
        const int rangeBefore = f.grid.verticalScrollBar()->maximum();
        QSignalSpy resets(f.grid.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(f.grid.model(), &QAbstractItemModel::rowsInserted);
        f.ds.Grow(arriving);
        QCoreApplication::processEvents();
        QCOMPARE(f.grid.model()->rowCount(), 50 + arriving);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(f.grid.currentIndex().row(), current);
        QCOMPARE(f.ds.CurrentIndex(), current);
        QVERIFY(f.grid.verticalScrollBar()->maximum() > rangeBefore);
        QCOMPARE(f.grid.model()->data(f.grid.model()->index(49 + arriving, 0)).toString(),
                 QString::number(50 + arriving));
    }

    void openEditorKeepsItsText() {
        Fixture f;
        f.grid.setCurrentIndex(f.grid.model()->index(3, 1));
        QTest::keyClick(&f.grid, Qt::Key_F2);
        QLineEdit* editor = f.Editor();
        QVERIFY(editor);
        editor->setText("typed");
        f.ds.Grow(200);
        QCoreApplication::processEvents();
        QCOMPARE(f.Editor(), editor);
        QCOMPARE(editor->text(), QString("typed"));
        QCOMPARE(f.grid.currentIndex().row(), 3);
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    void lastRecordIsNoLongerTheEnd() {
        Fixture f;
        f.ds.Last();
        QCOMPARE(f.ds.MoveBy(1), 0);
        QVERIFY(f.ds.Eof());
        f.ds.Grow(10);
        QVERIFY(!f.ds.Eof());
        QCOMPARE(f.ds.MoveBy(1), 1);
        QCOMPARE(f.ds.RecNo(), 51);
    }
};

QTEST_MAIN(tst_QXGridArrival)
#include "tst_QXGridArrival.moc"
