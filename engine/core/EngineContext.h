#pragma once
// The engine-wide state of one Runtime. The runtime owns it and hands it to its systems and to
// the components of its scene; the static facades (Time, Input, Layers, Clock::RootClock,
// DebugDraw, RenderSettings, ScreenInfo, FramePacing, Text, ComponentRegistry::Current) reach
// the current runtime's, so two runtimes in one process never see each other's time, input,
// layers, clocks, component types or shapes.

#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/clock/GlobalClock.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/core/ServiceSlots.h"
#include "engine/core/Time.h"
#include "engine/debugdraw/DebugDraw.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/ScreenInfo.h"
#include "engine/graphics/Text.h"

namespace Engine {

class AnimatorComponent;
class ParticleEffect;

struct EngineContext {
    FrameTime Time;
    // The component types templates built in this runtime can create.
    ComponentRegistry Components;
    LayerNames Layers;
    Clock::ClockRegistry Clocks;
    DebugDraw::DrawList DebugShapes;
    TextQueue Text;
    SceneLighting Lighting;
    ScreenState Screen;
    PacingState Pacing;

    // Every animator enabled on an active object of this runtime's scene, in the order they
    // became so (the animation system steps them in this order).
    std::vector<AnimatorComponent*> LiveAnimators;
    // Every particle effect enabled on an active object, in enable order.
    std::vector<ParticleEffect*> ActiveEffects;
    // Seeds the effects whose settings give seed 0, so each run of a runtime draws the same ones.
    Random ParticleSeeds{0xE77EC7u};

    // The state of services that register their own (see ServiceSlots); last, so it goes first
    // and its services may still use the state above while they leave.
    ServiceSlots Services;
};

}  // namespace Engine
