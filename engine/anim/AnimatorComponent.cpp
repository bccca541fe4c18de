#include "engine/anim/AnimatorComponent.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/AnimationLoader.h"
#include "engine/anim/ClipEventHandler.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/TemplateContext.h"
#include "engine/assets/Resources.h"
#include "engine/clock/TimelineComponent.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Excerpt.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Engine {
namespace {
// Controllers are immutable; every fighter of every level shares one copy (and its clips).
// Keyed by the full path, so a changed assets root never returns another folder's controller.
std::shared_ptr<const Anim::AnimatorController> LoadSharedController(const std::filesystem::path& path) {
    static std::unordered_map<std::string, std::shared_ptr<const Anim::AnimatorController>> cache;
    const std::string key = path.lexically_normal().string();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto controller = Anim::LoadController(path);
    if (controller) cache.emplace(key, controller);
    return controller;
}

// Every event of every clip the controller plays must be one a component of the animator's
// object handles (ClipEventHandler.h); each other one is a problem in its clip's file.
void CheckClipEventsHandled(const AnimatorComponent& animator, const Anim::AnimatorController& controller,
                            const FieldReader& at) {
    std::vector<std::string_view> handled;
    for (const ClipEventHandler* handler : animator.GetGameObject().GetComponents<ClipEventHandler>())
        for (std::string_view name : handler->HandledClipEvents()) handled.push_back(name);
    std::string expected =
        "the name of an event a component of \"" + Excerpt(animator.GetGameObject().Name()) + "\" handles (";
    for (size_t i = 0; i < handled.size(); ++i)
        expected += (i == 0 ? "\"" : i + 1 == handled.size() ? " or \"" : ", \"") + std::string(handled[i]) + "\"";
    expected += handled.empty() ? "none of its components handles clip events)" : ")";
    std::vector<const Anim::Clip*> checked;
    for (const Anim::AnimatorState& state : controller.States) {
        const Anim::Clip* clip = state.Motion.get();
        if (!clip || std::find(checked.begin(), checked.end(), clip) != checked.end()) continue;
        checked.push_back(clip);
        for (const Anim::ClipEvent& event : clip->Events)
            if (std::find(handled.begin(), handled.end(), event.Name) == handled.end())
                at.InFile(clip->File)
                    .Member("events")
                    .Entry(event.Entry)
                    .Expected("name", expected, nlohmann::json(event.Name),
                              "; rename the event, or give the object a component that handles it");
    }
}
// One runtime's live animators (AnimatorComponent::LiveIn).
struct LiveAnimators {
    std::vector<AnimatorComponent*> List;
};

}  // namespace

std::vector<AnimatorComponent*>& AnimatorComponent::LiveIn(Runtime& runtime) {
    return runtime.Context().Services.Get<LiveAnimators>().List;
}

AnimatorComponent::~AnimatorComponent() {
    if (_liveList) std::erase(*_liveList, this);
}

void AnimatorComponent::OnEnable() {
    auto& live = LiveIn(GetRuntime());
    if (std::find(live.begin(), live.end(), this) == live.end()) live.push_back(this);
    _liveList = &live;
}

// Order-keeping removal: animators update in the order they were enabled, every run alike.
void AnimatorComponent::OnDisable() {
    if (_liveList) std::erase(*_liveList, this);
    _liveList = nullptr;
}

bool AnimatorComponent::Load(std::string_view controllerAsset, std::shared_ptr<const Anim::Rig> rig) {
    const std::string prefix = "Animator on \"" + Name() + "\": controller \"" + std::string(controllerAsset) + "\"";
    if (!rig) {
        Log::Error(prefix +
                   " needs a rig to animate; the animator keeps its previous controller. Pass the rig "
                   "(Anim::Rig::Asset with a *.rig.json asset).");
        return false;
    }
    const auto path = Resources::Find(controllerAsset, false);
    if (!path) {
        Log::Error(prefix + " is missing below the assets folder " + Resources::Root().string() +
                   "; the animator keeps its previous controller. Check the name (a *.controller.json asset) or "
                   "the assets folder.");
        return false;
    }
    auto controller = LoadSharedController(*path);
    std::unique_ptr<Anim::Animator> animator = controller ? Anim::Animator::Create(controller, rig) : nullptr;
    if (!animator) {
        Log::Error(prefix +
                   " cannot be used (see the error before this one); the animator keeps its previous "
                   "controller. Fix the controller file.");
        return false;
    }
    _controller = std::move(controller);
    _rig = std::move(rig);
    _animator = std::move(animator);
    _bindings.clear();
    _bound = false;
    _pendingEvents.clear();
    // Room for a busy update (every event of every clip, twice), so the queue never grows per frame.
    std::size_t eventCount = 0;
    for (const Anim::AnimatorState& state : _controller->States) eventCount += state.Motion->Events.size();
    _pendingEvents.reserve(2 * eventCount + 8);
    return true;
}

bool AnimatorComponent::RequireLoaded(std::string_view call) const {
    if (_animator) return true;
    if (!_warnedNotLoaded) {
        _warnedNotLoaded = true;
        Log::Warning("Animator on \"" + Name() + "\": " + std::string(call) +
                     " is ignored because no controller is loaded. Call Load with a controller asset and a rig "
                     "first.");
    }
    return false;
}

void AnimatorComponent::SetBool(std::string_view name, bool value) {
    if (RequireLoaded("SetBool")) _animator->SetBool(name, value);
}

bool AnimatorComponent::GetBool(std::string_view name) const {
    return RequireLoaded("GetBool") && _animator->GetBool(name);
}

void AnimatorComponent::SetFloat(std::string_view name, float value) {
    if (RequireLoaded("SetFloat")) _animator->SetFloat(name, value);
}

float AnimatorComponent::GetFloat(std::string_view name) const {
    return RequireLoaded("GetFloat") ? _animator->GetFloat(name) : 0.0f;
}

void AnimatorComponent::SetTrigger(std::string_view name) {
    if (RequireLoaded("SetTrigger")) _animator->SetTrigger(name);
}

void AnimatorComponent::ResetTrigger(std::string_view name) {
    if (RequireLoaded("ResetTrigger")) _animator->ResetTrigger(name);
}

std::string_view AnimatorComponent::CurrentStateName() const {
    return _animator ? _animator->CurrentStateName() : std::string_view();
}

float AnimatorComponent::NormalizedTime() const { return _animator ? _animator->NormalizedTime() : 0.0f; }

size_t AnimatorComponent::RebindBones() {
    _bindings.clear();
    _bound = true;
    if (!_rig) return 0;
    const Transform& root = GetTransform();
    std::string missing;
    for (std::size_t bone = 0; bone < _rig->BoneCount(); ++bone) {
        const std::string& name = _rig->GetBone(bone).Name;
        if (Transform* found = root.Find(name)) {
            _bindings.push_back({bone, Ref<GameObject>(&found->Owner())});
        } else {
            if (!missing.empty()) missing += ", ";
            missing += name;
        }
    }
    if (!missing.empty())
        Log::Warning("Animator on \"" + Name() + "\": no object below it is named " + missing +
                     "; those bones are not animated. Give it one object per bone of the rig (a template of the "
                     "rig's bone objects), named after the bones.");
    return _bindings.size();
}

float AnimatorComponent::ClockScale() const {
    const auto* timeline = GetGameObject().GetComponentInParent<Clock::TimelineComponent>();
    return timeline ? timeline->TimeScale() : 1.0f;
}

void AnimatorComponent::Step(float stepDelta) {
    _pendingEvents.clear();
    // The animator's own flag (reachable through Raw) stops it as well, pose writes included.
    if (!_animator || !_animator->Enabled()) return;
    if (!_bound) RebindBones();
    _animator->Update(stepDelta * ClockScale());
    WritePose();
    for (const Anim::AnimationEvent& event : _animator->Events()) _pendingEvents.push_back(event.Name);
}

void AnimatorComponent::WritePose() {
    const Anim::Pose& pose = _animator->CurrentPose();
    for (const BoneBinding& binding : _bindings) {
        GameObject* object = binding.Object.Get();
        if (!object) continue;
        Transform& transform = object->GetTransform();
        transform.SetLocalPosition(pose[binding.Bone].Position);
        transform.SetLocalRotation(pose[binding.Bone].Rotation);
    }
}

void AnimatorComponent::RaisePendingEvents() {
    if (_pendingEvents.empty()) return;
    // The names live in the controller's clips; a handler may Load another controller (which
    // clears the queue) and must not free the name being raised.
    const std::shared_ptr<const Anim::AnimatorController> keepNames = _controller;
    for (std::size_t i = 0; i < _pendingEvents.size(); ++i) {
        if (!IsAlive() || !IsActiveAndEnabled()) break;
        ClipEvent.Raise(_pendingEvents[i]);
    }
    _pendingEvents.clear();
}

void AnimatorComponent::Bind(FieldBinder<AnimatorComponent>& b) {
    b.Type("Animator");
    // The game names both: the engine has no controller or rig of its own. The rig is read
    // first (fields apply in the order declared) and the controller is loaded onto it. Asset and
    // Load have logged the details; the problem names the template it came from.
    auto rig = [](AnimatorComponent& animator, const std::string& name, const FieldInput& in) {
        animator._rig = Anim::Rig::Asset(name);
        if (!animator._rig) in.Expected("a rig asset (*.rig.json) that loads", " (see the error above)");
    };
    auto load = [](AnimatorComponent& animator, const std::string& controller, const FieldInput& in) {
        if (!animator._rig) return;  // already reported with the rig
        if (!animator.Load(controller, animator._rig)) {
            in.Expected("a controller asset (*.controller.json) that loads", " (see the error above)");
            return;
        }
        // Once the whole template exists, so that every component of the object is there.
        if (TemplateContext* context = in.Template())
            context->Defer([&animator, at = in.At()] { CheckClipEventsHandled(animator, *animator._controller, at); });
    };
    b.Field<std::string>("rig", rig).Required().NonEmpty();
    b.Field<std::string>("controller", load).Required().NonEmpty();
}

}  // namespace Engine
