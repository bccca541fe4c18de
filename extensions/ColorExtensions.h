#pragma once
// Colour channel conversions, hexadecimal colour texts ("#RRGGBB", "#RRGGBBAA") and the
// gradient colour tween of a text label.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/MathTypes.h"
#include "engine/tween/Gradient.h"
#include "engine/tween/TweenDef.h"

namespace Engine::UI {
class Text;
}

namespace Game::Scripts::Extensions {

class ColorExtensions {
public:
    static Engine::Color Alpha(Engine::Color color, float alpha);
    // f clamped to 0..1, times 255, truncated; NaN gives 0.
    static uint8_t ToByte(float f);
    static float ToFloat(uint8_t b) { return static_cast<float>(b) / 255.0f; }
    // "#RRGGBB" in upper-case hexadecimal.
    static std::string ToRGBHex(const Engine::Color& color);
    // "#RRGGBBAA".
    static std::string ToRGBAHex(const Engine::Color& color);
    // Drops every "0x" and "#", then reads red, green and blue from the pairs at offsets 0, 2
    // and 4, and alpha from offset 6 when exactly 8 characters remain (opaque otherwise).
    // A pair that is missing or not hexadecimal reads as 0.
    static Engine::Color HexToColor(std::string_view hex);

    // A sequence of the label's runtime's TweenSystem that walks the label's colour through the
    // gradient's keys: a first key at time 0 is applied at once; every other key is a linear
    // colour tween lasting (its time - the previous key's time) x duration (a first key above 0:
    // its time x duration), except the last, which lasts what is left of `duration`. The
    // sequence's target is the label. None (logged) when the runtime has no TweenSystem.
    static Engine::TweenHandle DOGradientColor(Engine::UI::Text& target, const Engine::Gradient& gradient,
                                               float duration);
};

}  // namespace Game::Scripts::Extensions
