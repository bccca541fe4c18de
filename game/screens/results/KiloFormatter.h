#pragma once
// Short forms of large numbers for scores and coin counts: up to 9,999 the digits with points
// between the thousands ("9.999"), then one truncated decimal with a suffix ("12.3K", "1.5M",
// "2.1B", and "T" for 64-bit values). Negative values get a leading "-".

#include <cstdint>
#include <string>

namespace Game::Scripts::Helpers {

class KiloFormatter {
public:
    static std::string KiloFormat(int32_t num);
    static std::string KiloFormat(int64_t num);
};

}  // namespace Game::Scripts::Helpers
