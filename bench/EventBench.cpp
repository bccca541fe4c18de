// Raising an event with 1, 10 and 100 handlers, against a plain loop over std::function.

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "engine/events/Event.h"

namespace {

struct Sink {
    int64_t Sum = 0;
    void On(int value) { Sum += value; }
};

void BM_EventRaise(benchmark::State& state) {
    Engine::Event<int> event;
    Sink sink;
    for (int64_t i = 0; i < state.range(0); ++i) event.Subscribe(&sink, &Sink::On);
    int value = 0;
    for (auto _ : state) {
        event.Raise(++value);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink.Sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventRaise)->Arg(1)->Arg(10)->Arg(100);

void BM_PlainFunctionLoop(benchmark::State& state) {
    std::vector<std::function<void(int)>> handlers;
    Sink sink;
    for (int64_t i = 0; i < state.range(0); ++i) handlers.emplace_back([&sink](int v) { sink.On(v); });
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (auto& handler : handlers) handler(value);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink.Sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainFunctionLoop)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
