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
// outermost raise returns. Handlers are called through a plain function pointer (a thunk per
// member function type), which keeps a raise close to a loop over std::function.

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
        static_assert(sizeof(Method) <= MethodBytes, "member pointer too large");
        Entry entry;
        entry.Call = &CallMember<T, Method>;
        entry.Target = object;
        std::memcpy(entry.Method, &method, sizeof(Method));
        entry.Kind = EntryKind::Member;
        return Add(std::move(entry));
    }
    // Plain function pointer; unsubscribed by the same pointer.
    SubscriptionId Subscribe(void (*function)(Args...)) {
        Entry entry;
        entry.Call = &CallFunction;
        entry.Target = reinterpret_cast<void*>(function);
        entry.Kind = EntryKind::Function;
        return Add(std::move(entry));
    }
    // Any other callable; unsubscribed by the returned id.
    template <class F>
        requires(!std::is_pointer_v<std::decay_t<F>> && std::is_invocable_v<F&, Args...>)
    SubscriptionId Subscribe(F&& callable) {
        Entry entry;
        entry.Callable = std::make_unique<Handler>(std::forward<F>(callable));
        entry.Call = &CallHandler;
        entry.Target = entry.Callable.get();  // heap node: stays put when the list grows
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
    bool Unsubscribe(void (*function)(Args...)) {
        void* target = reinterpret_cast<void*>(function);
        return RemoveLast([&](const Entry& e) { return e.Kind == EntryKind::Function && e.Target == target; });
    }
    bool Unsubscribe(SubscriptionId id) {
        return RemoveLast([&](const Entry& e) { return e.Id == id; });
    }

    // Calls every handler subscribed when the raise began, in order.
    void Raise(Args... args) {
        const uint64_t start = _mutations;
        const size_t count = _entries.size();
        ++_raiseDepth;
        for (size_t i = 0; i < count; ++i) {
            const Entry& entry = _entries[i];
            if (entry.RemovedAt < start) continue;
            // Copied out first: a handler that subscribes may grow (and move) the list.
            CallFn call = entry.Call;
            void* target = entry.Target;
            unsigned char method[MethodBytes];
            std::memcpy(method, entry.Method, MethodBytes);
            call(target, method, args...);
        }
        if (--_raiseDepth == 0 && _hasRemoved) Compact();
    }
    void operator()(Args... args) { Raise(args...); }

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
    void Clear() {
        for (size_t i = _entries.size(); i-- > 0;)
            if (_entries[i].RemovedAt == Live) Remove(i);
    }

private:
    static constexpr uint64_t Live = UINT64_MAX;
    static constexpr size_t MethodBytes = 2 * sizeof(void*);
    using CallFn = void (*)(void* target, const unsigned char* method, Args... args);
    enum class EntryKind : unsigned char { Member, Function, Callable };

    struct Entry {
        CallFn Call = nullptr;
        void* Target = nullptr;
        unsigned char Method[MethodBytes] = {};
        std::unique_ptr<Handler> Callable;
        SubscriptionId Id = 0;
        uint64_t RemovedAt = Live;  // mutation count at removal; raises begun before it still call it
        EntryKind Kind = EntryKind::Callable;
    };

    template <class T, class Method>
    static void CallMember(void* target, const unsigned char* bytes, Args... args) {
        Method method;
        std::memcpy(&method, bytes, sizeof(Method));
        (static_cast<T*>(target)->*method)(args...);
    }
    static void CallFunction(void* target, const unsigned char*, Args... args) {
        reinterpret_cast<void (*)(Args...)>(target)(args...);
    }
    static void CallHandler(void* target, const unsigned char*, Args... args) { (*static_cast<Handler*>(target))(args...); }

    SubscriptionId Add(Entry entry) {
        entry.Id = ++_nextId;
        ++_mutations;
        _entries.push_back(std::move(entry));
        return _nextId;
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
        } else {
            ++_mutations;
            _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
    void Compact() {
        std::erase_if(_entries, [](const Entry& e) { return e.RemovedAt != Live; });
        _hasRemoved = false;
    }

    std::vector<Entry> _entries;
    uint64_t _mutations = 0;
    SubscriptionId _nextId = 0;
    int _raiseDepth = 0;
    bool _hasRemoved = false;
};

}  // namespace Engine
