#pragma once
// The data of an animation state machine: parameters, states playing clips, and transitions
// between states guarded by parameter conditions. Shared and immutable; each fighter's
// Animator keeps its own parameter values and playback.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Clip.h"

namespace Engine::Anim {

// The `From` of a transition that may leave any state.
inline constexpr std::string_view AnyState = "Any";

enum class ParameterType { Bool, Float, Trigger };
// "bool", "float" or "trigger", for messages.
const char* ToString(ParameterType type);

struct AnimatorParameter {
    std::string Name;
    ParameterType Type = ParameterType::Bool;
    bool DefaultBool = false;  // bool and trigger
    float DefaultFloat = 0.0f;
};

enum class ConditionMode {
    BoolEquals,  // the bool parameter equals BoolValue
    FloatGreater,  // the float parameter is above Threshold
    FloatLess,  // the float parameter is below Threshold
    TriggerSet,  // the trigger is set; firing the transition consumes it
};

struct AnimatorCondition {
    std::string Parameter;
    ConditionMode Mode = ConditionMode::TriggerSet;
    bool BoolValue = true;
    float Threshold = 0.0f;
};

struct AnimatorState {
    std::string Name;
    std::shared_ptr<const Clip> Motion;
    float Speed = 1.0f;  // playback rate, 1 = the clip's own length; 0 or more
    std::optional<bool> Loop;  // none: the clip's loop flag. A state that does not loop holds its last frame.
};

struct AnimatorTransition {
    std::string From;  // a state name or AnyState
    std::string To;
    std::vector<AnimatorCondition> Conditions;  // all must hold
    // Normalized time of the source state (1 = end of its clip; past 1 on later loops) that must
    // have been reached. A transition needs conditions, an exit time, or both.
    std::optional<float> ExitTime;
    float BlendDuration = 0.0f;  // seconds of cross-fade, typically 0.05 to 0.25
};

struct AnimatorController {
    std::string Name;
    std::vector<AnimatorParameter> Parameters;
    std::vector<AnimatorState> States;
    // Checked in this order: first the transitions out of the current state, then those from
    // AnyState (which never re-enter the current state); the first whose conditions hold fires.
    std::vector<AnimatorTransition> Transitions;
    std::string DefaultState;  // empty: the first state

    // Empty when consistent; otherwise what is wrong, naming the state, transition or parameter.
    [[nodiscard]] std::string Validate() const;
};

}  // namespace Engine::Anim
