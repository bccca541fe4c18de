/*
 * Produces a readable run-time class name with the C++ ABI demangler, falling back to the mangled
 * name.
 */
#include "sdk/navigation/Models/ContentParams.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace CobaltNavigation::Models {

std::string ContentParams::ToString() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler's buffer comes from malloc; free accepts null.
    std::free(demangled);
    return name;
}

}  // namespace CobaltNavigation::Models
