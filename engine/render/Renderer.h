#pragma once
// Draws the scene each frame (the Render phase): every visible opaque MeshRenderer and
// SkinnedMeshRenderer (lit by RenderSettings' directional and ambient light, or flat when unlit,
// and fogged with distance), the debug-draw shapes, then the sky gradient on the far plane where
// nothing covers it, then the blended layer: blob shadows under skinned renderers, see-through
// meshes, debug lines and particle effects as camera-facing quads (blended ones farthest first),
// then the interface's canvases (engine/ui, in sorting order), then the frame's screen text on
// top. The picture is drawn at ScreenInfo's resolution into the renderer's own buffers
// (multisampled as RenderSettings' antialiasing asks) and scaled to the window, so a hidden or
// covered window still gives complete screenshots. The scene is seen from
// Camera::Main(); with no camera only the clear colour and text show. The renderer draws with its
// window's OpenGL context: destroy it before the window. It reads DebugDraw::Shapes() but leaves
// DebugDraw::BeginFrame to the frame loop's owner.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"

namespace Engine {

class Window;

struct RenderStats {
    int DrawCalls = 0;
    int Triangles = 0;  // mesh triangles (not particles or text)
    int Particles = 0;
    int Lines = 0;  // debug-draw line segments
    int Glyphs = 0;  // screen text (Engine::Text), not the interface's labels
    int UiDrawCalls = 0;  // the canvases' images and labels
};

class Renderer : public FrameSystem {
public:
    // Null, with `error` naming what failed (shaders, buffers), when the window's OpenGL
    // cannot run the renderer.
    static std::unique_ptr<Renderer> Create(Window& window, std::string* error = nullptr);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The frame phase: draws the frame and shows it in the window.
    void Render() override;
    // Draws the frame into the renderer's picture without showing it.
    void DrawFrame();
    // Saves the last drawn frame (drawing one first if none was) as a PNG of ScreenInfo's size.
    // False, with the reason logged and in `error`, when it cannot be read or written.
    bool Screenshot(const std::filesystem::path& path, std::string* error = nullptr);
    // The last drawn frame as RGBA bytes, top row first.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);

    [[nodiscard]] const RenderStats& LastFrameStats() const;
    // Samples per pixel of the scene picture as the GPU gave them for
    // RenderSettings::AntialiasingSamples(); 0 without multisampling.
    [[nodiscard]] int MsaaSamples() const;
    // Outlined labels are drawn once into images that later frames copy (the default); off, they
    // are drawn in full every frame (to compare the two).
    void SetLabelCaching(bool on);

private:
    Renderer();
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace Engine
