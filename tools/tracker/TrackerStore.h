#pragma once
// What the tracker keeps: every request it received (time, path, headers that matter, the raw
// body, every form field in order, the answer) and the players it handed ids to, in one SQLite
// file that a person can read with sqlite3 while the tracker runs (see README.md). Each record of
// an "updatePlayerProgress" upload is kept as a row of its own too (table progress), with the
// answer its upload got, so that the dashboard's funnel is one indexed query, not a JSON parse of
// every upload.
//
// Not thread-safe: the service serialises calls.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace Tracker {

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string Time;  // UTC, "2025-01-31T12:34:56.789Z"
    std::string Path;  // "initialize" for /tracker/initialize, else the full path
    std::string Method;
    std::string ContentType;
    std::string TransferEncoding;  // "chunked" or empty
    std::string Expect;  // "100-continue" or empty
    std::string Body;  // as received, after de-chunking
    FormFields Fields;
    std::optional<int> Status;  // answered status; none when the connection was dropped
    // "ServerReturnCode" of the envelope the client could read; none when it got no readable one
    // (dropped, truncated or garbage body).
    std::optional<int> ReturnCode;
    std::string Fault;  // fault applied ("delay 200 ms, drop"), empty when none
};

class TrackerStore {
public:
    TrackerStore() = default;
    ~TrackerStore();
    TrackerStore(const TrackerStore&) = delete;
    TrackerStore& operator=(const TrackerStore&) = delete;

    // Opens (creating when missing) the file; false with `error` naming the problem.
    bool Open(const std::string& path, std::string& error);
    // Stores the request and its fields in one transaction; false when the write failed.
    bool Record(const RecordedRequest& request, std::string& error);
    // The player id of a device, handed out on first sight (1, 2, ...).
    std::optional<int64_t> PlayerIdFor(const std::string& deviceId, std::string& error);

private:
    bool Execute(const char* sql, std::string& error);
    // Ends the transaction begun by BEGIN IMMEDIATE: commits when `ok`, else rolls back and puts
    // the statement's error in `error`.
    bool Finish(bool ok, std::string& error);
    bool Migrate(std::string& error);
    bool RecordProgress(int64_t requestId, const RecordedRequest& request);
    sqlite3* _db = nullptr;
};

}  // namespace Tracker
