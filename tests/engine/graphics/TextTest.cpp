/*
 * Checks text decoding, measuring, glyph layout and the per-frame text queue. The decoding test
 * needs no font, so it is a plain TEST; the others share a fixture that loads the default font and
 * skips them when its file is missing. Boxes from MeasureText serve as the yardstick for the quads
 * that Layout produces. The queue test also creates a Runtime, because running a frame is what
 * empties the queue.
 */
#include "engine/graphics/Text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Runtime.h"

using namespace Engine;

namespace {
class TextTest : public testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp at once and the test body does not run, so no test meets a
        // null _font.
        if (!std::filesystem::exists(Font::DefaultPath)) GTEST_SKIP() << "font missing: install fonts-dejavu-core";
        _font = Font::Default();
        ASSERT_TRUE(_font);
    }
    std::shared_ptr<Font> _font;
};
}  // namespace

TEST(FontCodepoints, DecodesUtf8AndReplacesMalformedBytes) {
    struct Case {
        const char* Bytes;
        std::vector<uint32_t> Expected;
    };
    // A whole malformed sequence gives one replacement: the two bytes C0 AF or the three bytes ED
    // A0 80 each become a single 0xFFFD.
    const Case cases[] = {
        {"A\xC3\xA9", {'A', 0xE9}},  // e acute
        {"\xE2\x82\xAC!", {0x20AC, '!'}},  // euro sign
        {"\xF0\x9F\x97\xA1", {0x1F5E1}},  // four bytes
        {"\xC3(", {0xFFFD, '('}},  // cut short: the next byte is kept
        {"\xC0\xAF", {0xFFFD}},  // overlong slash
        {"\xED\xA0\x80", {0xFFFD}},  // a surrogate
        {"\xFF"
         "a",
         {0xFFFD, 'a'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bytes);
        std::vector<uint32_t> decoded;
        const std::string_view text(c.Bytes);
        // NextCodepoint moves i past the bytes it used, so the loop has no step of its own. For
        // "\xC3(" the first call gives 0xFFFD and leaves i at 1, the second gives '('.
        for (size_t i = 0; i < text.size();) decoded.push_back(Font::NextCodepoint(text, i));
        EXPECT_EQ(decoded, c.Expected);
    }
}

TEST_F(TextTest, MeasureScalesWithSizeAndCountsLines) {
    const Vector2 small = Text::MeasureText("Parry!", 20.0f);
    const Vector2 big = Text::MeasureText("Parry!", 40.0f);
    EXPECT_GT(small.x, 20.0f);
    EXPECT_NEAR(big.x, small.x * 2.0f, 1e-3f);
    EXPECT_NEAR(big.y, small.y * 2.0f, 1e-3f);
    EXPECT_LT(Text::MeasureText("Parr", 20.0f).x, small.x);
    const FontMetrics m = _font->Metrics(30.0f);
    EXPECT_GT(m.Ascent, 0.0f);
    EXPECT_GT(m.Descent, 0.0f);
    const Vector2 lines = Text::MeasureText("WIN\nx", 30.0f);
    // Height counts lines, here two, while width is that of the widest line, "WIN".
    EXPECT_NEAR(lines.y, 2.0f * m.LineHeight, 1e-3f);
    EXPECT_NEAR(lines.x, Text::MeasureText("WIN", 30.0f).x, 1e-3f);
    EXPECT_EQ(Text::MeasureText("", 30.0f).x, 0.0f);
}

TEST_F(TextTest, LayoutStaysInsideTheMeasuredBoxForEveryAlignment) {
    const std::string text = "Level 12\nCoins: 1 250 \xE2\x82\xAC";
    const float size = 36.0f;
    const Vector2 box = Text::MeasureText(text, size);
    const Vector2 at(500.0f, 900.0f);
    for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
        std::vector<GlyphQuad> quads;
        _font->Layout(text, at, size, align, quads);
        ASSERT_EQ(quads.size(), 18u);  // visible glyphs: spaces and line breaks draw nothing
        // The alignment decides whether at.x is the left edge, the middle or the right edge of the
        // box. In y the box runs from at.y - box.y to at.y.
        const float left = align == TextAlign::Left     ? at.x
                           : align == TextAlign::Center ? at.x - box.x / 2
                                                        : at.x - box.x;
        for (const GlyphQuad& q : quads) {
            EXPECT_GE(q.Min.x, left - 3.0f);
            EXPECT_LE(q.Max.x, left + box.x + 3.0f);
            EXPECT_LE(q.Max.y, at.y + 1.0f);
            EXPECT_GE(q.Min.y, at.y - box.y - 1.0f);
            EXPECT_LT(q.Min.x, q.Max.x);
            EXPECT_LT(q.Min.y, q.Max.y);
        }
    }
    const FontAtlas& atlas = _font->Atlas(size);
    EXPECT_EQ(atlas.PixelSize, 36);
    EXPECT_EQ(atlas.Pixels.size(), static_cast<size_t>(atlas.Width * atlas.Height));
    size_t inked = 0;
    // Each comparison adds 0 or 1, so this counts pixels above half coverage; an atlas left blank
    // would fail.
    for (uint8_t p : atlas.Pixels) inked += p > 128;
    EXPECT_GT(inked, 1000u);
}

TEST_F(TextTest, QueueHoldsOnlyThisFramesText) {
    Runtime runtime;
    runtime.Frame(1.0f / 60.0f);
    Text::DrawText("3", {10, 20}, 48.0f, Color::Red(), TextAlign::Center);
    Text::DrawText("Tap to start", {0, 0}, 30.0f);
    Text::DrawText("", {0, 0}, 30.0f);  // nothing to draw: not queued
    auto commands = Text::Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(Text::TextOf(commands[0]), "3");
    EXPECT_EQ(Text::TextOf(commands[1]), "Tap to start");
    EXPECT_EQ(commands[0].Tint, Color::Red());
    EXPECT_EQ(commands[0].Align, TextAlign::Center);
    EXPECT_EQ(commands[0].Position, Vector2(10, 20));
    runtime.Frame(1.0f / 60.0f);
    EXPECT_TRUE(Text::Commands().empty());
    Text::DrawText("next", {0, 0}, 30.0f);
    ASSERT_EQ(Text::Commands().size(), 1u);
    EXPECT_EQ(Text::TextOf(Text::Commands()[0]), "next");
}
