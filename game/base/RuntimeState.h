#pragma once
// Class-level events and values whose state belongs to the current runtime. A class names them
// as it would a static member, and they are used the same way:
//
//   struct LevelEvents { Engine::Event<bool> Completed; };
//   class LevelBehaviour { public: static constexpr Game::RuntimeEvent<&LevelEvents::Completed> Completed{}; };
//   _completed = LevelBehaviour::Completed.Subscribe(this, &Flow::OnLevelCompleted);
//   LevelBehaviour::Completed.Raise(true);
//
// The state (LevelEvents) lives in the runtime's service slots, made on first subscription or
// write and gone with the runtime, so each runtime (a session, a test) sees only its own
// handlers and values and a new one starts from the defaults: nothing needs resetting. A raise
// or read where nothing was made yet allocates nothing and finds no handler or the default.

#include <cstddef>
#include <utility>

#include "engine/core/EngineContext.h"
#include "engine/core/Runtime.h"
#include "engine/events/Event.h"

namespace Game {

namespace Detail {
template <class Member>
struct StateMember;
template <class State, class Value>
struct StateMember<Value State::*> {
    using StateType = State;
    using ValueType = Value;
};

// The current runtime's `State`, made on first use.
template <class State>
State& CurrentState() {
    return Engine::Runtime::Current().Context().Services.Get<State>();
}
// The current runtime's `State` when it was made; none otherwise, also with no runtime.
template <class State>
State* FoundState() {
    return Engine::Runtime::HasCurrent() ? Engine::Runtime::Current().Context().Services.Find<State>() : nullptr;
}
}  // namespace Detail

// An Engine::Event member of a per-runtime state type, used like a static event.
template <auto Member>
class RuntimeEvent {
    using Traits = Detail::StateMember<decltype(Member)>;

public:
    using State = typename Traits::StateType;
    using EventType = typename Traits::ValueType;

    // This runtime's event, made on first use.
    [[nodiscard]] EventType& Get() const { return Detail::CurrentState<State>().*Member; }
    // This runtime's event; none when nothing here has used it yet.
    [[nodiscard]] EventType* Find() const {
        State* state = Detail::FoundState<State>();
        return state ? &(state->*Member) : nullptr;
    }

    template <class... Handler>
    Engine::Subscription Subscribe(Handler&&... handler) const {
        return Get().Subscribe(std::forward<Handler>(handler)...);
    }
    template <class... Handler>
    bool Unsubscribe(Handler&&... handler) const {
        EventType* event = Find();
        return event && event->Unsubscribe(std::forward<Handler>(handler)...);
    }
    template <class... Args>
    void Raise(Args&&... args) const {
        if (EventType* event = Find()) event->Raise(std::forward<Args>(args)...);
    }
    template <class... Args>
    void operator()(Args&&... args) const {
        Raise(std::forward<Args>(args)...);
    }
    [[nodiscard]] size_t HandlerCount() const {
        const EventType* event = Find();
        return event ? event->HandlerCount() : 0;
    }
    [[nodiscard]] bool HasHandlers() const {
        const EventType* event = Find();
        return event && event->HasHandlers();
    }
    void Clear() const {
        if (EventType* event = Find()) event->Clear();
    }
};

// A plain member of a per-runtime state type, read and assigned like a static variable.
template <auto Member>
class RuntimeValue {
    using Traits = Detail::StateMember<decltype(Member)>;

public:
    using State = typename Traits::StateType;
    using ValueType = typename Traits::ValueType;

    // This runtime's value, made on first use.
    [[nodiscard]] ValueType& Get() const { return Detail::CurrentState<State>().*Member; }
    // The value; the state's default while nothing in this runtime has written it.
    [[nodiscard]] ValueType Value() const {
        const State* state = Detail::FoundState<State>();
        return state ? state->*Member : State{}.*Member;
    }
    // Implicit: it reads as the variable it stands for.
    operator ValueType() const { return Value(); }
    const RuntimeValue& operator=(const ValueType& value) const {
        Get() = value;
        return *this;
    }
};

}  // namespace Game
