#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

constexpr float Eps = 0.01f;

void ExpectRect(const Rect& r, Vector2 min, Vector2 max) {
    EXPECT_NEAR(r.Min.x, min.x, Eps);
    EXPECT_NEAR(r.Min.y, min.y, Eps);
    EXPECT_NEAR(r.Max.x, max.x, Eps);
    EXPECT_NEAR(r.Max.y, max.y, Eps);
}

// A 1080 x 1920 layout: a bar along the top, a button on the bottom edge, and a frame the size of
// the whole reference in the middle.
struct Layout {
    Canvas& canvas = CreateCanvas("Canvas");
    RectTransform& topBar = CreateElement("TopBar", canvas.GetTransform(), {0, 1}, {1, 1}, {0, 0}, {0, 160});
    RectTransform& button = CreateElement("Button", canvas.GetTransform(), {0.5f, 0}, {0.5f, 0}, {0, 140}, {480, 160});
    RectTransform& frame =
        CreateElement("Frame", canvas.GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
    Layout() {
        topBar.SetPivot({0.5f, 1.0f});
        button.SetPivot({0.5f, 0.0f});
    }
};

struct ScreenCase {
    const char* name;
    int width, height;
};

}  // namespace

// Phones from 9:16 to 9:21, a portrait desktop window and a landscape one all show the whole
// reference layout, with edge-anchored elements on the real edges.
TEST(RectTransform, EveryScreenShapeShowsTheWholeLayout) {
    const ScreenCase cases[] = {{"phone 9:16", 1080, 1920},     {"phone 9:18", 1080, 2160},
                                {"phone 9:21", 1080, 2520},     {"small phone 9:19.5", 720, 1560},
                                {"desktop portrait", 540, 960}, {"desktop landscape", 1920, 1080}};
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime runtime;
        Screen::SetSize(c.width, c.height);
        Layout ui;
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        const float scale = std::min(w / 1080.0f, h / 1920.0f);
        EXPECT_NEAR(ui.canvas.ScaleFactor(), scale, 1e-5f);
        ExpectRect(ui.canvas.Rect().ScreenRect(), {0, 0}, {w, h});
        ExpectRect(ui.topBar.ScreenRect(), {0, h - 160 * scale}, {w, h});
        ExpectRect(ui.button.ScreenRect(), {w / 2 - 240 * scale, 140 * scale}, {w / 2 + 240 * scale, 300 * scale});
        const Rect frame = ui.frame.ScreenRect();
        EXPECT_NEAR(frame.Width(), 1080 * scale, Eps);
        EXPECT_NEAR(frame.Height(), 1920 * scale, Eps);
        EXPECT_GE(frame.Min.x, -Eps);
        EXPECT_GE(frame.Min.y, -Eps);
        EXPECT_LE(frame.Max.x, w + Eps);
        EXPECT_LE(frame.Max.y, h + Eps);
    }
}

TEST(RectTransform, KeepsItsAnchoredPlaceWhenTheScreenChanges) {
    Runtime runtime;
    Screen::SetSize(1080, 1920);
    Layout ui;
    ui.button.SetAnchoredPosition({100, 140});
    ExpectRect(ui.button.ScreenRect(), {400, 140}, {880, 300});
    Screen::SetSize(1080, 2520);
    ExpectRect(ui.button.ScreenRect(), {400, 140}, {880, 300});  // the bottom edge did not move
    ExpectRect(ui.topBar.ScreenRect(), {0, 2360}, {1080, 2520});  // the top edge did
    EXPECT_EQ(ui.button.AnchoredPosition(), Vector2(100, 140));
}

// Position tweens and "put it where that is" move the Transform; the element follows, and its
// anchored position takes the move in.
TEST(RectTransform, MovesOfItsTransformMoveTheElement) {
    Runtime runtime;
    Layout ui;
    ui.button.SetAnchoredPosition({0, 140});
    Transform& t = ui.button.GetTransform();
    t.SetLocalPosition(t.LocalPosition() + Vector3(300, 0, 0));
    EXPECT_EQ(ui.button.AnchoredPosition(), Vector2(300, 140));
    ExpectRect(ui.button.ScreenRect(), {600, 140}, {1080, 300});

    t.SetPosition(ui.topBar.GetTransform().Position());  // world positions are screen pixels
    const Rect bar = ui.topBar.ScreenRect();
    const Rect button = ui.button.ScreenRect();
    EXPECT_NEAR(button.Min.y, bar.Max.y, Eps);  // the button's bottom pivot sits on the bar's top pivot
    EXPECT_NEAR(button.Center().x, bar.Center().x, Eps);
}

TEST(RectTransform, ScaleAndRotationOfTheObjectApplyAboutThePivot) {
    Runtime runtime;
    Layout ui;
    RectTransform& panel =
        CreateElement("Panel", ui.canvas.GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    RectTransform& child = CreateElement("Child", panel.GetTransform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    panel.GetTransform().SetLocalScale(Vector3(0.5f));
    ExpectRect(child.ScreenRect(), {440, 910}, {640, 1010});  // half size round the screen centre
    EXPECT_NEAR(child.PixelsPerUnit(), 0.5f, 1e-5f);

    panel.GetTransform().SetLocalScale(Vector3(1.0f));
    panel.GetTransform().SetLocalRotation(EulerDegrees({0, 0, 90}));
    ExpectRect(child.ScreenRect(), {440, 760}, {640, 1160});  // 400 x 200 stood on its end
    EXPECT_TRUE(child.ContainsScreenPoint({540, 1150}));
    EXPECT_FALSE(child.ContainsScreenPoint({730, 960}));

    panel.GetTransform().SetLocalScale(Vector3(0.0f));  // popped out: contains nothing
    EXPECT_FALSE(child.ContainsScreenPoint({540, 960}));
}
