#pragma once
// Registers the duel's component types with the current runtime's template registry: the combat
// controller, the fighters, their animation driver, swords and ragdolls. Call once per runtime,
// before a fighter or level template is built.

namespace Game::Scripts {

void RegisterCombatComponents();

}  // namespace Game::Scripts
