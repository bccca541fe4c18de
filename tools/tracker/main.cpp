// parry_tracker: a local tracker service for development and tests (see README.md).
//
//   parry_tracker --port N --db FILE [--cert C --key K] [--host ADDR] [--quiet]
//                 [config settings] [an initial fault]
//
// Prints "listening on <base URL>" once it accepts requests, then "dashboard on <page URL>" (what
// it stored, as a page that refreshes itself), then one line per request unless --quiet. Stops on SIGINT or SIGTERM. Exit codes: 0 stopped, 1 start-up failure, 2 bad
// command line.

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "tools/tracker/DashboardApi.h"
#include "tools/tracker/TrackerPages.h"
#include "tools/tracker/TrackerService.h"
#include "tools/tracker/TrackerStore.h"

namespace {

constexpr const char* Usage = R"(usage: parry_tracker --port N --db FILE [options]

  --port N              port to listen on; 0 picks a free one (the "listening on" line names it)
  --db FILE             SQLite file for the requests it receives (created when missing)
  --cert C --key K      serve https with this PEM certificate (chain) and private key
  --host ADDR           address to bind (default 127.0.0.1, loopback only)
  --quiet               no line per request
  --play DIR            serve the game's web build from DIR under /play/ (make web: build-web/play)
  --help                this text

Answers (also POST /admin/config with the same names, underscores for dashes):
  --game-settings JSON  text of the "gameSettings" member (default: trackProgress, liveTuneEnabled
                        and legacyMarketingEnabled true, the rest false)
  --settings JSON       text of the "settings" member (default {})
  --quality-setting Q   add "qualitySetting" (a number, or the text when Q is not one)
  --ab-test ID:GROUP    add "abTestId" and "abTestGroup"
  --server-time-ms MS   fixed "serverTime" (default: the clock)
  --player-id N         answer this "playerId" for every device (default: one id per device)
  --game-id N, --secret-key K   refuse requests of another game or with another key

A fault (also POST /admin/fault with the same names; POST /admin/clear-faults ends all):
  --fault-path P        endpoint it applies to ("initialize"; default every endpoint)
  --delay-ms N          wait N ms before answering
  --status S            answer with HTTP status S
  --return-code N       answer {"ServerReturnCode":N,"error":"injected fault"}
  --fault garbage|truncated|drop|huge   a body that is no JSON, half of the body, no answer at all,
                                   or the envelope followed by 8 MiB of blanks
  --fault-count N       apply to the next N requests only (default: until cleared)
)";

// Returns the exit code, so that main can end with `return BadCommandLine(...)`. The text goes to
// stderr, which leaves stdout to --help and the address lines.
int BadCommandLine(const std::string& message) {
    std::cerr << "parry_tracker: " << message << "\n\n" << Usage;
    return 2;
}

}  // namespace

// Reads the options, opens the store, blocks the stop signals, builds the server, installs the
// routes, binds, and serves until a signal arrives. The order matters in several places, noted at
// the steps.
int main(int argc, char** argv) {
    std::string db, cert, key, host = "127.0.0.1", play;
    // -1 means not given and -2, below, an unusable value; 0 is a valid request for a free port.
    int port = -1;
    bool quiet = false;
    Tracker::TrackerConfig config;
    Tracker::Fault fault;
    bool hasFault = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Arguments are taken from left to right, so --help wins only if no bad argument comes
        // before it.
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage;
            return 0;
        }
        if (arg == "--quiet") {
            quiet = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) return BadCommandLine("unexpected argument \"" + arg + "\"");
        if (i + 1 >= argc) return BadCommandLine(arg + " needs a value");
        // The next argument is the value whatever it looks like, so "--return-code -1" passes on
        // "-1".
        const std::string value = argv[++i];
        // "--delay-ms" becomes "delay_ms", the name the admin endpoints use; `arg` keeps the typed
        // form for messages.
        std::string name = arg.substr(2);
        for (char& c : name)
            if (c == '-') c = '_';
        std::string error;
        if (name == "port") {
            try {
                size_t used = 0;
                port = std::stoi(value, &used);
                // std::stoi stops at the first character that is no digit: "80x" gives 80 with 2
                // of 3 characters used and is refused. Text without a number, or one too large for
                // an int, throws and is caught below.
                if (used != value.size() || port < 0 || port > 65535) port = -2;
            } catch (...) {
                port = -2;
            }
            if (port == -2) return BadCommandLine("--port must be a number from 0 to 65535, not \"" + value + "\"");
        } else if (name == "db") {
            db = value;
        } else if (name == "cert") {
            cert = value;
        } else if (name == "key") {
            key = value;
        } else if (name == "host") {
            host = value;
        } else if (name == "play") {
            // The kind is asked first because each Apply function reports a name of the other kind
            // as unknown. All fault options fill the same Fault, so "--delay-ms 200 --status 500"
            // is one fault with both effects.
            play = value;
        } else if (Tracker::IsFaultSetting(name)) {
            if (!Tracker::ApplyFaultSetting(fault, name, value, error)) return BadCommandLine(error);
            hasFault = true;
        } else if (Tracker::IsConfigSetting(name)) {
            if (!Tracker::ApplyConfigSetting(config, name, value, error)) return BadCommandLine(error);
        } else {
            return BadCommandLine("unknown option " + arg);
        }
    }
    if (port < 0) return BadCommandLine("--port is required (0 picks a free port)");
    if (db.empty()) return BadCommandLine("--db is required");
    // True when exactly one of the two was given.
    if (cert.empty() != key.empty()) return BadCommandLine("--cert and --key go together");

    Tracker::TrackerStore store;
    std::string error;
    // Opened before the dashboard, which is given the same path further down, so the file and its
    // tables exist by then.
    if (!store.Open(db, error)) {
        std::cerr << "parry_tracker: " << error << std::endl;
        return 1;
    }

    // Stop signals are taken by one thread (below); every other thread, the server's included,
    // inherits the blocked mask. A client that goes away mid-answer must not end the process.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before the first thread is started: a thread created earlier would keep the
    // signals unblocked, and their default action would end the process without a proper stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // SSLServer derives from Server, so everything after this block is the same for http and
    // https.
    std::unique_ptr<httplib::Server> server;
    if (!cert.empty()) {
        server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        // The constructor does not report a bad certificate or key; only this check does.
        if (!server->is_valid()) {
            std::cerr << "parry_tracker: cannot use the certificate " << cert << " with the key " << key
                      << ": check that both are PEM files and that the key belongs to the certificate" << std::endl;
            return 1;
        }
    } else {
        server = std::make_unique<httplib::Server>();
    }
    // 1 << 20 is 1048576 bytes, so request bodies are limited to 1 MiB.
    server->set_payload_max_length(size_t{1} << 20);
    // Answers leave at once: with Nagle's algorithm the second write of a small answer waited for
    // the client's delayed acknowledgement (about 40 ms on loopback).
    server->set_tcp_nodelay(true);

    std::vector<Tracker::Fault> faults;
    // Without a fault option the list stays empty, rather than holding a default Fault that
    // matches every endpoint and changes nothing.
    if (hasFault) faults.push_back(fault);
    // The service keeps a reference to the store, so the store has to be declared before it and
    // outlive it.
    Tracker::TrackerService service(store, config, faults, quiet);
    Tracker::DashboardApi dashboard(service);
    if (!dashboard.Open(db, error)) {
        std::cerr << "parry_tracker: " << error << std::endl;
        return 1;
    }
    dashboard.Install(*server);  // first: the service's catch-all would store "/" and "/api/" as requests
    const Tracker::TrackerPages pages(play);
    // Looks up the start page once, so that a wrong folder is reported at start-up and not by a
    // failing page later.
    if (!play.empty() && pages.Resolve("/play/").File.empty()) {
        std::cerr << "parry_tracker: --play " << play << ": no index.html there; build the web build first (make web)"
                  << std::endl;
        return 1;
    }
    pages.Install(*server);  // before the tracker's catch-all routes
    service.Install(*server);

    // `port` becomes -1 when binding fails, and the message below has to name the port that was
    // asked for.
    const int requestedPort = port;
    if (port == 0) {
        // Gives the port the system picked, or a negative number on failure; the other branch sets
        // -1 so that one check covers both.
        port = server->bind_to_any_port(host);
    } else if (!server->bind_to_port(host, port)) {
        port = -1;
    }
    if (port < 0) {
        std::cerr << "parry_tracker: cannot listen on " << host << ":" << requestedPort
                  << " (the address is not this machine's, or the port is in use): pick another --host or --port"
                  << std::endl;
        return 1;
    }

    // Capturing `server` by reference works because main stays in listen_after_bind until stop()
    // is called. The thread is detached since it may wait for as long as the process lives.
    std::thread([&server, stopSignals] {
        int signal = 0;
        // sigwait takes a blocked signal as an ordinary return value, so stop() runs in a normal
        // thread and not in a signal handler, where few calls are allowed.
        sigwait(&stopSignals, &signal);
        server->stop();
    }).detach();

    // An IPv6 address contains colons and needs brackets before the port: "::1" with port 8080 is
    // shown as "[::1]:8080".
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    // Printed after binding, when `port` holds the real number even for --port 0. std::endl
    // flushes, so a script reading through a pipe sees the line at once.
    std::cout << "listening on " << (cert.empty() ? "http" : "https") << "://" << shownHost << ":" << port
              << "/tracker (database " << db << ")" << std::endl;
    std::cout << "dashboard on " << (cert.empty() ? "http" : "https") << "://" << shownHost << ":" << port << "/"
              << std::endl;
    if (!play.empty())
        std::cout << "the game: " << (cert.empty() ? "http" : "https") << "://" << shownHost << ":" << port << "/play/"
                  << std::endl;
    // Blocks here, answering requests, until the signal thread calls stop().
    server->listen_after_bind();
    if (!quiet) std::cout << "stopped" << std::endl;
    return 0;
}
