#pragma once
// Number and bool parsing of remote setting texts, in the game's number culture (the invariant
// one): white space around the text is allowed, a sign in front, and for reals a decimal point
// and an exponent. Anything else, or a value out of range, does not parse.

#include <cstdint>
#include <string_view>

namespace CobaltGM {

bool ParseInteger(std::string_view text, int64_t& out);
bool ParseReal(std::string_view text, double& out);
// "True" or "False" in any letter case.
bool ParseBool(std::string_view text, bool& out);

}  // namespace CobaltGM
