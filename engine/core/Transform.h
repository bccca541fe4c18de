#pragma once
// Position, rotation and scale of a scene object, and its place in the hierarchy
// (parent and ordered children). Children are not owned here: the scene owns every object.

#include <string_view>
#include <vector>

#include "engine/core/MathTypes.h"

namespace Engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    [[nodiscard]] GameObject& Owner() const { return *_owner; }

    // Local values are relative to the parent (or the world for a root object).
    [[nodiscard]] Vector3 LocalPosition() const { return _localPosition; }
    [[nodiscard]] Quaternion LocalRotation() const { return _localRotation; }
    [[nodiscard]] Vector3 LocalScale() const { return _localScale; }
    void SetLocalPosition(Vector3 p) { _localPosition = p; }
    void SetLocalRotation(Quaternion r) { _localRotation = glm::normalize(r); }
    void SetLocalScale(Vector3 s) { _localScale = s; }

    [[nodiscard]] Vector3 Position() const;
    [[nodiscard]] Quaternion Rotation() const;
    // World scale as the product of the ancestors' local scales (no shear).
    [[nodiscard]] Vector3 LossyScale() const;
    void SetPosition(Vector3 worldPosition);
    void SetRotation(Quaternion worldRotation);
    void SetPositionAndRotation(Vector3 worldPosition, Quaternion worldRotation);

    [[nodiscard]] Matrix4x4 LocalMatrix() const;
    [[nodiscard]] Matrix4x4 LocalToWorldMatrix() const;
    [[nodiscard]] Matrix4x4 WorldToLocalMatrix() const;
    [[nodiscard]] Vector3 TransformPoint(Vector3 local) const;
    [[nodiscard]] Vector3 InverseTransformPoint(Vector3 world) const;
    [[nodiscard]] Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }

    [[nodiscard]] Vector3 Forward() const { return Rotation() * Axis::Forward; }
    [[nodiscard]] Vector3 Up() const { return Rotation() * Axis::Up; }
    [[nodiscard]] Vector3 Right() const { return Rotation() * Axis::Right; }
    void LookAt(Vector3 worldTarget, Vector3 up = Axis::Up);

    [[nodiscard]] Transform* Parent() const { return _parent; }
    // Re-parents under `parent` (null: to the scene root). With `keepWorld` the object keeps
    // its world position, rotation and scale; otherwise its local values stay as they are.
    void SetParent(Transform* parent, bool keepWorld = true);
    [[nodiscard]] size_t ChildCount() const { return _children.size(); }
    [[nodiscard]] Transform* GetChild(size_t index) const { return _children.at(index); }
    [[nodiscard]] const std::vector<Transform*>& Children() const { return _children; }
    [[nodiscard]] size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    // Finds a descendant by name, nearest first; "a/b" finds a, then b below it.
    [[nodiscard]] Transform* Find(std::string_view pathOrName) const;
    [[nodiscard]] bool IsChildOf(const Transform& ancestor) const;
    // Makes room for `count` children, so that adding them does not allocate.
    void ReserveChildren(size_t count) { _children.reserve(count); }

private:
    static Transform* FindAtDepth(const Transform& from, std::string_view head, std::string_view rest, bool hasRest,
                                  int depth, bool& deeper);
    friend class GameObject;
    friend class Scene;
    void DetachFromParent();

    GameObject* _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition{0.0f};
    Quaternion _localRotation = IdentityRotation();
    Vector3 _localScale{1.0f};
};

}  // namespace Engine
