#include "sdk/routines/CobCoroutine.h"

#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "sdk/routines/CoroutineWorker.h"

namespace CobaltCoroutine {

CobCoroutine::CobCoroutine(std::string key, Engine::Routine routine, std::function<void(bool)> callback)
    : Callback(std::move(callback)), Key(std::move(key)), _routine(std::move(routine)) {}

void CobCoroutine::Start() {
    _running = true;
    CoroutineWorker& worker = CoroutineWorker::Instance();
    _host = Engine::Ref<Engine::Component>(&worker);
    worker.StartRoutine(Wrapper(shared_from_this()));
}

void CobCoroutine::Stop() {
    _running = false;
    _stopped = true;
}

Engine::Routine CobCoroutine::Wrapper(std::shared_ptr<CobCoroutine> self) {
    // The wrapped routine takes its first step one frame after the start, never inside it.
    co_yield Engine::Wait::NextFrame();
    std::exception_ptr nestedFailure;
    while (self->_running) {
        // A failure of the routine the wrapped one waited on is rethrown inside it, at its yield.
        if (!self->_routine.MoveNext(std::exchange(nestedFailure, nullptr))) {
            if (std::exception_ptr failure = self->_routine.Failure()) {
                // A failing routine counts as ended, so that its key is released and can be used again.
                self->_failure = failure;
                Engine::Log::Exception("Keyed routine \"" + self->Key +
                                       "\" failed and was ended: " + Engine::DescribeFailure(failure));
            }
            self->_running = false;
            break;
        }
        try {
            co_yield std::move(self->_routine.Current());
        } catch (...) {
            // Thrown here by the scheduler when the nested routine we forwarded failed.
            nestedFailure = std::current_exception();
        }
    }
    if (nestedFailure) {
        // Stopped while waiting on a routine that then failed: the wrapped routine takes no
        // further step, so the failure is only reported.
        Engine::Log::Exception("Keyed routine \"" + self->Key + "\" was stopped; the routine it waited on failed: " +
                               Engine::DescribeFailure(nestedFailure));
    }
    if (self->Callback) self->Callback(self->_stopped);
    self->Finished.Raise(self, self->_stopped);
}

}  // namespace CobaltCoroutine
