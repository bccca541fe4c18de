#pragma once
// The unqualified name of a type, for messages ("GameController").

#include <string>
#include <string_view>

namespace CobaltUtils {

template <class T>
std::string TypeName() {
    std::string_view pretty = __PRETTY_FUNCTION__;  // "... [with T = Ns::Name; ...]"
    const size_t start = pretty.find("T = ");
    if (start == std::string_view::npos) return "?";
    std::string_view name = pretty.substr(start + 4);
    name = name.substr(0, name.find_first_of(";]"));
    if (const size_t colons = name.rfind("::"); colons != std::string_view::npos) name = name.substr(colons + 2);
    return std::string(name);
}

}  // namespace CobaltUtils
