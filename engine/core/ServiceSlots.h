#pragma once
// The per-runtime state of the services above the core. A service (input, clocks, the SDK's
// controllers...) keeps what one runtime needs in a type of its own and reaches it through the
// runtime's slots:
//
//   InputState& state = Runtime::Current().Context().Services.Get<InputState>();
//
// The core knows no service: a type gets its slot on first use, made with its default
// constructor, and the slots go in the reverse order they were made when the runtime goes, so a
// service made later (which may use an earlier one) leaves first. A new runtime starts from
// fresh state; nothing needs resetting between runs or tests.
//
// Getting a slot that exists allocates nothing (one index into a vector).

#include <cstddef>
#include <memory>
#include <vector>

namespace Engine {

class ServiceSlots {
public:
    ServiceSlots() = default;
    ServiceSlots(const ServiceSlots&) = delete;
    ServiceSlots& operator=(const ServiceSlots&) = delete;
    ~ServiceSlots() { Clear(); }

    // T's state in this runtime, made on first use.
    template <class T>
    [[nodiscard]] T& Get() {
        const size_t id = SlotId<T>();
        if (id < _slots.size() && _slots[id]) return static_cast<Holder<T>&>(*_slots[id]).Value;
        return Make<T>(id);
    }
    // T's state when it was made, else none (for teardown paths that should not make it).
    template <class T>
    [[nodiscard]] T* Find() const {
        const size_t id = SlotId<T>();
        if (id >= _slots.size() || !_slots[id]) return nullptr;
        return &static_cast<Holder<T>&>(*_slots[id]).Value;
    }

    // Destroys every slot, the last made first. A slot's destructor may still Find (or Get) the
    // slots made before it.
    void Clear() noexcept {
        while (!_madeOrder.empty()) {
            const size_t id = _madeOrder.back();
            _madeOrder.pop_back();  // first: a leaving slot may make another, which then goes next
            std::unique_ptr<Slot> slot = std::move(_slots[id]);
            slot.reset();
        }
        _slots.clear();
    }

private:
    struct Slot {
        Slot() = default;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        virtual ~Slot() = default;
    };
    template <class T>
    struct Holder final : Slot {
        T Value{};
    };

    // Ids are handed out once per type for the whole process; they only index the slots.
    static size_t NextSlotId() noexcept {
        static size_t next = 0;
        return next++;
    }
    template <class T>
    static size_t SlotId() noexcept {
        static const size_t id = NextSlotId();
        return id;
    }

    template <class T>
    T& Make(size_t id) {
        if (id >= _slots.size()) _slots.resize(id + 1);
        auto holder = std::make_unique<Holder<T>>();
        T& value = holder->Value;
        _slots[id] = std::move(holder);
        _madeOrder.push_back(id);
        return value;
    }

    std::vector<std::unique_ptr<Slot>> _slots;  // by slot id
    std::vector<size_t> _madeOrder;
};

}  // namespace Engine
