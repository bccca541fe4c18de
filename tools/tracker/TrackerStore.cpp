/*
 * Stores requests, their form fields, progress rows and player ids through one SQLite connection,
 * and brings a file from an older tracker up to date when it is opened. Open has to succeed first:
 * it runs the schema and then Migrate, which needs the schema's tables. Record writes a request
 * and the rows that hang off it in one transaction ended by Finish, so a failed insert takes the
 * whole request back. RecordProgress serves both Record and Migrate and relies on the transaction
 * its caller began.
 */
#include "tools/tracker/TrackerStore.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace Tracker {

namespace {

// Run at each Open, so every statement must be harmless on a database that already has its tables.
// WAL lets other connections read while this one writes, and the busy timeout makes a locked
// database wait up to 5 seconds before failing. CREATE TABLE IF NOT EXISTS leaves an existing
// table as it is, so a new column needs a step in Migrate too. The progress_funnel index holds all
// the columns a funnel query filters or counts on.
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
    fault             TEXT NOT NULL,
    return_code       INTEGER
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
CREATE TABLE IF NOT EXISTS progress (
    request_id    INTEGER NOT NULL REFERENCES requests(id),
    position      INTEGER NOT NULL,
    step_name     TEXT,
    step_count    INTEGER,
    step_duration INTEGER,
    status        INTEGER,
    answer_status INTEGER,
    answer_code   INTEGER,
    PRIMARY KEY (request_id, position)
);
CREATE INDEX IF NOT EXISTS requests_path ON requests (path, id);
CREATE INDEX IF NOT EXISTS progress_funnel
    ON progress (step_name, status, step_count, step_duration, answer_status, answer_code);
)sql";

// A member of a progress record as a column: integers stay integers, anything else is NULL.
void BindInteger(sqlite3_stmt* statement, int index, const nlohmann::json& record, const char* name) {
    // The type is strict: 3 is stored as 3, while 3.0, "3" and a missing member all become NULL.
    const auto member = record.find(name);
    if (member != record.end() && member->is_number_integer())
        sqlite3_bind_int64(statement, index, member->get<sqlite3_int64>());
    else
        sqlite3_bind_null(statement, index);
}

void BindOptional(sqlite3_stmt* statement, int index, const std::optional<int>& value) {
    if (value)
        sqlite3_bind_int(statement, index, *value);
    else
        sqlite3_bind_null(statement, index);
}

// Finalizes on every path out.
struct Statement {
    sqlite3_stmt* Handle = nullptr;
    // A failed prepare leaves Handle null; stepping it then gives neither SQLITE_ROW nor
    // SQLITE_DONE, so callers notice at the step.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &Handle, nullptr); }
    ~Statement() { sqlite3_finalize(Handle); }
    // A copy would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void Text(int index, const std::string& text) const {
        // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be passed. The
        // explicit size keeps bytes after an embedded zero.
        sqlite3_bind_text(Handle, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
};

}  // namespace

// Closing a null handle does nothing, so a store that was never opened is fine here. After a
// failed open SQLite can still hand out a handle, which is released here as well.
TrackerStore::~TrackerStore() { sqlite3_close(_db); }

bool TrackerStore::Execute(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // sqlite3_exec does not set a message for every failure, so the connection's last error stands
    // in. The message is SQLite's allocation and has to go back through sqlite3_free, which
    // accepts null.
    error = message ? message : sqlite3_errmsg(_db);
    sqlite3_free(message);
    return false;
}

bool TrackerStore::Finish(bool ok, std::string& error) {
    if (!ok) {
        // Read before the rollback, which replaces the connection's last error; the rollback's own
        // error is dropped so that the first cause is reported.
        error = sqlite3_errmsg(_db);
        std::string ignored;
        Execute("ROLLBACK", ignored);
        return false;
    }
    return Execute("COMMIT", error);
}

bool TrackerStore::Open(const std::string& path, std::string& error) {
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = "cannot open the database " + path + ": " + sqlite3_errmsg(_db) +
                " (check the folder exists and is writable)";
        return false;
    }
    // SQLite reads the file lazily, so one that is not a database passes the open above and fails
    // here at the first statements.
    if (!Execute(Schema, error) || !Migrate(error)) {
        error = "cannot set up the database " + path + ": " + error + " (is it another program's file?)";
        return false;
    }
    return true;
}

// A database written by an older tracker: the answer's return code is unknown (NULL) and its
// progress uploads get their rows once, here.
bool TrackerStore::Migrate(std::string& error) {
    bool hasReturnCode = false;
    {
        // The inner scope finalizes this query before ALTER TABLE changes the table it looks at.
        Statement columns(_db, "SELECT 1 FROM pragma_table_info('requests') WHERE name = 'return_code'");
        hasReturnCode = sqlite3_step(columns.Handle) == SQLITE_ROW;
    }
    if (!hasReturnCode && !Execute("ALTER TABLE requests ADD COLUMN return_code INTEGER", error)) return false;

    bool missingRows = false;
    {
        // True when uploads are stored but not one progress row exists. Once the pass below has
        // added a row, later starts skip it.
        Statement check(_db,
                        "SELECT NOT EXISTS (SELECT 1 FROM progress) AND "
                        "EXISTS (SELECT 1 FROM requests WHERE path = 'updatePlayerProgress')");
        missingRows = sqlite3_step(check.Handle) == SQLITE_ROW && sqlite3_column_int(check.Handle, 0) == 1;
    }
    if (!missingRows) return true;
    // All uploads go in one transaction: if a part of them stayed behind after a failure, progress
    // would no longer be empty and the next start would skip the rest.
    if (!Execute("BEGIN IMMEDIATE", error)) return false;
    Statement uploads(_db,
                      "SELECT r.id, r.status, r.return_code, f.value FROM requests r JOIN fields f ON f.request_id = "
                      "r.id WHERE r.path = 'updatePlayerProgress' AND f.name = 'progress' ORDER BY r.id, f.position");
    // Ids given out by SQLite start at 1, so -1 matches no request. The query's order by id and
    // position puts repeated fields side by side: request 7 with two "progress" fields yields two
    // rows with id 7, and the second is skipped.
    int64_t previous = -1;
    bool ok = true;
    while (ok && sqlite3_step(uploads.Handle) == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(uploads.Handle, 0);
        if (id == previous) continue;  // only the first "progress" field counts, as for the answer
        previous = id;
        RecordedRequest request;
        request.Path = "updatePlayerProgress";
        // NULL has to stay an empty optional, since sqlite3_column_int would turn it into 0, which
        // as a return code means success.
        if (sqlite3_column_type(uploads.Handle, 1) != SQLITE_NULL)
            request.Status = sqlite3_column_int(uploads.Handle, 1);
        if (sqlite3_column_type(uploads.Handle, 2) != SQLITE_NULL)
            request.ReturnCode = sqlite3_column_int(uploads.Handle, 2);
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(uploads.Handle, 3));
        request.Fields.emplace_back("progress", value ? value : "");
        ok = RecordProgress(id, request);
    }
    return Finish(ok, error);
}

bool TrackerStore::RecordProgress(int64_t requestId, const RecordedRequest& request) {
    const std::string* text = nullptr;
    for (const auto& [name, value] : request.Fields)
        if (name == "progress") {
            text = &value;
            break;
        }
    if (!text) return true;
    // With exceptions off, text that does not parse gives a discarded value, which is not an array
    // and ends in the return below.
    const nlohmann::json records = nlohmann::json::parse(*text, nullptr, false);
    if (!records.is_array()) return true;  // refused by the answer; the fields keep the text
    Statement insert(_db,
                     "INSERT INTO progress (request_id, position, step_name, step_count, step_duration, status, "
                     "answer_status, answer_code) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (size_t i = 0; i < records.size(); ++i) {
        // The position is the index in the upload, gaps included: [{...},5,{...}] gives rows at 0
        // and 2.
        const nlohmann::json& record = records[i];
        if (!record.is_object()) continue;
        // A reset keeps the old bindings, so each column is bound again for each record, with NULL
        // where the member is missing; otherwise the previous record's value would be stored.
        sqlite3_reset(insert.Handle);
        sqlite3_bind_int64(insert.Handle, 1, requestId);
        sqlite3_bind_int64(insert.Handle, 2, static_cast<sqlite3_int64>(i));
        const auto name = record.find("stepName");
        if (name != record.end() && name->is_string())
            insert.Text(3, name->get<std::string>());
        else
            sqlite3_bind_null(insert.Handle, 3);
        BindInteger(insert.Handle, 4, record, "stepCount");
        BindInteger(insert.Handle, 5, record, "stepDuration");
        BindInteger(insert.Handle, 6, record, "status");
        BindOptional(insert.Handle, 7, request.Status);
        BindOptional(insert.Handle, 8, request.ReturnCode);
        if (sqlite3_step(insert.Handle) != SQLITE_DONE) return false;
    }
    return true;
}

bool TrackerStore::Record(const RecordedRequest& request, std::string& error) {
    // IMMEDIATE takes the write lock now, so a busy database fails here, before there is anything
    // to roll back.
    if (!Execute("BEGIN IMMEDIATE", error)) return false;
    bool ok = false;
    {
        Statement insert(_db,
                         "INSERT INTO requests (time, path, method, content_type, transfer_encoding, expect, body, "
                         "status, fault, return_code) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Text(1, request.Time);
        insert.Text(2, request.Path);
        insert.Text(3, request.Method);
        insert.Text(4, request.ContentType);
        insert.Text(5, request.TransferEncoding);
        insert.Text(6, request.Expect);
        insert.Text(7, request.Body);
        // A parameter left unbound is NULL, which marks a dropped connection.
        if (request.Status) sqlite3_bind_int(insert.Handle, 8, *request.Status);
        insert.Text(9, request.Fault);
        BindOptional(insert.Handle, 10, request.ReturnCode);
        ok = sqlite3_step(insert.Handle) == SQLITE_DONE;
    }
    // Taken before the field and progress inserts, which change the last row id. After a failed
    // insert the value is stale, but `ok` keeps it from being used.
    const sqlite3_int64 id = sqlite3_last_insert_rowid(_db);
    Statement field(_db, "INSERT INTO fields (request_id, position, name, value) VALUES (?, ?, ?, ?)");
    for (size_t i = 0; ok && i < request.Fields.size(); ++i) {
        sqlite3_reset(field.Handle);
        sqlite3_bind_int64(field.Handle, 1, id);
        sqlite3_bind_int64(field.Handle, 2, static_cast<sqlite3_int64>(i));
        field.Text(3, request.Fields[i].first);
        field.Text(4, request.Fields[i].second);
        ok = sqlite3_step(field.Handle) == SQLITE_DONE;
    }
    if (ok && request.Path == "updatePlayerProgress") ok = RecordProgress(id, request);
    return Finish(ok, error);
}

std::optional<int64_t> TrackerStore::PlayerIdFor(const std::string& deviceId, std::string& error) {
    {
        // A known device is ignored by the UNIQUE constraint and still ends in SQLITE_DONE. The id
        // is then selected, because an ignored insert does not set the last row id.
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
