#include "extensions/TransformExtensions.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Game::Scripts::Extensions {

using Engine::Transform;
using Engine::Vector3;

void TransformExtensions::CopyTRS(Transform& source, const Transform& target) {
    source.SetPositionAndRotation(target.Position(), target.Rotation());
    source.SetLocalScale(target.LocalScale());
}

void TransformExtensions::CopyLocalTRS(Transform& source, const Transform& target) {
    source.SetLocalPosition(target.LocalPosition());
    source.SetLocalRotation(target.LocalRotation());
    source.SetLocalScale(target.LocalScale());
}

std::vector<Transform*> TransformExtensions::GetChildren(const Transform& transform) { return transform.Children(); }

void TransformExtensions::AddChildren(Transform& parent, std::span<Transform* const> newChildren) {
    for (Transform* child : newChildren) {
        if (!child) continue;
        if (child == &parent || parent.IsChildOf(*child)) {
            Engine::Log::Error(
                "AddChildren: \"" + child->Owner().Name() + "\" cannot go under \"" + parent.Owner().Name() +
                "\", which is itself or lies below it; pass only objects outside the parent's ancestry.");
            continue;
        }
        child->SetParent(&parent, true);
    }
}

void TransformExtensions::DestroyChildren(Transform& parent) {
    // A copy: each destruction takes the child out of the list being walked.
    const std::vector<Transform*> children = parent.Children();  // NOLINT(performance-unnecessary-copy-initialization)
    for (Transform* child : children) Engine::GameObject::DestroyImmediate(&child->Owner());
}

void TransformExtensions::SetLossyScale(Transform& transform, const Vector3& scale) {
    const Vector3 ancestors = transform.Parent() ? transform.Parent()->LossyScale() : Vector3(1.0f);
    Vector3 local = transform.LocalScale();
    for (int i = 0; i < 3; ++i)
        if (ancestors[i] != 0.0f) local[i] = scale[i] / ancestors[i];
    transform.SetLocalScale(local);
}

void TransformExtensions::PutParentToChildrenOrigin(Transform& parent) {
    const std::vector<Transform*> children = parent.Children();
    if (children.empty()) return;
    // Moving only the parent's position leaves the children's world rotation and scale as they
    // are, so restoring their world positions is enough; unlike detaching and re-attaching, it
    // does not switch the children's active state (and hooks) on and off on the way.
    std::vector<Vector3> positions;
    positions.reserve(children.size());
    Vector3 sum(0.0f);
    for (Transform* child : children) {
        positions.push_back(child->Position());
        sum += positions.back();
    }
    parent.SetPosition(sum / static_cast<float>(children.size()));
    for (size_t i = 0; i < children.size(); ++i) children[i]->SetPosition(positions[i]);
}

}  // namespace Game::Scripts::Extensions
