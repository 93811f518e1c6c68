// Connect and Disconnect on the window against the stand-in server: the shared
// connection, the database list, the optional TTRS connection, the time-out
// applied to every data object, and the boxes the operator sees when any of it
// fails.
#include "WindowTestSupport.h"
#include "app/DataObjects.h"
#include "app/GridFactory.h"
#include "app/Unit1.h"
#include "data/odbc/Error.h"
#include "platform/CodePageConv.h"
#include "platform/Dialogs.h"
#include "platform/tests/EnvironmentGuard.h"
#include "standin/launcher/StandinProcess.h"
#include "ui/Cmn_Modules.h"
#include "ui/ErrorText.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using platform::BoxKind;

namespace {

const QString ConnectFailed = "Microsoft SQL Server connection failed.\r\n";

// A window shown on settings that point at the server, with recorded boxes.
class ConnectFixture {
public:
    ConnectFixture(const std::string& host, int port, const std::string& password = "velkin") {
        settings.writeRegistry(settings.folder());
        settings.writeSettings({host, std::to_string(port), "sa", password, ""});
        window = std::make_unique<TVelkin>();
        window->show();
        dialogs.boxes.clear();
    }
    ~ConnectFixture() { window->close(); }

    template <class T> T* control(const QString& name) { return Control<T>(*window, name); }
    void pressConnect() { control<QPushButton>("btnConnect")->click(); }
    void pressDisconnect() { window->btnDisconnectClick(); }
    QTabWidget* tabs() { return control<QTabWidget>("PageControl1"); }
    bool tabShown(const char* page) {
        return tabs()->isTabVisible(tabs()->indexOf(control<QWidget>(page)));
    }
    template <class T> T& dataObject(const char* name) {
        return DataObject<T>(window->DataObjects(), name);
    }
    bool sharedConnected() {
        return dataObject<ado::TADOConnection>("pubADOConnection").Connected();
    }
    bool ttrsConnected() { return dataObject<ado::TADOConnection>("adocntn_TTRS").Connected(); }

    QStringList listed() { return ItemTexts(*control<QListWidget>("DatabaseList")); }

    platform::RecordingDialogs dialogs;
    SettingsFixture settings;
    std::unique_ptr<TVelkin> window;
};

// A loopback port with nothing listening on it.
int ClosedPort() {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("no free loopback port");
    ::close(probe);
    return ntohs(address.sin_port);
}

} // namespace

class TestTVelkinConnect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectListsDatabasesThenDisconnectResets();
    void sharedConnectionFails_data();
    void sharedConnectionFails();
    void boxesMakeTheConnectionString_data();
    void boxesMakeTheConnectionString();
    void timeoutNotANumberStopsConnect_data();
    void timeoutNotANumberStopsConnect();
    void timeoutReachesEveryAdoComponent();
    void ttrsConnection_data();
    void ttrsConnection();
    void disconnectClosesBothConnections();
    void disconnectClosesTheDataSets_data();
    void disconnectClosesTheDataSets();
    void errorTextKeepsEveryCharacter_data();
    void errorTextKeepsEveryCharacter();
    void firstTabAfterLostConnection_data();
    void firstTabAfterLostConnection();

private:
    std::unique_ptr<standin::StandinProcess> server_;
};

void TestTVelkinConnect::initTestCase() {
    Cmn_Modules::SetDataAccessStartup(&StartDataAccess);
    Cmn_Modules::InitializeDataAccess();
    server_ = std::make_unique<standin::StandinProcess>(std::vector<std::string>{"--seed", "demo"});
}

void TestTVelkinConnect::cleanupTestCase() {
    server_.reset();
}

// Connects with the saved settings, checks the connected state, then disconnects twice to show
// that a second disconnect leaves the same resting state and raises no box.
void TestTVelkinConnect::connectListsDatabasesThenDisconnectResets() {
    ConnectFixture f(server_->host(), server_->port());
    f.pressConnect();

    // A successful connect raises no box at all, not even an informational one.
    QCOMPARE(f.dialogs.boxes.size(), size_t(0));
    QVERIFY(f.sharedConnected());
    QVERIFY(!f.control<QPushButton>("btnConnect")->isEnabled());
    QVERIFY(f.control<QPushButton>("btnDisconnect")->isEnabled());
    QCOMPARE(f.control<QLabel>("lbStatus")->text(), QString("Connected"));
    // The database list comes back in this fixed order, with no row current and none selected.
    QCOMPARE(f.listed(), (QStringList{"master", "PELMAR_GB", "PELMAR_TTRS", "VELKIN_DEMO"}));
    auto* list = f.control<QListWidget>("DatabaseList");
    QCOMPARE(list->currentRow(), -1);
    QVERIFY(list->selectedItems().isEmpty());
    // Listing the databases leaves the scratch dataset closed afterwards.
    QVERIFY(!f.dataObject<db::TDataSet>("tmpADODataSet").Active());
    QCOMPARE(f.window->windowTitle(),
             QString("Velkin(SQL) - %1 : %2").arg(server_->host().c_str()).arg(server_->port()));
    QVERIFY(f.tabShown("DbTable"));
    QVERIFY(f.tabShown("SQLCommand"));
    QVERIFY(!f.tabShown("TTRS"));
    QCOMPARE(f.control<QStackedWidget>("DbNoteBook")->currentWidget()->objectName(),
             QString("DataPage"));
    // The hourglass was shown at least once during the connect and is no longer shown once it
    // returns.
    QVERIFY(f.dialogs.hourglassCount > 0);
    QVERIFY(!f.dialogs.hourglassShown);

    // Disconnect, and again when already disconnected: the same resting state.
    for (int round = 0; round < 2; ++round) {
        // Called through the handler rather than a click: in the second round the button is
        // disabled, and clicking a disabled button would do nothing.
        f.pressDisconnect();
        QVERIFY(!f.sharedConnected());
        QVERIFY(f.control<QPushButton>("btnConnect")->isEnabled());
        QVERIFY(!f.control<QPushButton>("btnDisconnect")->isEnabled());
        QCOMPARE(f.control<QLabel>("lbStatus")->text(), QString("Disconnected"));
        QVERIFY(f.listed().isEmpty());
        QCOMPARE(f.window->windowTitle(), QString("Velkin(SQL)"));
        QVERIFY(!f.tabShown("DbTable"));
        QVERIFY(!f.tabShown("SQLCommand"));
        QVERIFY(!f.tabShown("TTRS"));
    }
    QCOMPARE(f.dialogs.boxes.size(), size_t(0));

    // Connect works again after a disconnect.
    f.pressConnect();
    QVERIFY(f.sharedConnected());
    QCOMPARE(f.listed().size(), 4);
}

// Each row names the cause of the failure and the driver text that is expected to follow
// ConnectFailed in the box.
void TestTVelkinConnect::sharedConnectionFails_data() {
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("driverText");
    // The error's text is every record the driver left, one per line.
    QTest::newRow("login refused") << false << "wrong"
                                   << "[FreeTDS][SQL Server]Login failed for user 'sa'.\n"
                                      "[FreeTDS][SQL Server]Unable to connect to data source";
    // The closed port comes from ClosedPort, so the driver reports that the server is unavailable
    // rather than that the login failed.
    QTest::newRow("nothing listening")
        << true << "velkin"
        << "[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not "
           "exist\n[FreeTDS][SQL Server]Unable to connect to data source";
}

void TestTVelkinConnect::sharedConnectionFails() {
    QFETCH(bool, closedPort);
    QFETCH(QString, password);
    QFETCH(QString, driverText);
    // Only the closed-port row swaps the port; the login-refused row reaches the running server
    // with a wrong password.
    const int port = closedPort ? ClosedPort() : server_->port();
    ConnectFixture f(server_->host(), port, password.toStdString());
    // A 5-second time-out bounds the wait on the failing connect.
    f.control<QLineEdit>("edtTimeout")->setText("5");
    f.pressConnect();

    // A failed connect gives exactly one error box, e.g. "Microsoft SQL Server connection
    // failed.\r\n" followed by the two driver lines joined by '\n', and leaves the window in its
    // disconnected state.
    QCOMPARE(f.dialogs.boxes.size(), size_t(1));
    QCOMPARE(f.dialogs.boxes[0].kind, BoxKind::Error);
    QCOMPARE(f.dialogs.boxes[0].text, ConnectFailed + driverText);
    QVERIFY(!f.sharedConnected());
    QVERIFY(f.control<QPushButton>("btnConnect")->isEnabled());
    QCOMPARE(f.control<QLabel>("lbStatus")->text(), QString("Disconnected"));
    QCOMPARE(f.window->windowTitle(), QString("Velkin(SQL)"));
    QVERIFY(!f.tabShown("DbTable"));
    QVERIFY(f.listed().isEmpty());
    // The hourglass must be cleared on the failure path as well as on success.
    QVERIFY(!f.dialogs.hourglassShown);
}

// Each row gives the four address boxes, the login and the password as typed, and the part of the
// connection string expected after the Data Source item.
void TestTVelkinConnect::boxesMakeTheConnectionString_data() {
    QTest::addColumn<QStringList>("address");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expectedTail");
    QTest::newRow("blanks around the boxes are dropped")
        << QStringList{" 127", "0 ", " 0 ", "1"} << "nobody"
        << "pw"
        << "Initial Catalog=Master;User ID=nobody;Password=pw";
    // Login and password keep their blanks, and a value with blanks is quoted, e.g. " sa " becomes
    // User ID=" sa ".
    QTest::newRow("blanks in login and password stay")
        << QStringList{"127", "0", "0", "1"} << " sa "
        << "p w "
        << "Initial Catalog=Master;User ID=\" sa \";Password=\"p w \"";
}

void TestTVelkinConnect::boxesMakeTheConnectionString() {
    QFETCH(QStringList, address);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, expectedTail);
    // A closed port makes the connect fail after the connection string has been built, so the
    // string can still be read from the shared connection once the single error box has been
    // raised.
    const int port = ClosedPort();
    ConnectFixture f(server_->host(), port);
    for (int part = 0; part < 4; ++part)
        f.control<QLineEdit>(QString("edtSQLIP%1").arg(part + 1))->setText(address[part]);
    // The port box is padded with blanks too; the expected Data Source shows that they are
    // dropped.
    f.control<QLineEdit>("edtSQLPortNo")->setText(QString(" %1 ").arg(port));
    f.control<QLineEdit>("edtSQLLogin")->setText(login);
    f.control<QLineEdit>("edtSQLPassword")->setText(password);
    f.pressConnect();

    QCOMPARE(f.dialogs.boxes.size(), size_t(1));
    const QString expected =
        QString("Provider=SQLOLEDB.1;Persist Security Info=True;Data Source=127.0.0.1,%1;")
            .arg(port) +
        expectedTail;
    QCOMPARE(QString::fromStdU16String(
                 f.dataObject<ado::TADOConnection>("pubADOConnection").ConnectionString()),
             expected);
}

// Unlike the address boxes, the time-out is not trimmed, so "30 " is refused just like letters or
// an empty box.
void TestTVelkinConnect::timeoutNotANumberStopsConnect_data() {
    QTest::addColumn<QString>("timeout");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("blank after digits") << "30 ";
}

void TestTVelkinConnect::timeoutNotANumberStopsConnect() {
    QFETCH(QString, timeout);
    ConnectFixture f(server_->host(), server_->port());
    f.control<QLineEdit>("edtTimeout")->setText(timeout);
    f.pressConnect();

    QCOMPARE(f.dialogs.boxes.size(), size_t(1));
    QCOMPARE(f.dialogs.boxes[0].kind, BoxKind::Error);
    QCOMPARE(f.dialogs.boxes[0].title, QString("Velkin(SQL)"));
    // The box quotes the text exactly as it was typed, e.g. "'30 ' is not a valid integer value.",
    // with the window's title.
    QCOMPARE(f.dialogs.boxes[0].text, "'" + timeout + "' is not a valid integer value.");
    // A count of zero shows that the time-out is read before any connection attempt, and the
    // shared connection keeps its time-out of 15.
    QCOMPARE(f.dialogs.hourglassCount, 0); // no connection attempt
    QVERIFY(!f.sharedConnected());
    QCOMPARE(f.dataObject<ado::TADOConnection>("pubADOConnection").ConnectionTimeout(), 15);
    QCOMPARE(f.control<QLabel>("lbStatus")->text(), QString("Disconnected"));
    QVERIFY(f.control<QPushButton>("btnConnect")->isEnabled());
    QVERIFY(!f.tabShown("DbTable"));
}

// The test expects the text "$B" to be accepted as a number, and expects 11 to reach both
// connections, four datasets and the command.
void TestTVelkinConnect::timeoutReachesEveryAdoComponent() {
    ConnectFixture f(server_->host(), server_->port());
    f.control<QLineEdit>("edtTimeout")->setText("$B");
    f.pressConnect();
    QVERIFY(f.sharedConnected());

    for (const char* name : {"pubADOConnection", "adocntn_TTRS"})
        QCOMPARE(f.dataObject<ado::TADOConnection>(name).ConnectionTimeout(), 11);
    for (const char* name :
         {"tmpADODataSet", "ResultADODataSet", "browTntADOTableLX", "adods_TTRS"})
        QCOMPARE(f.dataObject<db::TCustomADODataSet>(name).CommandTimeout(), 11);
    // On the command, CommandTimeout is read as a field, whereas the datasets expose it through a
    // call.
    QCOMPARE(f.dataObject<ado::TADOCommand>("ADOCommand1").CommandTimeout, 11);

    // The data objects are held in one fixed order, the order the time-out walks.
    QStringList order;
    // The data sources appear in this list but carry no time-out, so none is checked above.
    for (db::TComponent* component : f.window->DataObjects().Components())
        order << QString::fromStdString(component->Name());
    QCOMPARE(order,
             (QStringList{"pubADOConnection", "adocntn_TTRS", "tmpADODataSet", "ResultADODataSet",
                          "ResultDataSource", "ADOCommand1", "browTntADOTableLX", "browDataSource",
                          "adods_TTRS", "dsrc_TTRS"}));
}

// Each row gives the database name typed in the TTRS box, the text the box shows after connecting,
// and whether the TTRS connection opens.
void TestTVelkinConnect::ttrsConnection_data() {
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("nameAfter");
    QTest::addColumn<bool>("ttrsOpen");
    QTest::newRow("empty name becomes the default") << ""
                                                    << "PELMAR_TTRS" << true;
    QTest::newRow("blank name becomes the default") << "   "
                                                    << "PELMAR_TTRS" << true;
    QTest::newRow("named database") << "PELMAR_GB"
                                    << "PELMAR_GB" << true;
    QTest::newRow("database that does not exist") << "NO_SUCH_DB"
                                                  << "NO_SUCH_DB" << false;
}

// With the TTRS box checked, Connect also opens the TTRS connection, and the shared connection
// stays up whether or not that second connection opens.
void TestTVelkinConnect::ttrsConnection() {
    QFETCH(QString, typedName);
    QFETCH(QString, nameAfter);
    QFETCH(bool, ttrsOpen);
    ConnectFixture f(server_->host(), server_->port());
    f.control<QCheckBox>("chkbox_TTRS")->setChecked(true);
    f.control<QLineEdit>("edt_TTRSDB")->setText(typedName);
    f.pressConnect();

    // An empty or all-blank name is replaced in the box by PELMAR_TTRS; any other name is left as
    // it was typed.
    QCOMPARE(f.control<QLineEdit>("edt_TTRSDB")->text(), nameAfter);
    QCOMPARE(f.ttrsConnected(), ttrsOpen);
    QVERIFY(f.sharedConnected());
    QCOMPARE(f.control<QLabel>("lbStatus")->text(), QString("Connected"));
    QCOMPARE(f.tabShown("TTRS"), ttrsOpen);
    QVERIFY(f.tabShown("DbTable"));
    QVERIFY(f.tabShown("SQLCommand"));
    QCOMPARE(f.window->windowTitle(),
             QString("Velkin(SQL) - %1 : %2").arg(server_->host().c_str()).arg(server_->port()));
    if (ttrsOpen) {
        QCOMPARE(f.dialogs.boxes.size(), size_t(0));
        return;
    }
    // A TTRS failure gives two boxes in order: the connection error with the driver records, then
    // a plain notice with fixed text.
    QCOMPARE(f.dialogs.boxes.size(), size_t(2));
    QCOMPARE(f.dialogs.boxes[0].kind, BoxKind::Error);
    QCOMPARE(f.dialogs.boxes[0].text,
             ConnectFailed + "[FreeTDS][SQL Server]Login failed for user 'sa'.\n"
                             "[FreeTDS][SQL Server]Cannot open database \"NO_SUCH_DB\" requested "
                             "by the login. The login failed.\n"
                             "[FreeTDS][SQL Server]Unable to connect to data source");
    QCOMPARE(f.dialogs.boxes[1].kind, BoxKind::Plain);
    QCOMPARE(f.dialogs.boxes[1].text, QString("Unable to connect PELMAR_TTRS database"));
}

// Both connections must close when the window closes, with no box raised on the way.
void TestTVelkinConnect::disconnectClosesBothConnections() {
    ConnectFixture f(server_->host(), server_->port());
    f.control<QCheckBox>("chkbox_TTRS")->setChecked(true);
    f.pressConnect();
    QVERIFY(f.ttrsConnected());
    QVERIFY(f.tabShown("TTRS"));

    f.window->close(); // closing the window disconnects
    QVERIFY(!f.sharedConnected());
    QVERIFY(!f.ttrsConnected());
    QCOMPARE(f.control<QLabel>("lbStatus")->text(), QString("Disconnected"));
    QVERIFY(!f.tabShown("TTRS"));
    QCOMPARE(f.dialogs.boxes.size(), size_t(0));
}

// Each row pairs a dataset with the grid that shows it.
void TestTVelkinConnect::disconnectClosesTheDataSets_data() {
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<QString>("grid");
    QTest::newRow("browse table") << "browTntADOTableLX"
                                  << "browDBGrid";
    QTest::newRow("TTRS query") << "adods_TTRS"
                                << "DBGrid1";
    QTest::newRow("console result") << "ResultADODataSet"
                                    << "SQLResultDBGrid";
}

// As closing a connection does in the dataset framework: what used it closes, and
// its grid shows nothing (no titles, one empty cell), however often it is done.
void TestTVelkinConnect::disconnectClosesTheDataSets() {
    QFETCH(QString, dataSet);
    QFETCH(QString, grid);
    ConnectFixture f(server_->host(), server_->port());
    f.control<QCheckBox>("chkbox_TTRS")->setChecked(true);
    auto* shown = f.control<DataGrid>(grid);
    auto& data = f.dataObject<db::TDataSet>(qPrintable(dataSet));
    for (int round = 0; round < 2; ++round) {
        f.pressConnect();
        QVERIFY(f.ttrsConnected());
        // The three datasets are opened in turn: the browse table by picking a database and then a
        // table, the console result by a Search, and the TTRS query by Refresh on its tab.
        ClickItem(*f.window, "DatabaseList", "VELKIN_DEMO");
        ClickItem(*f.window, "TableList", "Customers");
        RunConsole(*f.window, "btnSearch", "SELECT CustomerID, Name FROM Customers");
        f.tabs()->setCurrentWidget(f.control<QWidget>("TTRS"));
        f.control<QPushButton>("btnRefresh")->click();
        QVERIFY(data.Active());
        QVERIFY(shown->ColumnCount() > 0);
        // More than one row shows that real data is displayed, as opposed to the single empty cell
        // of a cleared grid.
        QVERIFY(shown->model()->rowCount() > 1);

        // Clicked here, because the button is enabled while connected.
        f.control<QPushButton>("btnDisconnect")->click();
        QVERIFY(!f.sharedConnected());
        QVERIFY(!data.Active());
        QCOMPARE(shown->ColumnCount(), 0);
        // A cleared grid keeps a model of exactly one row and one column whose cell holds no
        // value.
        QCOMPARE(shown->model()->rowCount(), 1);
        QCOMPARE(shown->model()->columnCount(), 1);
        QCOMPARE(shown->model()->data(shown->model()->index(0, 0), Qt::DisplayRole), QVariant());
        QCOMPARE(f.dialogs.boxes.size(), size_t(0));
    }
}

// Each row gives the path an error takes (a driver error, a dataset error or any other exception)
// and a message holding characters that test the conversion.
void TestTVelkinConnect::errorTextKeepsEveryCharacter_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("driver error holding Chinese")
        << "driver" << QString::fromUtf8("[FreeTDS][SQL Server]Invalid object name '客戶資料'.");
    QTest::newRow("driver error in the code page")
        << "driver" << QString::fromUtf8("[FreeTDS][SQL Server]Login failed for user 'José'.");
    QTest::newRow("dataset error") << "dataset"
                                   << "browTntADOTableLX: Cannot perform this operation on a "
                                      "closed dataset";
    QTest::newRow("other error in the code page") << "other" << QString::fromUtf8("Café closed");
}

// On a Western system (ANSI code page 1252), whichever path an error takes to the
// standard error box, the box shows every character of its message.
void TestTVelkinConnect::errorTextKeepsEveryCharacter() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // The guard puts the environment back when the test ends, so the locale set here does not
    // reach other tests.
    platform::testing::EnvironmentGuard environment;
    environment.set("VELKIN_SYSTEM_LOCALE", "en_US");
    // This confirms that the locale variable really selects the expected ANSI code page before
    // anything is raised.
    QCOMPARE(platform::GetACP(), platform::CodePage(1252));
    // A driver error carries its message in UTF-16 together with a state code, while dataset and
    // other errors carry it as ANSI bytes produced by WideToAnsi.
    auto raise = [&] {
        if (kind == "driver")
            throw odbc::Error("42S02", message.toStdU16String());
        if (kind == "dataset")
            throw db::EDatabaseError(platform::WideToAnsi(message.toStdU16String()));
        throw std::runtime_error(platform::WideToAnsi(message.toStdU16String()));
    };
    // Both boxes are expected to show the standard error text built from the original message.
    const QString shown = platform::StandardErrorText(message);

    ConnectFixture f(server_->host(), server_->port());
    // A handler's error.
    f.window->Guarded(raise);
    // A grid's error, by its default report.
    try {
        raise();
    } catch (const std::exception& error) {
        // The grid's default error report raises the second box.
        f.control<DataGrid>("browDBGrid")->OnError(error);
        // ErrorText gives back the original message from any of the three kinds, including those
        // carried as ANSI.
        QCOMPARE(ErrorText(error), message);
    }
    // One box from the handler and one from the grid, both error boxes with the window's title and
    // identical text.
    QCOMPARE(f.dialogs.boxes.size(), size_t(2));
    for (const auto& box : f.dialogs.boxes) {
        QCOMPARE(box.kind, BoxKind::Error);
        QCOMPARE(box.title, QString("Velkin(SQL)"));
        QCOMPARE(box.text, shown);
    }
}

// Each row says whether the shared connection is closed behind the window's back and which status
// the window should show afterwards.
void TestTVelkinConnect::firstTabAfterLostConnection_data() {
    QTest::addColumn<bool>("lost");
    QTest::addColumn<QString>("status");
    QTest::newRow("still connected: nothing changes") << false << "Connected";
    QTest::newRow("connection lost: back to disconnected") << true << "Disconnected";
}

// Switching back to the first tab makes the window notice a connection that has been lost and
// reset itself to the disconnected state; while still connected, nothing changes.
void TestTVelkinConnect::firstTabAfterLostConnection() {
    QFETCH(bool, lost);
    QFETCH(QString, status);
    ConnectFixture f(server_->host(), server_->port());
    f.pressConnect();
    f.tabs()->setCurrentWidget(f.control<QWidget>("DbTable"));
    if (lost)
        f.dataObject<ado::TADOConnection>("pubADOConnection").Close();
    f.tabs()->setCurrentIndex(0);

    QCOMPARE(f.control<QLabel>("lbStatus")->text(), status);
    QCOMPARE(f.tabShown("DbTable"), !lost);
    QCOMPARE(f.listed().isEmpty(), lost);
    QCOMPARE(f.control<QPushButton>("btnConnect")->isEnabled(), lost);
}

QTEST_MAIN(TestTVelkinConnect)
#include "tst_TVelkinConnect.moc"
