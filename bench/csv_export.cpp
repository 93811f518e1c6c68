// "Save rows as CSV" of the stand-in's million-row table from the data grid,
// against the time the open of that table took in the same run. The table is
// opened as the browse grid opens it (TTntADOTableLX over the shared
// connection), shown in a grid, and saved through the grid's own path (the
// cells' texts as shown, the progress loop, the temporary file and its rename).
// Each side keeps the best of its rounds. Prints the times, the file's size and
// last the ratio of the save to the open, which must stay at or below 2.
#include "data/TntLXAdoDataSet.h"
#include "data/db/ADOComponents.h"
#include "data/db/DataSource.h"
#include "data/odbc/Environment.h"
#include "platform/Dialogs.h"
#include "standin/launcher/StandinProcess.h"
#include "ui/Cmn_Modules.h"
#include "ui/QXGrid.h"
#include "ui/QXGridCsv.h"
#include "ui/QXGridMenu.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    try {
        Cmn_Modules::SetDataAccessStartup([] { odbc::Environment::instance(); });
        Cmn_Modules::InitializeDataAccess();
        QApplication app(argc, argv);
        platform::RecordingDialogs dialogs; // a failure shows up as a box, printed below

        standin::StandinProcess server({"--seed", "big"}, std::chrono::seconds(600));
        db::TADOConnectionComponent connection;
        connection.setConnectionString(
            QString::fromStdString("Provider=SQLOLEDB.1;Data Source=" + server.dataSource() +
                                   ";Initial Catalog=PELMAR_BIG;User ID=sa;Password=velkin")
                .toStdU16String());
        connection.setConnectionTimeout(30);
        connection.Open();

        QTemporaryDir dir;
        const QString path = dir.filePath("T_BIG.csv");
        double open = 1e30, save = 1e30, openCpu = 1e30, saveCpu = 1e30;
        int rows = 0;
        qint64 bytes = 0;
        for (int round = 0; round < rounds; ++round) {
            tnt::TTntADOTableLX table;
            table.SetConnection(&connection);
            table.SetCommandTimeout(0);
            table.SetTableName(u"T_BIG");
            auto start = Clock::now();
            double cpu = cpuSeconds();
            table.Open();
            open = std::min(open, secondsSince(start));
            openCpu = std::min(openCpu, cpuSeconds() - cpu);
            rows = table.RecordCount();

            db::TDataSource source;
            source.SetDataSet(&table);
            TQXDBGrid grid;
            grid.resize(1000, 700);
            grid.SetDataSource(&source);
            grid.show();
            start = Clock::now();
            cpu = cpuSeconds();
            const auto result = QXGrid::SaveRowsAsCsv(grid, path);
            save = std::min(save, secondsSince(start));
            saveCpu = std::min(saveCpu, cpuSeconds() - cpu);
            grid.SetDataSource(nullptr);
            if (result != QXGrid::SaveResult::Saved) {
                for (const auto& box : dialogs.boxes)
                    std::fprintf(stderr, "csv_export: %s\n", qPrintable(box.text));
                return 1;
            }
            bytes = QFileInfo(path).size();
        }
        std::printf("rows: %d\n", rows);
        std::printf("csv_bytes: %lld\n", static_cast<long long>(bytes));
        std::printf("table_open_seconds: %.3f\n", open);
        std::printf("csv_save_seconds: %.3f\n", save);
        std::printf("table_open_cpu_seconds: %.3f\n", openCpu);
        std::printf("csv_save_cpu_seconds: %.3f\n", saveCpu);
        std::printf("ratio_save_to_open: %.3f\n", save / open);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "csv_export: %s\n", e.what());
        return 1;
    }
}
