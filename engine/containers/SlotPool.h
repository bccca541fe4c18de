#pragma once
// Values addressed by small generation-checked handles: routine tasks, physics bodies and joints,
// the physics system's collider table.
//
//   using BodyId = SlotId<struct BodyTag>;
//   SlotPool<BodySlot, BodyId> bodies;
//   const BodyId id = bodies.Add();      // a freed slot if there is one, else a new one
//   bodies.Get(id)->Mass = 2.0f;         // null once the slot was removed
//   bodies.Remove(id);                   // `id` and every copy of it now read as stale
//
// A handle is an index and the generation its slot had when the value was added. Removing bumps
// the slot's generation, so every handle to the old value is stale from then on and a reused slot
// hands out a new one. Generation 0 is never live: the default handle is none, and a zero-filled
// handle never finds anything.
//
// Removal leaves the value in its slot as it is, and Add hands a reused slot over as its last
// owner left it: the owner resets what must not outlive the removal (moving it out first when its
// destructors may add to this pool again), and buffers inside the value keep their capacity.
// Freed slots are reused last-freed first, so the same sequence of adds and removes yields the same
// indices (physics orders its contacts by slot index).
//
// Cost: Add, Remove and Get are O(1). Once the pool has held its peak number of values it does
// not allocate again. Add may grow the slot array and move every value: hold handles, not
// references, across it.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

// `Tag` only keeps the handles of different pools apart (a body id is no joint id).
template <class Tag>
struct SlotId {
    uint32_t Index = 0;
    uint32_t Generation = 0;  // 0 = none; live slots count from 1

    [[nodiscard]] constexpr bool IsNone() const { return Generation == 0; }
    friend constexpr bool operator==(SlotId, SlotId) = default;
};

template <class T, class Id>
class SlotPool {
public:
    // The generation after `generation`, skipping 0 when it wraps (after 4 billion reuses of one slot).
    [[nodiscard]] static constexpr uint32_t NextGeneration(uint32_t generation) {
        return generation == UINT32_MAX ? 1u : generation + 1u;
    }

    // Takes the most recently freed slot, or appends one with a default value.
    Id Add() {
        uint32_t index;
        if (!_free.empty()) {
            index = _free.back();
            _free.pop_back();
        } else {
            index = static_cast<uint32_t>(_slots.size());
            _slots.emplace_back();
        }
        Slot& slot = _slots[index];
        slot.Live = true;
        ++_count;
        return Id{index, slot.Generation};
    }

    // Frees the slot of a live handle; false (and nothing changes) for a none or stale one.
    bool Remove(Id id) {
        if (!Contains(id)) return false;
        RemoveAt(id.Index);
        return true;
    }
    // Frees a live slot by index (for owners that already checked its handle).
    void RemoveAt(uint32_t index) {
        Slot& slot = _slots[index];
        assert(slot.Live && "SlotPool::RemoveAt on a free slot: check the handle with Contains first");
        slot.Live = false;
        slot.Generation = NextGeneration(slot.Generation);
        --_count;
        _free.push_back(index);
    }

    [[nodiscard]] bool Contains(Id id) const {
        return id.Index < _slots.size() && _slots[id.Index].Live && _slots[id.Index].Generation == id.Generation;
    }
    // The value of a live handle; null for a none or stale one.
    [[nodiscard]] T* Get(Id id) { return Contains(id) ? &_slots[id.Index].Value : nullptr; }
    [[nodiscard]] const T* Get(Id id) const { return Contains(id) ? &_slots[id.Index].Value : nullptr; }

    // By index, live or free: for walking every slot (`for (i = 0; i < SlotCount(); ++i) if (IsLive(i))`)
    // and for owners that already checked the handle.
    [[nodiscard]] T& operator[](uint32_t index) { return _slots[index].Value; }
    [[nodiscard]] const T& operator[](uint32_t index) const { return _slots[index].Value; }
    [[nodiscard]] bool IsLive(uint32_t index) const { return index < _slots.size() && _slots[index].Live; }
    // The handle of a live slot's value (of a free slot: the handle its next value will get).
    [[nodiscard]] Id IdAt(uint32_t index) const { return Id{index, _slots[index].Generation}; }

    // Slots made so far, live or free; every index is below it.
    [[nodiscard]] uint32_t SlotCount() const { return static_cast<uint32_t>(_slots.size()); }
    // Live values.
    [[nodiscard]] size_t Count() const { return _count; }

private:
    struct Slot {
        T Value{};
        uint32_t Generation = 1;
        bool Live = false;
    };

    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;  // freed slot indices, reused from the back
    size_t _count = 0;
};

}  // namespace Engine
