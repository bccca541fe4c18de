/*
 * Wraps text in rich-text tags by writing a value into an opening tag and joining the parts. Size
 * and both Color overloads get their opening tag from AddValueToTag and pass it to Wrap, which the
 * bold and italic methods call with fixed tags. A colour given as text is tested as hexadecimal
 * first, then as a known name.
 */
#include "extensions/RichTextExtensions.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "extensions/ColorExtensions.h"

namespace Game::Scripts::Extensions {

namespace {
std::string Wrap(std::string_view prefix, std::string_view text, std::string_view suffix) {
    std::string out;
    out.reserve(prefix.size() + text.size() + suffix.size());
    out.append(prefix).append(text).append(suffix);
    return out;
}

const std::regex& HexColorPattern() {
    // Built on the first call and reused, since compiling a regex is costly.
    static const std::regex pattern{std::string(RichTextExtensions::Regex)};
    return pattern;
}
}  // namespace

std::string RichTextExtensions::AddValueToTag(std::string_view tag, std::string_view value) {
    // An empty tag has no last character to split off, and size() - 1 would wrap round.
    if (tag.empty()) return std::string(value);
    std::string out(tag.substr(0, tag.size() - 1));
    out.append(value).push_back(tag.back());
    return out;
}

std::string RichTextExtensions::MakeBold(std::string_view text) { return Wrap(BoldPrefix, text, BoldSuffix); }

std::string RichTextExtensions::MakeItalic(std::string_view text) { return Wrap(ItalicPrefix, text, ItalicSuffix); }

std::string RichTextExtensions::Size(std::string_view text, int size) {
    return Wrap(AddValueToTag(SizePrefix, std::to_string(size)), text, SizeSuffix);
}

std::string RichTextExtensions::Color(std::string_view text, std::string_view color) {
    const std::string colorText(color);
    if (std::regex_match(colorText, HexColorPattern())) {
        // Both "ff0000" and "#ff0000" end up as "#ff0000" in the tag.
        const std::string hex = colorText.starts_with('#') ? colorText : "#" + colorText;
        return Wrap(AddValueToTag(ColorPrefix, hex), text, ColorSuffix);
    }
    // The look-up ignores case but the tag keeps the caller's spelling: "Red" gives "<color=Red>".
    if (TryGetColor(s_Colors, color)) return Wrap(AddValueToTag(ColorPrefix, color), text, ColorSuffix);
    return std::string(text);
}

std::string RichTextExtensions::Color(std::string_view text, const Engine::Color& color) {
    return Wrap(AddValueToTag(ColorPrefix, ColorExtensions::ToRGBHex(color)), text, ColorSuffix);
}

bool RichTextExtensions::TryGetColor(std::span<const std::string_view> arr, std::string_view key) {
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(arr.begin(), arr.end(), lower) != arr.end();
}

}  // namespace Game::Scripts::Extensions
