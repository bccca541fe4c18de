#pragma once
// What the standard libraries we build with do not all have yet, in one place. libstdc++ 12 has
// everything below; the web build's libc++ 13 has no std::bit_cast and no floating-point
// to_chars/from_chars, so there the same results come from the C library (which prints and
// reads decimals exactly, like to_chars and from_chars). Coroutines: see
// engine/core/Coroutine.h. Source locations: engine/core/SourceLocation.h.
//
//   float f = Engine::BitCast<float>(bits);
//   Engine::ToCharsScientific(first, last, 0.1)          // shortest "1e-01", like to_chars
//   Engine::FromChars(first, last, value, std::chars_format::fixed)

#include <version>

#include <charconv>
#include <cstring>
#include <system_error>
#include <type_traits>

#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace Engine {

template <typename To, typename From>
[[nodiscard]] constexpr To BitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

#if defined(__cpp_lib_to_chars)
inline constexpr bool HasFloatCharconv = true;
#else
inline constexpr bool HasFloatCharconv = false;
#endif

namespace Detail {
std::to_chars_result FloatToChars(char* first, char* last, double value, bool isFloat, std::chars_format format,
                                  int precision);
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value, bool isFloat,
                                      std::chars_format format);
}  // namespace Detail

// std::to_chars(first, last, value, std::chars_format::scientific): the shortest digits that
// read back as `value`.
template <typename Float>
std::to_chars_result ToCharsScientific(char* first, char* last, Float value) {
    static_assert(std::is_floating_point_v<Float>);
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value, std::chars_format::scientific);
#else
    return Detail::FloatToChars(first, last, value, std::is_same_v<Float, float>, std::chars_format::scientific, -1);
#endif
}

// std::to_chars(first, last, value, format, precision), format fixed or scientific.
inline std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format, int precision) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(first, last, value, format, precision);
#else
    return Detail::FloatToChars(first, last, value, false, format, precision);
#endif
}

// std::from_chars for float and double, with its rules: no leading whitespace or '+', no hex
// unless asked, "inf" and "nan" taken; out of range leaves `value` alone.
template <typename Float>
std::from_chars_result FromChars(const char* first, const char* last, Float& value,
                                 std::chars_format format = std::chars_format::general) {
    static_assert(std::is_floating_point_v<Float>);
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value, format);
#else
    double parsed = 0;
    const std::from_chars_result result =
        Detail::FloatFromChars(first, last, parsed, std::is_same_v<Float, float>, format);
    if (result.ec == std::errc{}) value = static_cast<Float>(parsed);
    return result;
#endif
}

}  // namespace Engine
