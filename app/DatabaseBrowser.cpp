// The list clicks of the "Database Table" tab: a database click lists its tables
// (and makes it the shared connection's current database), a table click opens
// the table in the browse grid on a freshly opened shared connection, after asking
// about a change of the table shown that was not posted yet. Both run once the
// click is handled (Later), each on the item clicked.
#include "app/HandlerSupport.h"
#include "app/Unit1.h"
#include "data/ado/SqlName.h"
#include "platform/CodePageConv.h"
#include "ui/ServerWait.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr const char* UserTablesAndViews =
    "SELECT name FROM dbo.sysobjects WHERE (OBJECTPROPERTY(id, N'IsUserTable') = 1) or "
    "(OBJECTPROPERTY(id, N'IsView') = 1) ORDER BY name ASC";
constexpr const char* AllTables =
    "SELECT name FROM dbo.sysobjects WHERE OBJECTPROPERTY(id, N'IsTable') = 1 ORDER BY name ASC";

// The design-tool table that every database may hold; never offered for browsing.
bool IsHiddenTable(platform::AnsiString name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name == "DTPROPERTIES";
}

} // namespace

void TVelkin::BindBrowserAndConsole() {
    connect(DatabaseList, &QListWidget::itemClicked, this, [this] { DatabaseListClick(); });
    connect(TableList, &QListWidget::itemClicked, this, [this] { TableListClick(); });
    connect(browDBGrid, &DataGrid::CellClick, this, &TVelkin::browDBGridCellClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TVelkin::btnUpdateClick);
    connect(btnCancel, &QPushButton::clicked, this, &TVelkin::btnCancelClick);
    connect(btnExit, &QPushButton::clicked, this, &TVelkin::btnExitClick);
    connect(btnClearTable, &QPushButton::clicked, this, &TVelkin::btnClearTableClick);
    for (QPushButton* button : {btnSearch, btnExecute})
        connect(button, &QPushButton::clicked, this,
                [this, button] { Guarded([&] { RunSQL(button); }); });
}

void TVelkin::SetRefFieldWidths(db::TDataSet& dataSet) {
    for (const char* name : {"UTR", "UDR", "UCR", "UPR", "UMR"})
        if (db::TField* field = dataSet.FindField(name))
            field->SetDisplayWidth(18);
}

void TVelkin::DatabaseListClick() {
    if (DatabaseList->count() == 0 || !DatabaseList->currentItem())
        return;
    // The item clicked now; the listing waits for the server once the click is handled.
    const QString database = DatabaseList->currentItem()->text();
    Later([this, database] {
        Guarded([&] {
            CurDatabase = QStringToAnsi(database);
            Label9->setText(database);

            if (tmpADODataSet.Active())
                tmpADODataSet.Close();
            CloseOnExit closeAfterwards(tmpADODataSet);
            const char* query = chkBoxSysTbl->isChecked() ? AllTables : UserTablesAndViews;
            // A database name from the catalogue may need brackets ("Order Entry", "Group").
            tmpADODataSet.SetCommandText(u"Use " +
                                         ado::QuotedName(platform::AnsiToWide(CurDatabase)) + u" " +
                                         platform::AnsiToWide(query));
            tmpADODataSet.SetCommandType(db::cmdText);
            ServerWait wait("Listing the tables of " + database);
            tmpADODataSet.Open();
            tmpADODataSet.First();
            TableList->clear();
            for (; !tmpADODataSet.Eof(); tmpADODataSet.Next()) {
                const platform::AnsiString name = tmpADODataSet.FieldByName("Name")->AsString();
                if (!IsHiddenTable(name))
                    TableList->addItem(AnsiToQString(name));
            }
            TableList->setCurrentRow(-1);
            TableList->clearSelection();
        });
    });
}

void TVelkin::TableListClick() {
    if (TableList->count() == 0 || !TableList->currentItem())
        return;
    // The item clicked now; the question, the opening and its boxes once the click is handled.
    const QString table = TableList->currentItem()->text();
    Later([this, table] { Guarded([&] { OpenBrowseTable(table); }); });
}

void TVelkin::OpenBrowseTable(const QString& table) {
    if (pubADOConnection.Connected()) {
        // Closing the table would drop a change not posted yet: asked about first, as
        // on close; a refused post keeps the row, and the table stays the current one.
        if (!SettlePendingChanges({&browTntADOTableLX}, {browDBGrid})) {
            ShowCurrentTableItem();
            return;
        }
        CurTable = QStringToAnsi(table);
        if (browTntADOTableLX.Active())
            browTntADOTableLX.Close();
        ServerWait wait("Opening " + table);
        if (ConnectDB(pubADOConnection, CurDatabase)) {
            browTntADOTableLX.SetCommandText(ado::QuotedName(platform::AnsiToWide(CurTable)));
            browTntADOTableLX.Open();
            SetRefFieldWidths(browTntADOTableLX);
            // The catalogue is asked on the connection the rows still arrive on:
            // once they are all in, or before a row is added.
            browMetadataPending_ = true;
            if (browTntADOTableLX.FetchState() != ado::Recordset::FetchState::Fetching)
                LoadBrowseMetadata();
            WatchBrowseRows();
        } else if (wait.Cancelled()) {
            return; // reported once by the connection's error box
        }
    } else {
        CurTable = QStringToAnsi(table);
    }
    // A browse table left closed by a failed reopening raises the closed-dataset error.
    lbRecordNum1->setText(QString::number(browTntADOTableLX.RecordCount()));
}

void TVelkin::ShowCurrentTableItem() {
    const QString current = AnsiToQString(CurTable);
    for (int row = 0; row < TableList->count(); ++row) {
        if (TableList->item(row)->text() == current) {
            TableList->setCurrentRow(row);
            return;
        }
    }
    TableList->setCurrentRow(-1);
    TableList->clearSelection();
}
