/*
 * Drives the main window as an operator does, one random step at a time, and after each step
 * checks the window, its browse dataset and the server against a model kept alongside. The
 * constructor creates a run database with the soak tables and seed rows over a connection of its
 * own (checker_), then opens the window on the first table. committed_ holds what the server must
 * hold for each table, view_ the rows the grid must list for the open table, and pending_ the edit
 * or insert not posted yet; each action updates them from the server's rules rather than from the
 * window. Step runs one action, counts the boxes shown against the expected counts, then calls
 * Check, which throws SoakFailure on the first difference.
 */
#include "SoakRun.h"

#include "../WindowTestSupport.h"
#include "app/GridFactory.h"
#include "app/Unit1.h"
#include "data/ado/Connection.h"
#include "data/ado/Recordset.h"
#include "data/db/DataSet.h"
#include "platform/CodePageConv.h"
#include "platform/Dialogs.h"
#include "standin/launcher/StandinProcess.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace soak {

namespace {

// The database the run creates and works in; SwitchDatabase also clicks kOtherDatabase and expects
// it to list a Customers table.
constexpr const char* kDatabase = "SOAK";
constexpr const char* kOtherDatabase = "VELKIN_DEMO";

// Two upper-case hex digits per byte after "0x", the same form DrawTyped and DrawStored give
// binary values: bytes 0A FF give "0x0AFF".
QString Hex(const ado::Bytes& bytes) {
    QString text = "0x";
    for (uint8_t b : bytes)
        text += QString::asprintf("%02X", b);
    return text;
}

} // namespace

// Turns a value read over checker_ into the model's canonical text: blank becomes NULL, ANSI text
// is widened through the code page, bytes become "0x..." and bools "1"/"0" without further
// normalizing. Other values go through CanonicalCell, so decimal "12.5000" becomes "12.5" and char
// "ab    " becomes "ab".
Value ServerValue(Kind kind, const ado::Variant& v) {
    if (v.isBlank())
        return std::nullopt;
    QString text;
    if (v.is<ado::AnsiString>())
        text = QString::fromStdU16String(platform::AnsiToWide(v.get<ado::AnsiString>()));
    else if (v.is<ado::WideString>())
        text = QString::fromStdU16String(v.get<ado::WideString>());
    else if (v.is<ado::Bytes>())
        return Hex(v.get<ado::Bytes>());
    else if (v.is<bool>())
        return QString(v.get<bool>() ? "1" : "0");
    else if (v.is<int64_t>())
        text = QString::number(v.get<int64_t>());
    else if (v.is<double>())
        text = QString::number(v.get<double>(), 'g', 15);
    else if (v.is<ado::Decimal>())
        text = QString::fromStdString(v.get<ado::Decimal>().text);
    else if (v.is<ado::DateTime>()) {
        const ado::DateTime& d = v.get<ado::DateTime>();
        // The DateTime value carries whole seconds only, so this matches DateText's output form.
        text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                                 d.minute, d.second);
    }
    // Long text skips CanonicalCell, so a stored text that reads "(Memo)" is kept as text rather
    // than turned into a marker value.
    return IsMemo(kind) ? text : CanonicalCell(kind, text);
}

namespace {

// For failure messages only: each value is cut to 24 characters with an ellipsis, NULL is
// unquoted.
QString RowText(const Row& row) {
    QStringList parts;
    for (const Value& v : row)
        parts << (v ? "'" + v->left(24) + (v->size() > 24 ? "…'" : "'") : "NULL");
    return "(" + parts.join(", ") + ")";
}

// NULL equals only NULL; two texts are equal after trimming, ignoring case, so "abc " and "ABC"
// count as one key.
bool SameKey(const Value& a, const Value& b) {
    // The server compares text keys without regard to ASCII case or trailing blanks.
    if (!a || !b)
        return !a && !b;
    return a->trimmed().compare(b->trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

/// Records every box as RecordingDialogs does, and runs an event loop while it is
/// "open", as a real modal box does: a box shown from inside Qt's own event handling
/// then meets the same re-entry it would meet on the operator's screen.
class ModalRecordingDialogs : public platform::RecordingDialogs {
public:
    // Records the box first, then spins an event loop, so events the window posted before the box
    // are handled while it is "open".
    void messageBox(platform::BoxKind kind, const QString& title, const QString& text) override {
        RecordingDialogs::messageBox(kind, title, text);
        RunAsModal();
    }
    bool confirm(const QString& title, const QString& text) override {
        const bool answer = RecordingDialogs::confirm(title, text);
        RunAsModal();
        return answer;
    }

private:
    // The zero-delay timer is queued behind events already pending, so exec() handles those once
    // and then quits.
    static void RunAsModal() {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// ---------------------------------------------------------------- set-up

SoakRun::SoakRun(const standin::StandinProcess& server, uint64_t seed, bool bigFive)
    : server_(server), seed_(seed), bigFive_(bigFive), rng_(static_cast<uint32_t>(seed)),
      tables_(SoakTables()) {
    // rng_ was seeded from the low 32 bits of seed only, so seeds differing above them repeat the
    // same run.
    dialogs_ = std::make_unique<ModalRecordingDialogs>();
    CreateDatabase();
    BuildWindow();
}

// Queued answers are dropped before closing, so none left from the last step answers a question
// the close may ask.
SoakRun::~SoakRun() {
    if (window_) {
        dialogs_->answers.clear();
        window_->close();
        window_.reset();
    }
}

// The master connection lives in the inner block and is closed before the new database is opened.
// The collation follows the run's code page, Taiwan for Big5 and PRC otherwise, so char and
// varchar lengths are counted in the same bytes as CodePageBytes.
std::unique_ptr<ado::TADOConnection> SoakRun::CreateRunDatabase(const std::u16string& source,
                                                                const QString& name) const {
    {
        ado::TADOConnection master;
        master.setConnectionString(source + u"master");
        master.Open();
        master.Execute(
            QString("CREATE DATABASE %1 COLLATE %2")
                .arg(name, bigFive_ ? "Chinese_Taiwan_Stroke_CI_AS" : "Chinese_PRC_CI_AS")
                .toStdU16String());
    }
    auto connection = std::make_unique<ado::TADOConnection>();
    connection->setConnectionString(source + name.toStdU16String());
    connection->Open();
    return connection;
}

// source ends at "Initial Catalog=", so appending a database name completes the connection string.
// Tables are created and seeded in tables_ order and committed_ is appended in the same order, so
// index t names the same table in both.
void SoakRun::CreateDatabase() {
    const std::string port = std::to_string(server_.port());
    const std::u16string source = u"Provider=SQLOLEDB.1;Data Source=127.0.0.1," +
                                  std::u16string(port.begin(), port.end()) +
                                  u";User ID=sa;Password=velkin;Initial Catalog=";
    checker_ = CreateRunDatabase(source, kDatabase);
    for (const Table& t : tables_) {
        Execute(t.createSql());
        committed_.push_back(SeedRows(t, bigFive_));
        for (const Row& row : committed_.back())
            Execute(InsertSql(t, row));
    }
    CreateTTRSDatabase(source);
}

// The registry key and settings file are written before TVelkin is constructed. The TTRS check box
// is clicked before Connect, so the connection also opens the TTRS database, whose tab is then
// expected; then the soak database and table 0 are opened.
void SoakRun::BuildWindow() {
    settings_ = std::make_unique<SettingsFixture>();
    settings_->writeRegistry(settings_->folder());
    settings_->writeSettings(
        {server_.host(), std::to_string(server_.port()), "sa", "velkin", kTTRSDatabase});
    window_ = std::make_unique<TVelkin>();
    window_->show();
    QApplication::setActiveWindow(window_.get());
    QTest::mouseClick(Control<QCheckBox>(*window_, "chkbox_TTRS"), Qt::LeftButton);
    Control<QPushButton>(*window_, "btnConnect")->click();
    Settle();
    auto* tabs = Control<QTabWidget>(*window_, "PageControl1");
    Expect(tabs->isTabVisible(tabs->indexOf(Control<QWidget>(*window_, "TTRS"))),
           "the TTRS tab is shown once the TTRS database is connected");
    ClickTab("Database Table");
    ClickItem(*window_, "DatabaseList", kDatabase);
    Settle();
    OpenTable(0);
    Expect(dialogs_->boxes.empty(), "the window opens the first table without a box");
}

// Clicks the centre of the tab's rectangle on the tab bar, as a mouse does; an absent tab ends the
// run through Expect(false).
void SoakRun::ClickTab(const QString& text) {
    auto* tabs = Control<QTabWidget>(*window_, "PageControl1");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == text) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                              tabs->tabBar()->tabRect(i).center());
            Settle();
            Expect(tabs->currentIndex() == i, "tab " + text + " shown");
            return;
        }
    Expect(false, "tab " + text + " present");
}

// Opening a table drops any unposted change, so pending_ is cleared. ReloadView first checks the
// server against committed_ and then takes the server's rows, in SELECT order, as the grid's
// expected list.
void SoakRun::OpenTable(int table) {
    ClickItem(*window_, "TableList", tables_[static_cast<size_t>(table)].name);
    Settle();
    open_ = table;
    pending_ = {};
    ReloadView();
    Grid()->setFocus();
}

// ---------------------------------------------------------------- the run

void SoakRun::Run(int64_t steps, double seconds) {
    // A limit of zero or less means no limit; both limits are tested before each step, and Check
    // runs once first so a bad start fails at step 0.
    QElapsedTimer clock;
    clock.start();
    Check();
    while ((steps <= 0 || stepsDone_ < steps) &&
           (seconds <= 0 || clock.elapsed() < static_cast<qint64>(seconds * 1000))) {
        Step();
        ++stepsDone_;
        if (stepsDone_ % 10000 == 0)
            std::fprintf(stderr, "soak: %lld steps, %.0f s\n", static_cast<long long>(stepsDone_),
                         clock.elapsed() / 1000.0);
    }
}

// Both bounds inclusive, over the run's own generator, like Between in the model.
int SoakRun::Draw(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng_);
}

void SoakRun::Log(const QString& line) {
    steps_ << QString("%1: %2").arg(stepsDone_).arg(line);
    // The environment is read once, on the first call.
    static const bool trace = qEnvironmentVariableIsSet("VELKIN_SOAK_TRACE");
    if (trace)
        std::fprintf(stderr, "  %s\n", qPrintable(steps_.back()));
}

// The window's state picks the kind of step, in this priority: TTRS tab shown, memo page, an open
// cell editor, else the grid. Afterwards every box since boxesBefore is tallied: Confirm is a
// Delete question, Question a Post question, any other kind an error. expectedTexts_, when an
// action sets it, must match the texts in order.
void SoakRun::Step() {
    const size_t boxesBefore = dialogs_->boxes.size();
    expectedErrors_ = 0;
    expectedConfirms_ = 0;
    expectedQuestions_ = 0;
    expectedTexts_.reset();
    if (ttrs_.shown)
        StepOnTTRS();
    else if (OnMemoPage())
        StepOnMemoPage();
    else if (Editor())
        StepInEditor();
    else
        StepOnData();
    Settle();
    int errors = 0, confirms = 0, questions = 0;
    QStringList texts;
    for (size_t i = boxesBefore; i < dialogs_->boxes.size(); ++i) {
        const auto& box = dialogs_->boxes[i];
        (box.kind == platform::BoxKind::Confirm    ? confirms
         : box.kind == platform::BoxKind::Question ? questions
                                                   : errors) += 1;
        texts << box.text;
    }
    Expect(errors == expectedErrors_ && confirms == expectedConfirms_ &&
               questions == expectedQuestions_,
           QString("%1 error box(es), %2 Delete question(s) and %3 Post question(s) expected, "
                   "shown: %4")
               .arg(expectedErrors_)
               .arg(expectedConfirms_)
               .arg(expectedQuestions_)
               .arg(texts.isEmpty() ? "none" : texts.join(" | ")));
    if (expectedTexts_)
        Expect(texts == *expectedTexts_,
               QString("the boxes shown: %1; expected: %2")
                   .arg(texts.isEmpty() ? "none" : texts.join(" | "),
                        expectedTexts_->isEmpty() ? "none" : expectedTexts_->join(" | ")));
    Check();
}

// pick runs over 0..101. Of 102 values: 34 edit a cell, 22 navigate, 8 click a cell, 4 click a
// memo cell, 4 each Return, Esc and reopen, 5 each Insert and Ctrl+Delete, 6 concurrent changes, 2
// each database switch and reconnect, and 2 lead to the TTRS tab or navigation.
void SoakRun::StepOnData() {
    // One step in about seventy turns to the TTRS tab, for a few steps there.
    const int pick = Draw(0, 101);
    if (pick >= 100 && Draw(0, 3) > 0)
        ShowTTRSTab();
    else if (pick >= 100)
        Navigate();
    else if (pick < 34)
        EditCell();
    else if (pick < 56)
        Navigate();
    else if (pick < 64)
        ClickCell(false);
    else if (pick < 68)
        ClickCell(true);
    else if (pick < 72)
        GridKey(Qt::Key_Return);
    else if (pick < 76)
        GridKey(Qt::Key_Escape);
    else if (pick < 81)
        GridKey(Qt::Key_Insert);
    else if (pick < 86)
        GridKey(Qt::Key_Delete, Qt::ControlModifier);
    else if (pick < 90)
        ConcurrentChange(false);
    else if (pick < 92)
        ConcurrentChange(true);
    else if (pick < 96) {
        const int table = Draw(0, static_cast<int>(tables_.size()) - 1);
        // A change not posted yet is asked about before the table closes; No drops it.
        const bool asks = !pending_.values.empty();
        Log("reopen " + tables_[static_cast<size_t>(table)].name + (asks ? " (post: No)" : ""));
        if (asks) {
            expectedQuestions_ = 1;
            dialogs_->answers = {platform::Answer::No};
        }
        OpenTable(table);
        // The No is cleared right after, so it cannot answer a later question.
        dialogs_->answers.clear();
    } else if (pick < 98)
        SwitchDatabase();
    else
        Reconnect();
}

// ---------------------------------------------------------------- the grid

void SoakRun::EditCell() {
    // With no row or column to edit, the step becomes a move instead.
    const int row = CurrentRow();
    const int gridColumn = CurrentColumn();
    if (view_.empty() || row < 0 || gridColumn < 0) {
        Navigate();
        return;
    }
    const int column = ModelColumn(gridColumn);
    const Column& col = table().columns[static_cast<size_t>(column)];
    // The identity cell refuses F2 with one error box.
    if (col.kind == Kind::Identity) {
        Log("F2 on the identity cell");
        QTest::keyClick(Grid(), Qt::Key_F2);
        expectedErrors_ += 1;
        return;
    }
    if (!EditableInGrid(col.kind)) {
        Navigate();
        return;
    }
    const QString shown = Grid()->model()->data(Grid()->model()->index(row, gridColumn)).toString();
    Typed typed = DrawTyped(rng_, col, bigFive_, true);
    // Up to five redraws for a text that differs from what the cell shows raw, so the edit types
    // something new; failing that, the step navigates.
    for (int tries = 0; tries < 5 && typed.text == shown; ++tries)
        typed = DrawTyped(rng_, col, bigFive_, true);
    if (typed.text == shown)
        return Navigate();
    QTest::keyClick(Grid(), Qt::Key_F2);
    Expect(Editor() != nullptr, "F2 opens an editor on " + col.name);
    EndEditor(typed, column, 0);
}

// An editor already open here was left by an earlier step, for example after a refused value or
// Tab.
void SoakRun::StepInEditor() {
    const int column = ModelColumn(CurrentColumn());
    const Column& col = table().columns[static_cast<size_t>(column)];
    // Taken one time in twenty while the editor holds a refused value.
    if (refusedInEditor_ && Draw(0, 19) == 0) {
        // The other tab takes the focus from the editor, which hands the refused value
        // to its field again: refused once more, reported once; the editor stays.
        ShowTTRSTab();
        Log("  (its editor holds a refused value: reported again, the editor kept)");
        expectedTexts_.reset();
        expectedErrors_ += 1;
        return;
    }
    // Three times in ten, or when the column cannot be edited in the grid, the step presses Esc
    // instead of typing.
    if (Draw(0, 9) < 3 || !EditableInGrid(col.kind)) {
        Log("Esc in the editor of " + col.name);
        QTest::keyClick(Editor(), Qt::Key_Escape);
        Settle();
        // Esc drops the unposted values and, for a new row, removes that row from view_.
        CancelPending();
        refusedInEditor_ = false;
        Expect(!Editor(), "Esc closes the editor");
        return;
    }
    EndEditor(DrawTyped(rng_, col, bigFive_, true), column, 0);
}

// endKey 0 means draw one: 35 in 100 Return, 15 Tab, 12 Esc, 15 Down, 11 Up, 12 a click on another
// row. A move the grid cannot make becomes Return: Tab in the last column, Down on the last row,
// Up on row 0, a click with only one row.
void SoakRun::EndEditor(const Typed& typed, int column, int endKey) {
    refusedInEditor_ = false;
    const int row = CurrentRow();
    const int last = static_cast<int>(view_.size()) - 1;
    const bool lastColumn = CurrentColumn() >= Grid()->model()->columnCount() - 1;
    if (!endKey) {
        const int pick = Draw(0, 99);
        endKey = pick < 35   ? Qt::Key_Return
                 : pick < 50 ? Qt::Key_Tab
                 : pick < 62 ? Qt::Key_Escape
                 : pick < 77 ? Qt::Key_Down
                 : pick < 88 ? Qt::Key_Up
                             : -1; // a click on another row
        if ((endKey == Qt::Key_Tab && lastColumn) || (endKey == Qt::Key_Down && row >= last) ||
            (endKey == Qt::Key_Up && row <= 0) || (endKey == -1 && last < 1))
            endKey = Qt::Key_Return;
    }
    QLineEdit* editor = Editor();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    for (QChar ch : typed.text)
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    Expect(editor->text() == typed.text, "the editor holds what was typed: " + editor->text());
    const QString column_ = table().columns[static_cast<size_t>(column)].name;
    Log(QString("type '%1' into %2 row %3, then %4")
            .arg(typed.text.left(40), column_)
            .arg(row)
            .arg(endKey == -1 ? QString("click on another row") : QKeySequence(endKey).toString()));
    int target = row;
    if (endKey == -1) {
        // The offset runs over 1..last, so the target is never the current row: row 2 with last 3
        // and offset 3 gives 5 % 4 = 1.
        target = (row + Draw(1, last)) % (last + 1);
        const QModelIndex index = Grid()->model()->index(target, CurrentColumn());
        Grid()->scrollTo(index);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                          Grid()->visualRect(index).center());
    } else {
        QTest::keyClick(editor, Qt::Key(endKey));
    }
    Settle();
    if (endKey == Qt::Key_Escape) {
        CancelPending();
        Expect(!Editor(), "Esc closes the editor");
        return;
    }
    // A refused value leaves the editor open with the text, keeps the row and puts an unchanged
    // row into edit.
    if (typed.refusedAtCell) {
        refusedInEditor_ = true;
        expectedErrors_ += 1;
        // The row went into edit before its field refused the value: nothing changed.
        if (pending_.mode == Pending::None)
            pending_ = {Pending::Edit, row, {}, {}};
        Expect(Editor() && Editor()->text() == typed.text,
               "a refused value stays in its editor as typed");
        Expect(CurrentRow() == row, "a refused value keeps the row");
        return;
    }
    // Return posts; Tab stays in the row, so the change stays pending; Down, Up and a click leave
    // the row, which posts.
    SetPending(row, column, typed.value);
    if (endKey == Qt::Key_Return)
        Post();
    else if (endKey != Qt::Key_Tab)
        LeaveRowFor(row, endKey == Qt::Key_Down ? row + 1
                         : endKey == Qt::Key_Up ? row - 1
                                                : target);
}

void SoakRun::Navigate() {
    // Down appears twice, so it is drawn twice as often as each other key.
    static const int keys[] = {Qt::Key_Up,   Qt::Key_Down,  Qt::Key_PageUp, Qt::Key_PageDown,
                               Qt::Key_Left, Qt::Key_Right, Qt::Key_Tab,    Qt::Key_Down};
    int key = keys[Draw(0, 7)];
    // Tab in the last column is replaced by Left.
    if (key == Qt::Key_Tab && CurrentColumn() >= Grid()->model()->columnCount() - 1)
        key = Qt::Key_Left;
    GridKey(key);
}

void SoakRun::GridKey(int key, int modifiers) {
    const int row = CurrentRow();
    const int last = static_cast<int>(view_.size()) - 1;
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // Drawn for every key, so each key consumes the same number of draws; only Ctrl+Delete uses
    // it.
    const bool answer = Draw(0, 1) == 1;
    if (key == Qt::Key_Delete) {
        dialogs_->confirmAnswer = answer;
        Log(QString("Ctrl+Delete on row %1, answered %2").arg(row).arg(answer ? "OK" : "Cancel"));
    } else {
        Log(QString("%1 on row %2").arg(QKeySequence(key).toString()).arg(row));
    }
    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key(key), mods);
    Settle();

    switch (key) {
    case Qt::Key_Return:
        if (pending_.mode != Pending::None)
            Post();
        return;
    case Qt::Key_Escape:
        CancelPending();
        return;
    case Qt::Key_Insert: {
        // An untouched new row is dropped; another pending change is posted first, and if that
        // post is refused nothing is inserted.
        if (pending_.mode == Pending::Insert && pending_.values.empty())
            CancelPending();
        else if (pending_.mode != Pending::None && !Post())
            return;
        const int at = CurrentRow();
        Expect(at >= 0 && at <= static_cast<int>(view_.size()), "Insert adds a row in view");
        // The grid inserts a blank row at the current index, before the row that was there.
        view_.insert(view_.begin() + at, Row(table().columns.size()));
        pending_ = {Pending::Insert, at, {}, {}};
        return;
    }
    case Qt::Key_Delete:
        // An empty view asks nothing; otherwise one Delete question is expected, and Cancel
        // changes nothing.
        if (view_.empty())
            return;
        expectedConfirms_ = 1;
        if (!answer)
            return;
        // OK on a row not yet posted only drops it; otherwise the row must be located on the
        // server.
        if (pending_.mode == Pending::Insert)
            CancelPending();
        else
            Delete(row);
        return;
    case Qt::Key_Down:
        if (row == last) {
            // Down past the last row appends one, unless that row is new and untouched.
            if (pending_.mode == Pending::Insert && pending_.values.empty())
                return;
            if (pending_.mode != Pending::None && !Post())
                return;
            view_.push_back(Row(table().columns.size()));
            pending_ = {Pending::Insert, static_cast<int>(view_.size()) - 1, {}, {}};
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        if (row <= 0)
            return;
        break;
    case Qt::Key_PageDown:
        if (row >= last)
            return;
        break;
    default:
        // Left and Right move within the row and never post it.
        return; // Left, Right, Tab within the row
    }
    // A page's length is the view's business: only Up and Down name their record.
    LeaveRowFor(row, key == Qt::Key_Up ? row - 1 : key == Qt::Key_Down ? row + 1 : -1);
}

void SoakRun::ClickCell(bool memoOnly) {
    // An empty table gets a Down instead, which appends a row.
    if (view_.empty())
        return GridKey(Qt::Key_Down);
    std::vector<int> columns;
    for (int c = 0; c < Grid()->model()->columnCount(); ++c)
        if (!memoOnly || IsMemo(table().columns[static_cast<size_t>(ModelColumn(c))].kind))
            columns.push_back(c);
    if (columns.empty())
        return Navigate();
    const int gridColumn = columns[static_cast<size_t>(Draw(0, int(columns.size()) - 1))];
    const int row = CurrentRow();
    const int target = Draw(0, static_cast<int>(view_.size()) - 1);
    const int column = ModelColumn(gridColumn);
    Log(QString("click row %1 column %2").arg(target).arg(table().columns[size_t(column)].name));
    const QModelIndex index = Grid()->model()->index(target, gridColumn);
    Grid()->scrollTo(index);
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, Grid()->visualRect(index).center());
    Settle();
    // A click on the same row does not leave it, so nothing is posted.
    if (target != row)
        LeaveRowFor(row, target);
    if (IsMemo(table().columns[static_cast<size_t>(column)].kind)) {
        Expect(OnMemoPage(), "a click on long text opens the memo page");
        // Remembered for StepOnMemoPage, which edits this column of the current row.
        memoColumn_ = column;
        const Value value = Shown(CurrentRow())[static_cast<size_t>(column)];
        Expect(Control<QPlainTextEdit>(*window_, "Memo1")->toPlainText() == value.value_or(""),
               "the memo page shows the cell's text");
    }
}

void SoakRun::StepOnMemoPage() {
    auto* memo = Control<QPlainTextEdit>(*window_, "Memo1");
    const int row = CurrentRow();
    const Kind kind = table().columns[static_cast<size_t>(memoColumn_)].kind;
    const int pick = Draw(0, 99);
    // Half the steps post a new long text through Update, 15 in 100 Cancel, the rest Exit.
    if (pick < 50) {
        const QString text = DrawMemo(rng_, kind, bigFive_);
        Log(QString("memo page: %1 characters, Update").arg(text.size()));
        memo->setPlainText(text);
        QTest::mouseClick(Control<QPushButton>(*window_, "btnUpdate"), Qt::LeftButton);
        Settle();
        // The value is posted by the model's rules, which may refuse it like any other post.
        SetPending(row, memoColumn_, text);
        Post();
        Expect(OnMemoPage(), "Update stays on the memo page");
    } else if (pick < 65) {
        Log("memo page: type, Cancel");
        memo->setPlainText("typed, then cancelled");
        QTest::mouseClick(Control<QPushButton>(*window_, "btnCancel"), Qt::LeftButton);
        Settle();
        const Value value = Shown(row)[static_cast<size_t>(memoColumn_)];
        // Cancel discards the typed text and shows the row's value again, "" for NULL.
        Expect(memo->toPlainText() == value.value_or(""), "Cancel refills the memo from the row");
    } else {
        Log("memo page: Exit");
        // The typed text is discarded; the model is not changed.
        memo->setPlainText("typed, then left");
        QTest::mouseClick(Control<QPushButton>(*window_, "btnExit"), Qt::LeftButton);
        Settle();
        Expect(!OnMemoPage(), "Exit returns to the grid");
        memoColumn_ = -1;
        Grid()->setFocus();
    }
}

// ---------------------------------------------------------------- other actions

void SoakRun::ConcurrentChange(bool throughConsole) {
    // One time in three the table is drawn at random, possibly the open one; otherwise the open
    // table is changed.
    const int t = Draw(0, 2) == 0 ? Draw(0, int(tables_.size()) - 1) : open_;
    const Table& tab = tables_[static_cast<size_t>(t)];
    std::vector<Row>& rows = committed_[static_cast<size_t>(t)];
    // The console runs in the database clicked last, which is always the soak database
    // here. (The stand-in compares a date literal with the stored form only for tables
    // of the current database, so a qualified name would not find dated rows.)
    const QString name = tab.name;
    // A row is named by its key, a keyless one by all its comparable values (twins alike).
    auto locates = [&](size_t c) {
        // Key columns of a keyed table; every comparable column of a keyless one, so twins are
        // located together.
        return (!tab.keyed() || tab.columns[c].key) && Comparable(tab.columns[c].kind);
    };
    auto whereOf = [&](const Row& row) {
        QStringList parts;
        for (size_t c = 0; c < tab.columns.size(); ++c)
            if (locates(c))
                parts << (row[c]
                              ? tab.columns[c].name + " = " + Literal(tab.columns[c].kind, row[c])
                              : tab.columns[c].name + " IS NULL");
        return " WHERE " + parts.join(" AND ");
    };
    auto sameRow = [&](const Row& a, const Row& b) {
        for (size_t c = 0; c < tab.columns.size(); ++c)
            if (locates(c) && !SameKey(a[c], b[c]))
                return false;
        return true;
    };
    QString sql;
    bool inserted = false;
    // With rows present: 0..6 update (seven in ten), 7..8 insert, 9 delete; an empty table always
    // gets an insert.
    const int op = rows.empty() ? 8 : Draw(0, 9);
    if (op < 7) {
        const Row target = rows[static_cast<size_t>(Draw(0, int(rows.size()) - 1))];
        std::vector<size_t> choices;
        // Each shown table has at least one column that is neither key nor identity, so choices is
        // never empty.
        for (size_t c = 0; c < tab.columns.size(); ++c)
            if (!tab.columns[c].key && tab.columns[c].kind != Kind::Identity)
                choices.push_back(c);
        const size_t c = choices[static_cast<size_t>(Draw(0, int(choices.size()) - 1))];
        const Value value = DrawStored(rng_, tab.columns[c], bigFive_);
        sql = "UPDATE " + name + " SET " + tab.columns[c].name + " = " +
              Literal(tab.columns[c].kind, value) + whereOf(target);
        // Every row the WHERE matches is updated in committed_, as the server updates every twin.
        for (Row& row : rows)
            if (sameRow(row, target))
                row[c] = value;
    } else if (op < 9) {
        Row row(tab.columns.size());
        // For a keyless table a third of the inserts copy an existing row, creating twins.
        if (!tab.keyed() && !rows.empty() && Draw(0, 2) == 0)
            row = rows[static_cast<size_t>(Draw(0, int(rows.size()) - 1))]; // a twin
        else
            for (size_t c = 0; c < tab.columns.size(); ++c)
                if (tab.columns[c].kind != Kind::Identity)
                    row[c] = DrawStored(rng_, tab.columns[c], bigFive_);
        // A keyed table without identity cannot take a duplicate key, so the step turns into a
        // move and sends nothing.
        if (tab.keyed() && tab.columns[0].kind != Kind::Identity)
            for (const Row& other : rows)
                if (sameRow(other, row))
                    return Navigate(); // the key is taken
        sql = InsertSql(tab, row).replace("INSERT INTO " + tab.name, "INSERT INTO " + name);
        rows.push_back(row);
        inserted = true;
    } else {
        const Row target = rows[static_cast<size_t>(Draw(0, int(rows.size()) - 1))];
        sql = "DELETE FROM " + name + whereOf(target);
        std::erase_if(rows, [&](const Row& row) { return sameRow(row, target); });
    }
    Log((throughConsole ? "console: " : "second connection: ") + sql.left(160));
    if (throughConsole) {
        ClickTab("SQL Command");
        RunConsole(*window_, "btnExecute", sql);
        Settle();
        const QString result = Control<QPlainTextEdit>(*window_, "SQLResultMemo")->toPlainText();
        // The console reports success with this text; anything else ends the run.
        Expect(result.startsWith("SQL command run success."),
               "the console runs the statement: " + result);
        ClickTab("Database Table");
        Grid()->setFocus();
    } else {
        Execute(sql);
    }
    // The new row is popped first, so ResolveIdentity's known ids are those from before the insert
    // and exactly one server id is new.
    if (inserted && tab.columns[0].kind == Kind::Identity) {
        Row row = rows.back();
        rows.pop_back();
        ResolveIdentity(t, row);
        rows.push_back(row);
    }
    // Only committed_ changes: view_ keeps the rows the grid loaded earlier, and the server is
    // compared at once.
    CheckServer(t);
}

void SoakRun::SwitchDatabase() {
    Log(QString("click database %1, then %2").arg(kOtherDatabase, kDatabase));
    ClickItem(*window_, "DatabaseList", kOtherDatabase);
    Settle();
    Expect(ItemTexts(*Control<QListWidget>(*window_, "TableList")).contains("Customers"),
           "the other database's tables are listed");
    ClickItem(*window_, "DatabaseList", kDatabase);
    Settle();
    // The soak tables are expected in alphabetical order, not creation order.
    Expect(ItemTexts(*Control<QListWidget>(*window_, "TableList")) ==
               QStringList({"Composite", "Ident", "Keyless"}),
           "the soak tables are listed");
    Grid()->setFocus();
}

void SoakRun::Reconnect() {
    // A change not posted yet is asked about first: Yes posts it (a refusal keeps the
    // connection and the change), No drops it.
    const bool asks = !pending_.values.empty();
    const bool post = Draw(0, 1) == 1;
    // The answer is queued whether or not a question comes, and cleared right after the click.
    dialogs_->answers = {post ? platform::Answer::Yes : platform::Answer::No};
    Log(QString("Disconnect%1, Connect, open %2 again")
            .arg(asks ? (post ? " (post: Yes)" : " (post: No)") : "", table().name));
    ClickTab("SQL Server");
    QTest::mouseClick(Control<QPushButton>(*window_, "btnDisconnect"), Qt::LeftButton);
    Settle();
    dialogs_->answers.clear();
    if (asks) {
        expectedQuestions_ = 1;
        // A refused post keeps the connection and the pending change, so the step returns to the
        // grid without reconnecting.
        if (post && !Post()) {
            ClickTab("Database Table");
            Grid()->setFocus();
            return; // still connected, the change still pending
        }
    }
    CancelPending();
    Expect(!Browse().Active(), "Disconnect closes the browse table");
    // ...and the TTRS query; the filters, the page and the strip stay as they were.
    ttrs_.open = -1;
    ttrs_.view.clear();
    QTest::mouseClick(Control<QPushButton>(*window_, "btnConnect"), Qt::LeftButton);
    Settle();
    auto* tabs = Control<QTabWidget>(*window_, "PageControl1");
    Expect(tabs->isTabVisible(tabs->indexOf(Control<QWidget>(*window_, "TTRS"))),
           "Connect shows the TTRS tab again");
    ClickTab("Database Table");
    ClickItem(*window_, "DatabaseList", kDatabase);
    Settle();
    // OpenTable reloads view_ from the server, so rows changed by other connections since the
    // table was opened reappear.
    OpenTable(open_);
}

// ---------------------------------------------------------------- the model's rules

void SoakRun::SetPending(int row, int column, const Value& value) {
    if (pending_.mode == Pending::None) {
        pending_.mode = Pending::Edit;
        pending_.row = row;
    }
    pending_.values[column] = value;
    // A char cell shows its blanks: text typed without them differs from it.
    if (pending_.mode == Pending::Insert || table().columns[size_t(column)].kind == Kind::Char ||
        value != view_[static_cast<size_t>(pending_.row)][static_cast<size_t>(column)])
        pending_.changed.insert(column);
}

// Out of range gives an all-NULL row; the pending row shows its unposted values over the loaded
// ones.
Row SoakRun::Shown(int row) const {
    if (row < 0 || row >= static_cast<int>(view_.size()))
        return Row(table().columns.size());
    Row shown = view_[static_cast<size_t>(row)];
    if (row == pending_.row)
        for (const auto& [column, value] : pending_.values)
            shown[static_cast<size_t>(column)] = value;
    return shown;
}

// A column takes part when it locates the row or was changed and is comparable; values are
// compared by SameKey. The seeded Keyless twins both match their own values, giving two hits,
// which Post and Delete refuse.
std::vector<int> SoakRun::Matching(const std::vector<Row>& rows, const Row& original,
                                   const std::vector<int>& changed) const {
    // The row writer's WHERE: the key (or every comparable column of a keyless table)
    // and the original values of the changed columns.
    std::vector<int> hits;
    for (size_t i = 0; i < rows.size(); ++i) {
        bool same = true;
        for (size_t c = 0; c < table().columns.size() && same; ++c) {
            const Column& col = table().columns[c];
            const bool located = table().keyed() ? col.key : Comparable(col.kind);
            const bool isChanged = Comparable(col.kind) && std::find(changed.begin(), changed.end(),
                                                                     int(c)) != changed.end();
            if (located || isChanged)
                same = SameKey(rows[i][c], original[c]);
        }
        if (same)
            hits.push_back(static_cast<int>(i));
    }
    return hits;
}

// same starts false for a keyless table, so no key is ever taken there; except skips the row being
// edited, so a row keeping its own key is not a clash. Composite (1,"a") clashes with a stored
// (1,"A ").
bool SoakRun::KeyTaken(const Row& row, int except) const {
    const auto& rows = committed_[static_cast<size_t>(open_)];
    for (size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<int>(i) == except)
            continue;
        bool same = table().keyed();
        for (size_t c = 0; c < table().columns.size(); ++c)
            if (table().columns[c].key)
                same = same && SameKey(rows[i][c], row[c]);
        if (same)
            return true;
    }
    return false;
}

// The new id is the one id on the server that no row of committed_ holds; anything but exactly one
// ends the run before fresh[0] is read.
void SoakRun::ResolveIdentity(int table, Row& row) {
    const Table& t = tables_[static_cast<size_t>(table)];
    const int id = t.column("id");
    if (id < 0 || t.columns[size_t(id)].kind != Kind::Identity)
        return;
    QStringList known;
    for (const Row& r : committed_[static_cast<size_t>(table)])
        known << r[size_t(id)].value_or("");
    QStringList fresh;
    for (const Row& r : ServerRows(table))
        if (!known.contains(r[size_t(id)].value_or("")))
            fresh << r[size_t(id)].value_or("");
    Expect(fresh.size() == 1, QString("an inserted row is on the server exactly once (new ids: %1)")
                                  .arg(fresh.join(",")));
    row[size_t(id)] = fresh[0];
}

// Decides the post from the server's rules in this order: byte lengths of the sent values,
// non-NULL keys, a free key for an insert, then for an edit exactly one located row and a free
// key. A refusal counts one error box and leaves committed_, view_ and pending_ as they were.
bool SoakRun::Post() {
    const Table& t = table();
    const int row = pending_.row;
    const Row next = Shown(row);
    auto refused = [this](const char* why) {
        expectedErrors_ += 1;
        Log(QString("  (the model refuses the post: %1)").arg(why));
        return false;
    };
    // A value typed over an equal one is not sent, unless set otherwise before.
    std::vector<int> changed;
    for (const auto& [column, value] : pending_.values) {
        // In an edit only marked columns are sent; every value of an insert is sent.
        if (pending_.mode == Pending::Edit && !pending_.changed.count(column))
            continue;
        changed.push_back(column);
        const Column& col = t.columns[static_cast<size_t>(column)];
        if (value && (col.kind == Kind::Varchar || col.kind == Kind::Char) &&
            CodePageBytes(*value) > col.size)
            return refused("longer than the column");
    }
    // The identity key is skipped, since the server fills it.
    for (size_t c = 0; c < t.columns.size(); ++c)
        if (t.columns[c].key && t.columns[c].kind != Kind::Identity && !next[c])
            return refused("a key column without a value");
    auto& rows = committed_[static_cast<size_t>(open_)];
    if (pending_.mode == Pending::Insert) {
        if (t.columns[0].kind != Kind::Identity && KeyTaken(next, -1))
            return refused("the key is taken");
        Row stored = next;
        ResolveIdentity(open_, stored);
        rows.push_back(stored);
        // The recordset adds the row at its end, where the dataset then stands.
        view_.erase(view_.begin() + row);
        view_.push_back(stored);
    } else if (!changed.empty()) {
        const Row& original = view_[static_cast<size_t>(row)];
        const std::vector<int> hits = Matching(rows, original, changed);
        if (hits.size() != 1)
            return refused(
                qPrintable((hits.empty() ? "the row is not located: " : "more than one row: ") +
                           RowText(original)));
        if (KeyTaken(next, hits[0]))
            return refused("the key is taken");
        for (int c : changed)
            rows[size_t(hits[0])][size_t(c)] = next[size_t(c)];
        view_[static_cast<size_t>(row)] = next;
    }
    pending_ = {};
    return true;
}

// The row is located by its key, or by every comparable value when keyless; a twin or a missing
// row gives an error box and removes nothing.
bool SoakRun::Delete(int row) {
    auto& rows = committed_[static_cast<size_t>(open_)];
    const std::vector<int> hits = Matching(rows, view_[static_cast<size_t>(row)], {});
    if (hits.size() != 1) {
        expectedErrors_ += 1;
        return false;
    }
    rows.erase(rows.begin() + hits[0]);
    view_.erase(view_.begin() + row);
    pending_ = {};
    return true;
}

void SoakRun::CancelPending() {
    // An insert's blank row exists only in the view, so cancelling removes it there.
    if (pending_.mode == Pending::Insert)
        view_.erase(view_.begin() + pending_.row);
    pending_ = {};
}

bool SoakRun::LeaveRow() {
    if (pending_.mode == Pending::None)
        return true;
    // A new row with nothing typed is dropped rather than posted.
    if (pending_.mode == Pending::Insert && pending_.values.empty()) {
        CancelPending();
        return true;
    }
    return Post();
}

// The target's content is taken before LeaveRow, since a post can move rows in view_; the landing
// is then checked by content, not index. A target of -1 (PageUp, PageDown) or the same row names
// no record.
void SoakRun::LeaveRowFor(int row, int target) {
    const bool named = target >= 0 && target < static_cast<int>(view_.size()) && target != row;
    const Row chosen = named ? view_[static_cast<size_t>(target)] : Row();
    if (!LeaveRow()) {
        Expect(CurrentRow() == row, "a refused post keeps the row");
        return;
    }
    if (!named)
        return;
    const int at = CurrentRow();
    const bool landed =
        at >= 0 && at < static_cast<int>(view_.size()) && view_[static_cast<size_t>(at)] == chosen;
    Expect(landed, QString("the move lands on the record chosen, %1; the view is on row %2")
                       .arg(RowText(chosen))
                       .arg(at));
}

// The check comes first, so a difference is reported before view_ is replaced from the server.
void SoakRun::ReloadView() {
    CheckServer(open_);
    view_ = ServerRows(open_);
}

// ---------------------------------------------------------------- reading

TQXDBGrid* SoakRun::Grid() const {
    return Control<TQXDBGrid>(*window_, "browDBGrid");
}

db::TDataSet& SoakRun::Browse() const {
    return DataObject<db::TDataSet>(window_->DataObjects(), "browTntADOTableLX");
}

// The visible line edit child of the grid is taken as the open cell editor; none visible gives
// nullptr.
QLineEdit* SoakRun::EditorOf(const TQXDBGrid* grid) {
    for (QLineEdit* e : grid->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

QLineEdit* SoakRun::Editor() const {
    return EditorOf(Grid());
}

bool SoakRun::OnMemoPage() const {
    return Control<QStackedWidget>(*window_, "DbNoteBook")->currentWidget()->objectName() ==
           "MemoPage";
}

// -1 without a current cell, while CurrentColumn gives 0 in that case.
int SoakRun::CurrentRow() const {
    return Grid()->currentIndex().isValid() ? Grid()->currentIndex().row() : -1;
}

int SoakRun::CurrentColumn() const {
    return Grid()->currentIndex().isValid() ? Grid()->currentIndex().column() : 0;
}

// Maps a grid column to the table column through the field it shows, so the grid's column order
// may differ from the table's; a column with no matching field ends the run.
int SoakRun::ModelColumn(int gridColumn) const {
    const db::TField* field = Grid()->ColumnField(gridColumn);
    const int column = field ? table().column(QString::fromStdString(field->FieldName())) : -1;
    if (column < 0)
        throw SoakFailure("grid column " + std::to_string(gridColumn) + " shows no table column");
    return column;
}

// Reads over checker_, not the window's connection, and assumes SELECT * returns columns in the
// order createSql declared them.
std::vector<Row> SoakRun::ServerRows(int table) const {
    const Table& t = tables_[static_cast<size_t>(table)];
    auto rs = checker_->Execute(("SELECT * FROM " + t.name).toStdU16String());
    std::vector<Row> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        Row row;
        for (size_t c = 0; c < t.columns.size(); ++c)
            row.push_back(ServerValue(t.columns[c].kind, rs->Fields(int(c)).Value()));
        rows.push_back(row);
    }
    return rows;
}

void SoakRun::Execute(const QString& sql) {
    checker_->Execute(sql.toStdU16String());
}

// ---------------------------------------------------------------- checks

void SoakRun::Settle() {
    // Three rounds of events and deferred deletes, so an editor or box closed during the step is
    // gone before the checks look for it.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void SoakRun::AnswerDeleteQuestion(bool ok) {
    dialogs_->confirmAnswer = ok;
}

void SoakRun::Expect(bool condition, const QString& what) {
    if (!condition)
        throw SoakFailure(what.toStdString());
}

// On top of the box and window checks, the dataset's state must match pending_: Edit gives dsEdit,
// Insert dsInsert, none dsBrowse. Every table is compared with the server on each 25th step, step
// 0 included.
void SoakRun::Check() {
    Expect(!QApplication::activeModalWidget() && !QApplication::activePopupWidget(),
           "no box is left open");
    for (QWidget* w : QApplication::topLevelWidgets())
        Expect(w == window_.get() || !w->isVisible(),
               "no window besides the main one is open: " + w->objectName());
    const auto state = Browse().State();
    const auto expected = pending_.mode == Pending::Edit     ? db::dsEdit
                          : pending_.mode == Pending::Insert ? db::dsInsert
                                                             : db::dsBrowse;
    Expect(state == expected,
           QString("dataset state %1, model expects %2").arg(int(state)).arg(int(expected)));
    CheckGrid();
    CheckServer(open_);
    CheckTTRS();
    if (stepsDone_ % 25 == 0)
        for (int t = 0; t < static_cast<int>(tables_.size()); ++t)
            CheckServer(t);
}

// Both lists are sorted, so row order is ignored while a duplicated row still counts. When no row
// is missing on either side, the two lists differ only in how often a row appears, reported as row
// counts.
void SoakRun::CheckServer(int table) {
    std::vector<Row> server = ServerRows(table);
    std::vector<Row> model = committed_[static_cast<size_t>(table)];
    auto order = [](const Row& a, const Row& b) {
        return a < b;
    };
    std::sort(server.begin(), server.end(), order);
    std::sort(model.begin(), model.end(), order);
    if (server == model)
        return;
    QStringList lines{"the server differs from the model in " +
                      tables_[static_cast<size_t>(table)].name + ":"};
    for (const Row& r : server)
        if (std::find(model.begin(), model.end(), r) == model.end())
            lines << "  only on the server: " + RowText(r);
    for (const Row& r : model)
        if (std::find(server.begin(), server.end(), r) == server.end())
            lines << "  only in the model:  " + RowText(r);
    if (lines.size() == 1)
        lines << QString("  %1 rows on the server, %2 in the model (a row twice)")
                     .arg(server.size())
                     .arg(model.size());
    Expect(false, lines.join("\n"));
}

// An inactive dataset reports -1 rows, which no view matches. Each cell is canonicalized and
// compared with the model's value as shown; the marker form is taken from the raw cell, so either
// form passes. The grid's current row must equal the dataset's, and a pending row must be the
// dataset's current one.
void SoakRun::CheckGrid() {
    QAbstractItemModel* cells = Grid()->model();
    const int rows = Browse().Active() ? cells->rowCount() : -1;
    Expect(rows == static_cast<int>(view_.size()),
           QString("the grid shows %1 rows, the model %2").arg(rows).arg(view_.size()));
    for (int r = 0; r < rows; ++r) {
        const Row shown = Shown(r);
        for (int g = 0; g < cells->columnCount(); ++g) {
            const int c = ModelColumn(g);
            const Kind kind = table().columns[static_cast<size_t>(c)].kind;
            const QString raw = cells->data(cells->index(r, g)).toString();
            const QString cell = CanonicalCell(kind, raw);
            const QString want = CellOf(kind, shown[static_cast<size_t>(c)], IsMemoMarker(raw));
            Expect(cell == want,
                   QString("row %1 column %2 shows '%3' ('%4'), the model holds '%5'")
                       .arg(r)
                       .arg(table().columns[size_t(c)].name, cell, raw.left(40), want));
        }
    }
    if (rows > 0)
        Expect(CurrentRow() == Browse().CurrentIndex(),
               QString("the grid's current row is %1, the dataset's %2")
                   .arg(CurrentRow())
                   .arg(Browse().CurrentIndex()));
    if (pending_.mode != Pending::None)
        Expect(Browse().CurrentIndex() == pending_.row,
               QString("the changed row is %1, the dataset is on %2")
                   .arg(pending_.row)
                   .arg(Browse().CurrentIndex()));
}

} // namespace soak
