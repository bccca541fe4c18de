#pragma once
// Filling a box with a grid of copies of an object template.

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MathTypes.h"

namespace Game::Scripts::Extensions {

class ParentExtensions {
public:
    // Fills the box of size `area` centred at `center` with edgeObjectCount.x x .y x .z copies
    // of `templateObject` (a template description; for an asset pass *Resources::LoadJson(name)),
    // each created under `parent`, scaled in world space to one cell (area / counts) and placed
    // at the cell's centre: minimum corner + cell x index + cell / 2. Walks x outermost, then y,
    // then z, and returns the copies in that order. A count below 1 on any axis makes nothing;
    // a copy that cannot be built is left out (the template error is logged).
    static std::vector<Engine::GameObject*> FillWithObject(const Engine::Vector3& area,
                                                           const nlohmann::json& templateObject,
                                                           const Engine::Vector3& center,
                                                           const Engine::Vector3Int& edgeObjectCount,
                                                           Engine::Transform* parent);

    // The same, returning each copy's component T (copies without one are left out of the list).
    template <class T>
    static std::vector<T*> FillWithObject(const Engine::Vector3& area, const nlohmann::json& templateObject,
                                          const Engine::Vector3& center, const Engine::Vector3Int& edgeObjectCount,
                                          Engine::Transform* parent) {
        std::vector<T*> components;
        for (Engine::GameObject* copy : FillWithObject(area, templateObject, center, edgeObjectCount, parent))
            if (T* component = copy->GetComponent<T>()) components.push_back(component);
        return components;
    }
};

}  // namespace Game::Scripts::Extensions
