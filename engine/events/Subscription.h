#pragma once
// The handle Event::Subscribe returns: it owns one handler's place in one event and unsubscribes
// it when dropped, reset or replaced, so a component that keeps its subscriptions as members can
// never be called after it is gone.
//
// - Move-only: moving it moves the ownership; the handler stays subscribed once.
// - Safe whichever dies first: the event keeps an "alive" token that subscriptions watch, so a
//   subscription that outlives its event does nothing when dropped.
// - Dropped during a raise of its event, the handler still runs in that raise (a raise calls the
//   handlers subscribed when it began); it is gone from the next one.
// - Release() gives up the ownership and leaves the handler subscribed, for a handler removed by
//   identity later (Unsubscribe(object, method)) or one that lives as long as its event.
//
// Discarding the handle unsubscribes at once, so the type is [[nodiscard]]: keep it, or say
// `.Release()`.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace Engine {

using SubscriptionId = uint64_t;

class Subscription;

namespace Detail {

// What a subscription needs of its event, whatever the event's arguments.
class EventBase {
public:
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

    // Handlers that all events of the process hold now, removed ones awaiting compaction
    // included: a figure that must stay flat over a long run (the soak report reads it).
    [[nodiscard]] static size_t HeldHandlers() noexcept { return s_heldHandlers; }

protected:
    EventBase() = default;
    ~EventBase() = default;

    // Kept by the event as its handler list grows and shrinks (main thread only).
    static inline size_t s_heldHandlers = 0;

    Subscription MakeSubscription(SubscriptionId id);
    // Called first thing by the event's destructor: from then on its subscriptions do nothing.
    void ExpireSubscriptions() noexcept { _alive.reset(); }

private:
    friend class Engine::Subscription;
    virtual bool RemoveSubscription(SubscriptionId id) noexcept = 0;
    [[nodiscard]] virtual bool HoldsSubscription(SubscriptionId id) const noexcept = 0;

    std::shared_ptr<void> _alive;  // made at the first subscription; subscriptions hold it weakly
};

}  // namespace Detail

class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept
        : _event(std::exchange(other._event, nullptr)),
          _alive(std::move(other._alive)),
          _id(std::exchange(other._id, 0)) {}
    // Unsubscribes the handler held so far, then holds `other`'s.
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) Subscription(std::move(other)).Swap(*this);
        return *this;
    }
    ~Subscription() { Reset(); }

    // Unsubscribes now. Nothing happens when it is empty, the handler was already removed
    // (by identity, by Clear) or the event is gone.
    void Reset() noexcept {
        // Emptied first: removing the handler destroys its callable, which may own this handle.
        Detail::EventBase* event = std::exchange(_event, nullptr);
        const std::weak_ptr<void> alive = std::move(_alive);
        const SubscriptionId id = std::exchange(_id, 0);
        if (id != 0 && !alive.expired()) event->RemoveSubscription(id);
    }
    // Leaves the handler subscribed and forgets it: it stays until it is unsubscribed by
    // identity or id, the event is cleared, or the event dies.
    void Release() noexcept {
        _event = nullptr;
        _alive.reset();
        _id = 0;
    }

    // True while the event lives and still holds the handler.
    [[nodiscard]] bool Connected() const noexcept {
        return _id != 0 && !_alive.expired() && _event->HoldsSubscription(_id);
    }
    // The handler's id in its event (0 when empty), for Event::Unsubscribe(SubscriptionId).
    [[nodiscard]] SubscriptionId Id() const noexcept { return _id; }

    void Swap(Subscription& other) noexcept {
        std::swap(_event, other._event);
        std::swap(_alive, other._alive);
        std::swap(_id, other._id);
    }

private:
    friend class Detail::EventBase;
    Subscription(Detail::EventBase* event, std::weak_ptr<void> alive, SubscriptionId id)
        : _event(event), _alive(std::move(alive)), _id(id) {}

    Detail::EventBase* _event = nullptr;
    std::weak_ptr<void> _alive;
    SubscriptionId _id = 0;
};

inline Subscription Detail::EventBase::MakeSubscription(SubscriptionId id) {
    if (!_alive) _alive = std::make_shared<char>(0);
    return Subscription(this, _alive, id);
}

}  // namespace Engine
