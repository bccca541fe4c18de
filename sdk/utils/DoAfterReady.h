#pragma once
// "Do after ready": run an action at once when a condition already holds, otherwise once, at
// the first raise of the event that announces it. Every DoAfterInitialized-style operation
// (initialization, activation, connectivity) is built on it:
//
//   void CobFacebookController::DoAfterActivated(std::function<void()> action) {
//       // Runs even if the caller is gone by then, as the operation promises.
//       CobaltUtils::DoAfterReady(Activated, _isActivated, std::move(action)).Release();
//   }
//   // Only a raise that reports a connection counts; cancelled if this component goes first:
//   _whenConnected = CobaltUtils::DoAfterReady(StatusChanged, HasConnection, std::move(action),
//                                              [](bool hasConnection) { return hasConnection; });
//
// Each call gets a handler of its own, so deferred actions run in the order they were queued.
// The handler unsubscribes itself before it runs the action: an action that raises the same
// event again (events re-enter) still runs only once.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/events/Event.h"

namespace CobaltUtils {

// Runs `action` now when `ready`; otherwise subscribes a one-shot handler to `becameReady` that
// runs it at the first raise for which `raiseMakesReady` holds, then is gone. `raiseMakesReady`
// takes the event's arguments or none (to read a flag: `[this] { return IsInitialized; }`).
// Returns the waiting handler's subscription, empty when the action ran at once (or there was
// none). Dropping it cancels the action; Release() it to let the action wait on its own.
template <class... Args, class Action, class Test>
Engine::Subscription DoAfterReady(Engine::Event<Args...>& becameReady, bool ready, Action&& action,
                                  Test&& raiseMakesReady) {
    if constexpr (std::is_constructible_v<bool, const std::decay_t<Action>&>) {
        if (!static_cast<bool>(action)) return {};  // an empty std::function: nothing to do
    }
    if (ready) {
        action();
        return {};
    }
    // The handler needs its own id to unsubscribe, which exists only once Subscribe returns.
    auto self = std::make_shared<Engine::SubscriptionId>(0);
    Engine::Subscription subscription = becameReady.Subscribe(
        [&becameReady, self, action = std::decay_t<Action>(std::forward<Action>(action)),
         test = std::decay_t<Test>(std::forward<Test>(raiseMakesReady))](const Args&... args) mutable {
            if constexpr (std::is_invocable_r_v<bool, std::decay_t<Test>&, const Args&...>) {
                if (!test(args...)) return;
            } else {
                if (!test()) return;
            }
            // The event keeps this handler alive until its raise returns, so the captures stay valid.
            becameReady.Unsubscribe(*self);
            action();
        });
    *self = subscription.Id();
    return subscription;
}

// As above, with every raise of `becameReady` counting as ready.
template <class... Args, class Action>
Engine::Subscription DoAfterReady(Engine::Event<Args...>& becameReady, bool ready, Action&& action) {
    return DoAfterReady(becameReady, ready, std::forward<Action>(action), [](const Args&...) { return true; });
}

}  // namespace CobaltUtils
