/*
 * TVelkin is the main window. Its constructor builds the four tabs from a table of member
 * builders, sets up the data objects, installs ServerWait and runs FormCreate, in that order.
 * Every handler runs through Guarded, which shows an escaping error in the standard error box and
 * lets the window carry on. showEvent centres the window on its first non-spontaneous show and
 * calls FormShow on every such show. closeEvent keeps the window open while a server wait runs or
 * changes stay unsettled. ShowDataTabs alone decides which tabs after the first are visible.
 */
#include "app/Unit1.h"

#include "app/AnsiText.h"
#include "app/WidgetLook.h"
#include "platform/Dialogs.h"
#include "ui/ErrorText.h"
#include "ui/GuiThread.h"
#include "ui/ServerWait.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

TVelkin* Velkin = nullptr;

TVelkin::TVelkin(QWidget* parent) : QWidget(parent) {
    setObjectName("Velkin");
    SetCaption(ApplicationTitle);
    resize(539, 533);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);

    struct PageSpec {
        const char* name;
        const char* caption;
        void (TVelkin::*build)(QWidget*);
    };
    // The order gives the tab index: ShowDataTabs always keeps index 0 shown. PageControl1Change
    // and ShowDataTabs find tabs by the objectNames "SQLServer" and "TTRS", so these names must
    // not change.
    const PageSpec pages[] = {
        {"SQLServer", "SQL Server", &TVelkin::BuildSQLServerTab},
        {"DbTable", "Database Table", &TVelkin::BuildDbTableTab},
        {"SQLCommand", "SQL Command", &TVelkin::BuildSQLCommandTab},
        {"TTRS", "TTRS", &TVelkin::BuildTTRSTab},
    };
    for (const PageSpec& spec : pages) {
        auto* page = new QWidget(PageControl1);
        page->setObjectName(spec.name);
        (this->*spec.build)(page);
        PageControl1->addTab(page, spec.caption);
    }
    // Connected after every tab is added, so building the tabs never calls PageControl1Change.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TVelkin::PageControl1Change);

    SetUpDataObjects();
    BindBrowserAndConsole();
    // Server calls of the window run on a worker while the window goes on painting.
    ServerWait::Install(this, ApplicationTitle);
    // FormCreate clears and paints controls that the builders created, so it must come last.
    FormCreate();
}

TVelkin::~TVelkin() {
    ServerWait::Uninstall(this);
    ReleaseGrids();
}

// The error is shown and swallowed, so the caller goes on as if the body returned; the GUI-thread
// check runs before any box appears.
void TVelkin::Guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        VELKIN_ASSERT_GUI_THREAD();
        platform::ShowStandardError(ApplicationTitle, ErrorText(std::current_exception()));
    }
}

void TVelkin::SetCaption(const QString& caption) {
    setWindowTitle(caption);
}

void TVelkin::CentreOnScreen() {
    // The window's own screen is used, else the primary screen; with neither, the window stays
    // where it is.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TVelkin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example a restore from minimised, and do
    // not rerun FormShow.
    if (event->spontaneous())
        return;
    if (!shownOnce_) {
        shownOnce_ = true;
        CentreOnScreen();
    }
    FormShow();
}

void TVelkin::closeEvent(QCloseEvent* event) {
    if (ServerWait::Waiting()) {
        // The data objects are in a worker's hands: stop the work, stay open.
        ServerWait::CancelWaiting();
        event->ignore();
        return;
    }
    // When SettlePendingChanges gives false, the close is refused and the grids keep their state.
    if (!SettlePendingChanges()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TVelkin::keyPressEvent(QKeyEvent* event) {
    // Refresh is the window's default button: Enter that no control took presses
    // it while it can take the focus, i.e. while the TTRS data page is shown.
    bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // btnRefresh is visible only while the TTRS data page is shown. Elsewhere, Enter goes on to
    // QWidget.
    if (isEnter && btnRefresh->isVisible() && btnRefresh->isEnabled()) {
        btnRefresh->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TVelkin::FormCreate() {
    Guarded([&] {
        for (QLineEdit* box : edtSQLIP) {
            box->clear();
            PaintWhite(box, QPalette::Base);
        }
        for (QLabel* dot : lbSQLIP)
            PaintWhite(dot, QPalette::Window);
        SQLCommandMemo->clear();
        SQLResultMemo->clear();
    });
}

void TVelkin::FormShow() {
    Guarded([&] {
        {
            // A tab change made by the program is not the operator's.
            QSignalBlocker quiet(PageControl1);
            PageControl1->setCurrentIndex(0);
        }
        edtRegistry->setFocus();
        ShowDataTabs(false);
        LoadDBSetting();
    });
}

void TVelkin::FormClose() {
    btnDisconnectClick();
}

void TVelkin::PageControl1Change() {
    Guarded([&] {
        // Coming back to "SQL Server" while the shared connection is closed runs the disconnect
        // handler.
        if (PageControl1->currentWidget()->objectName() == "SQLServer" && !isSharedConnected())
            btnDisconnectClick();
    });
}

void TVelkin::ShowDataTabs(bool visible) {
    QSignalBlocker quiet(PageControl1);
    // Each tab after the first takes `visible`, but TTRS also needs its check box and an open TTRS
    // connection. For example, visible true with the box unchecked leaves TTRS hidden. The blocker
    // stops PageControl1Change from firing.
    for (int index = 1; index < PageControl1->count(); ++index) {
        PageControl1->setTabVisible(index, visible);
        if (PageControl1->widget(index)->objectName() == "TTRS")
            PageControl1->setTabVisible(index,
                                        visible && chkbox_TTRS->isChecked() && isTTRSConnected());
    }
    // If the current tab was just hidden, the window falls back to "SQL Server".
    if (!PageControl1->isTabVisible(PageControl1->currentIndex()))
        PageControl1->setCurrentIndex(0);
}
