#include "engine/prefs/Preferences.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/PageSalvage.h"
#include "engine/prefs/PrefsStorage.h"
#include "engine/core/Compat.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <unordered_set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace Engine {
namespace {

// Durability: journal_mode=WAL with synchronous=FULL. With WAL, a process killed at any
// moment (SIGKILL mid-save) never sees a torn transaction either way: a commit is one
// commit frame appended to the WAL, and readers ignore frames after the last valid commit.
// NORMAL would already give that; FULL adds an fsync of the WAL on every commit, so a saved
// coin balance also survives a power cut or an OS crash on a phone. Each save then folds the
// WAL into the main file (a checkpoint, itself crash-safe: the WAL stays valid until the main
// file is synced), so the saved values never live in the -wal alone, where a lost or torn
// file, or a copy of the main file, would drop them. The checkpoint is PASSIVE: it leaves the
// -wal file at its size, and the next save writes it again from its start. Truncating it on
// every save (a TRUNCATE checkpoint) made each save shrink and regrow the file, metadata the
// next fdatasync had to write, which cost more than the fold itself (docs/performance.md).
// journal_size_limit still cuts a -wal that one large save made big back to 1 MiB.
constexpr const char* PragmaJournalMode = "PRAGMA journal_mode=WAL";
constexpr const char* PragmaSynchronous = "PRAGMA synchronous=FULL";
constexpr const char* PragmaJournalSizeLimit = "PRAGMA journal_size_limit=1048576";
// Deleted rows and freed pages are overwritten with zeros, so a damaged store's pages hold no
// stale copy of a value for the page reader of salvage to bring back.
constexpr const char* PragmaSecureDelete = "PRAGMA secure_delete=ON";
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

// The smallest page SQLite writes; a store file holds at least its first page.
constexpr uintmax_t MinStoreBytes = 512;

// Another process holding the write lock (a second game instance, a tool) gets this long.
constexpr int BusyTimeoutMs = 2000;

const char* const CompanionSuffixes[] = {"-wal", "-shm", "-journal"};
constexpr std::string_view LockSuffix = ".lock";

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

bool IsWritable(const fs::path& path) { return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

// SQLite gives its companion files the main file's permissions when it creates them, so a
// connection to a read-only store leaves read-only -wal and -shm files that fail every later
// write, even once the store file itself is writable again. Such a companion gets the main
// file's read and write bits back; false when that is not allowed (another owner).
bool RepairCompanion(const fs::path& companion, const fs::path& main) {
    std::error_code ec;
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    const fs::perms wanted = (fs::status(main, ec).permissions() & rw) | fs::perms::owner_write;
    fs::permissions(companion, wanted, fs::perm_options::add, ec);
    return !ec && IsWritable(companion);
}

// Companion files that did not exist when it was made and appear later were made by this
// process (a read-only connection creates -wal and -shm); RemoveCreated() deletes them again,
// a -wal or -journal only when empty, so that nothing of a failed or read-only open stays
// behind to break later writes. The store's lock keeps other copies of the game away meanwhile.
class CompanionGuard {
public:
    explicit CompanionGuard(fs::path base) : _base(std::move(base)) {
        std::error_code ec;
        for (size_t i = 0; i < std::size(CompanionSuffixes); ++i)
            _existed[i] = fs::exists(fs::symlink_status(WithSuffix(_base, CompanionSuffixes[i]), ec));
    }
    void RemoveCreated() const {
        std::error_code ec;
        for (size_t i = 0; i < std::size(CompanionSuffixes); ++i) {
            const fs::path companion = WithSuffix(_base, CompanionSuffixes[i]);
            if (_existed[i] || !fs::is_regular_file(fs::symlink_status(companion, ec))) continue;
            const bool isIndex = std::string_view(CompanionSuffixes[i]) == "-shm";
            if (isIndex || fs::file_size(companion, ec) == 0) fs::remove(companion, ec);
        }
    }

private:
    fs::path _base;
    bool _existed[std::size(CompanionSuffixes)] = {};
};

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// SQLite's integrity check gives one line per problem, a line for every page of a damaged
// tree; the message names the first few on one line.
std::string FirstProblems(const std::string& verdict) {
    constexpr size_t Shown = 3;
    std::string shown;
    size_t lines = 0;
    for (size_t start = 0; start < verdict.size();) {
        const size_t end = std::min(verdict.find('\n', start), verdict.size());
        if (lines++ < Shown)
            shown += (shown.empty() ? "" : "; ") + verdict.substr(start, std::min<size_t>(end - start, 120));
        start = end + 1;
    }
    if (lines > Shown) shown += fmt::format(" (and {} more)", lines - Shown);
    return shown;
}

// The five columns of a row read by `statement`, in the form the page reader gives them too.
StoredRow ReadColumns(sqlite3_stmt* statement) {
    StoredRow row;
    for (int column = 0; column < static_cast<int>(row.size()); ++column) {
        StoredColumn& value = row[static_cast<size_t>(column)];
        switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER:
                value.Kind = StoredColumn::Type::Integer;
                value.Integer = sqlite3_column_int64(statement, column);
                break;
            case SQLITE_FLOAT:
                value.Kind = StoredColumn::Type::Real;
                value.Real = sqlite3_column_double(statement, column);
                break;
            case SQLITE_TEXT:
                value.Kind = StoredColumn::Type::Text;
                value.Bytes = ColumnText(statement, column);
                break;
            case SQLITE_BLOB:
                value.Kind = StoredColumn::Type::Blob;
                if (const void* blob = sqlite3_column_blob(statement, column))
                    value.Bytes.assign(static_cast<const char*>(blob),
                                       static_cast<size_t>(sqlite3_column_bytes(statement, column)));
                break;
            default:
                break;
        }
    }
    return row;
}

// A REAL column loses -0 (stored as integer 0) and NaN (stored as NULL), so a float entry
// also keeps its bit pattern in ivalue. The bits win unless fvalue was changed by another
// tool, in which case the edit is honoured. (The file holds a whole-numbered REAL as an
// integer, which SQLite reads back as REAL and the page reader hands over as it is.)
float ReadFloat(const StoredRow& row) {
    const StoredColumn& stored = row[3];
    const float value = stored.Kind == StoredColumn::Type::Null      ? std::numeric_limits<float>::quiet_NaN()
                        : stored.Kind == StoredColumn::Type::Integer ? static_cast<float>(stored.Integer)
                                                                     : static_cast<float>(stored.Real);
    if (row[2].Kind != StoredColumn::Type::Integer) return value;
    const int64_t bits = row[2].Integer;
    if (bits < 0 || bits > std::numeric_limits<uint32_t>::max()) return value;
    const float exact = BitCast<float>(static_cast<uint32_t>(bits));
    const bool same = exact == value || (std::isnan(exact) && std::isnan(value));
    return same ? exact : value;
}

// Store locks this process holds, one per lock file, shared by the stores of this process on
// that file. Never destroyed: the process-wide store is closed while statics are torn down.
struct HeldLock {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    pid_t Owner = 0;  // a forked child inherits the table but not the right to the lock
    int Fd = -1;
    int Users = 0;
};

std::vector<HeldLock>& HeldLocks() {
    static auto* locks = new std::vector<HeldLock>();
    return *locks;
}

// The holder named by the pid that it wrote into the lock file.
std::string DescribeHolder(int fd) {
    char text[32] = {};
    const ssize_t bytes = pread(fd, text, sizeof text - 1, 0);
    long pid = 0;
    for (ssize_t i = 0; i < bytes && text[i] >= '0' && text[i] <= '9' && pid < 100000000; ++i)
        pid = pid * 10 + (text[i] - '0');
    return pid > 0 ? fmt::format("another copy of the game (process {})", pid) : "another copy of the game";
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

// Stores whose Save() was asked for during the running frame, committed at its end. Never
// destroyed: a store may go while statics are torn down.
std::vector<Preferences*>& RequestedSaves() {
    static auto* stores = new std::vector<Preferences*>();
    return *stores;
}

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
    if (_saveRequested) std::erase(RequestedSaves(), this);
    if (_db && HasUnsavedChanges()) Commit();
    CloseDatabase(true);
    ReleaseLock();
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

    std::string lockDetail;
    const LockOutcome lock = AcquireLock(lockDetail);
    if (lock == LockOutcome::InUse) {
        Log::Error(fmt::format(
            "The preference store {} is in use by {}. Preferences are kept in memory only and will not be saved; "
            "close the other copy, or give this one another data folder.",
            _path.string(), _inUseBy));
        return;
    }

    CompanionGuard companions(_path);
    OpenResult result =
        lock != LockOutcome::Unavailable ? TryOpenReadWrite() : OpenResult{OpenOutcome::Unwritable, lockDetail};
    std::vector<Row> salvaged;
    if (result.Outcome == OpenOutcome::Corrupt) {
        CloseDatabase(false);  // no checkpoint: the WAL moves aside untouched with the file
        companions.RemoveCreated();  // only what was there moves aside, not what our try just made
        std::string moveError;
        const std::optional<fs::path> aside = MoveAside(_path, moveError);
        salvaged = SalvageRows(aside ? *aside : _path);
        const std::string kept = salvaged.empty()
                                     ? std::string("no value could be read back, so the store starts empty")
                                     : fmt::format("the {} value(s) that read back cleanly were kept", salvaged.size());
        if (!aside) {
            Log::Error(fmt::format(
                "The preference store {} is corrupt or unreadable ({}) and could not be moved aside ({}); {}. "
                "Preferences are kept in memory only and will not be saved; move the file away by hand.",
                _path.string(), result.Detail, moveError, kept));
            AdoptSalvaged(std::move(salvaged));
            return;
        }
        Log::Error(fmt::format(
            "The preference store {} is corrupt or unreadable ({}). It was moved aside to {} (with its -wal and "
            "-shm files, if any; nothing was deleted) and {}.",
            _path.string(), result.Detail, aside->string(), kept));
        companions = CompanionGuard(_path);
        result = TryOpenReadWrite();
    }

    switch (result.Outcome) {
        case OpenOutcome::Ok:
            break;
        case OpenOutcome::Busy:
            CloseDatabase(false);
            Log::Error(fmt::format(
                "The preference store {} is locked by another process ({}). Preferences are kept in memory only "
                "and will not be saved; close the other program that uses it.",
                _path.string(), result.Detail));
            break;
        case OpenOutcome::Corrupt:  // a fresh file in place of the moved one failed too
        case OpenOutcome::Unwritable:
            CloseDatabase(false);
            Log::Error(fmt::format(
                "Cannot write the preference store {} ({}). Preferences are kept in memory only and will not be "
                "saved; make the folder {} and the files {}* in it writable or choose another data folder.",
                _path.string(), result.Detail, folder.string(), _path.filename().string()));
            LoadReadOnly();
            break;
    }
    if (!_db) companions.RemoveCreated();
    AdoptSalvaged(std::move(salvaged));
}

Preferences::LockOutcome Preferences::AcquireLock(std::string& detail) {
    const fs::path lockPath = WithSuffix(_path, LockSuffix);
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const int createError = errno;
    // A lock file that we may only read (another user's) still locks: flock needs no write access.
    if (fd < 0 && (createError == EACCES || createError == EROFS)) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        detail = fmt::format("cannot create its lock file {}: {}", lockPath.string(), std::strerror(createError));
        return LockOutcome::Unavailable;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        detail = fmt::format("cannot read its lock file {}: {}", lockPath.string(), std::strerror(errno));
        ::close(fd);
        return LockOutcome::Unavailable;
    }

    std::vector<HeldLock>& held = HeldLocks();
    const pid_t self = getpid();
    // Entries inherited through fork() belong to the parent: closing our copy leaves its lock alone.
    std::erase_if(held, [self](const HeldLock& lock) {
        if (lock.Owner == self) return false;
        ::close(lock.Fd);
        return true;
    });
    _lockDevice = static_cast<uint64_t>(info.st_dev);
    _lockInode = static_cast<uint64_t>(info.st_ino);
    for (HeldLock& lock : held) {
        if (lock.Device != _lockDevice || lock.Inode != _lockInode) continue;
        ::close(fd);
        ++lock.Users;
        _lockHeld = true;
        return LockOutcome::Held;
    }

    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) _inUseBy = DescribeHolder(fd);
        ::close(fd);
        if (error == EWOULDBLOCK) return LockOutcome::InUse;
        // A file system without locks (some network shares): saving unguarded beats never saving.
        Log::Warning(fmt::format(
            "Cannot lock the preference store {} ({}: {}). It is used without a lock, so a second copy of the game "
            "on the same data folder would not be refused; run one copy at a time.",
            _path.string(), lockPath.string(), std::strerror(error)));
        return LockOutcome::Unlocked;
    }
    // The pid only names the holder in the message of a refused copy; a read-only lock file keeps none.
    const std::string pid = fmt::format("{}\n", self);
    const bool named =
        ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    (void)named;
    held.push_back(HeldLock{_lockDevice, _lockInode, self, fd, 1});
    _lockHeld = true;
    return LockOutcome::Held;
}

void Preferences::ReleaseLock() noexcept {
    if (!_lockHeld) return;
    _lockHeld = false;
    std::vector<HeldLock>& held = HeldLocks();
    const auto it = std::find_if(held.begin(), held.end(), [this](const HeldLock& lock) {
        return lock.Device == _lockDevice && lock.Inode == _lockInode && lock.Owner == getpid();
    });
    if (it == held.end() || --it->Users > 0) return;
    ::close(it->Fd);  // closing the last descriptor of the open file drops the lock
    held.erase(it);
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
            case SQLITE_NOTADB:
                return OpenOutcome::Corrupt;
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return OpenOutcome::Busy;
            default:
                return OpenOutcome::Unwritable;
        }
    };

    // Checked before SQLite sees the files: even a read-only connection creates -wal and -shm.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(_path, ec))) {
        // SQLite takes a file shorter than a page for a new, empty database and writes one over
        // it. A store file is never that short (a new one appears whole, see CreateStoreFile),
        // but a -wal beside an empty file may hold a whole store that an older build made.
        const uintmax_t size = fs::file_size(_path, ec);
        const bool walBeside = fs::file_size(WithSuffix(_path, "-wal"), ec) > 0 && !ec;
        if (size < MinStoreBytes && !(size == 0 && walBeside))
            return OpenResult{
                OpenOutcome::Corrupt,
                size == 0 ? std::string("the file is empty")
                          : fmt::format("the file holds only {} byte(s), less than a store's first page", size)};
        if (!IsWritable(_path)) return OpenResult{OpenOutcome::Unwritable, "the file is read-only"};
        for (const char* suffix : CompanionSuffixes) {
            const fs::path companion = WithSuffix(_path, suffix);
            if (!fs::exists(fs::symlink_status(companion, ec)) || IsWritable(companion)) continue;
            if (!RepairCompanion(companion, _path))
                return OpenResult{OpenOutcome::Unwritable,
                                  fmt::format("the file {} beside it is read-only", companion.filename().string())};
            Log::Warning(fmt::format(
                "The file {} of the preference store was read-only, which fails every save; it was made writable "
                "again like the store file.",
                companion.string()));
        }
    }

    if (!fs::exists(fs::symlink_status(_path, ec)) && !fs::exists(fs::symlink_status(WithSuffix(_path, "-wal"), ec))) {
        OpenResult made = CreateStoreFile();
        if (made.Outcome != OpenOutcome::Ok) return made;
    }

    int rc =
        sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return fail(rc, classify(rc));
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, BusyTimeoutMs);
    if (sqlite3_db_readonly(_db, "main") == 1) return OpenResult{OpenOutcome::Unwritable, "the file is read-only"};

    // Pragmas; the first one reads the header, so a file that is not a database fails here.
    for (const char* pragma : {PragmaJournalMode, PragmaSynchronous, PragmaSecureDelete, PragmaJournalSizeLimit}) {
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
        if (verdict != "ok") return OpenResult{OpenOutcome::Corrupt, "integrity check: " + FirstProblems(verdict)};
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
    Checkpoint();  // what an earlier run committed but did not fold in (it was killed) goes into the file now
    return {};
}

// A new store is made beside its place ("<file>.new") and renamed into it once it holds its
// table, so the store file never exists short of a whole database: an empty or shorter file is
// damage, never a store whose making a kill interrupted. A leftover of such a kill is replaced.
Preferences::OpenResult Preferences::CreateStoreFile() {
    const fs::path made = WithSuffix(_path, ".new");
    const auto removeMade = [&made] {
        std::error_code ec;
        fs::remove(made, ec);
        for (const char* suffix : CompanionSuffixes) fs::remove(WithSuffix(made, suffix), ec);
    };
    removeMade();
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(made.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    for (const char* sql : {PragmaJournalMode, PragmaSynchronous, PragmaSecureDelete, SqlCreateTable}) {
        if (rc != SQLITE_OK) break;
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
    std::string detail = rc == SQLITE_OK ? std::string() : db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // Closing folds the log into the file, syncs it and removes the log.
    if (sqlite3_close(db) != SQLITE_OK && detail.empty()) detail = "closing the new file failed";
    std::error_code ec;
    if (detail.empty() && fs::exists(WithSuffix(made, "-wal"), ec)) detail = "the new file kept its log";
    if (detail.empty()) {
        fs::rename(made, _path, ec);
        if (ec) detail = ec.message();
    }
    if (!detail.empty()) {
        removeMade();
        return OpenResult{OpenOutcome::Unwritable, fmt::format("cannot create the file: {}", detail)};
    }
    // The rename reaches the disk before any save goes into the file under its new name.
    fs::path folder = _path.parent_path();
    if (folder.empty()) folder = ".";
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        (void)fsync(fd);
        ::close(fd);
    }
    return {};
}

bool Preferences::DecodeRow(StoredRow& row, std::string& key, Entry& entry) {
    using Type = StoredColumn::Type;
    entry = Entry{};
    bool valid = row[0].Kind == Type::Text && row[1].Kind == Type::Integer;
    key = std::move(row[0].Bytes);
    const int64_t kind = row[1].Integer;
    switch (kind) {
        case static_cast<int>(PreferenceKind::Int):
        case static_cast<int>(PreferenceKind::Int64):
            entry.Kind = static_cast<PreferenceKind>(kind);
            entry.Int = row[2].Integer;
            valid = valid && row[2].Kind == Type::Integer &&
                    (entry.Kind == PreferenceKind::Int64 || (entry.Int >= std::numeric_limits<int32_t>::min() &&
                                                             entry.Int <= std::numeric_limits<int32_t>::max()));
            break;
        case static_cast<int>(PreferenceKind::Float):
            entry.Kind = PreferenceKind::Float;
            entry.Float = ReadFloat(row);
            valid = valid && row[3].Kind != Type::Text && row[3].Kind != Type::Blob;
            break;
        case static_cast<int>(PreferenceKind::String):
            entry.Kind = PreferenceKind::String;
            valid = valid && row[4].Kind == Type::Text;
            entry.String = std::move(row[4].Bytes);
            break;
        default:
            valid = false;
            break;
    }
    return valid;
}

Preferences::OpenResult Preferences::LoadRows() {
    ResetTable();
    ScopedStatement select;
    int rc = sqlite3_prepare_v2(_db, SqlSelectAll, -1, &select.Statement, nullptr);
    sqlite3_stmt* const row = select.Statement;
    std::string key;
    Entry entry;
    while (rc == SQLITE_OK && (rc = sqlite3_step(row)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        StoredRow columns = ReadColumns(row);
        if (!DecodeRow(columns, key, entry)) {
            Log::Warning(fmt::format("Ignored the preference entry {} in {}: its stored value does not match its kind.",
                                     key, _path.string()));
            continue;
        }
        _entries.insert_or_assign(key, std::move(entry));
    }
    _count = _entries.size();
    if (rc != SQLITE_DONE) {
        ResetTable();
        const OpenOutcome outcome = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED ? OpenOutcome::Busy
                                    : (rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_IOERR
                                        ? OpenOutcome::Unwritable
                                        : OpenOutcome::Corrupt;
        return OpenResult{outcome, sqlite3_errmsg(_db)};
    }
    return {};
}

// Two readers, whose rows are merged by key. SQLite reads the table in key order until the
// first damaged page, then backwards from the last key until the damage again; the page reader
// (PageSalvage.h) then adds the rows it finds on every page that still reads cleanly, which
// also brings back the rows of a file whose header or first page SQLite refuses. Where both
// read a key, SQLite's row is kept. A row counts when it decodes as a valid entry; a guarded
// stat's value that the damage garbled still fails its tamper check when the stats load it.
std::vector<Preferences::Row> Preferences::SalvageRows(const fs::path& file) {
    std::vector<Row> rows;
    std::unordered_set<std::string> seen;
    const auto keep = [&](StoredRow& columns) {
        std::string key;
        Entry entry;
        if (!DecodeRow(columns, key, entry) || seen.contains(key)) return false;
        entry.Dirty = true;
        seen.insert(key);
        rows.emplace_back(std::move(key), std::move(entry));
        return true;
    };
    const CompanionGuard companions(file);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        bool complete = false;
        for (const char* order : {"ASC", "DESC"}) {
            if (complete) break;
            ScopedStatement select;
            const std::string sql = fmt::format("{} ORDER BY key {}", SqlSelectAll, order);
            int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &select.Statement, nullptr);
            while (rc == SQLITE_OK && (rc = sqlite3_step(select.Statement)) == SQLITE_ROW) {
                rc = SQLITE_OK;
                StoredRow columns = ReadColumns(select.Statement);
                if (columns[0].Kind == StoredColumn::Type::Text && seen.contains(columns[0].Bytes))
                    break;  // met the rows read the other way
                keep(columns);
            }
            complete = rc == SQLITE_DONE;
        }
    }
    sqlite3_close_v2(db);
    companions.RemoveCreated();
    for (StoredRow& columns : ReadRowsFromPages(file, WithSuffix(file, "-wal"))) keep(columns);
    return rows;
}

void Preferences::AdoptSalvaged(std::vector<Row> rows) {  // NOLINT(performance-unnecessary-value-param): moved from
    if (rows.empty()) return;
    for (auto& [key, entry] : rows) {
        auto [it, added] = _entries.try_emplace(std::move(key), std::move(entry));
        if (!added) continue;
        it->second.Present = true;
        it->second.Dirty = true;
        ++_count;
        ++_dirtyCount;
    }
    if (_db) Commit();
}

// A store that cannot be written may still be readable: keep the player's values for this run.
// A WAL-mode file in a read-only folder cannot be opened normally (SQLite needs to create its
// -shm index), so the last try reads it as immutable: the main file as of its last checkpoint.
// Whatever either try creates beside the file, OpenStore removes again.
void Preferences::LoadReadOnly() {
    std::error_code ec;
    if (!fs::is_regular_file(_path, ec)) return;
    std::string uri = "file:";
    for (const unsigned char c : _path.string()) {
        const bool plain = std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~';
        if (plain)
            uri.push_back(static_cast<char>(c));
        else
            uri += fmt::format("%{:02X}", c);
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

void Preferences::Checkpoint() {
    const int rc = sqlite3_wal_checkpoint_v2(_db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        _checkpointWarned = false;
        return;
    }
    if (_checkpointWarned) return;
    _checkpointWarned = true;
    Log::Warning(fmt::format(
        "The preference store {} could not fold its write-ahead log into the store file ({}). The saved values are "
        "safe while {}-wal stays beside it, so do not delete that file; the next save tries again. Check the free "
        "disk space.",
        _path.string(), sqlite3_errmsg(_db), _path.filename().string()));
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
    if (Runtime::InFrame()) {
        if (!_saveRequested) {
            _saveRequested = true;
            RequestedSaves().push_back(this);
            Runtime::AddFrameEndHook(&Preferences::CommitRequestedSaves);
        }
        return true;
    }
    return Commit();
}

void Preferences::CommitRequestedSaves() noexcept {
    std::vector<Preferences*>& stores = RequestedSaves();
    // Index loop, cleared afterwards: the capacity stays, so a frame's saves allocate nothing.
    for (size_t i = 0; i < stores.size(); ++i) {
        stores[i]->_saveRequested = false;
        if (stores[i]->_db && stores[i]->HasUnsavedChanges()) stores[i]->Commit();
    }
    stores.clear();
}

bool Preferences::Commit() {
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
                case PreferenceKind::Int64:
                    sqlite3_bind_int64(statement, 3, entry.Int);
                    break;
                case PreferenceKind::Float:
                    sqlite3_bind_int64(statement, 3, BitCast<uint32_t>(entry.Float));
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
        std::string detail = sqlite3_errmsg(_db);
        if (sqlite3_get_autocommit(_db) == 0) Execute(_rollback);
        // Retries that fail the same way (every 15 s on a full disk, again on closing) add nothing.
        if (detail != _failedSaveDetail)
            Log::Error(fmt::format(
                "Could not save preferences to {} ({}). The changes stay in memory and the next save tries again; "
                "check the free disk space and the folder's permissions.",
                _path.string(), detail));
        _failedSaveDetail = std::move(detail);
        return false;
    }
    _failedSaveDetail.clear();
    ++_commitCount;
    std::erase_if(_entries, [](const auto& item) { return !item.second.Present; });
    for (auto& [key, entry] : _entries) entry.Dirty = false;
    _dirtyCount = 0;
    _clearAllPending = false;
    Checkpoint();
    PrefsStorage::Committed(_path);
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
    state.Store = std::make_unique<Preferences>(path);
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
