// Kills a process that saves in a loop (tests/helpers/prefs_crash_writer.cpp) at random
// moments and checks that every kill left the store whole: all keys of one generation, every
// generation's added key present, and a file that opens without being moved aside.

#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "tests/helpers/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Engine::LogCapture;
using Engine::LogSeverity;
using Engine::Preferences;

namespace {

constexpr int KeyCount = 50;
constexpr int Kills = 30;

// Must match ExtraText() of prefs_crash_writer.
std::string ExtraText(int64_t generation) {
    std::string text;
    const std::string unit = std::to_string(generation) + ":";
    while (text.size() < 256) text += unit;
    text.resize(256);
    return text;
}

// Starts the writer with its standard output on a pipe; returns its pid and the read end.
pid_t StartWriter(const fs::path& helper, const fs::path& store, int& readFd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(helper.c_str(), helper.c_str(), store.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    readFd = fds[0];
    return pid;
}

// Waits for the writer's first completed save; false when it died or took over 10 s.
bool WaitUntilSaving(int fd) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 10000) != 1) return false;
    char byte = 0;
    return read(fd, &byte, 1) == 1 && byte == 'R';
}

}  // namespace

TEST(PreferencesCrash, KillDuringSavesLeavesEveryKeyAtOneGeneration) {
    const fs::path helper = fs::path(PARRY_TEST_HELPERS_DIR) / "prefs_crash_writer";
    ASSERT_TRUE(fs::exists(helper)) << "helper not built: " << helper;

    const TestHelpers::TempFolder temp("/tmp/parry-prefs-crash-XXXXXX");
    ASSERT_FALSE(temp.Path().empty());
    const fs::path& folder = temp.Path();
    const fs::path store = folder / "prefs.db";

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 120);

    int64_t lastGeneration = -1;
    for (int kill = 0; kill < Kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int fd = -1;
        const pid_t pid = StartWriter(helper, store, fd);
        ASSERT_GT(pid, 0);
        const bool saving = WaitUntilSaving(fd);
        if (saving) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fd);
        ASSERT_TRUE(saving) << "the writer did not reach its save loop, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        LogCapture log;
        {
            Preferences prefs(store);
            ASSERT_TRUE(prefs.IsPersistent());
            const int64_t generation = prefs.GetInt64("k0", -1);
            for (int i = 1; i < KeyCount; ++i)
                ASSERT_EQ(prefs.GetInt64("k" + std::to_string(i), -1), generation) << "key k" << i;
            // Each run commits at least its announced save, and never loses a committed one.
            ASSERT_GT(generation, lastGeneration);
            for (int64_t g = 0; g <= generation; ++g)
                ASSERT_EQ(prefs.GetString("extra" + std::to_string(g)), ExtraText(g)) << "generation " << g;
            EXPECT_EQ(prefs.Count(), static_cast<size_t>(KeyCount + generation + 1));
            lastGeneration = generation;
        }
        EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().Text;
        for (const auto& item : fs::directory_iterator(folder))
            ASSERT_EQ(item.path().filename().string().find(".corrupt-"), std::string::npos) << item.path();
    }
    EXPECT_GE(lastGeneration, Kills - 1);
}
