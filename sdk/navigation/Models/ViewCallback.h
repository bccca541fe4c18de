#pragma once
// A view's callback (CloseCallback, OpenCallback): a std::function that the callback itself may
// replace or clear while it runs, for instance by opening its view again. A call moves the
// function out for its duration, so the running function is never destroyed under itself; it is
// put back afterwards only when nothing was assigned meanwhile, so a callback that was cleared
// or replaced while it ran (an empty one included) stays as it was set. Moves only: a call
// allocates nothing.

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace CobaltNavigation::Models {

template <class Signature>
class ViewCallback;

template <class... Args>
class ViewCallback<void(Args...)> {
public:
    using Function = std::function<void(Args...)>;

    ViewCallback() = default;

    // Any callable or std::function, or nullptr to clear it.
    template <class F>
    requires std::is_assignable_v<Function&, F&&> ViewCallback& operator=(F&& function) {
        _function = std::forward<F>(function);
        ++_assignments;
        return *this;
    }

    [[nodiscard]] explicit operator bool() const { return static_cast<bool>(_function); }
    [[nodiscard]] const Function& Get() const { return _function; }

    // Calls the function if one is set (a nested call while it runs does nothing).
    void operator()(Args... args) {
        if (!_function) return;
        Function running = std::move(_function);
        _function = nullptr;
        const uint64_t assignments = _assignments;
        running(args...);
        if (_assignments == assignments) _function = std::move(running);
    }

private:
    Function _function;
    uint64_t _assignments = 0;
};

}  // namespace CobaltNavigation::Models
