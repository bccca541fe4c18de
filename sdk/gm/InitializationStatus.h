#pragma once

namespace CobaltGM {

// Where the SDK's initialization stands. The values are fixed (there is no 4).
enum class InitializationStatus {
    Failed = -1,  // the last attempt failed; a retry is scheduled
    NotStarted = 0,
    Initializing = 1,  // an attempt is being started
    RetryingToSolveConnectionProblems = 2,  // an attempt after an earlier failure is in flight
    WaitingToConnectInternet = 3,  // waiting for a network before the first request
    Initialized = 5,  // the tracker accepted us
};

[[nodiscard]] const char* ToString(InitializationStatus status) noexcept;

}  // namespace CobaltGM
