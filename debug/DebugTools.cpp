/*
 * Registers the debug components' template types and builds the two debug layouts. Both Add
 * functions go through BuildKept, so they mark their object to outlive scene changes and report
 * failure in the same way.
 */
#include "debug/DebugTools.h"

#include "debug/DebugOptionsPanel.h"
#include "debug/FakeCursor.h"
#include "debug/PlayerCameraTestBehaviour.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"

namespace Game::Scripts::DebugScripts {

namespace {
// Returns null with `error` filled in when the layout cannot be built. On success `error` is left
// as it was, so a caller has to test the pointer rather than the text.
Engine::GameObject* BuildKept(const char* asset, std::string& error) {
    std::string problem;
    Engine::GameObject* object = Engine::Instantiate(asset, nullptr, &problem);
    if (!object) {
        error = "the layout " + Engine::Resources::DescribeFile(asset) + " cannot be built: " + problem +
                "; fix the file or reinstall the assets folder";
        return nullptr;
    }
    object->KeepAcrossSceneChanges();
    object->SetActive(true);
    return object;
}
}  // namespace

void RegisterDebugComponents() {
    auto& registry = Engine::ComponentRegistry::Current();
    registry.Register<PlayerCameraTestBehaviour>();
    registry.Register<FakeCursor>();
    registry.Register<DebugOptionsPanel>();
}

Engine::GameObject* AddDebugOptions(std::string& error) { return BuildKept("Debug/DebugOptionsPanel", error); }

Engine::GameObject* AddFakeCursor(std::string& error) { return BuildKept("Debug/FakeCursor", error); }

}  // namespace Game::Scripts::DebugScripts
