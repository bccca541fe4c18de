#include "debug/DebugOptions.h"

#include <array>

#include "debug/PlayerCameraTestBehaviour.h"
#include "engine/core/Excerpt.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace Game::Scripts::DebugScripts {

namespace {
// Each camera action finds the camera test of the loaded scene and calls its operation of the
// same name; a scene without one (the game's) has nothing to switch, which the line says.
std::string CameraAction(std::string_view camera) {
    auto* test = Engine::Runtime::Current().GetScene().FindFirst<PlayerCameraTestBehaviour>();
    if (!test) {
        Engine::Log::Warning(std::string(camera) +
                             ": this scene has no camera test; start the game with --camera-test to try the cameras");
        return std::string(camera) + ": no camera test in this scene\n(start parry --camera-test)";
    }
    test->ShowCamera(camera);
    return "camera: " + std::string(camera);
}

const std::array<DebugAction, 3> s_actions = {{
    {"FpsCam1", [] { return CameraAction("FpsCam1"); }},
    {"FpsCam2", [] { return CameraAction("FpsCam2"); }},
    {"TpsCam", [] { return CameraAction("TpsCam"); }},
}};
}  // namespace

std::span<const DebugAction> DebugOptions::Actions() { return s_actions; }

std::string DebugOptions::Run(std::string_view name) {
    for (const DebugAction& action : s_actions)
        if (action.Name == name) return action.Run();
    return "no debug action named " + Engine::QuotedExcerpt(name);
}

}  // namespace Game::Scripts::DebugScripts
