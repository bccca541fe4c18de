#pragma once
// A line that takes elements at either end: Push in front, Enqueue at the back. Pop takes the
// front, Dequeue the back; both give T{} (none) when empty. Enumerates front to back.

#include <algorithm>
#include <cstddef>
#include <list>

namespace CobaltNavigation {

template <class T>
class StackQueue {
public:
    void Push(T obj) { _items.push_front(std::move(obj)); }
    void Enqueue(T obj) { _items.push_back(std::move(obj)); }
    T Pop() {
        if (_items.empty()) return T{};
        T front = std::move(_items.front());
        _items.pop_front();
        return front;
    }
    T Dequeue() {
        if (_items.empty()) return T{};
        T back = std::move(_items.back());
        _items.pop_back();
        return back;
    }
    // The front or back element, none when empty.
    [[nodiscard]] const T* PeekStack() const { return _items.empty() ? nullptr : &_items.front(); }
    [[nodiscard]] const T* PeekQueue() const { return _items.empty() ? nullptr : &_items.back(); }
    [[nodiscard]] bool CheckIfExists(const T& obj) const {
        return std::find(_items.begin(), _items.end(), obj) != _items.end();
    }
    [[nodiscard]] size_t Count() const { return _items.size(); }
    void Clear() { _items.clear(); }

    [[nodiscard]] auto begin() const { return _items.begin(); }
    [[nodiscard]] auto end() const { return _items.end(); }

private:
    std::list<T> _items;
};

}  // namespace CobaltNavigation
