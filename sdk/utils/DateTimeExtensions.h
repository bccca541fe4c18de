#pragma once
// Unix time to the engine's date-time ticks (100 ns since 0001-01-01, UTC here).

#include <cstdint>

namespace CobaltUtils {

class DateTimeExtensions {
public:
    // 1970-01-01 00:00:00 plus `seconds`; the minimum date-time for 0 or less.
    [[nodiscard]] static int64_t FromUnixTimestamp(int32_t seconds) noexcept;
    // 1970-01-01 00:00:00 plus `milliseconds` (the tracker's clock); the minimum date-time for 0
    // or less, the maximum for an instant past year 9999.
    [[nodiscard]] static int64_t FromUnixTimestamp(int64_t milliseconds) noexcept;
};

}  // namespace CobaltUtils
