// What the operator does on the window before any data arrives: typing into the
// address boxes and the TTRS filters, the TTRS tab's check boxes and table pick,
// and the controls' part of Disconnect from each of its three triggers.
#include "WindowTestSupport.h"
#include "app/Unit1.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

// Each private slot is one test, and QtTest runs init before it and cleanup after it, so every
// test and every data row gets a fresh window. A slot ending in _data fills the rows that the slot
// of the same name without the suffix reads with QFETCH.
class TestTVelkinInput : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addressEntry_data();
    void addressEntry();
    void fullBoxWithCaretInsideKeepsFocus();
    void passwordShowsStars();
    void pasteIntoAddressBox_data();
    void pasteIntoAddressBox();
    void ttrsKeyRules_data();
    void ttrsKeyRules();
    void connectTTRSCheckBoxFlipsGroup();
    void readOnlySetsAllSixGrids();
    void pickingCustomTableShowsSixthPage();
    void ttrsTabNeedsTTRSConnection();
    void enterPressesRefreshOnlyOnTTRSDataPage_data();
    void enterPressesRefreshOnlyOnTTRSDataPage();
    void disconnectResetsControls_data();
    void disconnectResetsControls();

private:
    // Settings that leave every box empty: no settings file.
    std::unique_ptr<SettingsFixture> settings_;
    std::unique_ptr<platform::RecordingDialogs> dialogs_;
    std::unique_ptr<TVelkin> window_;
};

void TestTVelkinInput::init() {
    // The recorder is made before the window and reset after it. Any message box the window shows
    // while it is built or torn down therefore lands in the same boxes list that cleanup checks.
    dialogs_ = std::make_unique<platform::RecordingDialogs>();
    settings_ = std::make_unique<SettingsFixture>();
    // The registry is pointed at an empty folder, so every box starts blank. The rows below rely
    // on that when they expect "" in the boxes nobody typed into.
    settings_->writeRegistry(settings_->folder());
    window_ = std::make_unique<TVelkin>();
    window_->show();
    // Key clicks follow QApplication::focusWidget. Without an active window, setFocus leaves no
    // focus widget, and addressEntry would have nowhere to send its keys.
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestTVelkinInput::cleanup() {
    // Every test must finish without any message box shown. A dialog the window raised
    // unexpectedly fails the test here.
    QVERIFY(dialogs_->boxes.empty());
    // The window goes first, so it is destroyed while its settings folder and the dialog recorder
    // still exist.
    window_.reset();
    settings_.reset();
    dialogs_.reset();
}

void TestTVelkinInput::addressEntry_data() {
    QTest::addColumn<QString>("startBox");
    QTest::addColumn<QString>("typed"); // "\b" is backspace
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("focus");
    // "1234" into box 1: three digits fill it and focus jumps to box 2, where the "4" lands,
    // leaving {"123", "4", "", ""}.
    QTest::newRow("third digit moves on")
        << "edtSQLIP1"
        << "1234" << QStringList{"123", "4", "", ""} << "edtSQLIP2";
    // None of 'a', '.', ' ' or 'x' is taken, so only "12" remains. The box never reaches three
    // digits, so focus stays.
    QTest::newRow("letters dots and blanks ignored")
        << "edtSQLIP1"
        << "1a.2 x" << QStringList{"12", "", "", ""} << "edtSQLIP1";
    // The backspace removes the "2", then "5" is added, giving "15".
    QTest::newRow("backspace works") << "edtSQLIP1"
                                     << "12\b5" << QStringList{"15", "", "", ""} << "edtSQLIP1";
    QTest::newRow("whole address")
        << "edtSQLIP1"
        << "192168000010" << QStringList{"192", "168", "000", "010"} << "edtSQLIP4";
    // Box 4 has no box after it, so the three-digit limit simply refuses the "4" and "5".
    QTest::newRow("fourth box keeps focus and limit")
        << "edtSQLIP4"
        << "12345" << QStringList{"", "", "", "123"} << "edtSQLIP4";
    QTest::newRow("third box moves to fourth")
        << "edtSQLIP3"
        << "255" << QStringList{"", "", "255", ""} << "edtSQLIP4";
}

void TestTVelkinInput::addressEntry() {
    QFETCH(QString, startBox);
    QFETCH(QString, typed);
    QFETCH(QStringList, boxes);
    QFETCH(QString, focus);
    Control<QLineEdit>(*window_, startBox)->setFocus();
    // Each key goes to whatever has focus at that moment, so a jump in the middle of the string
    // sends the remaining keys to the next box, as a user's typing would.
    for (QChar c : typed)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QStringList texts;
    // All four boxes are collected in order, so a digit landing in the wrong box shows up as a
    // mismatch.
    for (int part = 1; part <= 4; ++part)
        texts << Control<QLineEdit>(*window_, QString("edtSQLIP%1").arg(part))->text();
    QCOMPARE(texts, boxes);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

// Home puts the caret before "12", so the third digit makes "312". The box is full, but the caret
// is not at its end, and focus must not jump away from the user's edit.
void TestTVelkinInput::fullBoxWithCaretInsideKeepsFocus() {
    auto* box = Control<QLineEdit>(*window_, "edtSQLIP1");
    box->setFocus();
    QTest::keyClicks(box, "12");
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, '3');
    QCOMPARE(box->text(), QString("312"));
    QCOMPARE(QApplication::focusWidget(), box);
}

void TestTVelkinInput::passwordShowsStars() {
    auto* password = Control<QLineEdit>(*window_, "edtSQLPassword");
    QTest::keyClicks(password, "pw 1");
    QCOMPARE(password->text(), QString("pw 1"));
    // The echo shows one star per character, the space included: four characters give "****".
    QCOMPARE(password->displayText(), QString("****"));
}

void TestTVelkinInput::pasteIntoAddressBox_data() {
    QTest::addColumn<QString>("before"); // set by the program, as the settings are
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::newRow("fits") << ""
                          << "12"
                          << "12";
    QTest::newRow("beyond the limit is refused") << "1"
                                                 << "234"
                                                 << "1";
    QTest::newRow("letters become upper case") << ""
                                               << "ab"
                                               << "AB";
}

// setText fills the box the way the program fills it from settings, without keystrokes. paste()
// then goes through the box's own rules.
void TestTVelkinInput::pasteIntoAddressBox() {
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    auto* box = Control<QLineEdit>(*window_, "edtSQLIP4");
    box->setText(before);
    QApplication::clipboard()->setText(pasted);
    box->paste();
    // "1" plus "234" would be four characters, one over the limit of three. The whole paste is
    // refused rather than cut, so "1" is left.
    QCOMPARE(box->text(), after);
}

void TestTVelkinInput::ttrsKeyRules_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("digit rule drops letters") << "TTRS_dm_SSeqNo"
                                              << "1a2-3 "
                                              << "123";
    QTest::newRow("digit rule keeps backspace") << "TTRS_dm_SSeqNo"
                                                << "12\b3"
                                                << "13";
    QTest::newRow("digit rule on LstVersion") << "TTRS_lc_LstVersion"
                                              << "x9"
                                              << "9";
    QTest::newRow("digit rule on master SSeqNo") << "TTRS_mt_SSeqNo"
                                                 << "7q"
                                                 << "7";
    QTest::newRow("upper-case rule") << "TTRSGen_UTR"
                                     << "abc"
                                     << "ABC";
    QTest::newRow("upper-case rule leaves the rest") << "TTRSGen_ProcessorEDI"
                                                     << "a1-b_"
                                                     << "A1-B_";
    // Two rules meet here: upper case and a one-character limit. "ab" becomes "A", and the "b" is
    // refused.
    QTest::newRow("upper-case with one character") << "TTRS_dm_BoxType"
                                                   << "ab"
                                                   << "A";
    QTest::newRow("CanSign takes one") << "TTRS_dm_CanSign"
                                       << "yn"
                                       << "Y";
    QTest::newRow("LstDoc BoxType takes one") << "TTRS_ld_BoxType"
                                              << "io"
                                              << "I";
    QTest::newRow("no rule") << "TTRS_ld_ReferenceNo"
                             << "ab-1"
                             << "ab-1";
}

void TestTVelkinInput::ttrsKeyRules() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    auto* edit = Control<QLineEdit>(*window_, box);
    // Keys go straight to this box rather than following focus, since none of these boxes hands
    // focus on.
    for (QChar c : typed)
        QTest::keyClick(edit, c.toLatin1());
    QCOMPARE(edit->text(), shown);
}

// The group, the name box and the label are enabled only while the check box is unchecked. It
// starts unchecked, so three clicks run checked, unchecked, checked. The check box itself stays
// enabled, so it can always be clicked back.
void TestTVelkinInput::connectTTRSCheckBoxFlipsGroup() {
    auto* check = Control<QCheckBox>(*window_, "chkbox_TTRS");
    auto* group = Control<QGroupBox>(*window_, "GrpBox_TTRS");
    auto* name = Control<QLineEdit>(*window_, "edt_TTRSDB");
    auto* label = Control<QLabel>(*window_, "lbl_TTRSDB");
    for (bool enabledAfter : {false, true, false}) {
        check->click();
        QCOMPARE(group->isEnabled(), enabledAfter);
        QCOMPARE(name->isEnabled(), enabledAfter);
        QCOMPARE(label->isEnabled(), enabledAfter);
        QVERIFY(check->isEnabled());
    }
    QVERIFY(check->isChecked());
}

void TestTVelkinInput::readOnlySetsAllSixGrids() {
    auto* readOnly = Control<QCheckBox>(*window_, "chkbox_ReadOnly");
    // Checking sets all six DBGrid1 to DBGrid6 read-only, and unchecking clears it again. The
    // browse grid is not among them and stays writable.
    for (bool checked : {true, false}) {
        readOnly->click();
        QCOMPARE(readOnly->isChecked(), checked);
        for (int i = 1; i <= 6; ++i)
            QCOMPARE(IsGridReadOnly(Control<DataGrid>(*window_, QString("DBGrid%1").arg(i))),
                     checked);
    }
    QVERIFY(!IsGridReadOnly(Control<DataGrid>(*window_, "browDBGrid")));
}

void TestTVelkinInput::pickingCustomTableShowsSixthPage() {
    auto* inner = Control<QTabWidget>(*window_, "PageControl_TTRS_Table");
    auto* tables = Control<QComboBox>(*window_, "ComboBox1");
    QCOMPARE(inner->currentIndex(), 0);
    tables->setCurrentIndex(tables->findText("T_RRMas"));
    // setCurrentIndex alone does not emit activated. The signal is emitted by hand so the window
    // reacts as it would to the operator's pick.
    emit tables->activated(tables->currentIndex());
    QCOMPARE(inner->currentWidget()->objectName(), QString("ts_custom"));
    // Index 5 is the sixth page, and its tab takes the name of the table picked.
    QCOMPARE(inner->tabText(5), QString("T_RRMas"));
}

void TestTVelkinInput::ttrsTabNeedsTTRSConnection() {
    auto* tabs = Control<QTabWidget>(*window_, "PageControl1");
    // One click leaves the check box checked. With it checked, ShowDataTabs(true) shows tabs 1 and
    // 2 but keeps the TTRS tab 3 hidden.
    Control<QCheckBox>(*window_, "chkbox_TTRS")->click();
    // invokeMethod finds ShowDataTabs by name, so it returns false, failing the test, if that name
    // is not a slot or invokable on the window.
    QVERIFY(QMetaObject::invokeMethod(window_.get(), "ShowDataTabs", Q_ARG(bool, true)));
    QVERIFY(tabs->isTabVisible(1));
    QVERIFY(tabs->isTabVisible(2));
    QVERIFY(!tabs->isTabVisible(3));
}

void TestTVelkinInput::enterPressesRefreshOnlyOnTTRSDataPage_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("refreshes");
    // Return and keypad Enter both count as one Refresh click on tab 3. On tab 0 the same key
    // clicks nothing.
    QTest::newRow("Return in a TTRS filter") << 3 << "TTRSGen_UTR" << int(Qt::Key_Return) << 1;
    QTest::newRow("Enter in a TTRS filter") << 3 << "TTRS_dm_SSeqNo" << int(Qt::Key_Enter) << 1;
    QTest::newRow("Return on the SQL Server tab") << 0 << "edtRegistry" << int(Qt::Key_Return) << 0;
}

void TestTVelkinInput::enterPressesRefreshOnlyOnTTRSDataPage() {
    QFETCH(int, tab);
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(int, refreshes);
    auto* tabs = Control<QTabWidget>(*window_, "PageControl1");
    // Without a TTRS connection tab 3 stays hidden, so it is shown by hand before it can be made
    // current.
    tabs->setTabVisible(3, true);
    tabs->setCurrentIndex(tab);
    QSignalSpy clicks(Control<QPushButton>(*window_, "btnRefresh"), &QPushButton::clicked);
    auto* edit = Control<QLineEdit>(*window_, box);
    edit->setFocus();
    // The key is kept as an int in the row and cast back to Qt::Key for the click.
    QTest::keyClick(edit, Qt::Key(key));
    QCOMPARE(int(clicks.count()), refreshes);
}

void TestTVelkinInput::disconnectResetsControls_data() {
    QTest::addColumn<QString>("trigger");
    // "twice" checks that a second Disconnect on a window already disconnected ends in the same
    // state.
    QTest::newRow("Disconnect button") << "button";
    QTest::newRow("back to first tab while not connected") << "first tab";
    QTest::newRow("closing the window") << "close";
    QTest::newRow("twice in a row") << "twice";
}

void TestTVelkinInput::disconnectResetsControls() {
    QFETCH(QString, trigger);
    TVelkin& window = *window_;
    auto* tabs = Control<QTabWidget>(window, "PageControl1");
    auto* connectButton = Control<QPushButton>(window, "btnConnect");
    auto* disconnectButton = Control<QPushButton>(window, "btnDisconnect");
    auto* status = Control<QLabel>(window, "lbStatus");
    auto* databases = Control<QListWidget>(window, "DatabaseList");
    auto* tablesList = Control<QListWidget>(window, "TableList");
    auto* database = Control<QLabel>(window, "Label9");
    auto* records = Control<QLabel>(window, "lbRecordNum1");

    // The look of a connected window.
    connectButton->setEnabled(false);
    // The window is given the look of a connected window by hand, so Disconnect can be checked
    // without a server.
    disconnectButton->setEnabled(true);
    status->setText("Connected");
    databases->addItems({"master", "PELMAR_TTRS"});
    tablesList->addItem("T_DOCMAS");
    database->setText("PELMAR_TTRS");
    records->setText("12");
    window.setWindowTitle("Velkin(SQL) - 10.0.0.5 : 1500");
    QVERIFY(QMetaObject::invokeMethod(&window, "ShowDataTabs", Q_ARG(bool, true)));
    tabs->setCurrentIndex(2);
    // Choosing a data tab changes nothing but the page.
    QCOMPARE(status->text(), QString("Connected"));

    if (trigger == "button") {
        disconnectButton->click();
    } else if (trigger == "first tab") {
        // Returning to tab 0 is one of the three ways Disconnect is triggered.
        tabs->setCurrentIndex(0);
    } else if (trigger == "close") {
        window.close();
    } else {
        // The slot is called directly twice, so the second call runs on controls the first has
        // already reset.
        window.btnDisconnectClick();
        window.btnDisconnectClick();
    }
    // The tab change's Disconnect runs once the change is handled.
    SettleHandlers(window);

    QVERIFY(connectButton->isEnabled());
    QVERIFY(!disconnectButton->isEnabled());
    QCOMPARE(status->text(), QString("Disconnected"));
    QCOMPARE(databases->count(), 0);
    QCOMPARE(tablesList->count(), 0);
    // The database label falls back to "Master" and the record count to "na".
    QCOMPARE(database->text(), QString("Master"));
    QCOMPARE(records->text(), QString("na"));
    // The " - host : port" suffix is removed from the title.
    QCOMPARE(window.windowTitle(), QString("Velkin(SQL)"));
    // Tab 0 is skipped: it stays visible and current, and every data tab after it is hidden.
    for (int i = 1; i < tabs->count(); ++i)
        QVERIFY(!tabs->isTabVisible(i));
    QCOMPARE(tabs->currentIndex(), 0);
}

// QTEST_MAIN builds the QApplication that the widgets need and runs every slot, each once per data
// row.
QTEST_MAIN(TestTVelkinInput)
#include "tst_TVelkinInput.moc"
