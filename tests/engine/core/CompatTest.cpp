// The web build's stand-ins for floating-point to_chars/from_chars (engine/core/Compat.h) give
// exactly what the standard library gives here, where both exist.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/Compat.h"

namespace {

// Without a precision, to_chars writes the fewest digits that read back as the same value. It adds
// no terminating zero, so the text is cut at the returned pointer.
template <typename Float>
std::string StandardShortest(Float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return std::string(buffer, result.ptr);
}

// The value is passed as a double along with a flag saying whether it was a float, because the
// shortest digits depend on the type: 0.1f needs only 1e-01 as a float, but many more digits as
// the double it widens to. The precision -1 asks for the shortest form.
template <typename Float>
std::string OursShortest(Float value) {
    char buffer[64];
    const auto result = Engine::Detail::FloatToChars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                                     std::is_same_v<Float, float>, std::chars_format::scientific, -1);
    EXPECT_EQ(result.ec, std::errc{});
    return std::string(buffer, result.ptr);
}

// Includes the edges of the format: 5e-324 is the smallest subnormal, min() the smallest normal
// value, and 9.999999999999999e22 and 1e23 are neighbouring doubles that need different digits.
const double Doubles[] = {0.0,
                          1.0,
                          -1.0,
                          0.1,
                          0.3,
                          1.0 / 3.0,
                          2.5,
                          123456789.125,
                          1e-300,
                          5e-324,
                          1e300,
                          -7.25e-5,
                          0.000123,
                          9.999999999999999e22,
                          1e23,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::min()};
// 16777217 is 2^24 + 1, which no float holds, so it is stored as 16777216; 1e-45f becomes the
// smallest subnormal.
const float Floats[] = {0.0f, 1.0f, 0.1f, 0.3f, 1.0f / 3.0f, 16777217.0f, 3.4028235e38f, 1e-45f, 7.1e-3f, -2.75f};

TEST(Compat, ShortestScientificMatchesToChars) {
    for (const double value : Doubles) EXPECT_EQ(OursShortest(value), StandardShortest(value)) << value;
    for (const float value : Floats) EXPECT_EQ(OursShortest(value), StandardShortest(value)) << value;
}

TEST(Compat, FixedAndScientificPrecisionMatchToChars) {
    for (const double value : Doubles) {
        if (std::abs(value) > 1e30) continue;  // fixed form of huge numbers: hundreds of digits, same code path
        for (const int precision : {0, 1, 2, 3, 6, 17}) {
            // Precision counts the digits after the point in both forms, so 0 must also leave out
            // the point itself.
            for (const auto format : {std::chars_format::fixed, std::chars_format::scientific}) {
                char ours[400], standard[400];
                const auto a = Engine::Detail::FloatToChars(ours, ours + sizeof ours, value, false, format, precision);
                const auto b = std::to_chars(standard, standard + sizeof standard, value, format, precision);
                EXPECT_EQ(std::string(ours, a.ptr), std::string(standard, b.ptr))
                    << value << " precision " << precision;
            }
        }
    }
}

TEST(Compat, TooSmallABufferIsRefused) {
    char buffer[3];
    // The result would be "123.50", six characters for a buffer of three.
    const auto result =
        Engine::Detail::FloatToChars(buffer, buffer + sizeof buffer, 123.5, false, std::chars_format::fixed, 2);
    EXPECT_EQ(result.ec, std::errc::value_too_large);
}

TEST(Compat, FromCharsFollowsTheStandardRules) {
    const std::string_view texts[] = {
        "1",     "-2.5",   "0.1",   ".5",   "5.",      "1e3",    "1E-3",      "1e",    "1e+",
        "+1",    " 1",     "-",     ".",    "",        "inf",    "-Infinity", "nan",   "nan(12)",
        "1e400", "1e-400", "12abc", "0x10", "1.5e+3x", "3.4e38", "-0",        "1e-45", "9007199254740993"};
    // The format decides how much of a text is read: for "1e3", fixed stops before the "e" and
    // gives 1, while scientific requires the exponent and so refuses a plain "1".
    for (const auto format : {std::chars_format::general, std::chars_format::fixed, std::chars_format::scientific}) {
        for (const std::string_view text : texts) {
            // None of the texts gives -42, so a value that was left untouched can be recognised.
            double ours = -42.0, standard = -42.0;
            const auto a = Engine::Detail::FloatFromChars(text.data(), text.data() + text.size(), ours, false, format);
            const auto b = std::from_chars(text.data(), text.data() + text.size(), standard, format);
            EXPECT_EQ(a.ec, b.ec) << '"' << text << "\" format " << static_cast<int>(format);
            // The end positions must agree too: "12abc" stops after two characters, and "1e+"
            // after the "1" in the general format.
            EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data()) << '"' << text << '"';
            // NaN is unequal even to itself, so for NaN only the error code and the end position
            // are compared.
            if (a.ec == std::errc{} && !std::isnan(standard)) {
                EXPECT_EQ(ours, standard) << '"' << text << '"';
            }
            // Out-of-range texts such as "1e400" are not covered here: for them only the code and
            // the position are compared.
            if (b.ec == std::errc::invalid_argument) {
                EXPECT_EQ(ours, -42.0) << "left alone: \"" << text << '"';
            }
        }
    }
}

TEST(Compat, FloatsAreReadAsFloatsNotRoundedTwice) {
    // Between two floats, nearer one of them than a double rounding would land.
    const std::string_view text = "1.00000005960464477539062500001";
    double ours = 0;
    Engine::Detail::FloatFromChars(text.data(), text.data() + text.size(), ours, true, std::chars_format::general);
    float standard = 0;
    std::from_chars(text.data(), text.data() + text.size(), standard);
    // The flag `true` asks for rounding to float at once, so this cast must not change the value
    // any more.
    EXPECT_EQ(static_cast<float>(ours), standard);
}

TEST(Compat, BitCastKeepsTheBits) {
    EXPECT_EQ(Engine::BitCast<uint32_t>(1.0f), 0x3F800000u);
    EXPECT_EQ(Engine::BitCast<double>(uint64_t{0x4000000000000000}), 2.0);
}

}  // namespace
