#pragma once
// Levels: a level template's root carries a level component. BladeLevelBehaviour, the game's
// level, creates the player and every stage's enemies, then plays its stages in order;
// completion is announced through the class-level Completed event.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/RuntimeFacade.h"
#include "engine/events/Event.h"

namespace Engine {
class Material;
class Scene;
}  // namespace Engine

namespace Game::Scripts::Behaviours {
class CombatController;
class EnemyBehaviour;
class PlayerBehaviour;
}  // namespace Game::Scripts::Behaviours

namespace Game::Scripts::Controllers {

class CharacterData;
class StageController;

// A level's light and fog, as its content gives them; what it leaves out follows from its sky
// (see LevelBehaviour::Configuration).
struct LevelLighting {
    std::optional<Engine::Vector3> LightDirection;
    std::optional<Engine::Color> LightColor, AmbientColor, FogColor;
    std::optional<float> FogStart, FogEnd;

    // Fog without a level's say: clear up to FogStart metres, none of the ground left beyond FogEnd
    // (the levels' grounds reach at least 75 m past their last stage).
    static constexpr float DefaultFogStart = 25.0f;
    static constexpr float DefaultFogEnd = 70.0f;
    // The ambient light without one: this share of the colour half-way up the sky.
    static constexpr float SkyAmbientShare = 0.6f;
};

// The levels' class-level events, per runtime.
struct LevelEvents {
    Engine::Event<> Started;
    Engine::Event<bool> Completed;
};

class LevelBehaviour : public Engine::Component {
public:
    static constexpr Engine::RuntimeEvent<&LevelEvents::Started> Started{};  // at the beginning of Initialize
    static constexpr Engine::RuntimeEvent<&LevelEvents::Completed> Completed{};  // success

    // Installed as the scene's sky when the level is configured.
    [[nodiscard]] const std::shared_ptr<Engine::Material>& Skybox() const { return _skybox; }
    // Installed as the scene's light and fog with the sky.
    [[nodiscard]] const LevelLighting& Lighting() const { return _lighting; }

    // Raises Started, configures the level, then calls `onInitialized`.
    void Initialize(const std::function<void()>& onInitialized = {});
    virtual void Dispose() {}

protected:
    virtual void Configuration();
    // Launches confetti on success, then raises Completed after `delayTime` seconds of real time.
    void Complete(bool isSuccess, float delayTime = 0.0f);

    std::shared_ptr<Engine::Material> _skybox;
    LevelLighting _lighting;
};

class BladeLevelBehaviour : public LevelBehaviour {
public:
    // Template fields: "characterData" (its asset name), "skybox" (a sky material), "lighting"
    // (optional: {"lightDirection": [x, y, z], "lightColor", "ambientColor", "fogColor": colours,
    // "fogStart", "fogEnd": metres}, each optional), and paths
    // from the level's root: "combatController", "stages" (at least one, in play order),
    // "playerInitialTransform".
    static void Bind(Engine::FieldBinder<BladeLevelBehaviour>& binder);

    [[nodiscard]] const std::shared_ptr<CharacterData>& GetCharacterData() const { return _characterData; }
    [[nodiscard]] const std::vector<Engine::Ref<StageController>>& StageControllers() const {
        return _stageControllers;
    }

    [[nodiscard]] Behaviours::CombatController* GetCombatController() const { return _combatController.Get(); }
    [[nodiscard]] Behaviours::PlayerBehaviour* Player() const { return _player.Get(); }
    [[nodiscard]] StageController* ActiveStage() const { return _activeStageController.Get(); }
    [[nodiscard]] const std::vector<Engine::Ref<Behaviours::EnemyBehaviour>>& Enemies() const { return _enemies; }

    // The level being played in `scene`: its live level on an active object (the level flow
    // destroys the last one before it builds the next); none between levels.
    [[nodiscard]] static BladeLevelBehaviour* InPlay(const Engine::Scene& scene);

protected:
    void Configuration() override;

private:
    bool GetNextStage();
    void OnStageCompleted(bool success);

    std::shared_ptr<CharacterData> _characterData;
    Engine::Ref<Behaviours::CombatController> _combatController;
    std::vector<Engine::Ref<StageController>> _stageControllers;
    Engine::Ref<Engine::GameObject> _playerInitialTransform;
    std::vector<Engine::Ref<Behaviours::EnemyBehaviour>> _enemies;
    Engine::Ref<Behaviours::PlayerBehaviour> _player;
    Engine::Ref<StageController> _activeStageController;
    Engine::Subscription _stageEnded;  // also removed by identity when the stage has ended
};

}  // namespace Game::Scripts::Controllers
