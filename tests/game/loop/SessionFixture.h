#pragma once
// Tests that run whole game sessions: the HUD's components packaged as the game does it, and an
// empty data folder of the test's own, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "game/loop/GameSession.h"
#include "tests/helpers/TestFolder.h"

namespace GameTests {

class SessionFixture : public ::testing::Test {
protected:
    explicit SessionFixture(std::string folderPrefix) : _folderPrefix(std::move(folderPrefix)) {}

    void SetUp() override { _dir = TestHelpers::FreshTestFolder(_folderPrefix); }
    void TearDown() override { std::filesystem::remove_all(_dir); }

    std::filesystem::path _dir;

private:
    std::string _folderPrefix;
};

}  // namespace GameTests
