#pragma once
// The engine animator of a scene object (a fighter): runs an Anim::Animator on the object's
// clock and writes the pose to the bone objects below it.
//
//   auto& animator = fighter.AddComponent<AnimatorComponent>();
//   animator.Load("Animations/Knight.controller.json", Anim::Rig::Asset("Animations/Knight.rig.json"));
//   _clipEvents = animator.ClipEvent.Subscribe(this, &Knight::OnClipEvent);  // a clip event's name
//   animator.SetTrigger("Swing");
//
// The "Animator" template component names both: {"type": "Animator", "controller": ..., "rig": ...}.
//
// - Stepping: the AnimationSystem (a FrameSystem) updates every enabled animator once per fixed
//   step, before the physics step. Disabling the component (SetEnabled(false)) or deactivating its
//   object stops it: no advance, no pose written, no events. The bones then keep whatever is
//   set on them, so a ragdoll can take over.
// - Time: the fixed step (game time, after the engine's time scale) x TimeScale() of the nearest
//   Clock::TimelineComponent on this object or an ancestor (none: x 1). A fighter's own timeline
//   and the global clock "Root" above it therefore both slow its animation.
// - Bones: on the first update after Load, each rig bone is bound to the first descendant of this
//   object with the bone's name (Transform::Find). Bones without an object are skipped with one
//   warning naming them. Each update writes the pose's local position and rotation to the bound
//   objects (never their scale). Bone objects destroyed later are skipped.
// - Events: ClipEvent is raised once per clip event the last update crossed, after every
//   animator of the step has been updated (never inside an update), so handlers may set
//   parameters, disable animators or destroy objects.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Rig.h"
#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/events/Event.h"

namespace Engine {

class AnimationSystem;
class GameObject;
class AnimatorComponent : public Component {
public:
    AnimatorComponent() = default;
    ~AnimatorComponent() override;

    // Loads the controller asset (a name for Resources, "<folder>/<name>.controller.json") for
    // the skeleton `rig` and starts it in its default state with default parameters; bones are
    // bound again at the next update. Controllers are loaded once per process and shared. False,
    // with an error naming the asset and this object, when the asset is missing or inconsistent
    // or there is no rig; the animator is then left as it was.
    bool Load(std::string_view controllerAsset, std::shared_ptr<const Anim::Rig> rig);
    [[nodiscard]] bool IsLoaded() const { return _animator != nullptr; }

    // Parameters by name (see Anim::Animator: a wrong name or kind is warned about once). Before
    // a successful Load they do nothing, with one warning, and the getters return false or 0.
    void SetBool(std::string_view name, bool value);
    [[nodiscard]] bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    [[nodiscard]] float GetFloat(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    // The playing state ("" before Load) and its played time over its clip length (0 at entry,
    // 1 at the clip's end, past 1 on later loops of a looping state).
    [[nodiscard]] std::string_view CurrentStateName() const;
    [[nodiscard]] float NormalizedTime() const;

    // The animator itself (none before Load). Use ClipEvent rather than its event callback,
    // which would run inside the update.
    [[nodiscard]] Anim::Animator* Raw() { return _animator.get(); }
    [[nodiscard]] const Anim::Animator* Raw() const { return _animator.get(); }

    // Binds the bones now (after re-parenting or replacing bone objects); done by itself at the
    // first update after Load. Returns how many rig bones found an object.
    size_t RebindBones();
    // Rig bones bound to a scene object (0 until bound).
    [[nodiscard]] size_t BoundBoneCount() const { return _bindings.size(); }

    // Name of each clip event crossed by the last update.
    Event<std::string_view> ClipEvent;  // the names live in the controller; copy to keep

    // Template component "Animator": "controller", the asset Load takes.
    static void Bind(FieldBinder<AnimatorComponent>& binder);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;

    struct BoneBinding {
        std::size_t Bone;  // rig bone index
        Ref<GameObject> Object;  // weak: a bone object may be destroyed (a cut-off sword hand)
    };

    // One fixed step: advance by `stepDelta` x the timeline scale, write the pose, queue events.
    void Step(float stepDelta);
    // Raises ClipEvent for the events queued by Step; dropped if the component was disabled or
    // destroyed since (by a handler of another animator's event).
    void RaisePendingEvents();
    [[nodiscard]] float ClockScale() const;
    void WritePose();
    // True when loaded; otherwise warns once (naming `call`) and returns false.
    bool RequireLoaded(std::string_view call) const;

    // Every animator enabled on an active object of `runtime`'s scene, in the order they became
    // so (the animation system steps them in this order); the runtime keeps the list in its slots.
    [[nodiscard]] static std::vector<AnimatorComponent*>& LiveIn(Runtime& runtime);

    // The runtime's list of live animators (LiveIn) while this one is in it.
    std::vector<AnimatorComponent*>* _liveList = nullptr;
    std::shared_ptr<const Anim::AnimatorController> _controller;
    std::shared_ptr<const Anim::Rig> _rig;
    std::unique_ptr<Anim::Animator> _animator;
    std::vector<BoneBinding> _bindings;
    bool _bound = false;
    // Views into _controller's clips, valid while it lives; cleared by Load.
    std::vector<std::string_view> _pendingEvents;
    mutable bool _warnedNotLoaded = false;
};

}  // namespace Engine
