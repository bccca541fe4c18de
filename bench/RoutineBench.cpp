// Routine scheduler costs: resuming many routines that wait one frame, and a frame with many
// routines asleep on timed waits of which none is due.

#include <benchmark/benchmark.h>

#include "engine/core/Runtime.h"
#include "engine/core/RoutineScheduler.h"

namespace {

Engine::Routine EveryFrame(uint64_t& counter) {
    for (;;) {
        ++counter;
        co_yield Engine::Wait::NextFrame();
    }
}

Engine::Routine Sleeper(float seconds) {
    for (;;) co_yield Engine::Wait::Seconds(seconds);
}

// One frame's routine phase with N routines each waiting one frame; reports ns per resume.
void BM_ResumeNextFrame(benchmark::State& state) {
    Engine::Runtime runtime;
    Engine::RoutineScheduler& scheduler = runtime.Routines();
    const int64_t count = state.range(0);
    uint64_t counter = 0;
    for (int64_t i = 0; i < count; ++i) scheduler.Start(EveryFrame(counter));
    uint64_t frame = 1;
    for (auto _ : state) {
        scheduler.BeginFrame(++frame, 0.0, 0.0);
        scheduler.ResumeDue(0.0, 0.0);
    }
    benchmark::DoNotOptimize(counter);
    // items_per_second is resumes per second: 1e9 / it is the cost of one resume in ns.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ResumeNextFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One frame's routine phase with N routines sleeping on timed waits, none due.
void BM_SleepingTimedWaits(benchmark::State& state) {
    Engine::Runtime runtime;
    Engine::RoutineScheduler& scheduler = runtime.Routines();
    const int64_t count = state.range(0);
    for (int64_t i = 0; i < count; ++i) scheduler.Start(Sleeper(1000.0f + static_cast<float>(i % 100)));
    uint64_t frame = 1;
    double now = 0.0;
    for (auto _ : state) {
        now += 1.0 / 60.0;
        scheduler.BeginFrame(++frame, now, now);
        scheduler.ResumeDue(now, now);
    }
    state.counters["routines"] = static_cast<double>(scheduler.RunningCount());
}
BENCHMARK(BM_SleepingTimedWaits)->Arg(100000)->Unit(benchmark::kNanosecond);

// A whole engine frame (all phases) with N scene-hosted routines waiting one frame.
void BM_WholeFrameWithRoutines(benchmark::State& state) {
    Engine::Runtime runtime;
    uint64_t counter = 0;
    for (int64_t i = 0; i < state.range(0); ++i) runtime.Routines().Start(EveryFrame(counter));
    for (auto _ : state) runtime.Frame(1.0f / 60.0f);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_WholeFrameWithRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
