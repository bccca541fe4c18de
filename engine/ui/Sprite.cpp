/*
 * Turns PNG assets or raw RGBA bytes into shared, read-only sprites. Load tries its cache, then
 * finds and decodes the asset, and stores the result under the requested name; FromPixels checks
 * the caller's buffer and bypasses the cache. Both end in the constructor, which draws a new id
 * from NextId.
 */
#include "engine/ui/Sprite.h"

#include <map>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

namespace Engine::UI {
namespace {

// Ids start at 1, so 0, the field's default, never marks a constructed sprite.
uint64_t NextId() {
    static uint64_t next = 0;
    return ++next;
}

}  // namespace

Sprite::Sprite(std::string name, int width, int height, std::vector<uint8_t> rgba)
    : _name(std::move(name)), _width(width), _height(height), _pixels(std::move(rgba)), _id(NextId()) {}

std::shared_ptr<const Sprite> Sprite::FromPixels(std::string name, int width, int height, std::vector<uint8_t> rgba) {
    // A 2 x 3 picture must bring exactly 24 bytes. The product is taken in size_t so that large
    // sides do not overflow int.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return nullptr;
    return std::make_shared<const Sprite>(std::move(name), width, height, std::move(rgba));
}

std::shared_ptr<const Sprite> Sprite::Load(std::string_view name, std::string* error) {
    // Keyed by the name as given: "Coin" and "Coin.png" become two sprites with different ids.
    static std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> cache;
    if (auto found = cache.find(name); found != cache.end()) return found->second;

    std::string asset(name);
    if (!asset.ends_with(".png")) asset += ".png";
    // Failures are not cached, so a later Load of the same name tries again.
    auto fail = [&](std::string problem) -> std::shared_ptr<const Sprite> {
        if (error)
            *error = std::move(problem);
        else
            Log::Error(problem);
        return nullptr;
    };
    const auto path = Resources::Find(asset, false);
    if (!path)
        return fail("Sprite \"" + std::string(name) + "\": " + Resources::DescribeFile(asset) +
                    " does not exist. Add the PNG (tools/assets/make_sprites.py draws the game's) or fix the name.");
    int width = 0, height = 0, channels = 0;
    // The 4 forces RGBA output whatever channels the file has; the copy below relies on that size.
    stbi_uc* pixels = stbi_load(path->string().c_str(), &width, &height, &channels, 4);
    if (!pixels)
        return fail("Sprite \"" + std::string(name) + "\": " + path->string() + " is not a readable PNG (" +
                    stbi_failure_reason() + "). Save it again as an 8-bit PNG.");
    std::vector<uint8_t> rgba(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(pixels);
    auto sprite = std::make_shared<const Sprite>(std::string(name), width, height, std::move(rgba));
    cache.emplace(std::string(name), sprite);
    return sprite;
}

}  // namespace Engine::UI
