/*
 * Converts between easing curves and their text names by scanning one shared table in either
 * direction.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace Engine {

namespace {

// A new enumerator needs a row here and a larger size; without the row its name fails to parse and
// EaseName reports it as "Linear".
constexpr std::array<std::pair<Ease, std::string_view>, 16> Names{{
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},
    {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},
    {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"},
    {Ease::InExpo, "InExpo"},
    {Ease::OutExpo, "OutExpo"},
    {Ease::InOutExpo, "InOutExpo"},
    {Ease::InBack, "InBack"},
    {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},
}};

}  // namespace

std::optional<Ease> ParseEase(std::string_view name) {
    for (const auto& [ease, text] : Names)
        if (text == name) return ease;
    // Reached only when no row matched, so a successful parse builds no string.
    std::string known;
    for (const auto& [ease, text] : Names) {
        if (!known.empty()) known += ", ";
        known += text;
    }
    Log::Error("Unknown ease \"" + std::string(name) + "\": use one of " + known + " (names are case-sensitive)");
    return std::nullopt;
}

// The view refers to a string literal, so it stays valid for the program's lifetime.
std::string_view EaseName(Ease ease) {
    for (const auto& [e, text] : Names)
        if (e == ease) return text;
    // A value without a row, such as 16 cast to Ease, ends here.
    return "Linear";
}

}  // namespace Engine
