#pragma once
// Runs resumable routines frame by frame. Due times of timed waits sit in three min-heaps (game,
// real and wall-clock time), so sleeping routines cost nothing until they are due. Tasks live in a slot
// pool (SlotPool.h) addressed by generation-checked handles; once warm, a frame allocates nothing.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/containers/SlotPool.h"
#include "engine/core/Routine.h"

namespace Engine {

// A started routine. The default handle is none; the handle of an ended or stopped routine stays
// inert (IsRunning false, Stop does nothing), also once its slot runs another routine.
using RoutineHandle = SlotId<struct RoutineTag>;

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
    [[nodiscard]] size_t RunningCount() const;

    // Frame phases, called by the frame loop.
    void BeginFrame(uint64_t frame, double gameTime, double realTime);  // makes last frame's next-frame waits due
    void ResumeDue(double gameTime, double realTime);  // the routine phase, after the per-frame steps
    void ResumeEndOfFrame();  // the end-of-frame phase
    void Clear();  // stops everything (shutdown, tests)

private:
    struct Task;
    struct TimedEntry {
        double Due;
        uint64_t Sequence;  // keeps equal due times in the order they were queued
        RoutineHandle Handle;
    };
    void ResumeTimers(std::vector<TimedEntry>& heap, double now);

    void Advance(RoutineHandle handle);
    void Schedule(RoutineHandle handle);
    void Release(RoutineHandle handle);
    static void PushHeap(std::vector<TimedEntry>& heap, TimedEntry entry);
    static TimedEntry PopHeap(std::vector<TimedEntry>& heap);

    SlotPool<Task, RoutineHandle> _tasks;  // Task is defined in the .cpp, like every use of the pool
    // Ready lists hold handles: a routine stopped after it was queued is skipped as stale.
    std::vector<RoutineHandle> _nextFrame;  // queued this frame, due next frame
    std::vector<RoutineHandle> _dueThisFrame;  // swapped in at BeginFrame
    std::vector<RoutineHandle> _endOfFrame;
    std::vector<RoutineHandle> _endOfFrameWork;
    std::vector<RoutineHandle> _predicates;
    std::vector<RoutineHandle> _predicatesWork;
    std::vector<TimedEntry> _gameTimers;
    std::vector<TimedEntry> _realTimers;
    std::vector<TimedEntry> _wallTimers;  // due times on the WallClock
    std::vector<TimedEntry> _deferredTimers;
    uint64_t _sequence = 0;
    uint64_t _frame = 0;
    double _gameTime = 0.0;
    double _realTime = 0.0;
};

}  // namespace Engine
