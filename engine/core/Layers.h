#pragma once
// Named object layers (0..31), shared by physics and templates.
// "Default" is 0; the game registers its own names ("Weapon", "Character") at start-up.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class Layers {
public:
    static constexpr int Count = 32;
    // The index of `name`, registering it in the first free slot when new; none when full.
    static std::optional<int> Register(std::string_view name);
    [[nodiscard]] static std::optional<int> IndexOf(std::string_view name);
    [[nodiscard]] static std::string_view NameOf(int index);
    [[nodiscard]] static int Mask(std::string_view name) {
        auto index = IndexOf(name);
        return index ? (1 << *index) : 0;
    }

private:
    static std::array<std::string, Count>& Names();
};

inline std::array<std::string, Layers::Count>& Layers::Names() {
    static std::array<std::string, Count> names = [] {
        std::array<std::string, Count> n{};
        n[0] = "Default";
        n[5] = "UI";
        return n;
    }();
    return names;
}

inline std::optional<int> Layers::IndexOf(std::string_view name) {
    auto& names = Names();
    for (int i = 0; i < Count; ++i)
        if (names[static_cast<size_t>(i)] == name && !name.empty()) return i;
    return std::nullopt;
}

inline std::optional<int> Layers::Register(std::string_view name) {
    if (auto index = IndexOf(name)) return index;
    auto& names = Names();
    for (int i = 8; i < Count; ++i) {  // 1..7 are kept for the engine
        if (names[static_cast<size_t>(i)].empty()) {
            names[static_cast<size_t>(i)] = std::string(name);
            return i;
        }
    }
    return std::nullopt;
}

inline std::string_view Layers::NameOf(int index) {
    if (index < 0 || index >= Count) return {};
    return Names()[static_cast<size_t>(index)];
}

}  // namespace Engine
