#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <variant>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Engine::LogCapture;
using Engine::LogSeverity;
using Engine::PreferenceKind;
using Engine::Preferences;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/parry-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _folder = pattern;
    }
    void TearDown() override {
        Preferences::Close();
        std::error_code ec;
        fs::permissions(_folder / "readonly", fs::perms::owner_all, ec);
        fs::remove_all(_folder, ec);
    }

    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The moved-aside files next to `store`.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& item : fs::directory_iterator(_folder))
            if (item.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(item.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path _folder;
};

// Keys as SQLite sees them, read with the C API.
std::vector<std::string> RawKeys(const fs::path& path) {
    std::vector<std::string> keys;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key FROM prefs ORDER BY key", -1, &select, nullptr), SQLITE_OK);
    while (sqlite3_step(select) == SQLITE_ROW)
        keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_blob(select, 0)),
                          static_cast<size_t>(sqlite3_column_bytes(select, 0)));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return keys;
}

using Value = std::variant<int32_t, int64_t, float, std::string>;

struct Row {
    std::string Key;
    Value Stored;
};

void Put(Preferences& prefs, const Row& row) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int32_t>) prefs.SetInt(row.Key, v);
            else if constexpr (std::is_same_v<T, int64_t>) prefs.SetInt64(row.Key, v);
            else if constexpr (std::is_same_v<T, float>) prefs.SetFloat(row.Key, v);
            else prefs.SetString(row.Key, v);
        },
        row.Stored);
}

void ExpectStored(const Preferences& prefs, const Row& row) {
    SCOPED_TRACE("key '" + row.Key + "'");
    ASSERT_TRUE(prefs.HasKey(row.Key));
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int32_t>) {
                EXPECT_EQ(prefs.KindOf(row.Key), PreferenceKind::Int);
                EXPECT_EQ(prefs.GetInt(row.Key, 7), v);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                EXPECT_EQ(prefs.KindOf(row.Key), PreferenceKind::Int64);
                EXPECT_EQ(prefs.GetInt64(row.Key, 7), v);
            } else if constexpr (std::is_same_v<T, float>) {
                EXPECT_EQ(prefs.KindOf(row.Key), PreferenceKind::Float);
                const float got = prefs.GetFloat(row.Key, 7.0f);
                if (std::isnan(v)) {
                    EXPECT_TRUE(std::isnan(got));
                } else {
                    EXPECT_EQ(got, v);
                    EXPECT_EQ(std::signbit(got), std::signbit(v));
                }
            } else {
                EXPECT_EQ(prefs.KindOf(row.Key), PreferenceKind::String);
                EXPECT_EQ(prefs.GetString(row.Key, "default"), v);
            }
        },
        row.Stored);
}

const std::vector<Row>& SampleRows() {
    using namespace std::string_literals;
    static const std::vector<Row> rows = {
        {"PlayerLevel", int32_t{1}},
        {"intMin", std::numeric_limits<int32_t>::min()},
        {"intMax", std::numeric_limits<int32_t>::max()},
        {"int64Min", std::numeric_limits<int64_t>::min()},
        {"int64Max", std::numeric_limits<int64_t>::max()},
        {"float", 1.25f},
        {"negativeZero", -0.0f},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {"denormal", std::numeric_limits<float>::denorm_min()},
        {"emptyString", ""s},
        {"settings", R"({"a": [1, 2], "b": "it's"})"s},
        // Keys and values that would break SQL built from text must stay literal.
        {"quote'key", "value with 'single' and \"double\" quotes"s},
        {"'); DROP TABLE prefs; --", "'); DELETE FROM prefs; --"s},
        {"percent%_under", int32_t{5}},
        {"", "empty key"s},
        {"nul\0inside"s, "nul\0value"s},
        {"utf8 ключ", "значение ✓"s},
    };
    return rows;
}

}  // namespace

TEST_F(PreferencesTest, EveryKindRoundTripsLiterallyAcrossReopenInACreatedFolder) {
    const fs::path store = _folder / "nested" / "data" / "prefs.db";
    LogCapture log;
    {
        Preferences prefs(store);
        ASSERT_TRUE(prefs.IsPersistent());
        for (const Row& row : SampleRows()) Put(prefs, row);
        for (const Row& row : SampleRows()) ExpectStored(prefs, row);
        EXPECT_TRUE(prefs.Save());
        EXPECT_FALSE(prefs.HasUnsavedChanges());
    }
    Preferences reopened(store);
    EXPECT_EQ(reopened.Count(), SampleRows().size());
    for (const Row& row : SampleRows()) ExpectStored(reopened, row);

    std::vector<std::string> expectedKeys;
    for (const Row& row : SampleRows()) expectedKeys.push_back(row.Key);
    std::sort(expectedKeys.begin(), expectedKeys.end());
    EXPECT_EQ(RawKeys(store), expectedKeys);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PreferencesTest, ReadingAnotherKindReturnsTheDefault) {
    Preferences prefs(_folder / "prefs.db");
    prefs.SetInt("int", 5);
    prefs.SetInt64("int64", 6);
    prefs.SetFloat("float", 1.5f);
    prefs.SetString("string", "7");

    EXPECT_EQ(prefs.GetInt64("int", -1), -1);
    EXPECT_EQ(prefs.GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(prefs.GetString("int", "d"), "d");
    EXPECT_EQ(prefs.GetInt("int64", -1), -1);
    EXPECT_EQ(prefs.GetInt("float", -1), -1);
    EXPECT_EQ(prefs.GetInt("string", -1), -1);
    EXPECT_EQ(prefs.GetInt("missing"), 0);
    EXPECT_EQ(prefs.GetFloat("missing"), 0.0f);
    EXPECT_EQ(prefs.GetString("missing"), "");

    // A setter of another kind replaces the entry's kind.
    prefs.SetString("int", "now text");
    EXPECT_EQ(prefs.GetInt("int", -1), -1);
    EXPECT_EQ(prefs.GetString("int"), "now text");
}

TEST_F(PreferencesTest, DeleteKeyAndDeleteAllPersistAndUnsavedChangesAreSavedOnDestruction) {
    const fs::path store = _folder / "prefs.db";
    {
        Preferences prefs(store);
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.SetInt("c", 3);
        ASSERT_TRUE(prefs.Save());
        prefs.DeleteKey("b");
        prefs.DeleteKey("never there");
        EXPECT_FALSE(prefs.HasKey("b"));
        EXPECT_EQ(prefs.GetInt("b", -1), -1);
        EXPECT_TRUE(prefs.HasUnsavedChanges());
        // No Save(): destruction saves.
    }
    {
        Preferences prefs(store);
        EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"a", "c"}));
        prefs.DeleteAll();
        EXPECT_EQ(prefs.Count(), 0u);
        prefs.SetInt("a", 10);  // set again after DeleteAll, before the save
        prefs.SetString("d", "new");
        ASSERT_TRUE(prefs.Save());
    }
    Preferences prefs(store);
    EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(prefs.GetInt("a"), 10);
}

TEST_F(PreferencesTest, SaveWritesOnlyTheKeysThatChanged) {
    const fs::path store = _folder / "prefs.db";
    Preferences prefs(store);
    prefs.SetInt("untouched", 1);
    prefs.SetInt("changed", 1);
    ASSERT_TRUE(prefs.Save());

    // Another writer changes "untouched" on disk; our next save must not overwrite it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET ivalue = 99 WHERE key = 'untouched'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    prefs.SetInt("changed", 2);
    ASSERT_TRUE(prefs.Save());
    Preferences reopened(store);
    EXPECT_EQ(reopened.GetInt("untouched"), 99);
    EXPECT_EQ(reopened.GetInt("changed"), 2);
}

TEST_F(PreferencesTest, CorruptFileIsMovedAsideWithItsCompanionsAndTheStoreStartsEmpty) {
    const fs::path store = _folder / "prefs.db";
    std::string validStore;
    {
        Preferences prefs(store);
        for (int i = 0; i < 400; ++i) prefs.SetString("key" + std::to_string(i), std::string(100, 'x'));
        ASSERT_TRUE(prefs.Save());
    }
    validStore = ReadFile(store);
    ASSERT_GT(validStore.size(), 3 * 4096u);
    fs::remove(store);

    std::string damagedPage = validStore;
    for (size_t i = 4096; i < 4096 + 64; ++i) damagedPage[i] = static_cast<char>(0xA5);

    struct Case {
        const char* Name;
        std::string Main;
        std::string Wal;  // empty: no companion files
        std::string Detail;  // empty: SQLite's wording, not checked
    };
    const Case cases[] = {
        {"not a database", std::string(8192, 'g'), "", "file is not a database"},
        {"not a database, with -wal and -shm", "SQLite format 2 and then garbage", std::string(1000, 'w'),
         "file is not a database"},
        {"damaged b-tree page", damagedPage, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const auto& item : fs::directory_iterator(_folder)) fs::remove(item.path());
        WriteFile(store, c.Main);
        if (!c.Wal.empty()) {
            WriteFile(fs::path(store.string() + "-wal"), c.Wal);
            WriteFile(fs::path(store.string() + "-shm"), "shm bytes");
        }

        LogCapture log;
        {
            Preferences prefs(store);
            EXPECT_TRUE(prefs.IsPersistent());
            EXPECT_EQ(prefs.Count(), 0u);
            prefs.SetInt("fresh", 1);
            EXPECT_TRUE(prefs.Save());
        }

        // The moved store keeps its bytes; a WAL moves with it unchanged (the -shm is SQLite's
        // rebuilt index, not data). Companions are named so the set opens together.
        const std::vector<fs::path> aside = AsideFiles();
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(ReadFile(aside[0]), c.Main) << "the store must be moved unchanged";
        for (size_t i = 1; i < aside.size(); ++i) {
            const std::string suffix = aside[i].string().substr(aside[0].string().size());
            EXPECT_TRUE(suffix == "-wal" || suffix == "-shm") << aside[i];
        }
        if (!c.Wal.empty()) {
            ASSERT_EQ(aside.size(), 3u);
            EXPECT_EQ(ReadFile(aside[2]), c.Wal);
        }
        const std::string name = aside[0].filename().string();
        EXPECT_EQ(name.rfind("prefs.db.corrupt-", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string("prefs.db.corrupt-20250101T120000Z").size()) << name;

        ASSERT_EQ(log.Count(LogSeverity::Error), 1u);
        const std::string text = log.Texts(LogSeverity::Error)[0];
        const std::string head = "The preference store " + store.string() + " is corrupt or unreadable (";
        const std::string tail = "). It was moved aside to " + aside[0].string() +
                                 " (with its -wal and -shm files, if any; nothing was deleted) and the store starts "
                                 "empty.";
        if (!c.Detail.empty()) {
            EXPECT_EQ(text, head + c.Detail + tail);
        }
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
        EXPECT_TRUE(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            << text;

        // The fresh store opens cleanly.
        LogCapture reopenLog;
        Preferences reopened(store);
        EXPECT_EQ(reopened.GetInt("fresh"), 1);
        EXPECT_TRUE(reopenLog.Entries().empty());
    }
}

// What a store at `path` does in a process that may not write its folder: logged errors,
// whether it is backed by the file, the stored "coins", and what Save() reports.
std::string ProbeStore(const fs::path& path) {
    LogCapture log;
    Preferences prefs(path);
    std::string report;
    for (const std::string& text : log.Texts(LogSeverity::Error)) report += "error: " + text + "\n";
    const int coins = prefs.GetInt("coins", -1);
    prefs.SetInt("coins", 3);
    report += "persistent=" + std::to_string(prefs.IsPersistent()) + " coins=" + std::to_string(coins) +
              " readback=" + std::to_string(prefs.GetInt("coins")) + " save=" + std::to_string(prefs.Save());
    return report;
}

// Runs ProbeStore in a child process without root's power to write through permission bits.
std::string ProbeStoreUnprivileged(const fs::path& path) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const std::string report = ProbeStore(path);
        const bool written = write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        _exit(written ? 0 : 4);
    }
    close(fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child status " + std::to_string(status) + ")";
    return report;
}

TEST_F(PreferencesTest, UnwritableLocationKeepsWorkingInMemoryAndSaveReportsFalse) {
    const std::string inMemory = ". Preferences are kept in memory only and will not be saved; ";

    // A folder that cannot be created.
    WriteFile(_folder / "blocker", "a file where a folder should be");
    const fs::path blocked = _folder / "blocker" / "sub";
    EXPECT_EQ(ProbeStore(blocked / "prefs.db"),
              "error: Cannot create the preference folder " + blocked.string() + " (Not a directory)" + inMemory +
                  "create the folder or choose another data folder.\n"
                  "persistent=0 coins=-1 readback=3 save=0");

    // A folder that exists but cannot be written, empty or holding a store from an earlier run.
    const fs::path readOnly = _folder / "readonly";
    fs::create_directory(readOnly);
    {
        Preferences earlier(readOnly / "existing.db");
        earlier.SetInt("coins", 42);
    }
    fs::permissions(readOnly / "existing.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(_folder, fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec, fs::perm_options::add);
    const std::string fix = inMemory + "make the folder " + readOnly.string() +
                            " (and the file, if it exists) writable or choose another data folder.\n";
    EXPECT_EQ(ProbeStoreUnprivileged(readOnly / "new.db"),
              "error: Cannot write the preference store " + (readOnly / "new.db").string() +
                  " (unable to open database file)" + fix + "persistent=0 coins=-1 readback=3 save=0");
    // The earlier values stay readable for this run.
    EXPECT_EQ(ProbeStoreUnprivileged(readOnly / "existing.db"),
              "error: Cannot write the preference store " + (readOnly / "existing.db").string() +
                  " (the file is read-only)" + fix + "persistent=0 coins=42 readback=3 save=0");
    EXPECT_FALSE(fs::exists(readOnly / "new.db"));
    EXPECT_FALSE(fs::exists(readOnly / "existing.db-wal"));
}

TEST_F(PreferencesTest, ProcessWideInstanceOpensReplacesAndSavesOnClose) {
    {
        LogCapture log;
        Preferences& fallback = Preferences::Instance();
        EXPECT_FALSE(Preferences::IsOpen());
        EXPECT_FALSE(fallback.IsPersistent());
        EXPECT_FALSE(fallback.Save());
        EXPECT_EQ(log.Texts(LogSeverity::Error),
                  std::vector<std::string>{"The preference store was used before Preferences::Open. Preferences are "
                                           "kept in memory only and will not be saved; open the store at start-up."});
    }

    const fs::path first = _folder / "first.db";
    const fs::path second = _folder / "second.db";
    Preferences& opened = Preferences::Open(first);
    EXPECT_TRUE(Preferences::IsOpen());
    EXPECT_EQ(&Preferences::Instance(), &opened);
    Preferences::Instance().SetInt("where", 1);

    Preferences::Open(second).SetInt("where", 2);  // the first store is saved and closed
    EXPECT_EQ(Preferences::Instance().Path(), second);
    Preferences::Close();
    EXPECT_FALSE(Preferences::IsOpen());

    EXPECT_EQ(Preferences(first).GetInt("where"), 1);
    EXPECT_EQ(Preferences(second).GetInt("where"), 2);
}
