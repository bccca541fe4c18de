#include "game/play/levels/GameComponents.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/core/Layers.h"
#include "engine/graphics/GraphicsTemplates.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/play/combat/CombatComponents.h"
#include "game/play/input/InputComponents.h"
#include "game/play/levels/ConfettiBehaviour.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/play/levels/MeshChangerBehaviour.h"
#include "game/play/levels/StageController.h"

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

void RegisterLevelComponents() {
    auto& registry = Engine::ComponentRegistry::Current();
    registry.Register<MeshChangerBehaviour>();
    registry.Register<StageController>();
    registry.Register<BladeLevelBehaviour>();
    registry.Register<ConfettiBehaviour>();
}

void RegisterGameComponents() {
    RegisterInputComponents();
    RegisterCombatComponents();
    RegisterLevelComponents();
}

void PrepareGameTypes() {
    Engine::RegisterGraphicsComponents();
    Engine::RegisterPhysicsComponents();
    Engine::RegisterAnimationComponents();
    RegisterGameComponents();
    ConfigureGameLayers();
}

}  // namespace Game::Scripts
