#include "engine/render/UiRenderer.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/render/GlApi.h"
#include "engine/render/Shader.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiDrawList.h"

namespace Engine {

using namespace Render;

namespace {

constexpr const char* UiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* UiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uSprite;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uSprite, vUv);
}
)";

constexpr size_t MaxTextures = 64;  // sprites kept on the GPU; the least recently drawn goes first

}  // namespace

struct UiRenderer::State {
    GLuint Program = 0, Vao = 0, Vbo = 0, White = 0;
    GLint ScreenLocation = -1, SpriteLocation = -1;
    size_t BufferBytes = 0;
    struct Texture {
        uint64_t SpriteId = 0;
        GLuint Name = 0;
        uint64_t LastUse = 0;
    };
    std::vector<Texture> Textures;
    uint64_t Clock = 0;
    UI::UiDrawList List;  // rebuilt every frame, keeping its memory

    ~State() {
        for (const Texture& t : Textures) gl.DeleteTextures(1, &t.Name);
        if (White) gl.DeleteTextures(1, &White);
        if (Vbo) gl.DeleteBuffers(1, &Vbo);
        if (Vao) gl.DeleteVertexArrays(1, &Vao);
        if (Program) gl.DeleteProgram(Program);
    }

    static GLuint Upload(int width, int height, const uint8_t* rgba) {
        GLuint name = 0;
        gl.GenTextures(1, &name);
        gl.BindTexture(GL_TEXTURE_2D, name);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return name;
    }

    // Texture rows are uploaded top row first, so v = 0 is the picture's top, as the draw list's
    // coordinates say.
    GLuint TextureFor(const UI::Sprite* sprite) {
        if (!sprite) return White;
        ++Clock;
        for (Texture& t : Textures)
            if (t.SpriteId == sprite->Id()) {
                t.LastUse = Clock;
                return t.Name;
            }
        if (Textures.size() >= MaxTextures) {
            auto oldest = std::min_element(Textures.begin(), Textures.end(),
                                           [](const Texture& a, const Texture& b) { return a.LastUse < b.LastUse; });
            gl.DeleteTextures(1, &oldest->Name);
            Textures.erase(oldest);
        }
        Textures.push_back({sprite->Id(), Upload(sprite->Width(), sprite->Height(), sprite->Pixels().data()), Clock});
        return Textures.back().Name;
    }

    void Bind(Vector2Int screenSize) const {
        gl.UseProgram(Program);
        gl.Uniform2f(ScreenLocation, static_cast<float>(screenSize.x), static_cast<float>(screenSize.y));
        gl.Uniform1i(SpriteLocation, 0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindVertexArray(Vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, Vbo);
    }
};

UiRenderer::UiRenderer() : _state(std::make_unique<State>()) {}
UiRenderer::~UiRenderer() = default;

bool UiRenderer::Initialize(std::string* error) {
    State& s = *_state;
    s.Program = BuildProgram("ui", UiVertex, UiFragment, error);
    if (!s.Program) return false;
    s.ScreenLocation = gl.GetUniformLocation(s.Program, "uScreen");
    s.SpriteLocation = gl.GetUniformLocation(s.Program, "uSprite");
    gl.GenVertexArrays(1, &s.Vao);
    gl.GenBuffers(1, &s.Vbo);
    gl.BindVertexArray(s.Vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, s.Vbo);
    const auto stride = static_cast<GLsizei>(sizeof(UI::UiVertex));
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UI::UiVertex, Position)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UI::UiVertex, Uv)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UI::UiVertex, Tint)));
    gl.BindVertexArray(0);
    const uint8_t white[4] = {255, 255, 255, 255};
    s.White = State::Upload(1, 1, white);
    return true;
}

int UiRenderer::Draw(Runtime& runtime, Vector2Int screenSize, TextRenderer& text) {
    State& s = *_state;
    UI::BuildDrawList(runtime, s.List);
    const auto& items = s.List.Items();
    if (items.empty() || !s.Program) return 0;

    gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    s.Bind(screenSize);
    const auto& vertices = s.List.Vertices();
    const size_t bytes = vertices.size() * sizeof(UI::UiVertex);
    if (bytes > s.BufferBytes) {
        s.BufferBytes = std::max(bytes, s.BufferBytes * 2);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.BufferBytes), nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());

    int calls = 0;
    bool bound = true;  // the interface's program is the one in use
    for (const UI::UiDrawItem& item : items) {
        if (item.Kind == UI::UiDrawItem::ItemKind::Text) {
            if (text.DrawRun(s.List.TextOf(item), item.Position, item.PixelSize, item.Tint, item.Align, screenSize) >
                0) {
                ++calls;
                bound = false;
            }
            continue;
        }
        if (!bound) {
            s.Bind(screenSize);
            bound = true;
        }
        gl.BindTexture(GL_TEXTURE_2D, s.TextureFor(item.Texture));
        gl.DrawArrays(GL_TRIANGLES, static_cast<GLint>(item.First), static_cast<GLsizei>(item.Count));
        ++calls;
    }
    gl.BindVertexArray(0);
    gl.DepthMask(GL_TRUE);
    return calls;
}

}  // namespace Engine
