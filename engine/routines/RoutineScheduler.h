#pragma once
// Runs resumable routines frame by frame. Due times of timed waits sit in two min-heaps (game
// and real time), so sleeping routines cost nothing until they are due. Tasks live in a slot
// pool addressed by generation-checked handles; once warm, a frame allocates nothing.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/routines/Routine.h"

namespace Engine {

struct RoutineHandle {
    uint32_t Index = UINT32_MAX;
    uint32_t Generation = 0;
    [[nodiscard]] bool IsNone() const { return Index == UINT32_MAX; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs `routine` at once up to its first yield and keeps it until it ends or is stopped.
    // Returns the none handle when the routine ended during its first step. A nested routine
    // that throws is ended and its exception rethrown in its parent at the yield that waited
    // on it; an exception that leaves the outermost routine ends the task and is logged.
    RoutineHandle Start(Routine routine);
    // Stops a running routine; it takes no further step. Safe on ended or none handles,
    // and from inside the routine itself (it is then released after its step returns).
    void Stop(RoutineHandle handle);
    [[nodiscard]] bool IsRunning(RoutineHandle handle) const;
    [[nodiscard]] size_t RunningCount() const { return _running; }

    // Frame phases, called by the frame loop.
    void BeginFrame(uint64_t frame, double gameTime, double realTime);  // makes last frame's next-frame waits due
    void ResumeDue(double gameTime, double realTime);     // the routine phase, after the per-frame steps
    void ResumeEndOfFrame();                              // the end-of-frame phase
    void Clear();                                         // stops everything (shutdown, tests)

private:
    struct Task;
    struct TimedEntry {
        double Due;
        uint64_t Sequence;  // keeps equal due times in the order they were queued
        uint32_t Index;
        uint32_t Generation;
    };
    void ResumeTimers(std::vector<TimedEntry>& heap, double now);
    struct Ready {
        uint32_t Index;
        uint32_t Generation;
    };

    void Advance(uint32_t index);
    void Schedule(uint32_t index);
    void Release(uint32_t index);
    [[nodiscard]] bool Matches(uint32_t index, uint32_t generation) const;
    static void PushHeap(std::vector<TimedEntry>& heap, TimedEntry entry);
    static TimedEntry PopHeap(std::vector<TimedEntry>& heap);

    std::vector<Task> _tasks;
    std::vector<uint32_t> _freeSlots;
    std::vector<Ready> _nextFrame;       // queued this frame, due next frame
    std::vector<Ready> _dueThisFrame;    // swapped in at BeginFrame
    std::vector<Ready> _endOfFrame;
    std::vector<Ready> _endOfFrameWork;
    std::vector<Ready> _predicates;
    std::vector<Ready> _predicatesWork;
    std::vector<TimedEntry> _gameTimers;
    std::vector<TimedEntry> _realTimers;
    std::vector<TimedEntry> _deferredTimers;
    uint64_t _sequence = 0;
    uint64_t _frame = 0;
    double _gameTime = 0.0;
    double _realTime = 0.0;
    size_t _running = 0;
};

}  // namespace Engine
