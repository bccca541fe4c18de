#pragma once
// One run of a named step of the game ("GameStart", "L001", ...): how long it took in whole
// seconds and how it ended. Stored and sent as {"stepName":"L001","stepCount":1,
// "stepDuration":35,"status":1}; the timer is not stored.

#include <cstdint>
#include <string>

#include "engine/serialize/JsonRecordFields.h"
#include "sdk/gm/Stopwatch.h"

namespace CobaltGM {

class PlayerProgress {
public:
    // A stopped timer (records read back from the store start this way).
    PlayerProgress() = default;
    // Names the step and starts the timer.
    explicit PlayerProgress(std::string stepName);

    std::string stepName;
    int32_t stepCount = 0;  // 0 while running, 1 once finished, summed when merged
    int32_t stepDuration = 0;  // whole seconds banked so far
    int32_t status = 0;  // the final status once finished (1 success, 0 failure)

    // stepName followed by status: "L0011" is level 1 won, "GameStart1" the finished start step.
    [[nodiscard]] std::string Key() const { return stepName + std::to_string(status); }

    void Pause() { _stopwatch.Stop(); }
    void Resume() { _stopwatch.Start(); }
    [[nodiscard]] bool IsTimerRunning() const { return _stopwatch.IsRunning(); }
    // Stops the timer and banks its time into stepDuration, rounded to the nearest second
    // (halves to even); the timer is left at zero, stopped.
    void SaveDuration();
    void Finalize(int32_t targetStatus);

    ENGINE_JSON_RECORD(PlayerProgress, stepName, stepCount, stepDuration, status)

private:
    Stopwatch _stopwatch;
};

}  // namespace CobaltGM
