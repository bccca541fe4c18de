// Raising an event with 1, 10 and 100 handlers, against plain loops that call the same kind of
// handler: lambdas against a loop over std::function holding lambdas, member functions against
// a loop over std::function holding member calls and a loop over (object, member pointer) pairs.
// A string event shows that a raise copies nothing.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/events/Event.h"

namespace {

struct Sink {
    int64_t Sum = 0;
    void On(int value) { Sum += value; }
    void OnName(const std::string& name) { Sum += static_cast<int64_t>(name.size()); }
};

void BM_EventRaiseLambda(benchmark::State& state) {
    Engine::Event<int> event;
    Sink sink;
    std::vector<Engine::Subscription> subscriptions;
    for (int64_t i = 0; i < state.range(0); ++i)
        subscriptions.push_back(event.Subscribe([&sink](int v) { sink.On(v); }));
    int value = 0;
    for (auto _ : state) {
        event.Raise(++value);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink.Sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventRaiseLambda)->Arg(1)->Arg(10)->Arg(100);

void BM_PlainFunctionLambda(benchmark::State& state) {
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
BENCHMARK(BM_PlainFunctionLambda)->Arg(1)->Arg(10)->Arg(100);

void BM_EventRaiseMember(benchmark::State& state) {
    Engine::Event<int> event;
    Sink sink;
    std::vector<Engine::Subscription> subscriptions;
    for (int64_t i = 0; i < state.range(0); ++i) subscriptions.push_back(event.Subscribe(&sink, &Sink::On));
    int value = 0;
    for (auto _ : state) {
        event.Raise(++value);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink.Sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventRaiseMember)->Arg(1)->Arg(10)->Arg(100);

// The member pointer is a runtime value here, as it is in the event.
void BM_PlainFunctionMember(benchmark::State& state) {
    std::vector<std::function<void(int)>> handlers;
    Sink sink;
    void (Sink::*method)(int) = &Sink::On;
    benchmark::DoNotOptimize(method);
    for (int64_t i = 0; i < state.range(0); ++i) handlers.emplace_back(std::bind_front(method, &sink));
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (auto& handler : handlers) handler(value);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink.Sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainFunctionMember)->Arg(1)->Arg(10)->Arg(100);

void BM_PlainFunctionMemberPairs(benchmark::State& state) {
    std::vector<std::pair<Sink*, void (Sink::*)(int)>> handlers;
    Sink sink;
    void (Sink::*method)(int) = &Sink::On;
    benchmark::DoNotOptimize(method);
    for (int64_t i = 0; i < state.range(0); ++i) handlers.emplace_back(&sink, method);
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (auto& [object, member] : handlers) (object->*member)(value);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink.Sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainFunctionMemberPairs)->Arg(1)->Arg(10)->Arg(100);

// A string longer than the short-string buffer: a copy per handler would allocate.
void BM_EventRaiseString(benchmark::State& state) {
    Engine::Event<std::string> event;
    Sink sink;
    std::vector<Engine::Subscription> subscriptions;
    for (int64_t i = 0; i < state.range(0); ++i) subscriptions.push_back(event.Subscribe(&sink, &Sink::OnName));
    const std::string name = "AttackAnimationFinishedEvent";
    for (auto _ : state) {
        event.Raise(name);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink.Sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventRaiseString)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
