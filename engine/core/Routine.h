#pragma once
// Resumable routines on C++20 coroutines. A routine is a generator of wait instructions:
//
//   Engine::Routine Blink(Light& light) {
//       for (;;) {
//           light.Toggle();
//           co_yield Engine::Wait::Seconds(0.5f);   // game time, follows the time scale
//       }
//   }
//
// The scheduler (RoutineScheduler) advances a routine, reads the instruction it yielded and
// resumes it when that wait is over. A routine may also be advanced by hand with MoveNext(),
// which is how a wrapper routine forwards the waits of the routine it wraps.
//
// A nested routine that fails (throws) hands its exception to the routine that yielded it:
// the exception is rethrown at that `co_yield`, so the parent may catch it and go on, or fail
// in turn, up to the outermost routine.

#include "engine/core/RoutineFrames.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Coroutine.h"
#include "engine/core/SourceLocation.h"

namespace Engine {

class Routine;

// The message of a stored exception ("unknown error" for one that is not a std::exception).
inline std::string DescribeFailure(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {}
    return "unknown error";
}

enum class WaitKind : unsigned char {
    NextFrame,  // resume in the next frame's routine phase
    EndOfFrame,  // resume at the end of this frame, after every step
    Seconds,  // resume after N seconds of game time (time scale applies)
    RealSeconds,  // resume after N seconds of real (unscaled) time
    WallSeconds,  // resume after N seconds of the wall clock (outside-world waits; never simulated)
    Until,  // resume in the first frame whose test of the predicate holds (tested once per frame)
    Nested,  // run another routine to its end, then resume
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _handle(h) {}
    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Destroy();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    // Runs the routine up to its next yield. False when it has ended (or there is none).
    // An exception thrown by the routine ends it and is kept in Failure().
    bool MoveNext();
    // As MoveNext, but `failure` (when set) is rethrown inside the routine at the yield it is
    // suspended on: how a nested routine's failure reaches a routine advanced by hand. Only
    // for a routine that has yielded at least once.
    bool MoveNext(std::exception_ptr failure);
    [[nodiscard]] bool Done() const { return !_handle || _handle.done(); }
    // The coroutine itself; stays valid when this Routine object is moved.
    [[nodiscard]] Handle RawHandle() const { return _handle; }
    // Resumes `handle` up to its next yield; false when it has ended. Unlike MoveNext, it does
    // not touch the Routine object afterwards, so the object may move during the step.
    // A set `failure` is rethrown at the yield the routine is suspended on (see MoveNext).
    static bool Resume(Handle handle, std::exception_ptr failure = nullptr);
    explicit operator bool() const { return static_cast<bool>(_handle); }

    // The instruction the routine yielded last (valid after MoveNext() returned true).
    [[nodiscard]] struct Wait& Current();
    // The signature of the function that defines the routine, as the compiler spells it (for
    // messages); empty for no routine. Two lambdas of one function share it: use Definition()
    // as well to tell routine definitions apart.
    [[nodiscard]] std::string_view Kind() const;
    // Where the routine's function is defined (the compiler's position for its body; GCC gives
    // the closing brace). Equal for every routine made by one definition, distinct across
    // definitions; line 0 and empty names for no routine.
    [[nodiscard]] SourceLocation Definition() const;
    [[nodiscard]] std::exception_ptr Failure() const;

private:
    void Destroy() {
        if (_handle) _handle.destroy();
        _handle = {};
    }
    Handle _handle{};
};

struct Wait {
    WaitKind Kind = WaitKind::NextFrame;
    float Duration = 0.0f;
    std::function<bool()> Predicate;
    Routine Inner;

    static Wait NextFrame() { return {}; }
    static Wait EndOfFrame() { return Wait{WaitKind::EndOfFrame, 0.0f, {}, {}}; }
    static Wait Seconds(float seconds) { return Wait{WaitKind::Seconds, seconds, {}, {}}; }
    static Wait RealSeconds(float seconds) { return Wait{WaitKind::RealSeconds, seconds, {}, {}}; }
    static Wait WallSeconds(float seconds) { return Wait{WaitKind::WallSeconds, seconds, {}, {}}; }
    static Wait Until(std::function<bool()> predicate) { return Wait{WaitKind::Until, 0.0f, std::move(predicate), {}}; }
    static Wait For(Routine routine) { return Wait{WaitKind::Nested, 0.0f, {}, std::move(routine)}; }
};

struct Routine::promise_type {
    // The default argument is evaluated where the coroutine is defined, which gives each
    // routine definition its own identity without any registration.
    explicit promise_type(SourceLocation where = SourceLocation::current()) : Where(where) {}

    // Every yield resumes here; a failure handed in by Resume is thrown from this point.
    struct ResumePoint {
        promise_type& Promise;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const {
            if (Promise.ResumeFailure) std::rethrow_exception(std::exchange(Promise.ResumeFailure, nullptr));
        }
    };

    // Frames come from the routine frame pool (RoutineFrames.h).
    static void* operator new(std::size_t bytes) { return RoutineFrames::Allocate(bytes); }
    static void operator delete(void* frame, std::size_t bytes) noexcept { RoutineFrames::Free(frame, bytes); }

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    ResumePoint yield_value(Wait wait) noexcept {
        Current = std::move(wait);
        return {*this};
    }
    ResumePoint yield_value(Routine&& inner) noexcept {
        Current = Wait::For(std::move(inner));
        return {*this};
    }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { Error = std::current_exception(); }

    Wait Current;
    SourceLocation Where;
    std::exception_ptr Error;
    std::exception_ptr ResumeFailure;  // rethrown at the next resumption
};

inline bool Routine::Resume(Handle handle, std::exception_ptr failure) {
    if (!handle || handle.done()) return false;
    handle.promise().ResumeFailure = std::move(failure);
    handle.resume();
    return !handle.done();
}

inline bool Routine::MoveNext() { return Resume(_handle); }
inline bool Routine::MoveNext(std::exception_ptr failure) { return Resume(_handle, std::move(failure)); }

inline Wait& Routine::Current() { return _handle.promise().Current; }
inline std::string_view Routine::Kind() const {
    return _handle ? std::string_view(_handle.promise().Where.function_name()) : std::string_view{};
}
inline SourceLocation Routine::Definition() const { return _handle ? _handle.promise().Where : SourceLocation{}; }
inline std::exception_ptr Routine::Failure() const { return _handle ? _handle.promise().Error : nullptr; }

}  // namespace Engine
