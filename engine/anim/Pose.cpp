/*
 * Blends two poses bone by bone, clamping the weight to 0..1 and stopping at the smallest of the
 * three poses.
 */
#include "engine/anim/Pose.h"

#include <algorithm>

namespace Engine::Anim {

void BlendPoses(const Pose& a, const Pose& b, float weight, Pose& out) {
    const float w = std::clamp(weight, 0.0f, 1.0f);
    const std::size_t count = std::min({a.Size(), b.Size(), out.Size()});
    for (std::size_t i = 0; i < count; ++i) {
        // Copies, not references, so writing out[i] cannot change the inputs when `out` is `a` or
        // `b`.
        const BoneTransform from = a[i];
        const BoneTransform to = b[i];
        out[i].Position = glm::mix(from.Position, to.Position, w);
        out[i].Rotation = glm::normalize(glm::slerp(from.Rotation, to.Rotation, w));
    }
}

}  // namespace Engine::Anim
