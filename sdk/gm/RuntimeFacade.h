#pragma once
// The SDK's static facades (CobGm::Initialized, CobGm::PlayerProgress, CobGm::CobGmTrackerUrl,
// CobGmControllerBase::PauseStateChanged, ...) keep the names and the calls the game has always
// used, but what they reach belongs to the current engine runtime: each class keeps its state in
// a struct of its own among the runtime's service slots (Engine::ServiceSlots), made on first use
// and torn down with the runtime, in reverse order of first use, while that runtime is still
// current. A new runtime starts the SDK afresh; nothing needs resetting between runs or tests.
//
//   struct CobGmShared { Engine::Event<> Ready; std::string Url = "https://..."; static CobGmShared& Current(); };
//   class CobGm { public:
//       static constexpr RuntimeEvent<&CobGmShared::Ready> Ready{};   // CobGm::Ready.Subscribe(...)
//       static constexpr RuntimeValue<&CobGmShared::Url> Url{};       // CobGm::Url = "...";
//   };
//
// With no runtime alive there is no SDK state:
// - an event has no handlers, so what only looks at them or takes them away works and finds
//   none: Unsubscribe (false), Clear, HandlerCount (0), HasHandlers (false), Raise (calls nobody);
//   a teardown path may run after the last runtime is gone;
// - everything else (Subscribe, reading or setting a value, any call that reads or makes SDK
//   state) stops the process with a message that names the state and says to construct an
//   Engine::Runtime first: the engine's rule for Time or Input, since a handler or a value kept
//   outside a runtime would belong to nobody, never run and never be torn down.

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/events/Event.h"

namespace CobaltGM {

namespace Detail {
template <class Pointer>
struct MemberOf;
template <class Owner_, class Type_>
struct MemberOf<Type_ Owner_::*> {
    using Owner = Owner_;
    using Type = Type_;
};

// Stops the process, naming `state`, when no engine runtime is alive.
void RequireRuntime(std::string_view state);
[[nodiscard]] bool HasRuntime();
}  // namespace Detail

// A static event whose handlers belong to the current runtime.
template <auto Member>
class RuntimeEvent {
public:
    using State = typename Detail::MemberOf<decltype(Member)>::Owner;
    using EventType = typename Detail::MemberOf<decltype(Member)>::Type;

    // The current runtime's event (for code that takes an Engine::Event&, such as DoAfterReady).
    [[nodiscard]] EventType& Get() const { return State::Current().*Member; }
    operator EventType&() const { return Get(); }  // NOLINT(google-explicit-constructor)

    template <class... Params>
    auto Subscribe(Params&&... params) const {
        return Get().Subscribe(std::forward<Params>(params)...);
    }
    // With no runtime: no handlers (see above).
    template <class... Params>
    bool Unsubscribe(Params&&... params) const {
        return Detail::HasRuntime() && Get().Unsubscribe(std::forward<Params>(params)...);
    }
    template <class... Args>
    void Raise(const Args&... args) const {
        if (Detail::HasRuntime()) Get().Raise(args...);
    }
    [[nodiscard]] size_t HandlerCount() const { return Detail::HasRuntime() ? Get().HandlerCount() : 0; }
    [[nodiscard]] bool HasHandlers() const { return Detail::HasRuntime() && Get().HasHandlers(); }
    void Clear() const {
        if (Detail::HasRuntime()) Get().Clear();
    }
};

// A static value that belongs to the current runtime; it starts as the state struct's member
// initializer says.
template <auto Member>
class RuntimeValue {
public:
    using State = typename Detail::MemberOf<decltype(Member)>::Owner;
    using Type = typename Detail::MemberOf<decltype(Member)>::Type;

    [[nodiscard]] Type& Get() const { return State::Current().*Member; }
    operator Type&() const { return Get(); }  // NOLINT(google-explicit-constructor)

    template <class Value>
    requires std::is_assignable_v<Type&, Value&&>
    const RuntimeValue& operator=(Value&& value) const {
        Get() = std::forward<Value>(value);
        return *this;
    }
    // Pointer-like values (the services CobGm makes) read like the pointer.
    explicit operator bool() const requires std::is_constructible_v<bool, const Type&> {
        return static_cast<bool>(Get());
    }
    auto operator->() const requires requires(Type& value) { value.operator->(); }
    { return Get().operator->(); }
    decltype(auto) operator*() const requires requires(Type& value) { *value; }
    { return *Get(); }
};

}  // namespace CobaltGM
