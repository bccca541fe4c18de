#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace Engine {

Vector3 Transform::Position() const { return _parent ? _parent->TransformPoint(_localPosition) : _localPosition; }

Quaternion Transform::Rotation() const {
    return _parent ? glm::normalize(_parent->Rotation() * _localRotation) : _localRotation;
}

Vector3 Transform::LossyScale() const { return _parent ? _parent->LossyScale() * _localScale : _localScale; }

void Transform::SetPosition(Vector3 worldPosition) {
    _localPosition = _parent ? _parent->InverseTransformPoint(worldPosition) : worldPosition;
}

void Transform::SetRotation(Quaternion worldRotation) {
    worldRotation = glm::normalize(worldRotation);
    _localRotation = _parent ? glm::normalize(glm::inverse(_parent->Rotation()) * worldRotation) : worldRotation;
}

void Transform::SetPositionAndRotation(Vector3 worldPosition, Quaternion worldRotation) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
}

Matrix4x4 Transform::LocalMatrix() const {
    Matrix4x4 m = glm::translate(Matrix4x4(1.0f), _localPosition);
    m *= glm::mat4_cast(_localRotation);
    return glm::scale(m, _localScale);
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    return _parent ? _parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

Matrix4x4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

Vector3 Transform::TransformPoint(Vector3 local) const { return Vector3(LocalToWorldMatrix() * Vector4(local, 1.0f)); }

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    return Vector3(WorldToLocalMatrix() * Vector4(world, 1.0f));
}

void Transform::LookAt(Vector3 worldTarget, Vector3 up) {
    const Vector3 direction = worldTarget - Position();
    if (glm::dot(direction, direction) > 1e-12f) SetRotation(LookRotation(direction, up));
}

void Transform::DetachFromParent() {
    if (_parent) {
        auto& siblings = _parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        _parent = nullptr;
    } else {
        _owner->OwningScene().RemoveRoot(_owner);
    }
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == _parent) return;
    assert((!parent || !parent->IsChildOf(*this)) && "SetParent would make an object its own ancestor");
    if (parent && (parent == this || parent->IsChildOf(*this))) return;

    const Vector3 worldPosition = Position();
    const Quaternion worldRotation = Rotation();
    const Vector3 worldScale = LossyScale();

    DetachFromParent();
    _parent = parent;
    if (parent) {
        // A little headroom from the first child on: a sword dropped into a fighter's root, or
        // a spark under a blade, then finds room without allocating.
        if (parent->_children.capacity() == 0) parent->_children.reserve(4);
        parent->_children.push_back(this);
    } else
        _owner->OwningScene().AddRoot(_owner);

    if (keepWorld) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        const Vector3 parentScale = parent ? parent->LossyScale() : Vector3(1.0f);
        _localScale = Vector3(parentScale.x != 0.0f ? worldScale.x / parentScale.x : 0.0f,
                              parentScale.y != 0.0f ? worldScale.y / parentScale.y : 0.0f,
                              parentScale.z != 0.0f ? worldScale.z / parentScale.z : 0.0f);
    }
    _owner->OnHierarchyChanged();
}

size_t Transform::SiblingIndex() const {
    const auto& siblings = _parent ? _parent->_children : _owner->OwningScene().RootTransforms();
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return static_cast<size_t>(it - siblings.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    index = std::min(index, siblings.size());
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), this);
}

// The first match of `head` exactly `depth` levels below `from`, in sibling order, whose rest of
// the path (if any) is found below it. `deeper` tells whether any object at that depth has
// children, i.e. whether the next depth is worth a look.
Transform* Transform::FindAtDepth(const Transform& from, std::string_view head, std::string_view rest, bool hasRest,
                                  int depth, bool& deeper) {
    for (Transform* child : from._children) {
        if (depth > 1) {
            if (Transform* found = FindAtDepth(*child, head, rest, hasRest, depth - 1, deeper)) return found;
            continue;
        }
        if (!child->_children.empty()) deeper = true;
        if (child->_owner->Name() != head) continue;
        if (!hasRest) return child;
        if (Transform* found = child->Find(rest)) return found;
    }
    return nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    // Nearest first (level by level), so a fighter's own "HandR" wins over a deeper namesake;
    // each later segment is looked up the same way below the previous match ("HandR/Sword").
    // Searched depth by depth (the same order as a breadth-first walk) so that no queue is
    // allocated: animators bind every bone with it.
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const bool hasRest = slash != std::string_view::npos;
    const std::string_view rest = hasRest ? path.substr(slash + 1) : std::string_view{};
    for (int depth = 1;; ++depth) {
        bool deeper = false;
        if (Transform* found = FindAtDepth(*this, head, rest, hasRest, depth, deeper)) return found;
        if (!deeper) return nullptr;
    }
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = _parent; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

}  // namespace Engine
