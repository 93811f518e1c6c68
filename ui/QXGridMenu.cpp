/*
 * TQXGridTools gives a grid its copy keys, its context menu, CSV saving and the per-column "Show
 * as" choices. SavedText turns a field into the text that is copied or saved, and ShownText gives
 * the text a cell displays. AppendSaved takes shortcuts for wide text and ASCII values before
 * falling back to SavedText. Menu entries and copy keys run through Queue, so their work happens
 * after the current event and only if the grid still shows the same active dataset. ColumnsChanged
 * drops choices for fields no longer shown.
 */
#include "ui/QXGridMenu.h"

#include "data/db/CsvWriter.h"
#include "data/db/DataSet.h"
#include "data/db/VariantConv.h"
#include "platform/CodePageConv.h"
#include "platform/Dialogs.h"
#include "ui/QXGrid.h"
#include "ui/QXGridCopy.h"
#include "ui/QXGridCsv.h"
#include "ui/QXGridUnit.h"

#include <QActionGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace {

// Null when there is no source, no dataset, or the dataset is inactive. It is used both to enable
// entries and to recheck queued work.
db::TDataSet* GridDataSet(const TQXDBGrid& grid) {
    db::TDataSet* ds = grid.DataSource() ? grid.DataSource()->DataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

bool IsBinary(const db::TField& field) {
    switch (field.DataType()) {
    case db::ftBytes:
    case db::ftVarBytes:
    case db::ftBlob:
    case db::ftGraphic:
        return true;
    default:
        return false;
    }
}

// Example: the bytes 1F A0 give "0x1FA0". A null value gives an empty string, and a value with no
// bytes gives "0x".
platform::WideString HexText(const db::Variant& value) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    if (value.isBlank())
        return {};
    // Values that are not raw bytes are turned into narrow bytes by VarToAnsi.
    const platform::AnsiString bytes =
        value.is<ado::Bytes>()
            ? platform::AnsiString(value.get<ado::Bytes>().begin(), value.get<ado::Bytes>().end())
            : db::VarToAnsi(value);
    platform::WideString text = u"0x";
    text.reserve(2 + bytes.size() * 2);
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

} // namespace

TQXGridTools::TQXGridTools(TQXDBGrid& grid) : QObject(&grid), FGrid(grid) {}

platform::WideString TQXGridTools::ShownText(const db::TField* field) const {
    const platform::CodePage codePage = FCodePages.Of(field);
    // A long text of the console's datasets shows its type marker whatever it holds.
    if (!field || codePage == 0 || field->DataType() == db::ftMemo)
        return QXGrid::CellText(field);
    // With a chosen page, the field's bytes are decoded in that page and then formatted as a cell.
    return QXGrid::WideCellText(QXGrid::TextInCodePage(*field, codePage));
}

platform::WideString TQXGridTools::SavedText(const db::TField& field) const {
    // A "Show as" choice takes precedence over the field's type.
    if (const platform::CodePage codePage = FCodePages.Of(&field))
        return QXGrid::TextInCodePage(field, codePage);
    if (IsBinary(field))
        return HexText(field.AsVariant());
    switch (field.DataType()) {
    case db::ftString:
    case db::ftFixedChar:
    case db::ftMemo: {
        // The characters the driver delivered, not their lossy reading in a system
        // code page that lacks them: Chinese survives on a Western system.
        const db::Variant value = field.AsVariant();
        if (value.isBlank())
            return {};
        // A value holding narrow bytes goes through AnsiCellText; any other value goes through
        // VarToWide.
        if (value.is<platform::AnsiString>())
            return QXGrid::AnsiCellText(value.get<platform::AnsiString>());
        return db::VarToWide(value);
    }
    case db::ftWideString:
    case db::ftWideMemo:
        return field.AsWideString();
    default:
        break;
    }
    // Printable ASCII reads the same in every code page the grid may use: a million
    // rows of numbers and dates are saved without a conversion each.
    const platform::AnsiString bytes = field.DisplayText();
    // Example: "12.5" is copied byte for byte into wide characters. A single byte outside 0x20 to
    // 0x7E sends the whole text through AnsiCellText.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return platform::WideString(bytes.begin(), bytes.end());
    return QXGrid::AnsiCellText(bytes);
}

void TQXGridTools::AppendSaved(const db::TField& field, std::string& out) const {
    // When `plain` is false, the switch sees ftUnknown, so fields with a chosen page and binary
    // fields always reach SavedText.
    const bool plain = FCodePages.Of(&field) == 0 && !IsBinary(field);
    switch (plain ? field.DataType() : db::ftUnknown) {
    case db::ftString:
    case db::ftFixedChar:
    case db::ftWideString: {
        // Text the driver delivered as wide text goes out without a copy.
        const db::Variant value = field.AsVariant();
        // Only a value that already holds wide text skips the copy. Any other value breaks out to
        // SavedText.
        if (value.is<platform::WideString>()) {
            db::AppendCsvField(out, value.get<platform::WideString>());
            return;
        }
        break;
    }
    case db::ftSmallint:
    case db::ftInteger:
    case db::ftWord:
    case db::ftAutoInc:
    case db::ftLargeint:
    case db::ftBoolean:
    case db::ftFloat:
    case db::ftCurrency:
    case db::ftBCD:
    case db::ftFMTBcd:
    case db::ftDate:
    case db::ftTime:
    case db::ftDateTime: {
        const platform::AnsiString bytes = field.DisplayText();
        // The same printable-ASCII test as SavedText. Passing values are appended as narrow bytes
        // with no conversion to wide text.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
            db::AppendCsvField(out, std::string_view(bytes));
            return;
        }
        break;
    }
    default:
        break;
    }
    // Every case that did not return above ends here, so its output matches SavedText.
    db::AppendCsvField(out, SavedText(field));
}

void TQXGridTools::SetShowAs(const db::TField* field, platform::CodePage codePage) {
    FCodePages.Choose(field, codePage);
    // Repaints, so cells read their text again through ShownText.
    FGrid.viewport()->update();
}

void TQXGridTools::ColumnsChanged() {
    std::vector<db::TField*> shown;
    // With no active dataset the list stays empty, and KeepOnly drops every choice.
    if (GridDataSet(FGrid))
        for (int i = 0; i < FGrid.ColumnCount(); ++i)
            shown.push_back(FGrid.ColumnField(i));
    FCodePages.KeepOnly(shown);
}

QString TQXGridTools::CopyText(bool withTitles) const {
    return QXGrid::CopyText(FGrid, withTitles, [this](const db::TField* field) {
        // A null field gives an empty cell. Using SavedText makes copied cells match what saving
        // writes.
        return field ? QString::fromStdU16String(SavedText(*field)) : QString();
    });
}

void TQXGridTools::Copy(bool withTitles) {
    const QString text = CopyText(withTitles);
    // Empty text leaves the clipboard untouched.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TQXGridTools::SaveRowsAsCsv() {
    // FSaving blocks a second start while the file dialog is open. QXGrid::Saving blocks a start
    // while any save runs.
    if (FSaving || QXGrid::Saving() || !GridDataSet(FGrid))
        return;
    FSaving = true;
    const QString path = platform::dialogs().askSaveFileName(
        QStringLiteral("Save rows as CSV"), QDir::home().filePath(QStringLiteral("rows.csv")),
        QStringLiteral("CSV files (*.csv);;All files (*)"));
    // Checked again, because the dataset may have closed while the dialog was open.
    if (!path.isEmpty() && GridDataSet(FGrid))
        QXGrid::SaveRowsAsCsv(FGrid, path);
    FSaving = false;
}

bool TQXGridTools::HandleKey(QKeyEvent* event) {
    // The keypad flag is ignored when comparing modifiers.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool copy = event->matches(QKeySequence::Copy);
    // Matches Ctrl+Shift+C exactly; any further modifier makes it no match.
    const bool withTitles =
        event->key() == Qt::Key_C && modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    if (!copy && !withTitles)
        return false;
    event->accept();
    // The key is accepted now, and the copy runs later through Queue.
    Queue([this, withTitles] { Copy(withTitles); });
    return true;
}

void TQXGridTools::Queue(std::function<void()> action) {
    // The dataset is captured when the work is asked for. The action runs only if the grid still
    // has that same active dataset when the queued call arrives; with none at the time of asking,
    // it never runs.
    db::TDataSet* asked = GridDataSet(FGrid);
    QMetaObject::invokeMethod(
        this,
        [this, asked, action = std::move(action)] {
            if (asked && GridDataSet(FGrid) == asked)
                action();
        },
        Qt::QueuedConnection);
}

QMenu* TQXGridTools::Menu() const {
    return FMenu.data();
}

void TQXGridTools::ShowMenu(QContextMenuEvent* event) {
    QPoint at = event->pos();
    // A menu opened from the keyboard appears at the centre of the current cell instead of at the
    // event position.
    if (event->reason() == QContextMenuEvent::Keyboard && FGrid.currentIndex().isValid())
        at = FGrid.visualRect(FGrid.currentIndex()).center();
    const QModelIndex cell = FGrid.indexAt(at);
    // Outside any cell, the grid's selected column is used.
    const int column = cell.isValid() ? cell.column() : FGrid.SelectedIndex();
    // An open menu is closed first; with WA_DeleteOnClose, closing it also deletes it.
    if (FMenu)
        FMenu->close();
    FMenu = BuildMenu(column);
    FMenu->popup(FGrid.viewport()->mapToGlobal(at));
    event->accept();
}

QMenu* TQXGridTools::BuildMenu(int column) {
    auto* menu = new QMenu(&FGrid);
    menu->setObjectName(QStringLiteral("GridMenu"));
    // Each menu is built for one popup and deleted when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool hasData = GridDataSet(FGrid) != nullptr;

    QAction* copy = menu->addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("actGridCopy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut); // shown only; the grid's key does the work
    copy->setEnabled(hasData);
    connect(copy, &QAction::triggered, this, [this] { Queue([this] { Copy(false); }); });

    QAction* titled = menu->addAction(QStringLiteral("Copy with titles"));
    titled->setObjectName(QStringLiteral("actGridCopyWithTitles"));
    titled->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    titled->setShortcutContext(Qt::WidgetShortcut);
    titled->setEnabled(hasData);
    connect(titled, &QAction::triggered, this, [this] { Queue([this] { Copy(true); }); });

    menu->addSeparator();
    QAction* save = menu->addAction(QStringLiteral("Save rows as CSV..."));
    save->setObjectName(QStringLiteral("actGridSaveRowsAsCsv"));
    // Disabled while any grid's save is running.
    save->setEnabled(hasData && !QXGrid::Saving());
    connect(save, &QAction::triggered, this, [this] { Queue([this] { SaveRowsAsCsv(); }); });

    menu->addSeparator();
    QMenu* showAs = menu->addMenu(QStringLiteral("Show as"));
    showAs->setObjectName(QStringLiteral("mnuGridShowAs"));
    // Without data there is no field, so "Show as" stays disabled.
    db::TField* field = hasData ? FGrid.ColumnField(column) : nullptr;
    // Offered only for narrow text columns.
    showAs->setEnabled(field && QXGrid::IsNarrowTextField(*field));
    auto* group = new QActionGroup(showAs);
    for (const QXGrid::ShowAsChoice& choice : QXGrid::ShowAsChoices()) {
        QAction* entry = showAs->addAction(QString::fromLatin1(choice.caption));
        entry->setObjectName(choice.codePage
                                 ? QStringLiteral("actGridShowAs%1").arg(choice.codePage)
                                 : QStringLiteral("actGridShowAsSystem"));
        entry->setCheckable(true);
        // The system entry is checked when the field has no choice, since Of returns 0 then.
        entry->setChecked(FCodePages.Of(field) == choice.codePage);
        group->addAction(entry);
        const platform::CodePage codePage = choice.codePage;
        connect(entry, &QAction::triggered, this, [this, field, column, codePage] {
            Queue([this, field, column, codePage] {
                // The column must still show the field the menu was opened on.
                if (FGrid.ColumnField(column) == field)
                    SetShowAs(field, codePage);
            });
        });
    }
    return menu;
}
