/*
 * Emits and moves particles on the CPU and maps template fields to their settings. Play only
 * raises flags; the work happens in Simulate, which ages and moves the live particles first, then
 * emits new ones through Emit, then checks whether the play has ended. OnEnable and OnDisable keep
 * each effect in its runtime's list, which ParticleSystem steps after the frame's updates. The
 * vector's capacity is the pool limit, so code touching _particles must not let it grow. Adding or
 * moving a random draw changes what a given seed produces.
 */
#include "engine/graphics/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/assets/FieldBinder.h"
#include "engine/core/EngineContext.h"
#include "engine/core/GameObject.h"

namespace Engine {
namespace {

Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A unit vector inside the cone of half-angle `spreadDegrees` around +z, uniform over the
// cone's spherical cap.
Vector3 ConeDirection(Random& random, float spreadDegrees) {
    const float spread = glm::radians(std::clamp(spreadDegrees, 0.0f, 180.0f));
    // A spherical cap's area grows with 1 - cos(theta), so a uniform cosine spreads directions
    // evenly; a uniform angle would crowd them around the axis. At 180 degrees the range is -1 to
    // 1, the whole sphere.
    const float cosTheta = random.Range(std::cos(spread), 1.0f);
    // Rounding can push the difference slightly below zero, and its square root would be NaN.
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = random.Range(0.0f, glm::two_pi<float>());
    return {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
}

// One runtime's particle effects: every effect enabled on an active object, in enable order, and
// the seeds of the effects whose settings give seed 0, so each run of a runtime draws the same
// ones.
struct ParticleEffects {
    std::vector<ParticleEffect*> Active;
    Random Seeds{0xE77EC7u};
};

}  // namespace

// Looping with Duration 1, lifetime 2.5, BurstCount 20 and Rate 10 gives ceil(2.5) + 1 = 4
// overlapping bursts, so 80 + 25 + 1 = 106 particles.
int ParticleSettings::PoolSize() const {
    if (MaxParticles > 0) return std::min(MaxParticles, MaxPool);
    const float life = std::max({LifetimeMin, LifetimeMax, 0.0f});
    const float cycle = std::max(Duration, 1e-3f);
    // Bursts of earlier cycles are still alive while later ones start.
    const float overlappingBursts = Looping ? std::ceil(life / cycle) + 1.0f : 1.0f;
    const float needed = static_cast<float>(std::max(BurstCount, 0)) * overlappingBursts +
                         std::ceil(std::max(Rate, 0.0f) * (Looping ? life : std::min(life, cycle))) + 1.0f;
    // Capped while still a float, because converting a float beyond int's range is undefined.
    return static_cast<int>(std::min(needed, static_cast<float>(MaxPool)));
}

ParticleEffect::ParticleEffect() { _particles.reserve(static_cast<size_t>(_settings.PoolSize())); }

ParticleEffect::~ParticleEffect() {
    // The list holds raw pointers, so an effect destroyed while still enabled must take itself
    // out.
    if (_activeList) std::erase(*_activeList, this);
}

void ParticleEffect::SetSettings(ParticleSettings settings) {
    // Play() returns early while _playing is set, so without this stop the new settings would not
    // restart the effect.
    Stop();
    _settings = std::move(settings);
    // Simulate's loop relies on a positive Duration: at zero each step would be zero and a looping
    // effect would never leave it.
    _settings.Duration = std::max(_settings.Duration, 1e-3f);
    _particles.clear();
    // Emit fills up to the capacity, so a larger old pool is given back before the new one is
    // reserved.
    _particles.shrink_to_fit();
    _particles.reserve(static_cast<size_t>(_settings.PoolSize()));
    if (_settings.Seed != 0) SetSeed(_settings.Seed);
    // Code adds the component (its creation hook runs at once) and then sets its settings.
    if (_created && _settings.PlayOnCreate) Play();
}

void ParticleEffect::SetSeed(uint64_t seed) {
    _random.SetSeed(seed);
    _seeded = true;
}

void ParticleEffect::OnCreate() {
    _created = true;
    if (_settings.PlayOnCreate) Play();
}

void ParticleEffect::OnEnable() {
    auto& effects = GetRuntime().Context().Services.Get<ParticleEffects>().Active;
    // A second entry would make the effect simulate twice per frame.
    if (std::find(effects.begin(), effects.end(), this) == effects.end()) effects.push_back(this);
    _activeList = &effects;
}

void ParticleEffect::OnDisable() {
    if (_activeList) std::erase(*_activeList, this);
    _activeList = nullptr;
}

std::span<ParticleEffect* const> ParticleEffect::ActiveEffects(Runtime& runtime) {
    return runtime.Context().Services.Get<ParticleEffects>().Active;
}

void ParticleEffect::Play() {
    // _playing stays set until the last particle dies, so a call during that tail is ignored as
    // well.
    if (_playing) return;
    _playing = true;
    _awaitingEnd = true;
    _emitting = true;
    _burstPending = true;
    _time = 0.0f;
    _rateCarry = 0.0f;
}

// _awaitingEnd stays set, so Simulate still sees the end of a stopped play and DestroyWhenDone
// applies to it too.
void ParticleEffect::Stop() {
    _playing = false;
    _emitting = false;
    _burstPending = false;
}

void ParticleEffect::Clear() { _particles.clear(); }

void ParticleEffect::Emit(int count) {
    if (count <= 0) return;
    // Taken after the count check, so an effect that has emitted nothing uses up no seed, and the
    // order of first emissions decides who gets which.
    if (!_seeded) SetSeed(GetRuntime().Context().Services.Get<ParticleEffects>().Seeds.NextUInt64());
    const Transform& t = GetTransform();
    const Vector3 origin = t.Position();
    // Normalizing a near-zero vector would give NaN or noise, so such a direction counts as up.
    const Vector3 axis = glm::length(_settings.Direction) > 1e-6f ? glm::normalize(_settings.Direction) : Axis::Up;
    // Turns the cone's +z onto the world emission axis.
    const Quaternion toWorld = t.Rotation() * LookRotation(axis, std::abs(axis.y) < 0.99f ? Axis::Up : Axis::Forward);
    // Stopping at the capacity keeps push_back from reallocating; particles beyond it are dropped,
    // not postponed.
    for (int i = 0; i < count && _particles.size() < _particles.capacity(); ++i) {
        Particle p;
        p.Position = origin;
        if (_settings.ShapeRadius > 0.0f) {
            const Vector3 d = ConeDirection(_random, 180.0f);
            // Volume grows with the cube of the radius, so the cube root fills the ball evenly: a
            // draw of 0.125 lands at half the radius.
            p.Position += d * (_settings.ShapeRadius * std::cbrt(_random.Value()));
        }
        p.Velocity = toWorld * ConeDirection(_random, _settings.SpreadAngle) *
                     _random.Range(_settings.SpeedMin, _settings.SpeedMax);
        // The floor keeps ColorOf and SizeOf from dividing by zero.
        p.Lifetime = std::max(_random.Range(_settings.LifetimeMin, _settings.LifetimeMax), 1e-3f);
        p.Age = 0.0f;
        if (!_settings.Palette.empty())
            p.Tint =
                _settings.Palette[static_cast<size_t>(_random.Range(0, static_cast<int>(_settings.Palette.size())))];
        // With SizeJitter 0.4, a draw of 0.5 gives a scale of 0.8.
        p.SizeScale = 1.0f - std::clamp(_settings.SizeJitter, 0.0f, 1.0f) * _random.Value();
        if (_settings.SpinMin != 0.0f || _settings.SpinMax != 0.0f) {
            p.Spin = _random.Range(_settings.SpinMin, _settings.SpinMax);
            p.Angle = _random.Range(0.0f, 360.0f);
        }
        _particles.push_back(p);
    }
}

void ParticleEffect::Simulate(float deltaTime) {
    const float dt = std::max(deltaTime, 0.0f);

    // Age and move what is out, dropping the dead (swap with the last: order does not matter).
    const float damping = _settings.Drag > 0.0f ? std::exp(-_settings.Drag * dt) : 1.0f;
    for (size_t i = 0; i < _particles.size();) {
        Particle& p = _particles[i];
        p.Age += dt;
        if (p.Age >= p.Lifetime) {
            // The index stays put, so the particle moved in here is aged in this same step.
            p = _particles.back();
            _particles.pop_back();
            continue;
        }
        p.Velocity = (p.Velocity + _settings.Gravity * dt) * damping;
        p.Position += p.Velocity * dt;
        p.Angle += p.Spin * dt;
        ++i;
    }

    if (_playing && _emitting) {
        // Outside the loop below, so the first burst leaves even on a step of zero seconds.
        if (_burstPending) {
            _burstPending = false;
            Emit(_settings.BurstCount);
        }
        float remaining = dt;
        while (remaining > 0.0f && _emitting) {
            // Steps are cut at the cycle's end, so a long frame can span several cycles. With
            // Duration 1, _time 0.75 and dt 0.5, 0.25 s finishes this cycle and 0.25 s starts the
            // next.
            const float step = std::min(remaining, _settings.Duration - _time);
            _rateCarry += std::max(_settings.Rate, 0.0f) * step;
            // At Rate 10 and steps of 0.25 s, 2.5 are owed: 2 leave and 0.5 carries over, so the
            // next step emits 3.
            const int due = static_cast<int>(_rateCarry);
            _rateCarry -= static_cast<float>(due);
            Emit(due);
            _time += step;
            remaining -= step;
            if (_time >= _settings.Duration) {
                if (_settings.Looping) {
                    _time = 0.0f;
                    Emit(_settings.BurstCount);
                } else {
                    _emitting = false;
                }
            }
        }
    }

    // A looping effect keeps _emitting set, so only Stop() ends it.
    if (_playing && !_emitting && _particles.empty()) _playing = false;
    // Cleared on the first pass, so each end is handled once, and an effect that has not played is
    // not destroyed.
    if (_awaitingEnd && !_playing && _particles.empty()) {
        _awaitingEnd = false;
        if (_settings.DestroyWhenDone) GameObject::Destroy(&GetGameObject());
    }
}

Color ParticleEffect::ColorOf(const Particle& particle) const {
    const Color c =
        Lerp(_settings.StartColor, _settings.EndColor, std::clamp(particle.Age / particle.Lifetime, 0.0f, 1.0f));
    return {c.r * particle.Tint.r, c.g * particle.Tint.g, c.b * particle.Tint.b, c.a * particle.Tint.a};
}

float ParticleEffect::SizeOf(const Particle& particle) const {
    const float t = std::clamp(particle.Age / particle.Lifetime, 0.0f, 1.0f);
    // From 0.2 to 0 at half its life with SizeScale 0.8, a particle is 0.08 wide.
    return (_settings.StartSize + (_settings.EndSize - _settings.StartSize) * t) * particle.SizeScale;
}

void ParticleSystem::AfterUpdate(float deltaTime) {
    // Index loop, re-reading the list: nothing here should change it, but a stale view must not
    // be walked if something does.
    Runtime* runtime = OwningRuntime();
    if (!runtime) return;
    const std::vector<ParticleEffect*>& effects = runtime->Context().Services.Get<ParticleEffects>().Active;
    for (size_t i = 0; i < effects.size(); ++i) effects[i]->Simulate(deltaTime);
}

// ---- Template fields ----

void ParticleSettings::Bind(FieldBinder<ParticleSettings>& b) {
    using S = ParticleSettings;
    // Settings built in code do not pass through these limits, which is why PoolSize, SetSettings
    // and Emit clamp values themselves.
    b.Field("duration", &S::Duration).Above(0).Hint("seconds");
    b.Field("looping", &S::Looping);
    b.Field("playOnCreate", &S::PlayOnCreate);
    b.Field("destroyWhenDone", &S::DestroyWhenDone);
    b.Field("burst", &S::BurstCount).AtLeast(0);
    b.Field("rate", &S::Rate).AtLeast(0).Hint("per second");
    b.Field("maxParticles", &S::MaxParticles).AtLeast(0).Hint("0 sizes the pool for the settings");
    // A range is one number for both ends, or [min, max].
    auto range = [](float S::*min, float S::*max) {
        return [min, max](S& s, FloatRange r) {
            s.*min = r.Min;
            s.*max = r.Max;
        };
    };
    b.Field<FloatRange>("lifetime", range(&S::LifetimeMin, &S::LifetimeMax)).Above(0).Hint("seconds");
    b.Field<FloatRange>("speed", range(&S::SpeedMin, &S::SpeedMax)).Hint("metres per second");
    b.Field("direction", &S::Direction);
    b.Field("spread", &S::SpreadAngle).Hint("degrees");
    b.Field("radius", &S::ShapeRadius).Hint("metres");
    b.Field("gravity", &S::Gravity);
    b.Field("drag", &S::Drag);
    b.Field("startColor", &S::StartColor);
    b.Field("endColor", &S::EndColor);
    b.Field("palette", &S::Palette);
    // Before "startSize" and "endSize", which override it.
    b.Field<float>("size", [](S& s, float size) { s.StartSize = s.EndSize = size; }).Hint("metres");
    // With "size" 0.2 and "endSize" 0, particles shrink from 0.2 to nothing.
    b.Field("startSize", &S::StartSize).Hint("metres");
    b.Field("endSize", &S::EndSize).Hint("metres");
    b.Field("sizeJitter", &S::SizeJitter);
    b.Field("stretch", &S::Stretch).Hint("seconds");
    b.Field<FloatRange>("spin", range(&S::SpinMin, &S::SpinMax)).Hint("degrees per second");
    b.Field("shape", &S::Shape)
        .Names<ParticleShape>({{"round", ParticleShape::Round}, {"square", ParticleShape::Square}});
    b.Field("blend", &S::Blend)
        .Names<ParticleBlend>({{"alpha", ParticleBlend::Alpha}, {"additive", ParticleBlend::Additive}});
    b.Field("seed", &S::Seed).Hint("0 takes the next seed of the effect seed sequence");
}

void ParticleEffect::Bind(FieldBinder<ParticleEffect>& b) {
    b.Type("ParticleEffect");
    // The settings are set once, whole: setting them sizes the pool and may take a seed.
    b.Embed(&ParticleSettings::Bind, &ParticleEffect::SetSettings);
}

}  // namespace Engine
