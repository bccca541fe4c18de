/*
 * Plays an animator controller on a rig: it keeps parameter values, moves between states, and
 * produces one pose and a list of clip events per update. The constructor turns the controller's
 * names into indices, so an update works on indices alone. Update then runs in a fixed order:
 * choose a transition, advance the playing clips while collecting events, compute the pose, and
 * call the event callback last. The playback being entered and the one being left are held side by
 * side during a fade, and the setters only store values that the next Update reads.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace Engine::Anim {

// Returns null after logging when something is missing or inconsistent. The controller is
// validated here too, since it may have been built in code and not by the loader; the constructor
// dereferences clips and uses looked-up indices without further checks.
std::unique_ptr<Animator> Animator::Create(std::shared_ptr<const AnimatorController> controller,
                                           std::shared_ptr<const Rig> rig) {
    if (!controller || !rig) {
        Log::Error(
            "Animator: needs a controller and a rig; load the controller with LoadController and pass "
            "a rig (Rig::Asset, or one built with AddBone).");
        return nullptr;
    }
    if (const std::string error = controller->Validate(); !error.empty()) {
        Log::Error("Animator: controller '" + controller->Name + "' is inconsistent: " + error + ".");
        return nullptr;
    }
    return std::unique_ptr<Animator>(new Animator(std::move(controller), std::move(rig)));
}

// The states built here point into the controller's data, which stays valid because the animator
// shares ownership of it. The rig is consulted for bone indices and the rest pose.
Animator::Animator(std::shared_ptr<const AnimatorController> controller, std::shared_ptr<const Rig> rig)
    : _controller(std::move(controller)), _rig(std::move(rig)) {
    const AnimatorController& data = *_controller;
    const auto stateIndex = [&](std::string_view name) {
        for (std::size_t i = 0; i < data.States.size(); ++i)
            if (data.States[i].Name == name) return static_cast<int>(i);
        return -1;
    };
    const auto parameterIndex = [&](std::string_view name) {
        for (std::size_t i = 0; i < data.Parameters.size(); ++i)
            if (data.Parameters[i].Name == name) return static_cast<int>(i);
        return -1;
    };

    std::size_t eventCount = 0;
    _states.reserve(data.States.size());
    for (const AnimatorState& definition : data.States) {
        const Clip& clip = *definition.Motion;
        // The state's own loop setting wins if it has one; otherwise the clip's applies.
        State state{&definition, &clip, {}, definition.Loop.value_or(clip.Loop), {}};
        for (const BoneCurve& curve : clip.Curves) {
            const int bone = _rig->FindBone(curve.Bone);
            if (bone < 0)
                Log::Warning("Animator: clip '" + clip.Name + "' of state '" + definition.Name + "' in controller '" +
                             data.Name + "' animates bone '" + curve.Bone +
                             "', which the rig does not have; that curve is ignored.");
            // The -1 of an unknown bone is stored as well, so CurveBones keeps one entry per curve
            // and entry i still belongs to curve i of the clip.
            state.CurveBones.push_back(bone);
        }
        eventCount += clip.Events.size();
        _states.push_back(std::move(state));
    }

    for (const AnimatorTransition& definition : data.Transitions) {
        // -1 marks a transition from any state. It goes into its own list, the others into the
        // list of the state they leave. Both lists keep the controller's order, which is the order
        // of priority in EvaluateTransitions.
        Transition transition{definition.From == AnyState ? -1 : stateIndex(definition.From),
                              stateIndex(definition.To),
                              {},
                              definition.ExitTime,
                              definition.BlendDuration};
        for (const AnimatorCondition& condition : definition.Conditions)
            transition.Conditions.push_back(
                {parameterIndex(condition.Parameter), condition.Mode, condition.BoolValue, condition.Threshold});
        const int index = static_cast<int>(_transitions.size());
        if (transition.From < 0)
            _anyTransitions.push_back(index);
        else
            _states[static_cast<std::size_t>(transition.From)].Transitions.push_back(index);
        _transitions.push_back(std::move(transition));
    }

    // Same order and count as the controller's parameters, so an index found by name in that list
    // is valid in this one.
    for (const AnimatorParameter& parameter : data.Parameters)
        _parameters.push_back({parameter.DefaultBool, parameter.DefaultFloat});

    // Every pose buffer is sized once here, so sampling and blending only overwrite them.
    _restPose = _rig->RestPose();
    _pose = _fromPose = _toPose = _frozenPose = _restPose;
    // Room for every event of every clip twice over, so a busy update does not grow the list.
    _events.reserve(2 * eventCount + 8);

    // With no default state named, the first in the controller is used. Its pose is computed at
    // once, so there is a proper one to read before the first Update.
    _current.StateIndex = data.DefaultState.empty() ? 0 : stateIndex(data.DefaultState);
    ComputePose();
}

// Setters are typically called each frame, and a wrong name would flood the log. The key is the
// name alone: a parameter first misused through SetBool is not reported again when SetFloat
// misuses it.
void Animator::WarnOnce(std::string_view name, const std::string& text) const {
    if (std::find(_warnedNames.begin(), _warnedNames.end(), name) != _warnedNames.end()) return;
    _warnedNames.emplace_back(name);
    Log::Warning(text);
}

// Gives the parameter's index, or -1 when the name is unknown or has another type. Callers treat
// -1 as "do nothing": setters change no value, getters return false or 0.
int Animator::FindParameter(std::string_view name, ParameterType type, const char* call) const {
    const auto& parameters = _controller->Parameters;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].Name != name) continue;
        if (parameters[i].Type == type) return static_cast<int>(i);
        WarnOnce(name, "Animator (controller '" + _controller->Name + "'): parameter '" + std::string(name) +
                           "' is a " + ToString(parameters[i].Type) + ", not a " + ToString(type) + "; " + call +
                           " is ignored.");
        return -1;
    }
    WarnOnce(name, "Animator (controller '" + _controller->Name + "'): no parameter named '" + std::string(name) +
                       "'; " + call + " is ignored. Add the parameter to the controller or fix the name.");
    return -1;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (const int i = FindParameter(name, ParameterType::Bool, "SetBool"); i >= 0)
        _parameters[static_cast<std::size_t>(i)].Bool = value;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = FindParameter(name, ParameterType::Bool, "GetBool");
    return i >= 0 && _parameters[static_cast<std::size_t>(i)].Bool;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (const int i = FindParameter(name, ParameterType::Float, "SetFloat"); i >= 0)
        _parameters[static_cast<std::size_t>(i)].Float = value;
}

float Animator::GetFloat(std::string_view name) const {
    const int i = FindParameter(name, ParameterType::Float, "GetFloat");
    return i >= 0 ? _parameters[static_cast<std::size_t>(i)].Float : 0.0f;
}

// A trigger uses the Bool slot of its parameter. It stays set over any number of updates until a
// transition that tests it is taken or ResetTrigger clears it.
void Animator::SetTrigger(std::string_view name) {
    if (const int i = FindParameter(name, ParameterType::Trigger, "SetTrigger"); i >= 0)
        _parameters[static_cast<std::size_t>(i)].Bool = true;
}

void Animator::ResetTrigger(std::string_view name) {
    if (const int i = FindParameter(name, ParameterType::Trigger, "ResetTrigger"); i >= 0)
        _parameters[static_cast<std::size_t>(i)].Bool = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const int i = FindParameter(name, ParameterType::Trigger, "IsTriggerSet");
    return i >= 0 && _parameters[static_cast<std::size_t>(i)].Bool;
}

// During a fade this is already the state being entered, as StartTransition switches at once. The
// view refers to the controller's text, so it must not outlive that.
std::string_view Animator::CurrentStateName() const {
    return _states[static_cast<std::size_t>(_current.StateIndex)].Definition->Name;
}

// Whole loops plus the fraction of the present one: 2 cycles and 0.25 s into a 0.5 s clip give
// 2.5. A clip that does not loop stops at 1, so an exit time above 1 is reached only by looping
// states. The clip length must be above zero.
float Animator::NormalizedTime() const {
    const float length = _states[static_cast<std::size_t>(_current.StateIndex)].Motion->Length;
    return static_cast<float>(_current.Cycles) + _current.Time / length;
}

// A callback set during delivery waits until the whole batch is out, so the remaining events still
// go to the old one. If several are set meanwhile, the last one counts.
void Animator::SetEventCallback(EventCallback callback) {
    // Replacing the callback that is running would destroy it mid-call.
    if (_delivering)
        _pendingCallback = std::move(callback);
    else
        _eventCallback = std::move(callback);
}

// True when the exit time, if there is one, has been reached and all conditions hold; with no
// conditions the exit time alone decides. Only tests and never clears a trigger, so a trigger
// stays set if another condition of the transition fails.
bool Animator::ConditionsHold(const Transition& transition) const {
    if (transition.ExitTime && NormalizedTime() < *transition.ExitTime) return false;
    for (const Condition& condition : transition.Conditions) {
        const ParameterValue& value = _parameters[static_cast<std::size_t>(condition.Parameter)];
        bool holds = false;
        switch (condition.Mode) {
            case ConditionMode::BoolEquals:
                holds = value.Bool == condition.BoolValue;
                break;
            // Both float comparisons are strict: at a threshold of 0.5, a value of exactly 0.5 is
            // neither greater nor less.
            case ConditionMode::FloatGreater:
                holds = value.Float > condition.Threshold;
                break;
            case ConditionMode::FloatLess:
                holds = value.Float < condition.Threshold;
                break;
            case ConditionMode::TriggerSet:
                holds = value.Bool;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

// Takes at most one transition per update, the first in order whose conditions hold.
void Animator::EvaluateTransitions() {
    // The current state's own exits come first, so that e.g. "StopParry" leaves a parry before a
    // trigger set in the same frame (the counter-attack's "Hit...") is taken from any state.
    for (const int index : _states[static_cast<std::size_t>(_current.StateIndex)].Transitions) {
        const Transition& transition = _transitions[static_cast<std::size_t>(index)];
        if (ConditionsHold(transition)) return StartTransition(transition);
    }
    for (const int index : _anyTransitions) {
        const Transition& transition = _transitions[static_cast<std::size_t>(index)];
        // A state is not re-entered from the any-state list. Otherwise a bool that stays true
        // would restart its state on each update. A trigger tested by the skipped transition is
        // not consumed.
        if (transition.To == _current.StateIndex) continue;
        if (ConditionsHold(transition)) return StartTransition(transition);
    }
}

// Consumes only the triggers this transition tests; others stay set for later updates.
void Animator::StartTransition(const Transition& transition) {
    for (const Condition& condition : transition.Conditions)
        if (condition.Mode == ConditionMode::TriggerSet)
            _parameters[static_cast<std::size_t>(condition.Parameter)].Bool = false;

    // Without a blend time the switch is immediate, and a fade still running is dropped with it.
    if (transition.BlendDuration <= 0.0f) {
        _blending = false;
        _previousFrozen = false;
    } else {
        if (_blending) {
            // Interrupted mid-fade: fade on from what is on screen rather than jump.
            _frozenPose.Bones = _pose.Bones;
            _previousFrozen = true;
        } else {
            // The copy keeps its time and cycle count, so the old clip plays on from where it was
            // while it fades out.
            _previous = _current;
            _previousFrozen = false;
        }
        _blending = true;
        _blendElapsed = 0.0f;
        _blendDuration = transition.BlendDuration;
    }
    // The new state starts at time 0 with its start inclusive, so an event placed exactly at 0
    // fires on the first step.
    _current = Playback{transition.To, 0.0f, 0, true};
}

void Animator::FireEvents(const Playback& playback, float from, float to) {
    const State& state = _states[static_cast<std::size_t>(playback.StateIndex)];
    for (const ClipEvent& event : state.Motion->Events) {
        const bool afterStart = playback.StartInclusive ? event.Time >= from : event.Time > from;
        if (afterStart && event.Time <= to) _events.push_back({event.Name, state.Definition->Name});
    }
}

void Animator::Advance(Playback& playback, float deltaTime) {
    const State& state = _states[static_cast<std::size_t>(playback.StateIndex)];
    const float length = state.Motion->Length;
    const float step = deltaTime * state.Definition->Speed;
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    // Returning here leaves StartInclusive as it was, so an event at 0 still waits for the first
    // real step.
    if (!(step > 0.0f)) return;
    float end = playback.Time + step;
    // For a clip of 1 s at 0.9 with a step of 1.3, `end` is 2.2: the rest of the first loop fires,
    // then one whole loop, then 0 to 0.2, and two cycles are added. Landing exactly on the length
    // does not wrap until the next step, and the event there has then already fired.
    if (state.Loop) {
        // Each completed loop fires its events once, so a long step fires them once per loop crossed.
        while (end > length) {
            FireEvents(playback, playback.Time, length);
            end -= length;
            playback.Time = 0.0f;
            playback.StartInclusive = true;
            ++playback.Cycles;
        }
    } else {
        // A clip that does not loop holds its last moment. Later steps run from the length to the
        // length and fire nothing, because the start is exclusive by then.
        end = std::min(end, length);
    }
    FireEvents(playback, playback.Time, end);
    playback.Time = end;
    playback.StartInclusive = false;
}

void Animator::SamplePlayback(const Playback& playback, Pose& out) const {
    const State& state = _states[static_cast<std::size_t>(playback.StateIndex)];
    // Begins from the rest pose, so bones that this clip has no curve for return to rest instead
    // of keeping what an earlier clip left in the buffer.
    out.Bones = _restPose.Bones;
    state.Motion->Sample(playback.Time, state.CurveBones, out);
}

void Animator::ComputePose() {
    if (!_blending) {
        SamplePlayback(_current, _pose);
        return;
    }
    if (!_previousFrozen) SamplePlayback(_previous, _fromPose);
    SamplePlayback(_current, _toPose);
    // The weight is the elapsed share of the fade: 0.05 s of 0.2 s gives 0.25. The divisor is
    // above zero because StartTransition begins a fade only for a positive duration, and Update
    // ends the fade before the weight can reach 1.
    BlendPoses(_previousFrozen ? _frozenPose : _fromPose, _toPose, _blendElapsed / _blendDuration, _pose);
}

// Does nothing when called from the event callback: clearing or refilling _events would break the
// loop in DeliverEvents that is walking it.
void Animator::Update(float deltaTime) {
    if (_delivering) {
        Log::Warning("Animator (controller '" + _controller->Name +
                     "'): Update called from its own event callback; the call is ignored.");
        return;
    }
    // Cleared before the enabled check, so a disabled animator does not hold on to events of its
    // last active update.
    _events.clear();
    if (!_enabled) return;
    // A bad time step counts as zero: transitions are still evaluated and the pose recomputed, but
    // no clip moves. An infinite one would keep the loop in Advance from ending.
    if (!std::isfinite(deltaTime) || deltaTime < 0.0f) deltaTime = 0.0f;

    // Transitions are judged on the time reached by the previous update, so an exit time crossed
    // below is acted on in the next one. A state entered here already receives the whole of this
    // step.
    EvaluateTransitions();
    if (_blending) {
        // The state being left keeps advancing and its events still fire during the fade; a frozen
        // pose has no clip to advance.
        if (!_previousFrozen) Advance(_previous, deltaTime);
        _blendElapsed += deltaTime;
    }
    Advance(_current, deltaTime);
    // A finished fade is closed before the pose is computed, so this update already shows the new
    // state alone.
    if (_blending && _blendElapsed >= _blendDuration) {
        _blending = false;
        _previousFrozen = false;
    }
    ComputePose();
    // Last on purpose: a callback sees the finished pose and state of this update, and parameters
    // it sets take effect in the next.
    DeliverEvents();
}

void Animator::DeliverEvents() {
    if (_events.empty() || !_eventCallback) return;
    // The destructor lowers the flag even if a callback throws; otherwise later updates would all
    // be refused. It also installs a callback set meanwhile. As the pending one is optional,
    // setting an empty callback counts as a replacement too and ends delivery from the next update
    // on.
    struct DeliveryScope {
        Animator& Self;
        explicit DeliveryScope(Animator& self) : Self(self) { Self._delivering = true; }
        ~DeliveryScope() {
            Self._delivering = false;
            if (Self._pendingCallback) {
                Self._eventCallback = std::move(*Self._pendingCallback);
                Self._pendingCallback.reset();
            }
        }
    } scope(*this);
    for (const AnimationEvent& event : _events) _eventCallback(event.Name);
}

}  // namespace Engine::Anim
