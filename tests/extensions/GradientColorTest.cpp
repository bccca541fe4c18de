#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "extensions/ColorExtensions.h"

using namespace Engine;
using namespace Engine::UI;
using Game::Scripts::Extensions::ColorExtensions;

namespace {

constexpr Color Blue{0.0f, 0.0f, 1.0f, 1.0f};

void ExpectColor(Color actual, Color expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-3f);
    EXPECT_NEAR(actual.g, expected.g, 1e-3f);
    EXPECT_NEAR(actual.b, expected.b, 1e-3f);
    EXPECT_NEAR(actual.a, expected.a, 1e-3f);
}

}  // namespace

TEST(GradientColor, WalksTheLabelThroughTheKeysOverTheDuration) {
    struct Case {
        const char* name;
        Gradient gradient;
        float duration;
        Color atStart;  // right after the call
        float probe;  // seconds after the first frame
        Color atProbe;
        float length;  // of the sequence
    };
    const Case cases[] = {
        // A first key at 0 is set at once; 0 -> 0.5 is 1 s of red to green; the last takes the rest.
        {"keys at 0, 0.5, 1",
         {{{Color::Red(), 0.0f}, {Color::Green(), 0.5f}, {Blue, 1.0f}}},
         2.0f,
         Color::Red(),
         0.5f,
         {0.5f, 0.5f, 0.0f, 1.0f},
         2.0f},
        // A first key above 0 is a tween of its time x duration, from the label's colour.
        {"first key at 0.25",
         {{{Color::Red(), 0.25f}, {Blue, 1.0f}}},
         4.0f,
         Color::White(),
         0.5f,
         {1.0f, 0.5f, 0.5f, 1.0f},
         4.0f},
        // The last key lasts whatever is left of the duration, even when its time says less.
        {"last key short of 1",
         {{{Color::Red(), 0.0f}, {Color::Green(), 0.25f}, {Blue, 0.5f}}},
         2.0f,
         Color::Red(),
         1.25f,
         {0.0f, 0.5f, 0.5f, 1.0f},
         2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime runtime;
        TweenSystem tweens(runtime);
        Canvas& canvas = CreateCanvas("Canvas");
        Text& label = CreateElement("Label", canvas.GetTransform()).GetGameObject().AddComponent<Text>();
        const TweenHandle sequence = ColorExtensions::DOGradientColor(label, c.gradient, c.duration);
        ASSERT_TRUE(tweens.IsActive(sequence));
        ExpectColor(label.GetColor(), c.atStart);
        EXPECT_NEAR(tweens.Duration(sequence), c.length, 1e-5f);
        runtime.Frame(0.0f);  // starts the sequence
        runtime.RunFrames(static_cast<int>(std::lround(c.probe * 100.0f)), 0.01f);
        ExpectColor(label.GetColor(), c.atProbe);
        runtime.RunFrames(static_cast<int>(c.duration * 100.0f) + 2, 0.01f);
        ExpectColor(label.GetColor(), c.gradient.colorKeys.back().color);
        EXPECT_FALSE(tweens.IsActive(sequence));
    }
}

TEST(GradientColor, TheSequenceTargetsTheLabelAndNeedsATweenSystem) {
    Runtime runtime;
    Canvas& canvas = CreateCanvas("Canvas");
    Text& label = CreateElement("Label", canvas.GetTransform()).GetGameObject().AddComponent<Text>();
    const Gradient gradient{{{Color::Red(), 0.0f}, {Blue, 1.0f}}};
    {
        LogCapture log;
        EXPECT_TRUE(ColorExtensions::DOGradientColor(label, gradient, 1.0f).IsNone());
        EXPECT_EQ(log.Count(LogSeverity::Error), 1u);
    }
    TweenSystem tweens(runtime);
    const TweenHandle sequence = ColorExtensions::DOGradientColor(label, gradient, 1.0f);
    EXPECT_EQ(tweens.KillTarget(label), 1);
    EXPECT_FALSE(tweens.IsActive(sequence));
}
