#include "engine/core/StartupHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Runtime.h"

namespace {

std::vector<int>& Calls() {
    static std::vector<int> calls;
    return calls;
}
void First() { Calls().push_back(1); }
void Second() { Calls().push_back(2); }
void Late() { Calls().push_back(3); }

// Registered at static initialisation, as a package does.
ENGINE_RUN_AFTER_FIRST_SCENE_LOAD(First);
ENGINE_RUN_AFTER_FIRST_SCENE_LOAD(Second);

}  // namespace

// The game's scene loads in other tests of this process too, so the first load may already
// have happened: either way the two hooks ran once, in order, and never again.
TEST(StartupHooksTest, RunOnceInRegistrationOrderAtTheFirstSceneLoad) {
    const Engine::Runtime runtime;  // the packages' hooks (the SDK's start-up) use its state, as in a scene load
    Engine::StartupHooks::SceneLoaded();
    ASSERT_TRUE(Engine::StartupHooks::FirstSceneLoaded());
    std::vector<int> ours;
    for (int call : Calls())
        if (call != 3) ours.push_back(call);
    EXPECT_EQ(ours, (std::vector<int>{1, 2}));

    Engine::StartupHooks::SceneLoaded();
    Engine::StartupHooks::Register(&Late);  // after the first load: waits for the next one
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), 3), 0);
    Engine::StartupHooks::SceneLoaded();
    Engine::StartupHooks::SceneLoaded();
    EXPECT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls().back(), 3);
}
