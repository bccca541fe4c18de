// The game binary run as a player would: whether a run's progress was kept shows in its exit
// code and its last words, and a second copy on the same data folder is refused.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "engine/prefs/Preferences.h"
#include "sdk/stats/TamperGuard.h"
#include "tests/helpers/ChildProcess.h"

namespace fs = std::filesystem;
using Engine::Preferences;
namespace TamperGuard = Plugins::SolStats::TamperGuard;

namespace {

// Serves as both user and group id when a case gives up root.
constexpr uid_t Nobody = 65534;
// The exit status the three failing cases expect, kept apart from the 1 with which a refused
// second copy ends.
constexpr int ProgressNotKept = 4;

fs::path GameProgram() { return fs::path(PARRY_TEST_HELPERS_DIR) / "parry"; }

// Trailing newlines are skipped first, so "a\nb\n" gives "b". Text that is empty or holds only
// newlines gives an empty string.
std::string LastLine(const std::string& text) {
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const size_t newline = text.rfind('\n', end);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end - start + 1);
}

class ProgressExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(GameProgram())) << "game not built: " << GameProgram();
        char pattern[] = "/tmp/parry-exit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _folder = pattern;
        // mkdtemp makes the folder with mode 0700. Without this bit a game running as Nobody could
        // not pass through it to reach the data folder, and that case would fail for another
        // reason.
        fs::permissions(_folder, fs::perms::others_exec, fs::perm_options::add);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(_folder, ec);
    }

    static std::vector<std::string> PlayOneLevel(const fs::path& dataDir) {
        return {GameProgram(), "--headless", "--autoplay", "--levels", "1", "--seed", "3", "--data-dir", dataDir};
    }

    fs::path _folder;
};

}  // namespace

TEST_F(ProgressExitTest, ARunWhoseProgressWasNotKeptSaysSoAndExitsWithFour) {
    const fs::path data = _folder / "data";
    // Compared as a prefix of the last error line, so the game may add details after it.
    const std::string notKept = "parry: the progress of this run was NOT kept: the preference store " +
                                (data / "prefs.db").string() + " could not be written";
    struct Case {
        const char* Name;
        std::function<void()> Prepare;  // in the test, before the run
        // Left empty by the cases that need no change to the game's own process.
        std::function<void()> InChild;  // in the game's process, before it starts
        int ExitCode;
        const char* Cause;  // in the game's errors
    };
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. _exit ends the child at once, without running the exit handlers copied from the test
    // process.
    const auto dropPrivileges = [] {
        if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(120);
    };
    // A store created while there was room, on a disk then filled up to the last byte but the
    // 32 KiB that SQLite's index of the log needs: the store opens, and every save fails.
    const auto fullDisk = [&] {
        // The child gets its own mount namespace, made private all the way down, so the tmpfs
        // never shows up in the test's view and goes away with the game.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", data.c_str(), "tmpfs", 0, "size=256k") != 0)
            _exit(121);
        // The temporary is destroyed at the end of this statement, before the disk is filled.
        Preferences(data / "prefs.db").SetString("note", "made while there was room");
        {
            // The inner block closes the file, so its 32 KiB are taken before the filler starts.
            std::ofstream reserve(data / "reserve", std::ios::binary);
            reserve << std::string(size_t{32} * 1024, 'r');
        }
        std::ofstream filler(data / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Flushing each 4096-byte block brings the full disk to light at once, and the first
        // failure ends the loop.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {}
        filler.close();
        fs::remove(data / "reserve");
    };
    const Case cases[] = {
        {"a writable data folder", [&] {}, {}, 0, nullptr},
        {"the data folder is a file",
         [&] { std::ofstream(data) << "not a folder"; },
         {},
         ProgressNotKept,
         "Cannot create the preference folder"},
        {"a data folder that the player may not write",
         [&] {
             fs::create_directory(data);
             // This replaces the mode with 0705: Nobody can list and enter the folder but not
             // create files in it.
             fs::permissions(data, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
         },
         dropPrivileges, ProgressNotKept, "Cannot write the preference store"},
        {"a full disk", [&] { fs::create_directory(data); }, fullDisk, ProgressNotKept,
         "Could not save preferences to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::error_code ec;
        // The previous case may have left a file or a folder under this name.
        fs::remove_all(data, ec);
        c.Prepare();
        TestHelpers::Child game(PlayOneLevel(data), c.InChild);
        const int code = game.Wait();
        ASSERT_NE(code, 121) << "cannot mount a tmpfs here (needs root)";
        // A failed privilege drop shows up here, as 120 instead of the expected code.
        EXPECT_EQ(code, c.ExitCode) << game.Err();
        // rfind from position 0 matches only at the start. The level must be played and won even
        // when nothing can be saved.
        EXPECT_EQ(LastLine(game.Out()).rfind("summary levels=1 won=1 lost=0", 0), 0u) << game.Out();
        if (c.Cause) {
            EXPECT_NE(game.Err().find(c.Cause), std::string::npos) << game.Err();
            EXPECT_EQ(LastLine(game.Err()).rfind(notKept, 0), 0u) << game.Err();
        } else {
            EXPECT_EQ(game.Err().find("NOT kept"), std::string::npos) << game.Err();
        }
    }
}

TEST_F(ProgressExitTest, ASecondCopyOnTheSameDataFolderIsRefusedAndTheFirstKeepsItsLevel) {
    const fs::path data = _folder / "data";
    {
        // The block closes the store before the game opens it.
        Preferences prefs(data / "prefs.db");
        TamperGuard::StoreInt(prefs, "PlayerLevel", 304);
    }
    // Without --autoplay nobody plays: the first copy waits in its level until it is killed.
    TestHelpers::Child first({GameProgram(), "--headless", "--levels", "1", "--data-dir", data});
    std::string line = first.ReadLine();
    if (line.rfind("Headless without --autoplay", 0) == 0) line = first.ReadLine();  // the note comes first
    // Seeing 304 also proves that the first copy is up and using the folder before the second is
    // launched.
    ASSERT_EQ(line.rfind("level 304 ", 0), 0u) << "the first copy loaded the stored level";

    TestHelpers::Child second(PlayOneLevel(data));
    EXPECT_EQ(second.Wait(), 1) << second.Out();
    EXPECT_EQ(LastLine(second.Err()), "parry: the data folder " + data.string() +
                                          " is in use by another copy of the game (process " +
                                          std::to_string(first.Pid()) +
                                          "); close that copy, or pass another --data-dir to play a separate game");
    EXPECT_EQ(second.Out().find("summary"), std::string::npos) << "the second copy did not play";

    // The first copy is ended before the test opens the store itself. With no level won, the
    // number must still be 304.
    first.Kill();
    Preferences prefs(data / "prefs.db");
    EXPECT_EQ(TamperGuard::LoadInt(prefs, "PlayerLevel"), 304);
}
