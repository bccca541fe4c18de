/*
 * Keeps a fixed set of label textures, searched one by one. Find returns a held image; after a
 * miss, BeginImage recycles a slot and leaves its texture attached to the framebuffer for the
 * caller to draw into. Both stamp the slot from one shared counter, which gives the
 * least-recently-used order. A single framebuffer serves the slots in turn, and once it proves
 * incomplete no further image is made.
 */
#include "engine/render/LabelCache.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace Engine::Render {

// The vector is never resized, so returned image pointers stay valid for the cache's life, though
// a recycled slot changes what they show. With capacity 0, Find always misses and BeginImage
// returns null.
LabelCache::LabelCache(size_t capacity) : _entries(capacity) {}

LabelCache::~LabelCache() {
    for (const Entry& e : _entries)
        if (e.Image.Texture) gl.DeleteTextures(1, &e.Image.Texture);
    if (_framebuffer) gl.DeleteFramebuffers(1, &_framebuffer);
}

uint64_t LabelCache::HashText(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

const LabelImage* LabelCache::Find(const LabelKey& key, std::string_view text) {
    // The key holds only the text's hash, so the text is compared too: two texts with equal hashes
    // must not share an image.
    for (Entry& e : _entries)
        if (e.Used && e.Key == key && e.Text == text) {
            e.LastUse = ++_clock;
            return &e.Image;
        }
    return nullptr;
}

LabelImage* LabelCache::BeginImage(const LabelKey& key, std::string_view text, Vector2Int offset, Vector2Int size,
                                   int glyphs) {
    if (_failed || _entries.empty()) return nullptr;
    if (!_framebuffer) gl.GenFramebuffers(1, &_framebuffer);
    // An empty slot first, else the least recently used (used ones have LastUse from 1).
    auto age = [](const Entry& e) { return e.Used ? e.LastUse : 0; };
    Entry& e = *std::min_element(_entries.begin(), _entries.end(),
                                 [&age](const Entry& a, const Entry& b) { return age(a) < age(b); });
    if (!e.Image.Texture) {
        gl.GenTextures(1, &e.Image.Texture);
        gl.BindTexture(GL_TEXTURE_2D, e.Image.Texture);
        // Drawn one texel to one pixel, so nearest sampling copies it exactly.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        gl.BindTexture(GL_TEXTURE_2D, e.Image.Texture);
    }
    // A new slot's size is 0 by 0, so its first picture allocates storage; later ones of equal
    // size reuse it.
    if (e.Image.Size != size) {
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        e.Image.Size = size;
    }

    gl.BindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, e.Image.Texture, 0);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        _failed = true;
        Log::Error(
            "Renderer: outlined labels cannot be kept as images (the GPU refuses an RGBA8 framebuffer); "
            "they are drawn directly every frame");
        // The slot still carries its former key, but its storage may just have been replaced, so
        // it must stop matching in Find.
        e.Used = false;
        return nullptr;
    }
    e.Key = key;
    e.Text.assign(text);
    e.Image.Offset = offset;
    e.Image.Glyphs = glyphs;
    e.LastUse = ++_clock;
    e.Used = true;
    gl.Viewport(0, 0, size.x, size.y);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    return &e.Image;
}

}  // namespace Engine::Render
