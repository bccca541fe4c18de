#pragma once
// Named object layers (0..31), shared by physics and templates. Each runtime has its own names
// (LayerNames); `Layers` reads and registers the current runtime's.
// "Default" is 0; the game registers its own names ("Weapon", "Character") at start-up.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class LayerNames {
public:
    static constexpr int Count = 32;

    LayerNames() {
        _names[0] = "Default";
        _names[5] = "UI";
    }
    // The index of `name`, registering it in the first free slot when new; none when full.
    std::optional<int> Register(std::string_view name) {
        if (auto index = IndexOf(name)) return index;
        for (int i = 8; i < Count; ++i) {  // 1..7 are kept for the engine
            if (_names[static_cast<size_t>(i)].empty()) {
                _names[static_cast<size_t>(i)] = std::string(name);
                return i;
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] std::optional<int> IndexOf(std::string_view name) const {
        for (int i = 0; i < Count; ++i)
            if (_names[static_cast<size_t>(i)] == name && !name.empty()) return i;
        return std::nullopt;
    }
    [[nodiscard]] std::string_view NameOf(int index) const {
        if (index < 0 || index >= Count) return {};
        return _names[static_cast<size_t>(index)];
    }
    [[nodiscard]] int Mask(std::string_view name) const {
        auto index = IndexOf(name);
        return index ? (1 << *index) : 0;
    }

private:
    std::array<std::string, Count> _names{};
};

class Layers {
public:
    static constexpr int Count = LayerNames::Count;
    static std::optional<int> Register(std::string_view name) { return Current().Register(name); }
    [[nodiscard]] static std::optional<int> IndexOf(std::string_view name) { return Current().IndexOf(name); }
    [[nodiscard]] static std::string_view NameOf(int index) { return Current().NameOf(index); }
    [[nodiscard]] static int Mask(std::string_view name) { return Current().Mask(name); }

    // The current runtime's layer names (a runtime must exist).
    [[nodiscard]] static LayerNames& Current();
};

}  // namespace Engine
