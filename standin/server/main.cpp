// velkin-standin: a SQL Server stand-in speaking TDS 7.4 on loopback, keeping
// its data in SQLite.
//
// Prints exactly one line "listening on HOST:PORT" on standard output once it
// accepts connections; everything else goes to standard error. SIGINT and
// SIGTERM stop it cleanly (exit status 0).
#include "standin/engine/EngineApi.h"
#include "standin/server/Server.h"
#include "standin/tds/Utf.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A self-pipe for shutdown: the signal handler writes one byte into the write end, and main passes
// the read end to the server's run loop.
int stopPipe[2] = {-1, -1};

// This does nothing but one write(), because write is async-signal-safe and stdio, exit or memory
// allocation are not. The result is dropped because a handler has no safe way to report a failure.
extern "C" void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto ignored = ::write(stopPipe[1], &byte, 1);
}

struct Options {
    std::string host = "127.0.0.1";
    // -1 means no --port was given, and parseOptions rejects it after the loop; port 0 passes the
    // range check.
    long port = -1;
    standin::EngineOptions engine;
    long parentPid = 0; ///< stop when this process ends (tests that crash leave no server)
};

[[noreturn]] void usage(const std::string& problem) {
    std::fprintf(stderr,
                 "velkin-standin: %s\nusage: velkin-standin --port N [--host 127.0.0.1] "
                 "[--data DIR] [--seed demo|big]... [--user NAME] [--password PW] "
                 "[--exit-with-parent PID] [--no-browse-info] [--foreign-catalogue] "
                 "[--refuse-procedure NAME]...\n",
                 problem.c_str());
    std::exit(2);
}

// The two flags that take no value are matched first, and every other option takes the next
// argument. Repeated --seed and --refuse-procedure values pile up in order, while a repeated
// --host, --port or --user keeps the last one given.
Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--no-browse-info") {
            options.engine.browseInformation = false;
            continue;
        }
        if (name == "--foreign-catalogue") {
            options.engine.foreignCatalogue = true;
            continue;
        }
        // This is checked before ++i, so an option at the end of argv is reported instead of
        // reading argv[argc].
        if (i + 1 >= argc)
            usage("option " + name + " needs a value");
        const std::string value = argv[++i];
        if (name == "--port") {
            char* end = nullptr;
            options.port = std::strtol(value.c_str(), &end, 10);
            // strtol stops at the first non-digit, so "80a" leaves end at 'a' and is rejected. The
            // empty check is needed because "" gives 0 with end at '\0', which would otherwise
            // pass as port 0. "70000" fails the range check.
            if (value.empty() || *end != '\0' || options.port < 0 || options.port > 65535)
                usage("bad port '" + value + "'");
        } else if (name == "--host") {
            options.host = value;
        } else if (name == "--data") {
            options.engine.dataDir = value;
        } else if (name == "--seed") {
            if (value != "demo" && value != "big")
                usage("unknown seed '" + value + "'");
            options.engine.seeds.push_back(value);
        } else if (name == "--exit-with-parent") {
            char* end = nullptr;
            options.parentPid = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || options.parentPid <= 0)
                usage("bad parent process id '" + value + "'");
        } else if (name == "--refuse-procedure") {
            options.engine.refusedProcedures.push_back(value);
        } else if (name == "--user") {
            options.engine.user = standin::tds::fromUtf8(value);
        } else if (name == "--password") {
            options.engine.password = standin::tds::fromUtf8(value);
        } else {
            usage("unknown option " + name);
        }
    }
    if (options.port < 0)
        usage("--port is required");
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    // With SIGPIPE ignored, a write to a socket the client has closed fails with an error instead
    // of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    // O_CLOEXEC keeps both pipe ends out of any program started with exec.
    if (::pipe2(stopPipe, O_CLOEXEC) != 0) {
        std::perror("velkin-standin: pipe");
        return 1;
    }
    // sa_flags stays zero, so SA_RESTART is not set and a blocking call cut off by SIGINT or
    // SIGTERM returns EINTR instead of resuming.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    if (options.parentPid > 0) {
        // The parent may have ended before the request took hold; then stop at once.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took hold, the process has been reparented and getppid
        // no longer matches the given id.
        if (::getppid() != static_cast<pid_t>(options.parentPid))
            return 0;
    }
    try {
        auto engine = standin::createEngine(options.engine);
        // The port was range-checked to 0..65535 in parseOptions, so this cast keeps its value.
        standin::server::Server server(*engine, options.host, static_cast<uint16_t>(options.port));
        std::fprintf(stdout, "listening on %s\n", server.address().c_str());
        // The flush matters because stdout going to a pipe is fully buffered, and a reader waiting
        // for this line would otherwise block.
        std::fflush(stdout);
        server.run(stopPipe[0]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velkin-standin: %s\n", e.what());
        return 1;
    }
    return 0;
}
