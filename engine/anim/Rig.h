#pragma once
// A skeleton: bones in order, each after its parent, with a rest pose. Animation writes local
// transforms per bone index; the scene bridge maps bone indices to scene objects by name.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Pose.h"
#include "engine/core/MathTypes.h"

namespace Engine::Anim {

struct Bone {
    std::string Name;
    int Parent = -1;  // index of an earlier bone; -1 for a root
    BoneTransform Rest;
};

class Rig {
public:
    // Appends a bone and returns its index. `parent` must be -1 or an earlier bone and the name
    // must be new; otherwise the bone is not added, an error is logged and -1 returned.
    int AddBone(std::string name, int parent, Vector3 restPosition, Quaternion restRotation = IdentityRotation());

    [[nodiscard]] std::size_t BoneCount() const { return _bones.size(); }
    [[nodiscard]] const Bone& GetBone(std::size_t index) const { return _bones[index]; }
    [[nodiscard]] std::span<const Bone> Bones() const { return _bones; }
    // -1 when the rig has no bone of that name.
    [[nodiscard]] int FindBone(std::string_view name) const;

    [[nodiscard]] Pose RestPose() const;
    // Transform of every bone relative to the rig's owner (the fighter's root object) for a pose
    // of this rig; `out` needs BoneCount() entries.
    void ComputeModelTransforms(const Pose& pose, std::span<Matrix4x4> out) const;

    // The fighter skeleton, about 1.8 m tall, hips at 1.0 m, facing +z with +y up and its right
    // hand on the +x side. The sword is held in "HandR": grip at the bone's origin, blade along
    // the bone's local +z (pointing forward while the forearm hangs down).
    static std::shared_ptr<const Rig> Fighter();

private:
    std::vector<Bone> _bones;
};

// Bone names of Rig::Fighter(), the names that clips and fighter scene objects use.
namespace FighterBones {
inline constexpr std::string_view Hips = "Hips";
inline constexpr std::string_view Torso = "Torso";
inline constexpr std::string_view Head = "Head";
inline constexpr std::string_view ArmL = "ArmL";
inline constexpr std::string_view ForearmL = "ForearmL";
inline constexpr std::string_view ArmR = "ArmR";
inline constexpr std::string_view ForearmR = "ForearmR";
inline constexpr std::string_view HandR = "HandR";
inline constexpr std::string_view LegL = "LegL";
inline constexpr std::string_view ShinL = "ShinL";
inline constexpr std::string_view LegR = "LegR";
inline constexpr std::string_view ShinR = "ShinR";
}  // namespace FighterBones

}  // namespace Engine::Anim
