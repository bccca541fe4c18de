#include "game/flow/GameComponents.h"

#include <string>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/core/Layers.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/combat/AnimatorBehaviour.h"
#include "game/combat/CombatController.h"
#include "game/combat/EnemyBehaviour.h"
#include "game/combat/PlayerBehaviour.h"
#include "game/combat/RagdollBehaviour.h"
#include "game/combat/WeaponBehaviour.h"
#include "game/flow/CharacterData.h"
#include "game/flow/ConfettiBehaviour.h"
#include "game/flow/LevelBehaviour.h"
#include "game/flow/MeshChangerBehaviour.h"
#include "game/flow/StageController.h"
#include "game/input/InputController.h"

namespace Game::Scripts {

using nlohmann::json;
using Engine::TemplateContext;
using namespace Behaviours;
using namespace Controllers;

namespace {
std::vector<std::string> Paths(const json& fields, const char* name, TemplateContext& context) {
    std::vector<std::string> paths;
    auto it = fields.find(name);
    if (it == fields.end()) return paths;
    if (!it->is_array()) {
        context.Error(std::string("field ") + name + " must be a list of object paths");
        return paths;
    }
    for (const json& p : *it) {
        if (p.is_string()) paths.push_back(p.get<std::string>());
        else context.Error(std::string("field ") + name + " must hold object paths (strings), not " + p.dump());
    }
    return paths;
}

// An object path relative to `from` ("" or "." is `from` itself); an error when it names nothing.
Engine::GameObject* Resolve(Engine::GameObject& from, const std::string& path, TemplateContext& context, const char* field) {
    if (path.empty() || path == ".") return &from;
    Engine::Transform* found = from.GetTransform().Find(path);
    if (!found) context.Error(std::string("field ") + field + ": no object \"" + path + "\" under " + from.Name());
    return found ? &found->Owner() : nullptr;
}

template <class T>
T* ResolveComponent(Engine::GameObject& from, const std::string& path, TemplateContext& context, const char* field) {
    Engine::GameObject* object = Resolve(from, path, context, field);
    if (!object) return nullptr;
    T* component = object->GetComponent<T>();
    if (!component) context.Error(std::string("field ") + field + ": \"" + path + "\" has no such component");
    return component;
}

std::string Owner(const char* type, const Engine::Component& component) {
    return std::string(type) + " on " + component.GetGameObject().Name();
}

void ReadFighter(CharacterBehaviour& c, const json& f, TemplateContext& context) {
    c._movementSpeed = context.Float(f, "movementSpeed", c._movementSpeed);
    c._rotationSpeed = context.Float(f, "rotationSpeed", c._rotationSpeed);
    c.MeleeRange = context.Float(f, "meleeRange", c.MeleeRange);
}

// The level's sky: a sky material ({"top", "horizon", "bottom"} colours) or its asset name.
std::shared_ptr<Engine::Material> ReadSky(const json& value, TemplateContext& context) {
    std::string error;
    auto material = Engine::MaterialFromJson(value, &error);
    if (!material) {
        context.Error("field skybox: " + error);
        return nullptr;
    }
    if (!std::dynamic_pointer_cast<Engine::SkyMaterial>(material)) {
        context.Error("field skybox must be a sky material with \"top\", \"horizon\" and \"bottom\" colours");
        return nullptr;
    }
    return material;
}
}  // namespace

void ConfigureGameLayers() {
    for (const char* name : {"Weapon", "Character", "PlayerWeapon", "Ragdoll", "Bones"}) Engine::Layers::Register(name);
    using Engine::Physics::SetLayerCollision;
    // A living fighter's bone bodies follow its animation and take part in nothing; they join
    // "Ragdoll" when the fighter dies.
    for (const char* other : {"Default", "Weapon", "Character", "PlayerWeapon", "Ragdoll", "Bones", "UI"})
        SetLayerCollision("Bones", other, false);
    // The player's sword only meets enemy swords and bodies.
    for (const char* other : {"Default", "PlayerWeapon", "Ragdoll", "UI"}) SetLayerCollision("PlayerWeapon", other, false);
    // Bodies and held swords touch nothing they do not act on; the ground is for falling parts.
    SetLayerCollision("Character", "Character", false);
    SetLayerCollision("Character", "Default", false);
    SetLayerCollision("Character", "Ragdoll", false);
    SetLayerCollision("Weapon", "Weapon", false);
    SetLayerCollision("Weapon", "Ragdoll", false);
}

void RegisterGameComponents() {
    auto& registry = Engine::ComponentRegistry::Instance();

    registry.Register<CombatController>("CombatController", [](CombatController& c, const json& f, TemplateContext& context) {
        context.CheckFields(f, {"maxParryWaitTime", "slowMoTimescale", "slowMoTimescaleForTarget"}, Owner("CombatController", c));
        c._maxParryWaitTime = context.Float(f, "maxParryWaitTime", c._maxParryWaitTime);
        c._slowMoTimescale = context.Float(f, "slowMoTimescale", c._slowMoTimescale);
        c._slowMoTimescaleForTarget = context.Float(f, "slowMoTimescaleForTarget", c._slowMoTimescaleForTarget);
    });
    registry.Register<AnimatorBehaviour>("AnimatorBehaviour", [](AnimatorBehaviour& a, const json& f, TemplateContext& context) {
        context.CheckFields(f, {}, Owner("AnimatorBehaviour", a));
    });
    registry.Register<InputController>("InputController", [](InputController& i, const json& f, TemplateContext& context) {
        context.CheckFields(f, {}, Owner("InputController", i));
    });

    registry.Register<PlayerBehaviour>("PlayerBehaviour", [](PlayerBehaviour& p, const json& f, TemplateContext& context) {
        context.CheckFields(f, {"movementSpeed", "rotationSpeed", "meleeRange", "selfWeapon"}, Owner("PlayerBehaviour", p));
        ReadFighter(p, f, context);
        const std::string weapon = context.String(f, "selfWeapon", "");
        if (!weapon.empty())
            context.Defer([&p, &context, weapon] {
                p.SetSelfWeapon(ResolveComponent<WeaponBehaviour>(p.GetGameObject(), weapon, context, "selfWeapon"));
            });
    });
    registry.Register<EnemyBehaviour>("EnemyBehaviour", [](EnemyBehaviour& e, const json& f, TemplateContext& context) {
        context.CheckFields(f, {"movementSpeed", "rotationSpeed", "meleeRange"}, Owner("EnemyBehaviour", e));
        ReadFighter(e, f, context);
    });
    registry.Register<WeaponBehaviour>("WeaponBehaviour", [](WeaponBehaviour& w, const json& f, TemplateContext& context) {
        context.CheckFields(f, {"helperUpForceMultiplier"}, Owner("WeaponBehaviour", w));
        w._helperUpForceMultiplier = context.Float(f, "helperUpForceMultiplier", w._helperUpForceMultiplier);
    });
    registry.Register<RagdollBehaviour>("RagdollBehaviour", [](RagdollBehaviour& r, const json& f, TemplateContext& context) {
        context.CheckFields(f, {"bones", "nonBones", "weapon"}, Owner("RagdollBehaviour", r));
        auto bones = Paths(f, "bones", context);
        auto nonBones = Paths(f, "nonBones", context);
        const std::string weapon = context.String(f, "weapon", "");
        context.Defer([&r, &context, bones, nonBones, weapon] {
            Engine::GameObject& self = r.GetGameObject();
            for (const auto& path : bones)
                if (auto* body = ResolveComponent<Engine::Rigidbody>(self, path, context, "bones")) r._bonesWithRigidbodies.emplace_back(body);
            for (const auto& path : nonBones)
                if (auto* body = ResolveComponent<Engine::Rigidbody>(self, path, context, "nonBones")) r._nonBoneRigidbodies.emplace_back(body);
            if (!weapon.empty()) r._weapon = Engine::Ref<Engine::Rigidbody>(ResolveComponent<Engine::Rigidbody>(self, weapon, context, "weapon"));
        });
    });
    registry.Register<MeshChangerBehaviour>("MeshChangerBehaviour", [](MeshChangerBehaviour& m, const json& f, TemplateContext& context) {
        context.CheckFields(f, {"renderer", "weaponPivot"}, Owner("MeshChangerBehaviour", m));
        const std::string renderer = context.String(f, "renderer", ".");
        const std::string pivot = context.String(f, "weaponPivot", "");
        context.Defer([&m, &context, renderer, pivot] {
            Engine::GameObject& self = m.GetGameObject();
            m._characterBehaviour = Engine::Ref<CharacterBehaviour>(self.GetComponent<CharacterBehaviour>());
            if (!m._characterBehaviour)
                context.Error("MeshChangerBehaviour on " + self.Name() + " needs a fighter component (EnemyBehaviour) on the same object");
            m._renderer = Engine::Ref<Engine::SkinnedMeshRenderer>(ResolveComponent<Engine::SkinnedMeshRenderer>(self, renderer, context, "renderer"));
            m._weaponPivot = Engine::Ref<Engine::GameObject>(Resolve(self, pivot, context, "weaponPivot"));
        });
    });

    registry.Register<StageController>("StageController", [](StageController& s, const json& f, TemplateContext& context) {
        context.CheckFields(f, {"spawnPositions", "playerStartPosition"}, Owner("StageController", s));
        auto spawns = Paths(f, "spawnPositions", context);
        // The arrival check sends the player to the first enemy: a stage without one cannot be played.
        if (spawns.empty() && (!f.contains("spawnPositions") || f["spawnPositions"].is_array()))
            context.Error("field spawnPositions of StageController on " + s.GetGameObject().Name() +
                          " must list at least one spawn point");
        const std::string start = context.String(f, "playerStartPosition", "");
        context.Defer([&s, &context, spawns, start] {
            Engine::GameObject& self = s.GetGameObject();
            for (const auto& path : spawns) s._spawnPositions.emplace_back(Resolve(self, path, context, "spawnPositions"));
            s._playerStartPosition = Engine::Ref<Engine::GameObject>(Resolve(self, start, context, "playerStartPosition"));
        });
    });
    registry.Register<BladeLevelBehaviour>("BladeLevelBehaviour", [](BladeLevelBehaviour& l, const json& f, TemplateContext& context) {
        context.CheckFields(f, {"characterData", "combatController", "stages", "playerInitialTransform", "skybox"},
                            Owner("BladeLevelBehaviour", l));
        const std::string data = context.String(f, "characterData", "");
        if (data.empty()) {
            if (!f.contains("characterData") || f["characterData"].is_string())
                context.Error("field characterData must name the character data asset (e.g. \"Characters/CharacterData\")");
        } else {
            l._characterData = CharacterData::Load(data);
            if (!l._characterData) context.Error("character data \"" + data + "\" cannot be loaded (see the error above)");
        }
        if (auto sky = f.find("skybox"); sky != f.end()) l._skybox = ReadSky(*sky, context);
        const std::string controller = context.String(f, "combatController", "");
        auto stages = Paths(f, "stages", context);
        // A level is its stages: without one it would be won before it was played.
        if (stages.empty() && (!f.contains("stages") || f["stages"].is_array()))
            context.Error("field stages must list at least one stage (paths of objects with a StageController)");
        const std::string start = context.String(f, "playerInitialTransform", "");
        context.Defer([&l, &context, controller, stages, start] {
            Engine::GameObject& self = l.GetGameObject();
            l._combatController = Engine::Ref<CombatController>(ResolveComponent<CombatController>(self, controller, context, "combatController"));
            for (const auto& path : stages)
                if (auto* stage = ResolveComponent<StageController>(self, path, context, "stages")) l._stageControllers.emplace_back(stage);
            l._playerInitialTransform = Engine::Ref<Engine::GameObject>(Resolve(self, start, context, "playerInitialTransform"));
        });
    });
    registry.Register<ConfettiBehaviour>("ConfettiBehaviour", [](ConfettiBehaviour& c, const json& f, TemplateContext& context) {
        context.CheckFields(f, {"delayAfterSequence", "batches"}, Owner("ConfettiBehaviour", c));
        c._delayAfterSequence = context.Float(f, "delayAfterSequence", c._delayAfterSequence);
        auto batches = f.find("batches");
        if (batches == f.end()) return;
        if (!batches->is_array()) {
            context.Error("field batches must be a list");
            return;
        }
        std::vector<std::pair<float, std::vector<std::string>>> described;
        for (const json& batch : *batches) {
            if (!batch.is_object()) {
                context.Error("field batches must hold objects {\"delay\": seconds, \"effects\": [paths]}");
                continue;
            }
            context.CheckFields(batch, {"delay", "effects"}, "a batch of " + Owner("ConfettiBehaviour", c));
            described.emplace_back(context.Float(batch, "delay", 0.0f), Paths(batch, "effects", context));
        }
        context.Defer([&c, &context, described] {
            for (const auto& [delay, effects] : described) {
                ConfettiBatch batch;
                batch.Delay = delay;
                for (const auto& path : effects)
                    if (auto* effect = ResolveComponent<Engine::ParticleEffect>(c.GetGameObject(), path, context, "effects"))
                        batch.Confettis.emplace_back(effect);
                c._batches.push_back(std::move(batch));
            }
        });
    });
}

void PrepareGameTypes() {
    Engine::RegisterGraphicsComponents();
    Engine::RegisterPhysicsComponents();
    Engine::RegisterAnimationComponents();
    RegisterGameComponents();
    ConfigureGameLayers();
}

}  // namespace Game::Scripts
