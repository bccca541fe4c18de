#include "game/screens/results/KiloFormatter.h"

#include <algorithm>

#include "engine/core/Format.h"

namespace Game::Scripts::Helpers {

namespace {
// num / divisor truncated to tenths, as "0.#" writes it: plain digits (no grouping), the
// decimal only when it is not 0 ("12.3", "10"). Integer arithmetic, so the truncation is exact
// decimal arithmetic with no rounding of a binary value.
std::string Tenths(uint64_t num, uint64_t divisor, const char* suffix) {
    const uint64_t tenths = num / (divisor / 10);
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text + suffix;
}

std::string Format(int64_t num, bool withTera) {
    std::string text;
    if (num >= -9999 && num <= 9999) {
        text = Engine::Format::N0(num);
    } else if (num < -9999) {
        // The absolute value of the smallest value does not fit its type; its magnitude does.
        const uint64_t magnitude = static_cast<uint64_t>(-(num + 1)) + 1;
        if (magnitude <= static_cast<uint64_t>(INT64_MAX))
            return "-" + Format(static_cast<int64_t>(magnitude), withTera);
        text = "-" + Tenths(magnitude, 1'000'000'000'000ull, "T");
    } else {
        const auto value = static_cast<uint64_t>(num);
        if (value < 1'000'000ull)
            text = Tenths(value, 1'000ull, "K");
        else if (value < 1'000'000'000ull)
            text = Tenths(value, 1'000'000ull, "M");
        else if (!withTera || value < 1'000'000'000'000ull)
            text = Tenths(value, 1'000'000'000ull, "B");
        else
            text = Tenths(value, 1'000'000'000'000ull, "T");
    }
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}
}  // namespace

std::string KiloFormatter::KiloFormat(int32_t num) { return Format(num, false); }
std::string KiloFormatter::KiloFormat(int64_t num) { return Format(num, true); }

}  // namespace Game::Scripts::Helpers
