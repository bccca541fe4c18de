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
    // the width and the colour's alpha are above 0. Leaves blending on and its own program and
    // vertex array bound.
    int DrawRun(std::string_view utf8, Vector2 position, float pixelSize, Color color, TextAlign align,
                Vector2Int screenSize, Color outlineColor = Color::Clear(), float outlineWidth = 0.0f);

    static void DrawText(std::string_view utf8, Vector2 position, float pixelSize, Color color = Color::White(),
                         TextAlign align = TextAlign::Left) {
        Text::DrawText(utf8, position, pixelSize, color, align);
    }
    [[nodiscard]] static Vector2 MeasureText(std::string_view utf8, float pixelSize) {
        return Text::MeasureText(utf8, pixelSize);
    }

private:
    // Draws the outline of the glyphs just laid out, with the outline program and the atlas bound.
    void DrawOutline(Color color, float width);

    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace Engine
