/*
 * Serves a dashboard over the tracker's database: static page files, and JSON answers under /api/.
 * Open makes the read-only connection, without which Answer replies 503, and Install registers the
 * routes. A request under /api/ goes to Answer, which holds the mutex around the shared connection
 * while one method builds the reply from SQL rows or from the service's current configuration.
 * Answer then blanks the configured key in the reply's values before the body leaves. A failed
 * query turns into a 500 reply, so partial figures are not shown.
 */
#include "tools/tracker/DashboardApi.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "tools/tracker/TrackerService.h"

#ifndef PARRY_DASHBOARD_DIR
// Used when the build does not define the folder. The path is relative, so it depends on the
// directory the tracker is started from.
#define PARRY_DASHBOARD_DIR "tools/tracker/dashboard"
#endif
#ifndef PARRY_CHARTJS_DIR
#define PARRY_CHARTJS_DIR "/usr/share/javascript/chart.js"
#endif

namespace Tracker {

namespace {

using Json = nlohmann::ordered_json;

// Quoted in the 404 answer for an unknown name. It has to be kept in step by hand with the chain
// of names in Answer.
constexpr const char* ApiNames = "summary, timeline, funnel, performance, settings, requests";
constexpr int MaxRequestsShown = 500;
// Counted in bytes, not characters; the three dots added to a cut text come on top.
constexpr size_t MaxDetailLength = 200;
constexpr int MaxTimelineBuckets = 60;
constexpr int MaxPerformanceReports = 200;

// Finalizes on every path out; Bind* take 1-based indexes like SQLite.
class Query {
public:
    // A statement that cannot be prepared is only noted here. Next then returns false at once and
    // Failed returns true, so callers find the error in the same place as one met while reading.
    Query(sqlite3* db, const char* sql) : _db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &_handle, nullptr) != SQLITE_OK) _failed = true;
    }
    // SQLite accepts a null handle here, so a statement that failed to prepare needs no special
    // case.
    ~Query() { sqlite3_finalize(_handle); }
    // A copy would finalize the same statement a second time.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(int index, int64_t value) {
        sqlite3_bind_int64(_handle, index, value);
        return *this;
    }
    Query& Bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may change or go away
        // after the call.
        sqlite3_bind_text(_handle, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // The next row; false at the end or on an error (Failed() tells which).
    bool Next() {
        if (_failed) return false;
        const int result = sqlite3_step(_handle);
        if (result == SQLITE_ROW) return true;
        // The failure is kept for the life of the object. Reset does not clear it, so a loop that
        // reuses a query can check Failed after reading.
        if (result != SQLITE_DONE) _failed = true;
        return false;
    }
    void Reset() {
        // SQLite refuses new values for a statement that has been stepped and not reset. Clearing
        // sets the parameters to NULL, so no value from the previous round is carried over.
        sqlite3_reset(_handle);
        sqlite3_clear_bindings(_handle);
    }
    [[nodiscard]] bool Failed() const { return _failed; }
    // The text belongs to the connection and describes its latest failure, so it has to be read
    // before another call on that connection replaces it.
    [[nodiscard]] std::string Error() const { return sqlite3_errmsg(_db); }
    [[nodiscard]] bool IsNull(int column) const { return sqlite3_column_type(_handle, column) == SQLITE_NULL; }
    [[nodiscard]] int64_t Integer(int column) const { return sqlite3_column_int64(_handle, column); }
    // Integer returns 0 for NULL; this keeps the two apart where the reply must say null.
    [[nodiscard]] std::optional<int64_t> Optional(int column) const {
        if (IsNull(column)) return std::nullopt;
        return Integer(column);
    }
    [[nodiscard]] std::string Text(int column) const {
        // The text is fetched before its size, so the size is that of the UTF-8 form. Passing the
        // size keeps zero bytes inside the value, and NULL becomes an empty string.
        const auto* text = sqlite3_column_text(_handle, column);
        return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(_handle, column)) : "";
    }

private:
    sqlite3* _db;
    sqlite3_stmt* _handle = nullptr;
    bool _failed = false;
};

Json OrNull(const std::optional<int64_t>& value) { return value ? Json(*value) : Json(nullptr); }

// Text that may be anything a client sent: invalid UTF-8 becomes U+FFFD instead of an exception.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

DashboardReply Error(int status, const std::string& message) {
    Json json;
    json["error"] = message;
    return {status, Dump(json)};
}

DashboardReply DatabaseError(const Query& query) {
    return Error(500, "the tracker database could not be read: " + query.Error());
}

// "2027-01-04T18:46:46.123Z" as milliseconds since 1970; none for any other form.
std::optional<int64_t> ParseTime(const std::string& text) {
    std::tm parts{};
    int ms = 0;
    // Nineteen characters are the date and time up to the seconds, and sscanf must fill all six
    // numbers.
    if (text.size() < 19 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &parts.tm_year, &parts.tm_mon,
                                        &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6)
        return std::nullopt;
    // Milliseconds are read only after a dot at position 19 and with three more characters
    // present; without them they count as 0.
    if (text.size() >= 23 && text[19] == '.') std::sscanf(text.c_str() + 20, "%3d", &ms);
    // std::tm counts years from 1900 and months from 0, so 2027-01 becomes 127 and 0.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // timegm reads the parts as UTC. mktime would apply the machine's time zone and shift the
    // result.
    return static_cast<int64_t>(timegm(&parts)) * 1000 + ms;
}

std::string FormatTime(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The form's setting text as JSON when it is JSON, else as the text it is.
Json SettingValue(const std::string& text) {
    // With exceptions off, text that is not JSON gives a discarded value. So "true" becomes a
    // boolean, while "hello" and the empty text stay strings.
    Json parsed = Json::parse(text, nullptr, false);
    return parsed.is_discarded() ? Json(text) : parsed;
}

// A number when the text is an integer, the text otherwise (as "initialize" answers it).
Json QualityValue(const std::string& text) {
    int64_t number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text has to be used up by the number: "6" becomes 6, but "6.5", "6 " and "high"
    // stay text.
    if (!text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size()) return number;
    return text;
}

// Overwrites the secret with as many stars, so the text keeps its length: with the secret "key",
// "my key" becomes "my ***". An empty secret would match at every position and is left out first.
void Blank(std::string& text, const std::string& secret) {
    if (secret.empty()) return;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1))
        text.replace(at, secret.size(), std::string(secret.size(), '*'));
}

// Every string value of the tree, member names left as they are.
void BlankValues(Json& json, const std::string& secret) {
    if (json.is_string()) {
        Blank(json.get_ref<std::string&>(), secret);
    } else if (json.is_structured()) {
        // Going through an object yields its values without the names, so this one loop serves
        // arrays and objects at any depth.
        for (Json& child : json) BlankValues(child, secret);
    }
}

// Weighted median of runs: each entry is (seconds of one run, how many runs took that long).
std::optional<double> Median(std::vector<std::pair<double, int64_t>> runs) {
    int64_t total = 0;
    for (const auto& entry : runs) total += entry.second;
    // Without runs there is no middle; the funnel shows null for it.
    if (total <= 0) return std::nullopt;
    std::sort(runs.begin(), runs.end());
    // Finds the value at a zero-based position of the sorted runs as if each were listed singly,
    // by adding up the counts and without building that list.
    const auto at = [&](int64_t position) {
        int64_t seen = 0;
        for (const auto& [seconds, count] : runs) {
            seen += count;
            if (position < seen) return seconds;
        }
        return runs.back().first;
    };
    // An even total averages the two middle runs; for an odd one both positions are the same. With
    // (10 s, 2 runs) and (20 s, 2 runs) the total is 4, positions 1 and 2 give 10 and 20, and the
    // median is 15.
    return (at((total - 1) / 2) + at(total / 2)) / 2.0;
}

// Steps in the order a player meets them: "GameStart", then the levels by name, then the rest.
bool StepBefore(const std::string& a, const std::string& b) {
    // "L001" ranks as a level because a digit follows the L, whereas "Lobby" goes with the rest.
    // The cast is needed because isdigit is undefined for negative char values.
    const auto rank = [](const std::string& step) {
        if (step == "GameStart") return 0;
        if (step.size() > 1 && step[0] == 'L' && std::isdigit(static_cast<unsigned char>(step[1]))) return 1;
        return 2;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (rank(a) == 1 && a.size() != b.size()) return a.size() < b.size();  // L999 before L1000
    return a < b;
}

// A file that cannot be opened and an empty one both give an empty string, and the page's route
// treats either as missing.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

DashboardApi::DashboardApi(TrackerService& service, DashboardFiles files)
    : _service(service), _files(std::move(files)) {
    // Empty paths are replaced once here, so Install can use both members without checking them.
    if (_files.Page.empty()) _files.Page = PARRY_DASHBOARD_DIR;
    if (_files.Charts.empty()) _files.Charts = PARRY_CHARTJS_DIR;
}

// SQLite allows closing a null handle, so this also works when Open was not called. The statements
// are locals of the methods below and are finalized by then.
DashboardApi::~DashboardApi() { sqlite3_close(_db); }

bool DashboardApi::Open(const std::string& path, std::string& error) {
    // Read-only mode does not create the file, so the database must exist before this call. SQLite
    // normally sets the handle even when opening fails, which is where the error text comes from;
    // the destructor closes it.
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = "the dashboard cannot read the database " + path + ": " + sqlite3_errmsg(_db);
        return false;
    }
    // When another connection holds a lock, a query retries for up to 5000 ms before it fails as
    // busy.
    sqlite3_busy_timeout(_db, 5000);
    return true;
}

void DashboardApi::Install(httplib::Server& server) {
    const std::filesystem::path page = _files.Page;
    // Missing files are only reported on the error stream. The routes are still installed, and the
    // tracker goes on without the page or the charts.
    if (!std::filesystem::exists(page / "index.html"))
        std::cerr << "parry_tracker: the dashboard page is missing (no " << (page / "index.html").string()
                  << "); build the tracker from the source tree that has tools/tracker/dashboard" << std::endl;
    if (!server.set_mount_point("/dashboard", _files.Page))
        std::cerr << "parry_tracker: cannot serve the dashboard's files from " << _files.Page << std::endl;
    if (!server.set_mount_point("/javascript/chart.js", _files.Charts))
        std::cerr << "parry_tracker: no Chart.js in " << _files.Charts
                  << ", so the dashboard shows tables without charts (install Debian's libjs-chart.js: "
                     "scripts/install-deps.sh)"
                  << std::endl;
    // The lambda keeps its own copy of the path. The page is read again for each request, so a
    // changed file shows without a restart.
    server.Get("/", [page](const httplib::Request&, httplib::Response& response) {
        const std::string html = ReadFile(page / "index.html");
        if (html.empty()) {
            response.status = 404;
            response.set_content("The dashboard page is missing: no " + (page / "index.html").string() +
                                     ". Build the tracker from a source tree that has tools/tracker/dashboard.\n",
                                 "text/plain");
            return;
        }
        // Everything the page uses comes from this origin; nothing is fetched from elsewhere.
        response.set_header("Content-Security-Policy",
                            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:");
        response.set_header("Cache-Control", "no-store");
        response.set_content(html, "text/html; charset=utf-8");
    });
    // A browser asks for it on its own; without this it would be stored as a tracker request.
    server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    // The group in the pattern is what follows the prefix, so "/api/funnel" asks Answer for
    // "funnel". The handler keeps `this`, so the object must live as long as the server can call
    // it.
    server.Get("/api/(.*)", [this](const httplib::Request& request, httplib::Response& response) {
        const DashboardReply reply = Answer(request.matches[1].str(), request.params);
        response.status = reply.Status;
        response.set_header("Cache-Control", "no-store");
        response.set_content(reply.Body, "application/json");
    });
}

// Chooses the method by exact name and returns its reply with the key blanked. The error for an
// unknown name repeats at most 40 characters of it, so a long path does not fill the answer.
DashboardReply DashboardApi::Answer(std::string_view name, const std::multimap<std::string, std::string>& query) {
    DashboardReply reply;
    {
        // The server may run handlers on several threads, while all the methods share one
        // connection and read its last error text. The lock ends with this block, since the
        // blanking below works on the finished reply only.
        std::lock_guard lock(_mutex);
        if (!_db)
            reply = Error(503, "the dashboard has no database open");
        else if (name == "summary")
            reply = Summary();
        else if (name == "timeline")
            reply = Timeline();
        else if (name == "funnel")
            reply = Funnel();
        else if (name == "performance")
            reply = Performance();
        else if (name == "settings")
            reply = Settings();
        else if (name == "requests")
            reply = Requests(query);
        else
            reply = Error(
                404, "unknown dashboard API \"" + std::string(name.substr(0, 40)) + "\" (known: " + ApiNames + ")");
    }
    // Whatever a client sent where, the configured key does not leave (the "secretKey" fields
    // are left out already).
    const std::string secret = _service.CurrentConfig().SecretKey;
    if (!secret.empty()) {  // the body may hold it escaped, so the values are looked at, not the text
        Json json = Json::parse(reply.Body, nullptr, false);
        // A key containing a quotation mark stands in the body with a backslash before it, so a
        // search of the raw text would not find it. After parsing, the value has its plain form
        // again.
        BlankValues(json, secret);
        reply.Body = Dump(json);
    }
    return reply;
}

DashboardReply DashboardApi::Summary() {
    Json json;
    {
        Query query(_db, "SELECT count(*), max(id) FROM requests");
        // A count without GROUP BY gives one row even for an empty table, so no row means an error
        // here.
        if (!query.Next()) return DatabaseError(query);
        json["requests"] = query.Integer(0);
        // max(id) is NULL in an empty table, which becomes null in the reply.
        json["lastRequestId"] = OrNull(query.Optional(1));
    }
    {
        Query query(_db, "SELECT time FROM requests ORDER BY id DESC LIMIT 1");
        // Here no row is a normal result for an empty database. That is why the error is asked for
        // separately on the next line.
        json["lastRequestTime"] = query.Next() ? Json(query.Text(0)) : Json(nullptr);
        if (query.Failed()) return DatabaseError(query);
    }
    // Runs a query that yields one row and stores one or two of its numbers under the given names.
    // False means the query failed, and the chain below stops at the first such failure.
    const auto count = [&](const char* sql, const char* name, const char* secondName = nullptr) {
        Query query(_db, sql);
        if (!query.Next()) return false;
        json[name] = query.Integer(0);
        if (secondName) json[secondName] = query.Integer(1);
        return true;
    };
    // Installs count different device ids and launches count requests, so a device that starts the
    // game three times adds one install and three launches.
    if (!count("SELECT count(DISTINCT f.value) FROM requests r JOIN fields f ON f.request_id = r.id "
               "WHERE r.path = 'initialize' AND f.name = 'deviceId'",
               "installs") ||
        !count("SELECT count(*) FROM requests WHERE path = 'initialize'", "launches") ||
        !count("SELECT count(*), coalesce(sum(CAST(f.value AS INTEGER)), 0) FROM requests r JOIN fields f ON "
               "f.request_id = r.id WHERE r.path = 'updateSession' AND f.name = 'duration'",
               "sessions", "sessionSeconds") ||
        !count("SELECT count(*), coalesce(sum(step_count), 0) FROM progress", "progressRecords", "progressRuns") ||
        !count("SELECT count(*) FROM requests WHERE path = 'performance'", "performanceReports"))
        return Error(500, std::string("the tracker database could not be read: ") + sqlite3_errmsg(_db));
    json["faultsActive"] = _service.CurrentFaults().size();
    return {200, Dump(json)};
}

// Reads installs, launches and sessions as events with a time, picks a bar width that fits the
// whole span, then adds each event to its bar.
DashboardReply DashboardApi::Timeline() {
    struct Event {
        int64_t Ms;
        int Kind;  // 0 install, 1 launch, 2 session
        int64_t Seconds;
    };
    std::vector<Event> events;
    // Rows whose time cannot be read are skipped and do not fail the request. The NULL in the
    // first two queries stands for the duration that only sessions have.
    const auto collect = [&](const char* sql, int kind) {
        Query query(_db, sql);
        while (query.Next())
            if (const auto ms = ParseTime(query.Text(0)))
                events.push_back({*ms, kind, query.IsNull(1) ? 0 : query.Integer(1)});
        return !query.Failed();
    };
    // An install is the earliest "initialize" of a device; min works on the text because times of
    // one fixed format sort in time order. The same request is counted again as a launch by the
    // next query.
    if (!collect("SELECT min(r.time), NULL FROM requests r JOIN fields f ON f.request_id = r.id "
                 "WHERE r.path = 'initialize' AND f.name = 'deviceId' GROUP BY f.value",
                 0) ||
        !collect("SELECT time, NULL FROM requests WHERE path = 'initialize'", 1) ||
        !collect("SELECT r.time, CAST(f.value AS INTEGER) FROM requests r JOIN fields f ON f.request_id = r.id "
                 "WHERE r.path = 'updateSession' AND f.name = 'duration'",
                 2))
        return Error(500, std::string("the tracker database could not be read: ") + sqlite3_errmsg(_db));

    Json json;
    // An empty database is answered with this same shape, a null width and no bars, so the reader
    // needs no other case.
    json["bucketSeconds"] = nullptr;
    json["buckets"] = Json::array();
    if (events.empty()) return {200, Dump(json)};
    // The events come from three queries without an ORDER BY, so the first and last second have to
    // be searched for.
    int64_t first = events[0].Ms / 1000, last = first;
    for (const Event& event : events) {
        first = std::min(first, event.Ms / 1000);
        last = std::max(last, event.Ms / 1000);
    }
    // The finest width that shows the whole span in at most MaxTimelineBuckets bars; beyond a
    // week per bar, the newest weeks only.
    int64_t width = 604800;
    // Bars are counted including both ends, so a difference below 60 means at most 60 of them. A
    // span of 7200 seconds needs a difference of 120 at 60 seconds but 24 at 300, so 300 is
    // chosen.
    for (const int64_t candidate : {60, 300, 900, 3600, 21600, 86400, 604800})
        if ((last / candidate - first / candidate) < MaxTimelineBuckets) {
            width = candidate;
            break;
        }
    // Bars are numbered from 1970 and not from the first event, so they start on whole multiples
    // of the width in UTC: hourly bars begin on the hour.
    const int64_t lastBucket = last / width;
    // The second value applies only when even weekly bars are too many: it keeps the last 60,
    // counting the newest.
    const int64_t firstBucket = std::max(first / width, lastBucket - MaxTimelineBuckets + 1);
    std::vector<Json> buckets;
    // Every bar in the range is made, also those without events, so a quiet time shows as zeros
    // and the index below is a plain subtraction.
    for (int64_t b = firstBucket; b <= lastBucket; ++b) {
        Json bucket;
        bucket["start"] = FormatTime(b * width);
        bucket["installs"] = 0;
        bucket["launches"] = 0;
        bucket["sessions"] = 0;
        bucket["sessionSeconds"] = 0;
        buckets.push_back(std::move(bucket));
    }
    for (const Event& event : events) {
        const int64_t b = event.Ms / 1000 / width;
        // Events before the kept weeks are left out. None can lie past the end, because lastBucket
        // comes from the latest event.
        if (b < firstBucket) continue;
        Json& bucket = buckets[static_cast<size_t>(b - firstBucket)];
        const char* name = event.Kind == 0 ? "installs" : event.Kind == 1 ? "launches" : "sessions";
        bucket[name] = bucket[name].get<int64_t>() + 1;
        // The duration is added to the bar in which the session's request arrived; it is not
        // spread over the time played.
        if (event.Kind == 2) bucket["sessionSeconds"] = bucket["sessionSeconds"].get<int64_t>() + event.Seconds;
    }
    json["bucketSeconds"] = width;
    json["buckets"] = buckets;
    return {200, Dump(json)};
}

// Adds up the progress table per step. A record can stand for several runs, so the figures are
// runs except for the two that count records.
DashboardReply DashboardApi::Funnel() {
    struct Step {
        int64_t Starts = 0, Wins = 0, Losses = 0, Other = 0, Records = 0, MergedRecords = 0, MergedRuns = 0;
        int64_t ResentRuns = 0, RefusedRuns = 0;
        std::vector<std::pair<double, int64_t>> Durations;
    };
    std::map<std::string, Step> steps;
    // One row per kind of record, from the covering index: no upload's JSON is read again.
    Query query(_db,
                "SELECT step_name, status, step_count, step_duration, answer_status, answer_code, count(*) "
                "FROM progress GROUP BY step_name, status, step_count, step_duration, answer_status, answer_code");
    while (query.Next()) {
        // Records without a step name are gathered under one label so that they still count.
        Step& step = steps[query.IsNull(0) ? std::string("(no name)") : query.Text(0)];
        const std::optional<int64_t> status = query.Optional(1);
        // A negative count is raised to 0, so such a record adds to the records but not to the
        // runs.
        const int64_t perRecord = std::max<int64_t>(query.Integer(2), 0);  // NULL reads as 0
        const std::optional<int64_t> answerStatus = query.Optional(4), answerCode = query.Optional(5);
        const int64_t records = query.Integer(6);
        // Four records alike in all grouped columns with a step_count of 3 arrive as one row and
        // stand for 12 runs.
        const int64_t runs = perRecord * records;
        step.Records += records;
        step.Starts += runs;
        // A missing status equals neither 1 nor 0, so it ends up with the other values in the last
        // branch.
        if (status == 1)
            step.Wins += runs;
        else if (status == 0)
            step.Losses += runs;
        else
            step.Other += runs;
        if (perRecord > 1) {
            step.MergedRecords += records;
            step.MergedRuns += runs;
        }
        // The game sends a record again when it read no envelope or one with -1; any other
        // answer but 200 with 0 made it drop the record.
        if (!answerCode || *answerCode == -1)
            step.ResentRuns += runs;
        else if (answerStatus != 200 || *answerCode != 0)
            step.RefusedRuns += runs;
        // The duration covers all runs of the record, so it is divided among them: 90 seconds for
        // 3 runs enter as 30 seconds with the weight of those runs. The check also prevents a
        // division by zero.
        if (perRecord > 0 && !query.IsNull(3))
            step.Durations.emplace_back(static_cast<double>(query.Integer(3)) / static_cast<double>(perRecord), runs);
    }
    // Checked before anything is built from the sums, since an error in the middle of the rows
    // would leave them too low.
    if (query.Failed()) return DatabaseError(query);

    std::vector<std::string> names;
    names.reserve(steps.size());
    for (const auto& entry : steps) names.push_back(entry.first);
    // The map's own order is plain text order, which would put L1000 before L999.
    std::sort(names.begin(), names.end(), StepBefore);
    Json list = Json::array();
    for (const std::string& name : names) {
        // The names were taken from this map, so the lookup finds an existing entry and does not
        // add one.
        const Step& step = steps[name];
        Json json;
        json["step"] = name;
        json["starts"] = step.Starts;
        json["wins"] = step.Wins;
        json["losses"] = step.Losses;
        json["otherStatus"] = step.Other;
        json["records"] = step.Records;
        json["mergedRecords"] = step.MergedRecords;
        json["mergedRuns"] = step.MergedRuns;
        json["resentRuns"] = step.ResentRuns;
        json["refusedRuns"] = step.RefusedRuns;
        const std::optional<double> median = Median(step.Durations);
        // Rounded to one decimal by way of tenths: 12.34 becomes 123.4, then 123, then 12.3.
        json["medianSeconds"] = median ? Json(std::round(*median * 10.0) / 10.0) : Json(nullptr);
        list.push_back(std::move(json));
    }
    Json json;
    json["steps"] = std::move(list);
    return {200, Dump(json)};
}

// Lists the newest performance reports, each with its measurements and the device and player it
// probably belongs to. The inner queries are prepared once and reset for every report, which saves
// preparing them up to 200 times.
DashboardReply DashboardApi::Performance() {
    Query reports(_db,
                  "SELECT id, time, status, return_code FROM requests WHERE path = 'performance' "
                  "ORDER BY id DESC LIMIT ?");
    reports.Bind(1, int64_t{MaxPerformanceReports});
    Query fields(_db, "SELECT name, value FROM fields WHERE request_id = ? ORDER BY position");
    // The report names no player: its install is the newest "initialize" before it from the same
    // device model and system.
    Query install(_db,
                  "SELECT d.value FROM requests r "
                  "JOIN fields m ON m.request_id = r.id AND m.name = 'deviceModel' "
                  "JOIN fields o ON o.request_id = r.id AND o.name = 'deviceOs' "
                  "JOIN fields d ON d.request_id = r.id AND d.name = 'deviceId' "
                  "WHERE r.path = 'initialize' AND r.id < ? AND m.value = ? AND o.value = ? "
                  "ORDER BY r.id DESC LIMIT 1");
    Query player(_db, "SELECT player_id FROM players WHERE device_id = ?");
    Json list = Json::array();
    while (reports.Next()) {
        Json json;
        const int64_t id = reports.Integer(0);
        json["requestId"] = id;
        json["time"] = reports.Text(1);
        json["status"] = OrNull(reports.Optional(2));
        json["returnCode"] = OrNull(reports.Optional(3));
        // emplace keeps the value already present, so if a field was sent twice the one with the
        // lower position counts.
        std::map<std::string, std::string> values;
        fields.Reset();
        fields.Bind(1, id);
        while (fields.Next()) values.emplace(fields.Text(0), fields.Text(1));
        for (const char* name : {"deviceModel", "deviceOs"})
            json[name] = values.count(name) ? Json(values[name]) : Json(nullptr);
        for (const char* name : {"qualitySetting", "initialFps", "finalFps"})
            json[name] = values.count(name) ? QualityValue(values[name]) : Json(nullptr);
        // Both members are set to null first, so they are present and in the same place even when
        // no matching install is found.
        json["deviceId"] = nullptr;
        json["playerId"] = nullptr;
        install.Reset();
        // The id bound first limits the search to requests before this report, so a later launch
        // on the same kind of device is not picked.
        install.Bind(1, id).Bind(2, values["deviceModel"]).Bind(3, values["deviceOs"]);
        if (install.Next()) {
            const std::string deviceId = install.Text(0);
            json["deviceId"] = deviceId;
            player.Reset();
            player.Bind(1, deviceId);
            // A device without a row in the players table keeps the null set above.
            if (player.Next()) json["playerId"] = player.Integer(0);
        }
        // Checked for each report, because an error in an inner query would otherwise look like a
        // field or device that was not found.
        if (fields.Failed() || install.Failed() || player.Failed())
            return Error(500, std::string("the tracker database could not be read: ") + sqlite3_errmsg(_db));
        list.push_back(std::move(json));
    }
    if (reports.Failed()) return DatabaseError(reports);
    Json json;
    json["reports"] = std::move(list);
    return {200, Dump(json)};
}

// Reports the configuration and the active faults from the service and not from the database. One
// local configuration is used for all its members, so they fit together even if an admin request
// changes it meanwhile.
DashboardReply DashboardApi::Settings() {
    const TrackerConfig config = _service.CurrentConfig();
    Json json;
    // What "initialize" carries, as the tracker answers it now.
    json["gameSettings"] = SettingValue(config.GameSettings);
    json["settings"] = SettingValue(config.Settings);
    json["qualitySetting"] = config.QualitySetting ? QualityValue(*config.QualitySetting) : Json(nullptr);
    if (config.AbTest) {
        json["abTest"] = {{"id", config.AbTest->first}, {"group", config.AbTest->second}};
    } else {
        json["abTest"] = nullptr;
    }
    // Zero stands for no fixed time, when the tracker answers with the clock's time; it is shown
    // as null.
    json["serverTimeMs"] = config.ServerTimeMs != 0 ? Json(config.ServerTimeMs) : Json(nullptr);
    json["playerId"] = OrNull(config.PlayerId);
    // Which requests it takes: the game's id is no secret; of the key only whether one is checked.
    json["gameId"] = config.GameId.empty() ? Json(nullptr) : Json(config.GameId);
    json["secretKeyChecked"] = !config.SecretKey.empty();
    Json faults = Json::array();
    for (const Fault& fault : _service.CurrentFaults()) {
        Json entry;
        entry["endpoint"] = fault.Path;
        entry["effect"] = Describe(fault);
        // Only a positive count is a number of requests still to come; a fault without one is
        // shown as null.
        entry["remaining"] = fault.Remaining > 0 ? Json(fault.Remaining) : Json(nullptr);
        faults.push_back(std::move(entry));
    }
    json["faults"] = std::move(faults);
    return {200, Dump(json)};
}

// Lists stored requests from newest to oldest, one page at a time. Passing the lowest id of a page
// as `before` gives the next page, which stays correct while new requests arrive.
DashboardReply DashboardApi::Requests(const std::multimap<std::string, std::string>& query) {
    // Reads one whole number from the query. A bad value sets `error` and is still returned, so
    // the caller must check `error` before using any result. For `limit`, "0", "501" and "5x" are
    // refused, and a missing parameter gives the fallback.
    const auto number = [&](const char* name, int64_t low, int64_t high, int64_t fallback,
                            std::optional<DashboardReply>& error) {
        const auto found = query.find(name);
        if (found == query.end()) return fallback;
        const std::string& text = found->second;
        int64_t value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || value < low ||
            value > high) {
            error = Error(400, std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
                                   std::to_string(high) + ", not \"" + text.substr(0, 20) + "\"");
        }
        return value;
    };
    std::optional<DashboardReply> error;
    const int64_t limit = number("limit", 1, MaxRequestsShown, 50, error);
    // The largest possible id as the default means that the first page starts at the newest
    // request.
    const int64_t most = std::numeric_limits<int64_t>::max();
    const int64_t before = number("before", 1, most, most, error);
    if (error) return *error;

    // The inner SELECT finds the time of the latest earlier request to the same path, also when
    // that one lies outside this page.
    Query rows(_db,
               "SELECT r.id, r.time, r.path, r.method, r.status, r.return_code, r.fault, "
               "(SELECT p.time FROM requests p WHERE p.path = r.path AND p.id < r.id ORDER BY p.id DESC LIMIT 1) "
               "FROM requests r WHERE r.id < ? ORDER BY r.id DESC LIMIT ?");
    rows.Bind(1, before).Bind(2, limit);
    Query fields(_db, "SELECT name, value FROM fields WHERE request_id = ? ORDER BY position");
    Json list = Json::array();
    while (rows.Next()) {
        Json json;
        const int64_t id = rows.Integer(0);
        json["id"] = id;
        json["time"] = rows.Text(1);
        json["endpoint"] = rows.Text(2);
        json["method"] = rows.Text(3);
        json["status"] = OrNull(rows.Optional(4));
        json["returnCode"] = OrNull(rows.Optional(5));
        json["fault"] = rows.Text(6);
        const auto now = ParseTime(rows.Text(1));
        // NULL means that this is the first request to its path. The interval is then null, as it
        // is when either time cannot be read.
        const auto previous = rows.IsNull(7) ? std::nullopt : ParseTime(rows.Text(7));
        json["sincePreviousMs"] = now && previous ? Json(*now - *previous) : Json(nullptr);
        // The fields that tell requests apart; the common ones (and so the key) stay out.
        std::string detail;
        fields.Reset();
        fields.Bind(1, id);
        while (fields.Next()) {
            const std::string name = fields.Text(0);
            if (name == "clientApiVersion" || name == "secretKey" || name == "gameId") continue;
            // Pairs are joined with single spaces, for example "playerId=1 duration=96".
            detail += (detail.empty() ? "" : " ") + name + "=" + fields.Text(1);
            // Reading stops once the text is too long, so a request with many fields does not cost
            // more than is shown.
            if (detail.size() > MaxDetailLength) break;
        }
        if (fields.Failed()) return DatabaseError(fields);
        // The cut goes by bytes and may split a character; Dump replaces the broken rest, so the
        // reply stays valid JSON.
        if (detail.size() > MaxDetailLength) detail = detail.substr(0, MaxDetailLength) + "...";
        json["detail"] = detail;
        list.push_back(std::move(json));
    }
    if (rows.Failed()) return DatabaseError(rows);
    Json json;
    json["requests"] = std::move(list);
    return {200, Dump(json)};
}

}  // namespace Tracker
