// Preference writes and one Save(), against the same work done with raw prepared SQLite
// statements and the same settings (WAL, synchronous=FULL, one transaction, upsert): 1000
// writes, and the 5 of a level end. The raw run with synchronous=NORMAL shows how much of a
// save is the commit's fsync. Every case is named Prefs..., so --benchmark_filter=Prefs runs
// the group.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/Preferences.h"

namespace {

namespace fs = std::filesystem;

constexpr int MaxWrites = 1000;

// The first `count` keys of the benchmark.
std::vector<std::string> Keys(int64_t count) {
    std::vector<std::string> made;
    for (int64_t i = 0; i < std::min<int64_t>(count, MaxWrites); ++i) made.push_back("benchKey" + std::to_string(i));
    return made;
}

// A fresh folder per benchmark run, removed afterwards.
struct BenchFolder {
    fs::path Path;
    BenchFolder() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/parry-prefs-bench-XXXXXX";
        if (mkdtemp(pattern)) Path = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing, which matters in
        // a destructor.
        fs::remove_all(Path, ec);
    }
};

// Arg: writes per save.
void BM_PrefsSetAndSave(benchmark::State& state) {
    const std::vector<std::string> keys = Keys(state.range(0));
    BenchFolder folder;
    Engine::Preferences prefs(folder.Path / "prefs.db");
    if (!prefs.IsPersistent()) {
        state.SkipWithError("store did not open");
        return;
    }
    int32_t generation = 0;
    for (auto _ : state) {
        for (const std::string& key : keys) prefs.SetInt(key, generation);
        if (!prefs.Save()) state.SkipWithError("save failed");
        ++generation;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_PrefsSetAndSave)->Arg(1000)->Arg(5)->Unit(benchmark::kMicrosecond);

// The in-memory half alone: what the game pays per write between saves.
void BM_PrefsSetOnly(benchmark::State& state) {
    const std::vector<std::string> keys = Keys(MaxWrites);
    BenchFolder folder;
    Engine::Preferences prefs(folder.Path / "prefs.db");
    int32_t generation = 0;
    for (auto _ : state) {
        for (const std::string& key : keys) prefs.SetInt(key, generation);
        ++generation;
    }
    state.SetItemsProcessed(state.iterations() * MaxWrites);
}
BENCHMARK(BM_PrefsSetOnly)->Unit(benchmark::kMicrosecond);

bool Run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Args: writes per commit, and the settings: 1 = synchronous=FULL (the store's), 0 =
// synchronous=NORMAL, 2 = FULL with the store's fold of the log into the file after each
// commit (a PASSIVE checkpoint), the part of a save that raw SQLite leaves for later, 3 = FULL
// with a TRUNCATE checkpoint after each commit, which also shrinks the log file every time.
void BM_PrefsRawSqliteUpsert(benchmark::State& state) {
    const std::vector<std::string> keys = Keys(state.range(0));
    BenchFolder folder;
    sqlite3* db = nullptr;
    const fs::path path = folder.Path / "raw.db";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        !Run(db, "PRAGMA journal_mode=WAL") ||
        !Run(db, state.range(1) != 0 ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL") ||
        !Run(db,
             "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
             "ivalue INTEGER, fvalue REAL, svalue TEXT) WITHOUT ROWID")) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5) "
                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ivalue = excluded.ivalue, "
                       "fvalue = excluded.fvalue, svalue = excluded.svalue",
                       -1, &upsert, nullptr);
    int32_t generation = 0;
    for (auto _ : state) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        for (const std::string& key : keys) {
            sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            sqlite3_bind_int(upsert, 2, 1);
            sqlite3_bind_int64(upsert, 3, generation);
            if (sqlite3_step(upsert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(upsert);
        }
        if (sqlite3_step(commit) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(commit);
        const int fold = state.range(1) == 2   ? SQLITE_CHECKPOINT_PASSIVE
                         : state.range(1) == 3 ? SQLITE_CHECKPOINT_TRUNCATE
                                               : -1;
        if (fold >= 0 && sqlite3_wal_checkpoint_v2(db, "main", fold, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
        ++generation;
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_PrefsRawSqliteUpsert)
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({1000, 2})
    ->Args({1000, 3})
    ->Args({5, 1})
    ->Args({5, 0})
    ->Args({5, 2})
    ->Args({5, 3})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
