#pragma once
// Copying placements between scene objects, child lists, world-space scale, and re-centring a
// parent on its children.
// (Placing a parent at its children's collider bounds waits for colliders on scene objects.)

#include <span>
#include <vector>

#include "engine/core/MathTypes.h"

namespace Engine {
class Transform;
}

namespace Game::Scripts::Extensions {

class TransformExtensions {
public:
    // Gives `source` the world position and rotation and the local scale of `target`
    // (the first argument is the one that changes).
    static void CopyTRS(Engine::Transform& source, const Engine::Transform& target);
    // The same with local position, local rotation and local scale.
    static void CopyLocalTRS(Engine::Transform& source, const Engine::Transform& target);
    // The direct children, in order.
    static std::vector<Engine::Transform*> GetChildren(const Engine::Transform& transform);
    // Re-parents each object under `parent`, keeping its world placement. Nulls are skipped;
    // `parent` itself or one of its ancestors is refused with an error.
    static void AddChildren(Engine::Transform& parent, std::span<Engine::Transform* const> newChildren);
    // Destroys every direct child at once, not at the end of the frame.
    static void DestroyChildren(Engine::Transform& parent);
    // Local scale such that the world scale becomes `scale`; an axis on which an ancestor has
    // zero scale cannot be reached and keeps its local value.
    static void SetLossyScale(Engine::Transform& transform, const Engine::Vector3& scale);
    // Moves `parent` to the average world position of its children while they keep their world
    // positions (and their order). Nothing happens without children.
    static void PutParentToChildrenOrigin(Engine::Transform& parent);
};

}  // namespace Game::Scripts::Extensions
