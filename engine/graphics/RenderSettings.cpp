/*
 * Changes the current runtime's SceneLighting, which Current() fetches on each call, so switching
 * runtimes switches the look being edited.
 */
#include "engine/graphics/RenderSettings.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"

namespace Engine {

void RenderSettings::SetFog(Color color, float start, float end) {
    SceneLighting& l = Current();
    l.FogColor = color;
    l.FogStart = start;
    l.FogEnd = end;
}

void RenderSettings::SetAntialiasingSamples(int samples) {
    // Rounds down to a supported count: 6 becomes 4, while 1 and negative values become 0.
    Current().AntialiasingSamples = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
}

int RenderSettings::AntialiasingForQuality(int qualityLevel) {
    if (qualityLevel >= 10) return 4;
    return qualityLevel >= 8 ? 2 : 0;
}

SceneLighting& RenderSettings::Current() { return Runtime::Current().Context().Services.Get<SceneLighting>(); }

}  // namespace Engine
