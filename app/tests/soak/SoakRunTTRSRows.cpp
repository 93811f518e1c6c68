// The randomized operator run on the rows of the TTRS grid (SoakRun.h): a cell edited,
// a row added and one deleted, each checked against the server's rows over the run's
// own connection, and clicks on cells.
//
// What must hold: a post changes exactly the row of its key; a new row with a fresh key
// is on the server once, one whose key a row has or lacks a part is refused and dropped
// by Esc; a delete answered OK takes exactly its row away; a delete answered Cancel, and
// Insert and Ctrl+Delete under Read Only, leave the server as it was.
#include "SoakRun.h"

#include "../WindowTestSupport.h"
#include "app/GridFactory.h"
#include "data/db/DataSet.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

namespace soak {

void SoakRun::EditTTRSCell() {
    // With no open table or no rows to edit, the step becomes a click on Refresh.
    if (ttrs_.open < 0 || ttrs_.view.empty())
        return RefreshTTRS(QString(), true);
    TQXDBGrid* grid = TTRSGrid();
    const Table& t = ttrsTables_[size_t(ttrs_.open)];
    std::vector<int> editable;
    // Only non-key columns that EditableInGrid allows are edited; keys locate the row, so changing
    // one would leave the row nowhere to be found by key.
    for (int g = 0; g < grid->model()->columnCount(); ++g) {
        const db::TField* field = grid->ColumnField(g);
        const int c = field ? ColumnNamed(t, QString::fromStdString(field->FieldName())) : -1;
        if (c >= 0 && !t.columns[size_t(c)].key && EditableInGrid(t.columns[size_t(c)].kind))
            editable.push_back(g);
    }
    if (editable.empty())
        return ClickTTRSCell();
    // The grid's row count matches ttrs_.view after CheckTTRS has held, so any row drawn here has
    // a view row.
    const int gridRow = Draw(0, grid->model()->rowCount() - 1);
    const int g = editable[size_t(Draw(0, int(editable.size()) - 1))];
    const int c = ColumnNamed(t, QString::fromStdString(grid->ColumnField(g)->FieldName()));
    const Column& col = t.columns[size_t(c)];
    const QModelIndex index = grid->model()->index(gridRow, g);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    SettleTTRS();
    Expect(grid->currentIndex() == index, "a click on a TTRS cell makes it current");
    // Under Read Only the click still makes the cell current, but F2 must open no editor and the
    // server is not read.
    if (ttrs_.readOnly) {
        Log(QString("TTRS: F2 on row %1 column %2 under Read Only").arg(gridRow).arg(col.name));
        QTest::keyClick(grid, Qt::Key_F2);
        SettleTTRS();
        Expect(!TTRSEditor(), "a read-only grid opens no editor");
        return;
    }
    // The view row is looked up by key before the edit, because the grid's order is not the view's
    // order.
    const int viewRow = TTRSViewRow(gridRow);
    const Value old = ttrs_.view[size_t(viewRow)][size_t(c)];
    Typed typed;
    bool fits = false;
    // Up to 8 draws try for a value that is not null, has typed text, differs from the cell's and,
    // for Varchar and Char, fits col.size in code-page bytes rather than characters; after 8
    // misses the step is only a click.
    for (int tries = 0; tries < 8 && !fits; ++tries) {
        typed = DrawTyped(rng_, col, bigFive_, false);
        const bool bytes = col.kind == Kind::Varchar || col.kind == Kind::Char;
        fits = typed.value && !typed.text.isEmpty() && typed.value != old &&
               (!bytes || CodePageBytes(*typed.value) <= col.size);
    }
    if (!fits) {
        Log(QString("TTRS: click row %1 column %2, nothing typed").arg(gridRow).arg(col.name));
        return;
    }
    Log(QString("TTRS: type '%1' into %2 row %3, Return").arg(typed.text, col.name).arg(gridRow));
    // The server's rows are read before F2, so the expected rows are these with a single cell
    // changed.
    const std::vector<Row> before = TTRSServerRows(ttrs_.open, "");
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = TTRSEditor();
    Expect(editor != nullptr, "F2 opens an editor on " + col.name);
    // The whole text is selected twice, once directly and once by Ctrl+A, before the characters
    // are sent one by one as text events that replace it.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    for (QChar ch : typed.text)
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    Expect(editor->text() == typed.text, "the TTRS editor holds what was typed: " + editor->text());
    QTest::keyClick(editor, Qt::Key_Return);
    SettleTTRS();
    Expect(!TTRSEditor(), "Return closes the TTRS editor");
    Expect(TTRSDataSet().State() == db::dsBrowse, "Return posts the TTRS row");

    // Posted once, to the row of its key; nothing else on the table changed.
    Row& shown = ttrs_.view[size_t(viewRow)];
    // Expected rows are found by key, and exactly one server row may share it; the view row is
    // updated only once the server's rows agree.
    std::vector<Row> expected = before;
    int hits = 0;
    for (Row& row : expected) {
        if (SameKey(t, row, shown)) {
            row[size_t(c)] = typed.value;
            ++hits;
        }
    }
    Expect(hits == 1, "the edited row is on the server once before the post");
    shown[size_t(c)] = typed.value;
    ExpectTTRSServerRows(expected, "after the post");
}

void SoakRun::InsertTTRSRow() {
    // With no open table, the step becomes a click on Refresh.
    if (ttrs_.open < 0)
        return RefreshTTRS(QString(), true);
    TQXDBGrid* grid = TTRSGrid();
    const Table& t = ttrsTables_[size_t(ttrs_.open)];
    // The new row goes in before the row clicked.
    if (!ttrs_.view.empty())
        ClickTTRSRow(Draw(0, grid->model()->rowCount() - 1));
    grid->setFocus();
    // The table's rows are read before the Insert key, for both the Read Only branch and the
    // checks after the post.
    const std::vector<Row> before = TTRSServerRows(ttrs_.open, "");
    if (ttrs_.readOnly) {
        Log("TTRS: Insert under Read Only");
        QTest::keyClick(grid, Qt::Key_Insert);
        SettleTTRS();
        Expect(TTRSDataSet().State() == db::dsBrowse, "a read-only grid adds no row");
        ExpectTTRSServerRows(before, "after Insert under Read Only");
        return;
    }

    // The new row's key: fresh, one a row has already, or with a part left out.
    const int how = Draw(0, 9);
    const bool taken = how < 2 && !before.empty();
    int leftOut = -1;
    std::vector<int> keys;
    for (size_t c = 0; c < t.columns.size(); ++c)
        if (t.columns[c].key)
            keys.push_back(int(c));
    if (how == 2)
        leftOut = keys[size_t(Draw(0, int(keys.size()) - 1))];
    Row row(t.columns.size());
    if (taken) {
        const Row& other = before[size_t(Draw(0, int(before.size()) - 1))];
        for (int k : keys)
            row[size_t(k)] = other[size_t(k)];
    } else {
        // Fresh key parts are a number from 1 to 999999 for Int columns and "UTR9" followed by a
        // number padded to 14 digits for the others (Draw 42 gives UTR900000000000042). Parts are
        // drawn again until no server row shares the key.
        do {
            for (int k : keys)
                row[size_t(k)] = t.columns[size_t(k)].kind == Kind::Int
                                     ? QString::number(Draw(1, 999999))
                                     : QString("UTR9%1").arg(Draw(0, 99999999), 14, 10, QChar('0'));
        } while (std::any_of(before.begin(), before.end(),
                             [&](const Row& r) { return SameKey(t, r, row); }));
        // The left-out part is cleared after the freshness check, so the key is a fresh one minus
        // that part.
        if (leftOut >= 0)
            row[size_t(leftOut)] = std::nullopt;
    }
    // Now and then another column or two, always one when the key has no value typed.
    std::vector<int> others;
    for (size_t c = 0; c < t.columns.size(); ++c)
        if (!t.columns[c].key && EditableInGrid(t.columns[c].kind))
            others.push_back(int(c));
    const bool keyTyped =
        std::any_of(keys.begin(), keys.end(), [&](int k) { return bool(row[size_t(k)]); });
    // The count of extra columns is 0 to 2, at least 1 when no key part holds a value, so the row
    // has something to type. A column drawn twice keeps its last value, and a value that does not
    // fit is skipped, so fewer columns may be filled.
    for (int extra = Draw(keyTyped ? 0 : 1, 2); extra > 0 && !others.empty(); --extra) {
        const int c = others[size_t(Draw(0, int(others.size()) - 1))];
        const Column& col = t.columns[size_t(c)];
        const Typed typed = DrawTyped(rng_, col, bigFive_, false);
        const bool bytes = col.kind == Kind::Varchar || col.kind == Kind::Char;
        if (typed.value && !typed.text.isEmpty() &&
            (!bytes || CodePageBytes(*typed.value) <= col.size))
            row[size_t(c)] = typed.value;
    }
    // Typed from left to right: Tab after each value, Return after the last posts.
    std::vector<std::pair<int, int>> fills; // grid column, table column
    // fills lists, in grid column order, the cells that hold a value; Tab moves through them left
    // to right.
    for (int g = 0; g < grid->model()->columnCount(); ++g) {
        const db::TField* field = grid->ColumnField(g);
        const int c = field ? ColumnNamed(t, QString::fromStdString(field->FieldName())) : -1;
        if (c >= 0 && row[size_t(c)])
            fills.emplace_back(g, c);
    }
    // With nothing to type, Insert is never pressed and the server stays as it was.
    if (fills.empty()) {
        Log("TTRS: Insert, nothing to type");
        return;
    }
    QStringList typedText;
    for (const auto& [g, c] : fills)
        typedText << t.columns[size_t(c)].name + "='" + *row[size_t(c)] + "'";
    Log(QString("TTRS: Insert, type %1, Return%2")
            .arg(typedText.join(" "), taken          ? " (a key a row has)"
                                      : leftOut >= 0 ? " (a key part left out)"
                                                     : ""));
    QTest::keyClick(grid, Qt::Key_Insert);
    SettleTTRS();
    Expect(TTRSDataSet().State() == db::dsInsert, "Insert adds a new row to the TTRS grid");
    const int newRow = grid->currentIndex().row();
    for (size_t i = 0; i < fills.size(); ++i) {
        const auto [g, c] = fills[i];
        const QModelIndex index = grid->model()->index(newRow, g);
        // Tab from the cell before may already have made this cell current with its editor open;
        // otherwise the cell is clicked, and F2 opens an editor if the click did not.
        if (grid->currentIndex() != index || !TTRSEditor()) {
            grid->scrollTo(index);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(index).center());
            SettleTTRS();
            Expect(grid->currentIndex() == index, "a click in the new row stays in it");
            if (!TTRSEditor())
                QTest::keyClick(grid, Qt::Key_F2);
        }
        QLineEdit* editor = TTRSEditor();
        Expect(editor != nullptr, "an editor opens on " + t.columns[size_t(c)].name);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        for (QChar ch : *row[size_t(c)])
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(editor, i + 1 < fills.size() ? Qt::Key_Tab : Qt::Key_Return);
        SettleTTRS();
    }

    // A complete, fresh key must post. The server must then hold the old rows plus this one, and
    // the row joins ttrs_.view, which keeps no order.
    if (!taken && leftOut < 0) {
        Expect(TTRSDataSet().State() == db::dsBrowse, "Return posts the new TTRS row");
        std::vector<Row> expected = before;
        expected.push_back(row);
        ExpectTTRSServerRows(expected, "after the new row was posted");
        ttrs_.view.push_back(row);
        return;
    }
    // Refused, by the server or for the value left out: the row stays new until Esc.
    expectedErrors_ += 1;
    // Resetting expectedTexts_ leaves this step's box texts without an exact list, while the one
    // expected error still counts.
    expectedTexts_.reset();
    Expect(TTRSDataSet().State() == db::dsInsert, "a refused new row stays new");
    // At most two Escape keys: the first may only close an open editor, the next drops the new
    // row. The loop stops once the dataset is back in browse state.
    for (int esc = 0; esc < 2 && TTRSDataSet().State() != db::dsBrowse; ++esc) {
        QWidget* target = TTRSEditor() ? static_cast<QWidget*>(TTRSEditor()) : grid;
        QTest::keyClick(target, Qt::Key_Escape);
        SettleTTRS();
    }
    Log("  (refused; Esc drops the new row)");
    Expect(TTRSDataSet().State() == db::dsBrowse, "Esc drops the refused new row");
    ExpectTTRSServerRows(before, "after a refused new row");
}

void SoakRun::DeleteTTRSRow() {
    if (ttrs_.open < 0 || ttrs_.view.empty())
        return RefreshTTRS(QString(), true);
    TQXDBGrid* grid = TTRSGrid();
    const Table& t = ttrsTables_[size_t(ttrs_.open)];
    // The grid's row count matches ttrs_.view, which is not empty here.
    const int gridRow = Draw(0, grid->model()->rowCount() - 1);
    ClickTTRSRow(gridRow);
    const int viewRow = TTRSViewRow(gridRow);
    // The answer is registered with AnswerDeleteQuestion before Ctrl+Delete, so the question is
    // answered as soon as it appears.
    const bool answer = Draw(0, 1) == 1;
    AnswerDeleteQuestion(answer);
    Log(QString("TTRS: Ctrl+Delete on row %1, answered %2%3")
            .arg(gridRow)
            .arg(answer ? "OK" : "Cancel", ttrs_.readOnly ? " (Read Only: no question)" : ""));
    const std::vector<Row> before = TTRSServerRows(ttrs_.open, "");
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    SettleTTRS();
    // Under Read Only no question is asked, so no confirm or text is expected.
    if (!ttrs_.readOnly) {
        expectedConfirms_ = 1;
        expectedTexts_->append("Delete record?");
    }
    // After Cancel, or under Read Only, both the server and ttrs_.view must stay as they were.
    if (ttrs_.readOnly || !answer) {
        ExpectTTRSServerRows(before, "after a delete not done");
        return;
    }
    // gone is a copy, since the view row is erased only after the server's rows have been checked.
    const Row gone = ttrs_.view[size_t(viewRow)];
    std::vector<Row> expected;
    for (const Row& r : before)
        if (!SameKey(t, r, gone))
            expected.push_back(r);
    // Exactly one server row may share the deleted row's key.
    Expect(expected.size() + 1 == before.size(), "the row deleted is on the server once");
    ExpectTTRSServerRows(expected, "after the delete");
    ttrs_.view.erase(ttrs_.view.begin() + viewRow);
}

void SoakRun::ClickTTRSRow(int gridRow) {
    TQXDBGrid* grid = TTRSGrid();
    const Table& t = ttrsTables_[size_t(ttrs_.open)];
    // A long-text cell would open the memo page: a short one is clicked.
    std::vector<int> shortCells;
    // Needs at least one shown column that is not long text; a long-text cell would open the memo
    // page instead.
    for (int g = 0; g < grid->model()->columnCount(); ++g) {
        const int c = ColumnNamed(t, QString::fromStdString(grid->ColumnField(g)->FieldName()));
        if (c >= 0 && !IsMemo(t.columns[size_t(c)].kind))
            shortCells.push_back(g);
    }
    const QModelIndex index =
        grid->model()->index(gridRow, shortCells[size_t(Draw(0, int(shortCells.size()) - 1))]);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    SettleTTRS();
    Expect(grid->currentIndex() == index, "a click on a TTRS cell makes it current");
}

void SoakRun::ExpectTTRSServerRows(std::vector<Row> expected, const QString& when) {
    const Table& t = ttrsTables_[size_t(ttrs_.open)];
    // The whole table is read without the filters' clause, so rows outside the filters are held to
    // the model too.
    std::vector<Row> rows = TTRSServerRows(ttrs_.open, "");
    // Both lists are sorted so the comparison ignores order but still counts duplicate rows.
    std::sort(expected.begin(), expected.end());
    std::sort(rows.begin(), rows.end());
    if (rows == expected)
        return;
    QStringList lines{"the server's " + t.name + " differs from the model " + when + ":"};
    for (const Row& r : rows)
        if (std::find(expected.begin(), expected.end(), r) == expected.end())
            lines << "  only on the server: " + Line(t, r);
    for (const Row& r : expected)
        if (std::find(rows.begin(), rows.end(), r) == rows.end())
            lines << "  only in the model:  " + Line(t, r);
    Expect(false, lines.join("\n"));
}

void SoakRun::ClickTTRSCell() {
    // With no open table or no rows, the step becomes a click on Refresh.
    if (ttrs_.open < 0 || ttrs_.view.empty())
        return RefreshTTRS(QString(), true);
    TQXDBGrid* grid = TTRSGrid();
    const Table& t = ttrsTables_[size_t(ttrs_.open)];
    const int gridRow = Draw(0, grid->model()->rowCount() - 1);
    // Any grid column may be drawn, long text included; a column that is not a table column fails
    // the check.
    const int g = Draw(0, grid->model()->columnCount() - 1);
    const int c = ColumnNamed(t, QString::fromStdString(grid->ColumnField(g)->FieldName()));
    Expect(c >= 0, "every TTRS grid column is a column of the table");
    const QModelIndex index = grid->model()->index(gridRow, g);
    Log(QString("TTRS: click row %1 column %2").arg(gridRow).arg(t.columns[size_t(c)].name));
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    SettleTTRS();
    auto* pages = Control<QTabWidget>(*window_, "PageControl_TTRS");
    // A short cell leaves the data page shown, and nothing else is checked for it.
    if (!IsMemo(t.columns[size_t(c)].kind)) {
        Expect(pages->currentWidget()->objectName() == "ts_Data",
               "a short cell keeps the data page");
        return;
    }
    // Long text opens the read-only memo page on the cell's whole text; Exit returns.
    Expect(pages->currentWidget()->objectName() == "ts_Memo",
           "a long-text cell opens the memo page");
    const Value value = ttrs_.view[size_t(TTRSViewRow(gridRow))][size_t(c)];
    // A null cell must show an empty memo.
    Expect(Control<QPlainTextEdit>(*window_, "Memo2")->toPlainText() == value.value_or(""),
           "the memo page shows the cell's text");
    // Button1 is the memo page's Exit; it must lead back to the data page before CheckTTRS runs.
    QTest::mouseClick(Control<QPushButton>(*window_, "Button1"), Qt::LeftButton);
    SettleTTRS();
    Expect(pages->currentWidget()->objectName() == "ts_Data", "Exit returns to the data page");
}

} // namespace soak
