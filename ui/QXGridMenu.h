#pragma once
// The tools every TQXDBGrid offers beyond its base: Copy (Ctrl+C) and Copy with
// titles (Ctrl+Shift+C) of the selected cells, "Save rows as CSV..." of the
// whole dataset, and "Show as" for a narrow text column, on the context menu of
// the right button (or the menu key) and on the two keys.
//
// What must hold: nothing runs inside Qt's handling of the key or the menu; the
// key and every menu entry queue their action to the event loop, and the
// action checks that the grid still shows the dataset and column it was asked
// for. The menu is a popup that deletes itself; the right button's press still
// gives the grid the focus first (QXGrid.cpp) and the keyboard layout is kept
// when the menu takes the focus (the grid's focus-out rule).
#include "ui/QXGridCodePages.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class TQXDBGrid;

class TQXGridTools : public QObject {
    Q_OBJECT

public:
    explicit TQXGridTools(TQXDBGrid& grid);

    /// What a data cell shows for `field` on the record reads go to, "Show as" applied.
    platform::WideString ShownText(const db::TField* field) const;
    /// What copy and a saved file hold for `field`: text as its characters (in the
    /// "Show as" code page when one is chosen), long texts whole, binary as 0x hex,
    /// anything else as the grid shows it.
    platform::WideString SavedText(const db::TField& field) const;
    /// SavedText as one CSV field in UTF-8 (see data/db/CsvWriter.h), appended to `out`;
    /// the common kinds without a detour through a wide copy.
    void AppendSaved(const db::TField& field, std::string& out) const;
    /// The "Show as" code page of `field`; 0 for the system's own.
    platform::CodePage ShowAs(const db::TField* field) const { return FCodePages.Of(field); }
    /// Shows `field` in `codePage` (0: the system's own) until its dataset closes.
    void SetShowAs(const db::TField* field, platform::CodePage codePage);
    /// The grid's columns changed: choices of fields that are gone are forgotten.
    void ColumnsChanged();

    /// The clipboard text of the selection (see QXGridCopy.h), cells as SavedText.
    QString CopyText(bool withTitles) const;
    /// Puts CopyText on the clipboard; nothing when the grid shows no data.
    void Copy(bool withTitles);
    /// Asks for a file and saves the rows into it; see QXGridCsv.h.
    void SaveRowsAsCsv();

    /// Ctrl+C and Ctrl+Shift+C: queues the copy; true when the key was one of them.
    bool HandleKey(QKeyEvent* event);
    /// Opens the context menu for the cell at the event's position.
    void ShowMenu(QContextMenuEvent* event);
    /// The menu while it is open, else null.
    QMenu* Menu() const;

private:
    /// Queues `action`; it runs only if the grid still shows the same dataset.
    void Queue(std::function<void()> action);
    QMenu* BuildMenu(int column);

    TQXDBGrid& FGrid;
    TQXGridCodePages FCodePages;
    QPointer<QMenu> FMenu;
    bool FSaving = false;
};
