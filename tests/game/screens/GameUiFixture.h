#pragma once
// A runtime with what the game's interface needs (input, tweens, the UI event system, the
// routine runner), a fresh preference store and the player's stats, and the game's UI types
// registered. Layouts are built under a full-screen canvas.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/Preferences.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/play/levels/PlayerData.h"
#include "game/loop/LoopComponents.h"
#include "game/screens/ScreenComponents.h"
#include "sdk/stats/PlayerStats.h"
#include "tests/helpers/TestFolder.h"

namespace GameUiTest {

class GameUiFixture : public ::testing::Test {
protected:
    static constexpr float Dt = 1.0f / 60.0f;

    void SetUp() override {
        _dir = TestHelpers::FreshTestFolder("parry-ui");
        Engine::Preferences::Open(_dir / "prefs.db");
        runtime = std::make_unique<Engine::Runtime>();
        runtime->AddSystem(input);
        tweens = std::make_unique<Engine::TweenSystem>(*runtime);
        events = std::make_unique<Engine::UI::EventSystem>(*runtime);
        Game::Scripts::RegisterScreenComponents();
        Game::Scripts::RegisterLoopComponents();
        Plugins::SolStats::PlayerStats::Initialize(Game::Scripts::Models::PlayerData::Stats());
        Engine::GameObject& canvas = Engine::GameObject::Create("Canvas");
        canvas.AddComponent<Engine::UI::RectTransform>();
        canvas.AddComponent<Engine::UI::Canvas>();
        _canvas = &canvas;
    }
    void TearDown() override {
        events.reset();
        tweens.reset();
        runtime.reset();
        Engine::Preferences::Close();
        std::filesystem::remove_all(_dir);
    }

    // A layout asset ("UI/GameOverPanel") built under the canvas.
    Engine::GameObject& Build(const std::string& asset) {
        std::string problem;
        Engine::GameObject* object = Engine::Instantiate(asset, &_canvas->GetTransform(), &problem);
        EXPECT_NE(object, nullptr) << problem;
        if (!object) throw std::runtime_error(problem);
        return *object;
    }
    void Run(float seconds) { runtime->RunFrames(static_cast<int>(std::lround(seconds / Dt)), Dt); }
    // Frames until `done` holds (at most `seconds`); the game time it took.
    template <class Predicate>
    double RunUntil(Predicate done, float seconds = 10.0f) {
        const double start = Engine::Time::GameTime();
        for (int i = 0; i < static_cast<int>(seconds / Dt) && !done(); ++i) runtime->Frame(Dt);
        return Engine::Time::GameTime() - start;
    }

    Engine::InputSystem input;
    std::unique_ptr<Engine::Runtime> runtime;
    std::unique_ptr<Engine::TweenSystem> tweens;
    std::unique_ptr<Engine::UI::EventSystem> events;
    Engine::GameObject* _canvas = nullptr;
    std::filesystem::path _dir;
};

}  // namespace GameUiTest
