// Opening a big table of the stand-in the way the operator does (Connect, a
// click on the database, a click on the table) into the browse grid, against
// draining the same rows with a bare ODBC loop in the same run. The rows after
// the first screen arrive in the background, so there are two moments: the
// first painted screen after the click (against the bare loop's first 100
// rows), and the last row in (against the whole bare loop), with the screen
// repainted while the rows arrive. Also the memory the open table takes per
// row and the repaint while paging through it. Each side keeps the best of
// VELKIN_BENCH_ROUNDS rounds (5 unless set); each round opens a new window.
//
// The million-row table comes from the stand-in's big seed (in memory). The
// ten-million-row table is measured when VELKIN_BENCH_HUGE_DATA names a folder:
// the stand-in keeps that table there (--data), seeding it on the first run only,
// which takes minutes; later runs find it.
#include "app/DataObjects.h"
#include "app/Unit1.h"
#include "bench/BareDrain.h"
#include "bench/WindowDriving.h"
#include "data/ado/ConnectionString.h"
#include "platform/Dialogs.h"
#include "standin/launcher/StandinProcess.h"
#include "ui/Cmn_Modules.h"
#include "ui/QXGrid.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

namespace {

using bench::control;
using bench::runClickHandlers;
using bench::selectItem;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

/// Resident memory of this process in bytes.
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096.0;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// What one open of the table in a new window gave.
struct WindowRound {
    double firstScreen = 0, lastRow = 0, cpu = 0, windowCpu = 0, memoryPerRow = 0;
    std::vector<double> arriving, paging; ///< repaint times, ms
    QString label;
};

/// Opens `table` in a new window as the operator does (Connect, a click on the
/// database, a click on the table) and waits until `rows` rows are in.
WindowRound openInWindow(int port, const QString& database, const QString& table, size_t rows,
                         double bare) {
    WindowRound r;
    TVelkin window;
    window.show();
    const char* parts[] = {"127", "0", "0", "1"};
    for (int i = 0; i < 4; ++i)
        control<QLineEdit>(window, ("edtSQLIP" + std::to_string(i + 1)).c_str())->setText(parts[i]);
    control<QLineEdit>(window, "edtSQLPortNo")->setText(QString::number(port));
    control<QLineEdit>(window, "edtSQLLogin")->setText("sa");
    control<QLineEdit>(window, "edtSQLPassword")->setText("velkin");
    control<QLineEdit>(window, "edtTimeout")->setText("0");
    control<QPushButton>(window, "btnConnect")->click();
    selectItem(control<QListWidget>(window, "DatabaseList"), database);
    window.DatabaseListClick();
    runClickHandlers(window);
    control<QTabWidget>(window, "PageControl1")->setCurrentIndex(1);
    auto* grid = control<TQXDBGrid>(window, "browDBGrid");
    auto* label = control<QLabel>(window, "lbRecordNum1");
    QApplication::processEvents();

    selectItem(control<QListWidget>(window, "TableList"), table);
    const double memoryBefore = residentBytes();
    const double cpuFrom = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double windowCpuFrom = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = Clock::now();
    window.TableListClick();
    runClickHandlers(window);
    grid->viewport()->repaint();
    r.firstScreen = secondsSince(start);

    // The rest arrives while the window runs its event loop. The screen in view,
    // half-way down the rows that are in, is repainted at a display's pace (60
    // times a second), each repaint timed.
    QScrollBar* bar = grid->verticalScrollBar();
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    frames.setInterval(16);
    QObject::connect(&frames, &QTimer::timeout, [&] {
        bar->setValue(bar->maximum() / 2);
        const auto t = Clock::now();
        grid->viewport()->repaint();
        r.arriving.push_back(secondsSince(t) * 1000.0);
    });
    frames.start();
    while (label->text().toULongLong() < rows && secondsSince(start) < 20 * bare + 60)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    frames.stop();
    r.lastRow = secondsSince(start);
    r.cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuFrom;
    r.windowCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - windowCpuFrom;
    r.memoryPerRow = (residentBytes() - memoryBefore) / double(rows);
    r.label = label->text();

    // Page through the table, one screen at a time, from top to bottom.
    const int pages = 100;
    for (int page = 1; page <= pages; ++page) {
        bar->setValue(int(int64_t(bar->maximum()) * page / pages));
        const auto t = Clock::now();
        grid->viewport()->repaint();
        r.paging.push_back(secondsSince(t) * 1000.0);
    }
    window.close();
    return r;
}

/// Measures one table, best of `rounds` on each side (the bare drain and the
/// window alternate); every figure's name starts with `prefix`. Memory is that of
/// the first round, the only one whose process had not held the rows before.
void measure(const std::string& prefix, int port, const QString& database, const QString& table,
             int rounds) {
    const std::string portText = std::to_string(port);
    const std::u16string odbcText = ado::OdbcConnectionStringFor(
        u"Provider=SQLOLEDB.1;Data Source=127.0.0.1," +
        std::u16string(portText.begin(), portText.end()) + u";Initial Catalog=" +
        database.toStdU16String() + u";User ID=sa;Password=velkin");
    const std::u16string query =
        u"SELECT * FROM " + database.toStdU16String() + u".dbo." + table.toStdU16String();

    double bare = 1e30, bareFirst = 1e30, bareCpu = 1e30;
    size_t bareRows = 0;
    std::vector<WindowRound> window;
    for (int round = 0; round < rounds; ++round) {
        double first = 0;
        const double cpuFrom = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        bare = std::min(bare, bench::bareDrain(odbcText, query.c_str(), bareRows, &first));
        bareCpu = std::min(bareCpu, cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuFrom);
        bareFirst = std::min(bareFirst, first);
        window.push_back(openInWindow(port, database, table, bareRows, bare));
    }
    auto best = [&](double WindowRound::*figure) {
        double b = 1e30;
        for (const WindowRound& r : window)
            b = std::min(b, r.*figure);
        return b;
    };
    const WindowRound& firstRound = window.front();
    const double firstScreen = best(&WindowRound::firstScreen);
    const double lastRow = best(&WindowRound::lastRow);

    const char* p = prefix.c_str();
    std::printf("%srows: %zu (label %s)\n", p, bareRows, qPrintable(firstRound.label));
    std::printf("%srounds: %d\n", p, rounds);
    std::printf("%sbare_first_100_rows_seconds: %.4f\n", p, bareFirst);
    std::printf("%sbare_fetch_seconds: %.3f\n", p, bare);
    std::printf("%sbare_fetch_cpu_seconds: %.3f\n", p, bareCpu);
    std::printf("%sfirst_screen_seconds: %.4f\n", p, firstScreen);
    std::printf("%slast_row_seconds: %.3f (first round %.3f)\n", p, lastRow, firstRound.lastRow);
    std::printf("%slast_row_cpu_seconds: %.3f (window thread %.3f)\n", p, best(&WindowRound::cpu),
                best(&WindowRound::windowCpu));
    std::printf("%smemory_per_row_bytes: %.1f\n", p, firstRound.memoryPerRow);
    std::printf("%smedian_repaint_while_arriving_ms: %.2f (%zu repaints)\n", p,
                median(firstRound.arriving), firstRound.arriving.size());
    std::printf("%smedian_repaint_ms: %.2f\n", p, median(firstRound.paging));
    std::printf("%sratio_first_screen_to_bare_first_100: %.3f\n", p, firstScreen / bareFirst);
    std::printf("%sratio_last_row_to_bare: %.3f\n", p, lastRow / bare);
}

} // namespace

int main(int argc, char** argv) {
    // Without a screen the window still opens and paints, offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    try {
        Cmn_Modules::SetDataAccessStartup(&StartDataAccess);
        Cmn_Modules::InitializeDataAccess();
        QApplication app(argc, argv);
        platform::RecordingDialogs dialogs; // a failure shows up as a box, printed below
        const int rounds = qEnvironmentVariableIsSet("VELKIN_BENCH_ROUNDS")
                               ? std::max(1, qEnvironmentVariableIntValue("VELKIN_BENCH_ROUNDS"))
                               : 5;
        {
            standin::StandinProcess server({"--seed", "big"}, std::chrono::seconds(600));
            measure("", server.port(), "PELMAR_BIG", "T_BIG", rounds);
        }
        const QString hugeData = qEnvironmentVariable("VELKIN_BENCH_HUGE_DATA");
        if (!hugeData.isEmpty()) {
            standin::StandinProcess server({"--data", hugeData.toStdString(), "--seed", "huge"},
                                           std::chrono::seconds(3600));
            measure("huge_", server.port(), "PELMAR_HUGE", "T_HUGE", rounds);
        }
        for (const auto& box : dialogs.boxes)
            std::fprintf(stderr, "box: %s\n", qPrintable(box.text));
        return dialogs.boxes.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "browse_open: %s\n", e.what());
        return 1;
    }
}
