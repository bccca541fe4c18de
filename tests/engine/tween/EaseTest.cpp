/*
 * Checks the easing curves by name against a table: each entry is parsed, named back and evaluated
 * at 0, 0.5 and 1. The remaining tests cover overshoot, the default curve and the error for an
 * unknown name.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenDef.h"

using namespace Engine;

namespace {
struct EaseCase {
    const char* Name;
    float Half;  // value at t = 0.5, from the curve's textbook formula
};

// Back: c = 1.70158; InBack(0.5) = 0.125 (c + 1) - 0.25 c.
constexpr float InBackHalf = 0.125f * 2.70158f - 0.25f * 1.70158f;

// An Out curve mirrors its In curve, so the halves add up to 1, as 0.125 and 0.875 do for the
// cubics. The InOut curves cross 0.5 by symmetry.
constexpr EaseCase Cases[] = {
    {"Linear", 0.5f},     {"InSine", 0.29289322f}, {"OutSine", 0.70710678f},
    {"InOutSine", 0.5f},  {"InQuad", 0.25f},       {"OutQuad", 0.75f},
    {"InOutQuad", 0.5f},  {"InCubic", 0.125f},     {"OutCubic", 0.875f},
    {"InOutCubic", 0.5f}, {"InExpo", 0.03125f},    {"OutExpo", 0.96875f},
    {"InOutExpo", 0.5f},  {"InBack", InBackHalf},  {"OutBack", 1.0f - InBackHalf},
    {"InOutBack", 0.5f},
};
}  // namespace

TEST(Ease, EveryCurveIsExactAtItsEndsAndMatchesItsFormulaHalfway) {
    for (const EaseCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<Ease> ease = ParseEase(c.Name);
        ASSERT_TRUE(ease.has_value());
        EXPECT_EQ(EaseName(*ease), c.Name);
        // Compared exactly, which the bare formula would not give for InExpo: 2^(10t - 10) is
        // about 0.001 at 0.
        EXPECT_EQ(EaseValue(*ease, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(*ease, 1.0f), 1.0f);
        EXPECT_NEAR(EaseValue(*ease, 0.5f), c.Half, 1e-5f);
    }
}

TEST(Ease, BackCurvesOvershootAndTheDefaultIsOutQuad) {
    // InBack(0.3) = 0.027 * 2.70158 - 0.09 * 1.70158, about -0.08.
    EXPECT_LT(EaseValue(Ease::InBack, 0.3f), 0.0f);
    EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.0f);
    EXPECT_EQ(DefaultEase, Ease::OutQuad);
    EXPECT_EQ(TweenDef<float>{}.Ease, Ease::OutQuad);
}

TEST(Ease, AnUnknownNameIsLoggedWithTheKnownNames) {
    LogCapture capture;
    // Differs from a known name in case alone, and is still refused.
    EXPECT_FALSE(ParseEase("outback").has_value());
    ASSERT_EQ(capture.Count(LogSeverity::Error), 1u);
    const std::string text = capture.Entries().front().Text;
    EXPECT_NE(text.find("\"outback\""), std::string::npos) << text;
    EXPECT_NE(text.find("OutBack"), std::string::npos) << text;
}
