#include "game/flow/GameComponents.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/core/Layers.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/combat/AnimatorBehaviour.h"
#include "game/combat/CombatController.h"
#include "game/combat/EnemyBehaviour.h"
#include "game/combat/PlayerBehaviour.h"
#include "game/combat/RagdollBehaviour.h"
#include "game/combat/WeaponBehaviour.h"
#include "game/flow/ConfettiBehaviour.h"
#include "game/flow/LevelBehaviour.h"
#include "game/flow/MeshChangerBehaviour.h"
#include "game/flow/StageController.h"
#include "game/input/InputController.h"

namespace Game::Scripts {

using namespace Behaviours;
using namespace Controllers;

void ConfigureGameLayers() {
    for (const char* name : {"Weapon", "Character", "PlayerWeapon", "Ragdoll", "Bones"}) Engine::Layers::Register(name);
    using Engine::Physics::SetLayerCollision;
    // A living fighter's bone bodies follow its animation and take part in nothing; they join
    // "Ragdoll" when the fighter dies.
    for (const char* other : {"Default", "Weapon", "Character", "PlayerWeapon", "Ragdoll", "Bones", "UI"})
        SetLayerCollision("Bones", other, false);
    // The player's sword only meets enemy swords and bodies.
    for (const char* other : {"Default", "PlayerWeapon", "Ragdoll", "UI"})
        SetLayerCollision("PlayerWeapon", other, false);
    // Bodies and held swords touch nothing they do not act on; the ground is for falling parts.
    SetLayerCollision("Character", "Character", false);
    SetLayerCollision("Character", "Default", false);
    SetLayerCollision("Character", "Ragdoll", false);
    SetLayerCollision("Weapon", "Weapon", false);
    SetLayerCollision("Weapon", "Ragdoll", false);
}

void RegisterGameComponents() {
    // Each type binds its own fields (its static Bind, beside the class).
    auto& registry = Engine::ComponentRegistry::Current();
    registry.Register<CombatController>();
    registry.Register<AnimatorBehaviour>();
    registry.Register<InputController>();
    registry.Register<PlayerBehaviour>();
    registry.Register<EnemyBehaviour>();
    registry.Register<WeaponBehaviour>();
    registry.Register<RagdollBehaviour>();
    registry.Register<MeshChangerBehaviour>();
    registry.Register<StageController>();
    registry.Register<BladeLevelBehaviour>();
    registry.Register<ConfettiBehaviour>();
}

void PrepareGameTypes() {
    Engine::RegisterGraphicsComponents();
    Engine::RegisterPhysicsComponents();
    Engine::RegisterAnimationComponents();
    RegisterGameComponents();
    ConfigureGameLayers();
}

}  // namespace Game::Scripts
