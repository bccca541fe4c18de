#pragma once
// The engine-wide state of one Runtime that the core itself keeps: time, layers and the slots in
// which every service above the core keeps its own (clocks, component types, debug shapes, text,
// lighting, screen, cameras, renderers, canvases...). The runtime owns it and hands it to its
// systems and to the components of its scene; the static facades (Time, Input, Layers,
// Clock::RootClock, DebugDraw, RenderSettings, ScreenInfo, FramePacing, Text,
// ComponentRegistry::Current) reach the current runtime's, so two runtimes in one process never
// see each other's state.

#include "engine/core/Layers.h"
#include "engine/core/ServiceSlots.h"
#include "engine/core/Time.h"

namespace Engine {

struct EngineContext {
    FrameTime Time;
    LayerNames Layers;

    // The state of the services (see ServiceSlots); last, so it goes first and its services may
    // still use the state above while they leave.
    ServiceSlots Services;
};

}  // namespace Engine
