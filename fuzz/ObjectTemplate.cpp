// An object template from content text, as Resources reads a template file: the content JSON
// parser (comments allowed, a repeated key refused), then instantiation with every component
// type a level or a layout can name. A template either builds an object, which is destroyed
// again, or is refused with a problem named; it must never crash or leak.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "FuzzQuiet.h"
#include "engine/assets/ContentJson.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UiComponents.h"
#include "game/play/levels/GameComponents.h"

namespace {

// One runtime for the whole run, with the types a level needs (graphics, physics, animation,
// the game's) and the user interface toolkit's.
struct World {
    Engine::Runtime runtime;
    Engine::PhysicsSystem physics{runtime};
    World() {
        Game::Scripts::PrepareGameTypes();
        Engine::UI::RegisterUiComponents();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = Fuzz::Quiet();
    static World* world = new World();  // lives to the end of the process, like the game's
    (void)quiet;
    (void)world;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json description;
    Engine::ContentJsonProblem problem;
    if (!Engine::ParseContentJson(text, description, problem)) {
        if (problem.Text.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    std::string error;
    Engine::GameObject* object = Engine::InstantiateTemplate(description, nullptr, "fuzz", &error);
    if (object)
        Engine::GameObject::DestroyImmediate(object);
    else if (error.empty())
        __builtin_trap();  // a refused template names its problem
    return 0;
}
