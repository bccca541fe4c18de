// The tracker dashboard's answers over a store holding 100 000 progress records: each API answer
// and the page's files, fetched over loopback HTTP from the tracker's own server with the
// dashboard installed, as the page fetches them. The store is written once per process through
// TrackerStore::Record (the tracker's write path), in a temp folder on /dev/shm when there is one:
// 80 000 uploads (one record in three of four, two in the rest; one record in ten merged), 500
// installs and their launches, 5 000 sessions and 100 performance reports, spread over a week;
// one upload in a hundred was dropped, one in a hundred answered -1.
//
// Counters: ms, the mean time of one answer; bytes, its body's size. FirstFunnel opens a new
// connection to the database for every answer (nothing warm on the dashboard's side).
//
// Run: parry_bench --benchmark_filter=Dashboard --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tools/tracker/DashboardApi.h"
#include "tools/tracker/TrackerService.h"
#include "tools/tracker/TrackerStore.h"

namespace {

namespace fs = std::filesystem;

// Must agree with the rule in Fill that gives every fourth upload two records: 60 000 + 2 * 20 000
// = 100 000. Fill counts what it wrote and fails on a mismatch, so a change to Uploads or to that
// rule needs a new value here.
constexpr int ProgressRecords = 100000;
constexpr int Uploads = 80000;  // 60 000 with one record, 20 000 with two
constexpr int Installs = 500;
constexpr int Sessions = 5000;
constexpr int PerformanceReports = 100;

// Turns an offset into the week into a UTC timestamp: 90 gives 2027-01-01T00:01:30.000Z. gmtime_r
// keeps the machine's time zone out of the data, and the milliseconds are fixed at zero.
std::string TimeAt(int64_t secondsFromStart) {
    const int64_t start = 1798761600;  // 2027-01-01T00:00:00Z
    const std::time_t time = static_cast<std::time_t>(start + secondsFromStart);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return std::string(text) + ".000Z";
}

// The store, the service and the dashboard on a loopback port, made once for every benchmark.
class FilledTracker {
public:
    // A function-local static, so the first benchmark that asks pays for the fill and later runs
    // reuse it. A failed construction still returns an object; check Error() before using Port()
    // or Service(), because the service may not have been made.
    static FilledTracker& Get() {
        static FilledTracker tracker;
        return tracker;
    }
    // stop() makes listen_after_bind return so that the join can end; destroying a joinable thread
    // would terminate the process. The members are destroyed after this body, so the folder is
    // removed while the store object still exists.
    ~FilledTracker() {
        if (_server) _server->stop();
        if (_thread.joinable()) _thread.join();
        std::error_code ec;
        fs::remove_all(_folder, ec);
    }
    [[nodiscard]] const std::string& Error() const { return _error; }
    [[nodiscard]] int Port() const { return _port; }
    [[nodiscard]] std::string Database() const { return (_folder / "tracker.db").string(); }
    Tracker::TrackerService& Service() { return *_service; }

private:
    FilledTracker() {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "parry-dashboard-bench-XXXXXX").string();
        // mkdtemp replaces the X characters inside pattern itself, so afterwards the string holds
        // the name of the folder it made.
        if (!mkdtemp(pattern.data())) {
            _error = "no temp folder";
            return;
        }
        _folder = pattern;
        // The file is filled before the dashboard opens it by path below. Each early return leaves
        // its reason in _error, which is how a constructor failure reaches the benchmarks.
        if (!_store.Open(Database(), _error) || !Fill()) return;
        _service = std::make_unique<Tracker::TrackerService>(_store, Tracker::TrackerConfig{},
                                                             std::vector<Tracker::Fault>{}, true);
        _dashboard = std::make_unique<Tracker::DashboardApi>(*_service);
        if (!_dashboard->Open(Database(), _error)) return;
        _server = std::make_unique<httplib::Server>();
        _server->set_tcp_nodelay(true);  // as parry_tracker's main sets it
        // httplib tries matching handlers in the order they were registered, so swapping these two
        // installs could change which one answers a path that both match.
        _dashboard->Install(*_server);
        _service->Install(*_server);
        // Binding here rather than on the thread makes the port chosen by the system known, and a
        // failure reportable, before the constructor returns.
        _port = _server->bind_to_any_port("127.0.0.1");
        if (_port <= 0) {
            _error = "cannot listen on 127.0.0.1";
            return;
        }
        // listen_after_bind blocks until stop(), hence a thread of its own. The wait that follows
        // keeps the first fetch from being timed against a server that is still starting.
        _thread = std::thread([this] { _server->listen_after_bind(); });
        while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Stores one request as if it had been received and answered. The defaults describe a success;
    // an empty status and return code describe an upload that got no answer. On false the store's
    // reason is in _error.
    bool Record(const std::string& path, int64_t second, Tracker::FormFields fields, std::optional<int> status = 200,
                std::optional<int> returnCode = 0, std::string fault = "") {
        Tracker::RecordedRequest request;
        request.Time = TimeAt(second);
        request.Path = path;
        request.Method = "POST";
        request.ContentType = "application/x-www-form-urlencoded";
        fields.insert(fields.begin(), {{"clientApiVersion", "1"}, {"secretKey", "bench-key"}, {"gameId", "42"}});
        // Builds the body from the completed list, so this has to come after the common fields are
        // inserted and before fields is moved from.
        for (const auto& [name, value] : fields) request.Body += (request.Body.empty() ? "" : "&") + name + "=" + value;
        request.Fields = std::move(fields);
        request.Status = status;
        request.ReturnCode = returnCode;
        request.Fault = std::move(fault);
        return _store.Record(request, _error);
    }

    bool Fill() {
        // The fixed seed makes every run measure the same data. The values come from the raw
        // generator by remainder, not through a standard distribution, whose results may differ
        // between libraries. Adding or reordering a draw changes all the records after it.
        std::mt19937 random(42);
        const int64_t week = int64_t{7} * 24 * 3600;
        const char* models[] = {"Pixel 8", "Galaxy A54", "Redmi Note 12", "Tab S9", "Moto G"};
        for (int i = 0; i < Installs; ++i) {
            // Multiplying before dividing keeps the spread even: install 1 falls at 604800 / 500 =
            // 1209 s. The product is 64-bit, which the uploads need, as 604800 * 79999 does not
            // fit in 32 bits. Each of the three loops starts again at second 0, so the order of
            // writing is not the order of time.
            const int64_t second = week * i / Installs;
            const std::string model = models[i % 5];
            if (!Record(
                    "initialize", second,
                    {{"deviceId", "device-" + std::to_string(i)}, {"deviceModel", model}, {"deviceOs", "Android 14"}}))
                return false;
            // Only the first 100 installs report, 30 s after their launch, so the reports cover
            // about the first 1.4 days of the week and not all of it.
            if (i < PerformanceReports && !Record("performance", second + 30,
                                                  {{"deviceModel", model},
                                                   {"deviceOs", "Android 14"},
                                                   {"qualitySetting", std::to_string(1 + i % 10)},
                                                   {"initialFps", std::to_string(20 + i % 40)},
                                                   {"finalFps", std::to_string(30 + i % 30)}}))
                return false;
        }
        // Ten sessions for each player id from 1 to 500, lasting 30 to 629 s.
        for (int i = 0; i < Sessions; ++i)
            if (!Record("updateSession", week * i / Sessions,
                        {{"playerId", std::to_string(1 + i % Installs)}, {"duration", std::to_string(30 + i % 600)}}))
                return false;
        int records = 0;
        for (int i = 0; i < Uploads; ++i) {
            nlohmann::json list = nlohmann::json::array();
            for (int k = 0; k < (i % 4 == 3 ? 2 : 1); ++k) {
                // A count of 2 is a merged record. Its duration below is scaled by the count, so
                // one attempt stays within 5 to 119 s and a merged record reaches at most 238 s.
                const int count = random() % 10 == 0 ? 2 : 1;
                char name[16];
                std::snprintf(name, sizeof name, "L%03d", static_cast<int>(1 + random() % 200));
                // GameStart appears once in the whole store, as the first record of the first
                // upload. A level name from L001 to L200 is drawn even then, so the special case
                // does not shift the random sequence.
                list.push_back({{"stepName", i == 0 && k == 0 ? std::string("GameStart") : std::string(name)},
                                {"stepCount", count},
                                {"stepDuration", count * static_cast<int>(5 + random() % 115)},
                                {"status", static_cast<int>(random() % 2)}});
                ++records;
            }
            std::optional<int> status = 200, code = 0;
            std::string fault;
            // Both remainders repeat with the player ids, since 500 is a multiple of 100: players
            // 51, 151, 251, 351 and 451 have all their uploads dropped, and 76, 176, 276, 376 and
            // 476 have all theirs answered -1. The first kind carries one record per upload and
            // the second two, so 800 + 1600 of the 100 000 records belong to failed uploads.
            if (i % 100 == 50) {
                status = code = std::nullopt;
                fault = "drop";
            } else if (i % 100 == 75) {
                code = -1;
                fault = "return code -1";
            }
            if (!Record("updatePlayerProgress", week * i / Uploads,
                        {{"playerId", std::to_string(1 + i % Installs)}, {"progress", list.dump()}}, status, code,
                        fault))
                return false;
        }
        if (records != ProgressRecords) {
            _error = "the fill wrote " + std::to_string(records) + " progress records";
            return false;
        }
        return true;
    }

    fs::path _folder;
    // Declared in the order they are built on one another. Destruction runs in reverse, so the
    // server and its handlers go before the dashboard, the service and the store.
    Tracker::TrackerStore _store;
    std::unique_ptr<Tracker::TrackerService> _service;
    std::unique_ptr<Tracker::DashboardApi> _dashboard;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    std::string _error;
};

// Getting the tracker before the loop keeps the fill out of the timings. One keep-alive client
// serves the whole run, so connecting is part of the first answer and is spread over the
// iterations.
void Fetch(benchmark::State& state, const std::string& path) {
    FilledTracker& tracker = FilledTracker::Get();
    if (!tracker.Error().empty()) {
        state.SkipWithError(tracker.Error().c_str());
        return;
    }
    httplib::Client client("127.0.0.1", tracker.Port());
    client.set_keep_alive(true);
    double totalMs = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto answer = client.Get(path);
        // Stops the clock before the status check, so ms covers the request and the reading of its
        // body alone.
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!answer || answer->status != 200) {
            state.SkipWithError(("no answer 200 to " + path).c_str());
            return;
        }
        bytes = answer->body.size();
        benchmark::DoNotOptimize(answer->body.data());
    }
    state.counters["ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The name may carry a query, which goes into the path unchanged: requests?limit=50 becomes
// /api/requests?limit=50.
void DashboardApiAnswer(benchmark::State& state, const std::string& name) { Fetch(state, "/api/" + name); }
void DashboardPage(benchmark::State& state, const std::string& path) { Fetch(state, path); }

// A new read-only connection for every answer: the funnel with no page of the database cached
// on the dashboard's side.
void DashboardFirstFunnel(benchmark::State& state) {
    FilledTracker& tracker = FilledTracker::Get();
    if (!tracker.Error().empty()) {
        state.SkipWithError(tracker.Error().c_str());
        return;
    }
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Construction and Open lie inside the measured span on purpose. The object is destroyed
        // after totalMs is updated, so closing it counts in the benchmark's own time but not in
        // ms.
        Tracker::DashboardApi api(tracker.Service());
        std::string error;
        if (!api.Open(tracker.Database(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Asks the dashboard directly, without HTTP, so the difference from the funnel case above
        // is not the cold connection alone.
        const Tracker::DashboardReply reply = api.Answer("funnel", {});
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (reply.Status != 200) state.SkipWithError(reply.Body.c_str());
        benchmark::DoNotOptimize(reply.Body.data());
    }
    state.counters["ms"] = totalMs / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(DashboardApiAnswer, summary, std::string("summary"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DashboardApiAnswer, timeline, std::string("timeline"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DashboardApiAnswer, funnel, std::string("funnel"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DashboardApiAnswer, performance, std::string("performance"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DashboardApiAnswer, settings, std::string("settings"))->Unit(benchmark::kMillisecond);
// The same answer at two limits, to show how its cost and size change with the limit.
BENCHMARK_CAPTURE(DashboardApiAnswer, requests50, std::string("requests?limit=50"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DashboardApiAnswer, requests500, std::string("requests?limit=500"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DashboardPage, index, std::string("/"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DashboardPage, appJs, std::string("/dashboard/app.js"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DashboardPage, chartJs, std::string("/javascript/chart.js/chart.min.js"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DashboardFirstFunnel)->Unit(benchmark::kMillisecond);
