// The randomized operator run (soak/SoakRun.h) as a test program: the seed, the number
// of steps and the time bound come from the environment, so that a failing run is
// replayed exactly:
//   VELKIN_SOAK_SEED     the generator's seed (default: a fresh one, printed)
//   VELKIN_SOAK_STEPS    steps to run (default: until the time bound)
//   VELKIN_SOAK_SECONDS  time bound in seconds (default 60 when no step count is given)
//   VELKIN_SOAK_LOCALE   zh_TW (Big5, 950) or zh_CN (GBK, 936); default by the seed's parity
//   VELKIN_SOAK_TRACE    set: every step is printed as it is taken
// A failure prints the seed, the failing step and the steps before it, and the command
// that replays it; so does a sanitizer's report of a crash.
#include "app/DataObjects.h"
#include "soak/SoakRun.h"
#include "standin/launcher/StandinProcess.h"
#include "ui/Cmn_Modules.h"

#include <QTest>
#include <cstdio>
#include <random>

// The header is there in every build; the function only in a sanitizer's runtime.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define VELKIN_HAS_SANITIZER_CALLBACK 1
#endif
#endif

namespace {

uint64_t g_seed = 0;
const soak::SoakRun* g_run = nullptr;

void PrintReplay(const char* why) {
    std::fprintf(stderr, "soak: %s with seed %llu", why, static_cast<unsigned long long>(g_seed));
    if (!g_run) {
        std::fprintf(stderr, " (before the first step)\n");
        return;
    }
    const QStringList& steps = g_run->Steps();
    std::fprintf(stderr, " at step %lld; the last steps:\n",
                 static_cast<long long>(g_run->StepsDone()));
    const qsizetype shown = qEnvironmentVariableIsSet("VELKIN_SOAK_ALL_STEPS") ? steps.size() : 40;
    for (qsizetype i = std::max<qsizetype>(0, steps.size() - shown); i < steps.size(); ++i)
        std::fprintf(stderr, "  %s\n", qPrintable(steps[i]));
    std::fprintf(
        stderr, "replay: VELKIN_SOAK_SEED=%llu VELKIN_SOAK_STEPS=%lld VELKIN_SOAK_LOCALE=%s %s\n",
        static_cast<unsigned long long>(g_seed), static_cast<long long>(g_run->StepsDone() + 1),
        qgetenv("VELKIN_SYSTEM_LOCALE").constData(),
        qPrintable(QCoreApplication::applicationFilePath()));
}

#ifdef VELKIN_HAS_SANITIZER_CALLBACK
void OnSanitizerDeath() {
    PrintReplay("the process died");
}
#endif

} // namespace

class TestTVelkinSoak : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void randomizedOperator();
    void fixedSeeds_data();
    void fixedSeeds();

private:
    /// Runs `steps` steps of `seed` (0: until `seconds` have passed); fails the test
    /// at a finding, printing what replays it.
    void RunSeed(uint64_t seed, qint64 steps, double seconds);

    std::unique_ptr<standin::StandinProcess> server_;
    bool bigFive_ = true;
};

void TestTVelkinSoak::initTestCase() {
    bool ok = false;
    g_seed = qEnvironmentVariable("VELKIN_SOAK_SEED").toULongLong(&ok);
    if (!ok)
        g_seed = std::random_device{}();
    QString locale = qEnvironmentVariable("VELKIN_SOAK_LOCALE");
    if (locale.isEmpty())
        locale = g_seed % 2 ? "zh_CN" : "zh_TW";
    bigFive_ = locale != "zh_CN";
    qputenv("VELKIN_SYSTEM_LOCALE", locale.toUtf8());
    qputenv("VELKIN_USER_LOCALE", locale.toUtf8());
#ifdef VELKIN_HAS_SANITIZER_CALLBACK
    __sanitizer_set_death_callback(&OnSanitizerDeath);
#endif
    Cmn_Modules::SetDataAccessStartup(&StartDataAccess);
    Cmn_Modules::InitializeDataAccess();
}

// Every run creates its own database: a stand-in of its own for each.
void TestTVelkinSoak::init() {
    server_ = std::make_unique<standin::StandinProcess>(std::vector<std::string>{"--seed", "demo"});
}

void TestTVelkinSoak::cleanup() {
    server_.reset();
}

void TestTVelkinSoak::randomizedOperator() {
    bool ok = false;
    const qint64 steps = qEnvironmentVariable("VELKIN_SOAK_STEPS").toLongLong(&ok);
    double seconds = qEnvironmentVariable("VELKIN_SOAK_SECONDS").toDouble();
    if (!ok && seconds <= 0)
        seconds = 60;
    RunSeed(g_seed, ok ? steps : 0, seconds);
}

// Seeds that found a fault, each run to just past the step that found it. The
// draws have changed since (new actions), so a seed no longer replays its old
// steps; each fault has a focused test of its own as well, named below.
void TestTVelkinSoak::fixedSeeds_data() {
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<qint64>("steps");
    // Leaving a row while a new row was pending landed one row off (tst_QXGridRows).
    QTest::newRow("11: new row left") << quint64(11) << qint64(900);
    // A uniqueidentifier kept as typed, braces and all, so that its row was not
    // found again at the next post (engine_sql).
    QTest::newRow("2559535703: uniqueidentifier") << quint64(2559535703u) << qint64(740);
}

void TestTVelkinSoak::fixedSeeds() {
    QFETCH(quint64, seed);
    QFETCH(qint64, steps);
    // The locale is the process's, chosen once by the main seed.
    if ((seed % 2 ? "zh_CN" : "zh_TW") != qEnvironmentVariable("VELKIN_SYSTEM_LOCALE"))
        QSKIP("this seed runs on the other locale");
    RunSeed(seed, steps, 0);
}

void TestTVelkinSoak::RunSeed(uint64_t seed, qint64 steps, double seconds) {
    g_seed = seed;
    std::fprintf(stderr, "soak: seed %llu, locale %s, %lld steps, %g s\n",
                 static_cast<unsigned long long>(seed), qgetenv("VELKIN_SYSTEM_LOCALE").constData(),
                 static_cast<long long>(steps), seconds);
    QElapsedTimer clock;
    clock.start();
    try {
        soak::SoakRun run(*server_, seed, bigFive_);
        g_run = &run;
        try {
            run.Run(steps, seconds);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "soak: FINDING: %s\n", failure.what());
            PrintReplay("a check failed");
            g_run = nullptr;
            QFAIL(failure.what());
        }
        g_run = nullptr;
        std::fprintf(
            stderr,
            "soak: %lld steps (%lld on the TTRS tab) in %.1f s with seed %llu, no finding\n",
            static_cast<long long>(run.StepsDone()), static_cast<long long>(run.TTRSStepsDone()),
            clock.elapsed() / 1000.0, static_cast<unsigned long long>(seed));
    } catch (const std::exception& failure) {
        PrintReplay("the set-up failed");
        QFAIL(failure.what());
    }
}

QTEST_MAIN(TestTVelkinSoak)
#include "tst_TVelkinSoak.moc"
