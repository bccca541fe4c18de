#pragma once
// The tracker's dashboard: a page at "/" (the files of tools/tracker/dashboard/, charts drawn by
// Debian's Chart.js from /usr/share/javascript/chart.js) and the small JSON API it reads under
// "/api/" (README.md lists the answers):
//   summary      counts of everything stored and the newest request's id (the page polls it)
//   timeline     installs, launches and sessions per time bucket
//   funnel       per progress step: starts, wins, losses, merged records, answers, median time
//   performance  the "performance" reports, each with the install it most likely came from
//   settings     what "initialize" answers with now, and the active faults
//   requests     the newest requests (?limit=N, ?before=ID): endpoint, answer, fault, timing
// The secret key is never part of an answer: not the one the tracker checks (settings say only
// whether one is checked), not the one the game sends (the "secretKey" field is left out of every
// request shown, and the configured key is blanked wherever else a value holds it).
//
// It reads the tracker's database over a read-only connection of its own, so a slow query never
// holds up the tracker's answers; every query is a prepared statement with bound parameters.

#include <map>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;

namespace httplib {
class Server;
}  // namespace httplib

namespace Tracker {

class TrackerService;

struct DashboardReply {
    int Status = 200;
    std::string Body;  // JSON
};

struct DashboardFiles {
    std::string Page;  // index.html, app.js, style.css; empty: the source tree's, found at build time
    std::string Charts;  // chart.min.js; empty: Debian's libjs-chart.js
};

class DashboardApi {
public:
    // `service` tells what the tracker answers with now (settings and faults).
    explicit DashboardApi(TrackerService& service, DashboardFiles files = {});
    ~DashboardApi();
    DashboardApi(const DashboardApi&) = delete;
    DashboardApi& operator=(const DashboardApi&) = delete;

    // Opens the tracker's database read-only (the store has created it); false with `error`.
    bool Open(const std::string& path, std::string& error);
    // "/", "/dashboard/...", "/javascript/chart.js/..." and "/api/...". Installed before the
    // service, whose catch-all would take them as tracker requests.
    void Install(httplib::Server& server);
    // One answer of the API: `name` is what follows "/api/" ("funnel").
    DashboardReply Answer(std::string_view name, const std::multimap<std::string, std::string>& query);

    [[nodiscard]] const std::string& PageFolder() const { return _files.Page; }
    [[nodiscard]] const std::string& ChartsFolder() const { return _files.Charts; }

private:
    DashboardReply Summary();
    DashboardReply Timeline();
    DashboardReply Funnel();
    DashboardReply Performance();
    DashboardReply Settings();
    DashboardReply Requests(const std::multimap<std::string, std::string>& query);

    TrackerService& _service;
    DashboardFiles _files;
    sqlite3* _db = nullptr;
    std::mutex _mutex;  // the connection; the server answers on many threads
};

}  // namespace Tracker
