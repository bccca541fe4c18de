// The built `parry` binary run as a child process: its command line, exit codes, output, the
// progress it keeps, and how it ends on signals and on a lost window.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/Preferences.h"
#include "sdk/stats/TamperGuard.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The program each Child executes. SetUp checks that it exists, so a missing build is reported as
// such and not as a puzzling exit code 127.
const fs::path Binary = fs::path(PARRY_TEST_HELPERS_DIR) / "parry";

// A file that cannot be opened reads as an empty string. Callers that poll a child's output rely
// on this, since the child may not have created its files yet.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "a\nb\n\n" gives "b", and an empty text gives an empty line.
std::string LastLine(const std::string& text) {
    // Trailing newlines go first; otherwise the search below would stop at the final one and
    // return nothing.
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    const size_t at = trimmed.rfind('\n');
    return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

// A started `parry` with its standard output and error going to files.
class Child {
public:
    // Starts the program and returns at once; the caller follows it with WaitForOutput or Wait.
    // Both output files have fixed names in `folder`, so two children alive at the same time need
    // different folders.
    Child(const fs::path& folder, const std::vector<std::string>& args, const std::map<std::string, std::string>& env)
        : _out(folder / "stdout.txt"), _err(folder / "stderr.txt") {
        // Output of an earlier child must not be taken for this one's.
        fs::remove(_out);
        fs::remove(_err);
        _pid = fork();
        // This branch runs in the forked copy of the test program and must end in execv or _exit:
        // falling out of it would run the remaining tests a second time. _exit also skips the
        // flushing of inherited output buffers, which would print the parent's pending text twice.
        if (_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
            // Set after the fork, so the test program's own environment stays as it was.
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            // 126 stands for output that could not be redirected and 127 below for a program that
            // could not be executed, which keeps the two apart from the game's own codes.
            if (!freopen(_out.c_str(), "w", stdout) || !freopen(_err.c_str(), "w", stderr)) _exit(126);
            // execv wants pointers to non-const characters and a null pointer as the end mark. The
            // strings belong to `args` and `Binary`, which stay alive until the program image is
            // replaced.
            std::vector<char*> argv{const_cast<char*>(Binary.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(Binary.c_str(), argv.data());
            // Reached only when execv failed, as it does not return on success.
            _exit(127);
        }
    }
    // Ends a child that is still running, as after a failed assertion or a timeout, and reaps it.
    // One that was already waited for is left alone: its process id may belong to another process
    // by now.
    ~Child() {
        if (_pid > 0 && !_exited) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }
    // A copy would kill and wait for the same process a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    [[nodiscard]] pid_t Pid() const { return _pid; }
    // Reads the whole file anew on each call, so it can be used while the child is still writing.
    [[nodiscard]] std::string Out() const { return ReadFile(_out); }
    [[nodiscard]] std::string Err() const { return ReadFile(_err); }

    // Waits until standard output contains `text`; false when the child ended or `seconds` passed.
    bool WaitForOutput(const std::string& text, double seconds) {
        // The steady clock keeps the limit right when the system time is changed during a run.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (Out().find(text) != std::string::npos) return true;
            int status = 0;
            // A successful waitpid reaps the child and its status can be had only once, so it is
            // stored here for a later Wait.
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _exited = true;
                _status = status;
                // The child may have written the text between the look at its output above and its
                // end, hence one more look.
                return Out().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The exit code, or -1 when the child was killed by a signal or took over `seconds`.
    int Wait(double seconds = 120) {
        // Polls instead of blocking so that the limit can be kept. If WaitForOutput has already
        // seen the end, the loop is skipped and the stored status is used.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!_exited && std::chrono::steady_clock::now() < until) {
            if (waitpid(_pid, &_status, WNOHANG) == _pid)
                _exited = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // On a timeout the child keeps running until the destructor kills it.
        if (!_exited) return -1;
        return WIFEXITED(_status) ? WEXITSTATUS(_status) : -1;
    }

private:
    fs::path _out, _err;
    pid_t _pid = -1;
    // True once the status has been collected; _status means nothing before that.
    bool _exited = false;
    int _status = 0;
};

// What a finished run left behind. Code is -1 when the run was killed by a signal or took too
// long.
struct Result {
    int Code;
    std::string Out, Err;
};

// Gives each test a folder of its own for the child's output, the saved data and copies of the
// assets. The process id and the test's name in the path keep test programs running side by side
// from sharing one.
class ParryBinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(Binary)) << "parry not built: " << Binary;
        _dir = fs::temp_directory_path() / ("parry-binary-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that crashed skips TearDown, and its folder could come back under a reused process
        // id.
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    // Runs the program to its end, for at most the 120 s of Wait. The texts are read into the
    // result before the next run removes the output files.
    Result Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        Child child(_dir, args, env);
        const int code = child.Wait();
        return {code, child.Out(), child.Err()};
    }
    // A copy of the game's assets that a case may break; PARRY_ASSETS points the binary at it.
    fs::path CopyAssets() {
        fs::path copy = _dir / "assets";
        // The damage of the previous case must not add to that of the next, and a plain recursive
        // copy reports an error for files that already exist.
        fs::remove_all(copy);
        fs::copy(PARRY_ASSETS_DIR, copy, fs::copy_options::recursive);
        return copy;
    }
    // Rewrites the file from its parsed form, so an edit can only produce valid JSON. Damage such
    // as a cut-off file or a repeated key has to be done on the text instead.
    static void EditJson(const fs::path& file, const std::function<void(json&)>& edit) {
        json document = json::parse(ReadFile(file));
        edit(document);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a child reads it.
        std::ofstream(file) << document.dump(1);
    }
    // Stays the same throughout a test, which lets a second run find what the first one saved.
    [[nodiscard]] std::string DataDir() const { return (_dir / "data").string(); }

    fs::path _dir;
};

// The groups are, in order, levels played, won, lost, coins and player level. The last two may be
// negative in the pattern, so an odd value shows up as a number and not as a missing line.
const std::regex SummaryLine(R"(summary levels=(\d+) won=(\d+) lost=(\d+) coins=(-?\d+) player_level=(-?\d+))");

// The whole line has to match. The -1 for any other line lies below every real level, so the
// caller's comparison fails on it.
int SummaryPlayerLevel(const std::string& line) {
    std::smatch match;
    return std::regex_match(line, match, SummaryLine) ? std::stoi(match[5]) : -1;
}

}  // namespace

// Exit code 2 is kept for a command line that cannot be used; broken content gives 1 and a level
// that never ends gives 3.
TEST_F(ParryBinaryTest, BadCommandLinesExitWith2AndSayWhy) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--headless", "--accuracy", "nan"},
        {"--headless", "--screenshot", "shot.png"},
        {"--headless", "--data-dir", "--autoplay"},
        {"--headless", "--fps", "0"},
        {"--levels"},
        {"--headless", "--tracker", "https://"},
        {"--headless", "--tracker", "http://"},
        {"--headless", "--tracker", "http:// 127.0.0.1"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const Result r = Run(args);
        EXPECT_EQ(r.Code, 2);
        // The complaint must start with the program's name, as command-line tools do.
        EXPECT_EQ(r.Err.rfind("parry: ", 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find("--"), std::string::npos) << "names the option: " << r.Err;
        // Nothing on standard output: the complaint goes to standard error alone, so a script
        // reading the output never takes it for a result.
        EXPECT_EQ(r.Out, "");
    }
    EXPECT_FALSE(fs::exists(_dir / "shot.png"));
}

// Help that was asked for is a result, so it goes to standard output with code 0, unlike the
// complaints above.
TEST_F(ParryBinaryTest, HelpListsTheOptionsAndExitsWith0) {
    const Result r = Run({"--help"});
    EXPECT_EQ(r.Code, 0);
    EXPECT_NE(r.Out.find("--fps N"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("--screenshot FILE"), std::string::npos);
}

TEST_F(ParryBinaryTest, AHeadlessRunEndsWithTheSummaryAndTheNextRunGoesOnFromIt) {
    const Result first = Run({"--headless", "--autoplay", "--levels", "2", "--seed", "3", "--data-dir", DataDir()});
    EXPECT_EQ(first.Code, 0) << first.Err;
    // The coins are the scores the two result panels showed.
    int scores = 0, panels = 0;
    // Takes only scores without a minus sign. A panel with a negative score would not be counted
    // and the panel count below would be off.
    const std::regex scoreLine(R"(: result panel score (\d+), coins)");
    for (auto it = std::sregex_iterator(first.Out.begin(), first.Out.end(), scoreLine); it != std::sregex_iterator();
         ++it, ++panels)
        scores += std::stoi((*it)[1]);
    EXPECT_EQ(panels, 2) << first.Out;
    // The data folder starts empty, so coins begin at 0 and the level at 1: panels of 40 and 55
    // would have to give coins=95, and two wins lead to level 3.
    EXPECT_EQ(LastLine(first.Out), "summary levels=2 won=2 lost=0 coins=" + std::to_string(scores) + " player_level=3")
        << first.Out;

    // The same data folder with another seed and frame rate: the progress must come from the store
    // and not from repeating the first run.
    const Result second =
        Run({"--headless", "--autoplay", "--levels", "1", "--seed", "4", "--fps", "30", "--data-dir", DataDir()});
    EXPECT_EQ(second.Code, 0) << second.Err;
    EXPECT_NE(second.Out.find("level 3 (Frost) started"), std::string::npos)
        << "the kept level is played: " << second.Out;
    std::smatch match;
    const std::string last = LastLine(second.Out);
    ASSERT_TRUE(std::regex_match(last, match, SummaryLine)) << second.Out;
    // The summary counts the levels of its own run: 1 here, although the store has already seen
    // two more.
    EXPECT_EQ(match[1], "1");
}

TEST_F(ParryBinaryTest, TheSoundSettingsOfTheCommandLineAreKeptForTheNextRuns) {
    // The first run stores both settings and the second changes just the mute, so the store must
    // end up with the volume of one and the mute of the other.
    const Result first =
        Run({"--headless", "--autoplay", "--levels", "1", "--volume", "0.3", "--mute", "--data-dir", DataDir()});
    ASSERT_EQ(first.Code, 0) << first.Err;
    const Result second = Run({"--headless", "--autoplay", "--levels", "1", "--unmute", "--data-dir", DataDir()});
    ASSERT_EQ(second.Code, 0) << second.Err;
    // Opened only after both runs have ended, so no other process is writing to it.
    Engine::Preferences store(fs::path(DataDir()) / "prefs.db");
    // The fallback of -1 lies outside the range of a volume, so a missing entry cannot pass for a
    // stored one.
    EXPECT_FLOAT_EQ(store.GetFloat("SoundVolume", -1.0f), 0.3f) << "a run without --volume keeps the stored one";
    // Compared as an optional: a missing mute entry yields an empty one, which is not equal to
    // false.
    EXPECT_EQ(Plugins::SolStats::TamperGuard::LoadBool(store, "SoundMuted"), std::optional<bool>(false));
}

TEST_F(ParryBinaryTest, ALevelThatNeverEndsStopsAfterFiveMinutesOfGameTime) {
    // Nobody taps, so the first stage waits forever; at 10 frames a second that is 3000 frames.
    const Result r = Run({"--headless", "--fps", "10", "--data-dir", DataDir()});
    // Run gives up after 120 s of real time and would return -1, so 300 s of game time have to
    // pass faster than the clock on the wall.
    EXPECT_EQ(r.Code, 3);
    EXPECT_NE(r.Err.find("did not end within 300 s of game time"), std::string::npos) << r.Err;
    // The summary is still printed, and the unfinished level counts neither as played nor as lost.
    EXPECT_EQ(LastLine(r.Out), "summary levels=0 won=0 lost=0 coins=0 player_level=1");
}

TEST_F(ParryBinaryTest, TermAndIntEndAHeadlessRunWithProgressSavedAndTheSummary) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // Each signal starts from a first launch, so the level reached cannot come from the round
        // before.
        fs::remove_all(DataDir());
        int kept = -1;
        {
            // No --levels, so the run goes on until it is told to stop. The block around it ends
            // this child before the next run opens the same data folder.
            Child child(_dir, {"--headless", "--autoplay", "--seed", "2", "--data-dir", DataDir()}, {});
            // A level's result is kept once its result panel has paid out.
            ASSERT_TRUE(child.WaitForOutput(": result panel score", 60)) << child.Out() << child.Err();
            kill(child.Pid(), signal);
            // 0 means the game handled the signal and left normally; a process ended by the signal
            // itself would give -1.
            EXPECT_EQ(child.Wait(), 0) << child.Err();
            const std::string out = child.Out();
            EXPECT_NE(out.find(signal == SIGTERM ? "stopped by SIGTERM" : "stopped by SIGINT"), std::string::npos)
                << out;
            kept = SummaryPlayerLevel(LastLine(out));
            // At least one level was won, so the level is 2 or more. It may be higher, as further
            // levels can end before the signal arrives.
            EXPECT_GE(kept, 2) << out;
        }
        const Result next = Run({"--headless", "--autoplay", "--levels", "1", "--data-dir", DataDir()});
        EXPECT_EQ(next.Code, 0) << next.Err;
        // The next run's output must begin with the saved level. The " (" after the number keeps
        // level 2 from matching level 21.
        EXPECT_EQ(next.Out.rfind("level " + std::to_string(kept) + " (", 0), 0u)
            << "goes on from the saved level: " << next.Out;
    }
}

// Each case damages one thing in a fresh copy of the assets and expects exit code 1, an error
// naming the file and the spot, and no level begun.
TEST_F(ParryBinaryTest, BrokenContentStopsTheGameAtLoadNamingTheFile) {
    struct Case {
        const char* File;  // below the assets folder
        std::function<void(json&)> Break;
        std::string Field;  // what the error must say besides the file's name
        const char* Named = nullptr;  // the file the error names, when not the one broken
        std::function<void(std::string&)> BreakText = {};  // for breaks JSON cannot hold
    };
    // Edits the first spawn point of every stage of a level, wherever it stands among the stage's
    // children.
    auto forEachSpawn0 = [](json& level, const std::function<void(json&)>& edit) {
        for (json& stage : level["children"])
            for (json& child : stage["children"])
                if (child["name"] == "Spawn_0") edit(child);
    };
    const Case cases[] = {
        {"Levels/LevelList.json",
         [](json& d) {
             // Both entries are wrong, and the error has to name the first of them, entry 0.
             d["levels"] = json::array({1, nullptr});
         },
         "entry 0 of \"levels\""},
        {"Levels/LevelList.json", [](json& d) { d["levels"] = json::array(); }, "\"levels\" lists at least one"},
        {"Levels/LevelList.json", [](json& d) { d["levels"].push_back("Nowhere"); }, "is missing",
         "Level_Nowhere.json"},
        // The third level: broken levels are found before the first one is played.
        {"Levels/Level_Frost.json", [](json& d) { d["components"][0]["skybox"]["top"] = "#GGGGGG"; },
         "Level_Frost/BladeLevelBehaviour.skybox: field \"top\" must be a colour"},
        {"Levels/Level_Dusk.json", [](json& d) { d["components"][0]["stages"] = json::array(); },
         "Level_Dusk/BladeLevelBehaviour: field \"stages\" must be a non-empty list"},
        {"Levels/Level_Meadow.json",
         [](json& d) {
             // The misspelt key is added beside the correct one, which stays in place, so the
             // unknown name is the only thing left to complain about.
             for (json& child : d["children"])
                 if (child["name"] == "Stage_1")
                     child["components"][0]["spawnPositons"] = child["components"][0]["spawnPositions"];
         },
         "unknown field \"spawnPositons\""},
        {"Characters/CharacterData.json", [](json& d) { d["weapons"] = json::array({3}); }, "field weapons"},
        {"Characters/Enemy.json",
         [](json& d) {
             for (json& component : d["components"])
                 if (component["type"] == "EnemyBehaviour") component["meleeRange"] = "far";
         },
         "Enemy/EnemyBehaviour: field \"meleeRange\" must be a number"},
        {"Animations/HitLeft.clip.json", [](json& d) { d["length"] = "long"; }, "\"length\" must be a number"},
        {"Animations/Fighter.controller.json", [](json& d) { d["states"][0]["clip"] = "Missing.clip.json"; },
         "Missing.clip.json"},
        // An event nobody handles: the fighter would wait for its attack to end forever.
        {"Animations/HitLeft.clip.json", [](json& d) { d["events"][0]["name"] = "Bogus"; },
         "events[0]: field \"name\" must be the name of an event a component of \"Player\" handles "
         "(\"AttackAnimationFinishedEvent\" or \"ParryAnimationFinishedEvent\"), got \"Bogus\""},
        // 2^70 m away: a spawn point walked to forever.
        {"Levels/Level_Meadow.json",
         [&](json& d) { forEachSpawn0(d, [](json& spawn) { spawn["position"][0] = 1180591620717411303424.0; }); },
         "Level_Meadow/Stage_1/Spawn_0: field \"position\" must be 3 numbers, each from -10000 to 10000"},
        // The effects a clash and a cut spawn are built at start-up too.
        {"SwordImpactWhite.json", nullptr, "SwordImpactWhite.json: not valid JSON (", nullptr,
         [](std::string& text) { text.resize(text.size() / 2); }},
        {"BloodExplosionRoundAnimated.json", [](json& d) { d["components"][0]["lifetme"] = 1; },
         "BloodExplosionRoundAnimated/ParticleEffect: unknown field \"lifetme\""},
        {"Characters/Enemy.json", nullptr, "Enemy.json: key \"layer\" is given twice in one object", nullptr,
         [](std::string& text) {
             // A parsed object holds each key once, so a repeated key can be made only in the
             // text.
             const std::string layer = "\"layer\": \"Character\",";
             // If the asset no longer holds this exact text, find returns npos and insert throws,
             // so the case cannot go on with an undamaged file.
             text.insert(text.find(layer), layer + " ");
         }},
        // The SDK's default tracker is held to the rules of --tracker.
        {"Config/Sdk.json", [](json& d) { d["trackerUrl"] = "http:// 127.0.0.1"; },
         "needs \"trackerUrl\": an http:// or https:// base URL, not \"http:// 127.0.0.1\""},
        // The sounds are read at start-up too.
        {"Audio/Clash.wav", nullptr, "Clash.wav: not a WAV file that can be read", nullptr,
         [](std::string& text) { text.resize(30); }},
        // A component type far too long to quote, with a terminal escape in it: quoted once, short.
        {"Characters/Enemy.json", [](json& d) { d["components"][0]["type"] = "\x1b[31m" + std::string(5 << 20, 'T'); },
         "Enemy: unknown component type \"\\x1b[31mTTTT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.File) + ": " + c.Field);
        const fs::path assets = CopyAssets();
        // A case sets Break, BreakText or both; an empty std::function tests as false and is
        // skipped.
        if (c.Break) EditJson(assets / c.File, c.Break);
        if (c.BreakText) {
            std::string text = ReadFile(assets / c.File);
            c.BreakText(text);
            std::ofstream(assets / c.File) << text;
        }
        const Result r =
            Run({"--headless", "--autoplay", "--data-dir", DataDir()}, {{"PARRY_ASSETS", assets.string()}});
        EXPECT_EQ(r.Code, 1);
        // Normally the damaged file is named. When a list points at a file that does not exist,
        // the missing file is the one to name.
        EXPECT_NE(r.Err.find(c.Named ? c.Named : fs::path(c.File).filename().string()), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find(c.Field), std::string::npos) << r.Err;
        // Content is checked as a whole before play: damage in the third level must not wait until
        // that level is reached.
        EXPECT_EQ(r.Out.find("started"), std::string::npos) << "nothing was played: " << r.Out;
        // Told once, in a few short lines, whatever the content holds.
        EXPECT_LT(r.Err.size(), 4000u) << r.Err.substr(0, 4000);
        // A raw escape or carriage return from the content could recolour or overwrite the
        // terminal's text, so they must appear in written-out form, such as \x1b.
        EXPECT_EQ(r.Err.find_first_of("\x1b\r"), std::string::npos) << r.Err.substr(0, 4000);
        std::vector<std::string> lines;
        // Each pass adds an empty string and reads into it. The read that fails at the end leaves
        // one string too many, which pop_back removes; otherwise it could pass for a repeated
        // blank line.
        for (std::istringstream in(r.Err); std::getline(in, lines.emplace_back());) {}
        lines.pop_back();
        // adjacent_find compares neighbours only, so the lines are sorted first to bring equal
        // ones together wherever they were printed.
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end()) << "a line repeated: " << r.Err;
    }
    // A file that is not JSON at all.
    const fs::path assets = CopyAssets();
    // The text stops after the colon, so parsing itself fails before any field can be checked.
    std::ofstream(assets / "Characters/Player.json") << "{ \"name\": ";
    const Result r = Run({"--headless", "--data-dir", DataDir()}, {{"PARRY_ASSETS", assets.string()}});
    EXPECT_EQ(r.Code, 1);
    // The full path is expected here, which also shows that the copy named by PARRY_ASSETS was
    // read.
    EXPECT_NE(r.Err.find((assets / "Characters/Player.json").string()), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("not valid JSON"), std::string::npos) << r.Err;
}

// Xlib entry points for playing another client of the display, looked up from the library
// the render code already loads.
struct Xlib {
    // Must stay the first member: the ones below are initialised in the order they are declared
    // and look themselves up in it. If the library cannot be loaded this is null, and so are all
    // the function pointers.
    void* Library = dlopen("libX11.so.6", RTLD_LAZY);
    using Display = void;
    // Display is an alias of void, so the connection is a plain opaque pointer and no X11 headers
    // are needed.
    Display* (*OpenDisplay)(const char*) = Library ? reinterpret_cast<Display* (*)(const char*)>(dlsym(Library,
                                                                                                       "XOpenDisplay"))
                                                   : nullptr;
    unsigned long (*DefaultRoot)(Display*) =
        Library ? reinterpret_cast<unsigned long (*)(Display*)>(dlsym(Library, "XDefaultRootWindow")) : nullptr;
    int (*QueryTree)(Display*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*) =
        Library ? reinterpret_cast<int (*)(Display*, unsigned long, unsigned long*, unsigned long*, unsigned long**,
                                           unsigned*)>(dlsym(Library, "XQueryTree"))
                : nullptr;
    int (*DestroyWindow)(Display*, unsigned long) =
        Library ? reinterpret_cast<int (*)(Display*, unsigned long)>(dlsym(Library, "XDestroyWindow")) : nullptr;
    int (*MapWindow)(Display*, unsigned long) =
        Library ? reinterpret_cast<int (*)(Display*, unsigned long)>(dlsym(Library, "XMapWindow")) : nullptr;
    int (*UnmapWindow)(Display*, unsigned long) =
        Library ? reinterpret_cast<int (*)(Display*, unsigned long)>(dlsym(Library, "XUnmapWindow")) : nullptr;
    int (*Sync)(Display*, int) = Library ? reinterpret_cast<int (*)(Display*, int)>(dlsym(Library, "XSync")) : nullptr;
    int (*Free)(void*) = Library ? reinterpret_cast<int (*)(void*)>(dlsym(Library, "XFree")) : nullptr;
    int (*CloseDisplay)(Display*) = Library ? reinterpret_cast<int (*)(Display*)>(dlsym(Library, "XCloseDisplay"))
                                            : nullptr;

    // Has to be true before anything else here is used, since the calls below do not test their
    // pointers.
    [[nodiscard]] bool Usable() const {
        return OpenDisplay && DefaultRoot && QueryTree && DestroyWindow && MapWindow && UnmapWindow && Sync && Free &&
               CloseDisplay;
    }
    // Destroys every top-level window of `display`; the count destroyed.
    unsigned DestroyAllWindows(const std::string& display) const { return ForAllWindows(display, DestroyWindow); }
    // Hides (unmaps) every top-level window, as a desktop does with a minimised one, or shows it again.
    unsigned HideAllWindows(const std::string& display, bool hide) const {
        return ForAllWindows(display, hide ? UnmapWindow : MapWindow);
    }

private:
    // Opens a connection of its own, applies `action` to each child of the root window and returns
    // how many there were. The windows belong to another client, the game, so this acts on it from
    // outside.
    unsigned ForAllWindows(const std::string& display, int (*action)(Display*, unsigned long)) const {
        Display* d = OpenDisplay(display.c_str());
        // A display that cannot be opened counts as one without windows.
        if (!d) return 0;
        unsigned long root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        QueryTree(d, DefaultRoot(d), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) action(d, children[i]);
        // Xlib allocates the list, and it stays null when there are no windows.
        if (children) Free(children);
        // Requests are buffered; this sends them and waits until the server has handled them, so
        // the windows have changed by the time the method returns.
        Sync(d, 0);
        CloseDisplay(d);
        return count;
    }
};

// An Xvfb server on a display number of its own, ended with the object; Display() is empty when
// none could be started.
class XvfbServer {
public:
    // The tests look for this file first and skip themselves when it is absent.
    static constexpr const char* Program = "/usr/bin/Xvfb";

    explicit XvfbServer(const Xlib& x) {
        // Xvfb picks a free display and writes its number to the pipe. Under a loaded machine a
        // server can lose the race for a display number and die: check it answers, else retry.
        for (int attempt = 0; attempt < 5 && _display.empty(); ++attempt) {
            int fds[2];
            // Without a pipe there is no way to learn the display number, so the object stays
            // without a server and Display() is empty.
            if (pipe(fds) != 0) return;
            _pid = fork();
            if (_pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                close(fds[0]);
                // The server gets the number of the descriptor as text. The pipe stays open across
                // execl because it was not marked close-on-exec.
                const std::string fd = std::to_string(fds[1]);
                execl(Program, Program, "-displayfd", fd.c_str(), "-screen", "0", "640x1000x24", "-nolisten", "tcp",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            // The parent must give up its copy of the write end: while it is open, a server that
            // died without writing would leave the read below waiting forever.
            close(fds[1]);
            char number[16] = {};
            // Blocks until the server writes its number or closes the pipe by ending. For "99\n"
            // it returns 3, and dropping the newline gives the display ":99".
            const ssize_t got = read(fds[0], number, sizeof number - 1);
            close(fds[0]);
            std::string candidate;
            if (got > 0)
                candidate = ":" + std::string(number, static_cast<size_t>(got) - (number[got - 1] == '\n' ? 1 : 0));
            // A number alone does not prove the server is up, so the display counts only after a
            // connection to it has succeeded.
            if (Xlib::Display* d = candidate.empty() ? nullptr : x.OpenDisplay(candidate.c_str())) {
                x.CloseDisplay(d);
                _display = candidate;
            } else {
                // Ends and reaps the failed server before the next attempt overwrites its process
                // id.
                Stop();
            }
        }
    }
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    [[nodiscard]] const std::string& Display() const { return _display; }
    // Can be called again: the process id is reset to -1, so a second call, such as the
    // destructor's, does nothing.
    void Stop() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        // Waits for the real end, so the display is gone when this returns.
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

private:
    pid_t _pid = -1;
    std::string _display;
};

// Seconds of processor time (user and system) a process has used so far.
double ProcessorSeconds(pid_t pid) {
    std::istringstream stat(ReadFile("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    // The command name (field 2) is in parentheses and may hold spaces: skip past its end.
    std::getline(stat, field, ')');
    unsigned long long utime = 0, stime = 0;
    // Reads fields 3 to 13, eleven in all, which leaves the stream at field 14, the user time,
    // followed by the system time.
    for (int i = 3; i <= 13; ++i) stat >> field;  // state .. cmajflt
    stat >> utime >> stime;
    // Both are counted in clock ticks: 30 and 20 ticks at 100 a second are 0.5 s.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST_F(ParryBinaryTest, ALostWindowEndsTheGameCleanly) {
    if (!fs::exists(XvfbServer::Program)) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    const Xlib x;
    ASSERT_TRUE(x.Usable()) << "libX11 not found";
    // In the first round only the window goes and the connection to the server lives on; in the
    // second the connection itself breaks. The game has to leave in the same orderly way from
    // both.
    for (const bool destroyOnly : {true, false}) {
        SCOPED_TRACE(destroyOnly ? "window destroyed by another client" : "X server gone");
        XvfbServer server(x);
        const std::string display = server.Display();
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";

        fs::remove_all(DataDir());
        {
            // Without --headless the game opens a real window, on the private server named by
            // DISPLAY.
            Child game(_dir, {"--autoplay", "--data-dir", DataDir()}, {{"DISPLAY", display}});
            ASSERT_TRUE(game.WaitForOutput("started", 60)) << game.Out() << game.Err();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few frames drawn
            if (destroyOnly)
                EXPECT_EQ(x.DestroyAllWindows(display), 1u);
            else
                server.Stop();
            EXPECT_EQ(game.Wait(60), 0) << game.Err();
            EXPECT_NE(game.Out().find("The window was destroyed or its display went away; saving and quitting."),
                      std::string::npos)
                << game.Out() << game.Err();
        }
        // Ends the server of the first round; in the second it is already stopped and this does
        // nothing.
        server.Stop();
        EXPECT_TRUE(fs::exists(fs::path(DataDir()) / "prefs.db")) << "the store was written";
    }
}

// Measures the pause from outside, by the processor time the game uses while its window is shown,
// hidden and shown again.
TEST_F(ParryBinaryTest, AHiddenWindowPausesTheGameAndShownAgainItGoesOn) {
    if (!fs::exists(XvfbServer::Program)) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    const Xlib x;
    ASSERT_TRUE(x.Usable()) << "libX11 not found";
    XvfbServer server(x);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    // Declared after the server and so destroyed before it: if an assertion fails, the game is
    // ended while its display still exists.
    Child game(_dir, {"--autoplay", "--data-dir", DataDir()}, {{"DISPLAY", server.Display()}});
    ASSERT_TRUE(game.WaitForOutput("started", 60)) << game.Out() << game.Err();
    // Processor time the game used during a sleep of `seconds`; a value near 0 means it was idle.
    const auto usedOver = [&](double seconds) {
        const double before = ProcessorSeconds(game.Pid());
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return ProcessorSeconds(game.Pid()) - before;
    };
    EXPECT_GT(usedOver(1.0), 0.2) << "a shown window steps and draws";

    // Exactly one top-level window is expected, the game's, as nothing else runs on this server.
    ASSERT_EQ(x.HideAllWindows(server.Display(), true), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the pause reached the game
    // Paused, the game neither steps nor draws: it sleeps on the window's events.
    EXPECT_LT(usedOver(3.0), 0.3);

    ASSERT_EQ(x.HideAllWindows(server.Display(), false), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_GT(usedOver(1.0), 0.2) << "shown again, it goes on";
    // A game in a window also ends with code 0 on SIGTERM, after having been paused and resumed.
    kill(game.Pid(), SIGTERM);
    EXPECT_EQ(game.Wait(60), 0) << game.Err();
}

// --camera-test opens the camera test's own scene (not the game): a screenshot of it is rendered,
// and a first launch stores the third-person camera under "TestCam".
TEST_F(ParryBinaryTest, TheCameraTestRendersItsSceneAndStoresAFirstLaunchsCamera) {
    if (!fs::exists(XvfbServer::Program)) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    const Xlib x;
    ASSERT_TRUE(x.Usable()) << "libX11 not found";
    XvfbServer server(x);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string shot = (_dir / "camera-test.png").string();
    Child test(_dir, {"--camera-test", "--data-dir", DataDir(), "--screenshot", shot, "--frames", "10"},
               {{"DISPLAY", server.Display()}});
    // The run ends by itself once the picture is saved, so no signal is needed.
    ASSERT_EQ(test.Wait(120), 0) << test.Out() << test.Err();
    EXPECT_NE(test.Out().find("saved " + shot + " after 10 frames"), std::string::npos) << test.Out();
    EXPECT_EQ(test.Out().find("started"), std::string::npos) << "no level of the game was played: " << test.Out();
    // A rough lower bound that catches an empty or barely begun picture file; what the picture
    // shows is not compared.
    EXPECT_GT(fs::file_size(shot), 1000u);
    Engine::Preferences store(fs::path(DataDir()) / "prefs.db");
    // The fallback differs from any real camera name, so a failure tells a missing entry from a
    // wrong one.
    EXPECT_EQ(store.GetString("TestCam", "<none>"), "TpsCam");
}
