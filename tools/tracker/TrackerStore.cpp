/*
 * Writes received requests and device-to-player ids to one SQLite database through the connection
 * in _db. Open has to succeed first: it makes the connection and runs the schema, and the other
 * calls rely on both. Record puts a request row and its numbered field rows into a single
 * transaction, while PlayerIdFor inserts a device if it is new and then reads its id back.
 * Failures come back as false or an empty optional, with SQLite's message in error.
 */
#include "tools/tracker/TrackerStore.h"

#include <sqlite3.h>

namespace Tracker {

namespace {

// Runs at each Open, so the tables use IF NOT EXISTS and an existing database keeps its rows. WAL
// lets another process read while this one writes, and the busy timeout lets a locked database
// wait up to 5000 ms before a call fails.
constexpr const char* Schema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA busy_timeout = 5000;
CREATE TABLE IF NOT EXISTS requests (
    id                INTEGER PRIMARY KEY,
    time              TEXT NOT NULL,
    path              TEXT NOT NULL,
    method            TEXT NOT NULL,
    content_type      TEXT NOT NULL,
    transfer_encoding TEXT NOT NULL,
    expect            TEXT NOT NULL,
    body              TEXT NOT NULL,
    status            INTEGER,
    fault             TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS fields (
    request_id INTEGER NOT NULL REFERENCES requests(id),
    position   INTEGER NOT NULL,
    name       TEXT NOT NULL,
    value      TEXT NOT NULL,
    PRIMARY KEY (request_id, position)
);
CREATE TABLE IF NOT EXISTS players (
    player_id INTEGER PRIMARY KEY AUTOINCREMENT,
    device_id TEXT NOT NULL UNIQUE,
    created   TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
)sql";

// Finalizes on every path out.
struct Statement {
    sqlite3_stmt* Handle = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &Handle, nullptr); }
    ~Statement() { sqlite3_finalize(Handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // SQLITE_TRANSIENT has SQLite copy the text, so the string need not outlive the call.
    void Text(int index, const std::string& text) const {
        sqlite3_bind_text(Handle, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
};

}  // namespace

TrackerStore::~TrackerStore() { sqlite3_close(_db); }

bool TrackerStore::Execute(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(_db);
    sqlite3_free(message);
    return false;
}

bool TrackerStore::Open(const std::string& path, std::string& error) {
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = "cannot open the database " + path + ": " + sqlite3_errmsg(_db) +
                " (check the folder exists and is writable)";
        return false;
    }
    if (!Execute(Schema, error)) {
        error = "cannot set up the database " + path + ": " + error + " (is it another program's file?)";
        return false;
    }
    return true;
}

bool TrackerStore::Record(const RecordedRequest& request, std::string& error) {
    // IMMEDIATE takes the write lock now, so a busy database fails here, before any row is
    // written.
    if (!Execute("BEGIN IMMEDIATE", error)) return false;
    bool ok = false;
    {
        Statement insert(_db,
                         "INSERT INTO requests (time, path, method, content_type, transfer_encoding, expect, body, "
                         "status, fault) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Text(1, request.Time);
        insert.Text(2, request.Path);
        insert.Text(3, request.Method);
        insert.Text(4, request.ContentType);
        insert.Text(5, request.TransferEncoding);
        insert.Text(6, request.Expect);
        insert.Text(7, request.Body);
        // A parameter left unbound is stored as NULL, which marks a request that got no status.
        if (request.Status) sqlite3_bind_int(insert.Handle, 8, *request.Status);
        insert.Text(9, request.Fault);
        ok = sqlite3_step(insert.Handle) == SQLITE_DONE;
    }
    // Read before the loop, because an insert into fields changes the last rowid too.
    const sqlite3_int64 id = sqlite3_last_insert_rowid(_db);
    Statement field(_db, "INSERT INTO fields (request_id, position, name, value) VALUES (?, ?, ?, ?)");
    for (size_t i = 0; ok && i < request.Fields.size(); ++i) {
        // A statement that has been stepped must be reset before it takes new values.
        sqlite3_reset(field.Handle);
        sqlite3_bind_int64(field.Handle, 1, id);
        sqlite3_bind_int64(field.Handle, 2, static_cast<sqlite3_int64>(i));
        field.Text(3, request.Fields[i].first);
        field.Text(4, request.Fields[i].second);
        ok = sqlite3_step(field.Handle) == SQLITE_DONE;
    }
    if (!ok) {
        // Taken before ROLLBACK, which would replace the connection's message.
        error = sqlite3_errmsg(_db);
        std::string ignored;
        Execute("ROLLBACK", ignored);
        return false;
    }
    return Execute("COMMIT", error);
}

std::optional<int64_t> TrackerStore::PlayerIdFor(const std::string& deviceId, std::string& error) {
    {
        // The UNIQUE device_id turns a repeat insert into a no-op that still ends in SQLITE_DONE,
        // so known and new devices both go on to the select.
        Statement insert(_db, "INSERT OR IGNORE INTO players (device_id) VALUES (?)");
        insert.Text(1, deviceId);
        if (sqlite3_step(insert.Handle) != SQLITE_DONE) {
            error = sqlite3_errmsg(_db);
            return std::nullopt;
        }
    }
    Statement select(_db, "SELECT player_id FROM players WHERE device_id = ?");
    select.Text(1, deviceId);
    if (sqlite3_step(select.Handle) != SQLITE_ROW) {
        error = sqlite3_errmsg(_db);
        return std::nullopt;
    }
    return sqlite3_column_int64(select.Handle, 0);
}

}  // namespace Tracker
