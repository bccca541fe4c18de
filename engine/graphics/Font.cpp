/*
 * Turns UTF-8 text into textured quads, using stb_truetype for metrics and for glyph bitmaps. Each
 * codepoint is decoded, swapped for '?' if it cannot be drawn, then measured in font units scaled
 * to the requested size. The bitmaps come from a small set of atlases baked per whole pixel size,
 * and the least recently used one is dropped when the set is full. Layout draws from the same
 * atlas that Atlas returns for that size. Measuring needs no atlas, so it leaves the cache
 * untouched.
 */
#include "engine/graphics/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "engine/core/Log.h"

namespace Engine {
namespace {

// Characters baked into every atlas: ASCII, Latin-1, general punctuation, the euro sign and
// arrows. Anything else is drawn as '?'.
struct CodeRange {
    uint32_t First;
    int Count;
};
// The order matters: a glyph's slot is its place in these ranges laid end to end, 220 slots in
// all. The first range must keep '?', which is the fallback for everything else.
constexpr CodeRange BakedRanges[] = {{32, 95}, {160, 96}, {0x2010, 24}, {0x20AC, 1}, {0x2190, 4}};
constexpr size_t MaxAtlases = 12;  // distinct text sizes kept baked at once
constexpr int MaxAtlasSide = 4096;

// The counter is shared by all fonts and starts at 1, so a baked atlas never has the default Id of
// 0.
uint64_t NextAtlasId() {
    static uint64_t next = 0;
    return ++next;
}

}  // namespace

struct Font::Impl {
    // Info points into these bytes instead of copying them, so they must stay unchanged in place
    // for as long as Info is used.
    std::vector<unsigned char> Data;
    stbtt_fontinfo Info{};
    int Ascent = 0, Descent = 0, LineGap = 0;  // font units

    struct Baked {
        FontAtlas Atlas;
        std::vector<stbtt_packedchar> Chars;
        uint64_t LastUse = 0;
    };
    // Held by pointer so that a Baked keeps its address when the vector grows or shifts.
    // References to one last until it is evicted.
    std::vector<std::unique_ptr<Baked>> Atlases;
    uint64_t UseClock = 0;

    // Font units to pixels, with the em square mapped to pixelSize: a font of 2048 units per em at
    // 16 pixels gives 16 / 2048 = 0.0078125.
    [[nodiscard]] float Scale(float pixelSize) const { return stbtt_ScaleForMappingEmToPixels(&Info, pixelSize); }

    // The baked character slot of a codepoint, or -1.
    [[nodiscard]] static int Slot(uint32_t codepoint) {
        // Counts the slots of the ranges already passed. For 0x2191 it reaches 95 + 96 + 24 + 1 =
        // 216, and the offset 1 inside the arrow range gives slot 217.
        int base = 0;
        for (const CodeRange& r : BakedRanges) {
            if (codepoint >= r.First && codepoint < r.First + static_cast<uint32_t>(r.Count))
                return base + static_cast<int>(codepoint - r.First);
            base += r.Count;
        }
        return -1;
    }
    // What is actually drawn for a codepoint: itself when the font has it and it is baked.
    [[nodiscard]] uint32_t Drawn(uint32_t codepoint) const {
        // Glyph index 0 is the font's "missing glyph". Both outcomes have a slot, so Slot of a
        // Drawn result is never -1, which Layout relies on when indexing.
        if (Slot(codepoint) >= 0 && stbtt_FindGlyphIndex(&Info, static_cast<int>(codepoint)) != 0) return codepoint;
        return '?';
    }
    // Adds up kerning and advances exactly as Layout moves its pen. The two must stay in step, or
    // centred and right-aligned lines would shift.
    [[nodiscard]] float LineWidth(std::string_view line, float scale) const {
        float width = 0.0f;
        uint32_t previous = 0;
        for (size_t i = 0; i < line.size();) {
            const uint32_t cp = Drawn(NextCodepoint(line, i));
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&Info, static_cast<int>(cp), &advance, &bearing);
            if (previous)
                width += static_cast<float>(
                             stbtt_GetCodepointKernAdvance(&Info, static_cast<int>(previous), static_cast<int>(cp))) *
                         scale;
            width += static_cast<float>(advance) * scale;
            previous = cp;
        }
        return width;
    }

    // Finds the atlas of this size or bakes it, and marks it as the latest used. Baking a new size
    // may evict another atlas, which ends references to that one.
    Baked& Bake(int pixelSize) {
        ++UseClock;
        for (auto& baked : Atlases)
            if (baked->Atlas.PixelSize == pixelSize) {
                baked->LastUse = UseClock;
                return *baked;
            }
        if (Atlases.size() >= MaxAtlases) {
            auto oldest = std::min_element(Atlases.begin(), Atlases.end(),
                                           [](const auto& a, const auto& b) { return a->LastUse < b->LastUse; });
            Atlases.erase(oldest);
        }
        auto baked = std::make_unique<Baked>();
        int total = 0;
        for (const CodeRange& r : BakedRanges) total += r.Count;
        baked->Chars.resize(static_cast<size_t>(total));
        // Small sizes are oversampled horizontally so glyphs placed at fractional positions stay sharp.
        const unsigned oversample = pixelSize <= 40 ? 2 : 1;
        // Tries squares of 256, 512, 1024, 2048 and 4096 and keeps the first that holds every
        // glyph. Each try starts with a blank bitmap and packs into Chars afresh.
        for (int side = 256; side <= MaxAtlasSide; side *= 2) {
            std::vector<uint8_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
            stbtt_pack_context pack;
            if (!stbtt_PackBegin(&pack, pixels.data(), side, side, 0, 1, nullptr)) break;
            stbtt_PackSetOversampling(&pack, oversample, 1);
            std::vector<stbtt_pack_range> ranges;
            int offset = 0;
            for (const CodeRange& r : BakedRanges) {
                stbtt_pack_range range{};
                // STBTT_POINT_SIZE selects em-based sizing, matching Scale. Without it the size
                // would mean ascent to descent, and the bitmaps would not fit the advances.
                range.font_size = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
                range.first_unicode_codepoint_in_range = static_cast<int>(r.First);
                range.num_chars = r.Count;
                // Each range fills its own stretch of Chars, in the order Slot counts them.
                range.chardata_for_range = baked->Chars.data() + offset;
                ranges.push_back(range);
                offset += r.Count;
            }
            const int ok = stbtt_PackFontRanges(&pack, Data.data(), 0, ranges.data(), static_cast<int>(ranges.size()));
            stbtt_PackEnd(&pack);
            if (ok || side == MaxAtlasSide) {
                // At the largest side a failed pack still holds every glyph that fitted.
                baked->Atlas = {NextAtlasId(), pixelSize, side, side, std::move(pixels)};
                break;
            }
        }
        baked->LastUse = UseClock;
        Atlases.push_back(std::move(baked));
        return *Atlases.back();
    }
};

Font::Font(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::filesystem::path& path, std::string* error) {
    auto fail = [&](const std::string& message) -> std::shared_ptr<Font> {
        if (error) *error = message;
        return nullptr;
    };
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fail("Font \"" + path.string() +
                    "\" cannot be opened; install fonts-dejavu-core or pass another .ttf file.");
    auto impl = std::make_unique<Impl>();
    impl->Data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Empty data is rejected here, before stb_truetype reads any header bytes.
    const int offset = impl->Data.empty() ? -1 : stbtt_GetFontOffsetForIndex(impl->Data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl->Info, impl->Data.data(), offset))
        return fail("Font \"" + path.string() + "\" is not a TrueType font file.");
    stbtt_GetFontVMetrics(&impl->Info, &impl->Ascent, &impl->Descent, &impl->LineGap);
    return std::shared_ptr<Font>(new Font(std::move(impl)));
}

std::shared_ptr<Font> Font::Default() {
    // Runs once; a failed load is remembered as null and not tried again.
    static std::shared_ptr<Font> font = [] {
        std::string error;
        auto loaded = Load(DefaultPath, &error);
        if (!loaded) Log::Error(error);
        return loaded;
    }();
    return font;
}

FontMetrics Font::Metrics(float pixelSize) const {
    const float scale = _impl->Scale(pixelSize);
    // The font stores Descent as a negative number, hence the sign changes. With ascent 1600,
    // descent -400, gap 48 and scale 1/128, the result is 12.5, 3.125 and a line height of 16.
    return {static_cast<float>(_impl->Ascent) * scale, static_cast<float>(-_impl->Descent) * scale,
            static_cast<float>(_impl->Ascent - _impl->Descent + _impl->LineGap) * scale};
}

Vector2 Font::Measure(std::string_view utf8, float pixelSize) const {
    const float scale = _impl->Scale(pixelSize);
    float widest = 0.0f;
    int lines = 1;
    size_t start = 0;
    // Runs one step past the last byte so that the final line is measured too. Empty text is one
    // line of width 0, and a trailing '\n' adds an empty line to the height.
    for (size_t i = 0; i <= utf8.size(); ++i) {
        if (i == utf8.size() || utf8[i] == '\n') {
            widest = std::max(widest, _impl->LineWidth(utf8.substr(start, i - start), scale));
            if (i < utf8.size()) ++lines;
            start = i + 1;
        }
    }
    return {widest, static_cast<float>(lines) * Metrics(pixelSize).LineHeight};
}

const FontAtlas& Font::Atlas(float pixelSize) {
    // Layout rounds the same way, so both reach the same atlas. A size such as 0.3 rounds to 0 and
    // is raised to 1.
    return _impl->Bake(std::max(1, static_cast<int>(std::lround(pixelSize)))).Atlas;
}

void Font::Layout(std::string_view utf8, Vector2 position, float pixelSize, TextAlign align,
                  std::vector<GlyphQuad>& out) {
    if (pixelSize <= 0.0f) return;
    Impl::Baked& baked = _impl->Bake(std::max(1, static_cast<int>(std::lround(pixelSize))));
    const float scale = _impl->Scale(pixelSize);
    // For size 15.6 the atlas is baked at 16, and k = 0.975 shrinks its glyphs to fit.
    const float k = pixelSize / static_cast<float>(baked.Atlas.PixelSize);  // baked pixels to drawn pixels
    const FontMetrics metrics = Metrics(pixelSize);
    const float w = static_cast<float>(baked.Atlas.Width), h = static_cast<float>(baked.Atlas.Height);
    float baseline = position.y - metrics.Ascent;
    size_t start = 0;
    for (size_t end = 0; end <= utf8.size(); ++end) {
        if (end < utf8.size() && utf8[end] != '\n') continue;
        const std::string_view line = utf8.substr(start, end - start);
        float pen = position.x;
        // Each line is aligned by its own width, not by the widest line.
        if (align != TextAlign::Left) {
            const float width = _impl->LineWidth(line, scale);
            pen -= align == TextAlign::Center ? width * 0.5f : width;
        }
        uint32_t previous = 0;
        for (size_t i = 0; i < line.size();) {
            const uint32_t cp = _impl->Drawn(NextCodepoint(line, i));
            if (previous)
                pen += static_cast<float>(stbtt_GetCodepointKernAdvance(&_impl->Info, static_cast<int>(previous),
                                                                        static_cast<int>(cp))) *
                       scale;
            const stbtt_packedchar& c = baked.Chars[static_cast<size_t>(Impl::Slot(cp))];
            // Glyphs without a bitmap, such as the space, add no quad but still move the pen
            // below.
            if (c.x1 > c.x0 && c.y1 > c.y0) {
                GlyphQuad q;
                // The packed offsets grow downwards while the screen grows upwards, so yoff2 gives
                // the bottom edge. With baseline 100, yoff -10, yoff2 2 and k 1, the quad spans y
                // 98 to 110.
                q.Min = {pen + c.xoff * k, baseline - c.yoff2 * k};
                q.Max = {pen + c.xoff2 * k, baseline - c.yoff * k};
                q.UvMin = {static_cast<float>(c.x0) / w, static_cast<float>(c.y1) / h};
                q.UvMax = {static_cast<float>(c.x1) / w, static_cast<float>(c.y0) / h};
                out.push_back(q);
            }
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&_impl->Info, static_cast<int>(cp), &advance, &bearing);
            pen += static_cast<float>(advance) * scale;
            previous = cp;
        }
        baseline -= metrics.LineHeight;
        start = end + 1;
    }
}

// The index must be below the size on entry. At least one byte is consumed even for bad input, so
// decoding loops end.
uint32_t Font::NextCodepoint(std::string_view s, size_t& i) {
    constexpr uint32_t Replacement = 0xFFFD;
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(s[at]); };
    const uint8_t lead = byte(i++);
    if (lead < 0x80) return lead;
    int more;
    uint32_t cp;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        cp = lead & 0x07u;
    } else {
        return Replacement;
    }
    for (int n = 0; n < more; ++n) {
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return Replacement;  // the bad byte starts the next character
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (byte(i++) & 0x3Fu);
    }
    // Overlong forms and surrogates are not characters.
    static constexpr uint32_t Smallest[4] = {0, 0x80, 0x800, 0x10000};
    // Smallest is indexed by the number of continuation bytes. C0 80 decodes to 0, below the 0x80
    // that needs two bytes, so it is replaced.
    if (cp < Smallest[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Replacement;
    return cp;
}

}  // namespace Engine
