// The tracker dashboard's JSON API over small stores written through the tracker's own store, and
// through a running tracker for what its answers record and how the page and the API are routed.

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/helpers/TestFolder.h"
#include "tests/tools/tracker/TrackerProcess.h"
#include "tools/tracker/DashboardApi.h"
#include "tools/tracker/TrackerService.h"
#include "tools/tracker/TrackerStore.h"

namespace {

using Json = nlohmann::json;
using Tracker::FormFields;

// Common puts this key into the form of stored requests, and the secrecy test searches the raw
// answers for this exact text, so it must not also occur there by chance.
constexpr const char* Secret = "s3cr3t-Key-4242";

// The shared fields come first and the extra ones follow in the order given. The order matters,
// because the request list shows fields in stored order and a test compares that text exactly.
FormFields Common(FormFields extra) {
    FormFields fields = {{"clientApiVersion", "1"}, {"secretKey", Secret}, {"gameId", "42"}};
    fields.insert(fields.end(), extra.begin(), extra.end());
    return fields;
}

// Wrapping the vector gives a JSON array even for a single record, which is the shape the progress
// field is read in.
std::string Progress(const std::vector<Json>& records) { return Json(records).dump(); }

// A count above 1 stands for several runs merged into one record, and the duration is then their
// sum: a count of 2 with 50 seconds is read as two runs of 25. Status 1 counts as a win, 0 as a
// loss and other values as otherStatus.
Json Record(const char* step, int count, int duration, int status) {
    return {{"stepName", step}, {"stepCount", count}, {"stepDuration", duration}, {"status", status}};
}

// The answer a stored request got.
struct Answer {
    // An empty optional means that no status or return code reached the client, and the dashboard
    // shows it as null. The defaults describe a plain success, so a test names just the members
    // that differ, as in {.Status = 404}, which keeps return code 0.
    std::optional<int> Status = 200;
    std::optional<int> ReturnCode = 0;
    std::string Fault = {};
};

// A store written the way the tracker writes it, and the dashboard reading it.
class DashboardStore {
public:
    // The store is opened before the API, which then opens the same database file by its path. The
    // checks are EXPECT and not ASSERT because ASSERT returns from the function, which a
    // constructor does not allow.
    explicit DashboardStore(Tracker::TrackerConfig config = {}) {
        std::string error;
        EXPECT_FALSE(_folder.Path().empty());
        EXPECT_TRUE(_store.Open(Database(), error)) << error;
        _service =
            std::make_unique<Tracker::TrackerService>(_store, std::move(config), std::vector<Tracker::Fault>{}, true);
        _api = std::make_unique<Tracker::DashboardApi>(*_service);
        EXPECT_TRUE(_api->Open(Database(), error)) << error;
    }

    [[nodiscard]] std::string Database() const { return (_folder.Path() / "tracker.db").string(); }

    // Writes one request straight into the store, without HTTP and without the service working out
    // an answer: what the request "got" is whatever the test passes in. Ids follow the order of
    // these calls, while the time is free text from the caller, so a test can make the two
    // disagree.
    void Add(const std::string& path, const std::string& time, const FormFields& fields, const Answer& answer = {}) {
        Tracker::RecordedRequest request;
        request.Time = time;
        request.Path = path;
        request.Method = "POST";
        request.ContentType = "application/x-www-form-urlencoded";
        // The separator is left out while the body is still empty, so there is no leading "&".
        // Values are joined as they are, without percent-encoding; the parsed pairs travel
        // separately in Fields.
        for (const auto& [name, value] : fields) request.Body += (request.Body.empty() ? "" : "&") + name + "=" + value;
        request.Fields = fields;
        request.Status = answer.Status;
        request.ReturnCode = answer.ReturnCode;
        request.Fault = answer.Fault;
        std::string error;
        EXPECT_TRUE(_store.Record(request, error)) << error;
    }

    // The answer's JSON; `status` receives its HTTP status.
    Json Get(const std::string& name, const std::multimap<std::string, std::string>& query = {},
             int* status = nullptr) {
        const Tracker::DashboardReply reply = _api->Answer(name, query);
        if (status) *status = reply.Status;
        // The raw text is kept for failure messages and for searches that must cover the whole
        // answer, not just its parsed values. The next Get replaces it.
        _lastBody = reply.Body;
        // With exceptions switched off, a body that is no JSON comes back as a discarded value,
        // which a test can check, instead of ending the test with a throw.
        return Json::parse(reply.Body, nullptr, false);
    }
    [[nodiscard]] const std::string& LastBody() const { return _lastBody; }
    Tracker::TrackerService& Service() { return *_service; }

private:
    // Members are destroyed in reverse order, so the API goes first, then the service it was built
    // on, then the store, and the folder holding the database last. Keep this order when adding
    // members.
    TestHelpers::TempFolder _folder{"/tmp/parry-dashboard-XXXXXX"};
    Tracker::TrackerStore _store;
    std::unique_ptr<Tracker::TrackerService> _service;
    std::unique_ptr<Tracker::DashboardApi> _api;
    std::string _lastBody;
};

// The result points into the funnel passed in and is valid just as long as that value lives;
// nullptr means the step is not there. The funnel must contain "steps", since reading a missing
// key of a const JSON object is undefined.
const Json* FindStep(const Json& funnel, const std::string& name) {
    for (const Json& step : funnel["steps"])
        if (step["step"] == name) return &step;
    return nullptr;
}

}  // namespace

TEST(DashboardApi, FunnelCountsRunsPerStepWithMergedRecordsAnswersAndMedians) {
    DashboardStore store;
    // Time and player are the same for the uploads, so differences in the funnel come from the
    // records and the answer alone.
    const auto upload = [&](const std::vector<Json>& records, const Answer& answer = {}) {
        store.Add("updatePlayerProgress", "2027-01-04T10:00:00.000Z",
                  Common({{"playerId", "1"}, {"progress", Progress(records)}}), answer);
    };
    upload({Record("GameStart", 1, 4, 1)});
    upload({Record("L001", 1, 30, 1), Record("L002", 2, 50, 0)});  // two runs of L002 merged, 25 s each
    upload({Record("L002", 1, 40, 1)});
    // This dropped answer and the return code -1 below each add one to resentRuns, giving L002 its
    // 2. The runs still count as starts, and their durations of 90 and 60 seconds still enter the
    // median.
    upload({Record("L002", 1, 90, 0)}, {.Status = std::nullopt, .ReturnCode = std::nullopt, .Fault = "drop"});
    upload({Record("L002", 1, 60, 1)}, {.Status = 200, .ReturnCode = -1, .Fault = "return code -1"});
    // A 503 puts the run under refusedRuns instead of resentRuns, and it remains a start and a win
    // of L010.
    upload({Record("L010", 1, 10, 1)}, {.Status = 503, .ReturnCode = 0, .Fault = "status 503"});
    // Uploaded after L010 but expected before it, which shows that the funnel is sorted by step
    // name and not by first appearance.
    upload({Record("L009", 3, 30, 0)});
    upload({Record("L1000", 1, 5, 2)});  // a status that is neither won nor lost
    // What the tracker refused or cannot read as records leaves no run behind.
    store.Add("updatePlayerProgress", "2027-01-04T10:00:00.000Z", Common({{"playerId", "1"}, {"progress", "[{"}}));
    // Elements of one array are judged one by one. The number and the string are skipped, while
    // the object beside them counts although it has no stepName: its win of 8 seconds appears as
    // "(no name)", which is listed last.
    upload({Json(7), Json("L003"), Json::object({{"stepCount", 1}, {"stepDuration", 8}, {"status", 1}})});

    const Json funnel = store.Get("funnel");
    // Must stop the test here, because the loops below index "steps" on a const value.
    ASSERT_TRUE(funnel.contains("steps")) << store.LastBody();
    std::vector<std::string> order;
    for (const Json& step : funnel["steps"]) order.push_back(step["step"]);
    EXPECT_EQ(order, (std::vector<std::string>{"GameStart", "L001", "L002", "L009", "L010", "L1000", "(no name)"}));

    // Starts counts runs, so it equals Wins + Losses + Other. It also equals Records -
    // MergedRecords + MergedRuns: for L002 that is 4 - 1 + 2 = 5, since one of its four records
    // stands for two runs. Keep both sums true when changing a row.
    struct Expected {
        const char* Step;
        int Starts, Wins, Losses, Other, Records, MergedRecords, MergedRuns, Resent, Refused;
        // Taken over runs, not records: L002's four records average 25, 40, 60 and 90 seconds,
        // whose median would be 50, while its five runs give 40.
        double Median;
    };
    // L002's runs: 25, 25, 40, 60, 90 seconds (the median is the third); L009's three runs 10 s each.
    const std::vector<Expected> expected = {
        {"GameStart", 1, 1, 0, 0, 1, 0, 0, 0, 0, 4.0}, {"L001", 1, 1, 0, 0, 1, 0, 0, 0, 0, 30.0},
        {"L002", 5, 2, 3, 0, 4, 1, 2, 2, 0, 40.0},     {"L009", 3, 0, 3, 0, 1, 1, 3, 0, 0, 10.0},
        {"L010", 1, 1, 0, 0, 1, 0, 0, 0, 1, 10.0},     {"L1000", 1, 0, 0, 1, 1, 0, 0, 0, 0, 5.0},
        {"(no name)", 1, 1, 0, 0, 1, 0, 0, 0, 0, 8.0},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.Step);
        const Json* step = FindStep(funnel, e.Step);
        // The checks below dereference the pointer, so a missing step has to end the test.
        ASSERT_NE(step, nullptr);
        EXPECT_EQ((*step)["starts"], e.Starts);
        EXPECT_EQ((*step)["wins"], e.Wins);
        EXPECT_EQ((*step)["losses"], e.Losses);
        EXPECT_EQ((*step)["otherStatus"], e.Other);
        EXPECT_EQ((*step)["records"], e.Records);
        EXPECT_EQ((*step)["mergedRecords"], e.MergedRecords);
        EXPECT_EQ((*step)["mergedRuns"], e.MergedRuns);
        EXPECT_EQ((*step)["resentRuns"], e.Resent);
        EXPECT_EQ((*step)["refusedRuns"], e.Refused);
        EXPECT_DOUBLE_EQ((*step)["medianSeconds"].get<double>(), e.Median);
    }

    // An even number of runs takes the mean of the middle two.
    upload({Record("L001", 1, 41, 0)});
    // L001 now has runs of 30 and 41 seconds, and (30 + 41) / 2 is 35.5. The pointer into the
    // temporary funnel is valid here because the temporary lives until the whole expression is
    // done.
    EXPECT_DOUBLE_EQ((*FindStep(store.Get("funnel"), "L001"))["medianSeconds"].get<double>(), 35.5);
}

TEST(DashboardApi, SummaryAndTimelineCountInstallsLaunchesAndSessions) {
    DashboardStore store;
    EXPECT_EQ(store.Get("timeline")["buckets"], Json::array()) << "an empty store has no buckets";
    // Null rather than 0, so that an empty store can be told from a real id.
    EXPECT_EQ(store.Get("summary")["lastRequestId"], nullptr);

    const auto launch = [&](const char* time, const char* device) {
        store.Add("initialize", time, Common({{"deviceId", device}, {"deviceModel", "PC"}, {"deviceOs", "Linux"}}));
    };
    const auto session = [&](const char* time, const char* seconds) {
        store.Add("updateSession", time, Common({{"playerId", "1"}, {"duration", seconds}}));
    };
    launch("2027-01-04T10:00:10.000Z", "a");
    session("2027-01-04T10:00:50.000Z", "30");
    launch("2027-01-04T10:02:05.000Z", "a");  // the same install again: a launch, no install
    launch("2027-01-04T10:02:30.000Z", "b");
    session("2027-01-04T10:02:40.000Z", "12");
    // One millisecond before the next minute: times are cut down to the start of their bucket, not
    // rounded, so this session belongs to 10:02 and makes its seconds 12 + 7 = 19.
    session("2027-01-04T10:02:59.999Z", "7");
    // This request counts in the summary and sets its last time, but it does not stretch the
    // timeline, whose last bucket stays at 10:02.
    store.Add("updatePlayerProgress", "2027-01-04T10:03:00.000Z",
              Common({{"playerId", "1"}, {"progress", Progress({Record("L001", 2, 60, 1)})}}));

    const Json summary = store.Get("summary");
    EXPECT_EQ(summary["requests"], 7);
    EXPECT_EQ(summary["lastRequestId"], 7);
    EXPECT_EQ(summary["lastRequestTime"], "2027-01-04T10:03:00.000Z");
    // Installs count distinct device ids and launches count initialize requests: a, a and b make 2
    // installs and 3 launches.
    EXPECT_EQ(summary["installs"], 2);
    EXPECT_EQ(summary["launches"], 3);
    EXPECT_EQ(summary["sessions"], 3);
    EXPECT_EQ(summary["sessionSeconds"], 49);
    EXPECT_EQ(summary["progressRecords"], 1);
    // One stored record with a stepCount of 2 is one progress record but two runs.
    EXPECT_EQ(summary["progressRuns"], 2);
    EXPECT_EQ(summary["faultsActive"], 0);

    // Minutes from the first to the last event, the quiet minute between included.
    const Json timeline = store.Get("timeline");
    EXPECT_EQ(timeline["bucketSeconds"], 60);
    const Json expected = Json::parse(R"([
        {"start":"2027-01-04T10:00:00Z","installs":1,"launches":1,"sessions":1,"sessionSeconds":30},
        {"start":"2027-01-04T10:01:00Z","installs":0,"launches":0,"sessions":0,"sessionSeconds":0},
        {"start":"2027-01-04T10:02:00Z","installs":1,"launches":2,"sessions":2,"sessionSeconds":19}])");
    EXPECT_EQ(timeline["buckets"], expected);

    // A span of days is shown in wider buckets, never more than 60 of them.
    launch("2027-01-09T23:00:00.000Z", "c");
    const Json days = store.Get("timeline");
    // The events now span about 133 hours. Hourly buckets would be far more than 60, while buckets
    // of six hours (21600 seconds) need about 23.
    EXPECT_EQ(days["bucketSeconds"], 21600);
    EXPECT_LE(days["buckets"].size(), 60u);
    EXPECT_EQ(days["buckets"].back()["installs"], 1);
}

TEST(DashboardApi, PerformanceReportsNameTheInstallThatMostLikelySentThem) {
    DashboardStore store;
    // A report carries no device id, so the install has to be found through the device model and
    // system of earlier launches. The reports share one time, which leaves their stored order to
    // decide which is newest.
    const auto report = [&](const char* model, const char* quality, const char* initial, const char* final) {
        store.Add("performance", "2027-01-04T10:05:00.000Z",
                  Common({{"deviceModel", model},
                          {"deviceOs", "Android 14"},
                          {"qualitySetting", quality},
                          {"initialFps", initial},
                          {"finalFps", final}}));
    };
    // Its time, 10:05, is later than the launch at 10:00, yet it is stored first. Expecting null
    // for it below shows that "before" goes by stored order and not by the time text.
    report("Pixel 8", "7", "28", "57");  // before any launch of that device
    store.Add("initialize", "2027-01-04T10:00:00.000Z",
              Common({{"deviceId", "pixel-1"}, {"deviceModel", "Pixel 8"}, {"deviceOs", "Android 14"}}));
    store.Add("initialize", "2027-01-04T10:00:01.000Z",
              Common({{"deviceId", "tab-1"}, {"deviceModel", "Tab S9"}, {"deviceOs", "Android 14"}}));
    report("Pixel 8", "6", "30", "58");
    report("Tab S9", "10", "60", "60");

    const Json reports = store.Get("performance")["reports"];
    ASSERT_EQ(reports.size(), 3u) << store.LastBody();
    // Newest first.
    EXPECT_EQ(reports[0]["deviceModel"], "Tab S9");
    EXPECT_EQ(reports[0]["deviceId"], "tab-1");
    EXPECT_EQ(reports[0]["qualitySetting"], 10);
    EXPECT_EQ(reports[1]["deviceId"], "pixel-1");
    // Two reports come from a Pixel 8; quality 6 marks this as the one stored after the launch.
    // The form's text values come back as numbers.
    EXPECT_EQ(reports[1]["qualitySetting"], 6);
    EXPECT_EQ(reports[1]["initialFps"], 30);
    EXPECT_EQ(reports[1]["finalFps"], 58);
    EXPECT_EQ(reports[1]["status"], 200);
    EXPECT_EQ(reports[2]["deviceId"], nullptr) << "no launch came before it";
    EXPECT_EQ(reports[2]["playerId"], nullptr);
}

TEST(DashboardApi, NoAnswerHoldsTheSecretKey) {
    Tracker::TrackerConfig config;
    config.SecretKey = Secret;
    config.GameId = "42";
    // Builds valid JSON with the key as the value of "note", so the settings answer has to mask a
    // key inside nested content too.
    config.Settings = std::string(R"({"note":")") + Secret + "\"}";  // pasted where it does not belong
    DashboardStore store(config);
    store.Add("initialize", "2027-01-04T10:00:00.000Z", Common({{"deviceId", "a"}}));
    // The key sent where no key belongs, and a refused request that carried it.
    store.Add("updatePushAttributes", "2027-01-04T10:00:01.000Z",
              Common({{"playerId", "1"}, {"pushToken", std::string("x") + Secret + "y"}}), {.Status = 404});
    store.Add("updatePlayerProgress", "2027-01-04T10:00:02.000Z",
              Common({{"playerId", "1"}, {"progress", Progress({Record("L001", 1, 3, 1)})}}));
    store.Add("performance", "2027-01-04T10:00:03.000Z",
              Common({{"deviceModel", Secret},
                      {"deviceOs", "o"},
                      {"qualitySetting", "5"},
                      {"initialFps", "1"},
                      {"finalFps", "2"}}));

    // These are the names the API lists as known in its 404 message; a new one belongs here as
    // well.
    for (const char* name : {"summary", "timeline", "funnel", "performance", "settings", "requests"}) {
        SCOPED_TRACE(name);
        int status = 0;
        const Json json = store.Get(name, {}, &status);
        EXPECT_EQ(status, 200);
        // Masking must leave the answer readable as JSON, not just free of the key.
        EXPECT_FALSE(json.is_discarded()) << store.LastBody();
        EXPECT_EQ(store.LastBody().find(Secret), std::string::npos) << store.LastBody();
        // The field itself must be left out of the request details; masking its value would still
        // leave this name behind.
        EXPECT_EQ(store.LastBody().find("secretKey="), std::string::npos) << store.LastBody();
    }
    const Json settings = store.Get("settings");
    EXPECT_EQ(settings["secretKeyChecked"], true);
    EXPECT_EQ(settings["gameId"], "42");
    const Json requests = store.Get("requests")["requests"];
    ASSERT_EQ(requests.size(), 4u);
    // Index 2 is the second of four stored requests, newest first. The detail drops the shared
    // fields, joins the rest with spaces, and replaces the key with one star per character even in
    // the middle of a value.
    EXPECT_EQ(requests[2]["detail"], "playerId=1 pushToken=x" + std::string(std::strlen(Secret), '*') + "y");
    EXPECT_EQ(settings["settings"]["note"], std::string(std::strlen(Secret), '*'));
}

TEST(DashboardApi, SettingsShowWhatInitializeAnswersAndTheActiveFaults) {
    Tracker::TrackerConfig config;
    std::string error;
    ASSERT_TRUE(Tracker::ApplyConfigSetting(config, "quality_setting", "4", error));
    // The text "7:2" is split into id 7 and group 2, as the answer below shows.
    ASSERT_TRUE(Tracker::ApplyConfigSetting(config, "ab_test", "7:2", error));
    ASSERT_TRUE(Tracker::ApplyConfigSetting(config, "settings", R"({"idfaAuthorizationEnabled":false})", error));
    ASSERT_TRUE(Tracker::ApplyConfigSetting(config, "game_settings", "not json", error));
    DashboardStore store(config);
    const Json settings = store.Get("settings");
    EXPECT_EQ(settings["qualitySetting"], 4);
    EXPECT_EQ(settings["abTest"], Json::parse(R"({"id":7,"group":2})"));
    EXPECT_EQ(settings["settings"], Json::parse(R"({"idfaAuthorizationEnabled":false})"));
    EXPECT_EQ(settings["gameSettings"], "not json") << "a text that is no JSON is shown as the text";
    // Values that were not configured are shown as null, not as a made-up default.
    EXPECT_EQ(settings["serverTimeMs"], nullptr);
    EXPECT_EQ(settings["playerId"], nullptr);
    EXPECT_EQ(settings["gameId"], nullptr);
    EXPECT_EQ(settings["secretKeyChecked"], false);
    EXPECT_EQ(settings["faults"], Json::array());
}

TEST(DashboardApi, RequestsPageBackwardsAndRefuseBadParameters) {
    DashboardStore store;
    store.Add("initialize", "2027-01-04T10:00:00.000Z", Common({{"deviceId", "a"}}));
    store.Add("initialize", "2027-01-04T10:00:10.250Z", Common({{"deviceId", "a"}}), {.ReturnCode = 1});
    store.Add("updateSession", "2027-01-04T10:00:11.000Z", Common({{"playerId", "1"}, {"duration", "5"}}),
              {.Status = std::nullopt, .ReturnCode = std::nullopt, .Fault = "delay 200 ms, drop"});
    // Uncut, the detail would be 309 characters: 9 for "deviceId=" and 300 for the value. The
    // answer below holds 203.
    store.Add("initialize", "2027-01-04T10:00:20.250Z", Common({{"deviceId", std::string(300, 'd')}}));

    const Json newest = store.Get("requests", {{"limit", "2"}})["requests"];
    ASSERT_EQ(newest.size(), 2u);
    EXPECT_EQ(newest[0]["id"], 4);
    // From 10.250 to 20.250 seconds is 10000 ms; measured from the updateSession at 11.000 it
    // would be 9250. The previous initialize has id 2 and is not on this page of two, so the gap
    // is worked out from the store and not from the page.
    EXPECT_EQ(newest[0]["sincePreviousMs"], 10000) << "since the previous initialize, not the previous request";
    EXPECT_EQ(newest[0]["detail"].get<std::string>().size(), 203u) << "a long field is cut";
    EXPECT_EQ(newest[1]["status"], nullptr);
    EXPECT_EQ(newest[1]["returnCode"], nullptr);
    EXPECT_EQ(newest[1]["fault"], "delay 200 ms, drop");
    EXPECT_EQ(newest[1]["sincePreviousMs"], nullptr) << "the first of its endpoint";

    // The bound is exclusive: before=3 gives ids 2 and 1. Passing the smallest id of a page
    // therefore fetches the next older page without repeating a row.
    const Json older = store.Get("requests", {{"before", "3"}})["requests"];
    ASSERT_EQ(older.size(), 2u);
    EXPECT_EQ(older[0]["id"], 2);
    EXPECT_EQ(older[0]["returnCode"], 1);
    EXPECT_EQ(older[0]["detail"], "deviceId=a");
    EXPECT_EQ(older[0]["sincePreviousMs"], 10250);

    struct Bad {
        const char* Name;
        std::multimap<std::string, std::string> Query;
        int Status;
        const char* Error;
    };
    const std::vector<Bad> bad = {
        {"requests", {{"limit", "0"}}, 400, R"(limit must be a whole number from 1 to 500, not "0")"},
        {"requests", {{"limit", "ten"}}, 400, R"(limit must be a whole number from 1 to 500, not "ten")"},
        {"requests",
         {{"before", "-3"}},
         400,
         R"(before must be a whole number from 1 to 9223372036854775807, not "-3")"},
        {"players",
         {},
         404,
         R"(unknown dashboard API "players" (known: summary, timeline, funnel, performance, settings, requests))"},
    };
    // A bad parameter is a 400 and an unknown name a 404, both with a JSON body. The error text is
    // compared whole, so a new API name or a changed limit needs its message updated here.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.Name);
        int status = 0;
        const Json json = store.Get(b.Name, b.Query, &status);
        EXPECT_EQ(status, b.Status);
        EXPECT_EQ(json["error"], b.Error);
    }
}

TEST(DashboardApi, AnOlderDatabaseGetsItsProgressRowsWhenOpened) {
    TestHelpers::TempFolder folder("/tmp/parry-dashboard-XXXXXX");
    const std::string path = (folder.Path() / "old.db").string();
    {
        // The tables as an earlier tracker wrote them: no return code, no progress rows.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char* old = R"sql(
            CREATE TABLE requests (id INTEGER PRIMARY KEY, time TEXT NOT NULL, path TEXT NOT NULL,
                method TEXT NOT NULL, content_type TEXT NOT NULL, transfer_encoding TEXT NOT NULL,
                expect TEXT NOT NULL, body TEXT NOT NULL, status INTEGER, fault TEXT NOT NULL);
            CREATE TABLE fields (request_id INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL,
                value TEXT NOT NULL, PRIMARY KEY (request_id, position));
            INSERT INTO requests VALUES (1, '2027-01-01T00:00:00.000Z', 'updatePlayerProgress', 'POST', '', '', '', '',
                200, '');
            INSERT INTO fields VALUES (1, 0, 'playerId', '1');
            INSERT INTO fields VALUES (1, 1, 'progress',
                '[{"stepName":"L004","stepCount":2,"stepDuration":20,"status":1}]');
            INSERT INTO requests VALUES (2, '2027-01-01T00:00:01.000Z', 'updatePlayerProgress', 'POST', '', '', '', '',
                200, '');
            INSERT INTO fields VALUES (2, 0, 'progress', 'not json');
        )sql";
        ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // The hand-made connection is closed before the tracker's store opens the same file and
        // changes it.
        sqlite3_close(db);
    }
    Tracker::TrackerStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path, error)) << error;
    Tracker::TrackerService service(store, {}, {}, true);
    Tracker::DashboardApi api(service);
    ASSERT_TRUE(api.Open(path, error)) << error;
    const Json funnel = Json::parse(api.Answer("funnel", {}).Body);
    // The second old request holds a progress text that is no JSON. It adds no step and does not
    // keep the database from opening.
    ASSERT_EQ(funnel["steps"].size(), 1u) << funnel;
    EXPECT_EQ(funnel["steps"][0]["step"], "L004");
    // One old record with stepCount 2 and status 1 becomes two wins, the same reading as for a
    // newly stored record.
    EXPECT_EQ(funnel["steps"][0]["wins"], 2);
    // Its answers' return codes were never stored: unknown, not "0".
    EXPECT_EQ(Json::parse(api.Answer("requests", {}).Body)["requests"][0]["returnCode"], nullptr);

    // A second opening adds nothing twice.
    Tracker::TrackerStore again;
    ASSERT_TRUE(again.Open(path, error)) << error;
    // Asked through the API that was already open: L004 still has one record, where a repeated
    // conversion would show 2.
    EXPECT_EQ(Json::parse(api.Answer("funnel", {}).Body)["steps"][0]["records"], 1);
}

// Through a running tracker: what each answer lets the client read is stored, the page and the
// API are served beside the endpoints, and reading them stores nothing.
TEST(DashboardApi, ARunningTrackerServesThePageAndTheApiAndRecordsWhatEachAnswerSaid) {
    TestHelpers::TrackerProcess tracker;
    ASSERT_TRUE(tracker.Started()) << tracker.StartError();
    const std::string origin = tracker.Origin();
    httplib::Client client(origin);
    client.set_read_timeout(10, 0);
    const auto post = [&](const std::string& endpoint, const std::string& body) {
        return client.Post("/tracker/" + endpoint, body, "application/x-www-form-urlencoded");
    };
    const std::string common = "clientApiVersion=1&secretKey=k&gameId=42";

    struct Case {
        std::vector<std::pair<std::string, std::string>> Fault;  // added before the request; empty: none
        std::string Body;
        // Held as JSON so that nullptr can stand for a null in the answer, next to plain numbers.
        // Garbage and truncated bodies keep status 200 but have a null return code, as the client
        // could not read one; a dropped answer has neither.
        Json Status, ReturnCode;
    };
    const std::vector<Case> cases = {
        {{}, common + "&playerId=1&duration=5", 200, 0},
        {{}, common + "&playerId=1", 200, 1},  // refused: no duration
        {{{"return_code", "7"}}, common + "&playerId=1&duration=5", 200, 7},
        {{{"status", "503"}}, common + "&playerId=1&duration=5", 503, 0},
        {{{"fault", "garbage"}}, common + "&playerId=1&duration=5", 200, nullptr},
        {{{"fault", "truncated"}}, common + "&playerId=1&duration=5", 200, nullptr},
        {{{"fault", "drop"}}, common + "&playerId=1&duration=5", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        if (!c.Fault.empty()) {
            std::vector<std::pair<std::string, std::string>> fault = c.Fault;
            // The fault is meant for one request, so it is used up by this case and does not reach
            // the next one.
            fault.emplace_back("fault_count", "1");
            ASSERT_TRUE(tracker.Admin("/admin/fault", fault));
        }
        // The result is ignored on purpose: a dropped or broken answer is an expected outcome
        // here, and the check is on what the tracker stored.
        post("updateSession", c.Body);  // the faulted ones may fail on the client's side
    }

    // The page, its files and the charts, from this origin.
    const auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<canvas id=\"funnel-chart\""), std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
    for (const char* file : {"/dashboard/app.js", "/dashboard/style.css", "/javascript/chart.js/chart.min.js"}) {
        const auto got = client.Get(file);
        ASSERT_TRUE(got) << file;
        EXPECT_EQ(got->status, 200) << file;
    }
    EXPECT_EQ(client.Get("/favicon.ico")->status, 204);

    // The limit is above the number of cases, so a request stored by mistake, such as a page load
    // or an admin call, would show up in the count below.
    const auto answer = client.Get("/api/requests?limit=20");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
    const Json requests = Json::parse(answer->body)["requests"];
    // The loop below works out its indexes from the number of cases, so a different count has to
    // stop the test first.
    ASSERT_EQ(requests.size(), cases.size()) << "reading the page and the API stored nothing: " << requests;
    for (size_t i = 0; i < cases.size(); ++i) {
        // With seven cases, case 0 is found at index 6 and case 6 at index 0.
        const Json& request = requests[cases.size() - 1 - i];  // newest first
        SCOPED_TRACE(request.dump());
        EXPECT_EQ(request["status"], cases[i].Status);
        EXPECT_EQ(request["returnCode"], cases[i].ReturnCode);
    }
    EXPECT_EQ(client.Get("/api/nothing")->status, 404);
}
