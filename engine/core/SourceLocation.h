#pragma once
// Engine::SourceLocation: std::source_location where the standard library offers it. libstdc++ 12
// offers it only to compilers with __builtin_source_location, which clang 14 lacks; there the
// same position comes from the builtins clang does have (its function name is the plain name,
// "operator()" for a lambda, where g++ gives the whole signature).

#include <string_view>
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

namespace Engine {

// The bare name of the function a SourceLocation names, the same on every compiler: g++ spells
// the whole signature ("Engine::Routine {anonymous}::Counter::Tick(int) const", a lambda
// "Outer()::<lambda(int)>"), clang the name alone ("Tick", "operator()"). Both give "Tick" and
// "operator()" here, so what is built from it (the keyed routine runner's keys) does not depend
// on the compiler.
constexpr std::string_view PlainFunctionName(std::string_view name) noexcept {
    if (name.find("<lambda") != std::string_view::npos) return "operator()";
    size_t paren = name.find('(');
    if (paren != std::string_view::npos && name.substr(0, paren).ends_with("operator") && name.substr(paren, 2) == "()")
        paren = name.find('(', paren + 2);  // "operator()(int)"
    const std::string_view head = name.substr(0, paren);
    // After the last "::" or space outside template brackets: no scope, no return type.
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (depth == 0 && c == ' ')
            start = i + 1;
        else if (depth == 0 && c == ':' && i + 1 < head.size() && head[i + 1] == ':')
            start = i + 2;
    }
    return head.substr(start);
}

}  // namespace Engine
