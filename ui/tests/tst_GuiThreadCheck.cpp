// Widgets are touched only on the GUI thread: in debug and sanitizer builds the
// places where a worker's hand-off returns to the window (a server wait, a
// grid's data link, the error report) stop the program, naming the place, when
// they are reached from another thread; on the GUI thread they say nothing.
// Each case runs in a child process of this program, which must die.
#include "tst_QXGridDataSet.h"

#include "data/db/DataSource.h"
#include "platform/Dialogs.h"
#include "ui/ErrorText.h"
#include "ui/GuiThread.h"
#include "ui/ServerWait.h"

#include <QProcess>
#include <QTest>

#include <stdexcept>
#include <thread>

using db::Variant;
using gridtest::GridDataSet;

namespace {

const char* const ChildVariable = "VELKIN_OFF_THREAD_CASE";

/// Touches the window side at `place` from the calling thread.
void Touch(const QString& place) {
    if (place == "server wait") {
        ServerWait wait("Touching");
    } else if (place == "grid link") {
        static GridDataSet ds({{"ID", db::ftInteger}}, {{Variant(1)}, {Variant(2)}});
        static db::TDataSource source;
        static TQXDBGrid* grid = nullptr;
        if (!grid) {
            ds.Open();
            source.SetDataSet(&ds);
            grid = new TQXDBGrid;
            grid->SetDataSource(&source);
        }
        ds.Next(); // a dataset event reaches the grid through its link
    } else if (place == "error report") {
        ShowErrorBox("Velkin(SQL)", std::runtime_error("Row is locked"));
    }
}

} // namespace

class tst_GuiThreadCheck : public QObject {
    Q_OBJECT

private slots:
    void offTheGuiThreadStops_data();
    void offTheGuiThreadStops();
};

void tst_GuiThreadCheck::offTheGuiThreadStops_data() {
    QTest::addColumn<QString>("place");
    QTest::newRow("server wait") << "server wait";
    QTest::newRow("grid link") << "grid link";
    QTest::newRow("error report") << "error report";
}

void tst_GuiThreadCheck::offTheGuiThreadStops() {
    QFETCH(QString, place);
    if (qEnvironmentVariableIsSet(ChildVariable)) {
        // The child: once on the GUI thread (nothing happens), then from a worker.
        if (place != qEnvironmentVariable(ChildVariable))
            return;
        platform::RecordingDialogs dialogs;
        Touch(place);
        std::thread worker([&] { Touch(place); });
        worker.join();
        return;
    }
#if !defined(VELKIN_CHECK_GUI_THREAD)
    QSKIP("the check is made in debug and sanitizer builds only");
#endif
    QVERIFY(ui::OnGuiThread());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildVariable, place);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"offTheGuiThreadStops:" + QString(QTest::currentDataTag())});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardError() + child.readAllStandardOutput();
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0,
             output.constData());
    QVERIFY2(output.contains("off the GUI thread"), output.constData());
}

QTEST_MAIN(tst_GuiThreadCheck)
#include "tst_GuiThreadCheck.moc"
