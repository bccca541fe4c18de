#pragma once
// A keyframed animation clip: per-bone local position and rotation curves over `Length` seconds,
// and named events at times. Clips are immutable once built and shared by every animator that
// plays them.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Pose.h"
#include "engine/core/MathTypes.h"

namespace Engine::Anim {

// Shapes the segment that ends at a key (how the motion arrives at it).
enum class Easing { Linear, InSine, OutSine, InOutSine };

[[nodiscard]] float ApplyEasing(Easing easing, float t);
// "Linear", "InSine", "OutSine", "InOutSine"; false for any other text.
[[nodiscard]] bool ParseEasing(std::string_view text, Easing& out);

struct PositionKey {
    float Time = 0.0f;  // seconds from the clip's start
    Vector3 Value{0.0f};  // local position, metres
    Easing Ease = Easing::Linear;
};

struct RotationKey {
    float Time = 0.0f;
    Quaternion Value = IdentityRotation();  // local rotation (authored as Euler degrees, see EulerDegrees)
    Easing Ease = Easing::Linear;
};

// Curves of one bone; an empty curve leaves that channel at the rig's rest value.
struct BoneCurve {
    std::string Bone;
    std::vector<PositionKey> Position;  // linear between keys
    std::vector<RotationKey> Rotation;  // slerp between keys (the shorter way round)
};

struct ClipEvent {
    float Time = 0.0f;  // seconds, 0..Length
    std::string Name;
    size_t Entry = 0;  // its place in the file's "events" list (they are kept in time order)
};

struct Clip {
    std::string Name;
    std::string File;  // what it was read from, for messages
    float Length = 1.0f;  // seconds, > 0
    bool Loop = false;  // default loop flag of states that play it
    std::vector<BoneCurve> Curves;
    std::vector<ClipEvent> Events;  // in time order

    // Empty when the clip is consistent; otherwise what is wrong, naming the curve or event.
    [[nodiscard]] std::string Validate() const;

    // Writes the channels this clip animates at `time` (clamped to the keys) into `pose`.
    // `curveBones[i]` is the rig bone of Curves[i], or -1 to skip that curve.
    void Sample(float time, std::span<const int> curveBones, Pose& pose) const;
};

}  // namespace Engine::Anim
