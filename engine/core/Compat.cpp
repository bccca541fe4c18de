/*
 * Formats and reads floating-point text through the C library, for the branches of Compat.h that
 * lack the standard versions. Writing prints into a local buffer, then copies the characters out
 * without a terminator. Reading first measures the prefix from_chars would accept, then parses a
 * terminated copy of just that part. Both carry floats as double, with isFloat choosing the
 * precision.
 */
#include "engine/core/Compat.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Engine::Detail {

namespace {

bool IsDigit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// `word` must be lower case: setting bit 0x20 folds only the input's letters.
bool StartsWithNoCase(const char* first, const char* last, const char* word) {
    for (; *word; ++word, ++first)
        if (first == last || (*first | 0x20) != *word) return false;
    return true;
}

// Length of the longest prefix of [first, last) that from_chars would take in `format`, or 0.
size_t MatchLength(const char* first, const char* last, std::chars_format format) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // Tested before "inf", which would otherwise match first and leave "inity" unread.
    if (StartsWithNoCase(p, last, "infinity")) return static_cast<size_t>(p + 8 - first);
    if (StartsWithNoCase(p, last, "inf")) return static_cast<size_t>(p + 3 - first);
    if (StartsWithNoCase(p, last, "nan")) {
        p += 3;
        const char* q = p;
        if (q != last && *q == '(') {
            ++q;
            while (q != last && (IsDigit(*q, true) || *q == '_' || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z'))) ++q;
            // The parenthesised part counts only when closed: "nan(12" matches just "nan".
            if (q != last && *q == ')') p = q + 1;
        }
        return static_cast<size_t>(p - first);
    }
    const bool hex = format == std::chars_format::hex;
    const char* digitsBegin = p;
    while (p != last && IsDigit(*p, hex)) ++p;
    size_t digits = static_cast<size_t>(p - digitsBegin);
    if (p != last && *p == '.') {
        const char* afterPoint = p + 1;
        const char* q = afterPoint;
        while (q != last && IsDigit(*q, hex)) ++q;
        digits += static_cast<size_t>(q - afterPoint);
        // "5." and ".5" both match whole, while a lone "." has no digits and is refused below.
        if (digits > 0) p = q;
    }
    if (digits == 0) return 0;
    const char exponentMark = hex ? 'p' : 'e';
    const bool mayHaveExponent = format != std::chars_format::fixed;
    const bool needsExponent = format == std::chars_format::scientific;
    if (mayHaveExponent && p != last && (*p | 0x20) == exponentMark) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* exponentDigits = q;
        while (q != last && IsDigit(*q, false)) ++q;
        // An exponent mark without digits is left unread: "1e+" matches "1", or nothing in
        // scientific format, which requires the exponent.
        if (q != exponentDigits) return static_cast<size_t>(q - first);
    }
    if (needsExponent) return 0;
    return static_cast<size_t>(p - first);
}

}  // namespace

std::to_chars_result FloatToChars(char* first, char* last, double value, bool isFloat, std::chars_format format,
                                  int precision) {
    char buffer[400];
    int written = 0;
    const char conversion = format == std::chars_format::fixed ? 'f' : 'e';
    if (precision >= 0) {
        const char pattern[] = {'%', '.', '*', conversion, '\0'};
        written = std::snprintf(buffer, sizeof buffer, pattern, precision, value);
    } else {
        // Shortest: the fewest significant digits that read back as the value; printf rounds
        // correctly, so the first that does is also the nearest of its length, as to_chars picks.
        const int most = isFloat ? 9 : 17;
        // For 0.1 the first pass prints "1e-01", which reads back equal, so it stops there. 9
        // digits always identify a float and 17 a double. NaN never equals itself, so the isfinite
        // test ends its loop.
        for (int digits = 1; digits <= most; ++digits) {
            written = std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
            const bool same = isFloat ? std::strtof(buffer, nullptr) == static_cast<float>(value)
                                      : std::strtod(buffer, nullptr) == value;
            if (same || !std::isfinite(value)) break;
        }
    }
    // An exact fit is accepted, since no terminator is written.
    if (written < 0 || written > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buffer, static_cast<size_t>(written));
    return {first + written, std::errc{}};
}

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value, bool isFloat,
                                      std::chars_format format) {
    const size_t length = MatchLength(first, last, format);
    if (length == 0) return {first, std::errc::invalid_argument};
    // strtod needs the "0x" that from_chars does not take, and it must follow the sign: "-1.8p1"
    // becomes "-0x1.8p1", which is -3.
    std::string text = format == std::chars_format::hex ? std::string(first, first + (first[0] == '-')) + "0x" +
                                                              std::string(first + (first[0] == '-'), first + length)
                                                        : std::string(first, first + length);
    // The C library sets errno on a range error but does not clear it on success.
    errno = 0;
    char* end = nullptr;
    // strtof rounds straight to float; going through strtod could round twice. The double holds
    // its result exactly.
    const double parsed = isFloat ? std::strtof(text.c_str(), &end) : std::strtod(text.c_str(), &end);
    // Out of range: beyond the largest value, or so small that nothing but zero is left (the C
    // library also flags subnormal results, which from_chars takes).
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0.0))
        return {first + length, std::errc::result_out_of_range};
    value = parsed;
    return {first + length, std::errc{}};
}

}  // namespace Engine::Detail
