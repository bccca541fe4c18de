/*
 * Keeps layer names packed at the front of an array, the position being the layer's index, beside
 * one row of collision bits per layer. Add looks a name up before it stores it, and the matrix
 * methods work on indices alone.
 */
#include "engine/physics/LayerTable.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

namespace Engine::Physics {

LayerTable::LayerTable() {
    _collide.fill(AllLayers);
    _names[DefaultLayer] = "Default";
    _count = 1;
}

int LayerTable::Add(std::string_view name) {
    if (name.empty()) {
        Log::Error("LayerTable.Add: a layer needs a non-empty name.");
        return -1;
    }
    // Looked up before the capacity test, so a known name still gets its index when the table is
    // full.
    if (const int existing = IndexOf(name); existing >= 0) return existing;
    if (_count >= MaxLayers) {
        Log::Error(
            fmt::format("LayerTable.Add: cannot add layer \"{}\", all {} layers are taken; reuse an existing layer.",
                        name, MaxLayers));
        return -1;
    }
    _names[_count] = std::string(name);
    return _count++;
}

int LayerTable::IndexOf(std::string_view name) const {
    for (int i = 0; i < _count; ++i)
        if (_names[i] == name) return i;
    return -1;
}

std::string_view LayerTable::NameOf(int index) const {
    return (index >= 0 && index < _count) ? std::string_view(_names[index]) : std::string_view();
}

LayerMask LayerTable::MaskOf(std::string_view name) const {
    const int index = IndexOf(name);
    // Index 3 gives 1 << 3 = 8.
    return index >= 0 ? (LayerMask(1) << index) : 0u;
}

void LayerTable::SetCollides(int a, int b, bool collides) {
    // The bound is MaxLayers, not _count, so pairs can be set before their layers are named.
    if (!IsValidIndex(a) || !IsValidIndex(b)) return;
    const LayerMask bitA = LayerMask(1) << a;
    const LayerMask bitB = LayerMask(1) << b;
    if (collides) {
        // Both rows change together, which lets Collides read just one.
        _collide[a] |= bitB;
        _collide[b] |= bitA;
    } else {
        _collide[a] &= ~bitB;
        _collide[b] &= ~bitA;
    }
}

bool LayerTable::Collides(int a, int b) const {
    if (!IsValidIndex(a) || !IsValidIndex(b)) return false;
    return (_collide[a] & (LayerMask(1) << b)) != 0;
}

LayerMask LayerTable::CollideMask(int index) const { return IsValidIndex(index) ? _collide[index] : 0u; }

}  // namespace Engine::Physics
