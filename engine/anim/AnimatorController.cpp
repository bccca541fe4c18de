/*
 * Checks an animation state machine for consistency and describes the first problem it meets as
 * text. Validate goes through the parameters, then the states with their clips, then the default
 * state, then the transitions, and returns at the first failure. Later stages lean on earlier
 * ones: by the time a transition looks up a state or parameter, names are known to be unique and
 * not empty.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace Engine::Anim {

const char* ToString(ParameterType type) {
    switch (type) {
        case ParameterType::Bool:
            return "bool";
        case ParameterType::Float:
            return "float";
        case ParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

namespace {

// Gives the parameter type a condition can test, so Validate can compare it with the declared
// type. Both float comparisons map to Float; the return after the switch is reached only by a
// value outside the enum.
ParameterType TypeFor(ConditionMode mode) {
    switch (mode) {
        case ConditionMode::BoolEquals:
            return ParameterType::Bool;
        case ConditionMode::FloatGreater:
        case ConditionMode::FloatLess:
            return ParameterType::Float;
        case ConditionMode::TriggerSet:
            return ParameterType::Trigger;
    }
    return ParameterType::Trigger;
}
}  // namespace

std::string AnimatorController::Validate() const {
    // Returns a pointer into Parameters rather than a copy, because the duplicate check compares
    // addresses.
    const auto findParameter = [&](std::string_view name) -> const AnimatorParameter* {
        auto it = std::find_if(Parameters.begin(), Parameters.end(), [&](const auto& p) { return p.Name == name; });
        return it != Parameters.end() ? &*it : nullptr;
    };
    const auto hasState = [&](std::string_view name) {
        return std::any_of(States.begin(), States.end(), [&](const auto& s) { return s.Name == name; });
    };

    for (std::size_t i = 0; i < Parameters.size(); ++i) {
        const AnimatorParameter& parameter = Parameters[i];
        if (parameter.Name.empty()) return fmt::format("parameter {} has no name", i);
        // The lookup yields the first parameter of that name, so only a later duplicate differs
        // from its own result: with names a, b, a, index 2 finds index 0 and is reported.
        if (findParameter(parameter.Name) != &parameter)
            return fmt::format("parameter '{}' is declared twice", parameter.Name);
        // Checked whatever the parameter's type, so a bool with a NaN float default is rejected
        // too.
        if (!std::isfinite(parameter.DefaultFloat))
            return fmt::format("parameter '{}' has a default that is not a finite number", parameter.Name);
    }

    if (States.empty()) return "there are no states; add at least one";
    for (std::size_t i = 0; i < States.size(); ++i) {
        const AnimatorState& state = States[i];
        if (state.Name.empty()) return fmt::format("state {} has no name", i);
        // The name is reserved because a transition whose From is AnyState could otherwise mean
        // either this state or all of them.
        if (state.Name == AnyState) return fmt::format("a state may not be named '{}' (it means any state)", AnyState);
        const auto first =
            std::find_if(States.begin(), States.end(), [&](const auto& s) { return s.Name == state.Name; });
        if (&*first != &state) return fmt::format("state '{}' is declared twice", state.Name);
        // Must come before the clip's own validation, which dereferences Motion.
        if (!state.Motion) return fmt::format("state '{}' has no clip", state.Name);
        if (auto error = state.Motion->Validate(); !error.empty())
            return fmt::format("state '{}': clip '{}': {}", state.Name, state.Motion->Name, error);
        // The finite test is needed beside the sign test because NaN < 0 is false. A speed of
        // exactly 0 passes.
        if (!std::isfinite(state.Speed) || state.Speed < 0.0f)
            return fmt::format("state '{}' has speed {}; use a finite speed of 0 or more", state.Name, state.Speed);
    }
    // An empty default is accepted and means the first state, which exists because an empty state
    // list has already been refused.
    if (!DefaultState.empty() && !hasState(DefaultState))
        return fmt::format("default state '{}' is not one of the states", DefaultState);

    for (std::size_t i = 0; i < Transitions.size(); ++i) {
        const AnimatorTransition& transition = Transitions[i];
        const std::string label = fmt::format("transition {} ({} -> {})", i, transition.From, transition.To);
        // AnyState is accepted only as a source. As a target it fails the next check, since no
        // state can carry that name.
        if (transition.From != AnyState && !hasState(transition.From))
            return fmt::format("{}: source state '{}' does not exist", label, transition.From);
        if (!hasState(transition.To)) return fmt::format("{}: target state '{}' does not exist", label, transition.To);
        if (transition.Conditions.empty() && !transition.ExitTime)
            return fmt::format("{}: needs at least one condition or an exit time, or it would fire every frame", label);
        // There is no upper limit: 2.5 is valid and means halfway through the third loop of the
        // source state.
        if (transition.ExitTime && (!std::isfinite(*transition.ExitTime) || *transition.ExitTime < 0.0f))
            return fmt::format("{}: exit time must be a normalized time of 0 or more", label);
        if (!std::isfinite(transition.BlendDuration) || transition.BlendDuration < 0.0f)
            return fmt::format("{}: blend must be 0 or more seconds", label);
        for (const AnimatorCondition& condition : transition.Conditions) {
            const AnimatorParameter* parameter = findParameter(condition.Parameter);
            if (parameter == nullptr)
                return fmt::format("{}: condition on unknown parameter '{}'", label, condition.Parameter);
            // The type check keeps a condition from reading a value its parameter does not hold,
            // such as FloatLess on a trigger.
            const ParameterType wanted = TypeFor(condition.Mode);
            if (parameter->Type != wanted)
                return fmt::format("{}: parameter '{}' is a {}, but the condition needs a {}", label,
                                   condition.Parameter, ToString(parameter->Type), ToString(wanted));
            if (!std::isfinite(condition.Threshold))
                return fmt::format("{}: condition on '{}' has a threshold that is not a finite number", label,
                                   condition.Parameter);
        }
    }
    return {};
}

}  // namespace Engine::Anim
