#include "engine/graphics/RenderSettings.h"

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"

namespace Engine {

SceneLighting& RenderSettings::Current() { return Runtime::Current().Context().Services.Get<SceneLighting>(); }

}  // namespace Engine
