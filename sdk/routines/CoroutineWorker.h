#pragma once
// The never-destroyed scene component on which plain objects' routines run.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/events/Event.h"

namespace CobaltCoroutine {

class CoroutineWorker : public Engine::Component {
public:
    // The single worker; created on a new "_CoroutineWorker" object kept across scene changes
    // when there is none (yet, or any more).
    static CoroutineWorker& Instance();

    // Keys of keyed routines started and not yet finished (for inspection).
    std::vector<std::string> ActiveCoroutines;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    Engine::Subscription _startedSubscription;
    Engine::Subscription _finishedSubscription;
};

}  // namespace CobaltCoroutine
