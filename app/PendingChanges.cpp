// Closing the window, or disconnecting, never drops an operator's edit without a
// word: when a grid's dataset holds a change that was not posted, or a cell's
// editor holds a value its field refused, the operator is asked once whether to
// post it. Yes posts every such change and goes on, unless a post fails or a
// value was refused: then the error is shown, the change stays pending and the
// window stays open (connected). No cancels the changes and goes on.
#include "app/AnsiText.h"
#include "app/GridFactory.h"
#include "app/HandlerSupport.h"
#include "app/Unit1.h"
#include "platform/Dialogs.h"

#include <QApplication>

bool TVelkin::SettlePendingChanges() {
    // An open cell editor hands its text to the field when it loses the focus.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();

    std::vector<db::TDataSet*> pending;
    for (db::TDataSet* dataSet :
         {static_cast<db::TDataSet*>(&browTntADOTableLX), static_cast<db::TDataSet*>(&adods_TTRS),
          static_cast<db::TDataSet*>(&ResultADODataSet)}) {
        const bool editing = dataSet->State() == db::dsEdit || dataSet->State() == db::dsInsert;
        if (dataSet->Active() && editing && dataSet->Modified())
            pending.push_back(dataSet);
    }
    // A value its field refused is still in its cell's editor: a change too.
    std::vector<DataGrid*> refused;
    for (DataGrid* grid : findChildren<DataGrid*>())
        if (grid->HasRefusedEdit())
            refused.push_back(grid);
    if (pending.empty() && refused.empty())
        return true;

    const platform::Answer answer =
        platform::dialogs().askYesNo(ApplicationTitle, "Post the pending change before closing?");
    // A refused value cannot be posted; its grid has reported why, and it stays to be mended.
    bool settled = answer == platform::Answer::No || refused.empty();
    for (DataGrid* grid : refused)
        if (answer == platform::Answer::No)
            grid->DiscardRefusedEdit();
    for (db::TDataSet* dataSet : pending) {
        if (answer == platform::Answer::Yes) {
            try {
                dataSet->Post();
            } catch (const std::exception& e) {
                platform::ShowStandardError(ApplicationTitle, ErrorText(e));
                settled = false;
            }
        } else {
            Guarded([&] { dataSet->Cancel(); });
        }
    }
    return settled;
}
