#pragma once
// Finished pictures of outlined labels, kept as premultiplied RGBA textures so that a label that
// does not change costs one textured quad a frame instead of its outline's many atlas taps. An
// image is found by everything that changes its pixels: the text, size, colours, outline width,
// alignment, glyph atlas and the label's position within a pixel (in 64ths); a label moved by
// whole pixels reuses its image. Internal to engine/render.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/MathTypes.h"
#include "engine/graphics/Font.h"
#include "engine/render/GlApi.h"

namespace Engine::Render {

struct LabelKey {
    uint64_t TextHash = 0;
    float PixelSize = 0.0f;
    Color Fill, Outline;
    float OutlineWidth = 0.0f;
    TextAlign Align = TextAlign::Left;
    uint64_t AtlasId = 0;
    int FractionX = 0, FractionY = 0;  // the position's fraction of a pixel in 64ths, 0..63
    friend bool operator==(const LabelKey&, const LabelKey&) = default;
};

// One image: its texture, and where its bottom-left corner sits relative to the whole-pixel part
// of the label's position.
struct LabelImage {
    GLuint Texture = 0;
    Vector2Int Offset{0}, Size{0};
    int Glyphs = 0;
};

class LabelCache {
public:
    static constexpr int MaxSide = 2048;  // larger runs are drawn directly

    explicit LabelCache(size_t capacity);
    ~LabelCache();
    LabelCache(const LabelCache&) = delete;
    LabelCache& operator=(const LabelCache&) = delete;

    [[nodiscard]] static uint64_t HashText(std::string_view text);

    // The image held for `key` and `text` (marked as just used), or null.
    const LabelImage* Find(const LabelKey& key, std::string_view text);
    // Takes the least recently used slot for `key` and `text`, sizes its texture and binds it as the
    // colour of the cache's framebuffer, cleared to transparent with a viewport of `size`. The
    // caller draws the label, then restores its own framebuffer and viewport (also after a null:
    // the framebuffer cannot be made, the reason logged once, and no more images are made).
    LabelImage* BeginImage(const LabelKey& key, std::string_view text, Vector2Int offset, Vector2Int size, int glyphs);

private:
    struct Entry {
        LabelKey Key;
        std::string Text;  // kept with its capacity, so a replacement seldom allocates
        LabelImage Image;
        uint64_t LastUse = 0;
        bool Used = false;
    };
    std::vector<Entry> _entries;
    GLuint _framebuffer = 0;
    uint64_t _clock = 0;
    bool _failed = false;
};

}  // namespace Engine::Render
