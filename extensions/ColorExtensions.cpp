/*
 * Converts colours to and from hexadecimal text and turns a gradient into a chain of colour tweens
 * on a label. Reading text strips the markers with EraseAll and takes each channel through PairAt;
 * writing text takes each channel through ToByte. The conversions keep no state, while the
 * gradient tween changes the label and adds to the TweenSystem of its runtime.
 */
#include "extensions/ColorExtensions.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"

namespace Game::Scripts::Extensions {

using Engine::Color;

namespace {
void EraseAll(std::string& text, std::string_view what) {
    // An erase closes the gap, so the search resumes at the same index. `what` must not be empty,
    // or the loop would never end.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

uint8_t PairAt(const std::string& text, size_t offset) {
    if (offset + 2 > text.size()) return 0;
    unsigned value = 0;
    const char* begin = text.data() + offset;
    const auto result = std::from_chars(begin, begin + 2, value, 16);
    // Both characters must be used up: "1G" parses as 1 but stops early, so it gives 0.
    if (result.ec != std::errc() || result.ptr != begin + 2) return 0;
    return static_cast<uint8_t>(value);
}
}  // namespace

Color ColorExtensions::Alpha(Color color, float alpha) {
    color.a = alpha;
    return color;
}

uint8_t ColorExtensions::ToByte(float f) {
    // clamp lets NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(f)) return 0;
    return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f);
}

std::string ColorExtensions::ToRGBHex(const Color& color) {
    return fmt::format("#{:02X}{:02X}{:02X}", ToByte(color.r), ToByte(color.g), ToByte(color.b));
}

std::string ColorExtensions::ToRGBAHex(const Color& color) {
    return fmt::format("#{:02X}{:02X}{:02X}{:02X}", ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a));
}

Color ColorExtensions::HexToColor(std::string_view hex) {
    std::string text(hex);
    EraseAll(text, "0x");
    EraseAll(text, "#");
    // "#FF8000" leaves 6 characters, so alpha is 255.
    const uint8_t alpha = text.size() == 8 ? PairAt(text, 6) : uint8_t{255};
    return {ToFloat(PairAt(text, 0)), ToFloat(PairAt(text, 2)), ToFloat(PairAt(text, 4)), ToFloat(alpha)};
}

Engine::TweenHandle ColorExtensions::DOGradientColor(Engine::UI::Text& target, const Engine::Gradient& gradient,
                                                     float duration) {
    auto* tweens = target.GetRuntime().FindSystem<Engine::TweenSystem>();
    if (!tweens) {
        Engine::Log::Error("DOGradientColor: the runtime has no TweenSystem; construct one for it first.");
        return {};
    }
    const Engine::TweenHandle sequence = tweens->Sequence({}, &target);
    const auto& keys = gradient.colorKeys;
    for (size_t i = 0; i < keys.size(); ++i) {
        const Engine::GradientColorKey& key = keys[i];
        if (i == 0 && key.time <= 0.0f) {
            target.SetColor(key.color);
            continue;
        }
        // With duration 2 and keys at 0, 0.25 and 1, the tweens last 0.5 and 2 - 0.5 = 1.5. Keys
        // must be in ascending time order, or a length could turn negative.
        const float length = i + 1 == keys.size() ? duration - tweens->Duration(sequence)
                                                  : duration * (i == 0 ? key.time : key.time - keys[i - 1].time);
        tweens->Append(
            sequence,
            Engine::UI::ColorTo(*tweens, target, {.To = key.color, .Duration = length, .Ease = Engine::Ease::Linear}));
    }
    return sequence;
}

}  // namespace Game::Scripts::Extensions
