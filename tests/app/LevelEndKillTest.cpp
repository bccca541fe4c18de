// The game binary killed at level ends, as a crash or a power cut would: whatever the moment,
// the store it leaves holds the game's values (coins, level) and the SDK's records (its level
// counter, the finished level records) of the same level end.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "sdk/stats/TamperGuard.h"
#include "tests/helpers/ChildProcess.h"
#include "tests/helpers/TestFolder.h"

namespace fs = std::filesystem;
using Engine::Preferences;
namespace TamperGuard = Plugins::SolStats::TamperGuard;

namespace {

fs::path GameProgram() { return fs::path(PARRY_TEST_HELPERS_DIR) / "parry"; }

// The player's state after a level end (or at the start).
struct State {
    int64_t Level = 1;
    int64_t Coins = 0;
    bool operator==(const State&) const = default;
};

// The states after each level end a run reported: "level N (Name): won in ..." then
// "level N (Name): result panel score S, coins C" once the reward is paid.
std::vector<State> LevelEnds(const std::string& out) {
    static const std::regex ended(
        R"(level (\d+) \([^)]*\): (won|lost) in [^\n]*\n(?:[^\n]*\n)*?level \1 \([^)]*\): result panel score -?\d+, coins (-?\d+))");
    std::vector<State> states;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), ended); it != std::sregex_iterator(); ++it) {
        const int64_t level = std::stoll((*it)[1]);
        states.push_back({(*it)[2] == "won" ? level + 1 : level, std::stoll((*it)[3])});
    }
    return states;
}

}  // namespace

TEST(LevelEndKill, AKillAtAnyMomentOfALevelEndLeavesTheGameAndTheSdkAgreeing) {
    ASSERT_TRUE(fs::exists(GameProgram())) << "game not built: " << GameProgram();
    const TestHelpers::TempFolder temp("/tmp/parry-level-kill-XXXXXX");
    ASSERT_FALSE(temp.Path().empty());
    const fs::path& folder = temp.Path();
    const fs::path data = folder / "data";

    // Microseconds from the result panel's line to the kill. The level end's saves (the SDK's
    // record and counter, then the coins and the level) are asked for in the rest of that frame;
    // the delays reach well past its end, so kills land before, during and after its commit.
    const int delays[] = {0, 500, 1000, 1500, 2000, 3000, 4000, 5000, 6000, 8000, 10000, 12000, 16000, 24000, 40000};
    std::vector<State> reached = {State{}};  // every state a level end has reported
    State kept;
    for (size_t kill = 0; kill < std::size(delays); ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + ", " + std::to_string(delays[kill]) + " us after the line");
        TestHelpers::Child game({GameProgram(), "--headless", "--autoplay", "--seed", std::to_string(kill + 1),
                                 "--data-dir", data.string(), "--tracker", "http://127.0.0.1:9/tracker"});
        ASSERT_TRUE(game.Started());
        std::string line;
        do line = game.ReadLine(120000);
        while (!line.empty() && line.find(": result panel score ") == std::string::npos);
        ASSERT_FALSE(line.empty()) << "no level ended: " << game.Out() << game.Err();
        std::this_thread::sleep_for(std::chrono::microseconds(delays[kill]));
        ASSERT_EQ(game.Kill(), 128 + SIGKILL);
        game.Wait();  // the rest of its output
        const std::vector<State> ends = LevelEnds(game.Out());
        ASSERT_FALSE(ends.empty()) << game.Out();
        reached.insert(reached.end(), ends.begin(), ends.end());

        Engine::LogCapture log;
        Preferences store(data / "prefs.db");
        ASSERT_TRUE(store.IsPersistent());
        const State onDisk{TamperGuard::LoadInt(store, "PlayerLevel").value_or(1),
                           TamperGuard::LoadInt(store, "CurrencyAmount").value_or(0)};
        EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().Text;
        SCOPED_TRACE("on disk: level " + std::to_string(onDisk.Level) + ", coins " + std::to_string(onDisk.Coins));

        // Level and coins of one level end: never a level without its coins, nor coins without it.
        EXPECT_NE(std::find(reached.begin(), reached.end(), onDisk), reached.end()) << game.Out();
        // Nothing a level end before the aimed one saved is lost.
        EXPECT_GE(onDisk.Level, ends.front().Level - 1);
        EXPECT_GE(onDisk.Level, kept.Level);
        kept = onDisk;

        // The SDK counts the same levels: its counter, and the won level records waiting for
        // the tracker (which this run never reaches).
        EXPECT_EQ(store.GetInt("gmProgressLevel", 1), onDisk.Level) << "the SDK's level counter";
        const nlohmann::json records =
            nlohmann::json::parse(store.GetString("gmPlayerProgress", R"({"m_values":[]})"), nullptr, false);
        ASSERT_TRUE(records.is_object() && records.contains("m_values")) << store.GetString("gmPlayerProgress");
        int64_t won = 0;
        for (const nlohmann::json& record : records["m_values"])
            if (record.value("stepName", "").rfind('L', 0) == 0 && record.value("status", 0) == 1)
                won += record.value("stepCount", 0);
        EXPECT_EQ(won, onDisk.Level - 1) << "won level records: " << records.dump();
    }
}
