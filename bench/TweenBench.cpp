// The tween phase against a hand-written loop doing the same work, in the same run.
//
// TweenUpdate/N: N running float tweens (getter and setter over a float each, default ease
// OutQuad, long enough never to end) advanced by one frame through TweenSystem::Update.
// LerpLoop/N: the loop a programmer would write instead over the same N values: per value its
// elapsed time, normalised time, the same ease and the mix of start and end, written through a
// pointer. TweenChurn/N: N short tweens, each making its successor from its OnComplete (about
// N / 14 end and are made again every frame), so slots are released and reused every frame.
//
// Counters: per_tween, the time of one tween (or one value) per frame; pool_growths, the growths
// of the tween pools during the timed frames (PoolStats().Reallocations): 0 means the timed
// frames took no memory for the pools. Heap allocations cannot be counted here directly: the
// bench binary's operator new is already replaced by PhysicsFrameBench.cpp, and a second
// replacement would clash with it; the pools are the system's only heap memory, and callbacks,
// getters and setters are kept in place (an oversized capture does not compile).
//
// Run: parry_bench --benchmark_filter=Tween --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/tween/TweenSystem.h"

namespace {

constexpr float Dt = 1.0f / 60.0f;
constexpr int WarmFrames = 3;

void PerTween(benchmark::State& state, int64_t count) {
    state.counters["per_tween"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TweenUpdate(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    Engine::Runtime runtime;
    Engine::TweenSystem tweens(runtime);
    std::vector<float> values(count, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        float* p = &values[i];
        tweens.To(
            nullptr, [p] { return *p; }, [p](float v) { *p = v; },
            {.To = 1.0f + static_cast<float>(i % 7), .Duration = 1.0e6f});
    }
    for (int i = 0; i < WarmFrames; ++i) tweens.Update(Dt, Dt);
    const size_t growths = tweens.PoolStats().Reallocations;
    for (auto _ : state) {
        tweens.Update(Dt, Dt);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(values.data());
    PerTween(state, state.range(0));
    state.counters["pool_growths"] = static_cast<double>(tweens.PoolStats().Reallocations - growths);
}
BENCHMARK(BM_TweenUpdate)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);

struct HandLerp {
    float* Value;
    float From, To, Elapsed, Duration;
};

void BM_TweenLerpLoop(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<float> values(count, 0.0f);
    std::vector<HandLerp> lerps;
    lerps.reserve(count);
    for (size_t i = 0; i < count; ++i)
        lerps.push_back({&values[i], 0.0f, 1.0f + static_cast<float>(i % 7), 0.0f, 1.0e6f});
    for (auto _ : state) {
        for (HandLerp& l : lerps) {
            l.Elapsed += Dt;
            const float t = std::min(l.Elapsed / l.Duration, 1.0f);
            const float e = Engine::EaseValue(Engine::DefaultEase, t);
            *l.Value = l.From * (1.0f - e) + l.To * e;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(values.data());
    PerTween(state, state.range(0));
}
BENCHMARK(BM_TweenLerpLoop)->Arg(1000)->Arg(30000)->Unit(benchmark::kMicrosecond);

struct Churn {
    Engine::TweenSystem* Tweens;
    std::vector<float> Values;
    size_t Made = 0;
};

void Spawn(Churn& churn, size_t i) {
    float* p = &churn.Values[i];
    Churn* c = &churn;
    ++churn.Made;
    churn.Tweens->To(
        nullptr, [p] { return *p; }, [p](float v) { *p = v; },
        {.To = *p > 0.5f ? 0.0f : 1.0f,
         .Duration = 0.1f + 0.05f * static_cast<float>(i % 9),
         .Ease = Engine::Ease::OutBack,
         .OnComplete = [c, i] { Spawn(*c, i); }});
}

void BM_TweenChurn(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    Engine::Runtime runtime;
    Engine::TweenSystem tweens(runtime);
    Churn churn{&tweens, std::vector<float>(count, 0.0f)};
    for (size_t i = 0; i < count; ++i) Spawn(churn, i);
    // Long enough for the pattern of endings (durations of 6 to 30 frames) to repeat: the pools
    // have then met their busiest frame.
    for (int i = 0; i < 8000; ++i) tweens.Update(Dt, Dt);
    const size_t growths = tweens.PoolStats().Reallocations;
    const size_t madeBefore = churn.Made;
    for (auto _ : state) {
        tweens.Update(Dt, Dt);
        benchmark::ClobberMemory();
    }
    PerTween(state, state.range(0));
    state.counters["pool_growths"] = static_cast<double>(tweens.PoolStats().Reallocations - growths);
    state.counters["made_per_frame"] =
        static_cast<double>(churn.Made - madeBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TweenChurn)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
