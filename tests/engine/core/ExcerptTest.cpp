#include "engine/core/Excerpt.h"

#include <gtest/gtest.h>

#include <string>

using namespace Engine;

TEST(Excerpt, KeepsAShortPrintablePrefixAndSaysHowMuchWasLeftOut) {
    const struct {
        std::string Input;
        size_t MaxBytes;
        std::string Expected;
    } cases[] = {
        {"", 80, ""},
        {"Level_Frost \\ ok", 80, "Level_Frost \\ ok"},  // a backslash stays as it is
        {"a\nb\r\tc", 80, "a\\nb\\r\\tc"},
        {"\x1b[2J\x1b]0;title\x07", 80, "\\x1b[2J\\x1b]0;title\\x07"},
        {std::string("nul\0del\x7f", 8), 80, "nul\\x00del\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xa1", 80, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xa1"},  // UTF-8 kept
        {"csi\xc2\x9b"
         "31m",
         80, "csi\\xc2\\x9b31m"},  // U+009B: a control character too
        {"\xff\xfe", 80, "\\xff\\xfe"},
        {"cut \xe2\x82", 80, "cut \\xe2\\x82"},  // a sequence that ends early
        {"\xc0\xaf", 80, "\\xc0\\xaf"},  // overlong "/"
        {"\xed\xa0\x80", 80, "\\xed\\xa0\\x80"},  // a surrogate
        {std::string(100, 'a'), 80, std::string(80, 'a') + "... (20 more bytes)"},
        {std::string(81, 'a'), 80, std::string(80, 'a') + "... (1 more byte)"},
        {std::string(80, 'a'), 80, std::string(80, 'a')},
        // Never half a character: the euro sign does not fit in the 80th byte.
        {std::string(78, 'a') + "\xe2\x82\xac", 80, std::string(78, 'a') + "... (3 more bytes)"},
        // The limit counts bytes of input, whatever their escapes take.
        {std::string(100, '\n'), 4, "\\n\\n\\n\\n... (96 more bytes)"},
        {std::string(50 << 20, 'x'), 10, "xxxxxxxxxx... (52428790 more bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(Excerpt(c.Input, c.MaxBytes), c.Expected);
    }
}

TEST(Excerpt, QuotedPutsTheNoteAfterTheQuoteAndEscapeKeepsEverything) {
    EXPECT_EQ(QuotedExcerpt("Bogus"), "\"Bogus\"");
    EXPECT_EQ(QuotedExcerpt(std::string(90, 'z') + "\n", 85), "\"" + std::string(85, 'z') + "\"... (6 more bytes)");
    const std::string forged = "ok\r\n[error] forged" + std::string(200, '!');
    EXPECT_EQ(EscapeControl(forged), "ok\\r\\n[error] forged" + std::string(200, '!'));
    EXPECT_TRUE(IsPrintable("caf\xc3\xa9"));
    EXPECT_FALSE(IsPrintable("a\tb"));
    EXPECT_FALSE(IsPrintable("\xc2\x85"));
}
