/*
 * Pins the exact text that numbers and dates turn into, and the tick arithmetic below the dates.
 * Most tests walk a table of values and expected strings, with extra checks for the float and
 * integer overloads, whose rounding or digit count differs from double. Dates are 64-bit tick
 * counts: they are built from civil fields, formatted, parsed back and converted to and from the
 * system clock, with the ends of the range tested at each stage.
 */
#include "engine/core/Format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace Engine;

namespace {
constexpr double Inf = std::numeric_limits<double>::infinity();
// std::nan is not declared constexpr, so this one can only be const.
const double NaN = std::nan("");
}  // namespace

TEST(Format, N0GroupsThousandsAndRoundsHalvesAwayFromZero) {
    EXPECT_EQ(Format::N0(0), "0");
    EXPECT_EQ(Format::N0(999), "999");
    EXPECT_EQ(Format::N0(1000), "1,000");
    EXPECT_EQ(Format::N0(1234567), "1,234,567");
    EXPECT_EQ(Format::N0(-1234), "-1,234");
    EXPECT_EQ(Format::N0(-100000), "-100,000");
    // The magnitude of this value is one more than int64_t can hold, so code that negates first
    // and then groups the digits would overflow.
    EXPECT_EQ(Format::N0(std::numeric_limits<int64_t>::min()), "-9,223,372,036,854,775,808");

    struct Case {
        double Value;
        const char* Text;
    };
    // Halves go away from zero, so 2.5 gives 3 where rounding to even would give 2.
    // 0.49999999999999994 is the largest double below a half: adding 0.5 to it yields exactly 1,
    // so a floor(x + 0.5) shortcut would print 1 here. 999.5 gains both a digit and a separator by
    // rounding, and 1e21 is too large to pass through a 64-bit integer.
    const Case cases[] = {
        {2.5, "3"},
        {-2.5, "-3"},
        {0.5, "1"},
        {1.5, "2"},
        {2.4999, "2"},
        {999.5, "1,000"},
        {1234567.5, "1,234,568"},
        {0.49999999999999994, "0"},
        {-0.4, "-0"},  // a negative float keeps its sign, as the platform form does
        {1e21, "1,000,000,000,000,000,000,000"},
        {NaN, "NaN"},
        {Inf, "Infinity"},
        {-Inf, "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format::N0(c.Value), c.Text) << c.Value;
    EXPECT_EQ(Format::N0(2.5f), "3");
    EXPECT_EQ(Format::N0(-1234.4f), "-1,234");
}

TEST(Format, FixedAndDecimalsFollowTheCustomPatternRounding) {
    struct Case {
        double Value;
        int Decimals;
        const char* Text;
    };
    // Unlike N0, a negative value that rounds to zero loses its sign here: -0.0001 at three
    // decimals is 0.000. No thousands separators appear either, even when rounding carries into a
    // new digit, as 999.9995 does.
    const Case cases[] = {
        {2.5, 3, "2.500"},
        {1.5, 3, "1.500"},
        {0.0, 3, "0.000"},
        {-0.0001, 3, "0.000"},
        {-2.25, 1, "-2.3"},
        {123.456, 0, "123"},
        {999.9995, 3, "1000.000"},
        {1234567.0, 2, "1234567.00"},
        // 15 significant digits first: the nearest double to 1.2345 lies just below it, yet it shows 1.235.
        {-1.2345, 3, "-1.235"},
        {0.0004999, 3, "0.000"},
        {NaN, 3, "NaN"},
        {-Inf, 3, "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format::Fixed(c.Value, c.Decimals), c.Text) << c.Value;

    // Floats see 7 significant digits: 1.0005f is 1.00049996... yet reads as 1.001.
    EXPECT_EQ(Format::Fixed(1.0005f, 3), "1.001");
    EXPECT_EQ(Format::Fixed(0.0005f, 3), "0.001");
    EXPECT_EQ(Format::Fixed(0.1f, 3), "0.100");
    EXPECT_EQ(Format::Fixed(7, 3), "7.000");

    // "{0:0.#}": at most one decimal, dropped when zero.
    EXPECT_EQ(Format::Decimals(12.3, 0, 1), "12.3");
    EXPECT_EQ(Format::Decimals(10.0, 0, 1), "10");
    EXPECT_EQ(Format::Decimals(999.9, 0, 1), "999.9");
    EXPECT_EQ(Format::Decimals(1.55, 0, 1), "1.6");
    EXPECT_EQ(Format::Decimals(0.04, 0, 1), "0");
    // The second argument is the least number of decimals and the third the most: 2.5 needs one,
    // is padded to the required two and gets none of the optional rest.
    EXPECT_EQ(Format::Decimals(2.5f, 2, 4), "2.50");
}

TEST(Format, GeneralIsTheShortestRoundTripInvariantForm) {
    struct Case {
        double Value;
        const char* Text;
    };
    // Plain digits reach up to 1e14 and down to 0.0001; 1e15 and 0.00001 switch to an exponent
    // with a sign and at least two digits. The sum 0.1 + 0.2 needs 17 digits to read back as the
    // same double, so all of them are shown.
    const Case cases[] = {
        {2.5, "2.5"},
        {0.0, "0"},
        {-0.0, "-0"},
        {-60.0, "-60"},
        {123.456, "123.456"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e14, "100000000000000"},
        {1e15, "1E+15"},
        {1e21, "1E+21"},
        {123456789012345680.0, "1.2345678901234568E+17"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-0.000123, "-0.000123"},
        {1.5e-300, "1.5E-300"},
        {DBL_MAX, "1.7976931348623157E+308"},
        {NaN, "NaN"},
        {Inf, "Infinity"},
        {-Inf, "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format::General(c.Value), c.Text) << c.Value;

    struct FloatCase {
        float Value;
        const char* Text;
    };
    // A float is shortened at its own precision: widened to double first, 0.1f would show as
    // 0.10000000149011612. The switch to an exponent also comes earlier, at 1e7, yet 16777216
    // stays plain because it needs all eight of its digits.
    const FloatCase floatCases[] = {
        {0.1f, "0.1"},   {1.5f, "1.5"},    {1234567.0f, "1234567"},    {16777216.0f, "16777216"},
        {1e7f, "1E+07"}, {1e-5f, "1E-05"}, {FLT_MAX, "3.4028235E+38"},
    };
    for (const FloatCase& c : floatCases) EXPECT_EQ(Format::General(c.Value), c.Text) << c.Value;
    EXPECT_EQ(Format::General(-42), "-42");
    EXPECT_EQ(Format::General(int64_t{10000000000}), "10000000000");
}

TEST(Format, DatesFromTicks) {
    struct Case {
        int64_t Ticks;
        const char* General;
        const char* LongEnGb;
    };
    // Besides both ends of the range, the rows cover the century rule: 1900 is no leap year, so 1
    // March follows 28 February, while 2000 is one and has a 29th.
    const Case cases[] = {
        {639336099090000000, "12/23/2026 08:05:09", "23 December 2026"},
        {DateTime::MinTicks, "01/01/0001 00:00:00", "1 January 0001"},
        {DateTime::MaxTicks, "12/31/9999 23:59:59", "31 December 9999"},
        {DateTime::FromCivil(2024, 2, 29, 23, 59, 59), "02/29/2024 23:59:59", "29 February 2024"},
        {DateTime::FromCivil(1900, 3, 1), "03/01/1900 00:00:00", "1 March 1900"},
        {DateTime::FromCivil(2000, 2, 29, 12), "02/29/2000 12:00:00", "29 February 2000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format::GeneralDateTime(c.Ticks), c.General);
        EXPECT_EQ(Format::LongDateEnGb(c.Ticks), c.LongEnGb);
        // The long form reads back as midnight of the same day.
        EXPECT_EQ(Format::ParseDate(c.LongEnGb), c.Ticks - c.Ticks % DateTime::TicksPerDay) << c.LongEnGb;
    }
    EXPECT_EQ(DateTime::FromCivil(2026, 12, 23, 8, 5, 9), 639336099090000000);
    EXPECT_EQ(DateTime::FromCivil(1970, 1, 1), DateTime::UnixEpochTicks);
    // Impossible dates give -1 instead of rolling over to 1 March 2023 or to a year past 9999.
    EXPECT_EQ(DateTime::FromCivil(2023, 2, 29), -1);
    EXPECT_EQ(DateTime::FromCivil(10000, 1, 1), -1);
    const CivilTime late = DateTime::ToCivil(DateTime::MaxTicks);
    // A tick is 100 ns, so a second has 10,000,000 of them and the last valid moment lies
    // 9,999,999 ticks into its second.
    EXPECT_EQ(late.SubSecondTicks, 9999999);
}

TEST(Format, ParseDateReadsTheInvariantFormsOnly) {
    const int64_t day = DateTime::FromCivil(2024, 12, 17);
    // Letter case and extra spaces do not matter, and month and weekday names may be long or
    // short. The slashed form is month first, which is why 17/12/2024 is refused further down.
    for (const char* text : {"17 December 2024", " 17 december 2024 ", "17 Dec 2024", "Tuesday, 17 December 2024",
                             "Tue 17 DECEMBER 2024", "2024-12-17", "12/17/2024", "17  December  2024"}) {
        EXPECT_EQ(Format::ParseDate(text), day) << text;
    }
    EXPECT_EQ(Format::ParseDate("1 March 1900"), DateTime::FromCivil(1900, 3, 1));
    // A refused text gives nullopt, never a nearby date. The day must exist in its month, it must
    // come before a month name, and nothing may follow the year, not even a time.
    for (const char* text : {"", "   ", "29 February 2023", "32 December 2024", "17 Decembre 2024", "17 December",
                             "December 17 2024", "17 December 2024 10:00", "Someday, 17 December 2024", "17/12/2024",
                             "2024-12-17x", "17 December 12024", "-1 December 2024"}) {
        EXPECT_EQ(Format::ParseDate(text), std::nullopt) << text;
    }
}

TEST(Format, SystemClockConversionsClampInsteadOfWrapping) {
    using namespace std::chrono;
    using TimePoint = system_clock::time_point;
    EXPECT_EQ(DateTime::FromSystemClock(TimePoint{}), DateTime::UnixEpochTicks);
    // Before 1970 floors to the earlier tick.
    EXPECT_EQ(DateTime::FromSystemClock(TimePoint{} - nanoseconds(1)), DateTime::UnixEpochTicks - 1);
    // The extra 0.1234567 s makes the round trip prove that single ticks survive; the texts
    // checked below leave the fraction out.
    const int64_t ticks = DateTime::FromCivil(2026, 12, 23, 8, 5, 9) + 1234567;
    EXPECT_EQ(DateTime::FromSystemClock(DateTime::ToSystemClock(ticks)), ticks);
    EXPECT_EQ(Format::GeneralDateTime(DateTime::ToSystemClock(ticks)), "12/23/2026 08:05:09");
    EXPECT_EQ(Format::LongDateEnGb(DateTime::ToSystemClock(ticks)), "23 December 2026");
    // Year 1 and year 9999 lie outside what system_clock holds in nanoseconds.
    EXPECT_EQ(DateTime::ToSystemClock(DateTime::MinTicks), TimePoint::min());
    EXPECT_EQ(DateTime::ToSystemClock(DateTime::MaxTicks), TimePoint::max());
    // Even the extreme time points must land on ticks that the date functions accept.
    EXPECT_TRUE(DateTime::IsValidTicks(DateTime::FromSystemClock(TimePoint::min())));
    EXPECT_TRUE(DateTime::IsValidTicks(DateTime::FromSystemClock(TimePoint::max())));
    // Just a lower bound, so the result does not depend on the day the test runs.
    EXPECT_GT(DateTime::Now(), DateTime::FromCivil(2024, 1, 1));
}
