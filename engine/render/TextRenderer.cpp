#include "engine/render/TextRenderer.h"

#include <cstddef>
#include <vector>

#include "engine/graphics/Font.h"
#include "engine/render/GlApi.h"
#include "engine/render/ScreenPass.h"

namespace Engine {

using namespace Render;

namespace {

constexpr const char* TextFragment = R"(in vec2 vUv;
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
    ScreenPass Pass;
    TextureCache Textures{MaxTextures};
    std::vector<GlyphQuad> Quads;  // reused every frame
    std::vector<TextVertexData> Vertices;  // reused every frame

    GLuint TextureFor(const FontAtlas& atlas) {
        return Textures.Get(atlas.Id, [&atlas] {
            return UploadTexture(atlas.Width, atlas.Height, GL_R8, GL_RED, atlas.Pixels.data());
        });
    }
};

TextRenderer::TextRenderer() : _state(std::make_unique<State>()) {}
TextRenderer::~TextRenderer() = default;

bool TextRenderer::Initialize(std::string* error) {
    State& s = *_state;
    const ScreenVertexLayout layout{sizeof(TextVertexData), offsetof(TextVertexData, X), offsetof(TextVertexData, U),
                                    offsetof(TextVertexData, R)};
    return s.Pass.Initialize("text", TextFragment, "uAtlas", layout, error);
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
    if (utf8.empty() || !font || !s.Pass.Ready()) return 0;
    // Each run's size has its own atlas, and an atlas may be replaced by a later size's, so it
    // is bound while it is current.
    s.Quads.clear();
    font->Layout(utf8, position, pixelSize, align, s.Quads);
    if (s.Quads.empty()) return 0;

    s.Pass.Bind(screenSize);
    BeginScreenOverlay();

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
    s.Pass.Stream(s.Vertices.data(), s.Vertices.size() * sizeof(TextVertexData));
    gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.Vertices.size()));
    return static_cast<int>(s.Quads.size());
}

}  // namespace Engine
