/*
 * Checks that integers and booleans saved with integrity data read back as written, and that a row
 * changed on disk is reported and treated as having no value. The fixture tests use a real SQLite
 * file: write and save in one scope, close the store by leaving it, alter the file through SQL or
 * raw bytes, then reopen and load. A load ends in one of three ways: the value, an empty result
 * without a log entry for a missing key, or an empty result with one error for a failed check. The
 * hash function is tested separately against known vectors.
 */
#include "sdk/stats/TamperGuard.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

namespace fs = std::filesystem;
using Engine::LogCapture;
using Engine::LogSeverity;
using Engine::Preferences;
namespace TamperGuard = Plugins::SolStats::TamperGuard;

namespace {

class TamperGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place with a unique suffix, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/parry-tamper-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _folder = pattern;
        _store = _folder / "prefs.db";
    }
    void TearDown() override {
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(_folder, ec);
    }

    // Runs one statement on the closed store file, as a player's SQLite tool would.
    void EditRaw(const char* sql, const std::vector<std::string>& texts = {}) const {
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_open(_store.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // SQLite numbers its parameters from 1, hence i + 1: texts[0] fills ?1. SQLITE_TRANSIENT
        // makes SQLite take its own copy of each text.
        for (size_t i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(statement, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
        // A statement whose WHERE clause matches no row still finishes with SQLITE_DONE. Requiring
        // exactly one changed row catches an edit that did nothing because a key or column was
        // renamed.
        EXPECT_EQ(sqlite3_changes(db), 1) << sql;
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    // The full message is compared, so a change to the guard's wording has to be repeated here.
    static std::string TamperedText(const std::string& key) {
        return "Stored value of key " + key +
               " failed its integrity check: the save file was damaged, or edited outside the game. Reading the "
               "default.";
    }

    // The four game stats behind the guard, saved and closed.
    void StoreGameStats() const {
        // The local store closes when the function returns, so callers can then read and rewrite
        // the file as plain bytes.
        Preferences prefs(_store);
        TamperGuard::StoreInt(prefs, "CurrencyAmount", 1250);
        TamperGuard::StoreInt(prefs, "PlayerLevel", 304);
        TamperGuard::StoreBool(prefs, "FirstLevelCompleted", true);
        TamperGuard::StoreBool(prefs, "Vibration", false);
        ASSERT_TRUE(prefs.Save());
    }
    std::string ReadStore() const {
        std::ifstream in(_store, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void WriteStore(const std::string& bytes) const {
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the bytes are on file before the caller reopens the store.
        std::ofstream(_store, std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path _folder;
    fs::path _store;
};

}  // namespace

TEST(SipHash24, MatchesThePublishedTestVectors) {
    // Reference key 00 01 .. 0f; message 00 01 .. (n-1).
    std::array<uint8_t, 16> key{};
    // One buffer serves every vector, because the message of length n is the first n bytes of the
    // same counting sequence. The longest vector uses 63 of the 64.
    uint8_t message[64];
    for (int i = 0; i < 16; ++i) key[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int i = 0; i < 64; ++i) message[i] = static_cast<uint8_t>(i);

    const std::pair<size_t, uint64_t> vectors[] = {
        {0, 0x726fdb47dd0e0e31ULL},  // empty message: last block holds only the length
        {7, 0xab0200f58b01d137ULL},  // one byte short of a full block
        {8, 0x93f5f5799a932462ULL},  // exactly one block
        {15, 0xa129ca6149be45e5ULL},  // the example worked through in the SipHash paper
        {63, 0x958a324ceb064572ULL},
    };
    for (const auto& [size, expected] : vectors)
        EXPECT_EQ(TamperGuard::SipHash24(key, message, size), expected) << "length " << size;
}

TEST_F(TamperGuardTest, ValuesTheGameWroteReadBackUnchangedAcrossReopen) {
    const std::vector<std::pair<std::string, int64_t>> ints = {
        {"CurrencyAmount", 0},
        {"PlayerLevel", 1},
        {"Negative", -1},
        {"Min", std::numeric_limits<int64_t>::min()},
        {"Max", std::numeric_limits<int64_t>::max()},
    };
    // Lives outside both scopes so that the secret seen before the reopen can be compared with the
    // one after it.
    std::string secret;
    LogCapture log;
    {
        Preferences prefs(_store);
        EXPECT_FALSE(TamperGuard::Has(prefs, "CurrencyAmount"));
        EXPECT_EQ(TamperGuard::LoadInt(prefs, "CurrencyAmount"), std::nullopt);  // missing: silent
        for (const auto& [key, value] : ints) TamperGuard::StoreInt(prefs, key, value);
        TamperGuard::StoreBool(prefs, "FirstLevelCompleted", true);
        TamperGuard::StoreBool(prefs, "Vibration", false);
        EXPECT_TRUE(TamperGuard::Has(prefs, "CurrencyAmount"));
        // The result is an optional, and an empty one does not equal 0. This tells a stored zero
        // apart from a missing key, which the same call returned a few lines earlier.
        EXPECT_EQ(TamperGuard::LoadInt(prefs, "CurrencyAmount"), 0);
        // The plain value stays a normal preference.
        EXPECT_EQ(prefs.GetInt64("PlayerLevel"), 1);
        // Booleans are kept as the integers 0 and 1, which is also why a row edited to 2 can be
        // tested further down.
        EXPECT_EQ(prefs.GetInt("FirstLevelCompleted"), 1);
        secret = prefs.GetString(TamperGuard::InstallSecretKey);
        ASSERT_EQ(secret.size(), 32u);
        ASSERT_TRUE(prefs.Save());
    }
    {
        Preferences prefs(_store);
        for (const auto& [key, value] : ints) EXPECT_EQ(TamperGuard::LoadInt(prefs, key), value) << key;
        EXPECT_EQ(TamperGuard::LoadBool(prefs, "FirstLevelCompleted"), true);
        EXPECT_EQ(TamperGuard::LoadBool(prefs, "Vibration"), false);
        // Updating keeps the install's secret.
        TamperGuard::StoreInt(prefs, "CurrencyAmount", 250);
        EXPECT_EQ(TamperGuard::LoadInt(prefs, "CurrencyAmount"), 250);
        EXPECT_EQ(prefs.GetString(TamperGuard::InstallSecretKey), secret);
        TamperGuard::Delete(prefs, "Negative");
        // Delete has to remove the check row together with the value. The load after it then finds
        // a missing key and stays silent.
        EXPECT_FALSE(prefs.HasKey(TamperGuard::CheckKeyFor("Negative")));
        EXPECT_EQ(TamperGuard::LoadInt(prefs, "Negative"), std::nullopt);
    }
    // The capture covers both scopes, so missing keys, updates and deletion must all have stayed
    // silent. The text after << is evaluated only when the check fails, and then there is a first
    // entry to print.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().Text;

    // Another install has its own secret.
    Preferences other(_folder / "other.db");
    TamperGuard::StoreInt(other, "CurrencyAmount", 1);
    EXPECT_NE(other.GetString(TamperGuard::InstallSecretKey), secret);
}

TEST_F(TamperGuardTest, EditingTheStoreOutsideTheGameIsDetectedAndLoggedWithTheKey) {
    // Key names the stat whose load must fail, which need not be the row that Edit changes. IsBool
    // picks the matching load and store functions.
    struct Case {
        const char* Name;
        std::function<void()> Edit;
        std::string Key;
        bool IsBool;
    };
    // This and secretKey are declared before the table because its lambdas hold them by reference
    // and run later, inside the loop.
    const std::string check = TamperGuard::CheckKeyFor("CurrencyAmount");
    const std::string secretKey(TamperGuard::InstallSecretKey);
    const Case cases[] = {
        {"integer value changed", [&] { EditRaw("UPDATE prefs SET ivalue = 999999 WHERE key = 'CurrencyAmount'"); },
         "CurrencyAmount", false},
        {"boolean flipped", [&] { EditRaw("UPDATE prefs SET ivalue = 1 WHERE key = 'Vibration'"); }, "Vibration", true},
        {"boolean set to another integer",
         [&] { EditRaw("UPDATE prefs SET ivalue = 2 WHERE key = 'FirstLevelCompleted'"); }, "FirstLevelCompleted",
         true},
        {"check removed", [&] { EditRaw("DELETE FROM prefs WHERE key = ?1", {check}); }, "CurrencyAmount", false},
        {"value and check copied from another key",
         [&] {
             // Moves PlayerLevel's value and its check over together, so CurrencyAmount goes from
             // 120 to 7 with a check that was valid for 7. The pair agrees with itself and can be
             // refused only because a check is tied to its key name. Copying the value alone would
             // repeat the first case.
             EditRaw(
                 "UPDATE prefs SET ivalue = (SELECT ivalue FROM prefs WHERE key = 'PlayerLevel') "
                 "WHERE key = 'CurrencyAmount'");
             EditRaw("UPDATE prefs SET svalue = (SELECT svalue FROM prefs WHERE key = ?1) WHERE key = ?2",
                     {TamperGuard::CheckKeyFor("PlayerLevel"), check});
         },
         "CurrencyAmount", false},
        {"install secret replaced",
         [&] {
             // PlayerLevel's value and check are left as written, so its failure shows that the
             // check depends on the secret. The replacement has 32 characters, the length of a
             // generated secret.
             EditRaw("UPDATE prefs SET svalue = ?1 WHERE key = ?2", {std::string(32, '0'), secretKey});
         },
         "PlayerLevel", false},
        {"value stored as another kind", [&] { EditRaw("UPDATE prefs SET kind = 1 WHERE key = 'CurrencyAmount'"); },
         "CurrencyAmount", false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a new file, so an edit from the case before cannot affect it.
        fs::remove(_store);
        {
            // The scope closes the store before c.Edit() opens the file on its own connection.
            Preferences prefs(_store);
            TamperGuard::StoreInt(prefs, "CurrencyAmount", 120);
            TamperGuard::StoreInt(prefs, "PlayerLevel", 7);
            TamperGuard::StoreBool(prefs, "FirstLevelCompleted", true);
            TamperGuard::StoreBool(prefs, "Vibration", false);
            ASSERT_TRUE(prefs.Save());
        }
        c.Edit();

        // Created before the store is reopened, so an error logged while opening would also show
        // up in the exact comparison below.
        LogCapture log;
        Preferences prefs(_store);
        // Has reports presence and not validity: it stays true even in the case where the check
        // row was deleted. Only a load tells whether the value can be used.
        EXPECT_TRUE(TamperGuard::Has(prefs, c.Key));
        if (c.IsBool) {
            EXPECT_EQ(TamperGuard::LoadBool(prefs, c.Key), std::nullopt);
        } else {
            EXPECT_EQ(TamperGuard::LoadInt(prefs, c.Key), std::nullopt);
        }
        EXPECT_EQ(log.Texts(LogSeverity::Error), std::vector<std::string>{TamperedText(c.Key)});

        // Storing again (the caller's default) makes the key valid again.
        TamperGuard::StoreInt(prefs, "Fresh", 3);
        if (c.IsBool) {
            TamperGuard::StoreBool(prefs, c.Key, false);
            EXPECT_EQ(TamperGuard::LoadBool(prefs, c.Key), false);
        } else {
            TamperGuard::StoreInt(prefs, c.Key, 0);
            EXPECT_EQ(TamperGuard::LoadInt(prefs, c.Key), 0);
        }
        // Still one error, so storing the key again and reading it back logged nothing new.
        EXPECT_EQ(log.Count(LogSeverity::Error), 1u);
    }
}

TEST_F(TamperGuardTest, KeysWithTheReservedCharacterAreRefused) {
    Preferences prefs(_store);
    LogCapture log;
    // The check of a stat named Coins would be kept under this very key, so a stat with this name
    // would collide with it.
    TamperGuard::StoreInt(prefs, "Coins#check", 5);
    // The refusal comes before any write, so no row is left behind.
    EXPECT_FALSE(prefs.HasKey("Coins#check"));
    EXPECT_EQ(log.Texts(LogSeverity::Error),
              std::vector<std::string>{"The stat key Coins#check contains '#', which the stats store reserves for "
                                       "integrity data; rename the stat."});
}

TEST_F(TamperGuardTest, OneFlippedBitOnDiskIsReportedAsDamageOrAnEditNotAsCheating) {
    constexpr int64_t Coins = 0x0123456789abcdef;  // eight distinctive bytes in the file
    {
        Preferences prefs(_store);
        TamperGuard::StoreInt(prefs, "CurrencyAmount", Coins);
        ASSERT_TRUE(prefs.Save());
    }
    std::string bytes = ReadStore();
    // SQLite stores integers with the most significant byte first, so the constant appears in the
    // file in the order it is written in the source. None of the bytes is zero, so the literal is
    // not cut short when it becomes a string.
    const std::string pattern = "\x01\x23\x45\x67\x89\xab\xcd\xef";
    const size_t at = bytes.find(pattern);
    ASSERT_NE(at, std::string::npos) << "the saved value is in the store file itself";
    // Index 7 is the last and least significant byte: 0xef becomes 0xee, which is the Coins ^ 1
    // expected below.
    bytes[at + 7] ^= 0x01;
    WriteStore(bytes);

    LogCapture log;
    Preferences prefs(_store);
    ASSERT_TRUE(prefs.IsPersistent());
    EXPECT_EQ(prefs.GetInt64("CurrencyAmount"), Coins ^ 1) << "the file itself still reads as a valid store";
    EXPECT_EQ(TamperGuard::LoadInt(prefs, "CurrencyAmount"), std::nullopt);
    EXPECT_EQ(log.Texts(LogSeverity::Error), std::vector<std::string>{TamperedText("CurrencyAmount")});
}

TEST_F(TamperGuardTest, ValuesSalvagedFromADamagedStoreStillPassTheirCheck) {
    // The record of one row gets a header longer than the row: that row no longer reads.
    const std::vector<std::string> keys = {std::string(TamperGuard::InstallSecretKey),
                                           "CurrencyAmount",
                                           "CurrencyAmount#check",
                                           "FirstLevelCompleted",
                                           "FirstLevelCompleted#check",
                                           "PlayerLevel",
                                           "PlayerLevel#check",
                                           "Vibration",
                                           "Vibration#check"};  // the order of the rows on the page
    // TamperErrors lists what the loads must log in addition to the one error from opening the
    // damaged store.
    struct Case {
        const char* DamagedRow;
        std::vector<std::string> TamperErrors;
    };
    const Case cases[] = {
        {"Vibration", {}},  // lost: reads as missing, so the game writes its default silently
        {"PlayerLevel#check", {TamperedText("PlayerLevel")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.DamagedRow);
        // Empties the whole folder and not just the store file, so nothing a previous case left
        // beside it carries over.
        for (const auto& item : fs::directory_iterator(_folder)) fs::remove(item.path());
        StoreGameStats();
        std::string bytes = ReadStore();
        // The offsets used below hold only for this layout, so the page size, page type and row
        // count are asserted first. More or longer rows could split the table over several pages.
        ASSERT_EQ(bytes.size(), 2 * 4096u) << "one page of schema, one of rows";
        // In SQLite's file format 0x0a marks a leaf index page, the form used for a table without
        // rowids. Its rows are ordered by primary key, which is why the position in keys gives the
        // position on the page.
        ASSERT_EQ(bytes[4096], 0x0a) << "page 2 is the table's only (leaf) page";
        ASSERT_EQ(static_cast<size_t>(static_cast<unsigned char>(bytes[4096 + 4])), keys.size());
        const size_t rank = static_cast<size_t>(std::find(keys.begin(), keys.end(), c.DamagedRow) - keys.begin());
        // The leaf header takes 8 bytes and is followed by one two-byte pointer per row in key
        // order. Vibration has rank 7, so its pointer is at 4096 + 8 + 14 = 4118.
        const size_t pointer = 4096 + 8 + 2 * rank;
        // A pointer is big-endian and counts from the start of its page, hence the added 4096. The
        // unsigned char casts keep bytes of 0x80 and above from turning negative where char is
        // signed.
        const size_t cell = 4096 + (static_cast<size_t>(static_cast<unsigned char>(bytes[pointer])) << 8 |
                                    static_cast<unsigned char>(bytes[pointer + 1]));
        // 0x7e is 126, which still fits a one-byte varint, so no other byte has to move. Writing
        // at cell + 1 relies on the payload size also taking a single byte, which means a row
        // under 128 bytes.
        bytes[cell + 1] = 0x7e;  // cell: payload size, then the record's header size
        WriteStore(bytes);

        LogCapture log;
        Preferences prefs(_store);
        ASSERT_TRUE(prefs.IsPersistent());
        // One of the nine rows is lost and the other eight are kept, the number the opening
        // message must also give.
        EXPECT_EQ(prefs.Count(), keys.size() - 1);
        EXPECT_FALSE(prefs.HasKey(c.DamagedRow));
        const std::vector<std::string> opening = log.Texts(LogSeverity::Error);
        ASSERT_EQ(opening.size(), 1u);
        EXPECT_NE(opening[0].find("the 8 value(s) that read back cleanly were kept"), std::string::npos) << opening[0];

        const std::string damaged = c.DamagedRow;
        // A value that passes here also shows that the install secret survived, since its check
        // depends on it.
        EXPECT_EQ(TamperGuard::LoadInt(prefs, "CurrencyAmount"), 1250);
        EXPECT_EQ(TamperGuard::LoadBool(prefs, "FirstLevelCompleted"), true);
        // Losing a check is not the same as losing a value. Without its check row the 304 is still
        // present but refused with an error, while a lost Vibration row reads as missing and logs
        // nothing, even though its check row remains.
        EXPECT_EQ(TamperGuard::LoadInt(prefs, "PlayerLevel"),
                  damaged == "PlayerLevel#check" ? std::nullopt : std::optional<int64_t>(304));
        EXPECT_EQ(TamperGuard::LoadBool(prefs, "Vibration"),
                  damaged == "Vibration" ? std::nullopt : std::optional<bool>(false));
        // Starts from the errors logged while opening, so the comparison covers the whole log in
        // order and fails on any extra entry from the loads.
        std::vector<std::string> expected = opening;
        expected.insert(expected.end(), c.TamperErrors.begin(), c.TamperErrors.end());
        EXPECT_EQ(log.Texts(LogSeverity::Error), expected);
    }
}
