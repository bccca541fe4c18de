/*
 * Clamps a Unix time to the date-time range and offsets it from the epoch. The argument's type
 * picks the unit: int32_t means seconds, int64_t milliseconds.
 */
#include "sdk/utils/DateTimeExtensions.h"

#include "engine/core/Format.h"

namespace CobaltUtils {

using Engine::DateTime;

int64_t DateTimeExtensions::FromUnixTimestamp(int32_t seconds) noexcept {
    if (seconds <= 0) return DateTime::MinTicks;
    return DateTime::UnixEpochTicks + int64_t{seconds} * DateTime::TicksPerSecond;
}

int64_t DateTimeExtensions::FromUnixTimestamp(int64_t milliseconds) noexcept {
    constexpr int64_t TicksPerMs = DateTime::TicksPerSecond / 1000;
    if (milliseconds <= 0) return DateTime::MinTicks;
    // Dividing the limit, not multiplying the input, keeps the test itself from overflowing.
    if (milliseconds > (DateTime::MaxTicks - DateTime::UnixEpochTicks) / TicksPerMs) return DateTime::MaxTicks;
    return DateTime::UnixEpochTicks + milliseconds * TicksPerMs;
}

}  // namespace CobaltUtils
