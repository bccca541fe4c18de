#pragma once
// A picture for images: RGBA pixels decoded from a PNG asset (stb_image), shared and cached for
// the life of the process like every asset file. CPU only, so headless layout knows a sprite's
// size; the renderer uploads it once per sprite.
//
//   auto coin = Sprite::Load("UI/Sprites/Coin");  // assets/UI/Sprites/Coin.png

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::UI {

class Sprite {
public:
    // The sprite of a PNG asset ("UI/Sprites/Coin", or a name with ".png"); null when it is
    // missing or not a picture, with the problem (naming the file and the fix) in `error`, or
    // logged as an error when no `error` is given.
    static std::shared_ptr<const Sprite> Load(std::string_view name, std::string* error = nullptr);
    // A sprite from pixels (top row first, 4 bytes a pixel), for tests and generated pictures.
    static std::shared_ptr<const Sprite> FromPixels(std::string name, int width, int height, std::vector<uint8_t> rgba);

    [[nodiscard]] const std::string& Name() const { return _name; }
    [[nodiscard]] int Width() const { return _width; }
    [[nodiscard]] int Height() const { return _height; }
    [[nodiscard]] float Aspect() const {
        return _height > 0 ? static_cast<float>(_width) / static_cast<float>(_height) : 1.0f;
    }
    // Width * Height * 4 bytes, top row first.
    [[nodiscard]] const std::vector<uint8_t>& Pixels() const { return _pixels; }
    // Unique per sprite made in this process (a texture cache key).
    [[nodiscard]] uint64_t Id() const { return _id; }

    Sprite(std::string name, int width, int height, std::vector<uint8_t> rgba);

private:
    std::string _name;
    int _width = 0, _height = 0;
    std::vector<uint8_t> _pixels;
    uint64_t _id = 0;
};

}  // namespace Engine::UI
