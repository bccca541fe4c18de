#pragma once
// The engine's persistent key-value preference store: integer, 64-bit integer, float and
// string entries under string keys, kept across launches in one SQLite file.
//
// Reads and writes work on an in-memory table; Save() writes the keys changed or deleted
// since the last save in one transaction and folds it into the main file at once, so a
// process killed at any moment leaves every key at its old or its new value, and losing the
// -wal file afterwards loses nothing. A Save() asked for while a frame runs waits for that
// frame's end, where every save the frame asked for goes to the file as one transaction: what
// one frame changes (a level's coins, its level number, the SDK's record of it) is on disk
// together or not at all, before the next frame starts. Outside a frame (start-up, quit, code
// without a runtime) Save() writes at once. A store that cannot be written keeps working in memory
// (Save() reports false). A corrupt file (also one shorter than a page: a new store appears
// whole, renamed into place) is moved aside, and the values that still read back cleanly,
// through SQLite or straight from its pages (PageSalvage.h), are carried over into a fresh
// store.
//
// One process at a time: a store holds an exclusive lock on "<file>.lock" beside its file for
// its whole life (the OS drops it when the process dies). A store opened while another
// process holds that lock stays in memory and reports who holds it (InUseBy()), so a second
// copy of the game can refuse to run instead of overwriting the first one's progress. Stores
// of one process on the same file share the lock.
//
// Game and SDK code reach the store statically through Open()/Instance()/Close(); tests
// may also construct their own stores. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/prefs/PageSalvage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

// Kind of a stored entry; the numbers are the values of the `kind` column on disk.
enum class PreferenceKind : int { Int = 1, Float = 2, String = 3, Int64 = 4 };

class Preferences {
public:
    // Opens the store file at `path`, creating it and its folder when missing. Never throws:
    // problems are logged through Engine::Log::Error and leave a working in-memory store.
    explicit Preferences(std::filesystem::path path);
    // Saves pending changes, then closes the file.
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    [[nodiscard]] bool HasKey(std::string_view key) const;
    // Kind of the entry under `key`, none when absent.
    [[nodiscard]] std::optional<PreferenceKind> KindOf(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Each getter returns `defaultValue` when the key is absent or holds another kind
    // (an Int entry is not an Int64 entry, and neither reads as a float).
    [[nodiscard]] int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    [[nodiscard]] int64_t GetInt64(std::string_view key, int64_t defaultValue = 0) const;
    [[nodiscard]] float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    [[nodiscard]] std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

    // Each setter replaces whatever the key held, whatever its kind.
    void SetInt(std::string_view key, int32_t value);
    void SetInt64(std::string_view key, int64_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    // Writes every key changed or deleted since the last successful save in one transaction.
    // False for an in-memory store and when the write failed (disk full, ...); the changes then
    // stay pending and the next Save() tries again. A failure is logged, but not again while
    // the following tries fail the same way. True on a file-backed store with nothing to write.
    // While a frame runs, the write waits for the frame's end and Save() returns true once the
    // store is file-backed; a failure at the frame's end is logged like any other.
    bool Save();
    // Transactions this store has written to its file (diagnostics and tests).
    [[nodiscard]] uint64_t CommitCount() const { return _commitCount; }

    [[nodiscard]] size_t Count() const { return _count; }
    // All keys, sorted.
    [[nodiscard]] std::vector<std::string> Keys() const;
    [[nodiscard]] bool HasUnsavedChanges() const { return _clearAllPending || _dirtyCount > 0; }
    // True while the store is backed by its file; false for an in-memory store.
    [[nodiscard]] bool IsPersistent() const { return _db != nullptr; }
    // Who holds the store's lock ("another copy of the game (process 1234)") when another
    // process had it at opening; empty otherwise.
    [[nodiscard]] const std::string& InUseBy() const { return _inUseBy; }
    [[nodiscard]] const std::filesystem::path& Path() const { return _path; }

    // Process-wide store. Open() saves and closes the current one, then opens `path`.
    static Preferences& Open(const std::filesystem::path& path);
    // The store opened last. Used before any Open() (or after Close()) it logs an error once
    // and hands out an in-memory store, so a missing start-up step never crashes the game.
    static Preferences& Instance();
    [[nodiscard]] static bool IsOpen();
    // Saves and closes the process-wide store; a later Open() starts a new one.
    static void Close();

private:
    struct Entry {
        PreferenceKind Kind = PreferenceKind::Int;
        int64_t Int = 0;
        float Float = 0.0f;
        std::string String;
        bool Present = true;  // false: deleted, the delete not saved yet
        bool Dirty = false;  // changed or deleted since the last save
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    enum class OpenOutcome { Ok, Corrupt, Unwritable, Busy };
    struct OpenResult {
        OpenOutcome Outcome = OpenOutcome::Ok;
        std::string Detail;
    };
    // Unavailable: no lock file can be made (the folder is not writable); Unlocked: the file
    // system has no locks.
    enum class LockOutcome { Held, Unlocked, InUse, Unavailable };
    using Row = std::pair<std::string, Entry>;

    Preferences() = default;  // in-memory store behind Instance() before Open()

    void OpenStore();
    OpenResult TryOpenReadWrite();
    OpenResult CreateStoreFile();
    OpenResult LoadRows();
    void LoadReadOnly();
    LockOutcome AcquireLock(std::string& detail);
    void ReleaseLock() noexcept;
    // Rows of a damaged store file that still read back cleanly.
    static std::vector<Row> SalvageRows(const std::filesystem::path& file);
    // Moves the key and text out of `row`; false when its values do not match its kind.
    static bool DecodeRow(StoredRow& row, std::string& key, Entry& entry);
    void AdoptSalvaged(std::vector<Row> rows);
    // Writes the pending changes now, whether a frame runs or not.
    bool Commit();
    // Frame-end hook: commits the stores whose saves were asked for during the frame.
    static void CommitRequestedSaves() noexcept;
    void Checkpoint();
    void CloseDatabase(bool checkpoint) noexcept;
    void FinalizeStatements() noexcept;
    bool Execute(sqlite3_stmt* statement);
    void ResetTable();
    Entry& Put(std::string_view key, PreferenceKind kind);
    const Entry* Find(std::string_view key) const;

    std::filesystem::path _path;
    // Writing an existing key allocates nothing; deleted keys stay as tombstones until saved.
    std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> _entries;
    size_t _count = 0;  // present entries
    size_t _dirtyCount = 0;  // entries with Dirty set
    bool _clearAllPending = false;  // DeleteAll() not yet saved
    bool _checkpointWarned = false;  // a failed fold of the WAL is logged once until one succeeds
    bool _saveRequested = false;  // Save() was asked for during the frame running now
    uint64_t _commitCount = 0;
    std::string _failedSaveDetail;  // why the last save failed; empty after a successful one

    std::string _inUseBy;
    bool _lockHeld = false;
    uint64_t _lockDevice = 0;  // identity of the lock file, to share it within the process
    uint64_t _lockInode = 0;

    sqlite3* _db = nullptr;
    sqlite3_stmt* _begin = nullptr;
    sqlite3_stmt* _commit = nullptr;
    sqlite3_stmt* _rollback = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
};

}  // namespace Engine
