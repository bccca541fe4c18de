/*
 * Pins the conversions between float colour channels, bytes and hexadecimal text. Float to byte
 * clamps and truncates, and the hex writers show the same truncated values. Reading accepts
 * several prefixes, and a text without an alpha pair gives alpha 1.
 */
#include "extensions/ColorExtensions.h"

#include <gtest/gtest.h>

#include <cmath>

using Engine::Color;
using Game::Scripts::Extensions::ColorExtensions;

TEST(ColorExtensions, ByteConversions) {
    struct Case {
        float In;
        uint8_t Out;
    };
    // 0.5 x 255 = 127.5 drops to 127 and 0.999 x 255 = 254.7 to 254: truncation, not rounding.
    // Out-of-range input is clamped, and NaN gives 0.
    const Case cases[] = {{1.5f, 255}, {-1.0f, 0}, {1.0f, 255}, {0.5f, 127}, {0.999f, 254}, {std::nanf(""), 0}};
    for (const Case& c : cases) EXPECT_EQ(ColorExtensions::ToByte(c.In), c.Out) << c.In;
    EXPECT_FLOAT_EQ(ColorExtensions::ToFloat(51), 0.2f);
    EXPECT_EQ(ColorExtensions::Alpha(Color::Red(), 0.25f), (Color{1, 0, 0, 0.25f}));
}

TEST(ColorExtensions, HexTexts) {
    // 0.5 writes as 7F, which is 127; the RGB form leaves out the alpha of 0.1.
    EXPECT_EQ(ColorExtensions::ToRGBHex({1.0f, 0.5f, 0.0f, 0.1f}), "#FF7F00");
    EXPECT_EQ(ColorExtensions::ToRGBAHex({0.0f, 0.0f, 1.0f, 0.5f}), "#0000FF7F");

    struct Case {
        const char* Text;
        Color Expected;
    };
    const Case cases[] = {
        {"#FF000080", {1, 0, 0, 128.0f / 255.0f}},
        {"0x00FF00", {0, 1, 0, 1}},
        {"#0x0000ff", {0, 0, 1, 1}},
        {"ABCDEF", {171.0f / 255.0f, 205.0f / 255.0f, 239.0f / 255.0f, 1}},
        {"#12", {18.0f / 255.0f, 0, 0, 1}},  // missing pairs read as 0
        {"zz00ff", {0, 0, 1, 1}},  // so do pairs that are not hexadecimal
    };
    for (const Case& c : cases) EXPECT_EQ(ColorExtensions::HexToColor(c.Text), c.Expected) << c.Text;
    // Every byte survives the trip to a float channel and back, despite the truncation.
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(ColorExtensions::ToByte(ColorExtensions::ToFloat(static_cast<uint8_t>(b))), b) << b;
}
