#pragma once
// TrueType fonts (stb_truetype): metrics and measurement at any pixel size, glyph layout, and
// glyph atlases (8-bit coverage bitmaps) baked per whole pixel size for the renderer.
// Pure CPU: headless layout and measurement give the same numbers as a window.
//
// Screen convention as everywhere: pixels, x to the right, y upwards. A laid-out line's top is
// at the given y; its baseline is Ascent pixels lower.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/MathTypes.h"

namespace Engine {

enum class TextAlign { Left, Center, Right };

struct FontMetrics {
    float Ascent = 0.0f;  // pixels above the baseline
    float Descent = 0.0f;  // pixels below the baseline (positive)
    float LineHeight = 0.0f;  // baseline to baseline
};

// One glyph to draw: a screen rectangle and where it sits in the atlas (0..1).
struct GlyphQuad {
    Vector2 Min{0.0f}, Max{0.0f};  // screen pixels; Min is the bottom-left corner
    Vector2 UvMin{0.0f}, UvMax{0.0f};  // atlas coordinates of Min and Max (v grows downwards in the bitmap)
};

struct FontAtlas {
    uint64_t Id = 0;  // unique per baked atlas (a texture cache key)
    int PixelSize = 0;  // the size it was baked at
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;  // Width * Height coverage values, top row first
};

class Font {
public:
    static constexpr const char* DefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Null, with `error` naming the file and the problem, when it cannot be read or parsed.
    static std::shared_ptr<Font> Load(const std::filesystem::path& path, std::string* error = nullptr);
    // The game's font (DejaVu Sans), loaded once; null (error logged once) when it is missing.
    static std::shared_ptr<Font> Default();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    [[nodiscard]] FontMetrics Metrics(float pixelSize) const;
    // Width of the widest line and height of all lines ('\n' breaks lines), in pixels.
    [[nodiscard]] Vector2 Measure(std::string_view utf8, float pixelSize) const;
    // Appends one quad per visible glyph of `utf8` laid out from `position` (the top of the
    // first line: its left end, centre or right end by `align`). Characters the font lacks
    // are drawn as '?'. Uses (and bakes on first use) the atlas for the rounded size.
    void Layout(std::string_view utf8, Vector2 position, float pixelSize, TextAlign align, std::vector<GlyphQuad>& out);
    // The atlas that Layout's quads refer to for this size.
    const FontAtlas& Atlas(float pixelSize);

    // Decodes one UTF-8 character at `index` and moves past it; malformed bytes give U+FFFD.
    static uint32_t NextCodepoint(std::string_view utf8, size_t& index);

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace Engine
