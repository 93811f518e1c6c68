// The "TTRS" tab: the filter controls, the six inner pages with their grids, the
// key rules and check boxes of the tab, and its read-only long-text page. The filter controls are
// created in the order the TTRS query relies on (it visits them from last to first), and their
// names carry the column each one filters.
#include "app/FieldEditor.h"
#include "app/KeyPressFilter.h"
#include "app/Unit1.h"
#include "app/WidgetLook.h"
#include "ui/ServerWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Any installs no key filter. Digits installs TTRS_dm_SSeqNoKeyPress and UpperCase installs
// TTRSGen_UTRKeyPress; withRule in BuildTTRSFilterPanel does this.
enum class KeyRule { Any, Digits, UpperCase };

// The name becomes the edit's objectName and the label its caption. maxLength is passed to
// setMaxLength only when it is above zero.
struct FilterSpec {
    const char* name;
    const char* label;
    KeyRule rule;
    int maxLength; ///< 0: no limit
};

// The name becomes the group box's objectName and the caption its title. The filters are created
// in the order listed.
struct FilterGroupSpec {
    const char* name;
    const char* caption;
    std::vector<FilterSpec> filters;
};

// Built once, on first call, and returned by reference. BuildTTRSFilterPanel pairs group i with
// GroupPlacements[i], so there must never be more groups than placements (five each now). The
// filters' listed order is their creation order, which is the order the query depends on.
// BuildTTRSFilterPanel looks up the box "TTRSmt_tifInitRole" by this exact name, so the name must
// stay in step there.
const std::vector<FilterGroupSpec>& FilterGroups() {
    static const std::vector<FilterGroupSpec> groups = {
        {"grpboxT_Docmas",
         "T_DocMas",
         {{"TTRS_dm_SSeqNo", "SSeqNo", KeyRule::Digits, 0},
          {"TTRS_dm_BoxType", "BoxType", KeyRule::UpperCase, 1},
          {"TTRS_dm_Status", "Status", KeyRule::UpperCase, 0},
          {"TTRS_dm_MTSeqNo", "MTSeqNo", KeyRule::Digits, 0},
          {"TTRS_dm_VersionNo", "VersionNo", KeyRule::Digits, 0},
          {"TTRS_dm_CanSign", "CanSign", KeyRule::UpperCase, 1}}},
        {"grpboxT_LstDoc",
         "T_LstDoc",
         {{"TTRS_ld_LstSSeq", "LstSSeq", KeyRule::Digits, 0},
          {"TTRS_ld_BoxType", "BoxType", KeyRule::UpperCase, 1},
          {"TTRS_ld_ReferenceNo", "Ref. No", KeyRule::Any, 0}}},
        {"grpboxT_CurSta",
         "T_CurSta",
         {{"TTRS_cs_CurrState", "CurrState", KeyRule::Any, 0},
          {"TTRS_cs_LockQueue", "LockQueue", KeyRule::Any, 0},
          {"TTRS_cs_LstGovNotiVerNo", "LstGovNotiVerNo", KeyRule::Any, 0}}},
        {"grpboxT_LxChg",
         "T_LxChg",
         {{"TTRS_lc_LstMTSeq", "LstMTSeq", KeyRule::Digits, 0},
          {"TTRS_lc_LstVersion", "LstVersion", KeyRule::Digits, 0}}},
        {"grpboxT_MasterTable",
         "Master Table",
         {{"TTRS_mt_SSeqNo", "SSeqNo", KeyRule::Digits, 0},
          {"TTRS_mt_tifMsgFn", "tifMsgFn", KeyRule::Any, 0},
          {"TTRSmt_tifInitRole", "tifInitRole", KeyRule::Any, 0}}},
    };
    return groups;
}

// Where each group box goes in the filter panel: row, column, column span.
struct Placement {
    // The row is shifted down by one when placed, because panel row 0 holds the general controls.
    // The span also sets how many filter columns the group lays out inside itself.
    int row, column, span;
};
// Entry i places FilterGroups()[i]. T_DocMas sits top left across two columns, T_LstDoc sits top
// right, and the other three share the second row.
constexpr Placement GroupPlacements[] = {{0, 0, 2}, {0, 2, 1}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}};

// The leading empty entry is index 0, which NewComboBox selects, so this combo starts blank.
const QStringList ProcessorRoles = {"", "T", "M", "F", "IF", "OF", "IC", "OC"};
const QStringList MessageTypes = {"",       "TT00IN", "TT0EN1", "TT0EN2", "TT0EN3", "TT0EN4",
                                  "TT0TNI", "TT0TNO", "TT0SAA", "TT0GAR", "TT00GQ", "TT00CR",
                                  "TT0RFC", "TTCARR", "TT00RR", "TT0ACK", "TTAERR"};
// These are ComboBox1's items. NewComboBox selects T_GdsDtl before BuildTTRSTablePages reads
// currentText, so T_GdsDtl is the custom tab's first caption.
const QStringList CustomTables = {"T_GdsDtl", "T_SAAMas", "T_SAADtl", "T_IRDtl",
                                  "T_ErrMas", "T_ErrDtl", "T_AckMas", "T_CRMas",
                                  "T_QryDtl", "T_QryRpl", "T_RFCMas", "T_RRMas"};

// The name becomes the tab page's objectName, the caption its tab text, and grid the object name
// handed to CreateDataGrid.
struct InnerPageSpec {
    const char* name;
    const char* caption;
    const char* grid;
};
// The position in this list is both the tab index and the ttrsGrids_ slot. The loop and ttrsGrids_
// both assume six entries. T_LxChg comes before T_CurSta here, the reverse of the filter groups.
// The custom page's empty caption is replaced by ComboBox1's text.
constexpr InnerPageSpec InnerPages[] = {
    {"ts_docmas", "T_DocMas", "DBGrid1"},
    {"ts_lstdoc", "T_LstDoc", "DBGrid2"},
    {"ts_lxchg", "T_LxChg", "DBGrid3"},
    {"ts_cursta", "T_CurSta", "DBGrid4"},
    {"ts_mastertable", "Master Table", "DBGrid5"},
    {"ts_custom", "", "DBGrid6"},
};

// The items are added and then index 0 is selected, so every combo starts on its first item.
// `rows` caps how many items the drop-down shows at once, and `editable` lets the operator type
// text that is not in the list.
QComboBox* NewComboBox(QWidget* parent, const char* name, const QStringList& items, bool editable,
                       int rows) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(editable);
    // Enter in a typed combo box presses Refresh; it never adds the text as an item,
    // so the item positions (which pick the master table) stay as they are.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setMaxVisibleItems(rows);
    combo->setCurrentIndex(0);
    return combo;
}

} // namespace

void TVelkin::BuildTTRSTab(QWidget* page) {
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // Two pages whose tabs are never shown: the data page and the long-text page.
    PageControl_TTRS = new QTabWidget(page);
    PageControl_TTRS->setObjectName("PageControl_TTRS");
    // With the tab bar hidden, only code switches pages: TTRSGridCellClick opens ts_Memo and
    // Button1Click returns to ts_Data.
    PageControl_TTRS->tabBar()->hide();
    PageControl_TTRS->setDocumentMode(true);
    pageLayout->addWidget(PageControl_TTRS);

    ts_Data = new QWidget(PageControl_TTRS);
    ts_Data->setObjectName("ts_Data");
    auto* dataLayout = new QVBoxLayout(ts_Data);
    dataLayout->setContentsMargins(2, 2, 2, 2);
    dataLayout->setSpacing(2);
    auto* panel = new QWidget(ts_Data);
    panel->setObjectName("Panel1");
    BuildTTRSFilterPanel(panel);
    dataLayout->addWidget(panel);
    // This must run before the next line, because it is what creates PageControl_TTRS_Table.
    BuildTTRSTablePages(ts_Data);
    // A stretch of 1 gives all extra height to the grid pages, so the filter panel keeps its
    // natural height.
    dataLayout->addWidget(PageControl_TTRS_Table, 1);
    PageControl_TTRS->addTab(ts_Data, "Data");

    ts_Memo = new QWidget(PageControl_TTRS);
    ts_Memo->setObjectName("ts_Memo");
    auto* memoLayout = new QVBoxLayout(ts_Memo);
    Memo2 = new QPlainTextEdit(ts_Memo);
    Memo2->setObjectName("Memo2");
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The page shows a long value; nothing typed here is written back.
    Memo2->setReadOnly(true);
    memoLayout->addWidget(Memo2);
    Button1 = new QPushButton("Exit", ts_Memo);
    Button1->setObjectName("Button1");
    connect(Button1, &QPushButton::clicked, this, &TVelkin::Button1Click);
    memoLayout->addWidget(Button1, 0, Qt::AlignRight);
    PageControl_TTRS->addTab(ts_Memo, "Memo");

    // The data page is shown first.
    PageControl_TTRS->setCurrentWidget(ts_Data);
}

// Each logical column takes two grid columns, the label then the edit; for example, column 1 puts
// the label in grid column 2 and the edit in column 3. The buddy link ties the label to its edit,
// and the disabling loop in BuildTTRSFilterPanel finds labels through it. The push onto
// ttrsFilterControls_ makes call order the creation order the query relies on.
QLineEdit* TVelkin::AddTTRSFilter(QGridLayout* grid, int row, int column, const char* name,
                                  const char* label) {
    QWidget* parent = grid->parentWidget();
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, column * 2);
    grid->addWidget(edit, row, column * 2 + 1);
    ttrsFilterControls_.push_back(edit);
    return edit;
}

// Controls are recorded in this order: UTR, P.EDI, the processor-role combo, the message-type
// combo, then each group's filters in FilterGroups order.
void TVelkin::BuildTTRSFilterPanel(QWidget* panel) {
    auto* panelLayout = new QGridLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(2);

    auto* general = new QWidget(panel);
    auto* generalGrid = new QGridLayout(general);
    generalGrid->setContentsMargins(0, 0, 0, 0);
    // Any adds nothing. Both rules reuse the handlers named after the first filter of each kind.
    auto withRule = [this](QLineEdit* edit, KeyRule rule) {
        if (rule == KeyRule::Digits)
            new KeyPressFilter(edit,
                               [this](QObject* s, QChar& k) { TTRS_dm_SSeqNoKeyPress(s, k); });
        else if (rule == KeyRule::UpperCase)
            new KeyPressFilter(edit, [this](QObject* s, QChar& k) { TTRSGen_UTRKeyPress(s, k); });
    };
    // UTR and P.EDI sit on general row 0 at logical columns 0 and 1, which are grid columns 0 to
    // 3.
    withRule(AddTTRSFilter(generalGrid, 0, 0, "TTRSGen_UTR", "UTR"), KeyRule::UpperCase);
    withRule(AddTTRSFilter(generalGrid, 0, 1, "TTRSGen_ProcessorEDI", "P.EDI"), KeyRule::UpperCase);
    // The combos are pushed by hand, right after the two edits, so that they keep third and fourth
    // place in the creation order.
    TTRSGen_cbxProcessorRole =
        NewComboBox(general, "TTRSGen_cbxProcessorRole", ProcessorRoles, true, 10);
    ttrsFilterControls_.push_back(TTRSGen_cbxProcessorRole);
    // These labels have no buddy, so they are laid out directly on the same two-column pattern.
    generalGrid->addWidget(new QLabel("P.Role", general), 1, 0);
    generalGrid->addWidget(TTRSGen_cbxProcessorRole, 1, 1);
    TTRSGen_cbxMType = NewComboBox(general, "TTRSGen_cbxMType", MessageTypes, true, 20);
    ttrsFilterControls_.push_back(TTRSGen_cbxMType);
    generalGrid->addWidget(new QLabel("M.Type", general), 1, 2);
    generalGrid->addWidget(TTRSGen_cbxMType, 1, 3);
    // Only the edit and combo columns stretch; the label columns keep their natural width.
    generalGrid->setColumnStretch(1, 1);
    generalGrid->setColumnStretch(3, 1);

    chkbox_ReadOnly = new QCheckBox("Read Only", general);
    chkbox_ReadOnly->setObjectName("chkbox_ReadOnly");
    connect(chkbox_ReadOnly, &QCheckBox::clicked, this, &TVelkin::chkbox_ReadOnlyClick);
    btnRefresh = new QPushButton("Refresh", general);
    btnRefresh->setObjectName("btnRefresh");
    // As the default button, Refresh is pressed by Enter; TVelkin::keyPressEvent also clicks it.
    btnRefresh->setDefault(true);
    connect(btnRefresh, &QPushButton::clicked, this, &TVelkin::btnRefreshClick);
    generalGrid->addWidget(chkbox_ReadOnly, 0, 4);
    generalGrid->addWidget(btnRefresh, 1, 4);
    // The general strip fills row 0 across all three panel columns, which is why groups are placed
    // at place.row + 1.
    panelLayout->addWidget(general, 0, 0, 1, 3);

    for (size_t index = 0; index < FilterGroups().size(); ++index) {
        const FilterGroupSpec& spec = FilterGroups()[index];
        const Placement& place = GroupPlacements[index];
        auto* group = new QGroupBox(spec.caption, panel);
        group->setObjectName(spec.name);
        auto* grid = new QGridLayout(group);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setVerticalSpacing(1);
        // The filter at position f goes to row f / span and column f % span. For example, in
        // T_DocMas (span 2), MTSeqNo at f = 3 lands on row 1, column 1, which is grid columns 2
        // and 3. Groups with span 1 stack one filter per row.
        int columns = place.span;
        for (size_t f = 0; f < spec.filters.size(); ++f) {
            const FilterSpec& filter = spec.filters[f];
            QLineEdit* edit =
                AddTTRSFilter(grid, int(f) / columns, int(f) % columns, filter.name, filter.label);
            if (filter.maxLength > 0)
                edit->setMaxLength(filter.maxLength);
            withRule(edit, filter.rule);
        }
        panelLayout->addWidget(group, place.row + 1, place.column, 1, place.span);
    }
    // The tifInitRole box filters nothing and is shown disabled with its label.
    auto* initRole = panel->findChild<QLineEdit*>("TTRSmt_tifInitRole");
    initRole->setEnabled(false);
    // Only labels whose buddy is this edit are matched, which is the caption AddTTRSFilter gave
    // it.
    for (auto* label : panel->findChildren<QLabel*>())
        if (label->buddy() == initRole)
            label->setEnabled(false);
}

void TVelkin::BuildTTRSTablePages(QWidget* page) {
    PageControl_TTRS_Table = new QTabWidget(page);
    PageControl_TTRS_Table->setObjectName("PageControl_TTRS_Table");
    // Narrow tabs, so that all six fit beside the table list at the strip's end.
    PageControl_TTRS_Table->setStyleSheet(
        "QTabBar::tab { padding: 3px 5px; border: 1px solid #a0a0a0; border-bottom: none;"
        " background: #e4e4e4; margin-top: 2px; }"
        "QTabBar::tab:selected { background: white; margin-top: 0px; }");
    // ComboBox1 is not editable and sits in the tab strip's corner. It must exist before the loop,
    // because the custom tab's caption is read from it.
    ComboBox1 = NewComboBox(PageControl_TTRS_Table, "ComboBox1", CustomTables, false, 12);
    PageControl_TTRS_Table->setCornerWidget(ComboBox1, Qt::TopRightCorner);

    for (int index = 0; index < 6; ++index) {
        const InnerPageSpec& spec = InnerPages[index];
        auto* tab = new QWidget(PageControl_TTRS_Table);
        tab->setObjectName(spec.name);
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        tabLayout->setSpacing(0);
        // Only the master-table page gets the bold, centred pnl_tblname label above its grid.
        if (QString(spec.name) == "ts_mastertable") {
            pnl_tblname = new QLabel(tab);
            pnl_tblname->setObjectName("pnl_tblname");
            pnl_tblname->setAlignment(Qt::AlignCenter);
            pnl_tblname->setFrameShape(QFrame::StyledPanel);
            MakeBold(pnl_tblname);
            tabLayout->addWidget(pnl_tblname);
        }
        DataGrid* grid = CreateDataGrid(tab, spec.grid);
        grid->SetDefaultDrawing(false);
        // The lambda captures the grid, so one handler serves all six grids and knows which one
        // was clicked.
        connect(grid, &DataGrid::CellClick, this, [this, grid] { TTRSGridCellClick(grid); });
        ttrsGrids_[index] = grid;
        tabLayout->addWidget(grid);
        QString caption = spec.caption;
        // ts_custom is kept for ComboBox1Change, which selects this page and renames it.
        if (QString(spec.name) == "ts_custom") {
            ts_custom = tab;
            caption = ComboBox1->currentText();
        }
        PageControl_TTRS_Table->addTab(tab, caption);
    }
    // The signals are connected only after every tab is added and page 0 is selected. Otherwise
    // building the tab would already fire currentChanged and run the query.
    PageControl_TTRS_Table->setCurrentIndex(0);
    connect(PageControl_TTRS_Table, &QTabWidget::currentChanged, this,
            &TVelkin::PageControl_TTRS_TableChange);
    // activated fires only on the operator's choice, not on setCurrentIndex from code.
    connect(ComboBox1, &QComboBox::activated, this, &TVelkin::ComboBox1Change);
}

// Digits and key code 8 (backspace) pass. Any other key becomes a null QChar; for example, 'a' is
// nulled and '5' is kept.
void TVelkin::TTRS_dm_SSeqNoKeyPress(QObject*, QChar& key) {
    bool isDigit = key >= QChar('0') && key <= QChar('9');
    if (!isDigit && key.unicode() != 8)
        key = QChar();
}

// Only ASCII a to z are shifted; for example, 'q' (113) becomes 113 - 97 + 65 = 81, which is 'Q'.
// Every other character, accented letters included, passes unchanged.
void TVelkin::TTRSGen_UTRKeyPress(QObject*, QChar& key) {
    if (key >= QChar('a') && key <= QChar('z'))
        key = QChar(key.unicode() - 'a' + 'A');
}

// The new state is the group box's current enabled state flipped, not read from the check box; the
// label and edit are set to match it.
void TVelkin::chkbox_TTRSClick() {
    Guarded([&] {
        bool enabled = !GrpBox_TTRS->isEnabled();
        GrpBox_TTRS->setEnabled(enabled);
        lbl_TTRSDB->setEnabled(enabled);
        edt_TTRSDB->setEnabled(enabled);
    });
}

// The check box's current state is applied to all six grids, which BuildTTRSTablePages filled in.
void TVelkin::chkbox_ReadOnlyClick() {
    Guarded([&] {
        for (DataGrid* grid : ttrsGrids_)
            SetGridReadOnly(grid, chkbox_ReadOnly->isChecked());
    });
}

void TVelkin::RunTTRSQuery() {
    // One request, one query and at most one message: a request that arrives while
    // the query's wait or message box is up (Enter or a click handled by its nested
    // loop) is the same request again.
    if (ttrsQueryRunning_)
        return;
    ttrsQueryRunning_ = true;
    // Guarded catches every exception, so the flag below is cleared after a failed query too. If
    // OpenTTRSQuery throws, `wait` is destroyed during unwinding, before Guarded shows the error.
    Guarded([&] {
        ServerWait wait("Opening the TTRS query");
        OpenTTRSQuery();
    });
    ttrsQueryRunning_ = false;
}

void TVelkin::btnRefreshClick() {
    RunTTRSQuery();
}

void TVelkin::PageControl_TTRS_TableChange() {
    RunTTRSQuery();
}

// The blocker lasts until the lambda ends, so the page switch fires no query of its own. The tab
// is renamed to the chosen table, and the query runs once below even if the custom page was
// already shown.
void TVelkin::ComboBox1Change() {
    Guarded([&] {
        // Switched by the program, not the operator: the query below runs once.
        QSignalBlocker quiet(PageControl_TTRS_Table);
        PageControl_TTRS_Table->setCurrentWidget(ts_custom);
        PageControl_TTRS_Table->setTabText(PageControl_TTRS_Table->indexOf(ts_custom),
                                           ComboBox1->currentText());
    });
    RunTTRSQuery();
}

// Only a field holding long text opens the memo page; any other cell, or no selected field, does
// nothing.
void TVelkin::TTRSGridCellClick(DataGrid* grid) {
    Guarded([&] {
        db::TField* field = grid->SelectedField();
        if (!field || !IsLongText(*field))
            return;
        PageControl_TTRS->setCurrentWidget(ts_Memo);
        Memo2->clear();
        Memo2->setPlainText(FieldText(*field));
    });
}

// This returns to the data page; the memo is read-only, so nothing is written.
void TVelkin::Button1Click() {
    Guarded([&] { PageControl_TTRS->setCurrentWidget(ts_Data); });
}
