#pragma once
// Draws the interface's canvases (engine/ui) over the 3D scene: the frame's UI draw list, built
// from the live canvases, bottom canvas first. Images are textured, tinted triangles (sprites
// uploaded once per sprite, plain colour without one); labels go through the TextRenderer in
// their place among the images. The Renderer owns one and runs it after the scene and before
// the screen-text pass. Internal to engine/render.

#include <memory>
#include <string>

#include "engine/core/MathTypes.h"

namespace Engine {

class Runtime;
class TextRenderer;

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Prepares GL objects; false with `error` when the shader does not build.
    bool Initialize(std::string* error);
    // Draws `runtime`'s canvases into the bound framebuffer of `screenSize` pixels; returns the
    // draw calls made.
    int Draw(Runtime& runtime, Vector2Int screenSize, TextRenderer& text);

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace Engine
