#include "sdk/gm/PlayerProgress.h"

#include <cmath>
#include <utility>

namespace CobaltGM {

PlayerProgress::PlayerProgress(std::string name) : stepName(std::move(name)) { _stopwatch.Start(); }

void PlayerProgress::SaveDuration() {
    _stopwatch.Stop();
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    stepDuration += static_cast<int32_t>(std::nearbyint(_stopwatch.Elapsed()));
    _stopwatch.Reset();
}

void PlayerProgress::Finalize(int32_t targetStatus) {
    stepCount = 1;
    status = targetStatus;
    SaveDuration();
}

}  // namespace CobaltGM
