#pragma once
// "Save rows as CSV": every row and column of a grid's dataset, in the grid's
// order, into a CSV file (see data/db/CsvWriter.h for the format). It runs
// as server work does: the wait cursor at once, and after a second a modal
// progress box naming the work with the rows written so far and Cancel.
//
// What must hold: the file appears whole or not at all (Cancel, an error or a
// table closed half-way leave no file and no temporary file); a failure is
// told once, in one error box naming the file and the reason; the current
// record never moves. The rows are written on the window thread between
// event-loop turns, since painting reads the same dataset.
#include <QString>

class TQXDBGrid;

namespace QXGrid {

enum class SaveResult { Saved, Cancelled, Failed };

/// Writes the grid's rows into `path`, each field as the grid's tools save it
/// (TQXGridTools::AppendSaved).
SaveResult SaveRowsAsCsv(TQXDBGrid& grid, const QString& path);
/// Whether a save is running now.
bool Saving();
/// Cancels the running save, as the box's Cancel does.
void CancelSaving();
/// The rows the running save has written so far.
qint64 RowsSaved();

} // namespace QXGrid
