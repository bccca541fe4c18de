#pragma once
// Multicast, synchronous events.
//
// - Handlers run in subscription order.
// - A raise calls the handlers that were subscribed when it began: one added during the raise
//   waits for the next raise; one removed during it still runs in this one.
// - Raises may re-enter (a handler may raise the same event again).
// - The same handler may be subscribed twice; Unsubscribe removes its last subscription.
// - Subscribe returns a Subscription that unsubscribes when dropped (see Subscription.h).
//   Unsubscribe also works by identity: the same object and member function, or the same
//   function pointer; any subscription can also be removed by its id.
//
// Raise passes its arguments by reference to every handler and copies none of them; a handler
// that takes a parameter by value makes its own copy. The arguments must therefore stay as they
// are during the raise: raise a copy of a value that a handler may change.
//
// Nothing is allocated by a raise; entries removed during a raise are compacted when the
// outermost raise returns. Each handler is called through one function pointer (a thunk per
// handler type with the callable inlined into it), the same work as a std::function call.

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/events/Subscription.h"

namespace Engine {

template <class... Args>
class Event final : public Detail::EventBase {
public:
    Event() = default;
    // Subscriptions still held elsewhere do nothing from here on.
    ~Event() {
        ExpireSubscriptions();
        s_heldHandlers -= _entries.size();
    }

    // Member function of a live object: `_ended = duel.CombatEnd.Subscribe(this, &Player::OnCombatEnd)`.
    template <class T, class Method>
    requires std::is_member_function_pointer_v<Method> && std::is_invocable_v<Method, T*, const Args&...> Subscription
    Subscribe(T* object, Method method) {
        static_assert(sizeof(Method) <= MethodBytes, "member pointer too large");
        Entry entry;
        entry.Call = &CallMember<T, Method>;
        entry.Target = object;
        std::memcpy(entry.Method, &method, sizeof(Method));
        entry.Kind = EntryKind::Member;
        return Add(std::move(entry));
    }
    // Plain function; unsubscribed by the same pointer.
    template <class... Params>
    requires std::is_invocable_v<void (*)(Params...), const Args&...> Subscription
    Subscribe(void (*function)(Params...)) {
        using Function = void (*)(Params...);
        static_assert(sizeof(Function) <= MethodBytes, "function pointer too large");
        Entry entry;
        entry.Call = &CallFunction<Function>;
        std::memcpy(entry.Method, &function, sizeof(Function));
        entry.Kind = EntryKind::Function;
        return Add(std::move(entry));
    }
    // Any other callable (a lambda, a std::function); removed through its Subscription or id.
    template <class F>
    requires(!std::is_pointer_v<std::decay_t<F>> && std::is_invocable_v<std::decay_t<F>&, const Args&...>) Subscription
        Subscribe(F&& callable) {
        using Callable = std::decay_t<F>;
        Entry entry;
        // A heap node: it stays put when the list grows while it runs.
        entry.Owned = OwnedCallable(new Callable(std::forward<F>(callable)), &DeleteCallable<Callable>);
        entry.Call = &CallCallable<Callable>;
        entry.Target = entry.Owned.get();
        entry.Kind = EntryKind::Callable;
        return Add(std::move(entry));
    }

    template <class T, class Method>
    requires std::is_member_function_pointer_v<Method>
    bool Unsubscribe(T* object, Method method) {
        unsigned char bytes[MethodBytes] = {};
        std::memcpy(bytes, &method, sizeof(Method));
        return RemoveLast([&](const Entry& e) {
            return e.Kind == EntryKind::Member && e.Target == static_cast<void*>(object) &&
                   std::memcmp(e.Method, bytes, MethodBytes) == 0;
        });
    }
    template <class... Params>
    bool Unsubscribe(void (*function)(Params...)) {
        unsigned char bytes[MethodBytes] = {};
        std::memcpy(bytes, &function, sizeof(function));
        return RemoveLast([&](const Entry& e) {
            return e.Kind == EntryKind::Function && std::memcmp(e.Method, bytes, MethodBytes) == 0;
        });
    }
    // The subscription with this id (Subscription::Id), for a handler that removes itself.
    bool Unsubscribe(SubscriptionId id) {
        return id != 0 && RemoveLast([&](const Entry& e) { return e.Id == id; });
    }

    // Calls every handler subscribed when the raise began, in order.
    void Raise(const Args&... args) {
        if (_entries.empty()) return;
        RaiseScope scope(*this);
        const size_t count = _entries.size();
        // The list is indexed afresh for every handler: one that subscribes may grow (and move) it.
        // A thunk reads what it needs of its entry before it calls the handler.
        if (!_hasRemoved) {
            // Nothing awaits compaction, so each of the first `count` entries was subscribed when
            // this raise began, and runs even if it is removed meanwhile.
            for (size_t i = 0; i < count; ++i) {
                const Entry& entry = _entries[i];
                entry.Call(entry.Target, entry.Method, args...);
            }
        } else {
            // Inside an outer raise that removed handlers: those are skipped, unlike the ones
            // removed from here on.
            const uint64_t start = _mutations;
            for (size_t i = 0; i < count; ++i) {
                const Entry& entry = _entries[i];
                if (entry.RemovedAt < start) continue;
                entry.Call(entry.Target, entry.Method, args...);
            }
        }
    }
    void operator()(const Args&... args) { Raise(args...); }

    [[nodiscard]] size_t HandlerCount() const {
        size_t n = 0;
        for (const auto& entry : _entries) n += entry.RemovedAt == Live ? 1 : 0;
        return n;
    }
    [[nodiscard]] bool HasHandlers() const {
        for (const auto& entry : _entries)
            if (entry.RemovedAt == Live) return true;
        return false;
    }
    // Unsubscribes every handler; subscriptions held elsewhere then do nothing when dropped.
    void Clear() {
        while (RemoveLast([](const Entry&) { return true; })) {}
    }

private:
    static constexpr uint64_t Live = UINT64_MAX;
    static constexpr size_t MethodBytes = 2 * sizeof(void*);
    using CallFn = void (*)(void* target, const unsigned char* method, const Args&... args);
    using OwnedCallable = std::unique_ptr<void, void (*)(void*)>;
    enum class EntryKind : unsigned char { Member, Function, Callable };

    struct Entry {
        CallFn Call = nullptr;
        void* Target = nullptr;  // the object or the callable
        alignas(void*) unsigned char Method[MethodBytes] = {};  // the member function or function pointer
        uint64_t RemovedAt = Live;  // mutation count at removal; raises begun before it still call it
        SubscriptionId Id = 0;
        OwnedCallable Owned{nullptr, nullptr};
        EntryKind Kind = EntryKind::Callable;
    };

    // Keeps the depth right when a handler throws, so removed entries are still compacted.
    struct RaiseScope {
        explicit RaiseScope(Event& event) : Owner(event) { ++Owner._raiseDepth; }
        RaiseScope(const RaiseScope&) = delete;
        RaiseScope& operator=(const RaiseScope&) = delete;
        ~RaiseScope() {
            if (--Owner._raiseDepth == 0 && Owner._hasRemoved) Owner.Compact();
        }
        Event& Owner;
    };

    template <class T, class Method>
    static void CallMember(void* target, const unsigned char* bytes, const Args&... args) {
        Method method;
        std::memcpy(&method, bytes, sizeof(Method));
        (static_cast<T*>(target)->*method)(args...);
    }
    template <class Function>
    static void CallFunction(void*, const unsigned char* bytes, const Args&... args) {
        Function function;
        std::memcpy(&function, bytes, sizeof(Function));
        function(args...);
    }
    template <class Callable>
    static void CallCallable(void* target, const unsigned char*, const Args&... args) {
        (*static_cast<Callable*>(target))(args...);
    }
    template <class Callable>
    static void DeleteCallable(void* callable) {
        delete static_cast<Callable*>(callable);
    }

    Subscription Add(Entry entry) {
        entry.Id = ++_nextId;
        ++_mutations;
        // Most events have a handful of handlers: room for them at once, so that adding the
        // second or third does not allocate again.
        if (_entries.capacity() == 0) _entries.reserve(4);
        _entries.push_back(std::move(entry));
        ++s_heldHandlers;
        return MakeSubscription(_nextId);
    }
    template <class Match>
    bool RemoveLast(Match&& match) {
        for (size_t i = _entries.size(); i-- > 0;) {
            if (_entries[i].RemovedAt == Live && match(_entries[i])) {
                Remove(i);
                return true;
            }
        }
        return false;
    }
    void Remove(size_t index) {
        if (_raiseDepth > 0) {
            // Kept (and its callable alive) until the outermost raise returns.
            _entries[index].RemovedAt = _mutations++;
            _hasRemoved = true;
            return;
        }
        ++_mutations;
        // Destroyed once the list is whole again: a callable's destructor may drop a
        // subscription to this event.
        OwnedCallable owned = std::move(_entries[index].Owned);
        _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(index));
        --s_heldHandlers;
    }
    void Compact() {
        _hasRemoved = false;
        // Live entries keep their order; the removed ones are swapped to the end (swapping
        // destroys nothing) and destroyed one at a time, each with the list whole.
        size_t live = 0;
        for (size_t i = 0; i < _entries.size(); ++i) {
            if (_entries[i].RemovedAt != Live) continue;
            if (live != i) std::swap(_entries[live], _entries[i]);
            ++live;
        }
        while (!_entries.empty() && _entries.back().RemovedAt != Live) {
            Entry removed = std::move(_entries.back());
            _entries.pop_back();
            --s_heldHandlers;
        }
        // A destructor that subscribed left removed entries behind the new one: later raises
        // skip them, and the next outermost raise compacts them.
        for (const Entry& entry : _entries)
            if (entry.RemovedAt != Live) _hasRemoved = true;
    }
    bool RemoveSubscription(SubscriptionId id) noexcept override { return Unsubscribe(id); }
    [[nodiscard]] bool HoldsSubscription(SubscriptionId id) const noexcept override {
        for (const auto& entry : _entries)
            if (entry.Id == id) return entry.RemovedAt == Live;
        return false;
    }

    std::vector<Entry> _entries;
    uint64_t _mutations = 0;
    SubscriptionId _nextId = 0;
    int _raiseDepth = 0;
    bool _hasRemoved = false;
};

}  // namespace Engine
