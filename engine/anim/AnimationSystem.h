#pragma once
// The frame system that runs every scene animator (AnimatorComponent).
//
//   Engine::AnimationSystem animation;
//   runtime.AddSystem(animation);            // not owned; remove it before it dies
//   Engine::RegisterAnimationComponents();   // once per runtime, before templates with animators
//
// Animation advances on the fixed step, just before physics (PrepareFixedStep, see Runtime.h):
// the swords are posed for every physics step, so a long frame catches up step by step and the
// contacts that decide a duel do not depend on the frame rate. Parameters set by OnUpdate and
// routines take effect at the next fixed step. PrepareFixedStep:
//   1. updates every enabled AnimatorComponent on an active object of the current runtime's
//      scene, in the order they were enabled, by the fixed step (game time) x its timeline scale;
//   2. then raises the ClipEvent of each of them for the clip events its update crossed, in the
//      same order. Handlers may therefore change any animator (or destroy it) safely; an animator
//      enabled by a handler is first updated next frame.
// A frame without a fixed step (a frame rate above the step rate) leaves the poses as they are.
// No heap allocation per frame once warm.

#include <vector>

#include "engine/anim/AnimatorComponent.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace Engine {

class AnimationSystem : public FrameSystem {
public:
    void PrepareFixedStep(float fixedDeltaTime) override;

private:
    std::vector<Ref<AnimatorComponent>> _batch;  // this frame's animators; kept for its capacity
    bool _running = false;
};

// Registers the template component types of animation with the current runtime's ComponentRegistry:
//   {"type": "Animator", "controller": "<folder>/<name>.controller.json", "rig": "<folder>/<name>.rig.json"}
//     (both required: the game names them)
//   {"type": "Timeline", "clock": "Root", "scale": 1.0}  (both optional; the object's own clock)
// Call once per runtime, before building templates that use them; calling again is harmless.
void RegisterAnimationComponents();

}  // namespace Engine
