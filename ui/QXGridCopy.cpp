/*
 * Builds the clipboard text of a grid's selection. CopyText keeps the valid selected cells and
 * derives the sorted, distinct rows and columns that span them. It then reads each row with that
 * row's record made active, asking `cellText` only for the cells that were selected. ClipboardCell
 * quotes any value that would break the tab and line layout.
 */
#include "ui/QXGridCopy.h"

#include "ui/QXGrid.h"
#include "ui/QXGridModel.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <vector>

namespace QXGrid {

QString ClipboardCell(const QString& text) {
    // A quote in the middle does not force quoting. Example: a"b stays as it is, while "x becomes
    // """x".
    const bool quoted = text.startsWith(u'"') || text.contains(u'\t') || text.contains(u'\r') ||
                        text.contains(u'\n');
    if (!quoted)
        return text;
    QString cell = text;
    cell.replace(u'"', QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

QString CopyText(const TQXDBGrid& grid, bool withTitles,
                 const std::function<QString(const db::TField*)>& cellText) {
    db::TDataSet* ds = grid.DataSource() ? grid.DataSource()->DataSet() : nullptr;
    if (!ds || !ds->Active() || grid.ColumnCount() == 0)
        return {};
    QModelIndexList cells =
        grid.selectionModel() ? grid.selectionModel()->selectedIndexes() : QModelIndexList();
    // With one selected cell or none, the current cell is used; an invalid current index then
    // yields empty text.
    if (cells.size() <= 1)
        cells = {grid.currentIndex()};
    std::vector<int> rows, columns;
    std::vector<std::pair<int, int>> selected;
    for (const QModelIndex& cell : cells) {
        // Cells past the dataset's view records or the grid's columns are skipped.
        if (!cell.isValid() || cell.row() >= ds->ViewRecordCount() ||
            cell.column() >= grid.ColumnCount())
            continue;
        rows.push_back(cell.row());
        columns.push_back(cell.column());
        selected.emplace_back(cell.row(), cell.column());
    }
    if (selected.empty())
        return {};
    // Rows and columns become sorted and distinct. The pairs are also sorted so that binary_search
    // below can find them.
    for (auto* list : {&rows, &columns}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    std::sort(selected.begin(), selected.end());

    QStringList lines;
    if (withTitles) {
        QStringList titles;
        for (int column : columns)
            titles << ClipboardCell(grid.model()->headerData(column, Qt::Horizontal).toString());
        lines << titles.join(u'\t');
    }
    for (int row : rows) {
        // `cellText` reads fields on the active record, so each line is read with its row's record
        // made active.
        ActiveRecordScope onRow(*ds, row);
        QStringList line;
        for (int column : columns) {
            const bool chosen =
                std::binary_search(selected.begin(), selected.end(), std::pair(row, column));
            // Example: selecting (0,0) and (1,2) gives two lines of three cells each, with the
            // unselected cells left empty.
            line << (chosen ? ClipboardCell(cellText(grid.ColumnField(column))) : QString());
        }
        lines << line.join(u'\t');
    }
    // Lines are joined with CR LF, with none after the last line.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace QXGrid
