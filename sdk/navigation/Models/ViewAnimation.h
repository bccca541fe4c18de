#pragma once
// The scale-in and scale-out of popups and overlays, through the runtime's tween system. A
// runtime without one (a tool, a test that does not animate) gets the end state at once, with
// an error that says how to fix it, so that no view waits for a tween that never comes.

#include "engine/core/Component.h"
#include "engine/tween/TweenSystem.h"

namespace CobaltNavigation::Models {

class ViewAnimation {
public:
    // Scales `view`'s object to `to` on every axis over `seconds` (game time, the tween's own
    // speed 1) with `ease`, then calls `done`. Replaces the animation still running, if any
    // (a close during the opening): that one ends without its callback.
    void Scale(Engine::Component& view, float to, float seconds, Engine::Ease ease, Engine::TweenCallback done);
    // The opening of popups and overlays: from 0.3 to full size over 0.3 s (OutBack), then `opened`.
    void ScaleIn(Engine::Component& view, Engine::TweenCallback opened);
    // The closing: down to 0.3 over 0.2 s (InBack), then `closed`.
    void ScaleOut(Engine::Component& view, Engine::TweenCallback closed);
    // Ends the running animation without its callback.
    void Stop(Engine::Component& view);

private:
    Engine::TweenHandle _tween;
};

}  // namespace CobaltNavigation::Models
