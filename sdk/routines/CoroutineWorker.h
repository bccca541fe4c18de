#pragma once
// The scene component on which plain objects' routines run: one per runtime, kept across scene
// changes, gone only with its runtime (which ends the keyed routines it ran).

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/events/Event.h"

namespace CobaltCoroutine {

class CoroutineWorker : public Engine::Component {
public:
    // The current runtime's worker; created on a new "_CoroutineWorker" object kept across
    // scene changes when that runtime has none (yet, or any more).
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
