#pragma once
// Draws this frame's queued screen text (Engine::Text) with the default font's glyph atlases.
// The Renderer owns one and runs it after the scene, so text is always on top. Code that only
// queues or measures text uses Engine::Text (engine/graphics/Text.h), which works headless;
// DrawText and MeasureText here are the same calls, for callers that hold the renderer side.

#include <memory>
#include <string_view>

#include "engine/core/MathTypes.h"
#include "engine/graphics/Text.h"

namespace Engine {

namespace Render {
struct LabelKey;
struct LabelImage;
}  // namespace Render

class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Prepares GL objects; false with `error` when the shader does not build.
    bool Initialize(std::string* error);
    // Draws Text::Commands() into the bound framebuffer of `screenSize` pixels; returns glyphs drawn.
    int Draw(Vector2Int screenSize);
    // Draws one run of text (the interface's labels, in their place among its images); returns
    // glyphs drawn. An outline `outlineWidth` pixels wide goes under the whole run's fill when
    // the width and the colour's alpha are above 0; such a run is drawn once into an image that
    // later frames copy while nothing but its whole-pixel position changes. Leaves blending on
    // and its own program and vertex array bound.
    int DrawRun(std::string_view utf8, Vector2 position, float pixelSize, Color color, TextAlign align,
                Vector2Int screenSize, Color outlineColor = Color::Clear(), float outlineWidth = 0.0f);

    static void DrawText(std::string_view utf8, Vector2 position, float pixelSize, Color color = Color::White(),
                         TextAlign align = TextAlign::Left) {
        Text::DrawText(utf8, position, pixelSize, color, align);
    }
    [[nodiscard]] static Vector2 MeasureText(std::string_view utf8, float pixelSize) {
        return Text::MeasureText(utf8, pixelSize);
    }

    // Outlined runs through kept images (the default) or drawn directly every frame.
    void SetLabelCaching(bool on);

private:
    // Draws an outlined run through its kept image, making it first if needed; glyphs drawn, or
    // -1 when it cannot be kept (the caller draws it directly).
    int DrawCachedRun(std::string_view utf8, Vector2 position, float pixelSize, Color color, TextAlign align,
                      Vector2Int screenSize, Color outlineColor, float outlineWidth);
    // Lays out the run at `fraction` of a pixel and draws it into a new image for `key`, then puts
    // the caller's framebuffer, viewport and blending back; null when it cannot be kept.
    const Render::LabelImage* RenderLabelImage(const Render::LabelKey& key, std::string_view utf8, Vector2 fraction,
                                               float pixelSize, Color color, TextAlign align, Color outlineColor,
                                               float outlineWidth);
    // Draws the outline of the glyphs just laid out, with the outline program and the atlas bound.
    void DrawOutline(Color color, float width);
    // Draws the fill of the glyphs just laid out, with the text program and the atlas bound.
    void DrawFill(Color color);
    // The laid-out run's outline layer (when `outlineWidth` > 0) and then its fill, from `atlas`.
    void DrawLayers(unsigned atlas, Vector2Int screenSize, Color color, Color outlineColor, float outlineWidth);

    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace Engine
