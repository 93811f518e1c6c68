// TQXDBGrid's work that must not run inside Qt's own event handling: posts,
// deletes, questions and error reports are queued and run once the event is
// over, oldest first; and the editor whose value the field refused, kept open on
// its cell instead of being closed by the view.
//
// What must hold: a queued action checks again what it acts on (the dataset may
// have closed, the row gone); one run of the queue is at work at a time, and work
// queued meanwhile (by a nested loop of a box or a server wait) joins that run
// instead of starting another inside it; a grid that goes away drops its queue.
#include "ui/QXGrid.h"

#include "data/db/DataSet.h"
#include "ui/GuiThread.h"
#include "ui/QXGridModel.h"
#include "ui/ServerWait.h"

#include <QTimer>

namespace {

/// How long queued work waits when it finds another handler's server wait running.
constexpr int RetryWhileWaitingMs = 50;

} // namespace

void TQXDBGrid::Later(std::function<void()> action) {
    VELKIN_ASSERT_GUI_THREAD();
    FLater.push_back(std::move(action));
    if (FLaterPosted || FRunningLater)
        return;
    FLaterPosted = true;
    QMetaObject::invokeMethod(this, &TQXDBGrid::RunLaterActions, Qt::QueuedConnection);
}

void TQXDBGrid::RunLaterActions() {
    FLaterPosted = false;
    if (FRunningLater)
        return; // the run at work takes the new actions too
    if (ServerWait::Waiting()) {
        // Another handler waits for the server in a nested loop: after it.
        FLaterPosted = true;
        QTimer::singleShot(RetryWhileWaitingMs, this, &TQXDBGrid::RunLaterActions);
        return;
    }
    // Reset however the run ends, unless the grid went away during it.
    struct RunScope {
        QPointer<TQXDBGrid> grid;
        ~RunScope() {
            if (grid)
                grid->FRunningLater = false;
        }
    } run{this};
    FRunningLater = true;
    while (run.grid && !FLater.empty()) {
        std::function<void()> action = std::move(FLater.front());
        FLater.pop_front();
        action();
    }
}

void TQXDBGrid::ReportError(std::exception_ptr error) {
    std::string text = "Unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    // One failure met twice in one event (the commit of a focus change, then the
    // commit of the row change) is reported once; so is the one that the box
    // reporting it causes again by taking the focus from the editor.
    for (const std::string& queued : FReportsQueued)
        if (queued == text)
            return;
    FReportsQueued.push_back(text);
    Later([this, error, text, round = FReportRound] {
        if (round != FReportRound)
            return; // the value was given up before its report came
        QPointer<TQXDBGrid> alive(this);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            if (OnError)
                OnError(e);
        } catch (...) {
        }
        if (!alive)
            return;
        std::erase(FReportsQueued, text);
        FocusRefusedEditor();
    });
}

bool TQXDBGrid::DataSetEditing() const {
    const db::TDataSet* ds = LinkedDataSet();
    return ds && (ds->State() == db::dsEdit || ds->State() == db::dsInsert);
}

bool TQXDBGrid::HasRefusedEdit() const {
    // A model reset drops every editor and invalidates the cell.
    return FRefusedEditor && FRefusedCell.isValid() && state() == EditingState;
}

void TQXDBGrid::DiscardRefusedEdit() {
    if (!HasRefusedEdit())
        return;
    ++FReportRound;
    FReportsQueued.clear();
    closeEditor(FRefusedEditor, QAbstractItemDelegate::RevertModelCache);
}

void TQXDBGrid::FocusRefusedEditor() {
    if (HasRefusedEdit() && isVisible() && !FRefusedEditor->hasFocus())
        FRefusedEditor->setFocus(Qt::OtherFocusReason);
}

void TQXDBGrid::ShowDataSetRow(int column) {
    db::TDataSet* ds = LinkedDataSet();
    if (!ds || ds->CurrentIndex() < 0 || ds->CurrentIndex() >= FModel->rowCount() || column < 0 ||
        column >= FModel->columnCount())
        return;
    FSyncing = true;
    selectionModel()->setCurrentIndex(FModel->index(ds->CurrentIndex(), column),
                                      QItemSelectionModel::ClearAndSelect);
    FSyncing = false;
}

void TQXDBGrid::MoveToRecord(const db::TBookmark& target, int column) {
    db::TDataSet* ds = LinkedDataSet();
    if (!ds || HasRefusedEdit())
        return;
    try {
        FMovingRow = true;
        // A refused post keeps the record, and the view on it.
        ds->CheckBrowseMode();
        // The record may have gone meanwhile (a reopen, a delete): then the view
        // stays where the post left the dataset.
        if (ds->BookmarkValid(target))
            ds->GotoBookmark(target);
        FMovingRow = false;
    } catch (const std::exception&) {
        FMovingRow = false;
        ReportError(std::current_exception());
    }
    ShowDataSetRow(column);
}

void TQXDBGrid::commitData(QWidget* editor) {
    FWriteRefused = false;
    QTableView::commitData(editor);
    if (FWriteRefused) {
        // The editor's own cell: the current index may have left it already.
        const QModelIndex cell = indexAt(editor->geometry().center());
        FRefusedEditor = editor;
        FRefusedCell = cell.isValid() ? cell : currentIndex();
    } else if (editor == FRefusedEditor) {
        FRefusedEditor = nullptr;
        FRefusedCell = QPersistentModelIndex();
    }
    FWriteRefused = false;
}

void TQXDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor && editor == FRefusedEditor) {
        // Kept open with the text as typed; only Esc gives the value up.
        if (hint != QAbstractItemDelegate::RevertModelCache && HasRefusedEdit())
            return;
        FRefusedEditor = nullptr;
        FRefusedCell = QPersistentModelIndex();
    }
    QTableView::closeEditor(editor, hint);
}
