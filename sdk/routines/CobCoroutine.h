#pragma once
// The handle of one keyed routine. Owned by the controller's registry while live and by its
// running wrapper routine until that ends.

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/events/Event.h"
#include "engine/core/Routine.h"

namespace CobaltCoroutine {

class CobCoroutine : public std::enable_shared_from_this<CobCoroutine> {
public:
    CobCoroutine(std::string key, Engine::Routine routine, std::function<void(bool)> callback = {});

    // (handle, isStopped); raised when the wrapper ends.
    Engine::Event<std::shared_ptr<CobCoroutine>, bool> Finished;
    std::function<void(bool)> Callback;
    std::string Key;

    [[nodiscard]] bool Running() const { return _running; }
    [[nodiscard]] bool Stopped() const { return _stopped; }
    // The exception that ended the wrapped routine (its own, or one of a routine it waited on
    // that it did not catch); none when it ended normally or was stopped. Such an end is
    // reported like any other: Callback(false), then Finished.
    [[nodiscard]] std::exception_ptr Failure() const { return _failure; }

    // Marks it running and hands the wrapper to the current runtime's worker, which runs the
    // wrapper's first step (a one-frame wait) at once.
    void Start();
    // The worker it runs on; none before Start and once that worker is gone (with its runtime).
    [[nodiscard]] const Engine::Component* Host() const { return _host.Get(); }
    // Marks it stopped; the registry is not touched. The wrapped routine takes no further
    // step, and the callbacks come at the wrapper's next resumption.
    void Stop();

private:
    static Engine::Routine Wrapper(std::shared_ptr<CobCoroutine> self);

    Engine::Routine _routine;
    Engine::Ref<Engine::Component> _host;
    bool _running = false;
    bool _stopped = false;
    std::exception_ptr _failure;
};

}  // namespace CobaltCoroutine
