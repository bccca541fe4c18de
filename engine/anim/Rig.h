#pragma once
// A skeleton: bones in order, each after its parent, with a rest pose. Animation writes local
// transforms per bone index; the scene bridge maps bone indices to scene objects by name.
// Rigs are content: a "*.rig.json" asset (format: assets/Animations/README.md) read by Asset,
// or one built bone by bone with AddBone.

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

    // The rig asset `name` (a name for Resources, "<folder>/<name>.rig.json"), read once per
    // process and shared. None, with an error naming the file and the problem, when it is
    // missing or broken.
    static std::shared_ptr<const Rig> Asset(std::string_view name);

private:
    std::vector<Bone> _bones;
};

}  // namespace Engine::Anim
