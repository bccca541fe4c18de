/*
 * Sets up a level and carries it from its first stage to its result. Initialize runs the virtual
 * Configuration, which installs sky, light and fog, then creates the player and the enemies and
 * hands them to their stages. From there the stages drive the level: the active one raises
 * StageEnded, OnStageCompleted answers by activating the next unfinished stage, and a lost stage
 * or the lack of a further one leads to Complete. Bind must have filled the fields from the
 * template before Initialize is called.
 */
#include "game/play/levels/LevelBehaviour.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/graphics/RenderSettings.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/levels/CharacterData.h"
#include "game/play/levels/ConfettiBehaviour.h"
#include "game/play/levels/StageController.h"
#include "sdk/routines/CoroutineController.h"

namespace Game::Scripts::Controllers {

BladeLevelBehaviour* BladeLevelBehaviour::InPlay(const Engine::Scene& scene) {
    return scene.FindFirst<BladeLevelBehaviour>();
}

using Behaviours::EnemyBehaviour;
using Behaviours::PlayerBehaviour;

// The callback runs even when Configuration gave up early, so it does not mean that the level can
// be played; check Player() for that. In a blade level the first stage has already been activated
// by then.
void LevelBehaviour::Initialize(const std::function<void()>& onInitialized) {
    Started.Raise();
    Configuration();
    if (onInitialized) onInitialized();
}

void LevelBehaviour::Configuration() {
    Engine::RenderSettings::SetSkybox(_skybox);
    // What the content leaves out: the engine's light, an ambient of the sky's colour half-way
    // up and a fog of its horizon's colour, so that the ground fades into the horizon.
    const Engine::SceneLighting defaults;
    // Null when there is no sky or the material is of another kind; ambient and fog then stay at
    // the engine's defaults.
    const auto* sky = dynamic_cast<const Engine::SkyMaterial*>(_skybox.get());
    Engine::Color ambient = defaults.AmbientColor, fog = defaults.FogColor;
    if (sky) {
        // The half turns the sum of the two colours into their average. With a share of 0.6, k is
        // 0.3: a top red of 0.2 and a horizon red of 0.8 give an ambient red of 0.3, which is 0.6
        // of the average 0.5.
        const float k = LevelLighting::SkyAmbientShare * 0.5f;
        ambient = {(sky->Top.r + sky->Horizon.r) * k, (sky->Top.g + sky->Horizon.g) * k,
                   (sky->Top.b + sky->Horizon.b) * k, 1.0f};
        fog = sky->Horizon;
    }
    Engine::RenderSettings::SetLightDirection(_lighting.LightDirection.value_or(defaults.LightDirection));
    Engine::RenderSettings::SetLightColor(_lighting.LightColor.value_or(defaults.LightColor));
    Engine::RenderSettings::SetAmbientColor(_lighting.AmbientColor.value_or(ambient));
    Engine::RenderSettings::SetFog(_lighting.FogColor.value_or(fog),
                                   _lighting.FogStart.value_or(LevelLighting::DefaultFogStart),
                                   _lighting.FogEnd.value_or(LevelLighting::DefaultFogEnd));
}

// The confetti starts at once; the delay holds back only Completed. The callback captures the
// result and not the level, so it does not depend on this object still existing when it runs.
void LevelBehaviour::Complete(bool isSuccess, float delayTime) {
    if (isSuccess) Behaviours::ConfettiBehaviour::Launch();
    CobaltCoroutine::CoroutineController::DoAfterGivenTime(delayTime, [isSuccess] { Completed.Raise(isSuccess); });
}

void BladeLevelBehaviour::Configuration() {
    LevelBehaviour::Configuration();
    if (!_characterData) {
        Engine::Log::Error("Level \"" + GetGameObject().Name() +
                           "\" has no character data: set \"characterData\" in its template.");
        return;
    }
    // The player, placed at its initial point under the level's root.
    PlayerBehaviour* player = _characterData->GetPlayerCharacter();
    // Stored before the check, so that Player() is empty after a failed creation instead of naming
    // an earlier fighter.
    _player = Engine::Ref<PlayerBehaviour>(player);
    if (!player) {
        // Stages without a player would wait for it forever; whoever loads the level sees Player() empty.
        Engine::Log::Error("Level \"" + GetGameObject().Name() + "\" cannot be played: its player fighter \"" +
                           _characterData->_playerTemplate + "\" could not be created (see above).");
        return;
    }
    player->Initialize(_combatController.Get());
    Engine::Transform& t = player->GetTransform();
    // Without a start object the player keeps the pose its template gave it. The pose is set
    // before the player joins the level's root.
    if (Engine::GameObject* start = _playerInitialTransform.Get()) {
        t.SetPositionAndRotation(start->GetTransform().Position(), start->GetTransform().Rotation());
        t.SetLocalScale(start->GetTransform().LocalScale());
    }
    t.SetParent(&GetTransform(), true);
    for (size_t i = 0; i < _stageControllers.size(); ++i) {
        StageController* stage = _stageControllers[i].Get();
        if (!stage) continue;
        std::vector<EnemyBehaviour*> enemies;
        for (Behaviours::CharacterBehaviour* c : _characterData->GetRandomCharacters(stage->EnemyCount())) {
            auto* enemy = dynamic_cast<EnemyBehaviour*>(c);
            if (!enemy) continue;
            enemy->Initialize(_combatController.Get());
            // Enemies of all stages are created up front and gathered here in stage order, while
            // the local list holds one stage's share: stages of 2 and 3 enemies leave 5 entries
            // here and pass on lists of 2 and 3.
            _enemies.emplace_back(enemy);
            enemies.push_back(enemy);
        }
        stage->Initialized(enemies, player, i == 0);
    }
    if (GetNextStage())
        if (StageController* stage = _activeStageController.Get()) stage->ActivateStage();
}

// Chooses the next stage but leaves its activation to the caller; when none is left it completes
// the level as won and returns false. The search starts from the front each time and relies on
// Completed(), so a stage must count as completed before it raises a successful StageEnded, or it
// would be chosen again. With three stages and the first completed, the second is chosen.
bool BladeLevelBehaviour::GetNextStage() {
    for (auto& ref : _stageControllers) {
        StageController* stage = ref.Get();
        if (!stage || stage->Completed()) continue;
        _activeStageController = Engine::Ref<StageController>(stage);
        // Subscribed before the caller activates the stage, so that an end raised during
        // activation is heard too.
        _stageEnded = stage->StageEnded.Subscribe(this, &BladeLevelBehaviour::OnStageCompleted);
        return true;
    }
    _activeStageController.Reset();
    Complete(true, 0.0f);
    return false;
}

void BladeLevelBehaviour::OnStageCompleted(bool success) {
    // The active reference still names the stage that has just ended, so the handler has to be
    // removed before GetNextStage points it at another.
    if (StageController* stage = _activeStageController.Get())
        stage->StageEnded.Unsubscribe(this, &BladeLevelBehaviour::OnStageCompleted);
    if (!success) {
        // A lost stage ends the level: no further stage is chosen, and ActiveStage() goes on
        // naming the lost one.
        Complete(false, 0.0f);
        return;
    }
    if (GetNextStage())
        if (StageController* stage = _activeStageController.Get()) stage->ActivateStage();
}

void BladeLevelBehaviour::Bind(Engine::FieldBinder<BladeLevelBehaviour>& b) {
    using nlohmann::json;
    b.Type("BladeLevelBehaviour");
    auto loadCharacterData = [](BladeLevelBehaviour& level, const std::string& asset, const Engine::FieldInput& in) {
        // A failed load leaves the pointer null, which Configuration checks again before it uses
        // it.
        level._characterData = CharacterData::Load(asset);
        if (!level._characterData) in.Expected("a character data asset that loads", " (see the error above)");
    };
    b.Field<std::string>("characterData", loadCharacterData)
        .Required()
        .NonEmpty()
        .Hint("the character data asset, e.g. \"Characters/CharacterData\"");
    // A sky material ({"top", "horizon", "bottom"} colours) or its asset name.
    b.Field<json>("skybox", [](BladeLevelBehaviour& level, const json&, const Engine::FieldInput& in) {
        auto material = Engine::ReadMaterialField(in);
        if (!material) return;
        if (!std::dynamic_pointer_cast<Engine::SkyMaterial>(material))
            in.Expected("a sky material, with \"top\", \"horizon\" and \"bottom\" colours");
        else
            level._skybox = material;
    });
    b.Field<json>("lighting", [](BladeLevelBehaviour& level, const json& value, const Engine::FieldInput& in) {
        static const Engine::FieldBinder<LevelLighting> binder = [] {
            Engine::FieldBinder<LevelLighting> l;
            l.Field<Engine::Vector3>("lightDirection",
                                     [](LevelLighting& t, const Engine::Vector3& v, const Engine::FieldInput& at) {
                                         // A vector this close to zero has no usable direction.
                                         // Others are stored as given, without being normalised
                                         // here.
                                         if (glm::length(v) < 1e-4f)
                                             at.Expected("a direction the light travels, not [0, 0, 0]");
                                         else
                                             t.LightDirection = v;
                                     });
            l.Field<Engine::Color>("lightColor", [](LevelLighting& t, const Engine::Color& c,
                                                    const Engine::FieldInput&) { t.LightColor = c; });
            l.Field<Engine::Color>("ambientColor", [](LevelLighting& t, const Engine::Color& c,
                                                      const Engine::FieldInput&) { t.AmbientColor = c; });
            l.Field<Engine::Color>("fogColor", [](LevelLighting& t, const Engine::Color& c, const Engine::FieldInput&) {
                t.FogColor = c;
            });
            l.Field<float>("fogStart",
                           [](LevelLighting& t, const float& m, const Engine::FieldInput&) { t.FogStart = m; })
                .AtLeast(0)
                .Hint("metres in front of the camera");
            l.Field<float>("fogEnd", [](LevelLighting& t, const float& m, const Engine::FieldInput&) { t.FogEnd = m; })
                .AtLeast(0)
                .Hint("metres in front of the camera");
            return l;
        }();
        // Read into a local first, so that a bad field or fog range leaves the level's lighting as
        // it was instead of half replaced.
        LevelLighting lighting;
        if (!binder.Read(value, lighting, in.Inside())) return;
        // Equal distances are refused as well: a start of 20 needs an end above 20.
        if (lighting.FogStart && lighting.FogEnd && *lighting.FogEnd <= *lighting.FogStart) {
            in.Expected("a \"fogEnd\" beyond its \"fogStart\"");
            return;
        }
        level._lighting = lighting;
    });
    b.Field("combatController", &BladeLevelBehaviour::_combatController).Default(".");
    // A level is its stages: without one it would be won before it was played.
    b.Field("stages", &BladeLevelBehaviour::_stageControllers)
        .Required()
        .NonEmpty()
        .Hint("objects with a StageController, in play order");
    b.Field("playerInitialTransform", &BladeLevelBehaviour::_playerInitialTransform).Default(".");
}

}  // namespace Game::Scripts::Controllers
