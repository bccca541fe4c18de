#pragma once
// The frame system that runs every scene animator (AnimatorComponent).
//
//   Engine::AnimationSystem animation;
//   runtime.AddSystem(animation);            // not owned; remove it before it dies
//   Engine::RegisterAnimationComponents();   // once, before templates with animators are built
//
// The frame loop calls AfterUpdate after the routines phase (see Runtime.h), so parameters set
// by components' OnUpdate and by routines in a frame take effect in that same frame, and pose
// writes land before the end-of-frame waits and rendering. AfterUpdate:
//   1. updates every enabled AnimatorComponent on an active object of the current runtime's
//      scene, in the order they were enabled, by the frame delta (game time) x its timeline scale;
//   2. then raises the ClipEvent of each of them for the clip events its update crossed, in the
//      same order. Handlers may therefore change any animator (or destroy it) safely; an animator
//      enabled by a handler is first updated next frame.
// No heap allocation per frame once warm.

#include <vector>

#include "engine/anim/AnimatorComponent.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace Engine {

class AnimationSystem : public FrameSystem {
public:
    void AfterUpdate(float deltaTime) override;

private:
    std::vector<Ref<AnimatorComponent>> _batch;  // this frame's animators; kept for its capacity
    bool _running = false;
};

// Registers the template component types of animation with the ComponentRegistry:
//   {"type": "Animator", "controller": "Animations/Fighter.controller.json"}  (the default)
//   {"type": "Timeline", "clock": "Root", "scale": 1.0}  (both optional; the object's own clock)
// Call once at start-up, before building templates that use them; calling again is harmless.
void RegisterAnimationComponents();

}  // namespace Engine
