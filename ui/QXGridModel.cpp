/*
 * The link passes each dataset notification on to the grid, on the GUI thread. Activity and layout
 * changes both go to LinkActiveChanged, a record change repaints the cells and an editing change
 * repaints the row header. The model's counts change only in Refresh, which resets the model when
 * the shape changes. data points field reads at the asked row and restores them afterwards. Edits
 * go to the grid's WriteCell, PostEdit and CancelEdit.
 */
#include "ui/QXGridModel.h"

#include "data/db/DataSet.h"
#include "ui/GuiThread.h"
#include "ui/QXGrid.h"
#include "ui/QXGridMenu.h"

#include <QHeaderView>

// ---------------------------------------------------------------- TQXGridLink

void TQXGridLink::ActiveChanged() {
    VELKIN_ASSERT_GUI_THREAD();
    FGrid.LinkActiveChanged();
}

void TQXGridLink::DataSetChanged() {
    VELKIN_ASSERT_GUI_THREAD();
    FGrid.LinkDataChanged();
}

void TQXGridLink::DataSetScrolled(int distance) {
    VELKIN_ASSERT_GUI_THREAD();
    (void)distance;
    FGrid.LinkScrolled();
}

void TQXGridLink::LayoutChanged() {
    VELKIN_ASSERT_GUI_THREAD();
    // A layout change takes the same grid path as an open or close, since it can change the
    // columns.
    FGrid.LinkActiveChanged();
}

void TQXGridLink::RecordChanged(db::TField* field) {
    VELKIN_ASSERT_GUI_THREAD();
    (void)field;
    FGrid.viewport()->update();
}

void TQXGridLink::EditingChanged() {
    VELKIN_ASSERT_GUI_THREAD();
    // Only the row header is repainted, because its indicator shows whether the current record is
    // being edited or inserted.
    FGrid.verticalHeader()->viewport()->update();
}

// ---------------------------------------------------------------- TQXGridModel

TQXGridModel::TQXGridModel(TQXDBGrid& grid) : QAbstractTableModel(&grid), FGrid(grid) {
    Refresh();
}

int TQXGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FRows;
}

int TQXGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FCols;
}

bool TQXGridModel::Refresh(bool force) {
    // A closed dataset still shows one empty data cell under one empty title.
    int rows = 1;
    int cols = 1;
    if (db::TDataSet* ds = FGrid.LinkedDataSet()) {
        rows = ds->ViewRecordCount();
        cols = FGrid.ColumnCount();
    }
    // Unchanged counts skip the reset, so a repeated Refresh leaves the views untouched; force
    // resets anyway.
    if (!force && rows == FRows && cols == FCols)
        return false;
    beginResetModel();
    FRows = rows;
    FCols = cols;
    endResetModel();
    return true;
}

QVariant TQXGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    db::TDataSet* ds = FGrid.LinkedDataSet();
    db::TField* field = FGrid.ColumnField(index.column());
    // A column without a field, or a row at or past ViewRecordCount, reads as empty.
    if (!ds || !field || index.row() >= ds->ViewRecordCount())
        return {};
    try {
        // The scope restores the active record on every path. A throw from ShownText shows the
        // cell empty instead of escaping into Qt's painting.
        ActiveRecordScope onRow(*ds, index.row());
        return QString::fromStdU16String(FGrid.Tools().ShownText(field));
    } catch (...) {
        return {};
    }
}

bool TQXGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return FGrid.WriteCell(index.row(), index.column(), value.toString());
}

Qt::ItemFlags TQXGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FGrid.Editable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TQXGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    const db::TField* field = FGrid.ColumnField(section);
    if (!field)
        return QString();
    // The title goes through AnsiCellText, the same as DrawCell paints it, so views and
    // accessibility read the text that is shown.
    return QString::fromStdU16String(QXGrid::AnsiCellText(field->DisplayLabel()));
}

bool TQXGridModel::submit() {
    return FGrid.PostEdit();
}

void TQXGridModel::revert() {
    FGrid.CancelEdit();
}
