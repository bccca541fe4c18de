#pragma once
// Base of everything that lives in the scene (scene objects and components), and the weak
// reference that reads as none once its target has been destroyed.

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace Engine {

// Shared between an object and every reference to it; outlives the object so that a reference
// can tell that its target is gone.
struct LifeToken {
    bool Alive = true;
};

class Object {
public:
    Object() : _life(std::make_shared<LifeToken>()) {}
    virtual ~Object() { _life->Alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False from the moment the object is destroyed (not merely scheduled for destruction).
    [[nodiscard]] bool IsAlive() const { return _life->Alive; }
    [[nodiscard]] const std::shared_ptr<LifeToken>& Life() const { return _life; }

protected:
    void MarkDestroyed() { _life->Alive = false; }

private:
    std::shared_ptr<LifeToken> _life;
};

// A non-owning reference to a scene object or component. Reads as none (null) at every use
// after its target is destroyed, like "if the controller still exists" in game code.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: implicit from nullptr on purpose
    Ref(T* target) : _ptr(target) {  // NOLINT: implicit from a live pointer on purpose
        if (target) _life = static_cast<const Object*>(target)->Life();
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}  // NOLINT

    [[nodiscard]] T* Get() const { return (_life && _life->Alive) ? _ptr : nullptr; }
    T* operator->() const {
        T* p = Get();
        assert(p && "Ref used after its target was destroyed: test it first");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    void Reset() {
        _ptr = nullptr;
        _life.reset();
    }

private:
    T* _ptr = nullptr;
    std::shared_ptr<LifeToken> _life;
};

}  // namespace Engine
