/*
 * Checks keyframed clips and samples them into a pose. Validate establishes that key times lie
 * within the clip and strictly increase, and Sample depends on that order for its binary search
 * and its division by the gap between keys. Sample overwrites only the channels that have keys, so
 * the pose passed in supplies the values for the rest.
 */
#include "engine/anim/Clip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace Engine::Anim {

// Each curve maps 0 to 0 and 1 to 1, so eased segments still meet at their keys. At t = 0.5,
// InSine gives about 0.29, OutSine about 0.71 and InOutSine 0.5. t is not clamped here; SampleKeys
// passes values from 0 up to 1.
float ApplyEasing(Easing easing, float t) {
    constexpr float HalfPi = std::numbers::pi_v<float> * 0.5f;
    switch (easing) {
        case Easing::Linear:
            return t;
        case Easing::InSine:
            return 1.0f - std::cos(t * HalfPi);
        case Easing::OutSine:
            return std::sin(t * HalfPi);
        case Easing::InOutSine:
            return 0.5f - 0.5f * std::cos(t * std::numbers::pi_v<float>);
    }
    return t;
}

// The match is exact and case-sensitive, and `out` keeps its old value when the text is unknown.
bool ParseEasing(std::string_view text, Easing& out) {
    if (text == "Linear")
        out = Easing::Linear;
    else if (text == "InSine")
        out = Easing::InSine;
    else if (text == "OutSine")
        out = Easing::OutSine;
    else if (text == "InOutSine")
        out = Easing::InOutSine;
    else
        return false;
    return true;
}

namespace {
// Works for both key types because it reads only their Time. An empty list passes; Clip::Validate
// rejects a curve only when both of its channels are empty.
template <typename Key>
std::string ValidateKeys(const std::vector<Key>& keys, float length, std::string_view bone, std::string_view channel) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const float time = keys[i].Time;
        if (!std::isfinite(time) || time < 0.0f || time > length)
            return fmt::format("bone '{}' {} key {}: time {} is outside the clip (0 to {} s)", bone, channel, i, time,
                               length);
        // Equal times are refused as well, since SampleKeys divides by the difference between
        // neighbouring keys.
        if (i > 0 && time <= keys[i - 1].Time)
            return fmt::format("bone '{}' {} key {}: time {} must be later than the previous key's {} s", bone, channel,
                               i, time, keys[i - 1].Time);
    }
    return {};
}

// Needs at least one key, as front() and back() are read at once; Sample checks this before each
// call.
template <typename Key, typename Value, typename Mix>
Value SampleKeys(const std::vector<Key>& keys, float time, Mix mix) {
    // These two returns hold the end values outside the keyed range. They also ensure that the
    // search below finds a key that is neither the first nor the end iterator, so both neighbours
    // exist.
    if (time <= keys.front().Time) return keys.front().Value;
    if (time >= keys.back().Time) return keys.back().Value;
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& key) { return t < key.Time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    // The easing comes from the later key. Between keys at 1 s and 3 s, time 1.5 gives 0.25 before
    // easing, and InSine turns that into about 0.08.
    const float u = ApplyEasing(b.Ease, (time - a.Time) / (b.Time - a.Time));
    return mix(a.Value, b.Value, u);
}
}  // namespace

std::string Clip::Validate() const {
    if (!std::isfinite(Length) || Length <= 0.0f)
        return fmt::format("length {} must be a number of seconds above 0", Length);
    for (const BoneCurve& curve : Curves) {
        if (curve.Bone.empty()) return "a curve has no bone name";
        if (curve.Position.empty() && curve.Rotation.empty())
            return fmt::format("bone '{}' has neither position nor rotation keys", curve.Bone);
        if (auto error = ValidateKeys(curve.Position, Length, curve.Bone, "position"); !error.empty()) return error;
        if (auto error = ValidateKeys(curve.Rotation, Length, curve.Bone, "rotation"); !error.empty()) return error;
    }
    for (std::size_t i = 0; i < Events.size(); ++i) {
        const ClipEvent& event = Events[i];
        if (event.Name.empty()) return fmt::format("event {} has no name", i);
        if (!std::isfinite(event.Time) || event.Time < 0.0f || event.Time > Length)
            return fmt::format("event '{}' at {} s is outside the clip (0 to {} s)", event.Name, event.Time, Length);
        // Unlike keys, events may share a time; only going backwards is an error.
        if (i > 0 && event.Time < Events[i - 1].Time)
            return fmt::format("event '{}' at {} s comes before the previous event; list events in time order",
                               event.Name, event.Time);
    }
    return {};
}

void Clip::Sample(float time, std::span<const int> curveBones, Pose& pose) const {
    const std::size_t count = std::min(Curves.size(), curveBones.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int bone = curveBones[i];
        // Skips curves mapped to -1 and indices beyond the pose. The sign is tested first because
        // a negative index would become a huge one in the cast.
        if (bone < 0 || static_cast<std::size_t>(bone) >= pose.Size()) continue;
        const BoneCurve& curve = Curves[i];
        BoneTransform& target = pose[static_cast<std::size_t>(bone)];
        if (!curve.Position.empty())
            target.Position = SampleKeys<PositionKey, Vector3>(
                curve.Position, time, [](Vector3 a, Vector3 b, float u) { return glm::mix(a, b, u); });
        if (!curve.Rotation.empty())
            target.Rotation = SampleKeys<RotationKey, Quaternion>(
                curve.Rotation, time,
                [](const Quaternion& a, const Quaternion& b, float u) { return glm::normalize(glm::slerp(a, b, u)); });
    }
}

}  // namespace Engine::Anim
