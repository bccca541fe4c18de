/*
 * Exercises the preference store through its public calls and checks the result from outside: raw
 * SQLite connections, the bytes on disk, captured log texts and other processes. Each fixture test
 * works in a fresh temporary folder. The usual path is to fill a store, close it by leaving a
 * block, damage or lock what is on disk, open it again, then compare values, messages and
 * left-over files. Closing before inspecting matters, because destruction itself saves. Cases that
 * need fewer rights, a private mount or a second owner of the store run in child processes, which
 * hand back text for the parent to compare.
 */
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Preferences.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <optional>
#include <iterator>
#include <limits>
#include <variant>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/helpers/ChildProcess.h"

namespace fs = std::filesystem;
using Engine::LogCapture;
using Engine::LogSeverity;
using Engine::PreferenceKind;
using Engine::Preferences;

namespace {

// Gives each test its own folder and removes it afterwards, so that stores, lock files and
// moved-aside files of one test cannot be seen by another.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/parry-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _folder = pattern;
    }
    void TearDown() override {
        // The process-wide store saves when it closes, so it is closed while its folder still
        // exists.
        Preferences::Close();
        std::error_code ec;
        // Tests without this folder get an error in ec, which is ignored. Where it exists without
        // write permission, its entries could not be deleted by an ordinary user until the owner's
        // rights are back.
        fs::permissions(_folder / "readonly", fs::perms::owner_all, ec);
        fs::remove_all(_folder, ec);
    }

    // Binary mode keeps the bytes exact. A file that cannot be opened gives an empty string, so
    // callers that need content check the size or compare with expected bytes.
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Replaces the whole content. The stream is a temporary, so it is flushed and closed at the
    // end of the statement and a store opened on the next line sees the bytes.
    static void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The moved-aside files next to `store`.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& item : fs::directory_iterator(_folder))
            if (item.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(item.path());
        // The moved store's name is a prefix of its companions' names, so sorting puts it at index
        // 0, then "-shm", then "-wal". Callers rely on these positions.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path _folder;
};

// Keys as SQLite sees them, read with the C API.
std::vector<std::string> RawKeys(const fs::path& path) {
    // Reads past the Preferences class, so a key that was altered on its way to disk shows even if
    // the class would undo the change on reading.
    std::vector<std::string> keys;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key FROM prefs ORDER BY key", -1, &select, nullptr), SQLITE_OK);
    // The length comes from SQLite and not from a terminator, so a key with a NUL byte inside
    // arrives complete.
    while (sqlite3_step(select) == SQLITE_ROW)
        keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_blob(select, 0)),
                          static_cast<size_t>(sqlite3_column_bytes(select, 0)));
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(select);
    sqlite3_close(db);
    return keys;
}

using Value = std::variant<int32_t, int64_t, float, std::string>;

// A key with its value. The alternative held by the variant decides which setter writes it and
// which kind is expected back.
struct Row {
    std::string Key;
    Value Stored;
};

// Picks the setter from the variant's alternative at compile time. It does not save; the caller
// decides when that happens.
void Put(Preferences& prefs, const Row& row) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int32_t>)
                prefs.SetInt(row.Key, v);
            else if constexpr (std::is_same_v<T, int64_t>)
                prefs.SetInt64(row.Key, v);
            else if constexpr (std::is_same_v<T, float>)
                prefs.SetFloat(row.Key, v);
            else
                prefs.SetString(row.Key, v);
        },
        row.Stored);
}

// Checks presence, kind and value of one row. The fallbacks 7 and "default" do not occur in the
// sample rows, so a getter that falls back cannot pass as a hit. The ASSERT leaves this helper
// only, and the calling test goes on.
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
                // NaN is unequal to itself, so EXPECT_EQ would fail on a correct round trip.
                if (std::isnan(v)) {
                    EXPECT_TRUE(std::isnan(got));
                } else {
                    EXPECT_EQ(got, v);
                    // -0.0f == 0.0f is true, so a lost sign would slip through the comparison
                    // above.
                    EXPECT_EQ(std::signbit(got), std::signbit(v));
                }
            } else {
                EXPECT_EQ(prefs.KindOf(row.Key), PreferenceKind::String);
                EXPECT_EQ(prefs.GetString(row.Key, "default"), v);
            }
        },
        row.Stored);
}

// Edge values for each kind, shared by the round-trip and the recovery tests. Keys must stay
// unique, because both tests compare the store's Count() with the number of rows.
const std::vector<Row>& SampleRows() {
    using namespace std::string_literals;
    // The s suffix builds strings with their full length: "nul\0inside"s has 10 characters, while
    // a plain literal converted to std::string would stop after "nul".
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

// Writes the sample rows, reads them back from memory, from a reopened store and as raw keys, and
// expects no log entry on the way.
TEST_F(PreferencesTest, EveryKindRoundTripsLiterallyAcrossReopenInACreatedFolder) {
    // SetUp creates _folder alone, so opening the store has to create both levels below it.
    const fs::path store = _folder / "nested" / "data" / "prefs.db";
    LogCapture log;
    {
        Preferences prefs(store);
        ASSERT_TRUE(prefs.IsPersistent());
        for (const Row& row : SampleRows()) Put(prefs, row);
        // Checked before the save as well, so a failure here points to the values in memory and a
        // failure after reopening to the file.
        for (const Row& row : SampleRows()) ExpectStored(prefs, row);
        EXPECT_TRUE(prefs.Save());
        EXPECT_FALSE(prefs.HasUnsavedChanges());
    }
    // The first store was closed at the end of the block above, so these values come from the
    // file.
    Preferences reopened(store);
    EXPECT_EQ(reopened.Count(), SampleRows().size());
    for (const Row& row : SampleRows()) ExpectStored(reopened, row);

    std::vector<std::string> expectedKeys;
    for (const Row& row : SampleRows()) expectedKeys.push_back(row.Key);
    // std::string sorts by unsigned bytes, which is also the order of SQLite's default text
    // collation, so the two lists can be compared directly.
    std::sort(expectedKeys.begin(), expectedKeys.end());
    EXPECT_EQ(RawKeys(store), expectedKeys);
    EXPECT_TRUE(log.Entries().empty());
}

// Getters do not convert between kinds: asking for another kind counts as a missing entry and
// gives the caller's default, even where the value would fit.
TEST_F(PreferencesTest, ReadingAnotherKindReturnsTheDefault) {
    Preferences prefs(_folder / "prefs.db");
    prefs.SetInt("int", 5);
    prefs.SetInt64("int64", 6);
    prefs.SetFloat("float", 1.5f);
    // Text that looks like a number is the tempting case for a conversion; GetInt must still give
    // -1 for it below.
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

// Follows deletions through three openings of one store: a single key removed without an explicit
// save, then everything removed and one key set again before the save.
TEST_F(PreferencesTest, DeleteKeyAndDeleteAllPersistAndUnsavedChangesAreSavedOnDestruction) {
    const fs::path store = _folder / "prefs.db";
    {
        Preferences prefs(store);
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.SetInt("c", 3);
        ASSERT_TRUE(prefs.Save());
        prefs.DeleteKey("b");
        // Deleting an absent key is allowed and does nothing visible.
        prefs.DeleteKey("never there");
        EXPECT_FALSE(prefs.HasKey("b"));
        EXPECT_EQ(prefs.GetInt("b", -1), -1);
        EXPECT_TRUE(prefs.HasUnsavedChanges());
        // No Save(): destruction saves.
    }
    {
        Preferences prefs(store);
        // "b" is gone although Save() was not called after its deletion, so the destructor wrote
        // it.
        EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"a", "c"}));
        prefs.DeleteAll();
        EXPECT_EQ(prefs.Count(), 0u);
        // The save must end with "a" at 10. If it applied the DeleteAll after the new values, "a"
        // and "d" would be lost; if it skipped it, "c" would come back.
        prefs.SetInt("a", 10);  // set again after DeleteAll, before the save
        prefs.SetString("d", "new");
        ASSERT_TRUE(prefs.Save());
    }
    Preferences prefs(store);
    EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(prefs.GetInt("a"), 10);
}

// Proves that a save writes changed keys and not the whole map, by letting a second connection
// alter a key that this store still holds with its old value.
TEST_F(PreferencesTest, SaveWritesOnlyTheKeysThatChanged) {
    const fs::path store = _folder / "prefs.db";
    Preferences prefs(store);
    prefs.SetInt("untouched", 1);
    prefs.SetInt("changed", 1);
    ASSERT_TRUE(prefs.Save());

    // Another writer changes "untouched" on disk; our next save must not overwrite it.
    sqlite3* db = nullptr;
    // A raw connection is used because another Preferences object would bring its own save on
    // destruction.
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET ivalue = 99 WHERE key = 'untouched'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    prefs.SetInt("changed", 2);
    ASSERT_TRUE(prefs.Save());
    Preferences reopened(store);
    // The open store still has 1 in memory for this key; a save that rewrote the whole map would
    // have put it back over 99.
    EXPECT_EQ(reopened.GetInt("untouched"), 99);
    EXPECT_EQ(reopened.GetInt("changed"), 2);
}

// B-tree leaf pages of a store file with default 4096-byte pages: page number (from 1) and cell count.
std::vector<std::pair<size_t, size_t>> LeafPages(const std::string& file) {
    constexpr size_t PageSize = 4096;
    constexpr char IndexLeaf = 0x0a;  // a WITHOUT ROWID table is stored as an index b-tree
    std::vector<std::pair<size_t, size_t>> leaves;
    // Page 1 is skipped because it starts with the 100-byte file header. The bound admits whole
    // pages only: with 8192 bytes page 2 is looked at, and page 3 would need 12288.
    for (size_t page = 2; page * PageSize <= file.size(); ++page) {
        const size_t header = (page - 1) * PageSize;
        if (file[header] != IndexLeaf) continue;
        // The bytes go through unsigned char first; a plain char above 0x7F may be negative and
        // would widen to a huge size_t.
        const auto byte = [&](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(file[header + at])); };
        // A b-tree page header keeps its cell count big-endian in bytes 3 and 4, so 0x01 0x2C
        // reads as 300.
        leaves.emplace_back(page, byte(3) << 8 | byte(4));
    }
    return leaves;
}

// Builds one valid store, derives damaged copies from it and opens each. The expected number of
// kept values is computed from the valid file's own page headers, so it follows the layout that
// SQLite chose.
TEST_F(PreferencesTest, CorruptFileIsMovedAsideAndEveryValueThatStillReadsBackIsKept) {
    const fs::path store = _folder / "prefs.db";
    constexpr size_t Rows = 400;
    // The value can be worked out from the index alone, so a recovered row is checked by its key:
    // index 7 gives "value 7" followed by 90 x characters.
    const auto valueOf = [](size_t i) { return "value " + std::to_string(i) + std::string(90, 'x'); };
    {
        Preferences prefs(store);
        for (size_t i = 0; i < Rows; ++i) prefs.SetString("key" + std::to_string(i), valueOf(i));
        ASSERT_TRUE(prefs.Save());
    }
    const std::string validStore = ReadFile(store);
    const auto leaves = LeafPages(validStore);
    // Guards the choice of a leaf from the middle further down, and makes sure the table is large
    // enough to have an interior root.
    ASSERT_GT(leaves.size(), 4u);
    fs::remove(store);

    // Page 2 is the table's root: SQLite reaches no row without it, but the leaves still hold
    // theirs; only the rows in the root's own cells are lost.
    std::string damagedRoot = validStore;
    // Page 2 begins at byte 4096. Its cell count is taken from the intact file, because the next
    // step overwrites it. Interior cells of an index b-tree carry rows themselves, so exactly
    // these are lost.
    const size_t rootCells =
        static_cast<unsigned char>(validStore[4096 + 3]) << 8 | static_cast<unsigned char>(validStore[4096 + 4]);
    ASSERT_EQ(validStore[4096], 0x02) << "the root is an interior page";
    // 64 bytes cover the 12-byte interior page header, and with it type and cell count, plus the
    // first 26 two-byte cell pointers.
    for (size_t i = 4096; i < 4096 + 64; ++i) damagedRoot[i] = static_cast<char>(0xA5);
    // One flipped bit: the page type of a leaf in the middle, or the offset of one of its cells.
    const auto [leaf, leafCells] = leaves[leaves.size() / 2];
    const size_t leafStart = (leaf - 1) * 4096;
    std::string flippedPageType = validStore;
    // 0x0a becomes 0x0b, which is not a b-tree page type. The whole leaf is no longer recognised,
    // so its leafCells rows are expected to be missing.
    flippedPageType[leafStart] ^= 0x01;
    // Beyond the page: the integrity check fails, though a read masks the offset into the page.
    std::string flippedCellOffset = validStore;
    // The leaf header takes 8 bytes and each cell pointer two, so 8 + 2 * 3 is the high byte of
    // the fourth pointer. Setting its top bit turns 0x0D00 into 0x8D00, and masking with 0x0FFF
    // gives 0x0D00 back, which is why no row is lost.
    flippedCellOffset[leafStart + 8 + size_t{2} * 3] ^= static_cast<char>(0x80);

    // One damaged store and what opening it must yield; Kept is the exact number of values
    // expected back.
    struct Case {
        const char* Name;
        std::string Main;
        std::string Wal;  // empty: no companion files
        std::string Detail;  // empty: SQLite's wording, not checked
        size_t Kept;
    };
    const Case cases[] = {
        {"not a database", std::string(8192, 'g'), "", "file is not a database", 0},
        {"not a database, with -wal and -shm", "SQLite format 2 and then garbage" + std::string(4096, 'g'),
         std::string(1000, 'w'), "file is not a database", 0},
        {"damaged root page", damagedRoot, "", "", Rows - rootCells},
        {"a bit flipped in the type of one page", flippedPageType, "", "", Rows - leafCells},
        {"a bit flipped in the offset of one row", flippedCellOffset, "", "", Rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Files moved aside by the previous case would otherwise be found by AsideFiles() and
        // spoil the counts.
        for (const auto& item : fs::directory_iterator(_folder)) fs::remove(item.path());
        WriteFile(store, c.Main);
        if (!c.Wal.empty()) {
            WriteFile(fs::path(store.string() + "-wal"), c.Wal);
            WriteFile(fs::path(store.string() + "-shm"), "shm bytes");
        }

        // Capturing starts before the store opens, since the damage is reported while it opens.
        LogCapture log;
        {
            Preferences prefs(store);
            EXPECT_TRUE(prefs.IsPersistent());
            EXPECT_EQ(prefs.Count(), c.Kept);
            // substr(3) drops "key", so "key123" leads to valueOf(123). Lost rows are not in
            // Keys(), and Count() above has already fixed how many there are.
            for (const std::string& key : prefs.Keys())
                ASSERT_EQ(prefs.GetString(key), valueOf(std::stoul(key.substr(3)))) << key;
            EXPECT_FALSE(prefs.HasUnsavedChanges()) << "the kept values are saved into the fresh store at once";
            // Shows that the fresh store accepts writes. This key is the extra one in the count
            // after reopening.
            prefs.SetInt("fresh", 1);
            EXPECT_TRUE(prefs.Save());
        }

        // The moved store keeps its bytes; a WAL moves with it unchanged (the -shm is SQLite's
        // rebuilt index, not data). Companions are named so the set opens together.
        const std::vector<fs::path> aside = AsideFiles();
        // An assertion and not an expectation, because the lines below index into the list.
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(ReadFile(aside[0]), c.Main) << "the store must be moved unchanged";
        for (size_t i = 1; i < aside.size(); ++i) {
            // What remains after the moved store's own path is the companion's suffix. SQLite
            // finds a -wal by the database's name plus "-wal", so other names would separate the
            // log from its store.
            const std::string suffix = aside[i].string().substr(aside[0].string().size());
            EXPECT_TRUE(suffix == "-wal" || suffix == "-shm") << aside[i];
        }
        if (!c.Wal.empty()) {
            ASSERT_EQ(aside.size(), 3u);
            // Index 2 is the -wal, as "-shm" sorts before it.
            EXPECT_EQ(ReadFile(aside[2]), c.Wal);
        } else {
            EXPECT_EQ(aside.size(), 1u) << "reading what could be kept leaves no files beside the moved store";
        }
        const std::string name = aside[0].filename().string();
        // rfind with position 0 can match at the start only, which makes it a prefix test; the
        // same form is used for the messages below.
        EXPECT_EQ(name.rfind("prefs.db.corrupt-", 0), 0u) << name;
        // The time stamp differs from run to run, so its length is compared and not its digits.
        EXPECT_EQ(name.size(), std::string("prefs.db.corrupt-20250101T120000Z").size()) << name;

        // One report per damaged store, however much is broken in it. The assertion also protects
        // the [0] below.
        ASSERT_EQ(log.Count(LogSeverity::Error), 1u);
        const std::string text = log.Texts(LogSeverity::Error)[0];
        const std::string head = "The preference store " + store.string() + " is corrupt or unreadable (";
        const std::string kept = c.Kept == 0 ? std::string("no value could be read back, so the store starts empty")
                                             : "the " + std::to_string(c.Kept) +
                                                   " value(s) that read back cleanly "
                                                   "were kept";
        // The message has to name the real path of the moved file, so that the player can find it.
        const std::string tail = "). It was moved aside to " + aside[0].string() +
                                 " (with its -wal and -shm files, if any; nothing was deleted) and " + kept + ".";
        if (!c.Detail.empty()) {
            // The full text is compared where the reason is fixed. In the other cases the head and
            // tail checks below leave the reason between the brackets open.
            EXPECT_EQ(text, head + c.Detail + tail);
        }
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << "one line, however many pages are damaged: " << text;
        // The size check comes first, because the unsigned subtraction would wrap around for a
        // text shorter than the tail.
        EXPECT_TRUE(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            << text;

        // The fresh store opens cleanly, with what was kept.
        LogCapture reopenLog;
        Preferences reopened(store);
        EXPECT_EQ(reopened.GetInt("fresh"), 1);
        EXPECT_EQ(reopened.Count(), c.Kept + 1);
        EXPECT_TRUE(reopenLog.Entries().empty());
    }
}

// Here the damage hits the places SQLite needs before it can read anything: the file's length, its
// header and the first page. Apart from files too short to hold a first page, each value must come
// back, including one committed in the -wal, while deleted rows must not.
TEST_F(PreferencesTest, ATruncatedStoreOrADamagedHeaderIsDamageAndThePagesGiveBackWhatTheyHold) {
    const fs::path store = _folder / "prefs.db";
    // Every kind, enough rows for interior pages, a value that spills into overflow pages, and
    // deleted keys whose pages went to the free list.
    std::vector<Row> rows = SampleRows();
    // The fill letter changes with the index (row 27 gets 'b', as 27 % 26 is 1), so a value
    // attached to the wrong row is noticed unless the two are a multiple of 26 apart.
    for (int i = 0; i < 300; ++i)
        rows.push_back({"row" + std::to_string(i), "value " + std::string(90, static_cast<char>('a' + i % 26))});
    // 20000 bytes cannot fit into one 4096-byte page, so recovery has to follow a chain of
    // overflow pages.
    rows.push_back({"gmPlayerProgress", std::string(20000, 'p')});
    {
        Preferences prefs(store);
        for (const Row& row : rows) Put(prefs, row);
        for (int i = 0; i < 200; ++i) prefs.SetString("gone" + std::to_string(i), std::string(100, 'g'));
        // The keys have to reach the file before they are deleted; otherwise no pages would exist
        // that the second save could free.
        ASSERT_TRUE(prefs.Save());
        for (int i = 0; i < 200; ++i) prefs.DeleteKey("gone" + std::to_string(i));
        ASSERT_TRUE(prefs.Save());
    }
    const std::string valid = ReadFile(store);
    ASSERT_EQ(valid.size() % 4096, 0u);
    // Header bytes 32 to 39 hold the first free-list page and the number of free pages. They are
    // zero when nothing is free, and then the test would not cover free pages.
    ASSERT_NE(valid.substr(32, 8), std::string(8, '\0')) << "the store has free pages";

    // The last save committed to the -wal and not yet folded into the file (a kill right after it).
    const fs::path withLog = _folder / "logged.db";
    // Worked on as a copy, so that "valid" and the store it came from keep the value from the
    // sample rows.
    fs::copy_file(store, withLog);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(withLog.c_str(), &db), SQLITE_OK);
        // Without automatic checkpoints the commit stays in the log. 77 differs from the sample
        // value 1, so the test can tell which of the two files a recovered value came from.
        ASSERT_EQ(
            sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; UPDATE prefs SET ivalue = 77 WHERE key = 'PlayerLevel'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        // The last connection to close normally folds the log into the main file and deletes it;
        // this setting prevents that, so both files can be read in the state a kill leaves.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
    }
    const std::string loggedWal = ReadFile(withLog.string() + "-wal");
    // A WAL file starts with a 32-byte header, so anything longer holds content beyond it.
    ASSERT_GT(loggedWal.size(), 32u);
    std::string loggedMain = ReadFile(withLog);
    // Breaks the first byte of the file's signature: 'S', 0x53, becomes 0xAC.
    loggedMain[0] ^= static_cast<char>(0xFF);
    // Written by a tool that leaves deleted rows on its free pages: they must not come back.
    const fs::path withStale = _folder / "stale.db";
    fs::copy_file(store, withStale);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(withStale.c_str(), &db), SQLITE_OK);
        // With secure_delete on, SQLite overwrites deleted content with zeros, and there would be
        // nothing stale left to find.
        std::string sql = "PRAGMA secure_delete=OFF; BEGIN;";
        for (int i = 0; i < 200; ++i)
            sql += "INSERT INTO prefs VALUES('stale" + std::to_string(i) + "', 3, NULL, NULL, '" +
                   std::string(100, 's') + "');";
        // The insert is committed before the delete starts, so the rows are really stored and then
        // freed, and not dropped within one transaction.
        sql += "COMMIT; DELETE FROM prefs WHERE key LIKE 'stale%';";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    std::string staleMain = ReadFile(withStale);
    // Proves the setup: the deleted text is still in the raw file, so a recovery that reads free
    // pages as live ones would bring it back.
    ASSERT_NE(staleMain.find(std::string(100, 's')), std::string::npos) << "the free pages keep the deleted rows";
    staleMain[0] ^= static_cast<char>(0xFF);

    struct Case {
        std::string Name;
        std::string Main;
        std::string Wal;  // empty: none
        std::string Detail;  // the problem the message names; empty: SQLite's wording
        bool Recovered;  // every value comes back (else none)
    };
    std::vector<Case> cases = {
        {"truncated to 0 bytes", "", "", "the file is empty", false},
        {"truncated to 1 byte", valid.substr(0, 1), "", "the file holds only 1 byte(s), less than a store's first page",
         false},
    };
    // Inverts the eight bits of one byte in a fresh copy, so the cases do not add up their damage.
    const auto flipped = [&](size_t at) {
        std::string bytes = valid;
        bytes[at] ^= static_cast<char>(0xFF);
        return bytes;
    };
    // The first 16 bytes are the signature by which SQLite recognises its files.
    for (size_t at = 0; at < 16; ++at)
        cases.push_back({"header byte " + std::to_string(at), flipped(at), "", "", true});
    // Bytes 16 and 17 are the page size, big-endian: 0x1000 is 4096. Inverting one of them gives
    // 0xEF00 or 0x10FF, neither a power of two and so not a valid size.
    for (size_t at : {16, 17}) cases.push_back({"page size byte " + std::to_string(at), flipped(at), "", "", true});
    std::string otherPageSize = valid;
    // 0x2000 passes as a page size, so the header looks plausible and the error shows only when
    // the pages are cut at the wrong places.
    otherPageSize[16] = 0x20;  // 8192, itself a valid size
    cases.push_back({"page size 8192", otherPageSize, "", "", true});
    // Bytes 28 to 31 hold the size of the database in pages.
    for (size_t at = 28; at < 32; ++at)
        cases.push_back({"page count byte " + std::to_string(at), flipped(at), "", "", true});
    // On page 1 the b-tree header follows the 100-byte file header. This page is the root of the
    // schema table, without which SQLite cannot find the prefs table.
    for (size_t at = 100; at < 108; ++at)
        cases.push_back({"first page's b-tree header byte " + std::to_string(at), flipped(at), "", "", true});
    cases.push_back({"header byte 0, the last save in the -wal", loggedMain, loggedWal, "", true});
    cases.push_back({"header byte 0, deleted rows on the free pages", staleMain, "", "", true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes the previous case's store, its companions and its moved-aside files, which all
        // begin with "prefs.db". The prepared copies logged.db and stale.db may stay.
        for (const auto& item : fs::directory_iterator(_folder))
            if (item.path().filename().string().rfind("prefs.db", 0) == 0) fs::remove(item.path());
        WriteFile(store, c.Main);
        if (!c.Wal.empty()) WriteFile(store.string() + "-wal", c.Wal);

        LogCapture log;
        {
            Preferences prefs(store);
            EXPECT_TRUE(prefs.IsPersistent());
            if (c.Recovered) {
                // The exact count also shows that no "gone" or "stale" key returned; the loop
                // below would not notice extra keys.
                EXPECT_EQ(prefs.Count(), rows.size());
                for (const Row& row : rows) {
                    if (row.Key == "PlayerLevel" && !c.Wal.empty())
                        EXPECT_EQ(prefs.GetInt("PlayerLevel"), 77) << "the -wal's last save is read";
                    else
                        ExpectStored(prefs, row);
                }
            } else {
                EXPECT_EQ(prefs.Count(), 0u);
            }
        }
        const std::vector<fs::path> aside = AsideFiles();
        ASSERT_FALSE(aside.empty()) << "a damaged store is moved aside, not written over";
        EXPECT_EQ(ReadFile(aside[0]), c.Main) << "the damaged bytes are kept as they were";
        ASSERT_EQ(log.Count(LogSeverity::Error), 1u);
        const std::string text = log.Texts(LogSeverity::Error)[0];
        // Where Detail is empty, this checks the text up to the opening bracket and leaves
        // SQLite's reason open.
        EXPECT_EQ(text.rfind("The preference store " + store.string() + " is corrupt or unreadable (" + c.Detail, 0),
                  0u)
            << text;
        EXPECT_NE(text.find("It was moved aside to " + aside[0].string()), std::string::npos) << text;
        const std::string kept = c.Recovered ? "the " + std::to_string(rows.size()) + " value(s) that read back cleanly"
                                             : "no value could be read back, so the store starts empty";
        EXPECT_NE(text.find(kept), std::string::npos) << text;

        // What was kept is in the fresh store, which opens without a word.
        LogCapture reopenLog;
        Preferences reopened(store);
        EXPECT_EQ(reopened.Count(), c.Recovered ? rows.size() : 0u);
        EXPECT_TRUE(reopenLog.Entries().empty());
    }
}

// What a store at `path` does in a process that may not write its folder: logged errors and
// warnings, whether it is backed by the file, the stored "coins", and what Save() reports.
std::string ProbeStore(const fs::path& path) {
    // Capturing begins before the store opens. The messages are collected before the probe changes
    // anything, so the report holds those of the opening and not those of the save.
    LogCapture log;
    Preferences prefs(path);
    std::string report;
    for (const std::string& text : log.Texts(LogSeverity::Error)) report += "error: " + text + "\n";
    for (const std::string& text : log.Texts(LogSeverity::Warning)) report += "warning: " + text + "\n";
    // Read before the probe writes its own 3: -1 means nothing was stored, and a later probe of a
    // store that could save reads 3.
    const int coins = prefs.GetInt("coins", -1);
    prefs.SetInt("coins", 3);
    // Flags print as 0 or 1, so a new store in a writable folder reports "persistent=1 coins=-1
    // readback=3 save=1".
    report += "persistent=" + std::to_string(prefs.IsPersistent()) + " coins=" + std::to_string(coins) +
              " readback=" + std::to_string(prefs.GetInt("coins")) + " save=" + std::to_string(prefs.Save());
    return report;
}

// Serves as user and as group id of the unprivileged child, and as owner of the folder in the
// read-only test.
constexpr uid_t Nobody = 65534;

// Runs `body` in a child process without root's power to write through permission bits.
std::string RunUnprivileged(const std::function<std::string()>& body) {
    // Giving up root cannot be undone within a process, so it happens in a child and the test
    // itself keeps its rights.
    return TestHelpers::RunForked([&]() -> std::string {
        // The order matters: once setuid has succeeded the process may no longer change its
        // groups. When the tests do not run as root, nothing has to be dropped. A failure returns
        // a text that matches no expected report.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
            return "could not drop privileges";
        return body();
    });
}

std::string ProbeStoreUnprivileged(const fs::path& path) {
    return RunUnprivileged([&] { return ProbeStore(path); });
}

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Three ways in which a store cannot be written. Each must name its cause and its remedy in one
// error, keep working in memory and report false from Save().
TEST_F(PreferencesTest, UnwritableLocationKeepsWorkingInMemoryAndSaveReportsFalse) {
    const std::string inMemory = ". Preferences are kept in memory only and will not be saved; ";

    // A folder that cannot be created.
    WriteFile(_folder / "blocker", "a file where a folder should be");
    const fs::path blocked = _folder / "blocker" / "sub";
    EXPECT_EQ(ProbeStore(blocked / "prefs.db"), "error: Cannot create the preference folder " + blocked.string() +
                                                    " (Not a directory)" + inMemory +
                                                    "create the folder or choose another data folder.\n"
                                                    "persistent=0 coins=-1 readback=3 save=0");

    // A folder that exists but cannot be written, empty or holding a store from an earlier run.
    const fs::path readOnly = _folder / "readonly";
    fs::create_directory(readOnly);
    {
        Preferences earlier(readOnly / "existing.db");
        // Saved by the destructor at the end of the block, which must come before the permissions
        // are taken away.
        earlier.SetInt("coins", 42);
    }
    fs::permissions(readOnly / "existing.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Read and enter, but no write: files inside can be opened, while none can be created.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // mkdtemp makes the folder accessible to its owner alone, and the unprivileged child would
    // otherwise fail on the way to "readonly" and not at it.
    fs::permissions(_folder,
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    // Builds the common end of the two messages; the star after the name covers the store's
    // companion files as well.
    const auto fix = [&](const char* name) {
        return inMemory + "make the folder " + readOnly.string() + " and the files " + name +
               "* in it writable or choose another data folder.\n";
    };
    // The new store already fails at its lock file. The existing one has a lock file from the
    // earlier run, so there the store file itself is named as the obstacle.
    EXPECT_EQ(ProbeStoreUnprivileged(readOnly / "new.db"),
              "error: Cannot write the preference store " + (readOnly / "new.db").string() +
                  " (cannot create its lock file " + (readOnly / "new.db.lock").string() + ": Permission denied)" +
                  fix("new.db") + "persistent=0 coins=-1 readback=3 save=0");
    // The earlier values stay readable for this run.
    EXPECT_EQ(ProbeStoreUnprivileged(readOnly / "existing.db"),
              "error: Cannot write the preference store " + (readOnly / "existing.db").string() +
                  " (the file is read-only)" + fix("existing.db") + "persistent=0 coins=42 readback=3 save=0");
    // Neither probe left anything behind: no new.db, and no -wal or -shm beside the existing
    // store.
    EXPECT_EQ(FileNames(readOnly), (std::vector<std::string>{"existing.db", "existing.db.lock"}));
}

// The integer under `key` as another connection reads the file; -1 when absent.
int64_t StoredInt(const fs::path& path, const std::string& key) {
    // A connection of its own sees committed data only, which lets a test tell a value on disk
    // from one still waiting in memory. A NULL in the column would read as 0.
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    int64_t value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT ivalue FROM prefs WHERE key = ?1", -1, &select, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(select, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(select) == SQLITE_ROW) value = sqlite3_column_int64(select, 0);
    }
    // Both calls run on failure too. Finalizing a null statement does nothing, and a failed open
    // can still leave a handle that has to be closed.
    sqlite3_finalize(select);
    sqlite3_close(db);
    return value;
}

// Runs a function in the after-update step of each frame.
class FrameWork : public Engine::FrameSystem {
public:
    // Can be replaced between frames, so one registered system serves several scenarios.
    std::function<void()> Work;
    void AfterUpdate(float) override {
        // Calling an empty std::function would throw, and a frame without work is allowed.
        if (Work) Work();
    }
};

// Inside a frame Save() only notes the request, and the commit follows at the frame's end. Four
// frames cover several saves, no save, an exception and a store that closes in between.
TEST_F(PreferencesTest, TheSavesAskedForDuringAFrameAreOneCommitAtItsEndAndOutsideAFrameSaveWritesAtOnce) {
    const fs::path store = _folder / "prefs.db";
    Engine::Runtime runtime;
    FrameWork work;
    runtime.AddSystem(work);
    Preferences prefs(store);
    prefs.SetInt("coins", 1);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(StoredInt(store, "coins"), 1) << "outside a frame the save is written at once";
    // The baseline for the counts below, so that the save above is not counted with the frame's.
    const uint64_t before = prefs.CommitCount();

    // A level end: the SDK's record and counter, then the game's coins and level, each saved.
    std::vector<int64_t> seenDuringTheFrame;
    work.Work = [&] {
        for (const char* key : {"record", "counter", "coins", "level"}) {
            prefs.SetInt(key, 2);
            EXPECT_TRUE(prefs.Save());
            // Read through another connection: from the third round on memory holds 2 for "coins",
            // while the file must still show 1.
            seenDuringTheFrame.push_back(StoredInt(store, "coins"));
        }
        EXPECT_TRUE(prefs.HasUnsavedChanges());
    };
    runtime.Frame(1.0f / 60.0f);
    EXPECT_EQ(seenDuringTheFrame, (std::vector<int64_t>{1, 1, 1, 1})) << "nothing is written during the frame";
    EXPECT_EQ(prefs.CommitCount(), before + 1) << "one transaction for the frame's four saves";
    EXPECT_FALSE(prefs.HasUnsavedChanges());
    for (const char* key : {"record", "counter", "coins", "level"}) EXPECT_EQ(StoredInt(store, key), 2) << key;

    // A frame without a save writes nothing.
    work.Work = [&] { prefs.SetInt("coins", 3); };
    runtime.Frame(1.0f / 60.0f);
    EXPECT_EQ(prefs.CommitCount(), before + 1);
    EXPECT_EQ(StoredInt(store, "coins"), 2);

    // A frame left by an exception still commits what it asked to save.
    work.Work = [&] {
        // Asks for the save of the 3 that the previous frame left pending; the exception follows
        // before the frame can end normally.
        prefs.Save();
        throw std::runtime_error("a component failed");
    };
    EXPECT_THROW(runtime.Frame(1.0f / 60.0f), std::runtime_error);
    EXPECT_EQ(StoredInt(store, "coins"), 3);

    // A store closed during the frame that asked for its save writes it as it closes.
    const fs::path other = _folder / "other.db";
    // Held by pointer so that the work below can destroy the store in the middle of a frame.
    auto closing = std::make_unique<Preferences>(other);
    work.Work = [&] {
        closing->SetInt("coins", 4);
        closing->Save();
        closing.reset();
        work.Work = nullptr;
    };
    runtime.Frame(1.0f / 60.0f);
    EXPECT_EQ(StoredInt(other, "coins"), 4);
}

// Covers use before Open(), which gives a store in memory and one error, then replacing an open
// store by another, and the save on closing.
TEST_F(PreferencesTest, ProcessWideInstanceOpensReplacesAndSavesOnClose) {
    {
        LogCapture log;
        // Must come before the first Open() of this test, since the fallback is what Instance()
        // returns while no store is open.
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

    // "where" was set in the first store without a save, so the 1 read back at the end proves that
    // opening the second store saved the first.
    Preferences::Open(second).SetInt("where", 2);  // the first store is saved and closed
    EXPECT_EQ(Preferences::Instance().Path(), second);
    Preferences::Close();
    EXPECT_FALSE(Preferences::IsOpen());

    // Temporary stores read both files anew, independent of the closed process-wide one.
    EXPECT_EQ(Preferences(first).GetInt("where"), 1);
    EXPECT_EQ(Preferences(second).GetInt("where"), 2);
}

namespace {
fs::path HolderProgram() { return fs::path(PARRY_TEST_HELPERS_DIR) / "prefs_holder"; }
}  // namespace

// The store's lock belongs to a process: another process is refused with the holder's id, stores
// within one process share it, and it ends with the last of them or with the process.
TEST_F(PreferencesTest, AStoreHeldByAnotherProcessIsRefusedAndItsValuesStay) {
    ASSERT_TRUE(fs::exists(HolderProgram())) << "helper not built: " << HolderProgram();
    const fs::path store = _folder / "prefs.db";
    const auto holderText = [](pid_t pid) { return "another copy of the game (process " + std::to_string(pid) + ")"; };

    {
        // The first copy reached level 304; the second one, started on the same folder, must not
        // replace it with its own 190.
        TestHelpers::Child first({HolderProgram(), store, "PlayerLevel", "304"});
        // These two lines synchronise the processes: after "held" the lock is taken, and after
        // "saved" the value is in the store. Opening earlier would make the outcome a race.
        ASSERT_EQ(first.ReadLine(), "held");
        ASSERT_EQ(first.ReadLine(), "saved");
        {
            LogCapture log;
            Preferences second(store);
            EXPECT_FALSE(second.IsPersistent());
            EXPECT_EQ(second.InUseBy(), holderText(first.Pid()));
            second.SetInt("PlayerLevel", 190);
            // Refusing here is what protects the 304. The later GetInt on a reopened store checks
            // that 190 did not reach the file.
            EXPECT_FALSE(second.Save());
            EXPECT_EQ(log.Texts(LogSeverity::Error),
                      std::vector<std::string>{"The preference store " + store.string() + " is in use by " +
                                               holderText(first.Pid()) +
                                               ". Preferences are kept in memory only and will not be saved; close "
                                               "the other copy, or give this one another data folder."});
        }
        EXPECT_EQ(first.Kill(), 128 + SIGKILL);  // the OS drops the lock of a process that dies
    }

    // An optional lets the test close this store at a chosen point, while the children started in
    // between still find it open.
    std::optional<Preferences> held(std::in_place, store);
    ASSERT_TRUE(held->IsPersistent());
    EXPECT_EQ(held->GetInt("PlayerLevel"), 304);
    {
        Preferences sameProcess(store);  // stores of one process share the lock
        EXPECT_TRUE(sameProcess.IsPersistent());
    }
    // Still held after the second store of this process closed: by a program, and by a forked copy of this test.
    TestHelpers::Child program({HolderProgram(), store});
    EXPECT_EQ(program.ReadLine(), "in use by " + holderText(getpid()));
    EXPECT_EQ(program.Wait(), 0);
    // A forked child starts with a copy of this process's memory, including whatever the open
    // store keeps there, and must still be treated as a stranger. getpid() in the expected text
    // runs in the parent and so names the holder.
    EXPECT_EQ(TestHelpers::RunForked([&] {
                  Preferences forked(store);
                  return forked.InUseBy();
              }),
              holderText(getpid()));

    // Closing the last store of this process releases the lock.
    held.reset();
    TestHelpers::Child next({HolderProgram(), store});
    EXPECT_EQ(next.ReadLine(), "held");
}

// Once Save() has returned, the value must be in the main file itself. Each case takes the -wal
// away or spoils it after a kill, and 304 must still be read without a log entry.
TEST_F(PreferencesTest, AProcessKilledRightAfterItsSaveLosesNothingWhenItsWalIsLostOrTorn) {
    ASSERT_TRUE(fs::exists(HolderProgram())) << "helper not built: " << HolderProgram();
    const fs::path store = _folder / "prefs.db";
    const fs::path wal = store.string() + "-wal";
    const fs::path copy = _folder / "copy" / "prefs.db";
    struct Case {
        const char* Name;
        std::function<fs::path()> Damage;  // returns the store to open afterwards
    };
    const Case cases[] = {
        {"the -wal deleted",
         [&] {
             fs::remove(wal);
             fs::remove(store.string() + "-shm");
             return store;  // NOLINT(performance-no-automatic-move): a capture, not a local
         }},
        {"the -wal torn",
         [&] {
             // Filler of 3000 bytes has no valid WAL header, so nothing can be replayed from it.
             WriteFile(wal, std::string(3000, 'w'));
             return store;  // NOLINT(performance-no-automatic-move): a capture, not a local
         }},
        {"the main file copied alone (a backup, a sync to another phone)",
         [&] {
             fs::create_directories(copy.parent_path());
             fs::copy_file(store, copy);
             return copy;  // NOLINT(performance-no-automatic-move): a capture, not a local
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::error_code ec;
        // remove_all and not remove, because the last case leaves a folder named "copy" with files
        // in it.
        for (const auto& item : fs::directory_iterator(_folder)) fs::remove_all(item.path(), ec);
        {
            // A first session, killed: no closing checkpoint ever runs.
            TestHelpers::Child session({HolderProgram(), store, "PlayerLevel", "304"});
            ASSERT_EQ(session.ReadLine(), "held");
            ASSERT_EQ(session.ReadLine(), "saved");
            // SIGKILL cannot be handled, so no destructor in the session gets a chance to save or
            // tidy up, and what the file holds comes from the save alone.
            ASSERT_EQ(session.Kill(), 128 + SIGKILL);
        }
        const fs::path reopenedPath = c.Damage();
        LogCapture log;
        Preferences reopened(reopenedPath);
        EXPECT_TRUE(reopened.IsPersistent());
        // The fallback -1 separates a lost value from the stored one.
        EXPECT_EQ(reopened.GetInt("PlayerLevel", -1), 304);
        EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().Text;
    }
}

// Opens a store whose file is read-only, makes it writable again and expects saving to work. This
// could fail if the read-only opening left companion files that nobody can write.
TEST_F(PreferencesTest, AReadOnlyStoreLeavesNothingBehindThatFailsSavesOnceItIsWritableAgain) {
    // The player's own folder and store; the tests run as root, the probes as an ordinary user.
    const fs::path folder = _folder / "mine";
    const fs::path store = folder / "prefs.db";
    // Execute permission lets the unprivileged child pass through to "mine"; it does not need to
    // list this folder.
    fs::permissions(_folder, fs::perms::others_exec, fs::perm_options::add);
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms readWrite = readOnly | fs::perms::owner_write;
    const std::string unwritable = "error: Cannot write the preference store " + store.string() +
                                   " (the file is read-only). Preferences are kept in memory only and will not be "
                                   "saved; make the folder " +
                                   folder.string() +
                                   " and the files prefs.db* in it writable or choose another data folder.\n";
    // The expected warning for one companion file, named by its suffix.
    const auto repaired = [&](const char* suffix) {
        return "warning: The file " + store.string() + suffix +
               " of the preference store was read-only, which fails every save; it was made writable again like "
               "the store file.\n";
    };

    struct Case {
        const char* Name;
        bool EarlierBuildLeftovers;  // read-only -wal and -shm, as a plain read-only SQLite open leaves them
    };
    for (const Case c : {Case{"opened read-only by this build", false},
                         Case{"read-only -wal and -shm left by an earlier build", true}}) {
        SCOPED_TRACE(c.Name);
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::create_directory(folder);
        // The child has to own the folder to create the store in it and to change file permissions
        // there. Handing a folder to another user needs root.
        ASSERT_EQ(chown(folder.c_str(), Nobody, Nobody), 0);
        // Creates the store as the unprivileged user and saves the 3 that the later probes expect
        // to read.
        ASSERT_EQ(ProbeStoreUnprivileged(store), "persistent=1 coins=-1 readback=3 save=1");
        // Only the store file loses its write permission. The folder stays writable, so companion
        // files could still be created beside it.
        fs::permissions(store, readOnly);

        if (c.EarlierBuildLeftovers) {
            EXPECT_EQ(RunUnprivileged([&] {
                          sqlite3* db = nullptr;
                          sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
                          // Opening alone does not read the file. The query makes SQLite open the
                          // log and its index, which it creates with the permissions of the store
                          // file; "0" below is SQLITE_OK.
                          const int rc = sqlite3_exec(db, "SELECT * FROM prefs", nullptr, nullptr, nullptr);
                          sqlite3_close(db);
                          return std::to_string(rc);
                      }),
                      "0");
            // Confirms that the setup produced a read-only -shm; without it the repair below would
            // have nothing to do.
            ASSERT_EQ(fs::status(store.string() + "-shm").permissions() & fs::perms::owner_write, fs::perms::none);
        } else {
            EXPECT_EQ(ProbeStoreUnprivileged(store), unwritable + "persistent=0 coins=3 readback=3 save=0");
            // The value was readable, yet no -wal or -shm remained that could block later saves.
            EXPECT_EQ(FileNames(folder), (std::vector<std::string>{"prefs.db", "prefs.db.lock"}));
        }

        fs::permissions(store, readWrite);  // what the message asked the player to do
        const std::string warnings = c.EarlierBuildLeftovers ? repaired("-wal") + repaired("-shm") : "";
        // The first opening repairs the leftovers, with one warning for each file, the -wal first,
        // and then saves normally.
        EXPECT_EQ(ProbeStoreUnprivileged(store), warnings + "persistent=1 coins=3 readback=3 save=1");
        // A second opening is silent, so the repair lasted and is not announced again.
        EXPECT_EQ(ProbeStoreUnprivileged(store), "persistent=1 coins=3 readback=3 save=1");
    }
}

// Fills a real file system, expects the save to fail without losing the pending values, then frees
// the space and expects the same changes to be written by the next save.
TEST_F(PreferencesTest, AFullDiskFailsTheSaveKeepsTheChangesAndTheNextSaveWritesThemOnceThereIsRoom) {
    // A real full disk: a small tmpfs, mounted in a mount namespace of a child process only.
    const fs::path disk = _folder / "disk";
    fs::create_directory(disk);
    const std::string report = TestHelpers::RunForked([&]() -> std::string {
        // The order matters: a new mount namespace first, then its mounts marked private so that
        // nothing spreads to the host, then the small tmpfs. It disappears with the child process.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
            return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        const fs::path store = disk / "prefs.db";
        std::string result;
        {
            Preferences prefs(store);
            prefs.SetInt("PlayerLevel", 304);
            result += "first save=" + std::to_string(prefs.Save());

            const fs::path filler = disk / "filler";
            {
                std::ofstream out(filler, std::ios::binary);
                const std::string block(4096, 'f');
                // Flushing after each block makes the stream report a full disk at once and not
                // later from its buffer, so the loop ends when no further block fits.
                while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {}
            }
            LogCapture log;
            prefs.SetInt("PlayerLevel", 305);
            // Large enough to need new pages, so the save cannot succeed by reusing space the
            // store already has.
            prefs.SetString("settings", std::string(20000, 's'));
            // The failed save must leave the new value readable (305) and still marked as unsaved,
            // which is what the retry depends on.
            result += " full save=" + std::to_string(prefs.Save()) +
                      " pending=" + std::to_string(prefs.HasUnsavedChanges()) +
                      " level=" + std::to_string(prefs.GetInt("PlayerLevel"));
            for (const std::string& text : log.Texts(LogSeverity::Error)) result += "\nerror: " + text;

            fs::remove(filler);
            // No value is set again before this call, so it can write only what the failed save
            // kept pending.
            result += "\nsave with room=" + std::to_string(prefs.Save());
        }
        // The first store is closed by now, so level and size are read from the file.
        Preferences reopened(store);
        result += " stored level=" + std::to_string(reopened.GetInt("PlayerLevel")) +
                  " settings=" + std::to_string(reopened.GetString("settings").size());
        return result;
    });
    // Mounting needs rights that an ordinary test run may lack, so this counts as skipped and not
    // as failed.
    if (report.rfind("cannot mount", 0) == 0) GTEST_SKIP() << report << " (needs root)";
    // The tmpfs exists in the child's namespace only; here the path just completes the expected
    // message and is not opened.
    const fs::path store = disk / "prefs.db";
    EXPECT_EQ(report,
              "first save=1 full save=0 pending=1 level=305\n"
              "error: Could not save preferences to " +
                  store.string() +
                  " (database or disk is full). The changes stay in memory and the next save tries again; "
                  "check the free disk space and the folder's permissions.\n"
                  "save with room=1 stored level=305 settings=20000");
}
