// Short number forms at every boundary, in both widths.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "game/screens/results/KiloFormatter.h"

using Game::Scripts::Helpers::KiloFormatter;

TEST(KiloFormatterTest, BoundariesOfEachStep) {
    struct Case {
        int32_t Num;
        const char* Text;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1234, "1.234"},
        {9999, "9.999"},  // still grouped digits
        {10000, "10K"},  // the decimal is dropped when it is 0
        {12345, "12.3K"},
        {999999, "999.9K"},  // truncated, not rounded
        {1000000, "1M"},
        {1550000, "1.5M"},
        {999999999, "999.9M"},
        {1000000000, "1B"},
        {2147483647, "2.1B"},
        {-1234, "-1.234"},
        {-9999, "-9.999"},
        {-10000, "-10K"},
        {-12345, "-12.3K"},
        {std::numeric_limits<int32_t>::min(), "-2.1B"},
    };
    for (const Case& c : cases) EXPECT_EQ(KiloFormatter::KiloFormat(c.Num), c.Text) << c.Num;
}

TEST(KiloFormatterTest, SixtyFourBitValuesReachTera) {
    struct Case {
        int64_t Num;
        const char* Text;
    };
    const Case cases[] = {
        {int64_t{150}, "150"},
        {int64_t{999'999'999'999}, "999.9B"},
        {int64_t{1'000'000'000'000}, "1T"},
        {int64_t{2'147'483'647}, "2.1B"},
        {int64_t{1'234'567'000'000'000}, "1234.5T"},  // the suffixed form has no grouping
        {std::numeric_limits<int64_t>::max(), "9223372T"},
        {std::numeric_limits<int64_t>::min(), "-9223372T"},
    };
    for (const Case& c : cases) EXPECT_EQ(KiloFormatter::KiloFormat(c.Num), c.Text) << c.Num;
    // The 32-bit form has no T step: 64-bit values below a trillion read the same in both.
    EXPECT_EQ(KiloFormatter::KiloFormat(int64_t{1'550'000}), KiloFormatter::KiloFormat(int32_t{1'550'000}));
}
