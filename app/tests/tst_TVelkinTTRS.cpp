// The TTRS tab against the stand-in's PELMAR_TTRS database, on a Traditional
// Chinese (950) system: the query each inner page and filter builds, the rows
// it finds (counted by an independent connection), the Master Table page's
// rules, refused queries, edits written back, Big5 text, the long-text page and
// which operator actions run a query.
#include "WindowTestSupport.h"
#include "app/DataObjects.h"
#include "app/GridFactory.h"
#include "app/Unit1.h"
#include "data/ado/Command.h"
#include "platform/Dialogs.h"
#include "platform/tests/EnvironmentGuard.h"
#include "standin/launcher/StandinProcess.h"
#include "ui/Cmn_Modules.h"
#include "ui/QXGridUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <ctime>
#include <memory>

namespace {

using Filters = QList<QPair<QString, QString>>; // control name, text

/// An independent login to PELMAR_TTRS: the referee for what a query must find.
class Referee {
public:
    // Opens its own ADO login to PELMAR_TTRS at the server's data source, apart from the window's
    // connection, so the counts and texts it reads do not pass through the window's query code. It
    // is made once in initTestCase and shared by every test. The 10-second timeout bounds the
    // login.
    explicit Referee(const standin::StandinProcess& server) {
        connection_.setConnectionString(
            QString::fromStdString("Provider=SQLOLEDB.1;Data Source=" + server.dataSource() +
                                   ";Initial Catalog=PELMAR_TTRS;User ID=sa;Password=velkin")
                .toStdU16String());
        connection_.setConnectionTimeout(10);
        connection_.Open();
    }
    /// The first value of the first row of `sql`.
    ado::Variant value(const QString& sql) {
        // Runs `sql` and reads field 0 of the first row, so the query must return at least one
        // row. Every COUNT(*) query used here does.
        std::shared_ptr<ado::Recordset> rows = run(sql);
        rows->MoveFirst();
        return rows->Fields(0).Value();
    }
    /// The first value of `sql` as text, whichever width the driver gave it.
    QString text(const QString& sql) {
        // The driver may hand text back wide (u16string) or narrow (std::string). Narrow text is
        // decoded as UTF-8. Any other type gives "(not text)", so a QCOMPARE against real text
        // fails with a readable value.
        const ado::Variant v = value(sql);
        if (v.is<std::u16string>())
            return QString::fromStdU16String(v.get<std::u16string>());
        if (v.is<std::string>())
            return QString::fromUtf8(v.get<std::string>());
        return "(not text)";
    }
    int count(const QString& sql) {
        // COUNT(*) arrives as an int64 variant and is narrowed to int. A result of any other type
        // comes back as -1.
        const ado::Variant n = value(sql);
        return n.is<int64_t>() ? int(n.get<int64_t>()) : -1;
    }
    std::shared_ptr<ado::Recordset> run(const QString& sql) {
        // ParamCheck is off, so the text goes to the server without being scanned for parameters.
        // The same path runs the DROP, CREATE and UPDATE statements, whose recordset callers
        // ignore.
        ado::TADOCommand command;
        command.ParamCheck = false;
        command.Connection = &connection_;
        command.setCommandText(sql.toStdU16String());
        return command.Execute();
    }

private:
    // Owned by the Referee. It is closed in cleanupTestCase before the server process goes.
    ado::TADOConnection connection_;
};

// A window connected with the TTRS database, its TTRS tab shown.
class TTRSFixture {
public:
    // Settings are written before the window is made. The TTRS checkbox is checked before Connect
    // is clicked, and only then is the TTRS tab shown. The AfterOpen hook and the cleared box list
    // come last, so opens and boxes caused by connecting are not counted and every test starts at
    // zero.
    explicit TTRSFixture(const standin::StandinProcess& server) {
        settings.writeRegistry(settings.folder());
        settings.writeSettings(
            {server.host(), std::to_string(server.port()), "sa", "velkin", "PELMAR_TTRS"});
        window = std::make_unique<TVelkin>();
        window->show();
        control<QCheckBox>("chkbox_TTRS")->setChecked(true);
        control<QPushButton>("btnConnect")->click();
        auto* tabs = control<QTabWidget>("PageControl1");
        tabs->setCurrentWidget(control<QWidget>("TTRS"));
        // Counts each open of adods_TTRS. whichActionsRunAQuery compares this counter to learn
        // which operator actions ran a query.
        dataSet().AfterOpen = [this](db::TDataSet&) {
            ++opens;
        };
        dialogs.boxes.clear();
    }
    // Members are destroyed in reverse order after this close: the window first, then the
    // settings, then the recording dialogs it was built with.
    ~TTRSFixture() { window->close(); }

    template <class T> T* control(const QString& name) { return Control<T>(*window, name); }
    TQXADODataSet& dataSet() {
        return DataObject<TQXADODataSet>(window->DataObjects(), "adods_TTRS");
    }
    // The data set's command text, which each test compares character for character with the SQL
    // it expects.
    QString commandText() { return QString::fromStdU16String(dataSet().CommandText()); }
    QTabWidget* inner() { return control<QTabWidget>("PageControl_TTRS_Table"); }
    // The strip label that names the master table. It is empty unless a Master Table query ran.
    QString panel() { return control<QLabel>("pnl_tblname")->text(); }

    /// Shows inner page `page` as the operator does (that runs a query of its own).
    void showPage(const QString& page) {
        // The tab bar is clicked only when the page is not already current, because clicking the
        // current tab runs nothing. A page that is already shown therefore needs refresh() to
        // query. Clicking the tab bar, rather than calling setCurrentIndex, goes through the same
        // handler the operator's click does.
        const int index = inner()->indexOf(control<QWidget>(page));
        if (inner()->currentIndex() != index)
            QTest::mouseClick(inner()->tabBar(), Qt::LeftButton, {},
                              inner()->tabBar()->tabRect(index).center());
    }
    // A combo box of that name takes the text into its editable field. Any other name must be a
    // QLineEdit. Empty text is how a filter is blanked.
    void setFilter(const QString& name, const QString& text) {
        if (auto* combo = window->findChild<QComboBox*>(name))
            combo->setCurrentText(text);
        else
            control<QLineEdit>(name)->setText(text);
    }
    void clearFilters() {
        for (QWidget* filter : window->TTRSFilterControlsInCreationOrder())
            setFilter(filter->objectName(), "");
    }
    // Refresh queries the inner page that is current, using whatever filters are set.
    void refresh() { control<QPushButton>("btnRefresh")->click(); }
    // Texts of the recorded boxes in the order they appeared. An empty list means no box was
    // shown.
    QStringList boxTexts() {
        QStringList texts;
        for (const auto& box : dialogs.boxes)
            texts << box.text;
        return texts;
    }

    platform::RecordingDialogs dialogs;
    SettingsFixture settings;
    std::unique_ptr<TVelkin> window;
    // Number of AfterOpen calls since the fixture finished setting up.
    int opens = 0;
};

} // namespace

// One server process and one Referee serve every test. Changes a test makes to the data stay for
// the tests after it: the seeded LstSSeq 5 reference, edited rows, and T_QryRpl recreated with
// only the column Other.
class TestTVelkinTTRS : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void queryFindsWhatTheRulesSay_data();
    void queryFindsWhatTheRulesSay();
    void masterTableWithoutMessageTypeStaysClosed();
    void unknownMessageTypeIsRefused_data();
    void unknownMessageTypeIsRefused();
    void enterInMessageTypeRefreshesWithoutAddingItems();
    void unknownMessageTypeShownOnceInTheRealBox_data();
    void unknownMessageTypeShownOnceInTheRealBox();
    void textTheCodePageCannotCarryIsRefused();
    void refusedQueryKeepsTextAndTabStaysUsable();
    void whichActionsRunAQuery();
    void editIsWrittenBack();
    void insertedRowShowsTheTableDefaults();
    void big5TextShownAndFound();
    void longTextOpensMemoPage();

private:
    std::unique_ptr<platform::testing::EnvironmentGuard> environment_;
    std::unique_ptr<standin::StandinProcess> server_;
    std::unique_ptr<Referee> referee_;
};

// The locale variables are set before data access is initialised and before any window exists, so
// the application runs on code page 950.
void TestTVelkinTTRS::initTestCase() {
    // A Traditional Chinese system and user: filter texts are Big5.
    environment_ = std::make_unique<platform::testing::EnvironmentGuard>();
    environment_->set("VELKIN_SYSTEM_LOCALE", "zh_TW");
    environment_->set("VELKIN_USER_LOCALE", "zh_TW");
    QXGrid::InitGridUnit();
    Cmn_Modules::SetDataAccessStartup(&StartDataAccess);
    Cmn_Modules::InitializeDataAccess();
    // The server is seeded with the demo data that the expected counts and UTRs rely on. The
    // Referee can only log in once the server is up.
    server_ = std::make_unique<standin::StandinProcess>(std::vector<std::string>{"--seed", "demo"});
    referee_ = std::make_unique<Referee>(*server_);
}

// Teardown runs in the reverse order of setup. The Referee's connection is closed before the
// server stops, and the environment guard is released last.
void TestTVelkinTTRS::cleanupTestCase() {
    referee_.reset();
    server_.reset();
    environment_.reset();
}

// Each row gives the inner page to show, the filters to type, the exact SQL expected, and a count
// query written by hand. findsRows states whether the demo data must hold matching rows, so a zero
// on both sides cannot pass by accident.
void TestTVelkinTTRS::queryFindsWhatTheRulesSay_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QString>("commandText");
    QTest::addColumn<QString>("refereeCount"); // the same rows, written by hand
    QTest::addColumn<bool>("findsRows");
    QTest::newRow("T_DocMas, nothing typed") << "ts_docmas" << Filters{} << "SELECT * FROM T_DOCMAS"
                                             << "SELECT COUNT(*) FROM T_DOCMAS" << true;
    // A star turns the filter into LIKE with a trailing '%'. The referee counts the same rows with
    // a range instead: every UTR that starts with UTR0000002023001 sorts at or after it and before
    // UTR0000002023002. Clauses come out in reverse order of control creation, so Status precedes
    // UTR even though UTR was typed first.
    QTest::newRow("T_DocMas, LIKE and equality, reverse creation order")
        << "ts_docmas" << Filters{{"TTRSGen_UTR", "UTR0000002023001*"}, {"TTRS_dm_Status", "A"}}
        << "SELECT * FROM T_DOCMAS where Status = 'A' and UTR LIKE 'UTR0000002023001%'"
        << "SELECT COUNT(*) FROM T_DOCMAS WHERE UTR >= 'UTR0000002023001' AND "
           "UTR < 'UTR0000002023002' AND Status = 'A'"
        << true;
    // A lone "*" becomes LIKE '%', which matches every non-null UTR, so the referee leaves UTR
    // out. The SQL compares SSeqNo as the text '3', while the referee uses the number.
    QTest::newRow("T_DocMas, CanSign first, UTR last")
        << "ts_docmas"
        << Filters{{"TTRSGen_UTR", "*"}, {"TTRS_dm_SSeqNo", "3"}, {"TTRS_dm_CanSign", "Y"}}
        << "SELECT * FROM T_DOCMAS where CanSign = 'Y' and SSeqNo = '3' and UTR LIKE '%'"
        << "SELECT COUNT(*) FROM T_DOCMAS WHERE CanSign = 'Y' AND SSeqNo = 3" << true;
    // Text made only of blanks, and the empty items of the combo boxes, add no clause at all.
    QTest::newRow("blank filters and the empty combo items add nothing")
        << "ts_lxchg"
        << Filters{{"TTRSGen_UTR", "   "},
                   {"TTRSGen_cbxProcessorRole", ""},
                   {"TTRSGen_cbxMType", ""}}
        << "SELECT * FROM T_LXCHG"
        << "SELECT COUNT(*) FROM T_LXCHG" << true;
    // TTRS_dm_Status belongs to the T_DocMas page and is ignored here. Only the T_LXCHG page's own
    // filter adds a clause.
    QTest::newRow("filters of other pages add nothing")
        << "ts_lxchg" << Filters{{"TTRS_dm_Status", "A"}, {"TTRS_lc_LstVersion", "2"}}
        << "SELECT * FROM T_LXCHG where LstVersion = '2'"
        << "SELECT COUNT(*) FROM T_LXCHG WHERE LstVersion = 2" << true;
    QTest::newRow("T_LstDoc, combo boxes filter")
        << "ts_lstdoc" << Filters{{"TTRSGen_cbxProcessorRole", "IF"}, {"TTRS_ld_BoxType", "I"}}
        << "SELECT * FROM T_LSTDOC where BoxType = 'I' and ProcessorRole = 'IF'"
        << "SELECT COUNT(*) FROM T_LSTDOC WHERE BoxType = 'I' AND ProcessorRole = 'IF'" << true;
    // A star in typed combo text makes a LIKE clause just as it does in a line edit. The referee
    // names the matching roles outright.
    QTest::newRow("typed combo text with a star")
        << "ts_cursta" << Filters{{"TTRSGen_cbxProcessorRole", "I*"}}
        << "SELECT * FROM T_CURSTA where ProcessorRole LIKE 'I%'"
        << "SELECT COUNT(*) FROM T_CURSTA WHERE ProcessorRole IN ('IF', 'IC')" << true;
    QTest::newRow("T_CurSta, message type and state")
        << "ts_cursta" << Filters{{"TTRSGen_cbxMType", "TT0EN1"}, {"TTRS_cs_CurrState", "SENT"}}
        << "SELECT * FROM T_CURSTA where CurrState = 'SENT' and MType = 'TT0EN1'"
        << "SELECT COUNT(*) FROM T_CURSTA WHERE CurrState = 'SENT' AND MType = 'TT0EN1'" << true;
    // On the Master Table page the message type picks the table (TT0EN1 gives T_EN1MAS) instead of
    // filtering. EDI and role add nothing, and a UTR without a star is compared with =.
    QTest::newRow("Master Table: EDI and combo boxes do not filter, UTR does")
        << "ts_mastertable"
        << Filters{{"TTRSGen_cbxMType", "TT0EN1"},
                   {"TTRSGen_UTR", "UTR000000202300001"},
                   {"TTRSGen_ProcessorEDI", "E"},
                   {"TTRSGen_cbxProcessorRole", "T"}}
        << "SELECT * FROM T_EN1MAS where UTR = 'UTR000000202300001'"
        << "SELECT COUNT(*) FROM T_EN1MAS WHERE UTR = 'UTR000000202300001'" << true;
    // The message type is matched regardless of case, so "ttcarr" still selects T_ARBYCA. Only the
    // page's own tifMsgFn filter adds a clause.
    QTest::newRow("Master Table: entry 13, typed in lower case")
        << "ts_mastertable" << Filters{{"TTRSGen_cbxMType", "ttcarr"}, {"TTRS_mt_tifMsgFn", "3"}}
        << "SELECT * FROM T_ARBYCA where tifMsgFn = '3'"
        << "SELECT COUNT(*) FROM T_ARBYCA WHERE tifMsgFn = '3'" << true;
    // The sixth page applies only the general filters. TTRS_mt_SSeqNo belongs to the Master Table
    // page and is dropped.
    QTest::newRow("sixth page: only the general filters")
        << "ts_custom" << Filters{{"TTRSGen_cbxProcessorRole", "IF"}, {"TTRS_mt_SSeqNo", "1"}}
        << "SELECT * FROM T_GdsDtl where ProcessorRole = 'IF'"
        << "SELECT COUNT(*) FROM T_GdsDtl WHERE ProcessorRole = 'IF'" << true;
    // With no star the text is compared with =, so the underscore is a plain character and not a
    // wildcard. The demo data holds no such reference, so findsRows is false.
    QTest::newRow("equality compares the text as typed")
        << "ts_lstdoc" << Filters{{"TTRS_ld_ReferenceNo", "REF_000037"}}
        << "SELECT * FROM T_LSTDOC where ReferenceNo = 'REF_000037'"
        << "SELECT COUNT(*) FROM T_LSTDOC WHERE ReferenceNo = 'REF_000037'" << false;
    // Inside LIKE, "_", "[" and "%" are each wrapped in brackets, "]" is kept as it is, and "*"
    // becomes "%". Traced: REF + [_] + [[] + [%] + ] + % gives 'REF[_][[][%]]%'. The referee's 1 =
    // 0 expects no rows.
    QTest::newRow("LIKE keeps brackets, percent and underscore literal")
        << "ts_lstdoc" << Filters{{"TTRS_ld_ReferenceNo", "REF_[%]*"}}
        << "SELECT * FROM T_LSTDOC where ReferenceNo LIKE 'REF[_][[][%]]%'"
        << "SELECT COUNT(*) FROM T_LSTDOC WHERE 1 = 0" << false;
    // Each quote in the text is doubled, so the whole text stays one string literal. It matches no
    // Status value, so zero rows are expected.
    QTest::newRow("an attempted injection stays a value")
        << "ts_docmas" << Filters{{"TTRS_dm_Status", "x' OR '1'='1"}}
        << "SELECT * FROM T_DOCMAS where Status = 'x'' OR ''1''=''1'"
        << "SELECT COUNT(*) FROM T_DOCMAS WHERE 1 = 0" << false;
    // The same doubling applies inside a LIKE pattern, and the "*" still becomes "%".
    QTest::newRow("an injection in a pattern stays a value")
        << "ts_docmas" << Filters{{"TTRSGen_UTR", "*' OR 1=1 --"}}
        << "SELECT * FROM T_DOCMAS where UTR LIKE '%'' OR 1=1 --'"
        << "SELECT COUNT(*) FROM T_DOCMAS WHERE 1 = 0" << false;
    // Leading blanks are removed and the trailing one is kept, giving 'OK '. The server's =
    // ignores trailing blanks, so the referee's 'OK' counts the same rows.
    QTest::newRow("leading blanks dropped, trailing blank kept")
        << "ts_docmas" << Filters{{"TTRS_dm_Status", "  OK "}}
        << "SELECT * FROM T_DOCMAS where Status = 'OK '"
        << "SELECT COUNT(*) FROM T_DOCMAS WHERE Status = 'OK'" << true;
}

// Every row starts a fresh window. showPage may already have queried, so the filters are typed
// afterwards and Refresh runs the query under test.
void TestTVelkinTTRS::queryFindsWhatTheRulesSay() {
    QFETCH(QString, page);
    QFETCH(Filters, filters);
    QFETCH(QString, commandText);
    QFETCH(QString, refereeCount);
    QFETCH(bool, findsRows);
    TTRSFixture f(*server_);
    f.showPage(page);
    for (const auto& [name, text] : filters)
        f.setFilter(name, text);
    f.refresh();
    QCOMPARE(f.boxTexts(), QStringList());
    QCOMPARE(f.commandText(), commandText);
    QVERIFY(f.dataSet().Active());
    const int expected = referee_->count(refereeCount);
    QCOMPARE(f.dataSet().RecordCount(), expected);
    QCOMPARE(expected > 0, findsRows);
    // The strip names the master table after a Master Table query only.
    const QString table = commandText.section(' ', 3, 3);
    QCOMPARE(f.panel(), page == "ts_mastertable" ? table : QString());
    // Widths are checked only when the page's table has the column. UTR values such as
    // UTR000000202300001 are 18 characters long.
    if (db::TField* utr = f.dataSet().FindField("UTR"))
        QCOMPARE(utr->DisplayWidth(), 18);
    if (db::TField* mtype = f.dataSet().FindField("MType"))
        QCOMPARE(mtype->DisplayWidth(), 9);
}

// Refresh first opens T_DocMas, so there is something to close. A message type of a single blank
// counts as none: showing the Master Table page closes the data set and clears the command text
// and the strip, with no box.
void TestTVelkinTTRS::masterTableWithoutMessageTypeStaysClosed() {
    TTRSFixture f(*server_);
    f.refresh(); // T_DocMas open, so that the Master Table page has something to close
    QVERIFY(f.dataSet().Active());
    f.setFilter("TTRSGen_cbxMType", " ");
    f.showPage("ts_mastertable");
    QCOMPARE(f.boxTexts(), QStringList());
    QVERIFY(!f.dataSet().Active());
    QCOMPARE(f.commandText(), QString());
    QCOMPARE(f.panel(), QString());
}

// Only an exact item is accepted. A prefix of an item, or an item followed by a quote, is refused
// like any other text.
void TestTVelkinTTRS::unknownMessageTypeIsRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("text") << "TEXT";
    QTest::newRow("a prefix of an item") << "TT0EN";
    QTest::newRow("a quote") << "TT0EN1'";
}

// A valid type is shown first so the strip holds a table name. The refused Refresh must then clear
// the strip as well as close the data set.
void TestTVelkinTTRS::unknownMessageTypeIsRefused() {
    QFETCH(QString, typed);
    TTRSFixture f(*server_);
    f.setFilter("TTRSGen_cbxMType", "TT0EN1");
    f.showPage("ts_mastertable");
    QCOMPARE(f.panel(), QString("T_EN1MAS"));
    f.setFilter("TTRSGen_cbxMType", typed);
    f.refresh();
    QCOMPARE(f.boxTexts(), QStringList{"Unknown message type \"" + typed + "\"."});
    QCOMPARE(f.dialogs.boxes[0].kind, platform::BoxKind::Error);
    QVERIFY(!f.dataSet().Active());
    QCOMPARE(f.panel(), QString());
}

// An editable QComboBox adds typed text as a new item on Enter by default. Keeping the count at 17
// shows Enter only refreshes. Setting the active window lets the key events reach the focused
// combo.
void TestTVelkinTTRS::enterInMessageTypeRefreshesWithoutAddingItems() {
    TTRSFixture f(*server_);
    f.showPage("ts_mastertable");
    auto* types = f.control<QComboBox>("TTRSGen_cbxMType");
    QApplication::setActiveWindow(f.window.get());
    types->setFocus();
    types->lineEdit()->selectAll();
    QTest::keyClicks(types, "NOSUCH");
    QTest::keyClick(types, Qt::Key_Return);
    QCOMPARE(types->count(), 17);
    QCOMPARE(f.boxTexts(), QStringList{"Unknown message type \"NOSUCH\"."});
    // A later Enter on a known type still picks the right table.
    f.dialogs.boxes.clear();
    types->lineEdit()->selectAll();
    QTest::keyClicks(types, "TTAERR");
    QTest::keyClick(types, Qt::Key_Return);
    QCOMPARE(f.boxTexts(), QStringList());
    QCOMPARE(f.panel(), QString("T_ERRMAS"));
    QVERIFY(f.dataSet().Active());
}

void TestTVelkinTTRS::unknownMessageTypeShownOnceInTheRealBox_data() {
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("Refresh clicked") << false;
    QTest::newRow("Enter in M.Type") << true;
}

// With the real box, which takes the focus while it is shown: one Refresh, one box.
void TestTVelkinTTRS::unknownMessageTypeShownOnceInTheRealBox() {
    QFETCH(bool, byEnter);
    TTRSFixture f(*server_);
    f.setFilter("TTRSGen_cbxMType", "TT0EN1");
    f.showPage("ts_mastertable");
    QVERIFY(f.dataSet().Active());
    auto* grid = f.control<DataGrid>("DBGrid5");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 1)).center());
    platform::setDialogs(nullptr);
    ModalBoxAnswerer answerer;
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    auto* types = f.control<QComboBox>("TTRSGen_cbxMType");
    QTest::mouseClick(types, Qt::LeftButton);
    types->setFocus();
    types->lineEdit()->selectAll();
    // The keys go to the window handle so they reach whichever widget holds focus, as typing does.
    for (QChar c : QString("TTXXXX"))
        QTest::keyClick(f.window->windowHandle(), c.toLatin1());
    QCOMPARE(types->currentText(), QString("TTXXXX"));
    // Three rounds in a row must each give exactly one box. A second box in the same round would
    // appear within the 400 ms wait and make the list longer.
    for (int round = 0; round < 3; ++round) {
        answerer.texts.clear();
        if (byEnter)
            // Through the window, as the window system delivers the key.
            QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        else
            QTest::mouseClick(f.control<QPushButton>("btnRefresh"), Qt::LeftButton);
        QTest::qWait(400);
        QCOMPARE(answerer.texts, QStringList{"Unknown message type \"TTXXXX\"."});
    }
}

// The text is refused before any query. The box names the UTR field and code page 950, and the
// data set stays closed.
void TestTVelkinTTRS::textTheCodePageCannotCarryIsRefused() {
    TTRSFixture f(*server_);
    // "个" exists only in Simplified Chinese: Big5 has no byte for it.
    f.setFilter("TTRSGen_UTR", QString::fromUtf8("个*"));
    f.refresh();
    QCOMPARE(f.dialogs.boxes.size(), size_t{1});
    QVERIFY2(f.dialogs.boxes[0].text.contains("UTR"), qPrintable(f.dialogs.boxes[0].text));
    QVERIFY(f.dialogs.boxes[0].text.contains("950"));
    QVERIFY(!f.dataSet().Active());
    // A null character would cut the query short: refused too.
    f.dialogs.boxes.clear();
    // The null character sits in the middle, with a quote after it. This text must also be refused
    // with one box.
    f.setFilter("TTRSGen_UTR", QString("A") + QChar(0) + "' OR 1=1");
    f.refresh();
    QCOMPARE(f.dialogs.boxes.size(), size_t{1});
    QVERIFY(!f.dataSet().Active());
}

// The table is dropped through the Referee, then picked in ComboBox1. Emitting activated stands
// for the operator's choice, because setCurrentIndex alone does not emit it. The server's message
// is shown once, while the command text and the sixth tab's title keep the chosen table.
void TestTVelkinTTRS::refusedQueryKeepsTextAndTabStaysUsable() {
    TTRSFixture f(*server_);
    auto* tables = f.control<QComboBox>("ComboBox1");
    referee_->run("DROP TABLE T_QryRpl");
    tables->setCurrentIndex(tables->findText("T_QryRpl"));
    emit tables->activated(tables->currentIndex());
    QCOMPARE(f.dialogs.boxes.size(), size_t{1});
    QVERIFY2(f.dialogs.boxes[0].text.contains("Invalid object name 'T_QryRpl'"),
             qPrintable(f.dialogs.boxes[0].text));
    QVERIFY(!f.dataSet().Active());
    QCOMPARE(f.commandText(), QString("SELECT * FROM T_QryRpl"));
    QCOMPARE(f.inner()->tabText(5), QString("T_QryRpl"));

    // A column that is not there: the server's message, and the next query works.
    f.dialogs.boxes.clear();
    // The recreated table has no UTR column, so a UTR filter makes the server reject the query.
    // After that, clearing the filter and showing T_DocMas must open normally.
    referee_->run("CREATE TABLE T_QryRpl (Other int NULL)");
    f.setFilter("TTRSGen_UTR", "X");
    f.refresh();
    QCOMPARE(f.dialogs.boxes.size(), size_t{1});
    QVERIFY2(f.dialogs.boxes[0].text.contains("UTR"), qPrintable(f.dialogs.boxes[0].text));
    QCOMPARE(f.commandText(), QString("SELECT * FROM T_QryRpl where UTR = 'X'"));
    f.dialogs.boxes.clear();
    f.setFilter("TTRSGen_UTR", "");
    f.showPage("ts_docmas");
    QCOMPARE(f.boxTexts(), QStringList());
    QVERIFY(f.dataSet().Active());
}

// opens stays 0 when the tab is shown. Each step below adds at most one open, so the counter tells
// exactly which action queried.
void TestTVelkinTTRS::whichActionsRunAQuery() {
    TTRSFixture f(*server_);
    QVERIFY(!f.dataSet().Active()); // nothing runs when the tab is shown
    f.showPage("ts_lstdoc");
    QCOMPARE(f.opens, 1);
    QCOMPARE(f.commandText(), QString("SELECT * FROM T_LSTDOC"));
    // A click on the tab already shown runs nothing.
    QTest::mouseClick(f.inner()->tabBar(), Qt::LeftButton, {},
                      f.inner()->tabBar()->tabRect(1).center());
    QCOMPARE(f.opens, 1);
    // Picking a table switches to the sixth page and queries once.
    auto* tables = f.control<QComboBox>("ComboBox1");
    tables->setCurrentIndex(tables->findText("T_RRMas"));
    emit tables->activated(tables->currentIndex());
    QCOMPARE(f.opens, 2);
    QCOMPARE(f.inner()->currentWidget()->objectName(), QString("ts_custom"));
    QCOMPARE(f.inner()->tabText(5), QString("T_RRMas"));
    QCOMPARE(f.dataSet().RecordCount(), referee_->count("SELECT COUNT(*) FROM T_RRMas"));
    // Enter in a filter presses Refresh.
    QApplication::setActiveWindow(f.window.get());
    // Enter in a filter line edit acts as Refresh, which makes the third open.
    auto* utr = f.control<QLineEdit>("TTRSGen_UTR");
    utr->setFocus();
    QTest::keyClick(utr, Qt::Key_Return);
    QCOMPARE(f.opens, 3);
    QCOMPARE(f.boxTexts(), QStringList());
}

// With column metadata loaded, SSeqNo is Required and Remark is not. On Insert, CreateDate takes
// the table's getdate() default, and its year is checked against the local year read just before.
// Remark has no default and stays null. Cancel discards the row without a box.
void TestTVelkinTTRS::insertedRowShowsTheTableDefaults() {
    TTRSFixture f(*server_);
    f.showPage("ts_docmas");
    f.setFilter("TTRS_dm_SSeqNo", "1");
    f.refresh();
    QCOMPARE(f.boxTexts(), QStringList());
    TQXADODataSet& ds = f.dataSet();
    QVERIFY(ds.Active());
    QVERIFY(ds.ColumnMetadataLoaded());
    QVERIFY(ds.FieldByName("SSeqNo")->Required());
    QVERIFY(!ds.FieldByName("Remark")->Required());
    const std::time_t before = std::time(nullptr);
    ds.Insert();
    // T_DOCMAS.CreateDate defaults to getdate().
    QVERIFY(!ds.FieldByName("CreateDate")->IsNull());
    std::tm local{};
    localtime_r(&before, &local);
    QCOMPARE(int(ds.FieldByName("CreateDate")->AsDateTime().year), local.tm_year + 1900);
    QVERIFY(ds.FieldByName("Remark")->IsNull());
    ds.Cancel();
    QCOMPARE(f.boxTexts(), QStringList());
}

// The edit is posted through the window's data set and read back through the Referee. `ds` stays
// valid after showPage because the tab keeps one data set for all its pages.
void TestTVelkinTTRS::editIsWrittenBack() {
    TTRSFixture f(*server_);
    f.showPage("ts_cursta");
    f.setFilter("TTRSGen_UTR", "UTR000000202300007");
    f.refresh();
    QCOMPARE(f.dataSet().RecordCount(), 1);
    TQXADODataSet& ds = f.dataSet();
    ds.Edit();
    ds.FieldByName("LockQueue")->SetAsString("QZ9");
    ds.Post();
    QCOMPARE(referee_->text("SELECT LockQueue FROM T_CURSTA WHERE UTR = 'UTR000000202300007'"),
             QString("QZ9"));

    // Wide text goes back as typed.
    f.showPage("ts_docmas");
    f.setFilter("TTRS_dm_SSeqNo", "1");
    f.refresh();
    QVERIFY(ds.RecordCount() > 0);
    // The remark holds wide characters and is read back as wide text, so any narrowing on the way
    // to the server would show as a mismatch.
    const std::u16string remark = u"\u7E41\u9AD4 / \u7B80\u4F53";
    const std::u16string utr = ds.FieldByName("UTR")->AsWideString();
    ds.Edit();
    ds.FieldByName("Remark")->SetAsWideString(remark);
    ds.Post();
    // The row's own UTR, read before the edit, pins the remark query to the row that was changed.
    const QString remarkQuery = "SELECT Remark FROM T_DOCMAS WHERE SSeqNo = 1 AND UTR = '" +
                                QString::fromStdU16String(utr) + "'";
    QCOMPARE(referee_->text(remarkQuery), QString::fromStdU16String(remark));

    // Closing over a half-done edit (the next query) drops it without a word.
    ds.Edit();
    // This edit is left unposted when Refresh closes the data set. The server must still hold the
    // earlier remark, and no box may appear.
    ds.FieldByName("Remark")->SetAsWideString(u"dropped");
    f.refresh();
    QCOMPARE(f.boxTexts(), QStringList());
    QCOMPARE(referee_->text(remarkQuery), QString::fromStdU16String(remark));
}

void TestTVelkinTTRS::big5TextShownAndFound() {
    // A reference number with Big5 characters whose second bytes are "_" and "[".
    const QString reference = QString::fromUtf8("北_久[1]");
    // The reference is written with N'…' so the server stores it as wide text.
    referee_->run("UPDATE T_LSTDOC SET ReferenceNo = N'" + reference + "' WHERE LstSSeq = 5");
    TTRSFixture f(*server_);
    f.showPage("ts_lstdoc");
    // The exact text, a prefix pattern, a suffix pattern and a short prefix must each find only
    // row 5. The escaping and the Big5 conversion therefore have to work on whole characters.
    for (const QString& typed : {reference, QString::fromUtf8("北_*"), QString::fromUtf8("*久[1]"),
                                 QString::fromUtf8("北*")}) {
        f.setFilter("TTRS_ld_ReferenceNo", typed);
        f.refresh();
        QCOMPARE(f.boxTexts(), QStringList());
        QVERIFY2(f.dataSet().RecordCount() == 1, qPrintable(typed + " " + f.commandText()));
        QCOMPARE(f.dataSet().FieldByName("LstSSeq")->AsInteger(), 5);
    }
    // The Big5 titles show as Chinese in the grid on this 950 system.
    auto* grid = f.control<DataGrid>("DBGrid2");
    // The cell text comes through the grid unit's own conversion. It must equal the Referee's wide
    // reading and contain no '?', the mark a character lost in conversion would leave.
    const platform::WideString shown = QXGrid::CellText(f.dataSet().FieldByName("Note"));
    QVERIFY(grid->ColumnCount() > 0);
    QVERIFY(!shown.empty());
    QCOMPARE(QString::fromStdU16String(shown),
             referee_->text("SELECT Note FROM T_LSTDOC WHERE LstSSeq = 5"));
    QVERIFY(!QString::fromStdU16String(shown).contains('?'));
}

// The refresh runs on the inner page current when the tab opens, which holds the Memo column.
void TestTVelkinTTRS::longTextOpensMemoPage() {
    TTRSFixture f(*server_);
    f.setFilter("TTRSGen_UTR", "UTR000000202300001");
    f.refresh();
    QCOMPARE(f.dataSet().RecordCount(), 1);
    auto* grid = f.control<DataGrid>("DBGrid1");
    auto* pages = f.control<QTabWidget>("PageControl_TTRS");

    // A short column stays on the data page.
    grid->SetSelectedField(f.dataSet().FieldByName("Status"));
    emit grid->CellClick(grid->SelectedIndex());
    QCOMPARE(pages->currentWidget()->objectName(), QString("ts_Data"));

    // Clicking the Memo column switches to ts_Memo. Memo2 must show the whole text, longer than
    // 1000 characters and identical to the server's, and must be read-only. Button1 goes back to
    // ts_Data.
    grid->SetSelectedField(f.dataSet().FieldByName("Memo"));
    emit grid->CellClick(grid->SelectedIndex());
    QCOMPARE(pages->currentWidget()->objectName(), QString("ts_Memo"));
    const QString memo = f.control<QPlainTextEdit>("Memo2")->toPlainText();
    QVERIFY(memo.size() > 1000);
    QCOMPARE(memo, referee_->text("SELECT Memo FROM T_DOCMAS WHERE UTR = 'UTR000000202300001'"));
    QVERIFY(f.control<QPlainTextEdit>("Memo2")->isReadOnly());

    f.control<QPushButton>("Button1")->click();
    QCOMPARE(pages->currentWidget()->objectName(), QString("ts_Data"));
    QCOMPARE(f.boxTexts(), QStringList());
}

QTEST_MAIN(TestTVelkinTTRS)
#include "tst_TVelkinTTRS.moc"
