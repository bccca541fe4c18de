#pragma once
// Local bone transforms: position in metres relative to the parent bone, rotation relative to
// the parent bone. Bones keep their scene scale; animation never changes it.

#include <cstddef>
#include <vector>

#include "engine/core/MathTypes.h"

namespace Engine::Anim {

struct BoneTransform {
    Vector3 Position{0.0f};
    Quaternion Rotation = IdentityRotation();
};

// One local transform per rig bone, in the rig's bone order.
struct Pose {
    std::vector<BoneTransform> Bones;

    [[nodiscard]] std::size_t Size() const { return Bones.size(); }
    BoneTransform& operator[](std::size_t bone) { return Bones[bone]; }
    const BoneTransform& operator[](std::size_t bone) const { return Bones[bone]; }
};

// out = a at weight 0, b at weight 1 (positions lerped, rotations slerped). All three poses must
// have the same size; `out` may alias `a` or `b`.
void BlendPoses(const Pose& a, const Pose& b, float weight, Pose& out);

}  // namespace Engine::Anim
