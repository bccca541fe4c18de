/*
 * Checks what BuildDrawList makes of a scene: which items appear, in what order, with which
 * triangles, text and tints. Each test builds canvases and elements in a Runtime, fills a
 * UiDrawList and reads its items; a triangle item points into the shared vertex array through
 * First and Count. One list is refilled again and again, so each build has to replace what the
 * last one left. The final test runs input, layout and drawing together and counts allocations.
 */
#include "engine/ui/UiDrawList.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include "tests/helpers/SanitizerAllocations.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Adds up half the cross product of two edges for each triangle. The absolute value makes winding
// irrelevant, but overlapping triangles count twice, so a correct sum also shows that the pieces
// don't overlap within the expected box. A 200 x 200 quad of two triangles gives 20000 + 20000 =
// 40000.
float TriangleArea(const UiDrawList& list, const UiDrawItem& item, Vector2* lowest = nullptr,
                   Vector2* highest = nullptr) {
    float area = 0.0f;
    const auto& v = list.Vertices();
    // Steps in threes and stops when fewer than three vertices are left, so the reads stay within
    // the item.
    for (uint32_t i = item.First; i + 2 < item.First + item.Count + 0u; i += 3) {
        const Vector2 a = v[i].Position, b = v[i + 1].Position, c = v[i + 2].Position;
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    // The box is worked out only when both pointers are given. It starts from the item's first
    // vertex, so the item must have at least one.
    if (lowest && highest) {
        *lowest = *highest = v[item.First].Position;
        for (uint32_t i = item.First; i < item.First + item.Count; ++i) {
            *lowest = glm::min(*lowest, v[i].Position);
            *highest = glm::max(*highest, v[i].Position);
        }
    }
    return area;
}

}  // namespace

// Filled images cover the share of their rectangle the fill says, from the side the origin says.
TEST(UiDrawList, FilledImagesCoverTheirShare) {
    Runtime runtime;
    Canvas& canvas = CreateCanvas("Canvas");
    RectTransform& rect =
        CreateElement("Fill", canvas.GetTransform(), Vector2(0.5f), Vector2(0.5f), {0, 0}, {200, 200});
    Image& image = rect.GetGameObject().AddComponent<Image>();
    image.SetType(ImageType::Filled);
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        float amount;
        float share;
        Vector2 min, max;  // the box the filled part stays in (the image spans 440..640, 860..1060)
    };
    // The boxes follow from the 200-pixel sides: a quarter from the right is 50 wide, 640 - 50 =
    // 590, and a fifth from the bottom is 40 high, 860 + 40 = 900. Radial fills run clockwise from
    // the origin, where 0 is the bottom, 1 the right and 2 the top, so an eighth from the top
    // stays in the upper right quadrant.
    const Case cases[] = {
        {"left half", FillMethod::Horizontal, 0, 0.5f, 0.5f, {440, 860}, {540, 1060}},
        {"right quarter", FillMethod::Horizontal, 1, 0.25f, 0.25f, {590, 860}, {640, 1060}},
        {"bottom fifth", FillMethod::Vertical, 0, 0.2f, 0.2f, {440, 860}, {640, 900}},
        {"radial quarter from the bottom, clockwise: the lower left",
         FillMethod::Radial360,
         0,
         0.25f,
         0.25f,
         {440, 860},
         {540, 960}},
        {"radial eighth from the top", FillMethod::Radial360, 2, 0.125f, 0.125f, {540, 960}, {640, 1060}},
        {"radial half from the right", FillMethod::Radial360, 1, 0.5f, 0.5f, {440, 860}, {640, 960}},
        {"radial whole", FillMethod::Radial360, 0, 1.0f, 1.0f, {440, 860}, {640, 1060}},
    };
    UiDrawList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.SetFillMethod(c.method);
        image.SetFillOrigin(c.origin);
        image.SetFillAmount(c.amount);
        BuildDrawList(runtime, list);
        ASSERT_EQ(list.Items().size(), 1u);
        Vector2 lowest, highest;
        // 40000 is the area of the whole image. Area alone can't tell a left half from a right
        // half, so the box checks below fix the side.
        EXPECT_NEAR(TriangleArea(list, list.Items()[0], &lowest, &highest), 40000.0f * c.share, 1.0f);
        EXPECT_GE(lowest.x, c.min.x - 0.01f);
        EXPECT_GE(lowest.y, c.min.y - 0.01f);
        EXPECT_LE(highest.x, c.max.x + 0.01f);
        EXPECT_LE(highest.y, c.max.y + 0.01f);
    }
    // An empty fill must give no item at all, not an item without triangles.
    image.SetFillAmount(0.0f);
    BuildDrawList(runtime, list);
    EXPECT_TRUE(list.Items().empty());
}

// Canvases draw bottom first, elements in hierarchy order; inactive and disabled ones not at all;
// a label draws its plate, then its outline copies, then itself.
TEST(UiDrawList, DrawsCanvasesInSortingOrderAndLabelsReadably) {
    Runtime runtime;
    // Created before the bottom canvas but with the higher sorting order, so creation order alone
    // would give the wrong result.
    Canvas& top = CreateCanvas("Top", 3);
    Canvas& bottom = CreateCanvas("Bottom", 1);
    Image& onTop = CreateElement("OnTop", top.GetTransform()).GetGameObject().AddComponent<Image>();
    Image& back = CreateElement("Back", bottom.GetTransform()).GetGameObject().AddComponent<Image>();
    RectTransform& labelRect = CreateElement("Label", back.GetTransform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Text& label = labelRect.GetGameObject().AddComponent<Text>();
    label.SetText("7");
    label.SetPlateColor({0, 0, 0, 0.5f});
    // This image and the next must be missing from the list: one has an inactive object, the other
    // is a disabled component on an active object.
    Image& hidden = CreateElement("Hidden", bottom.GetTransform()).GetGameObject().AddComponent<Image>();
    hidden.GetGameObject().SetActive(false);
    Image& off = CreateElement("Off", bottom.GetTransform()).GetGameObject().AddComponent<Image>();
    off.SetEnabled(false);

    UiDrawList list;
    BuildDrawList(runtime, list);
    std::vector<const Object*> sources;
    for (const UiDrawItem& item : list.Items()) sources.push_back(item.Source);
    // The plate, then the text with its outline as one item.
    const std::vector<const Object*> expected{&back, &label, &label, &onTop};
    EXPECT_EQ(sources, expected);
    EXPECT_EQ(list.Items()[1].Kind, UiDrawItem::ItemKind::Triangles);
    const UiDrawItem& text = list.Items()[2];
    EXPECT_EQ(text.Kind, UiDrawItem::ItemKind::Text);
    EXPECT_EQ(list.TextOf(text), "7");
    EXPECT_EQ(text.Tint, Color::White());
    EXPECT_EQ(text.Align, TextAlign::Center);
    // Half of the canvas's 1080 width: centred text is placed by its middle.
    EXPECT_FLOAT_EQ(text.Position.x, 540.0f);
    EXPECT_EQ(text.OutlineColor, label.OutlineColor());
    EXPECT_GT(text.OutlineWidth, 0.0f);

    label.SetAlpha(0.5f);  // a fading label fades its outline and plate with it
    BuildDrawList(runtime, list);
    EXPECT_FLOAT_EQ(list.Vertices()[list.Items()[1].First].Tint.a, 0.25f);  // the plate's own alpha 0.5, halved
    // The label's own outline colour keeps its alpha; the fade is applied to the drawn item only.
    EXPECT_FLOAT_EQ(list.Items()[2].OutlineColor.a, label.OutlineColor().a * 0.5f);
    label.SetOutlineWidth(0);  // no width, no outline
    BuildDrawList(runtime, list);
    // The text item keeps its place in the list, only with an outline width of zero.
    EXPECT_EQ(list.Items()[2].OutlineWidth, 0.0f);
}

TEST(UiDrawList, AWarmInterfaceLaysOutAndDrawsWithoutAllocating) {
#if PARRY_COUNTS_ALLOCATIONS
    ASSERT_TRUE(TestHelpers::CanCountAllocations());
    Runtime runtime;
    InputSystem input;
    runtime.AddSystem(input);
    EventSystem events(runtime);
    Canvas& canvas = CreateCanvas("Canvas");
    for (int i = 0; i < 4; ++i) {
        RectTransform& rect = CreateElement("Row", canvas.GetTransform(), {0, 0}, {1, 0}, {0, 200.0f * i}, {0, 150});
        rect.GetGameObject().AddComponent<Image>().SetType(ImageType::Filled);
        RectTransform& labelRect = CreateElement("Label", rect.GetTransform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
        labelRect.GetGameObject().AddComponent<Text>().SetText("SCORE 1.250");
    }
    UiDrawList list;
    // A drag across the rows: presses, drags and releases warm the pointer's path too.
    auto drag = [&] {
        // One queued event per frame: a press at y 100, moves to 250, 400 and 550, then the
        // release at 550, five frames in all.
        Input::QueuePointerDown({100, 100});
        runtime.Frame(1.0f / 60.0f);
        for (int i = 1; i <= 3; ++i) {
            Input::QueuePointerMove({100, 100.0f + 150.0f * static_cast<float>(i)});
            runtime.Frame(1.0f / 60.0f);
        }
        Input::QueuePointerUp({100, 550});
        runtime.Frame(1.0f / 60.0f);
        BuildDrawList(runtime, list);
        // Both hit queries are part of the drag, so they fall under the allocation count too. The
        // result shows that the pointer really found the interface.
        return events.Raycast({540, 200}) != nullptr && Input::IsOverUi({540, 200});
    };
    ASSERT_TRUE(drag());  // warms the lists, the font and the queues
    // The second drag repeats the first exactly, so buffers that grew the first time are large
    // enough now and a single allocation fails the test.
    EXPECT_EQ(TestHelpers::AllocationsIn([&] { EXPECT_TRUE(drag()); }), 0);
#else
    GTEST_SKIP() << "allocations are counted in the sanitizer build";
#endif
}
