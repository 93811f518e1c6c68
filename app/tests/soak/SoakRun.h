#pragma once
// One randomized operator run: the real window, connected through the real driver to a
// stand-in, driven by keys and clicks drawn from a seeded generator, and after every
// step compared with the model (SoakModel.h): the server read over a connection of its
// own, every grid cell, the dataset's state, the boxes shown, no box left open. Now and
// then the operator turns to the TTRS tab (SoakRunTTRS.cpp): filters typed, Refresh and
// Enter, inner pages, the sixth page's table, Read Only, a cell edited and posted; after
// each such step its grid must show exactly the rows the server holds for the filters.
//
// What must hold: the same seed, step count and locale give the same steps; a failing
// check throws SoakFailure naming the step, and Steps() replays it; the run never reads
// the window to learn whether a change reached the server.
#include "SoakModel.h"
#include "SoakTTRS.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>

class TVelkin;
class TQXDBGrid;
class QLineEdit;
class QComboBox;
class QWidget;
class SettingsFixture;
namespace standin {
class StandinProcess;
}
namespace ado {
class TADOConnection;
class Variant;
} // namespace ado
namespace db {
class TDataSet;
}

namespace soak {

struct SoakFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ModalRecordingDialogs;

/// The canonical text (SoakModel.h) of a value read from the server.
Value ServerValue(Kind kind, const ado::Variant& v);

class SoakRun {
public:
    SoakRun(const standin::StandinProcess& server, uint64_t seed, bool bigFive);
    ~SoakRun();

    /// Runs steps until `steps` are done or `seconds` have passed (0: no bound).
    void Run(int64_t steps, double seconds);
    int64_t StepsDone() const { return stepsDone_; }
    /// Steps taken on the TTRS tab (showing it included).
    int64_t TTRSStepsDone() const { return ttrsSteps_; }
    /// Every step so far, one line each.
    const QStringList& Steps() const { return steps_; }

private:
    struct Pending {
        enum Mode { None, Edit, Insert } mode = None;
        int row = -1;
        std::map<int, Value> values;
        /// Columns set to a value other than the row's since the edit began: these are
        /// sent, and locate the row by their original values, even when set back.
        std::set<int> changed;
    };
    /// Sets column `column` of the pending change (an edit of `row` if none is pending).
    void SetPending(int row, int column, const Value& value);

    /// The TTRS tab as the model knows it.
    struct TTRSState {
        bool shown = false; ///< the TTRS tab is the shown tab
        int page = 0;       ///< the inner page (TTRSPages)
        int customTable = 0;
        bool readOnly = false;
        std::map<QString, QString> filters; ///< box name: the text it holds
        int open = -1;                      ///< the table the dataset shows; -1: closed
        QString panel;
        std::vector<Row> view; ///< the rows the grid shows, in no particular order
        /// The combo box whose text ends in a completion still selected: Enter there
        /// takes the completion and presses nothing.
        QString completing;
    };

    // ---- set-up
    void CreateDatabase();
    /// Creates database `name` in the run's code page; returns a connection to it.
    std::unique_ptr<ado::TADOConnection> CreateRunDatabase(const std::u16string& source,
                                                           const QString& name) const;
    void CreateTTRSDatabase(const std::u16string& source);
    void BuildWindow();
    void ClickTab(const QString& text);
    void OpenTable(int table);

    // ---- one step
    void Step();
    void StepOnData();
    void StepInEditor();
    void StepOnMemoPage();
    void EditCell();
    void EndEditor(const Typed& typed, int column, int endKey);
    void Navigate();
    void ClickCell(bool memoOnly);
    void GridKey(int key, int modifiers = 0);
    void ConcurrentChange(bool throughConsole);
    void Reconnect();
    void SwitchDatabase();

    // ---- the TTRS tab (SoakRunTTRS.cpp)
    void ShowTTRSTab();
    void StepOnTTRS();
    void LeaveTTRSTab();
    void TypeTTRSFilter(bool thenEnter);
    void EmptyTTRSFilters();
    /// Refresh, or Enter in a filter box (`byButton`: Refresh only).
    void RefreshTTRS(const QString& completing, bool byButton);
    void ChangeTTRSPage();
    void PickTTRSTable();
    void ToggleTTRSReadOnly();
    void EditTTRSCell();
    /// Insert, values typed into the new row, Return: posted, or refused and dropped.
    void InsertTTRSRow();
    void DeleteTTRSRow();
    void ClickTTRSCell();
    /// Makes grid row `gridRow` current by a click on a short cell of it.
    void ClickTTRSRow(int gridRow);
    /// The server's rows of the open TTRS table must be `expected`, in any order.
    void ExpectTTRSServerRows(std::vector<Row> expected, const QString& when);
    /// A click on the disabled tifInitRole box, which takes neither it nor the focus.
    void ClickTTRSInitRole();
    /// The model's side of one TTRS query: the box, the panel and the rows it must give.
    void ExpectTTRSQuery();
    void SettleTTRS();
    TQXDBGrid* TTRSGrid() const;
    db::TDataSet& TTRSDataSet() const;
    QLineEdit* TTRSEditor() const;
    QWidget* TTRSFilterControl(const QString& name) const;
    /// The view row that grid row `gridRow` shows, found by the table's key.
    int TTRSViewRow(int gridRow) const;
    std::vector<Row> TTRSServerRows(int table, const QString& where) const;
    void CheckTTRS();

    // ---- the model's rules
    const Table& table() const { return tables_[static_cast<size_t>(open_)]; }
    Row Shown(int row) const;
    /// Posts the pending change by the server's rules; false (one error expected) if refused.
    bool Post();
    /// Deletes view row `row` by the server's rules; false (one error expected) if refused.
    bool Delete(int row);
    void CancelPending();
    /// A row change from `before`: posts or drops the pending change; false if refused.
    bool LeaveRow();
    /// Leaves `row` for the record shown at view row `target` (-1: not known here): a
    /// refused post keeps the row; otherwise the view lands on that record, wherever
    /// the post or cancel has moved it.
    void LeaveRowFor(int row, int target);
    std::vector<int> Matching(const std::vector<Row>& rows, const Row& original,
                              const std::vector<int>& changed) const;
    bool KeyTaken(const Row& row, int except) const;
    /// Gives a row just inserted into `table` the identity the server assigned it.
    void ResolveIdentity(int table, Row& row);
    void ReloadView();

    // ---- reading the window and the server
    TQXDBGrid* Grid() const;
    db::TDataSet& Browse() const;
    /// The open cell editor of `grid`, or nullptr.
    static QLineEdit* EditorOf(const TQXDBGrid* grid);
    QLineEdit* Editor() const;
    bool OnMemoPage() const;
    int CurrentRow() const;
    int CurrentColumn() const;
    int ModelColumn(int gridColumn) const;
    std::vector<Row> ServerRows(int table) const;
    void Execute(const QString& sql);

    // ---- checks
    void Check();
    void CheckServer(int table);
    void CheckGrid();
    void Expect(bool condition, const QString& what);
    void Settle();
    /// How the next "Delete record?" question is answered.
    void AnswerDeleteQuestion(bool ok);

    int Draw(int low, int high);
    void Log(const QString& line);

    const standin::StandinProcess& server_;
    uint64_t seed_;
    bool bigFive_;
    std::mt19937 rng_;
    std::vector<Table> tables_;
    std::vector<std::vector<Row>> committed_;
    std::vector<Row> view_;
    Pending pending_;
    int open_ = 0;
    int memoColumn_ = -1;
    /// The open cell editor holds a value its field refused (not one Tab opened).
    bool refusedInEditor_ = false;
    int expectedErrors_ = 0;
    int expectedConfirms_ = 0;
    int expectedQuestions_ = 0;
    int64_t stepsDone_ = 0;
    int64_t ttrsSteps_ = 0;
    QStringList steps_;
    std::unique_ptr<ModalRecordingDialogs> dialogs_;
    std::unique_ptr<SettingsFixture> settings_;
    std::unique_ptr<ado::TADOConnection> checker_;
    std::vector<Table> ttrsTables_;
    std::vector<std::vector<Row>> ttrsSeeded_;
    TTRSState ttrs_;
    /// The exact texts of the boxes a TTRS step must show, in order.
    std::optional<QStringList> expectedTexts_;
    std::unique_ptr<ado::TADOConnection> ttrsChecker_;
    std::unique_ptr<TVelkin> window_;
};

} // namespace soak
