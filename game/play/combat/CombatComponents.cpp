/*
 * Enters the fight's component types in the current runtime's registry, so it has to run again for
 * each runtime.
 */
#include "game/play/combat/CombatComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "game/play/combat/AnimatorBehaviour.h"
#include "game/play/combat/CombatController.h"
#include "game/play/combat/EnemyBehaviour.h"
#include "game/play/combat/PlayerBehaviour.h"
#include "game/play/combat/RagdollBehaviour.h"
#include "game/play/combat/WeaponBehaviour.h"

namespace Game::Scripts {

void RegisterCombatComponents() {
    // Each type binds its own fields (its static Bind, beside the class).
    auto& registry = Engine::ComponentRegistry::Current();
    registry.Register<Behaviours::CombatController>();
    registry.Register<Behaviours::AnimatorBehaviour>();
    // The shared base CharacterBehaviour has no entry here: its Bind lists fields but names no
    // type, and the player and the enemies are the fighters that get built.
    registry.Register<Behaviours::PlayerBehaviour>();
    registry.Register<Behaviours::EnemyBehaviour>();
    registry.Register<Behaviours::WeaponBehaviour>();
    registry.Register<Behaviours::RagdollBehaviour>();
}

}  // namespace Game::Scripts
