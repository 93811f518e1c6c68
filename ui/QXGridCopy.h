#pragma once
// What Ctrl+C and Ctrl+Shift+C put on the clipboard: the grid's selected cells
// (the current cell when no more are selected) as wide text, cells separated by
// tabs and rows by CR LF, optionally after a line of the column titles. The
// block spans the rows and columns that hold a selected cell; a cell of it that
// is not selected stays empty, so columns stay aligned in a spreadsheet.
//
// What must hold: a spreadsheet pasting the text gets one cell per cell. A
// value holding a tab, CR or LF, or starting with a quote, is put in quotes
// with its quotes doubled; any other value goes as it is.
#include <QString>

#include <functional>

class TQXDBGrid;
namespace db {
class TField;
}

namespace QXGrid {

/// One value as a clipboard cell (see above).
QString ClipboardCell(const QString& text);
/// The clipboard text of the grid's selection; `cellText` gives a cell's text on
/// the record being read. Empty when the grid shows no data.
QString CopyText(const TQXDBGrid& grid, bool withTitles,
                 const std::function<QString(const db::TField*)>& cellText);

} // namespace QXGrid
