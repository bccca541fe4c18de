#pragma once
// Engine::SourceLocation: std::source_location where the standard library offers it. libstdc++ 12
// offers it only to compilers with __builtin_source_location, which clang 14 lacks; there the
// same position comes from the builtins clang does have (its function name is the plain name,
// "operator()" for a lambda, where g++ gives the whole signature).

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>

namespace Engine {
using SourceLocation = std::source_location;
}  // namespace Engine

#else
#include <cstdint>

namespace Engine {

class SourceLocation {
public:
    constexpr SourceLocation() noexcept = default;

    // Like std::source_location::current(): as a default argument, the caller's position.
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            const char* function = __builtin_FUNCTION(),
                                            std::uint_least32_t line = __builtin_LINE(),
                                            std::uint_least32_t column = __builtin_COLUMN()) noexcept {
        SourceLocation where;
        where._file = file;
        where._function = function;
        where._line = line;
        where._column = column;
        return where;
    }

    [[nodiscard]] constexpr const char* file_name() const noexcept { return _file; }
    [[nodiscard]] constexpr const char* function_name() const noexcept { return _function; }
    [[nodiscard]] constexpr std::uint_least32_t line() const noexcept { return _line; }
    [[nodiscard]] constexpr std::uint_least32_t column() const noexcept { return _column; }

private:
    const char* _file = "";
    const char* _function = "";
    std::uint_least32_t _line = 0;
    std::uint_least32_t _column = 0;
};

}  // namespace Engine
#endif
