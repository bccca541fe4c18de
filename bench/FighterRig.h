#pragma once
// The duel fighter both physics benchmarks build: PhysicsBench.cpp on the physics world and on
// Bullet by hand, PhysicsFrameBench.cpp through the scene components. Its bones, body and sword,
// where the fighters stand, how they move while alive and when they die, so that the two
// benchmarks measure the same scene.
//
// A fighter: a capsule body, a sword box held at the hand and swung in an arc towards the
// opponent 1.6 m away, and 9 ragdoll bones. Fighters stand in pairs facing each other, pairs on
// a grid. Every WaveSteps steps a fifth of the fighters dies and the previous fifth comes back.
// Offsets are (forward, up, side) from the fighter's feet; Local turns them into world axes.

#include <array>
#include <cmath>
#include <vector>

#include "engine/core/MathTypes.h"
#include "engine/physics/PhysicsTypes.h"

namespace FighterRig {

using Engine::Quaternion;
using Engine::Vector3;
namespace P = Engine::Physics;

constexpr float Dt = 1.0f / 60.0f;
constexpr int WaveSteps = 120;
constexpr int WarmSteps = 120;
constexpr int TimedSteps = 600;

struct BoneSpec {
    P::ShapeDef Shape;
    Vector3 Offset;  // forward, up, side from the fighter's feet
    float Mass;
};

inline const std::array<BoneSpec, 9>& Bones() {
    static const std::array<BoneSpec, 9> bones{{
        {P::ShapeDef::Box({0.15f, 0.1f, 0.18f}), {0.0f, 0.95f, 0.0f}, 8.0f},  // 0 pelvis
        {P::ShapeDef::Box({0.12f, 0.2f, 0.2f}), {0.0f, 1.3f, 0.0f}, 12.0f},  // 1 chest
        {P::ShapeDef::Sphere(0.12f), {0.0f, 1.65f, 0.0f}, 4.0f},  // 2 head
        {P::ShapeDef::Capsule(0.05f, 0.55f), {0.0f, 1.22f, 0.3f}, 2.0f},  // 3 left arm
        {P::ShapeDef::Capsule(0.05f, 0.55f), {0.0f, 1.22f, -0.3f}, 2.0f},  // 4 right arm
        {P::ShapeDef::Capsule(0.07f, 0.5f), {0.0f, 0.65f, 0.1f}, 6.0f},  // 5 left thigh
        {P::ShapeDef::Capsule(0.07f, 0.5f), {0.0f, 0.65f, -0.1f}, 6.0f},  // 6 right thigh
        {P::ShapeDef::Capsule(0.06f, 0.45f), {0.0f, 0.22f, 0.1f}, 4.0f},  // 7 left shin
        {P::ShapeDef::Capsule(0.06f, 0.45f), {0.0f, 0.22f, -0.1f}, 4.0f},  // 8 right shin
    }};
    return bones;
}

inline const P::ShapeDef BodyShape = P::ShapeDef::Capsule(0.35f, 1.8f);
inline const Vector3 BodyCenter{0.0f, 0.9f, 0.0f};  // from the feet
inline const P::ShapeDef SwordShape = P::ShapeDef::Box({0.03f, 0.5f, 0.015f});

struct Placement {
    Vector3 Feet;
    float Dir;  // +1 faces +x, -1 faces -x
    float Phase;
};

// Pairs of fighters 1.6 m apart facing each other, pairs 4 m apart on a grid.
inline std::vector<Placement> Place(int count) {
    std::vector<Placement> out;
    const int pairsPerRow = 8;
    for (int i = 0; i < count; ++i) {
        const int pair = i / 2;
        const float x = float(pair % pairsPerRow) * 5.0f;
        const int row = pair / pairsPerRow;
        const float z = float(row) * 4.0f;
        const bool second = (i % 2) == 1;
        out.push_back({{second ? x + 1.6f : x, 0.0f, z}, second ? -1.0f : 1.0f, float(i) * 0.37f});
    }
    return out;
}

// An offset (forward, up, side) in world axes; a fighter is never rotated.
inline Vector3 Local(const Placement& p, Vector3 offset) { return {offset.x * p.Dir, offset.y, offset.z}; }
// The sideways sway of a living fighter at time t.
inline float Sway(const Placement& p, float t) { return 0.03f * std::sin(3.0f * t + p.Phase); }
// A point of the fighter in the world, swayed forward by `sway`.
inline Vector3 ToWorld(const Placement& p, Vector3 offset, float sway) {
    return {p.Feet.x + (offset.x + sway) * p.Dir, p.Feet.y + offset.y, p.Feet.z + offset.z};
}
// The fighter's feet at time t, sway included (the root of the component scene).
inline Vector3 RootPosition(const Placement& p, float t) { return p.Feet + Vector3(Sway(p, t) * p.Dir, 0.0f, 0.0f); }

// The sword, held at the hand and swung in the fighter's forward-up plane: 0 (up) .. 1.8 rad
// (forward, down).
constexpr Vector3 HandOffset{0.35f, 1.2f, 0.3f};
inline float SwingAngle(const Placement& p, float t) { return 0.9f + 0.9f * std::sin(6.2831853f * t + p.Phase); }
inline Vector3 BladeDirection(const Placement& p, float theta) {
    return {std::sin(theta) * p.Dir, std::cos(theta), 0.0f};
}
inline Quaternion SwordRotation(const Placement& p, float theta) {
    return glm::angleAxis(-theta * p.Dir, Vector3{0.0f, 0.0f, 1.0f});
}
// The sword's pose in the world.
inline void SwordPose(const Placement& p, float t, Vector3& position, Quaternion& rotation) {
    const float theta = SwingAngle(p, t);
    position = ToWorld(p, HandOffset, Sway(p, t)) + BladeDirection(p, theta) * 0.5f;
    rotation = SwordRotation(p, theta);
}
// The sword's pose relative to the fighter's root (RootPosition), which carries the sway.
inline void SwordLocalPose(const Placement& p, float t, Vector3& local, Quaternion& rotation) {
    const float theta = SwingAngle(p, t);
    local = Local(p, HandOffset) + BladeDirection(p, theta) * 0.5f;
    rotation = SwordRotation(p, theta);
}

inline bool IsDeadInWave(int fighter, int wave) { return wave >= 0 && (fighter + wave) % 5 == 0; }
// The impulse that throws a dying fighter's sword and bones back and up.
inline Vector3 Push(const Placement& p) { return {-2.0f * p.Dir, 1.0f, 0.0f}; }

}  // namespace FighterRig
