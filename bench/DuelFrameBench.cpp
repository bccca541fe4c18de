// One headless game frame with N enemies (10, 50, 200) walking towards the player and one duel
// running (its parry window held open), built from the game's real fighter templates.
//
// Counters (per frame): logic_us = everything but the physics step (input, component steps,
// routines, animation, particles, end of frame); physics_us = PhysicsSystem::FixedStep, split into
// world_us (World::Step: Bullet's step, contact gathering, continuous sweeps) and bridge_us (the
// rest: push_us, poses pushed to bodies; pull_us, dynamic poses pulled back; deliver_us, contact
// delivery); bridge_pct = bridge_us as a share of the whole frame. The physics layer against Bullet itself is measured by
// PhysicsFrameBench.cpp and PhysicsBench.cpp.
//
// Run: parry_bench --benchmark_filter=DuelFrame --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Runtime.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/combat/RagdollBehaviour.h"
#include "game/play/levels/GameComponents.h"
#include "game/play/input/InputController.h"
#include "sdk/routines/CoroutineController.h"

namespace {

using namespace Game::Scripts;
using namespace Game::Scripts::Behaviours;
using Clock = std::chrono::steady_clock;

constexpr float Dt = 1.0f / 60.0f;

struct DuelScene {
    Engine::Runtime runtime;
    std::unique_ptr<Engine::PhysicsSystem> physics;
    Engine::InputSystem input;
    Engine::AnimationSystem animation;
    Engine::ParticleSystem particles;

    explicit DuelScene(int enemies) {
        physics = std::make_unique<Engine::PhysicsSystem>(runtime);
        runtime.AddSystem(input);
        runtime.AddSystem(animation);
        runtime.AddSystem(particles);
        PrepareGameTypes();

        Engine::GameObject::Create("Input").AddComponent<Controllers::InputController>();
        auto ground = nlohmann::json::parse(R"({"name": "Ground", "components": [
            {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [400, 1, 400]}]})");
        Engine::InstantiateTemplate(ground, nullptr, "Ground");
        auto& controller = Engine::GameObject::Create("Combat").AddComponent<CombatController>();
        controller.SetMaxParryWaitTime(1e6f);  // the duel stays open for the whole measurement
        auto* player = Engine::Instantiate("Characters/Player")->GetComponent<PlayerBehaviour>();
        player->Initialize(&controller);
        for (int i = 0; i < enemies + 1; ++i) {
            Engine::GameObject* object = Engine::Instantiate("Characters/Enemy");
            Engine::GameObject* sword = Engine::Instantiate("Characters/Swords/Broadsword");
            sword->GetTransform().SetParent(object->GetTransform().Find("HandR"), false);
            auto* enemy = object->GetComponent<EnemyBehaviour>();
            enemy->GetComponent<RagdollBehaviour>()->SetWeapon(sword->GetComponent<Engine::Rigidbody>());
            // The first stands in range and duels; the rest walk in from far away on a ring.
            const float angle = static_cast<float>(i) * 2.39996f;
            const float radius = i == 0 ? 2.0f : 120.0f + static_cast<float>(i % 7);
            object->GetTransform().SetPosition({radius * std::sin(angle), 0.0f, radius * std::cos(angle)});
            enemy->Initialize(&controller);
            enemy->SetTargetCharacter(player);
            enemy->SetState(State::Moving);
        }
        runtime.RunFrames(120, Dt);  // warm: the duel starts, pools and caches fill
    }
};

void DuelFrame(benchmark::State& state) {
    DuelScene scene(static_cast<int>(state.range(0)));
    scene.physics->ResetStepTimes();
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        scene.runtime.Frame(Dt);
        total += Clock::now() - start;
    }
    const double frames = static_cast<double>(state.iterations());
    const Engine::PhysicsStepTimes& times = scene.physics->StepTimes();
    const double physicsUs = times.TotalSeconds() * 1e6 / frames;
    const double bridgeUs = times.BridgeSeconds() * 1e6 / frames;
    const double totalUs = std::chrono::duration<double, std::micro>(total).count() / frames;
    state.counters["physics_us"] = physicsUs;
    state.counters["world_us"] = times.WorldSeconds * 1e6 / frames;
    state.counters["bridge_us"] = bridgeUs;
    state.counters["push_us"] = times.PushSeconds * 1e6 / frames;
    state.counters["pull_us"] = times.PullSeconds * 1e6 / frames;
    state.counters["deliver_us"] = times.DeliverSeconds * 1e6 / frames;
    state.counters["bridge_pct"] = 100.0 * bridgeUs / totalUs;
    state.counters["logic_us"] = totalUs - physicsUs;
    state.counters["frame_us"] = totalUs;
}
BENCHMARK(DuelFrame)->Arg(10)->Arg(50)->Arg(200)->Iterations(1200)->Unit(benchmark::kMicrosecond);

}  // namespace
