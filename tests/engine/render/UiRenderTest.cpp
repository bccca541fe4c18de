// The interface drawn by the GL renderer over the scene, read back from a PNG screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderFixture.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

using RenderTesting::Height;
using RenderTesting::Pixel;
using RenderTesting::Width;

class UiRenderTest : public RenderTesting::RenderFixture {
protected:
    static void SetUpTestSuite() { OpenWindow("UiRenderTest"); }
    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) return;
        _runtime->AddSystem(*s_renderer);
        auto& camera = GameObject::Create("Camera").AddComponent<Camera>();
        camera.ClearFlags = CameraClear::SolidColor;
        camera.ClearColor = Color::Black();
    }

    // Renders a frame, saves it as a PNG and reads the file back.
    void Shoot() {
        _runtime->Frame(1.0f / 60.0f);
        const auto path = std::filesystem::temp_directory_path() / ("parry-ui-" + std::to_string(::getpid()) + ".png");
        std::string error;
        ASSERT_TRUE(s_renderer->Screenshot(path, &error)) << error;
        int w = 0, h = 0, channels = 0;
        stbi_uc* decoded = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(w, Width);
        ASSERT_EQ(h, Height);
        _pixels.assign(decoded, decoded + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        stbi_image_free(decoded);
        std::filesystem::remove(path);
    }
    // The pixel at screen point (x, y), y upwards.
    [[nodiscard]] Pixel At(int x, int y) const {
        const size_t i = (static_cast<size_t>(Height - 1 - y) * Width + static_cast<size_t>(x)) * 4;
        return {_pixels[i], _pixels[i + 1], _pixels[i + 2]};
    }
    static void ExpectColor(Pixel p, Color c, int tolerance = 4) { ExpectPixel(p, c, tolerance); }
    // Pixels of a screen box that are near `c`.
    [[nodiscard]] int CountNear(int x0, int y0, int x1, int y1, Color c) const {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Pixel p = At(x, y);
                if (std::abs(static_cast<float>(p.R) - c.r * 255) < 40 &&
                    std::abs(static_cast<float>(p.G) - c.g * 255) < 40 &&
                    std::abs(static_cast<float>(p.B) - c.b * 255) < 40)
                    ++count;
            }
        return count;
    }

    std::vector<uint8_t> _pixels;
};

}  // namespace

TEST_F(UiRenderTest, ALabelsOutlineRingsItsGlyphsUnderTheFill) {
    Canvas& canvas = CreateCanvas("Hud", 0);
    canvas.SetReferenceResolution({Width, Height});
    Text& label = CreateElement("Label", canvas.GetTransform(), {0, 0}, {1, 1}, {0, 0}, {0, 0})
                      .GetGameObject()
                      .AddComponent<Text>();
    label.SetText("II");  // two plain stems, close enough that one's outline reaches the other's side
    label.SetFontSize(120);
    label.SetColor({1, 0, 0, 1});
    label.SetOutlineColor({0, 0, 1, 1});
    label.SetOutlineWidth(4);

    Shoot();
    if (HasFatalFailure()) return;
    // The middle row as runs: each of the two red stems whole (no outline over a fill) and blue
    // on both its sides.
    // Edge pixels mix the two colours; each counts as the one it has more of.
    auto red = [](Pixel p) { return p.R > 100 && p.R >= p.B && p.G < 60; };
    auto blue = [](Pixel p) { return p.B > 100 && p.B > p.R && p.G < 60; };
    std::string runs;
    for (int x = 0; x < Width; ++x) {
        const Pixel p = At(x, Height / 2);
        const char c = red(p) ? 'r' : (blue(p) ? 'b' : '.');
        if (runs.empty() || runs.back() != c) runs += c;
    }
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 'r'), 2) << runs;
    for (size_t i = runs.find('r'); i != std::string::npos; i = runs.find('r', i + 1))
        EXPECT_TRUE(i > 0 && runs[i - 1] == 'b' && i + 1 < runs.size() && runs[i + 1] == 'b') << runs;
    // Above a stem's top the outline closes it.
    int stem = 0;
    while (stem < Width && !red(At(stem, Height / 2))) ++stem;
    ASSERT_LT(stem, Width);
    int top = Height / 2;
    while (top < Height - 1 && red(At(stem + 2, top + 1))) ++top;
    int ring = 0;
    for (int y = top + 1; y <= top + 4; ++y) ring += blue(At(stem + 2, y)) ? 1 : 0;
    EXPECT_GE(ring, 2);
}

TEST_F(UiRenderTest, CanvasesDrawOverTheSceneInSortingOrder) {
    Canvas& canvas = CreateCanvas("Hud", 0);
    canvas.SetReferenceResolution({Width, Height});  // one unit a pixel
    // Left half red, at half alpha over the black scene.
    CreateElement("Left", canvas.GetTransform(), {0, 0}, {0.5f, 1}, {0, 0}, {0, 0})
        .GetGameObject()
        .AddComponent<Image>()
        .SetColor({1, 0, 0, 0.5f});
    // Right half: a green bar filled to its left half.
    Image& bar = CreateElement("Bar", canvas.GetTransform(), {0.5f, 0}, {1, 0.5f}, {0, 0}, {0, 0})
                     .GetGameObject()
                     .AddComponent<Image>();
    bar.SetColor(Color::Green());
    bar.SetType(ImageType::Filled);
    bar.SetFillAmount(0.5f);
    // The coin sprite in the upper right.
    Image& coin = CreateElement("Coin", canvas.GetTransform(), {0.75f, 0.75f}, {0.75f, 0.75f}, {0, 0}, {100, 100})
                      .GetGameObject()
                      .AddComponent<Image>();
    ASSERT_TRUE(coin.SetSprite("UI/Sprites/Coin"));
    // A blue square on a canvas above, over the red half.
    Canvas& over = CreateCanvas("Over", 5);
    over.SetReferenceResolution({Width, Height});
    CreateElement("Square", over.GetTransform(), {0.25f, 0.25f}, {0.25f, 0.25f}, {0, 0}, {40, 40})
        .GetGameObject()
        .AddComponent<Image>()
        .SetColor({0, 0, 1, 1});
    // A label with a black outline on a white plate-less patch.
    Image& patch = CreateElement("Patch", over.GetTransform(), {0, 1}, {0, 1}, {60, -20}, {120, 40})
                       .GetGameObject()
                       .AddComponent<Image>();
    Text& label = CreateElement("Label", patch.GetTransform(), {0, 0}, {1, 1}, {0, 0}, {0, 0})
                      .GetGameObject()
                      .AddComponent<Text>();
    label.SetText("88");
    label.SetFontSize(36);
    label.SetOutlineColor(Color::Black());
    label.SetOutlineWidth(2);

    Shoot();
    if (HasFatalFailure()) return;
    ExpectColor(At(30, 160), {0.5f, 0, 0, 1});  // red at half alpha over black
    ExpectColor(At(60, 80), {0, 0, 1, 1});  // the upper canvas covers the lower one
    ExpectColor(At(150, 80), Color::Green());  // inside the fill
    ExpectColor(At(230, 80), Color::Black());  // beyond the fill: the scene
    const Pixel coinCentre = At(180, 240);
    EXPECT_GT(coinCentre.R, 200);  // golden
    EXPECT_GT(coinCentre.G, 140);
    EXPECT_LT(coinCentre.B, 120);
    ExpectColor(At(235, 315), Color::Black());  // outside the round coin's box corner: nothing drawn
    // The label: dark outline pixels over the white patch, and white glyph interiors left.
    EXPECT_GT(CountNear(10, 285, 110, 315, Color::Black()), 20);
    EXPECT_GT(CountNear(10, 285, 110, 315, Color::White()), 100);
    EXPECT_GT(s_renderer->LastFrameStats().UiDrawCalls, 5);

    over.GetGameObject().SetActive(false);  // a hidden canvas draws nothing
    Shoot();
    if (HasFatalFailure()) return;
    ExpectColor(At(60, 80), {0.5f, 0, 0, 1});
}

// Outlined labels are drawn once into an image that later frames copy; the copy must look like the
// label drawn in full, over any background and wherever it stands on the pixel grid.
class LabelImageTest : public UiRenderTest {
protected:
    void SetUp() override {
        UiRenderTest::SetUp();
        if (IsSkipped()) return;
        Canvas& canvas = CreateCanvas("Hud", 0);
        canvas.SetReferenceResolution({Width, Height});  // one unit a pixel
        // Single-sampled, as the images are: with samples, the labels drawn in full show a faint seam of
        // background between outline and fill along the tops of glyphs, which the images do not.
        RenderSettings::SetAntialiasingSamples(0);
        // A background of three colours, one of them see-through over the black scene.
        CreateElement("Orange", canvas.GetTransform(), {0, 0}, {0.4f, 1}, {0, 0}, {0, 0})
            .GetGameObject()
            .AddComponent<Image>()
            .SetColor({0.9f, 0.5f, 0.1f, 1});
        CreateElement("Teal", canvas.GetTransform(), {0.4f, 0}, {0.7f, 1}, {0, 0}, {0, 0})
            .GetGameObject()
            .AddComponent<Image>()
            .SetColor({0.1f, 0.7f, 0.6f, 0.5f});
        _moving = &AddLabel(canvas, "TAP 455", {20, 200});
        _moving->SetColor({1, 0.95f, 0.3f, 1});
        _moving->SetOutlineColor({0.1f, 0.1f, 0.5f, 1});
        _moving->SetOutlineWidth(3);
        // See-through fill and outline: the image must keep colour and coverage apart.
        _faded = &AddLabel(canvas, "LEVEL 4", {30, 80});
        _faded->SetColor({1, 1, 1, 0.55f});
        _faded->SetOutlineColor({0.6f, 0, 0.2f, 0.7f});
        _faded->SetOutlineWidth(2.5f);
    }
    void TearDown() override {
        if (s_renderer) s_renderer->SetLabelCaching(true);
        UiRenderTest::TearDown();
    }

    Text& AddLabel(Canvas& canvas, const char* text, Vector2 topLeft) {
        RectTransform& rect = CreateElement(text, canvas.GetTransform(), {0, 0}, {0, 0}, topLeft, {200, 60});
        rect.SetPivot({0, 1});
        Text& label = rect.GetGameObject().AddComponent<Text>();
        label.SetText(text);
        label.SetFontSize(34);
        label.SetAlignment(TextAnchor::UpperLeft);
        return label;
    }

    // The frame with labels drawn in full, then twice through their images (made, then reused).
    void ShootBothWays(std::vector<uint8_t>& direct, std::vector<uint8_t> (&cached)[2]) {
        s_renderer->SetLabelCaching(false);
        Shoot();
        direct = _pixels;
        s_renderer->SetLabelCaching(true);
        for (auto& frame : cached) {
            Shoot();
            frame = _pixels;
        }
    }
    // The largest difference of one channel at one pixel.
    static int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int most = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
        return a.size() == b.size() ? most : 255;
    }
    // Pixels where some channel differs by more than a few levels.
    static int CountChanged(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int count = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
            if (std::abs(a[i] - b[i]) > 8 || std::abs(a[i + 1] - b[i + 1]) > 8 || std::abs(a[i + 2] - b[i + 2]) > 8)
                ++count;
        return count;
    }

    static constexpr int Tolerance = 3;  // levels of 255
    Text* _moving = nullptr;
    Text* _faded = nullptr;
};

TEST_F(LabelImageTest, KeptImageLooksLikeTheLabelDrawnInFullWhereverItStands) {
    _moving->GetGameObject().SetActive(false);
    _faded->GetGameObject().SetActive(false);
    Shoot();
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> background = _pixels;
    _moving->GetGameObject().SetActive(true);
    _faded->GetGameObject().SetActive(true);

    // Whole-pixel moves reuse the image; moves within a pixel make one for the new fraction.
    const Vector2 moves[] = {{0, 0}, {1, 0}, {0, -3}, {0.5f, 0}, {0.25f, 0.625f}, {-7.375f, 2.5f}, {1.375f, 1.5f}};
    const Vector2 start = _moving->Rect().AnchoredPosition();
    for (const Vector2 move : moves) {
        SCOPED_TRACE(testing::Message() << "moved by " << move.x << ", " << move.y);
        _moving->Rect().SetAnchoredPosition(start + move);
        std::vector<uint8_t> direct, cached[2];
        ShootBothWays(direct, cached);
        if (HasFatalFailure()) return;
        EXPECT_GT(CountChanged(background, direct), 800);  // both labels are there to compare
        EXPECT_LE(MaxDifference(direct, cached[0]), Tolerance);
        EXPECT_LE(MaxDifference(direct, cached[1]), Tolerance);
    }
}

TEST_F(LabelImageTest, AChangedLabelShowsItsNewPicture) {
    struct Change {
        const char* What;
        void (*Apply)(Text&);
    };
    const Change changes[] = {
        {"text", [](Text& t) { t.SetText("TAP 456"); }},
        {"fill colour", [](Text& t) { t.SetColor(Color::Green()); }},
        {"outline colour", [](Text& t) { t.SetOutlineColor(Color::Red()); }},
        {"outline width", [](Text& t) { t.SetOutlineWidth(1); }},
        {"size", [](Text& t) { t.SetFontSize(30); }},
        {"alignment", [](Text& t) { t.SetAlignment(TextAnchor::UpperRight); }},
    };
    Shoot();  // the first pictures are kept
    if (HasFatalFailure()) return;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.What);
        const std::vector<uint8_t> before = _pixels;
        change.Apply(*_moving);
        std::vector<uint8_t> direct, cached[2];
        ShootBothWays(direct, cached);
        if (HasFatalFailure()) return;
        EXPECT_GT(CountChanged(before, direct), 20);  // the change shows
        EXPECT_LE(MaxDifference(direct, cached[0]), Tolerance);
        EXPECT_LE(MaxDifference(direct, cached[1]), Tolerance);
    }
}

TEST_F(LabelImageTest, ACounterCountingPastTheKeptImagesStaysRight) {
    // Every frame a new text, more of them than images are kept, so slots are reused at other sizes.
    for (int n = 0; n < 40; ++n) {
        _moving->SetText(std::to_string(n * 37));
        _runtime->Frame(1.0f / 60.0f);
    }
    for (const char* text : {"0", "1443", "TAP 455"}) {  // an early one long replaced, the last, a wider one
        SCOPED_TRACE(text);
        _moving->SetText(text);
        std::vector<uint8_t> direct, cached[2];
        ShootBothWays(direct, cached);
        if (HasFatalFailure()) return;
        EXPECT_LE(MaxDifference(direct, cached[0]), Tolerance);
        EXPECT_LE(MaxDifference(direct, cached[1]), Tolerance);
    }
}
