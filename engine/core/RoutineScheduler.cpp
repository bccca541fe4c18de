#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/WallClock.h"

namespace Engine {

namespace {
// Accumulated frame times drift by a few ulps; a wait due "now" must not slip a frame.
constexpr double TimeEpsilon = 1e-9;

bool Later(const auto& a, const auto& b) { return a.Due != b.Due ? a.Due > b.Due : a.Sequence > b.Sequence; }
}  // namespace

struct RoutineScheduler::Task {
    Routine Root;
    std::vector<Routine> Nested;  // routines yielded by Root (innermost last)
    uint64_t QueuedFrame = 0;
    bool InStep = false;
    bool StopRequested = false;

    Routine& Top() { return Nested.empty() ? Root : Nested.back(); }
};

RoutineScheduler::RoutineScheduler() = default;
RoutineScheduler::~RoutineScheduler() { Clear(); }

size_t RoutineScheduler::RunningCount() const { return _tasks.Count(); }

RoutineHandle RoutineScheduler::Start(Routine routine) {
    if (!routine) return {};
    const RoutineHandle handle = _tasks.Add();
    Task& task = _tasks[handle.Index];
    task.Root = std::move(routine);
    task.InStep = false;
    task.StopRequested = false;
    Advance(handle);
    return IsRunning(handle) ? handle : RoutineHandle{};
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return _tasks.Contains(handle) && !_tasks[handle.Index].StopRequested;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!_tasks.Contains(handle)) return;
    Task& task = _tasks[handle.Index];
    if (task.InStep)
        task.StopRequested = true;  // released once its step returns
    else
        Release(handle);
}

void RoutineScheduler::Release(RoutineHandle handle) {
    if (!_tasks.Contains(handle)) return;
    Task& task = _tasks[handle.Index];
    // Move the frames out first: destroying them runs destructors that may start or stop
    // other routines, which can grow the pool (and reuse this very slot).
    Routine root = std::move(task.Root);
    std::vector<Routine> nested = std::move(task.Nested);
    task.Nested.clear();
    task.InStep = false;
    task.StopRequested = false;
    _tasks.RemoveAt(handle.Index);
    while (!nested.empty()) nested.pop_back();  // innermost first
}

void RoutineScheduler::Advance(RoutineHandle handle) {
    const uint32_t index = handle.Index;
    _tasks[index].InStep = true;
    std::exception_ptr nestedFailure;  // thrown in the parent at the yield that waited on the failed routine
    for (;;) {
        // No reference into _tasks is held across a step: the routine may start others, which
        // can grow (and move) the pool, so the step runs on the coroutine handle alone.
        const bool yielded = Routine::Resume(_tasks[index].Top().RawHandle(), std::exchange(nestedFailure, nullptr));
        Task& task = _tasks[index];
        if (task.StopRequested) {
            Release(handle);
            return;
        }
        if (!yielded) {
            std::exception_ptr failure = task.Top().Failure();
            if (task.Nested.empty()) {
                if (failure)
                    Log::Exception("Routine " + std::string(task.Top().Kind()) +
                                   " failed and was ended: " + DescribeFailure(failure));
                Release(handle);
                return;
            }
            // The parent resumes in the same frame; a failure goes with it. The ended frame is
            // moved out before it is destroyed, since its destructors may start routines.
            Routine ended = std::move(task.Nested.back());
            task.Nested.pop_back();
            nestedFailure = std::move(failure);
            continue;
        }
        Wait& wait = task.Top().Current();
        if (wait.Kind == WaitKind::Nested) {
            Routine inner = std::move(wait.Inner);
            if (inner) task.Nested.push_back(std::move(inner));
            continue;  // a nested routine takes its first step at once
        }
        task.InStep = false;
        Schedule(handle);
        return;
    }
}

void RoutineScheduler::Schedule(RoutineHandle handle) {
    Task& task = _tasks[handle.Index];
    task.QueuedFrame = _frame;
    const Wait& wait = task.Top().Current();
    switch (wait.Kind) {
        case WaitKind::NextFrame:
            _nextFrame.push_back(handle);
            break;
        case WaitKind::EndOfFrame:
            _endOfFrame.push_back(handle);
            break;
        case WaitKind::Seconds:
            PushHeap(_gameTimers, {_gameTime + wait.Duration, _sequence++, handle});
            break;
        case WaitKind::RealSeconds:
            PushHeap(_realTimers, {_realTime + wait.Duration, _sequence++, handle});
            break;
        case WaitKind::WallSeconds:
            PushHeap(_wallTimers, {WallClock::Now() + wait.Duration, _sequence++, handle});
            break;
        case WaitKind::Until:
            _predicates.push_back(handle);
            break;
        case WaitKind::Nested:
            break;  // handled in Advance
    }
}

void RoutineScheduler::BeginFrame(uint64_t frame, double gameTime, double realTime) {
    _frame = frame;
    _gameTime = gameTime;
    _realTime = realTime;
    _dueThisFrame.clear();
    std::swap(_dueThisFrame, _nextFrame);
}

void RoutineScheduler::ResumeDue(double gameTime, double realTime) {
    _gameTime = gameTime;
    _realTime = realTime;

    for (const RoutineHandle ready : _dueThisFrame)
        if (_tasks.Contains(ready)) Advance(ready);
    _dueThisFrame.clear();

    ResumeTimers(_gameTimers, gameTime);
    ResumeTimers(_realTimers, realTime);
    if (!_wallTimers.empty()) ResumeTimers(_wallTimers, WallClock::Now());

    _predicatesWork.clear();
    std::swap(_predicatesWork, _predicates);
    for (const RoutineHandle ready : _predicatesWork) {
        if (!_tasks.Contains(ready)) continue;
        Task& task = _tasks[ready.Index];
        if (task.QueuedFrame == _frame) {  // first test comes in the frame after the yield
            _predicates.push_back(ready);
            continue;
        }
        const std::function<bool()>& predicate = task.Top().Current().Predicate;
        if (!predicate || predicate()) {
            if (_tasks.Contains(ready)) Advance(ready);
        } else if (_tasks.Contains(ready)) {
            _predicates.push_back(ready);
        }
    }
    _predicatesWork.clear();
}

void RoutineScheduler::ResumeTimers(std::vector<TimedEntry>& heap, double now) {
    _deferredTimers.clear();
    while (!heap.empty() && heap.front().Due <= now + TimeEpsilon) {
        const TimedEntry entry = PopHeap(heap);
        if (!_tasks.Contains(entry.Handle)) continue;
        if (_tasks[entry.Handle.Index].QueuedFrame == _frame) {  // a wait never ends in the frame it began
            _deferredTimers.push_back(entry);
            continue;
        }
        Advance(entry.Handle);
    }
    for (const TimedEntry& entry : _deferredTimers) PushHeap(heap, entry);
}

void RoutineScheduler::ResumeEndOfFrame() {
    _endOfFrameWork.clear();
    std::swap(_endOfFrameWork, _endOfFrame);
    for (const RoutineHandle ready : _endOfFrameWork)
        if (_tasks.Contains(ready)) Advance(ready);
    _endOfFrameWork.clear();
}

void RoutineScheduler::Clear() {
    // By index and re-reading the count: releasing may start routines, which grows the pool.
    for (uint32_t i = 0; i < _tasks.SlotCount(); ++i)
        if (_tasks.IsLive(i)) Release(_tasks.IdAt(i));
    _nextFrame.clear();
    _dueThisFrame.clear();
    _endOfFrame.clear();
    _predicates.clear();
    _gameTimers.clear();
    _realTimers.clear();
    _wallTimers.clear();
}

void RoutineScheduler::PushHeap(std::vector<TimedEntry>& heap, TimedEntry entry) {
    heap.push_back(entry);
    std::push_heap(heap.begin(), heap.end(), [](const TimedEntry& a, const TimedEntry& b) { return Later(a, b); });
}

RoutineScheduler::TimedEntry RoutineScheduler::PopHeap(std::vector<TimedEntry>& heap) {
    std::pop_heap(heap.begin(), heap.end(), [](const TimedEntry& a, const TimedEntry& b) { return Later(a, b); });
    const TimedEntry entry = heap.back();
    heap.pop_back();
    return entry;
}

}  // namespace Engine
