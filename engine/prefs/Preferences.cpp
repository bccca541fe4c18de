#include "engine/prefs/Preferences.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace Engine {
namespace {

// Durability: journal_mode=WAL with synchronous=FULL. With WAL, a process killed at any
// moment (SIGKILL mid-save) never sees a torn transaction either way: a commit is one
// commit frame appended to the WAL, and readers ignore frames after the last valid commit.
// NORMAL would already give that; FULL adds an fsync of the WAL on every commit, so a saved
// coin balance also survives a power cut or an OS crash on a phone. Saves are rare (every
// 15 s of real time, on pause and on quit), so the one fsync per save is cheap.
constexpr const char* PragmaJournalMode = "PRAGMA journal_mode=WAL";
constexpr const char* PragmaSynchronous = "PRAGMA synchronous=FULL";
constexpr const char* PragmaQuickCheck = "PRAGMA quick_check";
constexpr const char* SqlCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "ivalue INTEGER, fvalue REAL, svalue TEXT) WITHOUT ROWID";
constexpr const char* SqlSelectAll = "SELECT key, kind, ivalue, fvalue, svalue FROM prefs";
constexpr const char* SqlUpsert =
    "INSERT INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ivalue = excluded.ivalue, "
    "fvalue = excluded.fvalue, svalue = excluded.svalue";
constexpr const char* SqlDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* SqlDeleteAll = "DELETE FROM prefs";
// IMMEDIATE takes the write lock up front, so a save never fails half-way on a lock.
constexpr const char* SqlBegin = "BEGIN IMMEDIATE";
constexpr const char* SqlCommit = "COMMIT";
constexpr const char* SqlRollback = "ROLLBACK";

// Another process holding the write lock (a second game instance, a tool) gets this long.
constexpr int BusyTimeoutMs = 2000;

const char* const CompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Finalizes on scope exit; for the one-shot statements of opening.
struct ScopedStatement {
    sqlite3_stmt* Statement = nullptr;
    ~ScopedStatement() { sqlite3_finalize(Statement); }
};

std::string UtcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

bool AnyExists(const fs::path& base) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(base, ec))) return true;
    for (const char* suffix : CompanionSuffixes)
        if (fs::exists(fs::symlink_status(WithSuffix(base, suffix), ec))) return true;
    return false;
}

// Renames the store file and its companions to "<path>.corrupt-<UTC time>" (plus "-wal",
// "-shm", "-journal"), keeping SQLite's companion naming so the set opens together for
// inspection. Never deletes anything and never overwrites an earlier moved-aside set.
std::optional<fs::path> MoveAside(const fs::path& path, std::string& error) {
    fs::path base = path;
    base += ".corrupt-";
    base += UtcTimestamp();
    fs::path aside = base;
    for (int n = 1; AnyExists(aside); ++n) {
        aside = base;
        aside += "-";
        aside += std::to_string(n);
    }

    // Companions first: a crash in between must never leave a fresh store beside an old WAL,
    // which SQLite would replay into it. A main file left behind is simply found corrupt again.
    std::error_code ec;
    for (const char* suffix : CompanionSuffixes) {
        const fs::path companion = WithSuffix(path, suffix);
        if (!fs::exists(fs::symlink_status(companion, ec))) continue;
        fs::rename(companion, WithSuffix(aside, suffix), ec);
        if (ec) {
            error = fmt::format("{} (moving {})", ec.message(), companion.string());
            return std::nullopt;
        }
    }
    if (fs::exists(fs::symlink_status(path, ec))) {
        fs::rename(path, aside, ec);
        if (ec) {
            error = ec.message();
            return std::nullopt;
        }
    }
    return aside;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// A REAL column loses -0 (stored as integer 0) and NaN (stored as NULL), so a float entry
// also keeps its bit pattern in ivalue. The bits win unless fvalue was changed by another
// tool, in which case the edit is honoured.
float ReadFloat(sqlite3_stmt* row) {
    const float value = sqlite3_column_type(row, 3) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                                   : static_cast<float>(sqlite3_column_double(row, 3));
    if (sqlite3_column_type(row, 2) != SQLITE_INTEGER) return value;
    const int64_t bits = sqlite3_column_int64(row, 2);
    if (bits < 0 || bits > std::numeric_limits<uint32_t>::max()) return value;
    const float exact = std::bit_cast<float>(static_cast<uint32_t>(bits));
    const bool same = exact == value || (std::isnan(exact) && std::isnan(value));
    return same ? exact : value;
}

struct InstanceState {
    std::unique_ptr<Preferences> Store;
    bool Opened = false;
};

InstanceState& ProcessStore() {
    static InstanceState state;
    return state;
}

// The process-wide store saves (and may log) when statics are destroyed at exit. Touching
// the log's state first makes it outlive this one.
void EnsureLogOutlivesInstance() { LogCapture touch; }

}  // namespace

Preferences::Preferences(fs::path path) : _path(std::move(path)) {
    if (_path.empty()) {
        Log::Error(
            "The preference store was given an empty path. Preferences are kept in memory only and will not "
            "be saved; pass the file path of the store.");
        return;
    }
    OpenStore();
}

Preferences::~Preferences() {
    if (_db && HasUnsavedChanges()) Save();
    CloseDatabase(true);
}

void Preferences::OpenStore() {
    std::error_code ec;
    fs::path folder = _path.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder)) {
            Log::Error(fmt::format(
                "Cannot create the preference folder {} ({}). Preferences are kept in memory only and will not be "
                "saved; create the folder or choose another data folder.",
                folder.string(), ec ? ec.message() : "it is not a folder"));
            return;
        }
    }
    if (folder.empty()) folder = ".";

    OpenResult result = TryOpenReadWrite();
    if (result.Outcome == OpenOutcome::Corrupt) {
        CloseDatabase(false);  // no checkpoint: the WAL moves aside untouched with the file
        std::string moveError;
        const std::optional<fs::path> aside = MoveAside(_path, moveError);
        if (!aside) {
            Log::Error(fmt::format(
                "The preference store {} is corrupt or unreadable ({}) and could not be moved aside ({}). "
                "Preferences are kept in memory only and will not be saved; move the file away by hand.",
                _path.string(), result.Detail, moveError));
            return;
        }
        Log::Error(fmt::format(
            "The preference store {} is corrupt or unreadable ({}). It was moved aside to {} (with its -wal and "
            "-shm files, if any; nothing was deleted) and the store starts empty.",
            _path.string(), result.Detail, aside->string()));
        result = TryOpenReadWrite();
    }

    switch (result.Outcome) {
        case OpenOutcome::Ok: return;
        case OpenOutcome::Busy:
            CloseDatabase(false);
            Log::Error(fmt::format(
                "The preference store {} is locked by another process ({}). Preferences are kept in memory only "
                "and will not be saved; close the other program that uses it.",
                _path.string(), result.Detail));
            return;
        case OpenOutcome::Corrupt:  // a fresh file in place of the moved one failed too
        case OpenOutcome::Unwritable:
            CloseDatabase(false);
            Log::Error(fmt::format(
                "Cannot write the preference store {} ({}). Preferences are kept in memory only and will not be "
                "saved; make the folder {} (and the file, if it exists) writable or choose another data folder.",
                _path.string(), result.Detail, folder.string()));
            LoadReadOnly();
            return;
    }
}

Preferences::OpenResult Preferences::TryOpenReadWrite() {
    ResetTable();
    const auto fail = [this](int code, OpenOutcome outcome) {
        std::string detail = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(code);
        return OpenResult{outcome, std::move(detail)};
    };
    // Errors of opening and pragmas: damaged bytes are corruption, a lock is "busy",
    // anything else (no permission, read-only medium, I/O) means the file cannot be written.
    const auto classify = [](int code) {
        switch (code & 0xff) {
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB: return OpenOutcome::Corrupt;
            case SQLITE_BUSY:
            case SQLITE_LOCKED: return OpenOutcome::Busy;
            default: return OpenOutcome::Unwritable;
        }
    };

    int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) return fail(rc, classify(rc));
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, BusyTimeoutMs);
    if (sqlite3_db_readonly(_db, "main") == 1)
        return OpenResult{OpenOutcome::Unwritable, "the file is read-only"};

    // Pragmas; the first one reads the header, so a file that is not a database fails here.
    for (const char* pragma : {PragmaJournalMode, PragmaSynchronous}) {
        ScopedStatement statement;
        rc = sqlite3_prepare_v2(_db, pragma, -1, &statement.Statement, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(statement.Statement)) == SQLITE_ROW) {
                if (pragma == PragmaJournalMode && ColumnText(statement.Statement, 0) != "wal")
                    Log::Warning(fmt::format(
                        "The preference store {} could not switch to write-ahead logging (mode {}); saves stay "
                        "atomic but are slower.",
                        _path.string(), ColumnText(statement.Statement, 0)));
            }
        }
        if (rc != SQLITE_DONE) return fail(rc, classify(rc));
    }

    {
        ScopedStatement check;
        rc = sqlite3_prepare_v2(_db, PragmaQuickCheck, -1, &check.Statement, nullptr);
        if (rc != SQLITE_OK) return fail(rc, classify(rc));
        rc = sqlite3_step(check.Statement);
        if (rc != SQLITE_ROW) return fail(rc, classify(rc));
        const std::string verdict = ColumnText(check.Statement, 0);
        if (verdict != "ok") return OpenResult{OpenOutcome::Corrupt, "integrity check: " + verdict};
    }

    // From here on, SQL errors mean the file holds something other than our table.
    const auto schemaFail = [&](int code) {
        const OpenOutcome outcome = (code & 0xff) == SQLITE_ERROR ? OpenOutcome::Corrupt : classify(code);
        return fail(code, outcome);
    };
    {
        ScopedStatement create;
        rc = sqlite3_prepare_v2(_db, SqlCreateTable, -1, &create.Statement, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(create.Statement);
        if (rc != SQLITE_DONE) return schemaFail(rc);
    }
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {SqlBegin, &_begin},   {SqlCommit, &_commit}, {SqlRollback, &_rollback},
        {SqlUpsert, &_upsert}, {SqlDelete, &_delete}, {SqlDeleteAll, &_deleteAll},
    };
    for (const auto& [sql, target] : statements) {
        rc = sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, target, nullptr);
        if (rc != SQLITE_OK) return schemaFail(rc);
    }

    OpenResult loaded = LoadRows();
    if (loaded.Outcome != OpenOutcome::Ok) return loaded;
    return {};
}

Preferences::OpenResult Preferences::LoadRows() {
    ResetTable();
    ScopedStatement select;
    int rc = sqlite3_prepare_v2(_db, SqlSelectAll, -1, &select.Statement, nullptr);
    sqlite3_stmt* const row = select.Statement;
    while (rc == SQLITE_OK && (rc = sqlite3_step(row)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        const std::string key = ColumnText(row, 0);
        const int64_t kind = sqlite3_column_int64(row, 1);
        Entry entry;
        bool valid = true;
        switch (kind) {
            case static_cast<int>(PreferenceKind::Int):
            case static_cast<int>(PreferenceKind::Int64):
                entry.Kind = static_cast<PreferenceKind>(kind);
                entry.Int = sqlite3_column_int64(row, 2);
                valid = sqlite3_column_type(row, 2) == SQLITE_INTEGER &&
                        (entry.Kind == PreferenceKind::Int64 ||
                         (entry.Int >= std::numeric_limits<int32_t>::min() &&
                          entry.Int <= std::numeric_limits<int32_t>::max()));
                break;
            case static_cast<int>(PreferenceKind::Float):
                entry.Kind = PreferenceKind::Float;
                entry.Float = ReadFloat(row);
                valid = sqlite3_column_type(row, 3) != SQLITE_TEXT && sqlite3_column_type(row, 3) != SQLITE_BLOB;
                break;
            case static_cast<int>(PreferenceKind::String):
                entry.Kind = PreferenceKind::String;
                entry.String = ColumnText(row, 4);
                valid = sqlite3_column_type(row, 4) == SQLITE_TEXT;
                break;
            default: valid = false; break;
        }
        if (!valid || sqlite3_column_type(row, 0) != SQLITE_TEXT) {
            Log::Warning(fmt::format("Ignored the preference entry {} in {}: its stored value does not match its kind.",
                                     key, _path.string()));
            continue;
        }
        _entries.insert_or_assign(key, std::move(entry));
    }
    _count = _entries.size();
    if (rc != SQLITE_DONE) {
        ResetTable();
        const OpenOutcome outcome = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED
                                        ? OpenOutcome::Busy
                                        : (rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_IOERR
                                              ? OpenOutcome::Unwritable
                                              : OpenOutcome::Corrupt;
        return OpenResult{outcome, sqlite3_errmsg(_db)};
    }
    return {};
}

// A store that cannot be written may still be readable: keep the player's values for this run.
// A WAL-mode file in a read-only folder cannot be opened normally (SQLite needs to create its
// -shm index), so the last try reads it as immutable: the main file as of its last checkpoint.
void Preferences::LoadReadOnly() {
    std::error_code ec;
    if (!fs::is_regular_file(_path, ec)) return;
    std::string uri = "file:";
    for (const unsigned char c : _path.string()) {
        const bool plain = std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~';
        if (plain) uri.push_back(static_cast<char>(c));
        else uri += fmt::format("%{:02X}", c);
    }
    uri += "?immutable=1";
    const std::pair<const char*, int> attempts[] = {
        {_path.c_str(), SQLITE_OPEN_READONLY},
        {uri.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI},
    };
    for (const auto& [name, flags] : attempts) {
        const bool opened = sqlite3_open_v2(name, &_db, flags | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
        const bool loaded = opened && LoadRows().Outcome == OpenOutcome::Ok;
        CloseDatabase(false);
        if (loaded) return;
    }
    ResetTable();
}

void Preferences::FinalizeStatements() noexcept {
    for (sqlite3_stmt** statement : {&_begin, &_commit, &_rollback, &_upsert, &_delete, &_deleteAll}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

void Preferences::CloseDatabase(bool checkpoint) noexcept {
    FinalizeStatements();
    if (!_db) return;
    // Without the closing checkpoint SQLite leaves the WAL file as it is.
    if (!checkpoint) sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(_db);
    _db = nullptr;
}

bool Preferences::Execute(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool Preferences::Save() {
    if (!_db) return false;
    if (!HasUnsavedChanges()) return true;

    bool ok = Execute(_begin);
    if (ok && _clearAllPending) ok = Execute(_deleteAll);
    for (auto it = _entries.begin(); ok && it != _entries.end(); ++it) {
        const auto& [key, entry] = *it;
        if (!entry.Dirty) continue;
        sqlite3_stmt* statement = entry.Present ? _upsert : _delete;
        sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (entry.Present) {
            sqlite3_bind_int(statement, 2, static_cast<int>(entry.Kind));
            switch (entry.Kind) {
                case PreferenceKind::Int:
                case PreferenceKind::Int64: sqlite3_bind_int64(statement, 3, entry.Int); break;
                case PreferenceKind::Float:
                    sqlite3_bind_int64(statement, 3, std::bit_cast<uint32_t>(entry.Float));
                    sqlite3_bind_double(statement, 4, entry.Float);
                    break;
                case PreferenceKind::String:
                    sqlite3_bind_text64(statement, 5, entry.String.data(), entry.String.size(), SQLITE_STATIC,
                                        SQLITE_UTF8);
                    break;
            }
        }
        ok = Execute(statement);
    }
    if (ok) ok = Execute(_commit);
    if (!ok) {
        const std::string detail = sqlite3_errmsg(_db);
        if (sqlite3_get_autocommit(_db) == 0) Execute(_rollback);
        Log::Error(fmt::format(
            "Could not save preferences to {} ({}). The changes stay in memory and the next save tries again; "
            "check the free disk space and the folder's permissions.",
            _path.string(), detail));
        return false;
    }
    std::erase_if(_entries, [](const auto& item) { return !item.second.Present; });
    for (auto& [key, entry] : _entries) entry.Dirty = false;
    _dirtyCount = 0;
    _clearAllPending = false;
    return true;
}

void Preferences::ResetTable() {
    _entries.clear();
    _count = 0;
    _dirtyCount = 0;
}

const Preferences::Entry* Preferences::Find(std::string_view key) const {
    const auto it = _entries.find(key);
    return it == _entries.end() || !it->second.Present ? nullptr : &it->second;
}

Preferences::Entry& Preferences::Put(std::string_view key, PreferenceKind kind) {
    auto it = _entries.find(key);
    if (it == _entries.end()) {
        Entry absent;
        absent.Present = false;
        it = _entries.emplace(std::string(key), std::move(absent)).first;
    }
    Entry& entry = it->second;
    if (!entry.Present) {
        entry.Present = true;
        ++_count;
    }
    if (!entry.Dirty) {
        entry.Dirty = true;
        ++_dirtyCount;
    }
    entry.Kind = kind;
    entry.Int = 0;
    entry.Float = 0.0f;
    if (kind != PreferenceKind::String) entry.String.clear();  // keeps the capacity: no allocation
    return entry;
}

bool Preferences::HasKey(std::string_view key) const { return Find(key) != nullptr; }

std::optional<PreferenceKind> Preferences::KindOf(std::string_view key) const {
    const Entry* entry = Find(key);
    return entry ? std::optional(entry->Kind) : std::nullopt;
}

void Preferences::DeleteKey(std::string_view key) {
    const auto it = _entries.find(key);
    if (it == _entries.end() || !it->second.Present) return;
    Entry& entry = it->second;
    entry.Present = false;
    entry.String.clear();
    --_count;
    if (!entry.Dirty) {
        entry.Dirty = true;
        ++_dirtyCount;
    }
}

void Preferences::DeleteAll() {
    ResetTable();
    _clearAllPending = true;
}

int32_t Preferences::GetInt(std::string_view key, int32_t defaultValue) const {
    const Entry* entry = Find(key);
    return entry && entry->Kind == PreferenceKind::Int ? static_cast<int32_t>(entry->Int) : defaultValue;
}

int64_t Preferences::GetInt64(std::string_view key, int64_t defaultValue) const {
    const Entry* entry = Find(key);
    return entry && entry->Kind == PreferenceKind::Int64 ? entry->Int : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
    const Entry* entry = Find(key);
    return entry && entry->Kind == PreferenceKind::Float ? entry->Float : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    const Entry* entry = Find(key);
    return entry && entry->Kind == PreferenceKind::String ? entry->String : std::string(defaultValue);
}

void Preferences::SetInt(std::string_view key, int32_t value) { Put(key, PreferenceKind::Int).Int = value; }

void Preferences::SetInt64(std::string_view key, int64_t value) { Put(key, PreferenceKind::Int64).Int = value; }

void Preferences::SetFloat(std::string_view key, float value) { Put(key, PreferenceKind::Float).Float = value; }

void Preferences::SetString(std::string_view key, std::string_view value) {
    Put(key, PreferenceKind::String).String.assign(value);
}

std::vector<std::string> Preferences::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(_count);
    for (const auto& [key, entry] : _entries)
        if (entry.Present) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

Preferences& Preferences::Open(const fs::path& path) {
    EnsureLogOutlivesInstance();
    InstanceState& state = ProcessStore();
    state.Store.reset();  // saves and closes the previous store before the new one opens
    state.Store.reset(new Preferences(path));
    state.Opened = true;
    return *state.Store;
}

Preferences& Preferences::Instance() {
    InstanceState& state = ProcessStore();
    if (!state.Store) {
        EnsureLogOutlivesInstance();
        Log::Error(
            "The preference store was used before Preferences::Open. Preferences are kept in memory only and will "
            "not be saved; open the store at start-up.");
        state.Store.reset(new Preferences());
        state.Opened = false;
    }
    return *state.Store;
}

bool Preferences::IsOpen() { return ProcessStore().Opened && ProcessStore().Store != nullptr; }

void Preferences::Close() {
    InstanceState& state = ProcessStore();
    state.Store.reset();
    state.Opened = false;
}

}  // namespace Engine
