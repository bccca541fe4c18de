#include "engine/render/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/graphics/Font.h"
#include "engine/render/GlApi.h"
#include "engine/render/LabelCache.h"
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

// The outline of a run in one layer: each glyph's quad grown by the outline width, and every
// fragment the union of the glyph's coverage at eight points the width away, as if the text
// were drawn eight times shifted. Taps outside the glyph's own atlas rectangle count as empty,
// so neighbours in the atlas never bleed in.
constexpr const char* OutlineVertex = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aGlyph;
layout(location = 4) in vec2 aStep;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vGlyph;
flat out vec2 vStep;
void main() {
    vUv = aUv;
    vColor = aColor;
    vGlyph = aGlyph;
    vStep = aStep;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* OutlineFragment = R"(in vec2 vUv;
in vec4 vColor;
flat in vec4 vGlyph;  // the glyph's atlas rectangle: lowest uv, highest uv
flat in vec2 vStep;  // the outline width in atlas uv
uniform sampler2D uAtlas;
out vec4 fragColor;
float Coverage(vec2 uv) {
    vec2 inside = step(vGlyph.xy, uv) * step(uv, vGlyph.zw);
    return inside.x * inside.y * texture(uAtlas, uv).r;
}
void main() {
    const float d = 0.70710678;
    // What eight blended copies leave uncovered, so the one layer looks the same.
    float open = 1.0 - vColor.a * Coverage(vUv + vec2(vStep.x, 0.0));
    open *= 1.0 - vColor.a * Coverage(vUv - vec2(vStep.x, 0.0));
    open *= 1.0 - vColor.a * Coverage(vUv + vec2(0.0, vStep.y));
    open *= 1.0 - vColor.a * Coverage(vUv - vec2(0.0, vStep.y));
    open *= 1.0 - vColor.a * Coverage(vUv + vStep * d);
    open *= 1.0 - vColor.a * Coverage(vUv - vStep * d);
    open *= 1.0 - vColor.a * Coverage(vUv + vec2(vStep.x, -vStep.y) * d);
    open *= 1.0 - vColor.a * Coverage(vUv - vec2(vStep.x, -vStep.y) * d);
    fragColor = vec4(vColor.rgb, 1.0 - open);
}
)";

// A kept label image, its colour already multiplied by its alpha.
constexpr const char* ImageFragment = R"(in vec2 vUv;
in vec4 vColor;
uniform sampler2D uImage;
out vec4 fragColor;
void main() {
    fragColor = texture(uImage, vUv);
}
)";

// Sent to the GPU as it stands. Initialize passes only the offsets of X, U and R, so the floats of
// each group must stay adjacent and in this order.
struct TextVertexData {
    float X, Y, U, V, R, G, B, A;
};

struct OutlineVertexData {
    float X, Y, U, V, R, G, B, A;
    float GlyphU0, GlyphV0, GlyphU1, GlyphV1;
    float StepU, StepV;
};

constexpr size_t MaxTextures = 16;  // glyph atlases kept on the GPU
constexpr size_t MaxLabels = 32;  // outlined label images kept on the GPU
// A label's position within a pixel is kept to a 64th: its image then lies at most a 128th of a
// pixel from where the label would be drawn, a level or two of 255 on the glyphs' edges (an
// eighth can show 16).
constexpr float FractionSteps = 64.0f;

// The framebuffers, viewport and clear colour a frame draws with, put back after a label image.
struct TargetState {
    GLint DrawFramebuffer = 0, ReadFramebuffer = 0;
    GLint Viewport[4] = {0, 0, 0, 0};
    GLfloat ClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    void Save() {
        gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &DrawFramebuffer);
        gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &ReadFramebuffer);
        gl.GetIntegerv(GL_VIEWPORT, Viewport);
        gl.GetFloatv(GL_COLOR_CLEAR_VALUE, ClearColor);
    }
    void Restore() const {
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(DrawFramebuffer));
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(ReadFramebuffer));
        gl.Viewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
        gl.ClearColor(ClearColor[0], ClearColor[1], ClearColor[2], ClearColor[3]);
    }
};

}  // namespace

struct TextRenderer::State {
    ScreenPass Pass;
    ScreenPass Outline;
    ScreenPass Image;
    TextureCache Textures{MaxTextures};
    LabelCache Labels{MaxLabels};
    bool CacheLabels = true;
    std::vector<GlyphQuad> Quads;  // reused every frame
    std::vector<TextVertexData> Vertices;  // reused every frame
    std::vector<OutlineVertexData> OutlineVertices;  // reused every frame

    GLuint TextureFor(const FontAtlas& atlas) {
        // Pixels are uploaded only when the id is not held, so a change to them under the same id
        // would not reach the GPU.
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
    if (!s.Pass.Initialize("text", TextFragment, "uAtlas", layout, error)) return false;
    ScreenVertexLayout outline{sizeof(OutlineVertexData), offsetof(OutlineVertexData, X),
                               offsetof(OutlineVertexData, U), offsetof(OutlineVertexData, R)};
    outline.Extra4 = offsetof(OutlineVertexData, GlyphU0);
    outline.Extra2 = offsetof(OutlineVertexData, StepU);
    if (!s.Outline.Initialize("text outline", OutlineFragment, "uAtlas", outline, error, OutlineVertex)) return false;
    return s.Image.Initialize("label image", ImageFragment, "uImage", layout, error);
}

void TextRenderer::SetLabelCaching(bool on) { _state->CacheLabels = on; }

int TextRenderer::Draw(Vector2Int screenSize) {
    int glyphs = 0;
    for (const TextCommand& command : Text::Commands())
        glyphs +=
            DrawRun(Text::TextOf(command), command.Position, command.Size, command.Tint, command.Align, screenSize);
    // DrawRun leaves its vertex array bound for its caller; it is released once, after the last
    // run.
    gl.BindVertexArray(0);
    return glyphs;
}

int TextRenderer::DrawRun(std::string_view utf8, Vector2 position, float pixelSize, Color color, TextAlign align,
                          Vector2Int screenSize, Color outlineColor, float outlineWidth) {
    State& s = *_state;
    auto font = Font::Default();
    if (utf8.empty() || !font || !s.Pass.Ready()) return 0;
    const bool outlined = outlineColor.a > 0.0f && outlineWidth > 0.0f && s.Outline.Ready();
    if (outlined && s.CacheLabels && s.Image.Ready()) {
        const int glyphs =
            DrawCachedRun(utf8, position, pixelSize, color, align, screenSize, outlineColor, outlineWidth);
        if (glyphs >= 0) return glyphs;
    }
    // Each run's size has its own atlas, and an atlas may be replaced by a later size's, so it
    // is bound while it is current.
    s.Quads.clear();
    font->Layout(utf8, position, pixelSize, align, s.Quads);
    if (s.Quads.empty()) return 0;

    const GLuint texture = s.TextureFor(font->Atlas(pixelSize));
    BeginScreenOverlay();
    DrawLayers(texture, screenSize, color, outlineColor, outlined ? outlineWidth : 0.0f);
    return static_cast<int>(s.Quads.size());
}

void TextRenderer::DrawLayers(unsigned atlas, Vector2Int screenSize, Color color, Color outlineColor,
                              float outlineWidth) {
    State& s = *_state;
    if (outlineWidth > 0.0f) {
        s.Outline.Bind(screenSize);
        gl.BindTexture(GL_TEXTURE_2D, atlas);
        DrawOutline(outlineColor, outlineWidth);
    }
    s.Pass.Bind(screenSize);
    gl.BindTexture(GL_TEXTURE_2D, atlas);
    DrawFill(color);
}

int TextRenderer::DrawCachedRun(std::string_view utf8, Vector2 position, float pixelSize, Color color, TextAlign align,
                                Vector2Int screenSize, Color outlineColor, float outlineWidth) {
    State& s = *_state;
    auto font = Font::Default();
    // The whole pixels of the position move the image; its fraction is part of the picture.
    Vector2 whole{std::floor(position.x), std::floor(position.y)};
    Vector2 steps{std::round((position.x - whole.x) * FractionSteps),
                  std::round((position.y - whole.y) * FractionSteps)};
    for (int axis = 0; axis < 2; ++axis)
        if (steps[axis] >= FractionSteps) {
            steps[axis] = 0.0f;
            whole[axis] += 1.0f;
        }
    LabelKey key;
    key.TextHash = LabelCache::HashText(utf8);
    key.PixelSize = pixelSize;
    key.Fill = color;
    key.Outline = outlineColor;
    key.OutlineWidth = outlineWidth;
    key.Align = align;
    key.AtlasId = font->Atlas(pixelSize).Id;
    key.FractionX = static_cast<int>(steps.x);
    key.FractionY = static_cast<int>(steps.y);

    const LabelImage* image = s.Labels.Find(key, utf8);
    if (!image) {
        image = RenderLabelImage(key, utf8, steps / FractionSteps, pixelSize, color, align, outlineColor, outlineWidth);
        if (!image) return -1;
    }
    if (image->Glyphs == 0) return 0;

    // One texel on one pixel: the quad's corners lie on whole pixels.
    const Vector2 lo = whole + Vector2(image->Offset), hi = lo + Vector2(image->Size);
    const TextVertexData a{lo.x, lo.y, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const TextVertexData b{hi.x, lo.y, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const TextVertexData d{hi.x, hi.y, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const TextVertexData e{lo.x, hi.y, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const TextVertexData quad[6] = {a, b, d, a, d, e};
    BeginScreenOverlay();
    gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    s.Image.Bind(screenSize);
    gl.BindTexture(GL_TEXTURE_2D, image->Texture);
    s.Image.Stream(quad, sizeof(quad));
    gl.DrawArrays(GL_TRIANGLES, 0, 6);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return image->Glyphs;
}

const Render::LabelImage* TextRenderer::RenderLabelImage(const Render::LabelKey& key, std::string_view utf8,
                                                         Vector2 fraction, float pixelSize, Color color,
                                                         TextAlign align, Color outlineColor, float outlineWidth) {
    State& s = *_state;
    auto font = Font::Default();
    s.Quads.clear();
    font->Layout(utf8, fraction, pixelSize, align, s.Quads);
    // The image covers every pixel the grown outline quads touch, and a pixel more.
    Vector2 lo{0.0f}, hi{0.0f};
    if (!s.Quads.empty()) {
        lo = s.Quads.front().Min;
        hi = s.Quads.front().Max;
        for (const GlyphQuad& q : s.Quads) {
            lo = glm::min(lo, q.Min);
            hi = glm::max(hi, q.Max);
        }
    }
    const float grow = outlineWidth + 0.5f + 1.0f;
    const Vector2Int offset{static_cast<int>(std::floor(lo.x - grow)), static_cast<int>(std::floor(lo.y - grow))};
    const Vector2Int size =
        Vector2Int{static_cast<int>(std::ceil(hi.x + grow)), static_cast<int>(std::ceil(hi.y + grow))} - offset;
    if (s.Quads.empty()) {
        // Nothing visible (spaces): kept too, so the run is not laid out every frame.
        TargetState target;
        target.Save();
        LabelImage* empty = s.Labels.BeginImage(key, utf8, offset, {1, 1}, 0);
        target.Restore();
        return empty;
    }
    if (size.x > LabelCache::MaxSide || size.y > LabelCache::MaxSide) return nullptr;

    for (GlyphQuad& q : s.Quads) {
        q.Min -= Vector2(offset);
        q.Max -= Vector2(offset);
    }
    const GLuint texture = s.TextureFor(font->Atlas(pixelSize));
    TargetState target;
    target.Save();
    LabelImage* image = s.Labels.BeginImage(key, utf8, offset, size, static_cast<int>(s.Quads.size()));
    if (image) {
        // Colour times alpha, and alpha under alpha, so the image goes over any background as the
        // layers drawn straight onto it would.
        BeginScreenOverlay();
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        DrawLayers(texture, size, color, outlineColor, outlineWidth);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    target.Restore();
    return image;
}

void TextRenderer::DrawFill(Color color) {
    State& s = *_state;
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
}

void TextRenderer::DrawOutline(Color color, float width) {
    State& s = *_state;
    s.OutlineVertices.clear();
    const float grow = width + 0.5f;  // every pixel centre within the width of the glyph
    const Color c = color;
    for (const GlyphQuad& q : s.Quads) {
        // Atlas uv per screen pixel (negative along v, which grows downwards in the atlas).
        const Vector2 perPixel = (q.UvMax - q.UvMin) / (q.Max - q.Min);
        const float u0 = std::min(q.UvMin.x, q.UvMax.x), u1 = std::max(q.UvMin.x, q.UvMax.x);
        const float v0 = std::min(q.UvMin.y, q.UvMax.y), v1 = std::max(q.UvMin.y, q.UvMax.y);
        const Vector2 step = perPixel * width;
        const Vector2 lo = q.Min - grow, hi = q.Max + grow;
        const Vector2 uvLo = q.UvMin - perPixel * grow, uvHi = q.UvMax + perPixel * grow;
        auto vertex = [&](float x, float y, float u, float v) {
            return OutlineVertexData{x, y, u, v, c.r, c.g, c.b, c.a, u0, v0, u1, v1, step.x, step.y};
        };
        const OutlineVertexData a = vertex(lo.x, lo.y, uvLo.x, uvLo.y), b = vertex(hi.x, lo.y, uvHi.x, uvLo.y),
                                d = vertex(hi.x, hi.y, uvHi.x, uvHi.y), e = vertex(lo.x, hi.y, uvLo.x, uvHi.y);
        s.OutlineVertices.insert(s.OutlineVertices.end(), {a, b, d, a, d, e});
    }
    s.Outline.Stream(s.OutlineVertices.data(), s.OutlineVertices.size() * sizeof(OutlineVertexData));
    gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.OutlineVertices.size()));
}

}  // namespace Engine
