#pragma once
// The three directions an attack comes from. Their names also build animation trigger names
// ("HitLeft", "ParryUp"), so they must match the fighters' animation assets letter for letter.

#include <array>
#include <string_view>

namespace Game::Scripts::Behaviours {

enum class CombatDirection : int { Left = 0, Right = 1, Up = 2 };

inline constexpr int CombatDirectionCount = 3;

inline constexpr std::string_view ToString(CombatDirection direction) {
    switch (direction) {
        case CombatDirection::Left:
            return "Left";
        case CombatDirection::Right:
            return "Right";
        case CombatDirection::Up:
            return "Up";
    }
    return "Left";
}

// Fighter state: Idle (placed, waiting), Moving (walking to its target), InCombat (in melee
// range, facing the target), Dead (ragdoll; nothing leaves it).
enum class State : int { Idle = 0, Moving = 1, InCombat = 2, Dead = 3 };

}  // namespace Game::Scripts::Behaviours
