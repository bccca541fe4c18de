// A warm game allocates nothing per frame: duels, clashes, cuts, deaths and stage changes
// included, and the SDK's work while it talks to a tracker. Counted by a child program that replaces operator new (which the sanitizer build of
// this test binary cannot), playing headless with the autoplay player.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/helpers/ChildProcess.h"
#include "tests/tools/tracker/TrackerProcess.h"

namespace fs = std::filesystem;

TEST(WarmFrameAllocations, NoWarmFrameAllocatesAtAnyFrameRate) {
    // The SDK is wired in and talks to a local tracker, as in the game binary.
    TestHelpers::TrackerProcess tracker;
    ASSERT_TRUE(tracker.Started()) << tracker.StartError();
    for (const char* fps : {"20", "60", "144"}) {
        SCOPED_TRACE(std::string(fps) + " fps");
        const fs::path dir = fs::temp_directory_path() / ("parry-allocs-" + std::to_string(::getpid()) + "-" + fps);
        fs::remove_all(dir);
        TestHelpers::Child counter(
            {std::string(PARRY_TEST_HELPERS_DIR) + "/warm_frame_allocs", dir.string(), fps, tracker.BaseUrl()});
        ASSERT_TRUE(counter.Started());
        const std::string line = counter.ReadLine(600000);
        EXPECT_EQ(counter.Wait(), 0);
        fs::remove_all(dir);
        // frames=F allocating_frames=A allocations=N, for the two levels after every level was played once.
        ASSERT_EQ(line.rfind("frames=", 0), 0u) << line;
        EXPECT_GT(std::stol(line.substr(7)), 900) << "two whole levels were counted: " << line;
        EXPECT_NE(line.find(" allocating_frames=0 allocations=0"), std::string::npos) << line;
    }
}
