#include "engine/render/TextRenderer.h"

#include <algorithm>
#include <vector>

#include "engine/graphics/Font.h"
#include "engine/render/GlApi.h"
#include "engine/render/Shader.h"

namespace Engine {

using namespace Render;

namespace {

constexpr const char* TextVertex = R"(#version 330 core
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

constexpr const char* TextFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

struct TextVertexData {
    float X, Y, U, V, R, G, B, A;
};

constexpr size_t MaxTextures = 16;  // glyph atlases kept on the GPU

}  // namespace

struct TextRenderer::State {
    GLuint Program = 0, Vao = 0, Vbo = 0;
    GLint ScreenLocation = -1, AtlasLocation = -1;
    size_t BufferBytes = 0;
    struct Texture {
        uint64_t AtlasId = 0;
        GLuint Name = 0;
        uint64_t LastUse = 0;
    };
    std::vector<Texture> Textures;
    uint64_t Clock = 0;
    std::vector<GlyphQuad> Quads;  // reused every frame
    std::vector<TextVertexData> Vertices;  // reused every frame

    ~State() {
        for (const Texture& t : Textures) gl.DeleteTextures(1, &t.Name);
        if (Vbo) gl.DeleteBuffers(1, &Vbo);
        if (Vao) gl.DeleteVertexArrays(1, &Vao);
        if (Program) gl.DeleteProgram(Program);
    }

    GLuint TextureFor(const FontAtlas& atlas) {
        ++Clock;
        for (Texture& t : Textures)
            if (t.AtlasId == atlas.Id) {
                t.LastUse = Clock;
                return t.Name;
            }
        if (Textures.size() >= MaxTextures) {
            auto oldest = std::min_element(Textures.begin(), Textures.end(),
                                           [](const Texture& a, const Texture& b) { return a.LastUse < b.LastUse; });
            gl.DeleteTextures(1, &oldest->Name);
            Textures.erase(oldest);
        }
        Texture t{atlas.Id, 0, Clock};
        gl.GenTextures(1, &t.Name);
        gl.BindTexture(GL_TEXTURE_2D, t.Name);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.Width, atlas.Height, 0, GL_RED, GL_UNSIGNED_BYTE,
                      atlas.Pixels.data());
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        Textures.push_back(t);
        return t.Name;
    }
};

TextRenderer::TextRenderer() : _state(std::make_unique<State>()) {}
TextRenderer::~TextRenderer() = default;

bool TextRenderer::Initialize(std::string* error) {
    State& s = *_state;
    s.Program = BuildProgram("text", TextVertex, TextFragment, error);
    if (!s.Program) return false;
    s.ScreenLocation = gl.GetUniformLocation(s.Program, "uScreen");
    s.AtlasLocation = gl.GetUniformLocation(s.Program, "uAtlas");
    gl.GenVertexArrays(1, &s.Vao);
    gl.GenBuffers(1, &s.Vbo);
    gl.BindVertexArray(s.Vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, s.Vbo);
    const auto stride = static_cast<GLsizei>(sizeof(TextVertexData));
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TextVertexData, X)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TextVertexData, U)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TextVertexData, R)));
    gl.BindVertexArray(0);
    return true;
}

int TextRenderer::Draw(Vector2Int screenSize) {
    int glyphs = 0;
    for (const TextCommand& command : Text::Commands())
        glyphs +=
            DrawRun(Text::TextOf(command), command.Position, command.Size, command.Tint, command.Align, screenSize);
    gl.BindVertexArray(0);
    return glyphs;
}

int TextRenderer::DrawRun(std::string_view utf8, Vector2 position, float pixelSize, Color color, TextAlign align,
                          Vector2Int screenSize) {
    State& s = *_state;
    auto font = Font::Default();
    if (utf8.empty() || !font || !s.Program) return 0;
    // Each run's size has its own atlas, and an atlas may be replaced by a later size's, so it
    // is bound while it is current.
    s.Quads.clear();
    font->Layout(utf8, position, pixelSize, align, s.Quads);
    if (s.Quads.empty()) return 0;

    gl.UseProgram(s.Program);
    gl.Uniform2f(s.ScreenLocation, static_cast<float>(screenSize.x), static_cast<float>(screenSize.y));
    gl.Uniform1i(s.AtlasLocation, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindVertexArray(s.Vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, s.Vbo);
    gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(GL_FALSE);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const FontAtlas& atlas = font->Atlas(pixelSize);
    gl.BindTexture(GL_TEXTURE_2D, s.TextureFor(atlas));
    s.Vertices.clear();
    const Color c = color;
    for (const GlyphQuad& q : s.Quads) {
        const TextVertexData a{q.Min.x, q.Min.y, q.UvMin.x, q.UvMin.y, c.r, c.g, c.b, c.a};
        const TextVertexData b{q.Max.x, q.Min.y, q.UvMax.x, q.UvMin.y, c.r, c.g, c.b, c.a};
        const TextVertexData d{q.Max.x, q.Max.y, q.UvMax.x, q.UvMax.y, c.r, c.g, c.b, c.a};
        const TextVertexData e{q.Min.x, q.Max.y, q.UvMin.x, q.UvMax.y, c.r, c.g, c.b, c.a};
        s.Vertices.insert(s.Vertices.end(), {a, b, d, a, d, e});
    }
    const size_t bytes = s.Vertices.size() * sizeof(TextVertexData);
    if (bytes > s.BufferBytes) {
        s.BufferBytes = std::max(bytes, s.BufferBytes * 2);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.BufferBytes), nullptr, GL_STREAM_DRAW);
    }
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), s.Vertices.data());
    gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.Vertices.size()));
    return static_cast<int>(s.Quads.size());
}

}  // namespace Engine
