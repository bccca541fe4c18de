/*
 * Fills a box with template copies by cutting it into equal cells, one copy to a cell. Each copy
 * is created under the parent, then scaled and positioned in world space, so the parent's own
 * position does not shift the grid.
 */
#include "extensions/ParentExtensions.h"

#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Transform.h"
#include "extensions/TransformExtensions.h"

namespace Game::Scripts::Extensions {

using Engine::Vector3;

std::vector<Engine::GameObject*> ParentExtensions::FillWithObject(const Vector3& area,
                                                                  const nlohmann::json& templateObject,
                                                                  const Vector3& center,
                                                                  const Engine::Vector3Int& edgeObjectCount,
                                                                  Engine::Transform* parent) {
    std::vector<Engine::GameObject*> copies;
    // Also keeps zero counts out of the division below.
    if (edgeObjectCount.x < 1 || edgeObjectCount.y < 1 || edgeObjectCount.z < 1) return copies;
    const Vector3 cell = area / Vector3(edgeObjectCount);
    const Vector3 min = center - area * 0.5f;
    for (int x = 0; x < edgeObjectCount.x; ++x) {
        for (int y = 0; y < edgeObjectCount.y; ++y) {
            for (int z = 0; z < edgeObjectCount.z; ++z) {
                Engine::GameObject* copy = Engine::InstantiateTemplate(templateObject, parent, "FillWithObject");
                if (!copy) continue;
                Engine::Transform& t = copy->GetTransform();
                // The cell size becomes the scale itself, so a template one unit wide fits its
                // cell exactly.
                TransformExtensions::SetLossyScale(t, cell);
                // Half a cell leads from corner to centre: width 4 around 0 with 2 copies gives
                // positions -1 and 1.
                t.SetPosition(min + cell * Vector3(x, y, z) + cell * 0.5f);
                copies.push_back(copy);
            }
        }
    }
    return copies;
}

}  // namespace Game::Scripts::Extensions
