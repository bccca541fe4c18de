#pragma once
// Text forms of numbers and dates, fixed to the invariant culture (and the "en-GB" long date)
// so the same value prints the same on every device.
//
// Numbers. Every form prints NaN as "NaN" and the infinities as "Infinity" and "-Infinity".
// - N0: thousands grouped with commas, no decimals; 1234567 -> "1,234,567". Floats round to the
//   nearest integer from their exact binary value, exact halves away from zero (2.5 -> "3",
//   -2.5 -> "-3"). A negative float that rounds to zero keeps its sign ("-0"), as the platform
//   number formatting does.
// - Fixed(value, 3): the composite "{0:0.000}" form: at least one integer digit and exactly three
//   decimals, no grouping; 2.5 -> "2.500". Decimals(value, 0, 1) is the "{0:0.#}" form: up to one
//   decimal, trailing zeros dropped. Both first reduce a double to 15 and a float to 7
//   significant digits (what a custom pattern sees), then round halves away from zero; so
//   1.0005f shows as "1.001", as users expect. A result that is zero prints without a sign.
// - General: the invariant "G" form, the shortest text that reads back as the same value.
//   With that shortest digit string d1..dn and the decimal exponent s (value = 0.d1..dn x 10^s),
//   scientific form is used when s > max(n, P) or s < -3, where P is 15 for double and 7 for
//   float; it reads d1[.d2..dn]E+XX with at least two exponent digits. Otherwise plain digits.
//   So 2.5 -> "2.5", 1e15 -> "1E+15", 1e14 -> "100000000000000", 0.0001 -> "0.0001",
//   0.00001 -> "1E-05", -0.0 -> "-0". Integers print as plain decimal.
//
// Dates are 100 ns tick counts since 0001-01-01 00:00:00 (proleptic Gregorian, no time zone).

#include <chrono>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Engine {

struct CivilTime {
    int Year = 1, Month = 1, Day = 1;  // month 1..12, day 1..31
    int Hour = 0, Minute = 0, Second = 0;  // 24-hour clock
    int64_t SubSecondTicks = 0;  // 0..9'999'999
    int DayOfWeek = 1;  // 0 = Sunday .. 6 = Saturday
};

struct DateTime {
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerDay = 86'400 * TicksPerSecond;
    static constexpr int64_t MinTicks = 0;  // 0001-01-01 00:00:00
    static constexpr int64_t MaxTicks = 3155378975999999999;  // 9999-12-31 23:59:59.9999999
    static constexpr int64_t UnixEpochTicks = 621355968000000000;  // 1970-01-01 00:00:00

    static constexpr bool IsValidTicks(int64_t ticks) { return ticks >= MinTicks && ticks <= MaxTicks; }

    // system_clock counts from 1970 in UTC; the result is clamped to [MinTicks, MaxTicks].
    static int64_t FromSystemClock(std::chrono::system_clock::time_point time) noexcept;
    // system_clock spans only about 1678..2262 here (nanoseconds in 64 bits): ticks beyond
    // that give its min() or max() instead of wrapping round.
    static std::chrono::system_clock::time_point ToSystemClock(int64_t ticks) noexcept;
    static int64_t Now() noexcept { return FromSystemClock(std::chrono::system_clock::now()); }

    // Ticks of a calendar date and time; fields out of range are a caller error and give -1.
    static int64_t FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) noexcept;
    // Calendar fields of ticks, clamped to [MinTicks, MaxTicks] first.
    static CivilTime ToCivil(int64_t ticks) noexcept;
};

namespace Format {

namespace Detail {
std::string N0Integer(int64_t value);
std::string FixedInteger(int64_t value, int decimals);
std::string GeneralInteger(int64_t value);
}  // namespace Detail

std::string N0(double value);
std::string N0(float value);
template <std::integral T>
std::string N0(T value) {
    static_assert(sizeof(T) < 8 || std::is_signed_v<T>, "64-bit unsigned values do not fit the formatter");
    return Detail::N0Integer(static_cast<int64_t>(value));
}

// decimals >= 0; the composite "{0:0.000}" form is Fixed(value, 3).
std::string Fixed(double value, int decimals);
std::string Fixed(float value, int decimals);
template <std::integral T>
std::string Fixed(T value, int decimals) {
    static_assert(sizeof(T) < 8 || std::is_signed_v<T>, "64-bit unsigned values do not fit the formatter");
    return Detail::FixedInteger(static_cast<int64_t>(value), decimals);
}

// Between minDecimals and maxDecimals decimals, trailing zeros dropped: "{0:0.#}" is (0, 1).
std::string Decimals(double value, int minDecimals, int maxDecimals);
std::string Decimals(float value, int minDecimals, int maxDecimals);

std::string General(double value);
std::string General(float value);
template <std::integral T>
std::string General(T value) {
    static_assert(sizeof(T) < 8 || std::is_signed_v<T>, "64-bit unsigned values do not fit the formatter");
    return Detail::GeneralInteger(static_cast<int64_t>(value));
}

// The invariant general date-time form "MM/dd/yyyy HH:mm:ss", e.g. "12/23/2026 08:05:09".
std::string GeneralDateTime(int64_t ticks);
std::string GeneralDateTime(std::chrono::system_clock::time_point time);
// The "en-GB" long date "d MMMM yyyy": day, month name, year, no weekday and no time of day,
// e.g. "23 December 2026". The SDK stores dates in this form.
std::string LongDateEnGb(int64_t ticks);
std::string LongDateEnGb(std::chrono::system_clock::time_point time);
// Reads a date written without a culture of its own, as the invariant culture reads it: the
// long form "23 December 2026" (full or three-letter month names in any case, an optional
// leading weekday and comma, "Wednesday, 23 December 2026"), "2026-12-23" and "12/23/2026".
// Surrounding spaces are allowed. Midnight of that day; none for any other text and for days
// the calendar lacks ("29 February 2023").
std::optional<int64_t> ParseDate(std::string_view text) noexcept;

}  // namespace Format
}  // namespace Engine
