#pragma once
// Multicast, synchronous events.
//
// - Handlers run in subscription order.
// - A raise calls the handlers that were subscribed when it began: one added during the raise
//   waits for the next raise; one removed during it still runs in this one.
// - Raises may re-enter (a handler may raise the same event again).
// - The same handler may be subscribed twice; Unsubscribe removes its last subscription.
// - Unsubscribe works by identity: the same object and member function, the same function
//   pointer, or the id that Subscribe returned for any other callable.
//
// Nothing is allocated by a raise; entries removed during a raise are compacted when the
// outermost raise returns.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {

using SubscriptionId = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Member function of a live object: `event.Subscribe(this, &Player::OnCombatEnd)`.
    template <class T, class Method>
        requires std::is_member_function_pointer_v<Method>
    SubscriptionId Subscribe(T* object, Method method) {
        Identity id = MakeIdentity(object, method);
        return Add([object, method](Args... args) { (object->*method)(args...); }, id);
    }
    // Plain function pointer; unsubscribed by the same pointer.
    SubscriptionId Subscribe(void (*function)(Args...)) {
        Identity id = MakeIdentity(reinterpret_cast<void*>(function), 0);
        return Add(Handler(function), id);
    }
    // Any other callable; unsubscribed by the returned id.
    template <class F>
        requires(!std::is_pointer_v<std::decay_t<F>> && std::is_invocable_v<F&, Args...>)
    SubscriptionId Subscribe(F&& callable) {
        return Add(Handler(std::forward<F>(callable)), Identity{});
    }

    template <class T, class Method>
        requires std::is_member_function_pointer_v<Method>
    bool Unsubscribe(T* object, Method method) {
        return RemoveLast(MakeIdentity(object, method));
    }
    bool Unsubscribe(void (*function)(Args...)) {
        return RemoveLast(MakeIdentity(reinterpret_cast<void*>(function), 0));
    }
    bool Unsubscribe(SubscriptionId id) {
        for (size_t i = _entries.size(); i-- > 0;) {
            if (_entries[i]->SubId == id && _entries[i]->RemovedAt == Live) {
                Remove(i);
                return true;
            }
        }
        return false;
    }

    // Calls every handler subscribed when the raise began, in order.
    void Raise(Args... args) {
        const uint64_t start = _mutations;
        const size_t count = _entries.size();
        ++_raiseDepth;
        for (size_t i = 0; i < count; ++i) {
            Entry& entry = *_entries[i];
            if (entry.RemovedAt >= start) entry.Fn(args...);
        }
        if (--_raiseDepth == 0 && _hasRemoved) Compact();
    }
    void operator()(Args... args) { Raise(args...); }

    [[nodiscard]] size_t HandlerCount() const {
        size_t n = 0;
        for (const auto& entry : _entries) n += entry->RemovedAt == Live ? 1 : 0;
        return n;
    }
    [[nodiscard]] bool HasHandlers() const { return HandlerCount() > 0; }
    void Clear() {
        for (size_t i = _entries.size(); i-- > 0;)
            if (_entries[i]->RemovedAt == Live) Remove(i);
    }

private:
    static constexpr uint64_t Live = UINT64_MAX;

    struct Identity {
        const void* Object = nullptr;
        unsigned char Method[2 * sizeof(void*)] = {};
        bool Comparable = false;
        bool operator==(const Identity& o) const {
            return Comparable && o.Comparable && Object == o.Object && std::memcmp(Method, o.Method, sizeof(Method)) == 0;
        }
    };
    struct Entry {
        Handler Fn;
        Identity Id;
        SubscriptionId SubId;
        uint64_t RemovedAt = Live;  // mutation count at removal; raises begun before it still call it
    };

    template <class M>
    static Identity MakeIdentity(const void* object, M method) {
        static_assert(sizeof(M) <= sizeof(Identity::Method), "member pointer too large");
        Identity id;
        id.Object = object;
        std::memcpy(id.Method, &method, sizeof(M));
        id.Comparable = true;
        return id;
    }

    SubscriptionId Add(Handler fn, Identity id) {
        auto entry = std::make_unique<Entry>();
        entry->Fn = std::move(fn);
        entry->Id = id;
        entry->SubId = ++_nextId;
        ++_mutations;
        // Entries are held by pointer so that growing the list during a raise never moves a
        // handler that is running.
        _entries.push_back(std::move(entry));
        return _nextId;
    }
    bool RemoveLast(const Identity& id) {
        for (size_t i = _entries.size(); i-- > 0;) {
            if (_entries[i]->RemovedAt == Live && _entries[i]->Id == id) {
                Remove(i);
                return true;
            }
        }
        return false;
    }
    void Remove(size_t index) {
        if (_raiseDepth > 0) {
            _entries[index]->RemovedAt = _mutations++;
            _hasRemoved = true;
        } else {
            ++_mutations;
            _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
    void Compact() {
        std::erase_if(_entries, [](const std::unique_ptr<Entry>& e) { return e->RemovedAt != Live; });
        _hasRemoved = false;
    }

    std::vector<std::unique_ptr<Entry>> _entries;
    uint64_t _mutations = 0;
    SubscriptionId _nextId = 0;
    int _raiseDepth = 0;
    bool _hasRemoved = false;
};

}  // namespace Engine
