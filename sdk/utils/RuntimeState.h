#pragma once
// The SDK's state kept by the current runtime. A static facade (a controller's static functions,
// events and callbacks) keeps what it needs in a state type of its own, in the runtime's service
// slots: the state is made on first use, goes with its runtime, and a new runtime starts fresh.
//
//   struct ConnectionState { bool HasConnection = false; ... };         // in the facade's .cpp
//   ConnectionState& state = CobaltUtils::CurrentRuntimeState<ConnectionState>();
//
// Static events and callbacks read like plain static members
// (`InternetConnectionController::StatusChanged.Subscribe(...)`) through RuntimeEvent and
// RuntimeCallback below. Their `Access` is the facade's own small struct, defined in its .cpp,
// with
//   static T& Current();  // the current runtime's, made on first use (needs a live runtime)
//   static T* Find();     // the current runtime's when it lives and was made, else none
// so headers that use these members do not pull in the engine's context.
//
// With no runtime alive, reads answer as a fresh runtime would (no handlers, no callback) and
// removing a handler does nothing; adding one needs a runtime (Engine::Runtime::Current stops the
// process with a message naming the fix).

#include <cstddef>
#include <functional>
#include <utility>

#include "engine/core/ServiceSlots.h"
#include "engine/events/Event.h"

namespace CobaltUtils {

// The current runtime's service slots (needs a live runtime), or none when no runtime lives.
[[nodiscard]] Engine::ServiceSlots& CurrentServices();
[[nodiscard]] Engine::ServiceSlots* FindCurrentServices();

// The current runtime's T, made on first use.
template <class T>
[[nodiscard]] T& CurrentRuntimeState() {
    return CurrentServices().Get<T>();
}
// The current runtime's T when a runtime lives and T was made there; none otherwise (reads that
// must not make the state, or must work with no runtime).
template <class T>
[[nodiscard]] T* FindRuntimeState() {
    Engine::ServiceSlots* services = FindCurrentServices();
    return services ? services->Find<T>() : nullptr;
}

// A static event whose handlers belong to the current runtime. Holds nothing itself, so it is
// declared `static constexpr`.
template <class Access, class... Args>
class RuntimeEvent {
public:
    template <class... Params>
    Engine::Subscription Subscribe(Params&&... params) const {
        return Access::Current().Subscribe(std::forward<Params>(params)...);
    }
    template <class... Params>
    bool Unsubscribe(Params&&... params) const {
        Engine::Event<Args...>* event = Access::Find();
        return event && event->Unsubscribe(std::forward<Params>(params)...);
    }
    void Raise(const Args&... args) const {
        if (Engine::Event<Args...>* event = Access::Find()) event->Raise(args...);
    }
    void operator()(const Args&... args) const { Raise(args...); }
    [[nodiscard]] std::size_t HandlerCount() const {
        const Engine::Event<Args...>* event = Access::Find();
        return event ? event->HandlerCount() : 0;
    }
    [[nodiscard]] bool HasHandlers() const { return HandlerCount() > 0; }
    void Clear() const {
        if (Engine::Event<Args...>* event = Access::Find()) event->Clear();
    }
};

// A static callback (one std::function) that belongs to the current runtime.
template <class Access, class... Args>
class RuntimeCallback {
public:
    const RuntimeCallback& operator=(std::function<void(Args...)> callback) const {
        Access::Current() = std::move(callback);
        return *this;
    }
    [[nodiscard]] explicit operator bool() const {
        const std::function<void(Args...)>* callback = Access::Find();
        return callback && static_cast<bool>(*callback);
    }
    void operator()(Args... args) const {
        if (const std::function<void(Args...)>* callback = Access::Find(); callback && *callback)
            (*callback)(std::forward<Args>(args)...);
    }
};

}  // namespace CobaltUtils
