#include "sdk/stats/TamperGuard.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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
        char pattern[] = "/tmp/parry-tamper-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _folder = pattern;
        _store = _folder / "prefs.db";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(_folder, ec);
    }

    // Runs one statement on the closed store file, as a player's SQLite tool would.
    void EditRaw(const char* sql, const std::vector<std::string>& texts = {}) const {
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_open(_store.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        for (size_t i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(statement, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
        EXPECT_EQ(sqlite3_changes(db), 1) << sql;
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    static std::string TamperedText(const std::string& key) {
        return "Stored value of key " + key +
               " failed its integrity check; it was edited outside the game. Reading the default.";
    }

    fs::path _folder;
    fs::path _store;
};

}  // namespace

TEST(SipHash24, MatchesThePublishedTestVectors) {
    // Reference key 00 01 .. 0f; message 00 01 .. (n-1).
    std::array<uint8_t, 16> key{};
    uint8_t message[64];
    for (int i = 0; i < 16; ++i) key[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int i = 0; i < 64; ++i) message[i] = static_cast<uint8_t>(i);

    const std::pair<size_t, uint64_t> vectors[] = {
        {0, 0x726fdb47dd0e0e31ULL},   // empty message: last block holds only the length
        {7, 0xab0200f58b01d137ULL},   // one byte short of a full block
        {8, 0x93f5f5799a932462ULL},   // exactly one block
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
        EXPECT_EQ(TamperGuard::LoadInt(prefs, "CurrencyAmount"), 0);
        // The plain value stays a normal preference.
        EXPECT_EQ(prefs.GetInt64("PlayerLevel"), 1);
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
        EXPECT_FALSE(prefs.HasKey(TamperGuard::CheckKeyFor("Negative")));
        EXPECT_EQ(TamperGuard::LoadInt(prefs, "Negative"), std::nullopt);
    }
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().Text;

    // Another install has its own secret.
    Preferences other(_folder / "other.db");
    TamperGuard::StoreInt(other, "CurrencyAmount", 1);
    EXPECT_NE(other.GetString(TamperGuard::InstallSecretKey), secret);
}

TEST_F(TamperGuardTest, EditingTheStoreOutsideTheGameIsDetectedAndLoggedWithTheKey) {
    struct Case {
        const char* Name;
        std::function<void()> Edit;
        std::string Key;
        bool IsBool;
    };
    const std::string check = TamperGuard::CheckKeyFor("CurrencyAmount");
    const std::string secretKey(TamperGuard::InstallSecretKey);
    const Case cases[] = {
        {"integer value changed",
         [&] { EditRaw("UPDATE prefs SET ivalue = 999999 WHERE key = 'CurrencyAmount'"); }, "CurrencyAmount", false},
        {"boolean flipped", [&] { EditRaw("UPDATE prefs SET ivalue = 1 WHERE key = 'Vibration'"); }, "Vibration", true},
        {"boolean set to another integer",
         [&] { EditRaw("UPDATE prefs SET ivalue = 2 WHERE key = 'FirstLevelCompleted'"); }, "FirstLevelCompleted",
         true},
        {"check removed", [&] { EditRaw("DELETE FROM prefs WHERE key = ?1", {check}); }, "CurrencyAmount", false},
        {"value and check copied from another key",
         [&] {
             EditRaw("UPDATE prefs SET ivalue = (SELECT ivalue FROM prefs WHERE key = 'PlayerLevel') "
                     "WHERE key = 'CurrencyAmount'");
             EditRaw("UPDATE prefs SET svalue = (SELECT svalue FROM prefs WHERE key = ?1) WHERE key = ?2",
                     {TamperGuard::CheckKeyFor("PlayerLevel"), check});
         },
         "CurrencyAmount", false},
        {"install secret replaced",
         [&] { EditRaw("UPDATE prefs SET svalue = ?1 WHERE key = ?2", {std::string(32, '0'), secretKey}); },
         "PlayerLevel", false},
        {"value stored as another kind",
         [&] { EditRaw("UPDATE prefs SET kind = 1 WHERE key = 'CurrencyAmount'"); }, "CurrencyAmount", false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(_store);
        {
            Preferences prefs(_store);
            TamperGuard::StoreInt(prefs, "CurrencyAmount", 120);
            TamperGuard::StoreInt(prefs, "PlayerLevel", 7);
            TamperGuard::StoreBool(prefs, "FirstLevelCompleted", true);
            TamperGuard::StoreBool(prefs, "Vibration", false);
            ASSERT_TRUE(prefs.Save());
        }
        c.Edit();

        LogCapture log;
        Preferences prefs(_store);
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
        EXPECT_EQ(log.Count(LogSeverity::Error), 1u);
    }
}

TEST_F(TamperGuardTest, KeysWithTheReservedCharacterAreRefused) {
    Preferences prefs(_store);
    LogCapture log;
    TamperGuard::StoreInt(prefs, "Coins#check", 5);
    EXPECT_FALSE(prefs.HasKey("Coins#check"));
    EXPECT_EQ(log.Texts(LogSeverity::Error),
              std::vector<std::string>{"The stat key Coins#check contains '#', which the stats store reserves for "
                                       "integrity data; rename the stat."});
}
