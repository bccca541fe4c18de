#pragma once
// CPU particle effects (sparks, blood, confetti), simulated in world space on game time by the
// ParticleSystem frame system, so they run the same headless and in a window.
//
// An effect plays in cycles of Duration seconds: each cycle emits BurstCount particles at its
// start and Rate particles per second through it; a looping effect starts a new cycle when one
// ends. Particles start at the effect's world position (within ShapeRadius), fly off inside a
// cone around the effect's Direction, fall with Gravity, slow with Drag and fade from
// StartColor to EndColor over their lifetime. Moving the effect later does not move particles
// already emitted.
//
// Play() takes effect at the next simulation step: the first burst leaves from wherever the
// effect stands then, so a spawned effect can be placed after it was created. Each effect owns
// a fixed pool (MaxParticles) sized when its settings are set; nothing is allocated while it
// plays. Draws come from the effect's own seeded random source: the same seed and the same
// steps give the same particles. Effects with seed 0 take the next seed of their runtime's
// sequence (kept in the runtime's slots) when they first play.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/assets/FieldBinderFwd.h"
#include "engine/core/Component.h"
#include "engine/core/MathTypes.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"

namespace Engine {

enum class ParticleShape {
    Round,  // a soft dot (sparks, blood)
    Square,  // a hard-edged flake that turns as it flies (confetti)
};

enum class ParticleBlend {
    Alpha,  // colour over what is behind (blood, confetti)
    Additive,  // light added to what is behind (sparks, flashes)
};

struct ParticleSettings {
    // Their template fields (see GraphicsTemplates.h), read by ParticleSettingsFromJson and
    // by the "ParticleEffect" template component.
    static void Bind(FieldBinder<ParticleSettings>& binder);

    float Duration = 1.0f;  // seconds per cycle (> 0)
    bool Looping = false;
    bool PlayOnCreate = true;  // plays once the component exists with these settings (on creation, or at once
        // when set on a created one)
    bool DestroyWhenDone = false;  // destroys the effect's object once a play has ended and its particles died

    int BurstCount = 0;  // particles at the start of each cycle
    float Rate = 0.0f;  // particles per second during each cycle
    int MaxParticles = 0;  // pool size; 0 = enough for the settings (at most MaxPool)

    float LifetimeMin = 1.0f, LifetimeMax = 1.0f;  // seconds
    float SpeedMin = 1.0f, SpeedMax = 1.0f;  // metres per second at emission
    Vector3 Direction{0.0f, 1.0f, 0.0f};  // cone axis in the effect's local space
    float SpreadAngle = 30.0f;  // cone half-angle, degrees: 0 a jet, 90 a hemisphere, 180 all round
    float ShapeRadius = 0.0f;  // metres around the effect's position where particles start

    Vector3 Gravity{0.0f, -9.81f, 0.0f};  // world acceleration, m/s^2
    float Drag = 0.0f;  // 1/s; falling particles settle at |Gravity| / Drag m/s (confetti: ~1-2)

    Color StartColor = Color::White();
    Color EndColor{1.0f, 1.0f, 1.0f, 0.0f};
    std::vector<Color> Palette;  // when not empty, each particle's colour is tinted by a random entry

    float StartSize = 0.1f, EndSize = 0.1f;  // metres, the width of a particle's quad
    float SizeJitter = 0.0f;  // 0..1: each particle's size is scaled by a random factor in [1 - j, 1]
    float Stretch = 0.0f;  // seconds: a moving particle is drawn speed * Stretch metres longer (sparks)
    float SpinMin = 0.0f, SpinMax = 0.0f;  // degrees per second each particle turns on screen
    ParticleShape Shape = ParticleShape::Round;
    ParticleBlend Blend = ParticleBlend::Alpha;

    uint64_t Seed = 0;  // 0 = take the next seed of the effect seed sequence (see ParticleEffect)

    static constexpr int MaxPool = 10000;
    // The pool size these settings need when MaxParticles is 0.
    [[nodiscard]] int PoolSize() const;
};

struct Particle {
    Vector3 Position{0.0f};  // world, metres
    Vector3 Velocity{0.0f};  // world, metres per second
    float Age = 0.0f;  // seconds
    float Lifetime = 1.0f;  // seconds
    Color Tint = Color::White();
    float SizeScale = 1.0f;
    float Angle = 0.0f;  // degrees, turn on screen
    float Spin = 0.0f;  // degrees per second
};

class ParticleEffect : public Component {
public:
    ParticleEffect();
    ~ParticleEffect() override;

    // Template fields: those of its ParticleSettings.
    static void Bind(FieldBinder<ParticleEffect>& binder);

    [[nodiscard]] const ParticleSettings& Settings() const { return _settings; }
    // Replaces the settings: stops, clears the particles and sizes the pool (allocates here
    // only); then plays if PlayOnCreate and the component has been created.
    void SetSettings(ParticleSettings settings);

    // Starts a play from the beginning of a cycle; no effect while already playing.
    void Play();
    // Stops emitting; particles already out live their lives.
    void Stop();
    // Removes every particle at once; does not change whether the effect plays.
    void Clear();
    // From Play() until Stop(), or until a non-looping play has emitted its last cycle and its
    // last particle has died.
    [[nodiscard]] bool IsPlaying() const { return _playing; }
    // True while the current cycle still emits.
    [[nodiscard]] bool IsEmitting() const { return _playing && _emitting; }
    [[nodiscard]] int AliveCount() const { return static_cast<int>(_particles.size()); }
    [[nodiscard]] std::span<const Particle> Particles() const { return _particles; }
    // Seconds into the current cycle.
    [[nodiscard]] float CycleTime() const { return _time; }

    // Restarts this effect's random sequence.
    void SetSeed(uint64_t seed);
    // Advances the effect by `deltaTime` seconds of game time (the ParticleSystem calls this).
    void Simulate(float deltaTime);

    // Colour and quad width of a particle now.
    [[nodiscard]] Color ColorOf(const Particle& particle) const;
    [[nodiscard]] float SizeOf(const Particle& particle) const;

    // Every enabled effect on an active object of `runtime`, in enable order.
    [[nodiscard]] static std::span<ParticleEffect* const> ActiveEffects(Runtime& runtime);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Emit(int count);

    ParticleSettings _settings;
    // The runtime's list of active effects (ActiveEffects) while this one is in it.
    std::vector<ParticleEffect*>* _activeList = nullptr;
    std::vector<Particle> _particles;  // the pool: capacity fixed by SetSettings
    Random _random;
    bool _seeded = false;
    bool _created = false;
    bool _playing = false;
    bool _emitting = false;
    bool _burstPending = false;
    bool _awaitingEnd = false;  // played and not yet seen finished (for DestroyWhenDone)
    float _time = 0.0f;
    float _rateCarry = 0.0f;  // fractional particles owed by Rate
};

// Steps every active effect after the frame's updates, on game time.
class ParticleSystem : public FrameSystem {
public:
    void AfterUpdate(float deltaTime) override;
};

}  // namespace Engine
