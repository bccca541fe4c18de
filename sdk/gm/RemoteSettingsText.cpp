/*
 * Turns setting texts into integers, reals and bools: each parser trims the text, then requires
 * the whole remainder to match, so "12abc" fails as an integer. On failure a parser returns false
 * and leaves `out` untouched, so a value the caller put there survives.
 */
#include "sdk/gm/RemoteSettingsText.h"
#include "engine/core/Compat.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace CobaltGM {

namespace {
std::string_view Trim(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}
// from_chars takes '-' but not '+'.
std::string_view WithoutPlus(std::string_view text) {
    // The plus goes only when no second sign follows: "+5" becomes "5", while "+-5" keeps its plus
    // and is refused instead of reading as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

bool ParseInteger(std::string_view text, int64_t& out) {
    text = WithoutPlus(Trim(text));
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An `end` before the text's end means leftover characters: "3.0" stops at the point and is
    // refused, not cut to 3.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    out = value;
    return true;
}

bool ParseReal(std::string_view text, double& out) {
    text = WithoutPlus(Trim(text));
    // Plain decimal or exponent notation only: no hexadecimal floats, no "inf" or "nan".
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return false;
    double value = 0;
    const auto [end, error] =
        Engine::FromChars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The character filter still lets through texts such as "1-2"; the `end` check refuses them.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Numbers do not count as bools here: "1" returns false.
bool ParseBool(std::string_view text, bool& out) {
    text = Trim(text);
    if (EqualsIgnoringCase(text, "True")) {
        out = true;
        return true;
    }
    if (EqualsIgnoringCase(text, "False")) {
        out = false;
        return true;
    }
    return false;
}

}  // namespace CobaltGM
