#include "engine/render/UiRenderer.h"

#include <cstddef>
#include <vector>

#include "engine/render/GlApi.h"
#include "engine/render/ScreenPass.h"
#include "engine/render/Shader.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiDrawList.h"

namespace Engine {

using namespace Render;

namespace {

constexpr const char* UiFragment = R"(in vec2 vUv;
in vec4 vColor;
uniform sampler2D uSprite;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uSprite, vUv);
}
)";

// Plain-coloured shapes (panels, plates, bars) skip the texture: a software rasteriser pays
// for every sample, and these are the interface's largest areas.
constexpr const char* PlainFragment = R"(in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

constexpr size_t MaxTextures = 64;  // sprites kept on the GPU; the least recently drawn goes first

}  // namespace

struct UiRenderer::State {
    ScreenPass Pass;
    TextureCache Textures{MaxTextures};
    GLuint White = 0;
    GLuint Plain = 0;  // PlainFragment's program, on Pass's vertex array
    GLint PlainScreen = -1;
    UI::UiDrawList List;  // rebuilt every frame, keeping its memory

    ~State() {
        if (White) gl.DeleteTextures(1, &White);
        if (Plain) gl.DeleteProgram(Plain);
    }

    static GLuint Upload(int width, int height, const uint8_t* rgba) {
        return UploadTexture(width, height, GL_RGBA8, GL_RGBA, rgba);
    }

    // Texture rows are uploaded top row first, so v = 0 is the picture's top, as the draw list's
    // coordinates say.
    GLuint TextureFor(const UI::Sprite* sprite) {
        if (!sprite) return White;
        return Textures.Get(sprite->Id(),
                            [sprite] { return Upload(sprite->Width(), sprite->Height(), sprite->Pixels().data()); });
    }
};

UiRenderer::UiRenderer() : _state(std::make_unique<State>()) {}
UiRenderer::~UiRenderer() = default;

bool UiRenderer::Initialize(std::string* error) {
    State& s = *_state;
    const ScreenVertexLayout layout{sizeof(UI::UiVertex), offsetof(UI::UiVertex, Position), offsetof(UI::UiVertex, Uv),
                                    offsetof(UI::UiVertex, Tint)};
    if (!s.Pass.Initialize("ui", UiFragment, "uSprite", layout, error)) return false;
    s.Plain = BuildProgram("ui plain", ScreenVertexShader, PlainFragment, error);
    if (!s.Plain) return false;
    s.PlainScreen = gl.GetUniformLocation(s.Plain, "uScreen");
    const uint8_t white[4] = {255, 255, 255, 255};
    s.White = State::Upload(1, 1, white);
    return true;
}

int UiRenderer::Draw(Runtime& runtime, Vector2Int screenSize, TextRenderer& text) {
    State& s = *_state;
    UI::BuildDrawList(runtime, s.List);
    const auto& items = s.List.Items();
    if (items.empty() || !s.Pass.Ready()) return 0;

    BeginScreenOverlay();
    s.Pass.Bind(screenSize);
    const auto& vertices = s.List.Vertices();
    s.Pass.Stream(vertices.data(), vertices.size() * sizeof(UI::UiVertex));

    int calls = 0;
    enum class Bound { Other, Textured, Plain } bound = Bound::Textured;  // the program in use
    for (const UI::UiDrawItem& item : items) {
        if (item.Kind == UI::UiDrawItem::ItemKind::Text) {
            if (text.DrawRun(s.List.TextOf(item), item.Position, item.PixelSize, item.Tint, item.Align, screenSize,
                             item.OutlineColor, item.OutlineWidth) > 0) {
                calls += item.OutlineWidth > 0.0f ? 2 : 1;  // the outline is a draw of its own
                bound = Bound::Other;
            }
            continue;
        }
        if (bound == Bound::Other) {
            s.Pass.Bind(screenSize);
            bound = Bound::Textured;
        }
        if (!item.Texture && s.Plain) {
            if (bound != Bound::Plain) {
                gl.UseProgram(s.Plain);
                gl.Uniform2f(s.PlainScreen, static_cast<float>(screenSize.x), static_cast<float>(screenSize.y));
                bound = Bound::Plain;
            }
        } else {
            if (bound != Bound::Textured) {
                s.Pass.Bind(screenSize);
                bound = Bound::Textured;
            }
            gl.BindTexture(GL_TEXTURE_2D, s.TextureFor(item.Texture));
        }
        gl.DrawArrays(GL_TRIANGLES, static_cast<GLint>(item.First), static_cast<GLsizei>(item.Count));
        ++calls;
    }
    gl.BindVertexArray(0);
    gl.DepthMask(GL_TRUE);
    return calls;
}

}  // namespace Engine
