#pragma once
// A callable kept inside a fixed-size buffer: like std::function, but it never allocates. A
// callable that does not fit is refused at compile time, so a tween callback never costs a heap
// allocation however often tweens are made. Capture a pointer to larger state instead.
//
// Copyable when the stored callable is (as std::function requires); an empty one does nothing
// when called and reads as false.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Engine {

template <class Signature, std::size_t Capacity>
class InplaceFunction;

template <class R, class... Args, std::size_t Capacity>
class InplaceFunction<R(Args...), Capacity> {
public:
    static constexpr std::size_t StorageSize = Capacity;
    // A pointer's alignment or a double's, whichever is larger: on 32-bit WebAssembly a capture
    // of a double or a std::function needs 8 where a pointer has 4.
    static constexpr std::size_t StorageAlign = alignof(void*) > alignof(double) ? alignof(void*) : alignof(double);

    InplaceFunction() noexcept = default;
    InplaceFunction(std::nullptr_t) noexcept {}  // NOLINT: implicit from nullptr on purpose

    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, InplaceFunction> &&
             std::is_invocable_r_v<R, std::remove_cvref_t<F>&, Args...>)
        InplaceFunction(F&& callable) {  // NOLINT: implicit from any callable, like std::function
        using Stored = std::remove_cvref_t<F>;
        static_assert(sizeof(Stored) <= Capacity,
                      "callable too large for its in-place storage: capture a pointer to your state, not the state");
        static_assert(alignof(Stored) <= StorageAlign, "callable over-aligned for in-place storage");
        static_assert(std::is_copy_constructible_v<Stored>,
                      "callables are copied with the definition: make it copyable");
        static_assert(std::is_nothrow_move_constructible_v<Stored>, "callables must move without throwing");
        ::new (static_cast<void*>(_storage)) Stored(std::forward<F>(callable));
        _ops = &OpsFor<Stored>;
    }

    InplaceFunction(const InplaceFunction& other) {
        if (other._ops) {
            other._ops->Copy(_storage, other._storage);
            _ops = other._ops;
        }
    }
    InplaceFunction(InplaceFunction&& other) noexcept {
        if (other._ops) {
            other._ops->Move(_storage, other._storage);
            _ops = std::exchange(other._ops, nullptr);
        }
    }
    InplaceFunction& operator=(const InplaceFunction& other) {
        if (this != &other) {
            Reset();
            if (other._ops) {
                other._ops->Copy(_storage, other._storage);
                _ops = other._ops;
            }
        }
        return *this;
    }
    InplaceFunction& operator=(InplaceFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            if (other._ops) {
                other._ops->Move(_storage, other._storage);
                _ops = std::exchange(other._ops, nullptr);
            }
        }
        return *this;
    }
    ~InplaceFunction() { Reset(); }

    void Reset() noexcept {
        if (_ops) {
            _ops->Destroy(_storage);
            _ops = nullptr;
        }
    }
    explicit operator bool() const noexcept { return _ops != nullptr; }

    R operator()(Args... args) {
        if (!_ops) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return _ops->Invoke(_storage, std::forward<Args>(args)...);
    }

private:
    struct Ops {
        R (*Invoke)(void*, Args&&...);
        void (*Copy)(void* to, const void* from);
        void (*Move)(void* to, void* from) noexcept;  // leaves `from` destroyed
        void (*Destroy)(void*) noexcept;
    };
    template <class F>
    static constexpr Ops OpsFor{
        [](void* f, Args&&... args) -> R { return (*static_cast<F*>(f))(std::forward<Args>(args)...); },
        [](void* to, const void* from) { ::new (to) F(*static_cast<const F*>(from)); },
        [](void* to, void* from) noexcept {
            ::new (to) F(std::move(*static_cast<F*>(from)));
            static_cast<F*>(from)->~F();
        },
        [](void* f) noexcept { static_cast<F*>(f)->~F(); },
    };

    alignas(StorageAlign) unsigned char _storage[Capacity];
    const Ops* _ops = nullptr;
};

}  // namespace Engine
