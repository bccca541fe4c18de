#pragma once
// Named collision layers: up to 32 names ("Default" is layer 0) and a symmetric matrix of which
// layers collide. Every pair collides until switched off. A World takes a copy; change its
// matrix through World::SetLayers so that existing bodies pick the change up.

#include "engine/physics/PhysicsTypes.h"

#include <array>
#include <string>
#include <string_view>

namespace Engine::Physics {

class LayerTable {
public:
    static constexpr int MaxLayers = 32;
    static constexpr int DefaultLayer = 0;

    LayerTable();

    // Registers a name and returns its index; a name already present returns its index. Returns -1
    // (and logs) for an empty name or when all 32 slots are taken.
    int Add(std::string_view name);
    // Index of a registered name, -1 when unknown.
    [[nodiscard]] int IndexOf(std::string_view name) const;
    // Name at an index, "" for an unused or out-of-range index.
    [[nodiscard]] std::string_view NameOf(int index) const;
    // Number of registered names (at least 1: "Default").
    [[nodiscard]] int Count() const { return _count; }
    // Bit of a registered name (1 << index), 0 when unknown; OR them to build a ray mask.
    [[nodiscard]] LayerMask MaskOf(std::string_view name) const;

    // Symmetric; out-of-range indices are ignored (set) or read as false (get).
    void SetCollides(int a, int b, bool collides);
    [[nodiscard]] bool Collides(int a, int b) const;
    // The layers that layer `index` collides with, as a bit mask (0 for an out-of-range index).
    [[nodiscard]] LayerMask CollideMask(int index) const;

    [[nodiscard]] static bool IsValidIndex(int index) { return index >= 0 && index < MaxLayers; }

private:
    std::array<std::string, MaxLayers> _names;
    std::array<LayerMask, MaxLayers> _collide;
    int _count = 0;
};

}  // namespace Engine::Physics
