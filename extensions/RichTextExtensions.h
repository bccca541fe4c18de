#pragma once
// Wrapping texts in the engine's rich-text tags: <b>, <i>, <size=N>, <color=...>.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/MathTypes.h"

namespace Game::Scripts::Extensions {

class RichTextExtensions {
public:
    static constexpr std::string_view BoldPrefix = "<b>";
    static constexpr std::string_view BoldSuffix = "</b>";
    static constexpr std::string_view ItalicPrefix = "<i>";
    static constexpr std::string_view ItalicSuffix = "</i>";
    static constexpr std::string_view SizePrefix = "<size=>";
    static constexpr std::string_view SizeSuffix = "</size>";
    static constexpr std::string_view ColorPrefix = "<color=>";
    static constexpr std::string_view ColorSuffix = "</color>";
    // Three or six hexadecimal digits, optionally after "#".
    static constexpr std::string_view Regex = "^#?(([0-9a-fA-F]{2}){3}|([0-9a-fA-F]){3})$";
    // The colour names the markup knows, in alphabetical order.
    static constexpr std::array<std::string_view, 21> s_Colors{
        "aqua",    "black",  "blue",  "brown",  "cyan",   "darkblue", "fuchsia", "green", "grey",  "lightblue", "lime",
        "magenta", "maroon", "olive", "orange", "purple", "red",      "silver",  "teal",  "white", "yellow"};

    // value inserted before the tag's last character: ("<size=>", "12") gives "<size=12>".
    static std::string AddValueToTag(std::string_view tag, std::string_view value);
    static std::string MakeBold(std::string_view text);
    static std::string MakeItalic(std::string_view text);
    static std::string Size(std::string_view text, int size);
    // A hexadecimal colour (a missing "#" is added) or a known colour name (kept as written);
    // any other colour leaves the text unchanged.
    static std::string Color(std::string_view text, std::string_view color);
    static std::string Color(std::string_view text, const Engine::Color& color);
    // Whether key, in lower case, is one of the names in arr.
    static bool TryGetColor(std::span<const std::string_view> arr, std::string_view key);
};

}  // namespace Game::Scripts::Extensions
