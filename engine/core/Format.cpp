/*
 * Turns tick counts into calendar fields, dates into text and back, and numbers into text that
 * does not depend on the device's locale. Date work goes through day counts: FromCivil and ToCivil
 * are inverses, the formatters start from ToCivil, and ParseDate ends in FromCivil, which rejects
 * impossible days. Rounded and general forms of floating-point numbers first become a string of
 * decimal digits with a scale, which is then rounded and laid out. N0 instead rounds from the
 * exact binary value. The functions share only constant tables, so calls may come in any order.
 */
#include "engine/core/Format.h"
#include "engine/core/Compat.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace Engine {

// ---- Dates --------------------------------------------------------------------------------

namespace {
// Day counts relative to 1970-01-01 (Howard Hinnant's civil calendar algorithms).
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March here, so a leap day is the last day of its year and needs no
    // special case. January and February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // Integer division truncates towards zero, so negative years are shifted by 399 to get the
    // floor. That keeps yoe within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // March is month 0, and (153 * m + 2) / 5 gives the days before each month. For 1970-01-01, y
    // is 1969, era 4, yoe 369, doy 306 and doe 135080, so the result is 584388 + 135080 - 719468 =
    // 0.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
constexpr int64_t DaysFromYearOne = -DaysFromCivil(1, 1, 1);  // 719162
// The tick constants in the header are written by hand. These checks stop the build if they and
// the calendar arithmetic disagree.
static_assert(DaysFromYearOne * DateTime::TicksPerDay == DateTime::UnixEpochTicks);
static_assert((DaysFromCivil(10000, 1, 1) + DaysFromYearOne) * DateTime::TicksPerDay - 1 == DateTime::MaxTicks);

constexpr bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
constexpr int DaysInMonth(int y, int m) {
    constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[static_cast<size_t>(m - 1)];
}

constexpr std::array<const char*, 7> DayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> MonthNames{"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
}  // namespace

int64_t DateTime::FromSystemClock(std::chrono::system_clock::time_point time) noexcept {
    using namespace std::chrono;
    // Floor to whole ticks so times before 1970 do not round towards the epoch.
    const auto ticks = floor<duration<int64_t, std::ratio<1, TicksPerSecond>>>(time.time_since_epoch()).count();
    // The limits are compared before the epoch is added, so the sum below stays within
    // MinTicks..MaxTicks and cannot overflow.
    if (ticks > MaxTicks - UnixEpochTicks) return MaxTicks;
    if (ticks < MinTicks - UnixEpochTicks) return MinTicks;
    return ticks + UnixEpochTicks;
}

std::chrono::system_clock::time_point DateTime::ToSystemClock(int64_t ticks) noexcept {
    using namespace std::chrono;
    using Tick = duration<int64_t, std::ratio<1, TicksPerSecond>>;
    using TimePoint = system_clock::time_point;
    // Clamping comes before the subtraction, so that extreme tick values cannot overflow it.
    const int64_t sinceEpoch = std::clamp(ticks, MinTicks, MaxTicks) - UnixEpochTicks;
    // The clock's own range, in ticks (rounded inwards so the cast below cannot overflow).
    const int64_t lowest = ceil<Tick>(TimePoint::min().time_since_epoch()).count();
    const int64_t highest = floor<Tick>(TimePoint::max().time_since_epoch()).count();
    if (sinceEpoch <= lowest) return TimePoint::min();
    if (sinceEpoch >= highest) return TimePoint::max();
    return TimePoint(duration_cast<TimePoint::duration>(Tick(sinceEpoch)));
}

int64_t DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second) noexcept {
    // The order matters: DaysInMonth indexes a table by month, so the month has to be checked
    // before the day. The result -1 cannot be mistaken for a date because MinTicks is 0.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return -1;
    const int64_t days = DaysFromCivil(year, month, day) + DaysFromYearOne;
    return days * TicksPerDay + (int64_t{hour} * 3600 + int64_t{minute} * 60 + second) * TicksPerSecond;
}

CivilTime DateTime::ToCivil(int64_t ticks) noexcept {
    // After the clamp, ticks is not negative, so the divisions and remainders below round down as
    // the calendar arithmetic needs.
    ticks = std::clamp(ticks, MinTicks, MaxTicks);
    const int64_t days = ticks / TicksPerDay;
    int64_t rest = ticks % TicksPerDay;
    CivilTime c;
    // 0001-01-01 was a Monday.
    c.DayOfWeek = static_cast<int>((days + 1) % 7);
    // Undoes DaysFromCivil, with z counting days from 0000-03-01. For ticks 0, z is 306, yoe 0,
    // doy 306 and mp 10, which gives day 1, month 1 and, after the January correction, year 1.
    const int64_t z = days - DaysFromYearOne + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days gathered within the 400-year era before dividing by 365. Without
    // this the last days of some years would fall into the next one.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    c.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // The year began in March, so January and February move on to the next calendar year. Month
    // must therefore be set before this line.
    c.Year = static_cast<int>(yoe + era * 400 + (c.Month <= 2 ? 1 : 0));
    c.Hour = static_cast<int>(rest / (3600 * TicksPerSecond));
    rest %= 3600 * TicksPerSecond;
    c.Minute = static_cast<int>(rest / (60 * TicksPerSecond));
    rest %= 60 * TicksPerSecond;
    c.Second = static_cast<int>(rest / TicksPerSecond);
    c.SubSecondTicks = rest % TicksPerSecond;
    return c;
}

namespace Format {

std::string GeneralDateTime(int64_t ticks) {
    const CivilTime c = DateTime::ToCivil(ticks);
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", c.Month, c.Day, c.Year, c.Hour, c.Minute, c.Second);
}
std::string GeneralDateTime(std::chrono::system_clock::time_point time) {
    return GeneralDateTime(DateTime::FromSystemClock(time));
}

std::string LongDateEnGb(int64_t ticks) {
    const CivilTime c = DateTime::ToCivil(ticks);
    return fmt::format("{} {} {:04}", c.Day, MonthNames[static_cast<size_t>(c.Month - 1)], c.Year);
}
std::string LongDateEnGb(std::chrono::system_clock::time_point time) {
    return LongDateEnGb(DateTime::FromSystemClock(time));
}

namespace {
bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the comparison does not change with the locale.
        const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}
// A month by its full or three-letter English name; 0 when it is none.
int MonthFromName(std::string_view name) noexcept {
    // An empty name matches nothing because the sizes differ, so a missing month word also ends as
    // 0.
    for (size_t i = 0; i < MonthNames.size(); ++i) {
        const std::string_view full = MonthNames[i];
        if (EqualsIgnoringCase(name, full) || EqualsIgnoringCase(name, full.substr(0, 3)))
            return static_cast<int>(i) + 1;
    }
    return 0;
}
bool IsDayName(std::string_view name) noexcept {
    for (const std::string_view day : DayNames)
        if (EqualsIgnoringCase(name, day) || EqualsIgnoringCase(name, day.substr(0, 3))) return true;
    return false;
}
// A run of 1..maxDigits digits at the front of `text`, consumed.
std::optional<int> TakeNumber(std::string_view& text, size_t maxDigits) noexcept {
    size_t n = 0;
    while (n < text.size() && n < maxDigits && text[n] >= '0' && text[n] <= '9') ++n;
    // A run longer than maxDigits is refused rather than split: "12345" with a limit of 4 gives
    // none, not 1234 with a 5 left over. The text is left unchanged on failure.
    if (n == 0 || (n < text.size() && text[n] >= '0' && text[n] <= '9')) return std::nullopt;
    int value = 0;
    // The result needs no check: the characters are known to be digits, and callers ask for at
    // most four, which fits an int.
    std::from_chars(text.data(), text.data() + n, value);
    text.remove_prefix(n);
    return value;
}
std::string_view TakeWord(std::string_view& text) noexcept {
    size_t n = 0;
    while (n < text.size() && ((text[n] >= 'a' && text[n] <= 'z') || (text[n] >= 'A' && text[n] <= 'Z'))) ++n;
    const std::string_view word = text.substr(0, n);
    text.remove_prefix(n);
    return word;
}
bool TakeChar(std::string_view& text, char ch) noexcept {
    // Nothing is consumed on a mismatch, so ParseDate can try '-' and then '/' at the same place.
    if (text.empty() || text.front() != ch) return false;
    text.remove_prefix(1);
    return true;
}
void SkipSpaces(std::string_view& text) noexcept {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}
std::optional<int64_t> Midnight(int year, int month, int day) noexcept {
    const int64_t ticks = DateTime::FromCivil(year, month, day);
    if (ticks < 0) return std::nullopt;
    return ticks;
}
}  // namespace

std::optional<int64_t> ParseDate(std::string_view text) noexcept {
    SkipSpaces(text);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    if (text.front() >= '0' && text.front() <= '9') {
        // Works on a copy. If neither '-' nor '/' follows the first number, text is still whole
        // and the day is read again below, as for "23 December 2026".
        std::string_view rest = text;
        const auto first = TakeNumber(rest, 4);
        if (!first) return std::nullopt;
        if (TakeChar(rest, '-')) {  // yyyy-MM-dd
            // Digit counts are upper limits, so "2026-1-5" is read as well. Ranges are left to
            // FromCivil, through Midnight.
            const auto month = TakeNumber(rest, 2);
            if (!month || !TakeChar(rest, '-')) return std::nullopt;
            const auto day = TakeNumber(rest, 2);
            if (!day || !rest.empty()) return std::nullopt;
            return Midnight(*first, *month, *day);
        }
        if (TakeChar(rest, '/')) {  // MM/dd/yyyy
            const auto day = TakeNumber(rest, 2);
            if (!day || !TakeChar(rest, '/')) return std::nullopt;
            const auto year = TakeNumber(rest, 4);
            if (!year || !rest.empty()) return std::nullopt;
            return Midnight(*year, *first, *day);
        }
    } else {  // "Wednesday, " before the day
        const std::string_view weekday = TakeWord(text);
        if (!IsDayName(weekday)) return std::nullopt;
        // The result is ignored because the comma is optional.
        TakeChar(text, ',');
        SkipSpaces(text);
    }
    const auto day = TakeNumber(text, 2);
    // One space is required after the day and after the month, and further ones are skipped.
    if (!day || !TakeChar(text, ' ')) return std::nullopt;
    SkipSpaces(text);
    const int month = MonthFromName(TakeWord(text));
    if (month == 0 || !TakeChar(text, ' ')) return std::nullopt;
    SkipSpaces(text);
    const auto year = TakeNumber(text, 4);
    if (!year || !text.empty()) return std::nullopt;
    return Midnight(*year, month, *day);
}

// ---- Numbers ------------------------------------------------------------------------------

namespace {

// Null means the value is finite. Callers test this first, so the digit code below them does not
// meet NaN or an infinity.
const char* NonFinite(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return nullptr;
}

// A decimal digit string: value = 0.d1 d2 ... dn x 10^Scale; no leading or trailing zeros;
// empty for zero.
struct DecimalDigits {
    std::string Digits;
    // The place of the decimal point relative to the first digit: 123.45 is "12345" with scale 3,
    // and 0.05 is "5" with scale -1.
    int Scale = 0;
};

// Reads the "d.ddde+XX" text of std::to_chars in scientific form.
DecimalDigits FromScientific(const char* begin, const char* end) {
    DecimalDigits d;
    const char* e = std::find(begin, end, 'e');
    for (const char* p = begin; p < e; ++p)
        if (*p != '.') d.Digits.push_back(*p);
    int exponent = 0;
    const char* expBegin = e + 1;
    // std::from_chars accepts a minus sign but not a plus, so the plus is stepped over.
    if (expBegin < end && *expBegin == '+') ++expBegin;
    std::from_chars(expBegin, end, exponent);
    const size_t last = d.Digits.find_last_not_of('0');
    if (last == std::string::npos) return {};
    d.Digits.resize(last + 1);
    // The text has one digit before its point and this form has none, hence the extra one:
    // "1.5e+03" becomes "15" with scale 4.
    d.Scale = exponent + 1;
    return d;
}

// The type is kept as a template parameter because the shortest digits of a float are fewer than
// those of the same value held as a double.
template <typename Float>
DecimalDigits Shortest(Float absValue) {
    if (absValue == 0) return {};
    std::array<char, 64> buffer{};
    const auto result = ToCharsScientific(buffer.data(), buffer.data() + buffer.size(), absValue);
    return FromScientific(buffer.data(), result.ptr);
}

DecimalDigits Significant(double absValue, int significant) {
    if (absValue == 0) return {};
    std::array<char, 64> buffer{};
    // In scientific form the precision counts only the digits after the point, so one is taken off
    // for the leading digit.
    const auto result =
        ToChars(buffer.data(), buffer.data() + buffer.size(), absValue, std::chars_format::scientific, significant - 1);
    return FromScientific(buffer.data(), result.ptr);
}

// Keeps `decimals` digits after the point, rounding half away from zero on the digit string.
void RoundDecimals(DecimalDigits& d, int decimals) {
    // The number of leading digits that survive. For 1.0005 at 3 decimals, "10005" has scale 1, so
    // 4 are kept; the next digit is 5 and "1000" becomes "1001".
    const int keep = d.Scale + decimals;
    if (keep >= static_cast<int>(d.Digits.size())) return;
    // The value is below a tenth of the last kept place, so it cannot round up: 0.04 at 0 decimals
    // is zero. When keep is exactly 0 the first digit still decides, so 0.6 becomes 1.
    if (keep < 0) {
        d = {};
        return;
    }
    const bool up = d.Digits[static_cast<size_t>(keep)] >= '5';
    d.Digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9') d.Digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.Digits[static_cast<size_t>(i)];
        } else {
            // Every kept digit was a 9, so the number grows by one place: 9.996 at 2 decimals goes
            // from "999" to "1000" with scale 2.
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Scale;
        }
    }
    // Rounding can leave zeros at the end or no digits at all, so the form promised by
    // DecimalDigits is restored here.
    const size_t last = d.Digits.find_last_not_of('0');
    if (last == std::string::npos) {
        d = {};
        return;
    }
    d.Digits.resize(last + 1);
}

// Plain "123.4500" text of rounded digits, with between min and max decimals.
std::string PlainText(const DecimalDigits& d, int minDecimals, int maxDecimals) {
    std::string text;
    const auto digitAt = [&d](int i) {
        // Positions outside the string read as zero. This fills 1000 out from "1" and supplies the
        // zero after the point in 0.05, where the index starts at -1.
        return i >= 0 && i < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<size_t>(i)] : '0';
    };
    if (d.Scale > 0) {
        for (int i = 0; i < d.Scale; ++i) text.push_back(digitAt(i));
    } else {
        text.push_back('0');
    }
    // The difference is negative for whole numbers with dropped zeros, such as "1" with scale 4,
    // and the clamp raises it to minDecimals.
    int decimals = std::clamp(static_cast<int>(d.Digits.size()) - d.Scale, minDecimals, maxDecimals);
    if (decimals > 0) {
        text.push_back('.');
        for (int i = 0; i < decimals; ++i) text.push_back(digitAt(d.Scale + i));
    }
    return text;
}

// The value x = m * 2^e (m odd) is an exact half at `decimals` places when
// x * 10^decimals = m * 5^decimals * 2^(e + decimals) has fraction 1/2, i.e. e = -(decimals + 1).
bool IsExactHalf(double absValue, int decimals) {
    if (absValue == 0 || !std::isfinite(absValue)) return false;
    const uint64_t bits = BitCast<uint64_t>(absValue);
    const int exponentField = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    // The exponent for subnormal values, which have no implicit leading bit. Other values get that
    // bit and their own exponent below.
    int exponent = -1074;
    if (exponentField != 0) {
        mantissa |= uint64_t{1} << 52;
        exponent = exponentField - 1075;
    }
    // Moves the factors of two out of the mantissa so that it is odd. For 2.5 the exponent goes
    // from -51 to -1, which marks a half at 0 decimals. The mantissa is not zero here, since zero
    // returned early.
    exponent += std::countr_zero(mantissa);
    return exponent == -(decimals + 1);
}

// |value| rounded to `decimals` places from its exact binary value, exact halves away from zero.
std::string ExactFixed(double absValue, int decimals) {
    // The largest double has 309 digits before the point, so 330 leaves room for the point and for
    // the extra decimal printed below.
    std::string text(330 + static_cast<size_t>(decimals), '\0');
    char* const begin = text.data();
    if (!IsExactHalf(absValue, decimals)) {
        const auto r = ToChars(begin, begin + text.size(), absValue, std::chars_format::fixed, decimals);
        text.resize(static_cast<size_t>(r.ptr - begin));
        return text;
    }
    // An exact half has exactly decimals + 1 fraction digits, the last one a 5: print them all
    // and carry one into the kept part.
    const auto r = ToChars(begin, begin + text.size(), absValue, std::chars_format::fixed, decimals + 1);
    text.resize(static_cast<size_t>(r.ptr - begin));
    // With the point gone, a carry can run straight through the digits: 2.5 becomes "25", then
    // "2", then "3", and 9.5 ends as "10".
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    text.pop_back();
    int i = static_cast<int>(text.size()) - 1;
    while (i >= 0 && text[static_cast<size_t>(i)] == '9') text[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
        ++text[static_cast<size_t>(i)];
    } else {
        text.insert(text.begin(), '1');
    }
    if (decimals > 0) text.insert(text.end() - decimals, '.');
    return text;
}

std::string Grouped(std::string_view integerDigits) {
    std::string out;
    out.reserve(integerDigits.size() + integerDigits.size() / 3);
    for (size_t i = 0; i < integerDigits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three. The input must have no
        // sign, or "-123" would become "-,123".
        if (i > 0 && (integerDigits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(integerDigits[i]);
    }
    return out;
}

// A leading minus sign when `negative` (inserted in place: g++ 12 reports a false overlap
// warning for `"-" + text` at -O3).
std::string Signed(bool negative, std::string text) {
    if (negative) text.insert(text.begin(), '-');
    return text;
}

std::string N0Floating(double value) {
    if (const char* special = NonFinite(value)) return special;
    const std::string digits = ExactFixed(std::abs(value), 0);
    // Unlike value < 0, signbit is also true for -0.0.
    return Signed(std::signbit(value), Grouped(digits));
}

std::string CustomDecimals(double value, int significant, int minDecimals, int maxDecimals) {
    if (const char* special = NonFinite(value)) return special;
    // Puts the limits in order, because std::clamp in PlainText needs a lower bound no greater
    // than the upper one.
    minDecimals = std::max(minDecimals, 0);
    maxDecimals = std::max(maxDecimals, minDecimals);
    DecimalDigits d = Significant(std::abs(value), significant);
    RoundDecimals(d, maxDecimals);
    // The sign is decided after rounding, so -0.0004 at 3 decimals prints as "0.000".
    const bool negative = value < 0 && !d.Digits.empty();
    return Signed(negative, PlainText(d, minDecimals, maxDecimals));
}

template <typename Float>
std::string GeneralFloating(Float value, int defaultPrecision) {
    if (const char* special = NonFinite(static_cast<double>(value))) return special;
    const DecimalDigits d = Shortest(std::abs(value));
    std::string text = std::signbit(value) ? "-" : "";
    const int count = static_cast<int>(d.Digits.size());
    // Zero has scale 0 and so takes the plain branch, which means Digits[0] exists here. A float
    // of 123456789 has the shortest digits "12345679" and scale 9, above max(8, 7), and prints as
    // "1.2345679E+08".
    if (d.Scale > std::max(count, defaultPrecision) || d.Scale < -3) {
        text.push_back(d.Digits[0]);
        if (count > 1) {
            text.push_back('.');
            text.append(d.Digits, 1);
        }
        const int exponent = d.Scale - 1;
        text += fmt::format("E{}{:02}", exponent < 0 ? '-' : '+', std::abs(exponent));
        return text;
    }
    return text + PlainText(d, 0, std::numeric_limits<int>::max());
}

}  // namespace

namespace Detail {
std::string N0Integer(int64_t value) {
    const std::string digits = fmt::format("{}", value);
    // The sign is cut from the text rather than by negating the value, which would overflow for
    // the smallest int64_t.
    if (value < 0) return Signed(true, Grouped(std::string_view(digits).substr(1)));
    return Grouped(digits);
}
std::string FixedInteger(int64_t value, int decimals) {
    std::string text = fmt::format("{}", value);
    if (decimals > 0) {
        text += '.';
        text.append(static_cast<size_t>(decimals), '0');
    }
    return text;
}
std::string GeneralInteger(int64_t value) { return fmt::format("{}", value); }
}  // namespace Detail

std::string N0(double value) { return N0Floating(value); }
std::string N0(float value) { return N0Floating(static_cast<double>(value)); }

std::string Fixed(double value, int decimals) { return CustomDecimals(value, 15, decimals, decimals); }
std::string Fixed(float value, int decimals) {
    // Seven digits, not 15, because widening exposes the float's binary error: 1.0005f is about
    // 1.00049996 as a double and would round down to 1.000.
    return CustomDecimals(static_cast<double>(value), 7, decimals, decimals);
}

std::string Decimals(double value, int minDecimals, int maxDecimals) {
    return CustomDecimals(value, 15, minDecimals, maxDecimals);
}
std::string Decimals(float value, int minDecimals, int maxDecimals) {
    return CustomDecimals(static_cast<double>(value), 7, minDecimals, maxDecimals);
}

std::string General(double value) { return GeneralFloating(value, 15); }
// The float is passed on without widening, so 0.1f prints as "0.1" and not with the extra digits
// of its double value.
std::string General(float value) { return GeneralFloating(value, 7); }

}  // namespace Format
}  // namespace Engine
