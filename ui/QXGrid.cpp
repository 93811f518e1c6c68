// TQXDBGrid's construction, properties, the link between the view's current
// row and the dataset's current record, in-place editing, and the mouse and
// focus behaviour. Painting is in QXGridPaint.cpp.
#include "ui/QXGrid.h"

#include "data/db/DataSet.h"
#include "platform/CodePageConv.h"
#include "platform/Dialogs.h"
#include "platform/KeyboardLayout.h"
#include "ui/Cmn_Modules.h"
#include "ui/ErrorText.h"
#include "ui/GuiThread.h"
#include "ui/QXGridMenu.h"
#include "ui/QXGridModel.h"
#include "ui/QXGridPaint.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr QAbstractItemView::EditTriggers EditingTriggers = QAbstractItemView::DoubleClicked |
                                                            QAbstractItemView::EditKeyPressed |
                                                            QAbstractItemView::AnyKeyPressed;

void ShowGridError(const std::exception& error) {
    ShowErrorBox(QStringLiteral("Velkin(SQL)"), error);
}

} // namespace

TQXDBGrid::TQXDBGrid(QWidget* owner)
    : QTableView(owner), OnError(ShowGridError), FDataLink(std::make_unique<TQXGridLink>(*this)),
      FTitleFont(QStringLiteral("MS Sans Serif"), 8) {
    QXGrid::InitGridUnit();
    FTools = new TQXGridTools(*this);
    setHorizontalHeader(new TQXGridHeader(Qt::Horizontal, *this));
    setVerticalHeader(new TQXGridHeader(Qt::Vertical, *this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(1);
    setItemDelegate(new TQXGridDelegate(*this));
    // A block of cells may be selected for copying; the current cell stays one.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
    FModel = new TQXGridModel(*this);
    setModel(FModel);
    // The view would submit the model on every row change; the grid posts on its
    // own terms (currentChanged), reporting a refusal once and keeping the row.
    disconnect(selectionModel(), SIGNAL(currentRowChanged(QModelIndex, QModelIndex)), FModel,
               SLOT(submit()));
    FDefaultDrawing = false;
    ApplySizes();
    ApplyEditTriggers();
}

TQXDBGrid::~TQXDBGrid() {
    // No dataset event may reach a grid that is half gone.
    FDataLink.reset();
}

// ---------------------------------------------------------------- properties

db::TDataSource* TQXDBGrid::DataSource() const {
    return FDataLink->DataSource();
}

void TQXDBGrid::SetDataSource(db::TDataSource* source) {
    FDataLink->SetDataSource(source);
    LinkActiveChanged();
}

db::TDataSet* TQXDBGrid::LinkedDataSet() const {
    return FDataLink && FDataLink->Active() ? FDataLink->DataSet() : nullptr;
}

void TQXDBGrid::SetReadOnly(bool readOnly) {
    FReadOnly = readOnly;
    ApplyEditTriggers();
}

void TQXDBGrid::SetOptions(TDBGridOptions options) {
    FOptions = options;
    horizontalHeader()->setVisible(FOptions & dgTitles);
    verticalHeader()->setVisible(FOptions & dgIndicator);
    setShowGrid(FOptions & (dgColLines | dgRowLines));
    setSelectionBehavior((FOptions & dgRowSelect) ? SelectRows : SelectItems);
    horizontalHeader()->setSectionResizeMode((FOptions & dgColumnResize) ? QHeaderView::Interactive
                                                                         : QHeaderView::Fixed);
    ApplyEditTriggers();
    viewport()->update();
}

void TQXDBGrid::SetCtl3D(bool ctl3D) {
    FCtl3D = ctl3D;
    update();
}

void TQXDBGrid::SetTitleFont(const QFont& font) {
    FTitleFont = font;
    ApplySizes();
}

QColor TQXDBGrid::FixedColor() const {
    return FFixedColor.isValid() ? FFixedColor : palette().color(QPalette::Button);
}

void TQXDBGrid::SetFixedColor(const QColor& color) {
    FFixedColor = color;
    update();
}

db::TField* TQXDBGrid::ColumnField(int index) const {
    if (index < 0 || index >= ColumnCount())
        return nullptr;
    return FColumns[static_cast<size_t>(index)];
}

db::TField* TQXDBGrid::SelectedField() const {
    return ColumnField(SelectedIndex());
}

void TQXDBGrid::SetSelectedField(db::TField* field) {
    for (int i = 0; i < ColumnCount(); ++i)
        if (FColumns[static_cast<size_t>(i)] == field)
            SetSelectedIndex(i);
}

int TQXDBGrid::SelectedIndex() const {
    if (ColumnCount() == 0)
        return -1;
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : 0;
}

void TQXDBGrid::SetSelectedIndex(int index) {
    if (index < 0 || index >= ColumnCount())
        return;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (row < FModel->rowCount())
        setCurrentIndex(FModel->index(row, index));
}

void TQXDBGrid::ApplyEditTriggers() {
    setEditTriggers(FReadOnly || !(FOptions & dgEditing) ? NoEditTriggers : EditingTriggers);
}

void TQXDBGrid::ApplySizes() {
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 3);
    verticalHeader()->setFixedWidth(IndicatorWidth);
    horizontalHeader()->setFixedHeight(QFontMetrics(FTitleFont).height() + 4);
    ApplyColumnWidths();
}

void TQXDBGrid::ApplyColumnWidths(bool changedOnly) {
    const qreal zero = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
    const QFontMetrics title(FTitleFont);
    FAppliedWidths.resize(FColumns.size(), -1);
    for (int i = 0; i < ColumnCount(); ++i) {
        const db::TField& field = *FColumns[static_cast<size_t>(i)];
        int& applied = FAppliedWidths[static_cast<size_t>(i)];
        // A width the operator dragged stays until the field's own width changes.
        if (changedOnly && applied == field.DisplayWidth())
            continue;
        applied = field.DisplayWidth();
        // Display width in digits "0" (their exact advance, so that a long number
        // fits at any font size), plus the cell's margins of 2 + 2 pixels.
        int width = static_cast<int>(std::ceil(field.DisplayWidth() * zero)) + 4;
        if (FOptions & dgTitles) {
            const QString label =
                QString::fromStdU16String(QXGrid::AnsiCellText(field.DisplayLabel()));
            width = std::max(width, title.horizontalAdvance(label) + 4);
        }
        horizontalHeader()->resizeSection(i, width);
    }
}

// ---------------------------------------------------------------- the data link side

void TQXDBGrid::RebuildColumns() {
    FColumns.clear();
    FAppliedWidths.clear();
    if (db::TDataSet* ds = LinkedDataSet())
        for (db::TField* field : ds->Fields())
            if (field->Visible())
                FColumns.push_back(field);
}

void TQXDBGrid::LinkActiveChanged() {
    VELKIN_ASSERT_GUI_THREAD();
    RebuildColumns();
    ++FColumnsSerial;
    FTools->ColumnsChanged();
    // The shape may be unchanged while the fields are new ones: reset regardless,
    // which also drops an open editor.
    FModel->Refresh(true);
    ApplyColumnWidths();
    SyncCurrentRow();
    viewport()->update();
    verticalHeader()->viewport()->update();
    horizontalHeader()->viewport()->update();
}

void TQXDBGrid::LinkDataChanged() {
    VELKIN_ASSERT_GUI_THREAD();
    // A field's display width set after the dataset opened arrives with no layout
    // event of its own; the next data change or scroll applies it.
    ApplyColumnWidths(!FModel->Refresh());
    SyncCurrentRow();
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void TQXDBGrid::LinkScrolled() {
    VELKIN_ASSERT_GUI_THREAD();
    ApplyColumnWidths(true);
    SyncCurrentRow();
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void TQXDBGrid::SyncCurrentRow() {
    db::TDataSet* ds = LinkedDataSet();
    if (!ds || FSyncing || FMovingRow || !selectionModel())
        return;
    const int row = ds->CurrentIndex();
    if (row < 0 || row >= FModel->rowCount() || FModel->columnCount() == 0)
        return;
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    if (current.isValid() && current.row() == row)
        return;
    FSyncing = true;
    selectionModel()->setCurrentIndex(FModel->index(row, column),
                                      QItemSelectionModel::ClearAndSelect);
    FSyncing = false;
}

void TQXDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base commits an open editor; its post on a row change is ours to make, below.
    FMovingRow = true;
    QTableView::currentChanged(current, previous);
    FMovingRow = false;
    verticalHeader()->viewport()->update();
    db::TDataSet* ds = LinkedDataSet();
    if (FSyncing || !ds || !current.isValid())
        return;
    if (HasRefusedEdit()) {
        // The cell keeps its editor until the value is mended or given up.
        if (current != FRefusedCell) {
            FSyncing = true;
            selectionModel()->setCurrentIndex(FRefusedCell, QItemSelectionModel::ClearAndSelect);
            FSyncing = false;
        }
        Later([this] { FocusRefusedEditor(); });
        return;
    }
    if (current.row() == ds->CurrentIndex())
        return;
    if (DataSetEditing()) {
        // Leaving the record posts it, which waits for the server: the view stays on
        // the record until the queued move has posted. The move goes to the record
        // clicked, not to its row: a new record posted goes to the end of the rows,
        // and one given up leaves them, so the rows below it change places.
        const db::TBookmark target = ds->RecordBookmark(current.row());
        const int column = current.column();
        ShowDataSetRow(column);
        Later([this, target, column] { MoveToRecord(target, column); });
        return;
    }
    try {
        FMovingRow = true;
        ds->MoveBy(current.row() - ds->CurrentIndex());
        FMovingRow = false;
    } catch (const std::exception&) {
        FMovingRow = false;
        ReportError(std::current_exception());
    }
    if (ds->CurrentIndex() != current.row())
        ShowDataSetRow(current.column());
}

// ---------------------------------------------------------------- editing

bool TQXDBGrid::Editable(int column) const {
    db::TField* field = ColumnField(column);
    db::TDataSet* ds = LinkedDataSet();
    if (FReadOnly || !(FOptions & dgEditing) || !field || !ds || !ds->CanModify())
        return false;
    if (field->ReadOnly() || field->FieldKind() != db::fkData)
        return false;
    // Text shown in another code page is only read: see QXGridCodePages.h.
    if (FTools->ShowAs(field) != 0)
        return false;
    // Large objects show only their type marker; their text is edited elsewhere.
    return QXGrid::IsWideField(*field) || !field->IsBlob();
}

bool TQXDBGrid::WriteCell(int row, int column, const QString& text) {
    db::TDataSet* ds = LinkedDataSet();
    db::TField* field = ColumnField(column);
    if (!ds || !field || !Editable(column))
        return false;
    try {
        // Moving off a record with a change would post it, inside the commit.
        if (row != ds->CurrentIndex() && !DataSetEditing())
            ds->MoveBy(row - ds->CurrentIndex());
        if (row != ds->CurrentIndex())
            return false;
        // An editor left as it opened writes nothing: an empty cell stays null.
        const platform::WideString wide = text.toStdU16String();
        if (wide == QXGrid::CellText(field))
            return true;
        if (ds->State() != db::dsEdit && ds->State() != db::dsInsert && !FDataLink->Edit())
            return false;
        if (QXGrid::IsWideField(*field))
            field->SetAsWideString(wide);
        else if (QXGrid::IsBinaryField(*field) && !wide.empty())
            field->SetAsVariant(db::Variant(QXGrid::BinaryCellValue(wide))); // the bytes shown
        else
            field->SetAsString(QXGrid::CellTextToBytes(wide));
        return true;
    } catch (const std::exception&) {
        // The commit that called this is still running: the editor stays, the
        // report waits until the view is done with it.
        FWriteRefused = true;
        ReportError(std::current_exception());
        return false;
    }
}

bool TQXDBGrid::PostEdit() {
    if (FMovingRow || !DataSetEditing())
        return true;
    // A post waits for the server: never inside the commit or the key that asked for it.
    Later([this] {
        db::TDataSet* ds = LinkedDataSet();
        if (!DataSetEditing() || HasRefusedEdit())
            return;
        try {
            ds->Post();
        } catch (const std::exception&) {
            ReportError(std::current_exception());
        }
    });
    return true;
}

void TQXDBGrid::CancelEdit() {
    db::TDataSet* ds = LinkedDataSet();
    if (!ds || (ds->State() != db::dsEdit && ds->State() != db::dsInsert))
        return;
    try {
        ds->Cancel();
    } catch (const std::exception&) {
        ReportError(std::current_exception());
    }
}

bool TQXDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // While a refused value waits in its editor, no other cell opens one.
    if (HasRefusedEdit() && index != FRefusedCell) {
        Later([this] { FocusRefusedEditor(); });
        return false;
    }
    const bool asked =
        trigger == DoubleClicked || trigger == EditKeyPressed || trigger == AnyKeyPressed;
    db::TField* field = ColumnField(index.column());
    if (asked && (editTriggers() & trigger) && index.isValid() && field &&
        (field->ReadOnly() || field->FieldKind() != db::fkData) && CanChangeRows()) {
        // An operator refused an edit is told why, not left guessing.
        ReportError(std::make_exception_ptr(db::EDatabaseError(
            "Field '" + field->DisplayLabel() +
            "' cannot be modified: the server computes it, or the table column it shows is "
            "not known")));
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

bool TQXDBGrid::CanChangeRows() const {
    db::TDataSet* ds = LinkedDataSet();
    return ds && !FReadOnly && (FOptions & dgEditing) && ds->CanModify();
}

void TQXDBGrid::InsertRow(bool append) {
    db::TDataSet* ds = LinkedDataSet();
    if (!ds || !CanChangeRows())
        return;
    try {
        if (append)
            ds->Append();
        else
            ds->Insert();
    } catch (const std::exception&) {
        ReportError(std::current_exception());
    }
}

void TQXDBGrid::AppendBelowLastRow() {
    db::TDataSet* ds = LinkedDataSet();
    if (!ds || !CanChangeRows() || ds->CurrentIndex() != ds->ViewRecordCount() - 1)
        return;
    // A new row nobody has typed into is not followed by another one.
    if (ds->State() == db::dsInsert && !ds->Modified())
        return;
    InsertRow(true);
}

void TQXDBGrid::DeleteCurrentRow() {
    db::TDataSet* ds = LinkedDataSet();
    if (!ds || !CanChangeRows() || ds->IsEmpty())
        return;
    if ((FOptions & dgConfirmDelete) &&
        !platform::dialogs().confirm(QStringLiteral("Velkin(SQL)"),
                                     QStringLiteral("Delete record?")))
        return;
    try {
        ds->Delete();
    } catch (const std::exception&) {
        // The row stays, and the grid on it.
        ReportError(std::current_exception());
    }
}

void TQXDBGrid::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (state() != EditingState && FTools->HandleKey(event))
        return;
    if (state() != EditingState) {
        // Each of these may post, ask or wait for the server: once the key is handled.
        if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
            Later([this] { InsertRow(false); });
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
            Later([this] { DeleteCurrentRow(); });
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Down && modifiers == Qt::NoModifier && LinkedDataSet() &&
            LinkedDataSet()->CurrentIndex() == LinkedDataSet()->ViewRecordCount() - 1) {
            Later([this] { AppendBelowLastRow(); });
            event->accept();
            return;
        }
    }
    if (state() != EditingState && FDataLink->Editing()) {
        if (event->key() == Qt::Key_Escape) {
            CancelEdit();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            PostEdit();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// ---------------------------------------------------------------- mouse and focus

void TQXDBGrid::mousePressEvent(QMouseEvent* event) {
    // The focus moves first, so that everything the press does sees a focused grid.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        setFocus(Qt::MouseFocusReason);
    QTableView::mousePressEvent(event);
}

void TQXDBGrid::contextMenuEvent(QContextMenuEvent* event) {
    FTools->ShowMenu(event);
}

void TQXDBGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && LinkedDataSet()) {
        // The handlers may show a page or a box: after the click, and after the
        // row change it made.
        const int column = index.column();
        Later([this, column] {
            emit CellClick(column);
            if (OnCellClick)
                OnCellClick(column);
        });
    }
}

void TQXDBGrid::focusOutEvent(QFocusEvent* event) {
    // Leaving the grid never changes the operator's input language.
    platform::KeyboardLayouts& layouts = platform::keyboardLayouts();
    const platform::KeyboardLayoutId before = layouts.current();
    QTableView::focusOutEvent(event);
    if (layouts.current() != before)
        layouts.activate(before);
    viewport()->update();
}

bool TQXDBGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched->isWidgetType() && watched->parent() == this &&
        qobject_cast<QAbstractButton*>(watched)) {
        auto* corner = static_cast<QWidget*>(watched);
        QPainter painter(corner);
        PaintCell(painter, 0, 0, corner->rect(), gdFixed);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}
