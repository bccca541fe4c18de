#pragma once
// Static-looking events, values and callbacks whose state belongs to the current runtime. A class
// keeps what one runtime needs in a state struct of its own, among the runtime's service slots
// (ServiceSlots), and names its members as it would static ones:
//
//   class LevelBehaviour {
//       struct Events { Engine::Event<bool> Completed; int Played = 0; };
//   public:
//       static constexpr Engine::RuntimeEvent<&Events::Completed> Completed{};  // Completed.Subscribe(...)
//       static constexpr Engine::RuntimeValue<&Events::Played> Played{};        // Played = 3; int n = Played;
//   };
//   Events& events = Engine::CurrentState<Events>();  // the whole struct, in the class's .cpp
//
// The state is made on first use and goes with its runtime, the last made first, while that
// runtime is still current; a new runtime (a session, a test) starts from the struct's defaults,
// so nothing needs resetting. The facades hold nothing themselves (`static constexpr`), and this
// header does not include the engine's context: a header that declares a facade needs only its
// state struct complete (the member pointer names it).
//
// One rule when no runtime is alive, or the state was never made in the current one:
// - what only looks or takes away does nothing and finds nothing: Raise (calls nobody),
//   Unsubscribe (false), HandlerCount (0), HasHandlers (false), Clear, FindState (none), reading
//   a value (its default; reading never makes the state), testing or calling a callback (unset,
//   calls nobody). A teardown path may run after the last runtime is gone.
// - what makes or changes state (Subscribe, writing a value, Get, CurrentState) makes it in the
//   current runtime; with no runtime alive it stops the process with a message that names what
//   was used and says to construct an Engine::Runtime first: a handler or a value kept outside a
//   runtime would belong to nobody, never run and never be torn down.
// A class's own static functions choose per call: CurrentState where a runtime is needed (the
// device's readings, CobGm::IsInitialized), FindState where a fresh runtime's answer will do
// (InternetConnectionController::HasConnection).
//
// A state struct may name itself for that message (`static constexpr std::string_view StateName
// = "the SDK's CobGm state";`); without a name the message says "its state".

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/ServiceSlots.h"
#include "engine/core/SourceLocation.h"
#include "engine/events/Event.h"

namespace Engine {

// Stops the process: `what` (a call) needs a runtime, `state` belongs to one.
[[noreturn]] void NoRuntime(std::string_view what, std::string_view state) noexcept;

namespace Detail {
// The current runtime's slots; none when no runtime is alive.
[[nodiscard]] ServiceSlots* FindCurrentServices() noexcept;

template <class T>
constexpr std::string_view StateName() {
    if constexpr (requires { std::string_view(T::StateName); })
        return T::StateName;
    else
        return "its state";
}

template <class Pointer>
struct MemberOf;
template <class Owner_, class Type_>
struct MemberOf<Type_ Owner_::*> {
    using Owner = Owner_;
    using Type = Type_;
};

// T's state in the current runtime, made on first use; with no runtime, stops naming `what`.
template <class T>
[[nodiscard]] T& MakeState(std::string_view what) {
    ServiceSlots* services = FindCurrentServices();
    if (!services) NoRuntime(what, StateName<T>());
    return services->Get<T>();
}
}  // namespace Detail

// T's state in the current runtime, made on first use; stops naming the caller with no runtime.
template <class T>
[[nodiscard]] T& CurrentState(SourceLocation where = SourceLocation::current()) {
    return Detail::MakeState<T>(where.function_name());
}

// T's state in the current runtime when it was made there; none otherwise, also with no runtime.
template <class T>
[[nodiscard]] T* FindState() noexcept {
    ServiceSlots* services = Detail::FindCurrentServices();
    return services ? services->Find<T>() : nullptr;
}

namespace Detail {
// What every facade shares: the member of the current runtime's state it stands for.
template <auto Member>
class StateMember {
public:
    using State = typename MemberOf<decltype(Member)>::Owner;
    using Type = typename MemberOf<decltype(Member)>::Type;

    // This runtime's member, made on first use.
    [[nodiscard]] Type& Get(SourceLocation where = SourceLocation::current()) const {
        return CurrentState<State>(where).*Member;
    }
    // This runtime's member; none when nothing here has made the state, also with no runtime.
    [[nodiscard]] Type* Find() const noexcept {
        State* state = FindState<State>();
        return state ? &(state->*Member) : nullptr;
    }

protected:
    // For the facades' own calls: `what` is their signature, which names the member on every
    // compiler (a source location names only the function on some).
    [[nodiscard]] Type& Make(std::string_view what) const { return MakeState<State>(what).*Member; }
};
}  // namespace Detail

// An Engine::Event member of a state struct, used like a static event.
template <auto Member>
class RuntimeEvent : public Detail::StateMember<Member> {
public:
    using EventType = typename Detail::StateMember<Member>::Type;

    // For code that takes an Engine::Event& (made on first use).
    operator EventType&() const { return this->Make(__PRETTY_FUNCTION__); }  // NOLINT(google-explicit-constructor)

    template <class... Handler>
    Subscription Subscribe(Handler&&... handler) const {
        return this->Make(__PRETTY_FUNCTION__).Subscribe(std::forward<Handler>(handler)...);
    }
    template <class... Handler>
    bool Unsubscribe(Handler&&... handler) const {
        EventType* event = this->Find();
        return event && event->Unsubscribe(std::forward<Handler>(handler)...);
    }
    template <class... Args>
    void Raise(Args&&... args) const {
        if (EventType* event = this->Find()) event->Raise(std::forward<Args>(args)...);
    }
    template <class... Args>
    void operator()(Args&&... args) const {
        Raise(std::forward<Args>(args)...);
    }
    [[nodiscard]] size_t HandlerCount() const {
        const EventType* event = this->Find();
        return event ? event->HandlerCount() : 0;
    }
    [[nodiscard]] bool HasHandlers() const {
        const EventType* event = this->Find();
        return event && event->HasHandlers();
    }
    void Clear() const {
        if (EventType* event = this->Find()) event->Clear();
    }
};

// A plain member of a state struct, read and assigned like a static variable. It starts as the
// struct's member initializer says; Get() gives it for changing in place.
template <auto Member>
class RuntimeValue : public Detail::StateMember<Member> {
public:
    using State = typename Detail::StateMember<Member>::State;
    using Type = typename Detail::StateMember<Member>::Type;

    // The value; the struct's default while nothing in this runtime has made the state.
    [[nodiscard]] const Type& Value() const {
        if (const Type* value = this->Find()) return *value;
        static const Type initial = State{}.*Member;  // never changes
        return initial;
    }
    operator const Type&() const { return Value(); }  // NOLINT(google-explicit-constructor)

    template <class Assigned>
    requires std::is_assignable_v<Type&, Assigned&&>
    const RuntimeValue& operator=(Assigned&& value) const {
        this->Make(__PRETTY_FUNCTION__) = std::forward<Assigned>(value);
        return *this;
    }
    // Pointer-like values (the services a class makes) read like the pointer.
    explicit operator bool() const
        requires(std::is_constructible_v<bool, const Type&> && !std::is_convertible_v<const Type&, bool>) {
        return static_cast<bool>(Value());
    }
    auto operator->() const requires requires(const Type& value) { value.operator->(); }
    { return Value().operator->(); }
    decltype(auto) operator*() const requires requires(const Type& value) { *value; }
    { return *Value(); }
};

// A std::function member of a state struct, set and called like a static callback.
template <auto Member>
class RuntimeCallback : public Detail::StateMember<Member> {
public:
    using Function = typename Detail::StateMember<Member>::Type;

    const RuntimeCallback& operator=(Function callback) const {
        this->Make(__PRETTY_FUNCTION__) = std::move(callback);
        return *this;
    }
    [[nodiscard]] explicit operator bool() const {
        const Function* callback = this->Find();
        return callback && static_cast<bool>(*callback);
    }
    // Calls the callback when one is set; nothing otherwise.
    template <class... Args>
    void operator()(Args&&... args) const {
        if (const Function* callback = this->Find(); callback && *callback) (*callback)(std::forward<Args>(args)...);
    }
};

}  // namespace Engine
