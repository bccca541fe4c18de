#pragma once
// Runtime of an animation state machine for one rig: parameter values, the playing state, the
// cross-fade from the previous state, clip events and the resulting local pose.
//
// Frame use: set parameters, then Update(frame delta x the owner's timeline scale), then read
// CurrentPose() and the events of that update. An update first takes at most one transition,
// then advances the playing states, so a clip's time after a trigger equals the time played
// since. Update performs no heap allocation once every state has been played once.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/Pose.h"
#include "engine/anim/Rig.h"

namespace Engine::Anim {

// An event that playback crossed in the last update. The views stay valid while the
// controller lives.
struct AnimationEvent {
    std::string_view Name;
    std::string_view State;  // the state whose clip fired it
};

class Animator {
public:
    using EventCallback = std::function<void(std::string_view eventName)>;

    // None, with the error logged, when the controller is inconsistent (see
    // AnimatorController::Validate). Curves on bones the rig lacks are ignored with a warning.
    [[nodiscard]] static std::unique_ptr<Animator> Create(std::shared_ptr<const AnimatorController> controller,
                                                          std::shared_ptr<const Rig> rig);

    // Parameters by name. An unknown name, or a call of the wrong kind (SetBool on a trigger),
    // logs one warning per name naming the parameter and the controller and does nothing; the
    // getters then return false or 0.
    void SetBool(std::string_view name, bool value);
    [[nodiscard]] bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    [[nodiscard]] float GetFloat(std::string_view name) const;
    // A trigger stays set until a transition that tests it fires, or ResetTrigger.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    [[nodiscard]] bool IsTriggerSet(std::string_view name) const;

    // A disabled animator keeps its pose and state and neither advances nor fires events.
    [[nodiscard]] bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }

    // deltaTime in seconds of the owner's clock; negative or non-finite values count as 0.
    // Events crossed in this update are listed by Events() and then passed to the callback,
    // once all state changes of the update are done (so the callback may set parameters).
    void Update(float deltaTime);

    // The state being played (during a cross-fade: the incoming one).
    [[nodiscard]] std::string_view CurrentStateName() const;
    // Played time of the current state over its clip length: 0 at entry, 1 at the clip's end,
    // growing past 1 on later loops; a state that does not loop stops at 1.
    [[nodiscard]] float NormalizedTime() const;
    [[nodiscard]] bool IsInTransition() const { return _blending; }

    [[nodiscard]] const Pose& CurrentPose() const { return _pose; }
    // Events crossed in the last Update, in the order playback crossed them.
    [[nodiscard]] std::span<const AnimationEvent> Events() const { return _events; }
    void SetEventCallback(EventCallback callback);

    [[nodiscard]] const AnimatorController& Controller() const { return *_controller; }
    [[nodiscard]] const Rig& GetRig() const { return *_rig; }

private:
    struct Condition {
        int Parameter;
        ConditionMode Mode;
        bool BoolValue;
        float Threshold;
    };
    struct Transition {
        int From;  // -1: any state
        int To;
        std::vector<Condition> Conditions;
        std::optional<float> ExitTime;
        float BlendDuration;
    };
    struct State {
        const AnimatorState* Definition;
        const Clip* Motion;
        std::vector<int> CurveBones;  // rig bone per clip curve, -1 when the rig lacks it
        bool Loop;
        std::vector<int> Transitions;  // indices into _transitions leaving this state
    };
    struct Playback {
        int StateIndex = -1;
        float Time = 0.0f;  // seconds into the clip, 0..Length
        int Cycles = 0;  // completed loops
        bool StartInclusive = true;  // the next advance also fires events at its start time
    };
    struct ParameterValue {
        bool Bool = false;  // bool value, or whether a trigger is set
        float Float = 0.0f;
    };

    Animator(std::shared_ptr<const AnimatorController> controller, std::shared_ptr<const Rig> rig);

    int FindParameter(std::string_view name, ParameterType type, const char* call) const;
    void WarnOnce(std::string_view name, const std::string& text) const;
    bool ConditionsHold(const Transition& transition) const;
    void EvaluateTransitions();
    void StartTransition(const Transition& transition);
    void Advance(Playback& playback, float deltaTime);
    void FireEvents(const Playback& playback, float from, float to);
    void SamplePlayback(const Playback& playback, Pose& out) const;
    void ComputePose();
    void DeliverEvents();

    std::shared_ptr<const AnimatorController> _controller;
    std::shared_ptr<const Rig> _rig;
    std::vector<State> _states;
    std::vector<Transition> _transitions;
    std::vector<int> _anyTransitions;
    std::vector<ParameterValue> _parameters;

    bool _enabled = true;
    Playback _current;
    Playback _previous;  // the outgoing state while blending, unless _previousFrozen
    bool _blending = false;
    bool _previousFrozen = false;  // a cross-fade was interrupted: fade from the pose it had reached
    float _blendElapsed = 0.0f;
    float _blendDuration = 0.0f;

    Pose _pose;
    Pose _restPose;
    Pose _fromPose;
    Pose _toPose;
    Pose _frozenPose;

    std::vector<AnimationEvent> _events;
    EventCallback _eventCallback;
    std::optional<EventCallback> _pendingCallback;  // set from inside a callback; swapped in afterwards
    bool _delivering = false;
    mutable std::vector<std::string> _warnedNames;
};

}  // namespace Engine::Anim
