#include "engine/anim/Rig.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"

namespace Engine::Anim {

int Rig::AddBone(std::string name, int parent, Vector3 restPosition, Quaternion restRotation) {
    if (parent < -1 || parent >= static_cast<int>(_bones.size())) {
        Log::Error("Rig: bone '" + name + "' has parent index " + std::to_string(parent) +
                   "; add the parent bone first and pass its index (or -1 for a root).");
        return -1;
    }
    if (name.empty() || FindBone(name) >= 0) {
        Log::Error("Rig: bone name '" + name + "' is empty or already used; every bone needs its own name.");
        return -1;
    }
    _bones.push_back({std::move(name), parent, {restPosition, restRotation}});
    return static_cast<int>(_bones.size()) - 1;
}

int Rig::FindBone(std::string_view name) const {
    for (std::size_t i = 0; i < _bones.size(); ++i)
        if (_bones[i].Name == name) return static_cast<int>(i);
    return -1;
}

Pose Rig::RestPose() const {
    Pose pose;
    pose.Bones.reserve(_bones.size());
    for (const Bone& bone : _bones) pose.Bones.push_back(bone.Rest);
    return pose;
}

void Rig::ComputeModelTransforms(const Pose& pose, std::span<Matrix4x4> out) const {
    for (std::size_t i = 0; i < _bones.size() && i < out.size() && i < pose.Size(); ++i) {
        const Matrix4x4 local = glm::translate(Matrix4x4(1.0f), pose[i].Position) * glm::mat4_cast(pose[i].Rotation);
        const int parent = _bones[i].Parent;
        out[i] = parent >= 0 ? out[static_cast<std::size_t>(parent)] * local : local;
    }
}

std::shared_ptr<const Rig> Rig::Fighter() {
    static const std::shared_ptr<const Rig> fighter = [] {
        namespace B = FighterBones;
        auto rig = std::make_shared<Rig>();
        // Offsets in metres from the parent joint. Limbs hang along -y at rest.
        const int hips = rig->AddBone(std::string(B::Hips), -1, {0.0f, 1.0f, 0.0f});
        const int torso = rig->AddBone(std::string(B::Torso), hips, {0.0f, 0.1f, 0.0f});  // waist joint
        rig->AddBone(std::string(B::Head), torso, {0.0f, 0.52f, 0.0f});                  // neck at 1.62 m
        const int armL = rig->AddBone(std::string(B::ArmL), torso, {-0.21f, 0.42f, 0.0f});  // shoulder 1.52 m
        rig->AddBone(std::string(B::ForearmL), armL, {0.0f, -0.3f, 0.0f});                 // elbow
        const int armR = rig->AddBone(std::string(B::ArmR), torso, {0.21f, 0.42f, 0.0f});
        const int forearmR = rig->AddBone(std::string(B::ForearmR), armR, {0.0f, -0.3f, 0.0f});
        rig->AddBone(std::string(B::HandR), forearmR, {0.0f, -0.27f, 0.0f});  // wrist, sword grip
        const int legL = rig->AddBone(std::string(B::LegL), hips, {-0.1f, -0.05f, 0.0f});  // hip joint 0.95 m
        rig->AddBone(std::string(B::ShinL), legL, {0.0f, -0.45f, 0.0f});                   // knee 0.5 m
        const int legR = rig->AddBone(std::string(B::LegR), hips, {0.1f, -0.05f, 0.0f});
        rig->AddBone(std::string(B::ShinR), legR, {0.0f, -0.45f, 0.0f});
        return std::shared_ptr<const Rig>(std::move(rig));
    }();
    return fighter;
}

}  // namespace Engine::Anim
