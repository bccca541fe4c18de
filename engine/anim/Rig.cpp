/*
 * Builds skeletons, turns local poses into model-space matrices, and loads shared rig assets
 * through a cache. AddBone accepts only parents that are already in the list, and
 * ComputeModelTransforms relies on that order to finish in a single forward pass.
 */
#include "engine/anim/Rig.h"

#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "engine/anim/AnimationLoader.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

namespace Engine::Anim {

int Rig::AddBone(std::string name, int parent, Vector3 restPosition, Quaternion restRotation) {
    if (parent < -1 || parent >= static_cast<int>(_bones.size())) {
        Log::Error("Rig: bone '" + name + "' has parent index " + std::to_string(parent) +
                   "; add the parent bone first and pass its index (or -1 for a root).");
        return -1;
    }
    // Names must be unique because FindBone returns the first match, which would leave a second
    // bone of that name unreachable by name.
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
        // The parent's index is lower, so its matrix is already final in `out`. Without rotations,
        // a bone at (0, 1, 0) under a root at (0, 2, 0) ends at (0, 3, 0).
        out[i] = parent >= 0 ? out[static_cast<std::size_t>(parent)] * local : local;
    }
}

std::shared_ptr<const Rig> Rig::Asset(std::string_view name) {
    // Keyed by the full path, so a changed assets root never returns another folder's rig.
    static std::unordered_map<std::string, std::shared_ptr<const Rig>> cache;
    const auto path = Resources::Find(name, false);
    if (!path) {
        Log::Error("Rig \"" + std::string(name) + "\" is missing below the assets folder " +
                   Resources::Root().string() + "; check the name (a *.rig.json asset) or the assets folder.");
        return nullptr;
    }
    // Normalizing the path lets spellings such as a/./b and a/b share one cache entry.
    const std::string key = path->lexically_normal().string();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto rig = LoadRig(*path);
    // Only successful loads are cached, so a rig that failed is read again on the next request.
    if (rig) cache.emplace(key, rig);
    return rig;
}

}  // namespace Engine::Anim
