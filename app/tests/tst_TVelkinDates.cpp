// Dates typed into the browse grid as the operator types them, on a Western, a
// Traditional and a Simplified Chinese system: a date a calendar has and a time
// within the day are posted and read back exactly (the edges of SQL Server's
// datetime among them); every impossible date or time is refused with
// "'<text>' is not a valid date and time." and nothing reaches the server.
#include "WindowTestSupport.h"
#include "app/DataObjects.h"
#include "app/GridFactory.h"
#include "app/Unit1.h"
#include "data/ado/Connection.h"
#include "data/ado/Recordset.h"
#include "platform/Dialogs.h"
#include "standin/launcher/StandinProcess.h"
#include "ui/Cmn_Modules.h"
#include "ui/QXGridUnit.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

namespace {

struct Locale {
    const char* name;
    platform::CodePage codePage;
};
const Locale kLocales[] = {{"en_US", 1252}, {"zh_TW", 950}, {"zh_CN", 936}};

struct Case {
    const char* name;
    const char* typed;
    const char* stored; ///< as the server gives it back; null: refused
};
const Case kCases[] = {
    {"leap day", "2024-02-29", "2024-02-29 00:00:00"},
    {"first datetime day", "1753-01-01", "1753-01-01 00:00:00"},
    {"last datetime tick", "9999-12-31 23:59:59.997", "9999-12-31 23:59:59.997"},
    {"31 February", "2024-02-31 10:00:00", nullptr},
    {"29 February of a common year", "2023-02-29", nullptr},
    {"negative hour", "2024-01-01 -1:00:00", nullptr},
    {"hour 24", "2024-01-01 24:00:00", nullptr},
    {"31 April", "2024-04-31 08:00", nullptr},
};

/// The Created value of customer `id` as the server holds it, read over a
/// connection of its own.
QString StoredCreated(const standin::StandinProcess& server, int id) {
    ado::TADOConnection connection;
    const std::string port = std::to_string(server.port());
    connection.setConnectionString(u"Provider=SQLOLEDB.1;Data Source=127.0.0.1," +
                                   std::u16string(port.begin(), port.end()) +
                                   u";Initial Catalog=VELKIN_DEMO;User ID=sa;Password=velkin");
    connection.Open();
    auto rows = connection.Execute(u"SELECT Created FROM Customers WHERE CustomerID = " +
                                   QString::number(id).toStdU16String());
    const ado::Variant v = rows->Fields(0).Value();
    if (!v.is<ado::DateTime>())
        return "<not a date>";
    const ado::DateTime& d = v.get<ado::DateTime>();
    QString text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                                     d.hour, d.minute, d.second);
    if (d.millisecond)
        text += QString::asprintf(".%03d", d.millisecond);
    return text;
}

} // namespace

class TestTVelkinDates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        Cmn_Modules::SetDataAccessStartup(&StartDataAccess);
        Cmn_Modules::InitializeDataAccess();
        server_ =
            std::make_unique<standin::StandinProcess>(std::vector<std::string>{"--seed", "demo"});
    }
    void cleanupTestCase() {
        server_.reset();
        qunsetenv("VELKIN_SYSTEM_LOCALE");
    }

    void typedIntoTheGrid_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        for (const Locale& l : kLocales)
            for (const Case& c : kCases)
                QTest::addRow("%s, %s", l.name, c.name)
                    << l.name << int(l.codePage) << c.typed
                    << (c.stored ? QString(c.stored) : QString());
    }
    void typedIntoTheGrid() {
        QFETCH(QString, locale);
        QFETCH(int, codePage);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        qputenv("VELKIN_SYSTEM_LOCALE", locale.toLatin1());
        QXGrid::SetGridUnitForTesting(static_cast<platform::CodePage>(codePage), false);

        platform::RecordingDialogs dialogs;
        SettingsFixture settings;
        settings.writeRegistry(settings.folder());
        settings.writeSettings(
            {server_->host(), std::to_string(server_->port()), "sa", "velkin", ""});
        TVelkin window;
        window.show();
        Control<QPushButton>(window, "btnConnect")->click();
        ClickItem(window, "DatabaseList", "VELKIN_DEMO");
        ClickItem(window, "TableList", "Customers");
        QCoreApplication::processEvents();
        QVERIFY(dialogs.boxes.empty());
        db::TDataSet& browse = DataObject<db::TDataSet>(window.DataObjects(), "browTntADOTableLX");
        // Each row its own customer: a refused value must leave that one untouched.
        const int row = rowsTried_++ % 30;
        QVERIFY(browse.Locate("CustomerID", db::Variant(int64_t{row + 1}), {}));
        const QString before = StoredCreated(*server_, row + 1);

        auto* grid = Control<DataGrid>(window, "browDBGrid");
        grid->SetSelectedField(browse.FieldByName("Created"));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (!e->isHidden())
                editor = e;
        QVERIFY(editor);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();

        if (stored.isEmpty()) {
            QCOMPARE(dialogs.boxes.size(), size_t(1));
            QCOMPARE(dialogs.boxes[0].text, "'" + typed + "' is not a valid date and time.");
            QCOMPARE(StoredCreated(*server_, row + 1), before);
        } else {
            QVERIFY2(dialogs.boxes.empty(),
                     qPrintable(dialogs.boxes.empty() ? QString() : dialogs.boxes[0].text));
            QCOMPARE(StoredCreated(*server_, row + 1), stored);
        }
        if (browse.State() != db::dsBrowse)
            browse.Cancel();
        window.close();
    }

private:
    std::unique_ptr<standin::StandinProcess> server_;
    int rowsTried_ = 0;
};

QTEST_MAIN(TestTVelkinDates)
#include "tst_TVelkinDates.moc"
