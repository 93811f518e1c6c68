// Rows are written in batches; between batches the event loop turns, so the
// window paints and the box's Cancel is heard. Within the first second only
// painting and timers run, as in a server wait, so no other handler starts.
// The rows are those the dataset holds when the last batch is written: a table
// still arriving (an asynchronous open) is waited for to its last row first.
#include "ui/QXGridCsv.h"

#include "data/db/CsvWriter.h"
#include "data/odbc/CancelScope.h"
#include "platform/Dialogs.h"
#include "ui/ProgressBox.h"
#include "ui/QXGrid.h"
#include "ui/QXGridMenu.h"
#include "ui/QXGridUnit.h"
#include "ui/ServerWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include <memory>

namespace QXGrid {
namespace {

constexpr int RowsPerBatch = 2000;

struct SaveState {
    bool running = false;
    bool cancelled = false;
    qint64 rows = 0;
    ProgressBox* box = nullptr;
};

SaveState& state() {
    static SaveState s;
    return s;
}

/// The wait cursor for the save's whole length, on every path.
class HourglassScope {
public:
    HourglassScope() { platform::dialogs().setHourglassCursor(); }
    ~HourglassScope() { platform::dialogs().setArrowCursor(); }
    HourglassScope(const HourglassScope&) = delete;
    HourglassScope& operator=(const HourglassScope&) = delete;
};

void ReportFailure(const QString& path, const QString& reason) {
    platform::ShowStandardError(QStringLiteral("Velkin(SQL)"),
                                QStringLiteral("Cannot save the rows to %1: %2").arg(path, reason));
}

bool SameFields(const TQXDBGrid& grid, const std::vector<db::TField*>& fields) {
    if (grid.ColumnCount() != static_cast<int>(fields.size()))
        return false;
    for (int i = 0; i < grid.ColumnCount(); ++i)
        if (grid.ColumnField(i) != fields[static_cast<size_t>(i)])
            return false;
    return true;
}

} // namespace

bool Saving() {
    return state().running;
}

void CancelSaving() {
    SaveState& s = state();
    if (!s.running || s.cancelled)
        return;
    s.cancelled = true;
    if (s.box)
        s.box->setCancelling();
}

qint64 RowsSaved() {
    return state().running ? state().rows : 0;
}

SaveResult SaveRowsAsCsv(TQXDBGrid& grid, const QString& path) {
    SaveState& s = state();
    db::TDataSet* ds = grid.DataSource() ? grid.DataSource()->DataSet() : nullptr;
    if (s.running || !ds || !ds->Active())
        return SaveResult::Failed;
    const QPointer<TQXDBGrid> alive(&grid);
    db::TDataSource* source = grid.DataSource();
    std::vector<db::TField*> fields;
    // A field freed by a close may be followed by a new one at the same address:
    // the grid's count of column changes tells a reopened table apart.
    const unsigned columnsSerial = grid.ColumnsSerial();
    QString failure;
    std::vector<db::TCsvWriter::Column> columns;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        db::TField* field = grid.ColumnField(i);
        fields.push_back(field);
        const TQXGridTools& tools = grid.Tools();
        columns.push_back({AnsiCellText(field->DisplayLabel()), nullptr, field,
                           [&tools](const db::TField& f, std::string& out) {
                               tools.AppendSaved(f, out);
                           }});
    }

    // A table whose rows still arrive is read to its end first, under the same box
    // and Cancel as any server wait; Cancel there saves nothing.
    try {
        ds->NeedAllRows();
    } catch (const odbc::Cancelled&) {
        return SaveResult::Cancelled;
    } catch (const std::exception& error) {
        ReportFailure(path, QString::fromUtf8(error.what()));
        return SaveResult::Failed;
    }

    HourglassScope hourglass;
    s = SaveState{true, false, 0, nullptr};
    db::TCsvWriter writer(*ds, std::move(columns));
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ProgressBox> box;
    bool written = writer.Open(path);
    while (written && !s.cancelled) {
        written = writer.WriteRows(RowsPerBatch);
        s.rows = writer.RowsWritten();
        if (!written || writer.AtEnd())
            break;
        if (!box && clock.elapsed() >= ServerWait::ShowAfterMs) {
            box = std::make_unique<ProgressBox>(grid.window(), QStringLiteral("Velkin(SQL)"),
                                                QStringLiteral("Saving rows as CSV"));
            QObject::connect(box.get(), &ProgressBox::cancelRequested, box.get(),
                             [] { CancelSaving(); });
            s.box = box.get();
            box->show();
        }
        if (box)
            box->setRowsWritten(s.rows);
        // The box is modal: once it shows, the operator's input can reach only it.
        QCoreApplication::processEvents(box ? QEventLoop::AllEvents
                                            : QEventLoop::ExcludeUserInputEvents);
        // Whatever ran meanwhile must have left the grid on the same open dataset
        // and fields; a table closed or reopened gives no file.
        if (!alive || !ds->Active() || alive->DataSource() != source || source->DataSet() != ds ||
            alive->ColumnsSerial() != columnsSerial || !SameFields(*alive, fields)) {
            written = false;
            failure = QStringLiteral("the table was closed before all its rows were written");
        }
    }
    SaveResult result = SaveResult::Saved;
    if (s.cancelled) {
        writer.Discard();
        result = SaveResult::Cancelled;
    } else if (!written || !writer.Commit()) {
        writer.Discard();
        result = SaveResult::Failed;
    }
    s = SaveState{};
    box.reset();
    if (result == SaveResult::Failed)
        ReportFailure(path, failure.isEmpty() ? writer.ErrorText() : failure);
    return result;
}

} // namespace QXGrid
