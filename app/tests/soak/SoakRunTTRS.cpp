// The randomized operator run on the TTRS tab (SoakRun.h): the run's own TTRS database,
// the operator's steps on the tab and the checks after each.
//
// What must hold: the window's query text is never read; the rows its grid must show
// come from the server over the run's own connection, with a clause written from what
// each filter means (SoakTTRS.h). Showing another tab leaves the browse table's pending
// change as it is (the window asks about it only on Disconnect, on close and on another
// table): the browse checks after each step hold it to that.
#include "SoakRun.h"

#include "../WindowTestSupport.h"
#include "app/GridFactory.h"
#include "app/Unit1.h"
#include "data/ado/Connection.h"
#include "data/ado/Recordset.h"
#include "data/db/DataSet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <utility>

namespace soak {

namespace {

// Printable ASCII characters (0x20 up to, not including, 0x7F) go through keyClick with their
// Latin-1 key, so the box sees a real key code; any other character is sent as a key event with
// Key_unknown that carries the character only as its text.
void TypeKeys(QWidget* widget, const QString& keys) {
    for (QChar c : keys) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

void SoakRun::CreateTTRSDatabase(const std::u16string& source) {
    // ttrsChecker_ is the run's own connection to the TTRS database; TTRSServerRows, and so every
    // check of the server's TTRS rows, reads through it and never through the window.
    ttrsChecker_ = CreateRunDatabase(source, kTTRSDatabase);
    // A generator of their own, so that the steps a seed draws do not depend on them.
    std::mt19937 seeding(static_cast<uint32_t>(seed_) ^ 0x5454u);
    ttrsTables_ = TTRSTables();
    for (const Table& t : ttrsTables_) {
        ttrsChecker_->Execute(t.createSql().toStdU16String());
        // ttrsSeeded_ keeps each table's seeded rows at the same index as ttrsTables_;
        // TypeTTRSFilter draws filter values from them when the grid shows no rows of the table to
        // draw from.
        ttrsSeeded_.push_back(TTRSSeedRows(seeding, t, bigFive_));
        for (const Row& row : ttrsSeeded_.back())
            ttrsChecker_->Execute(InsertSql(t, row).toStdU16String());
    }
}

// ---------------------------------------------------------------- steps

void SoakRun::ShowTTRSTab() {
    // Showing the tab counts as a TTRS step. An empty expectedTexts_ means the step must show no
    // box unless a later call appends one: ExpectTTRSQuery appends a refused query's text,
    // DeleteTTRSRow the question.
    ++ttrsSteps_;
    expectedTexts_ = QStringList();
    Log(QString("show the TTRS tab%1")
            .arg(pending_.mode != Pending::None ? " (the browse change stays pending)" : ""));
    ClickTab("TTRS");
    // CheckTTRS compares this flag with the outer tab widget's current page, so it is set only
    // after the click has gone through.
    ttrs_.shown = true;
}

void SoakRun::LeaveTTRSTab() {
    Log("back to the Database Table tab");
    ClickTab("Database Table");
    ttrs_.shown = false;
    // A value the browse field refused must be back in its editor on return; otherwise the browse
    // grid takes the focus, so the next browse step's keys reach it.
    if (refusedInEditor_)
        Expect(Editor() != nullptr, "the editor of the refused value is open again");
    else
        Grid()->setFocus();
}

// Each step starts with an empty list of expected box texts, like ShowTTRSTab.
void SoakRun::StepOnTTRS() {
    ++ttrsSteps_;
    expectedTexts_ = QStringList();
    // Every step but a click on the tab strip moves the focus, and a box that loses it
    // drops its selection.
    const QString completing = std::exchange(ttrs_.completing, QString());
    // Out of the 100 values drawn: 20 leave the tab, 27 type into a filter, 12 refresh, 11 click
    // an inner tab, 7 pick a sixth-page table, 5 toggle Read Only, 7 edit a cell, 2 insert, 2
    // delete, 2 click a cell, 1 clicks the tifInitRole box and 4 empty every filter.
    const int pick = Draw(0, 99);
    if (pick < 20)
        LeaveTTRSTab();
    else if (pick < 47)
        TypeTTRSFilter(Draw(0, 1) == 0);
    else if (pick < 59)
        RefreshTTRS(completing, false);
    else if (pick < 70) {
        ChangeTTRSPage();
        // A click on the inner tab strip leaves the combo box's selection in place, so the
        // completion taken at the top of the step is put back.
        ttrs_.completing = completing;
    } else if (pick < 77)
        PickTTRSTable();
    else if (pick < 82)
        ToggleTTRSReadOnly();
    else if (pick < 89)
        EditTTRSCell();
    else if (pick < 91)
        InsertTTRSRow();
    else if (pick < 93)
        DeleteTTRSRow();
    else if (pick < 95)
        ClickTTRSCell();
    else if (pick < 96)
        ClickTTRSInitRole();
    else
        EmptyTTRSFilters();
}

void SoakRun::EmptyTTRSFilters() {
    Log("TTRS: empty every filter box, Refresh");
    // Every box is emptied, including those that filter nothing on the shown page. The model
    // clears each one, and a single Refresh then runs one query for all of them.
    for (const TTRSFilterBox& box : TTRSFilterBoxes()) {
        QWidget* control = TTRSFilterControl(box.control);
        control->setFocus();
        (box.combo ? qobject_cast<QComboBox*>(control)->lineEdit()
                   : qobject_cast<QLineEdit*>(control))
            ->selectAll();
        // With the whole text selected, a single Backspace leaves the box empty.
        QTest::keyClick(control, Qt::Key_Backspace);
        ttrs_.filters[box.control].clear();
    }
    QTest::mouseClick(Control<QPushButton>(*window_, "btnRefresh"), Qt::LeftButton);
    SettleTTRS();
    ExpectTTRSQuery();
}

void SoakRun::TypeTTRSFilter(bool thenEnter) {
    const auto& boxes = TTRSFilterBoxes();
    // here: the indexes of the boxes that filter on the shown inner page.
    std::vector<size_t> here;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (std::count(boxes[i].pages.begin(), boxes[i].pages.end(), ttrs_.page))
            here.push_back(i);
    // Filters pile up and soon match nothing: a box holding text is often emptied.
    std::vector<size_t> holding;
    for (size_t i : here)
        if (!ttrs_.filters[boxes[i].control].isEmpty())
            holding.push_back(i);
    // When any box on this page holds text, it is emptied 4 times in 10.
    const bool empty = !holding.empty() && Draw(0, 9) < 4;
    // On the Master Table page the message type is what matters most; P.EDI and P.Role
    // are typed there too, where they must not filter.
    const bool master = ttrs_.page == kMasterPage;
    const size_t messageType = static_cast<size_t>(
        std::find_if(boxes.begin(), boxes.end(),
                     [](const TTRSFilterBox& b) { return b.column == "MType"; }) -
        boxes.begin());
    // Each Draw below runs only when the branches before it fail, so the number of draws depends
    // on the branch; a seed still fixes the branch. Not emptying, on the Master page: the message
    // type 1 in 3, P.EDI or P.Role 1 in 6, a box of the page 3 in 8, any box 1 in 8. A box from
    // another page may filter nothing here.
    size_t chosen = 0;
    if (empty)
        chosen = holding[size_t(Draw(0, int(holding.size()) - 1))];
    else if (master && Draw(0, 2) == 0)
        chosen = messageType;
    else if (master && Draw(0, 3) == 0)
        chosen = size_t(Draw(1, 2)); // P.EDI or P.Role
    else if (Draw(0, 3) > 0)
        chosen = here[size_t(Draw(0, int(here.size()) - 1))];
    else
        chosen = size_t(Draw(0, int(boxes.size()) - 1));
    const TTRSFilterBox& box = boxes[chosen];
    // Values to type come from a table the box filters, the shown page's when it filters there.
    const bool filtersHere = std::count(box.pages.begin(), box.pages.end(), ttrs_.page) > 0;
    // The page that supplies values is the shown page when the box filters there, and otherwise
    // the first page the box belongs to.
    const int page = filtersHere ? ttrs_.page : box.pages[0];
    // The sixth page takes its table from ComboBox1's pick (ttrs_.customTable); on the Master page
    // a master table is drawn from index 1 to 16.
    const QString tableName = page == kCustomPage   ? TTRSCustomTables()[ttrs_.customTable]
                              : page == kMasterPage ? TTRSMasterTables()[Draw(1, 16)]
                                                    : TTRSPageTables()[page];
    const int table = TTRSTableIndex(ttrsTables_, tableName);
    // Values of the rows shown narrow the filter down without losing every row.
    const bool fromShown = filtersHere && ttrs_.open == table && !ttrs_.view.empty();
    const QString keys = empty
                             ? QString()
                             : DrawFilterKeys(rng_, box, &ttrsTables_[size_t(table)],
                                              fromShown ? ttrs_.view : ttrsSeeded_[size_t(table)]);
    // holds is the model's text for the box after the keys are typed over its old text.
    const QString old = ttrs_.filters[box.control];
    const QString holds = TypedIntoFilter(box, old, keys);
    // The same keys typed into a copy treated as a plain box give the text without a completion,
    // so a combo box whose result differs ends in a completion it has selected.
    TTRSFilterBox plain = box;
    plain.combo = false;
    const bool completed = box.combo && holds != TypedIntoFilter(plain, old, keys);
    Log(QString("TTRS: type '%1' into %2 (holds '%3')%4")
            .arg(keys, box.control, holds, thenEnter ? ", Enter" : ""));

    QWidget* control = TTRSFilterControl(box.control);
    QLineEdit* line = box.combo ? qobject_cast<QComboBox*>(control)->lineEdit()
                                : qobject_cast<QLineEdit*>(control);
    control->setFocus();
    // The whole text is selected so that the keys replace it, which TypedIntoFilter models from
    // the old text.
    line->selectAll();
    if (keys.isEmpty())
        QTest::keyClick(control, Qt::Key_Backspace);
    else
        TypeKeys(control, keys);
    ttrs_.filters[box.control] = holds;
    // A combo box's text is compared without regard to case, a plain box's text exactly.
    Expect(line->text().compare(holds, box.combo ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0,
           QString("%1 holds '%2', the model '%3'").arg(box.control, line->text(), holds));
    // Without Enter no query runs and ttrs_.open and ttrs_.view stay as they were. A completion
    // still selected is recorded, so the next step's Enter there is known to press nothing.
    if (!thenEnter) {
        if (completed)
            ttrs_.completing = box.control;
        return;
    }
    QTest::keyClick(control, Qt::Key_Return);
    SettleTTRS();
    // Enter that only takes the completion leaves the model's dataset and rows as they were.
    if (completed)
        Log("  (Enter takes the completion and presses nothing)");
    else
        ExpectTTRSQuery();
}

void SoakRun::RefreshTTRS(const QString& completing, bool byButton) {
    // The button is always used when byButton is set, and half of the other times. Otherwise Enter
    // goes to a box drawn from all the boxes, including boxes of other pages.
    if (byButton || Draw(0, 1) == 0) {
        Log("TTRS: click Refresh");
        QTest::mouseClick(Control<QPushButton>(*window_, "btnRefresh"), Qt::LeftButton);
    } else {
        const auto& boxes = TTRSFilterBoxes();
        const TTRSFilterBox& box = boxes[size_t(Draw(0, int(boxes.size()) - 1))];
        Log("TTRS: Enter in " + box.control);
        QWidget* control = TTRSFilterControl(box.control);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        // completing was taken from ttrs_.completing by StepOnTTRS, so the completion is not left
        // recorded after this Enter.
        if (box.control == completing) {
            SettleTTRS();
            Log("  (Enter takes the completion and presses nothing)");
            return;
        }
    }
    SettleTTRS();
    ExpectTTRSQuery();
}

void SoakRun::ChangeTTRSPage() {
    auto* inner = Control<QTabWidget>(*window_, "PageControl_TTRS_Table");
    // The Master page is drawn 1 time in 4; otherwise any of the six pages, which may again be the
    // Master page or the page already shown.
    const int page = Draw(0, 3) == 0 ? kMasterPage : Draw(0, 5);
    const bool same = page == ttrs_.page;
    Log(QString("TTRS: click the tab %1%2")
            .arg(inner->tabText(page), same ? " (shown already)" : ""));
    // The click lands in the centre of the tab's own rectangle on the tab bar.
    QTest::mouseClick(inner->tabBar(), Qt::LeftButton, {}, inner->tabBar()->tabRect(page).center());
    SettleTTRS();
    Expect(inner->currentIndex() == page, "the inner page clicked is shown");
    if (same)
        return; // the page shown already runs no query
    // The page is set before ExpectTTRSQuery, because the query the model expects is worked out
    // from ttrs_.page.
    ttrs_.page = page;
    ExpectTTRSQuery();
}

void SoakRun::PickTTRSTable() {
    auto* combo = Control<QComboBox>(*window_, "ComboBox1");
    // last is the index of the final entry in ComboBox1's list.
    const int last = static_cast<int>(TTRSCustomTables().size()) - 1;
    const int now = ttrs_.customTable;
    int next = now;
    bool picked = false;
    if (Draw(0, 1) == 0) {
        // By the mouse: a click opens the list, a click on an item picks it.
        next = Draw(0, last);
        Log(QString("TTRS: ComboBox1's list, click %1%2")
                .arg(TTRSCustomTables()[next], next == now ? " (picked already)" : ""));
        // A click on an item picks it even when it was the current one.
        picked = true;
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* list = combo->view();
        Expect(list->isVisible(), "a click on ComboBox1 shows its list");
        // The list takes no click until a double-click's time after it opened.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QModelIndex item = list->model()->index(next, combo->modelColumn());
        list->scrollTo(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        SettleTTRS();
        Expect(!list->isVisible(), "a click on an item closes ComboBox1's list");
        Expect(combo->currentIndex() == next, "ComboBox1 is on the table clicked");
    } else {
        // Key_Down appears twice, so it is drawn 2 times in 5.
        static const int keys[] = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Home,
                                   Qt::Key_End};
        const int key = keys[Draw(0, 4)];
        // Down and Up are clamped to the list: with now at 0, Up gives 0 again and so picks
        // nothing; with now at last, Down does the same.
        next = key == Qt::Key_Down   ? std::min(last, now + 1)
               : key == Qt::Key_Up   ? std::max(0, now - 1)
               : key == Qt::Key_Home ? 0
                                     : last;
        Log(QString("TTRS: %1 in ComboBox1 (%2)")
                .arg(QKeySequence(key).toString(),
                     next == now ? "no other table" : TTRSCustomTables()[next]));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key(key));
        SettleTTRS();
        Expect(combo->currentIndex() == next, "ComboBox1 is on the table the key picked");
        picked = next != now; // a key at either end picks nothing
    }
    if (!picked)
        return; // no pick, no query
    // A pick shows the sixth page, so the model moves there before it expects the query.
    ttrs_.customTable = next;
    ttrs_.page = kCustomPage;
    ExpectTTRSQuery();
}

void SoakRun::ClickTTRSInitRole() {
    Log("TTRS: click the tifInitRole box");
    // The focus widget is recorded before the click so that the check at the end can show the
    // click moved no focus.
    QWidget* before = QApplication::focusWidget();
    auto* box = qobject_cast<QLineEdit*>(TTRSFilterControl("TTRSmt_tifInitRole"));
    Expect(box != nullptr, "the tifInitRole box is an edit box");
    // The box is clicked only when it is visible; in either case it must stay disabled and empty.
    if (box->isVisible())
        QTest::mouseClick(box, Qt::LeftButton);
    SettleTTRS();
    Expect(!box->isEnabled() && box->text().isEmpty(), "the tifInitRole box stays disabled, empty");
    Expect(QApplication::focusWidget() == before, "a click on the disabled box moves no focus");
}

void SoakRun::ToggleTTRSReadOnly() {
    Log(QString("TTRS: Read Only %1").arg(ttrs_.readOnly ? "off" : "on"));
    QTest::mouseClick(Control<QCheckBox>(*window_, "chkbox_ReadOnly"), Qt::LeftButton);
    SettleTTRS();
    // Toggling runs no query. CheckTTRS then holds all six grids to the new state.
    ttrs_.readOnly = !ttrs_.readOnly;
}

// ---------------------------------------------------------------- the model

void SoakRun::ExpectTTRSQuery() {
    // ExpectedTTRSQuery works out the box, the panel text, the table and the WHERE clause from the
    // model's page, its pick and its filters, without reading the window's query.
    const TTRSExpectation e =
        ExpectedTTRSQuery(ttrsTables_, ttrs_.page, ttrs_.customTable, ttrs_.filters, bigFive_);
    // A refused query adds one expected error and appends its text to expectedTexts_, which each
    // TTRS step sets to a list before it gets here. The model then takes the dataset as closed.
    if (!e.error.isEmpty()) {
        expectedErrors_ += 1;
        expectedTexts_->append(e.error);
    }
    ttrs_.panel = e.panel;
    ttrs_.open = e.error.isEmpty() ? e.table : -1;
    // The rows are read fresh from the server with the model's own clause, so each later change to
    // ttrs_.view has to follow the server's change.
    ttrs_.view = ttrs_.open >= 0 ? TTRSServerRows(ttrs_.open, e.where) : std::vector<Row>();
    Log("  (the model expects " +
        (!e.error.isEmpty() ? "the box: " + e.error
         : ttrs_.open < 0   ? QString("the dataset closed")
                            : QString("%1 rows of %2%3")
                                .arg(ttrs_.view.size())
                                .arg(ttrsTables_[size_t(ttrs_.open)].name, e.where)) +
        ")");
}

void SoakRun::SettleTTRS() {
    SettleHandlers(*window_);
    Settle();
}

TQXDBGrid* SoakRun::TTRSGrid() const {
    // Inner page p shows grid DBGrid(p+1): page 0 shows DBGrid1.
    return Control<TQXDBGrid>(*window_, QString("DBGrid%1").arg(ttrs_.page + 1));
}

db::TDataSet& SoakRun::TTRSDataSet() const {
    return DataObject<db::TDataSet>(window_->DataObjects(), "adods_TTRS");
}

QLineEdit* SoakRun::TTRSEditor() const {
    return EditorOf(TTRSGrid());
}

QWidget* SoakRun::TTRSFilterControl(const QString& name) const {
    return Control<QWidget>(*window_, name);
}

// Maps a grid row to a view row by its key. The key cells the grid shows are normalised with
// ShownKey, then compared with ModelKey of each view row's key columns. The first view row that
// matches wins; when none matches, SoakFailure is thrown.
int SoakRun::TTRSViewRow(int gridRow) const {
    TQXDBGrid* grid = TTRSGrid();
    const Table& t = ttrsTables_[size_t(ttrs_.open)];
    std::vector<QString> key(t.columns.size());
    for (int g = 0; g < grid->model()->columnCount(); ++g) {
        const int c = ColumnNamed(t, QString::fromStdString(grid->ColumnField(g)->FieldName()));
        if (c >= 0 && t.columns[size_t(c)].key)
            key[size_t(c)] =
                ShownKey(t.columns[size_t(c)].kind,
                         grid->model()->data(grid->model()->index(gridRow, g)).toString());
    }
    for (size_t r = 0; r < ttrs_.view.size(); ++r) {
        bool same = true;
        for (size_t c = 0; c < t.columns.size(); ++c)
            if (t.columns[c].key)
                same = same && ModelKey(t.columns[c].kind, ttrs_.view[r][c]) == key[c];
        if (same)
            return static_cast<int>(r);
    }
    throw SoakFailure("TTRS grid row " + std::to_string(gridRow) + " shows no row of the model");
}

std::vector<Row> SoakRun::TTRSServerRows(int table, const QString& where) const {
    const Table& t = ttrsTables_[size_t(table)];
    // where is appended straight after the table name, so it is either empty or starts with a
    // space. Fields are read by position, so SELECT * has to return them in t.columns order.
    auto rs = ttrsChecker_->Execute(("SELECT * FROM " + t.name + where).toStdU16String());
    std::vector<Row> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        Row row;
        for (size_t c = 0; c < t.columns.size(); ++c)
            row.push_back(ServerValue(t.columns[c].kind, rs->Fields(int(c)).Value()));
        rows.push_back(row);
    }
    return rows;
}

// ---------------------------------------------------------------- checks

void SoakRun::CheckTTRS() {
    auto* tabs = Control<QTabWidget>(*window_, "PageControl1");
    // The inner page, the pick, Read Only and the panel are checked whether or not the TTRS tab is
    // shown.
    Expect((tabs->currentWidget()->objectName() == "TTRS") == ttrs_.shown,
           ttrs_.shown ? "the TTRS tab is shown" : "the TTRS tab is not shown");
    auto* inner = Control<QTabWidget>(*window_, "PageControl_TTRS_Table");
    Expect(inner->currentWidget()->objectName() == TTRSPages()[ttrs_.page],
           "the inner page is " + TTRSPages()[ttrs_.page] +
               ", shown: " + inner->currentWidget()->objectName());
    // ComboBox1's index and the sixth page's tab text must both follow ttrs_.customTable.
    Expect(Control<QComboBox>(*window_, "ComboBox1")->currentIndex() == ttrs_.customTable &&
               inner->tabText(kCustomPage) == TTRSCustomTables()[ttrs_.customTable],
           "the sixth page shows " + TTRSCustomTables()[ttrs_.customTable]);
    Expect(Control<QCheckBox>(*window_, "chkbox_ReadOnly")->isChecked() == ttrs_.readOnly,
           "Read Only is as clicked");
    for (int i = 1; i <= 6; ++i)
        Expect(IsGridReadOnly(Control<TQXDBGrid>(*window_, QString("DBGrid%1").arg(i))) ==
                   ttrs_.readOnly,
               QString("DBGrid%1 is read-only exactly while Read Only is checked").arg(i));
    const QString panel = Control<QLabel>(*window_, "pnl_tblname")->text();
    Expect(panel == ttrs_.panel,
           QString("the master table strip reads '%1', the model '%2'").arg(panel, ttrs_.panel));
    // The data page must be shown after every step; ClickTTRSCell leaves the memo page by its Exit
    // button before the check runs.
    Expect(Control<QTabWidget>(*window_, "PageControl_TTRS")->currentWidget()->objectName() ==
               "ts_Data",
           "the TTRS data page is shown");

    db::TDataSet& ds = TTRSDataSet();
    Expect(ds.Active() == (ttrs_.open >= 0),
           ttrs_.open >= 0 ? "the TTRS query is open" : "the TTRS query is closed");
    if (!ds.Active())
        return;
    // Every edit and insert step must end with the row posted or dropped.
    Expect(ds.State() == db::dsBrowse, "the TTRS dataset holds no pending change");
    TQXDBGrid* grid = TTRSGrid();
    QAbstractItemModel* cells = grid->model();
    const Table& t = ttrsTables_[size_t(ttrs_.open)];
    std::vector<int> gridColumn(t.columns.size(), -1);
    // A failing Expect throws, so a grid column that matches no table column never reaches the
    // index with -1.
    for (int g = 0; g < cells->columnCount(); ++g) {
        const db::TField* field = grid->ColumnField(g);
        const int c = field ? ColumnNamed(t, QString::fromStdString(field->FieldName())) : -1;
        Expect(c >= 0, QString("TTRS grid column %1 shows a column of %2").arg(g).arg(t.name));
        gridColumn[size_t(c)] = g;
    }
    for (size_t c = 0; c < t.columns.size(); ++c)
        Expect(gridColumn[c] >= 0, "the TTRS grid shows " + t.columns[c].name);
    // Each row becomes one string of its cells joined by " | ", built with ShownKey for the grid
    // and ModelKey for the model. Both lists are sorted because ttrs_.view keeps no order, so
    // duplicates are compared by count as well.
    QStringList shown, wanted;
    for (int r = 0; r < cells->rowCount(); ++r) {
        QStringList parts;
        for (size_t c = 0; c < t.columns.size(); ++c)
            parts << ShownKey(t.columns[c].kind,
                              cells->data(cells->index(r, gridColumn[c])).toString());
        shown << parts.join(" | ");
    }
    for (const Row& row : ttrs_.view) {
        QStringList parts;
        for (size_t c = 0; c < t.columns.size(); ++c)
            parts << ModelKey(t.columns[c].kind, row[c]);
        wanted << parts.join(" | ");
    }
    shown.sort();
    wanted.sort();
    if (shown == wanted)
        return;
    QStringList lines{QString("the TTRS grid shows %1 rows of %2, the server holds %3 for the "
                              "filters:")
                          .arg(shown.size())
                          .arg(t.name)
                          .arg(wanted.size())};
    // The differences are found with contains, so a row that differs only in how many times it
    // appears shows up only in the counts on the first line; each listed row is cut to 200
    // characters.
    for (const QString& s : shown)
        if (!wanted.contains(s))
            lines << "  only in the grid:  " + s.left(200);
    for (const QString& w : wanted)
        if (!shown.contains(w))
            lines << "  only on the server: " + w.left(200);
    Expect(false, lines.join("\n"));
}

} // namespace soak
