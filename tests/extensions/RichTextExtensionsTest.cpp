/*
 * Checks that the helpers wrap text in rich-text tags, and that a colour string which is neither a
 * supported hex form nor a listed name leaves the text untagged.
 */
#include "extensions/RichTextExtensions.h"

#include <gtest/gtest.h>

using Game::Scripts::Extensions::RichTextExtensions;

TEST(RichTextExtensions, TagsWrapTheText) {
    EXPECT_EQ(RichTextExtensions::AddValueToTag(RichTextExtensions::SizePrefix, "12"), "<size=12>");
    EXPECT_EQ(RichTextExtensions::MakeBold("hi"), "<b>hi</b>");
    EXPECT_EQ(RichTextExtensions::MakeItalic("hi"), "<i>hi</i>");
    EXPECT_EQ(RichTextExtensions::Size("hi", 12), "<size=12>hi</size>");
    // Alpha is dropped: only red, green and blue reach the tag.
    EXPECT_EQ(RichTextExtensions::Color("hi", Engine::Color{1, 0, 0, 0.5f}), "<color=#FF0000>hi</color>");
}

TEST(RichTextExtensions, ColorAcceptsHexDigitsOrKnownNames) {
    struct Case {
        const char* Color;
        const char* Expected;
    };
    // Three or six hex digits pass with or without one leading #, which is added when absent.
    // Names keep their spelling in the tag.
    const Case cases[] = {
        {"F00", "<color=#F00>hi</color>"},
        {"#abcdef", "<color=#abcdef>hi</color>"},
        {"LightBlue", "<color=LightBlue>hi</color>"},
        {"teal", "<color=teal>hi</color>"},
        {"pink", "hi"},
        {"#ABCD", "hi"},  // four digits: neither form
        {"##F00", "hi"},
        {"F00 ", "hi"},
        {"", "hi"},
    };
    for (const Case& c : cases) EXPECT_EQ(RichTextExtensions::Color("hi", c.Color), c.Expected) << c.Color;
    // Lookup ignores case, but a spelling missing from the table is not matched.
    EXPECT_TRUE(RichTextExtensions::TryGetColor(RichTextExtensions::s_Colors, "GREY"));
    EXPECT_FALSE(RichTextExtensions::TryGetColor(RichTextExtensions::s_Colors, "gray"));
}
