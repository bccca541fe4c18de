#pragma once
// What the passes drawn in screen pixels over the scene (the interface's images, text) share: one
// vertex layout and vertex shader, a streamed vertex buffer, alpha blending with depth off, and a
// small cache of GPU textures made from CPU images. Internal to engine/render.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/MathTypes.h"
#include "engine/render/GlApi.h"

namespace Engine::Render {

// Takes a position in screen pixels (y upwards), a uv and a colour to the fragment shader.
extern const char* const ScreenVertexShader;

// Where a pass's vertex keeps its two position floats, two uv floats and four colour floats, and
// optionally four more floats (location 3) and two more (location 4) for a vertex shader of its own.
struct ScreenVertexLayout {
    static constexpr size_t None = SIZE_MAX;
    size_t Stride = 0;
    size_t Position = 0, Uv = 0, Color = 0;
    size_t Extra4 = None, Extra2 = None;
};

// A program of `vertexSource` (ScreenVertexShader unless given) and `fragmentSource` with one sampler on unit 0, its vertex
// array and one growing stream buffer.
class ScreenPass {
public:
    ScreenPass() = default;
    ~ScreenPass();
    ScreenPass(const ScreenPass&) = delete;
    ScreenPass& operator=(const ScreenPass&) = delete;

    // False with `error` when the shader does not build.
    bool Initialize(const char* name, const char* fragmentSource, const char* samplerName, ScreenVertexLayout layout,
                    std::string* error, const char* vertexSource = ScreenVertexShader);
    [[nodiscard]] bool Ready() const { return _program != 0; }
    // Uses the program for `screenSize` pixels with its vertex array and buffer bound.
    void Bind(Vector2Int screenSize) const;
    // Copies `bytes` into the bound buffer, growing it (never shrinking) so later frames reuse it.
    void Stream(const void* data, size_t bytes);

private:
    GLuint _program = 0, _vao = 0, _vbo = 0;
    GLint _screenLocation = -1, _samplerLocation = -1;
    size_t _bufferBytes = 0;
};

// Blending on and depth off: screen passes draw over the scene in their order.
void BeginScreenOverlay();

// A linearly filtered, edge-clamped 2D texture, rows uploaded first row first.
GLuint UploadTexture(int width, int height, GLint internalFormat, GLenum format, const uint8_t* pixels);

// GPU textures for CPU images by the image's id; when full, the least recently used goes first.
class TextureCache {
public:
    explicit TextureCache(size_t capacity) : _capacity(capacity) {}
    ~TextureCache() {
        for (const Entry& e : _entries) gl.DeleteTextures(1, &e.Name);
    }
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of image `id`, made by `upload()` (returning the new texture) if it is not held.
    template <class Upload>
    GLuint Get(uint64_t id, Upload&& upload) {
        ++_clock;
        for (Entry& e : _entries)
            if (e.Id == id) {
                e.LastUse = _clock;
                return e.Name;
            }
        if (_entries.size() >= _capacity) {
            auto oldest = std::min_element(_entries.begin(), _entries.end(),
                                           [](const Entry& a, const Entry& b) { return a.LastUse < b.LastUse; });
            gl.DeleteTextures(1, &oldest->Name);
            _entries.erase(oldest);
        }
        _entries.push_back({id, upload(), _clock});
        return _entries.back().Name;
    }

private:
    struct Entry {
        uint64_t Id = 0;
        GLuint Name = 0;
        uint64_t LastUse = 0;
    };
    std::vector<Entry> _entries;
    size_t _capacity;
    uint64_t _clock = 0;
};

}  // namespace Engine::Render
