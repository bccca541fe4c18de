#pragma once
// Memory for coroutine frames: routines start and end all the time (every duel starts a few), so
// their frames come from free lists per size class instead of the heap. A frame freed goes back
// to its list and serves the next routine of that size: a warm game starts routines without
// allocating. Main thread only, like every routine. Frames above MaxPooledBytes use the heap.

#include <cstddef>

namespace Engine::RoutineFrames {

inline constexpr std::size_t ClassBytes = 64;
inline constexpr std::size_t MaxPooledBytes = 4096;

void* Allocate(std::size_t bytes);
void Free(void* frame, std::size_t bytes) noexcept;

}  // namespace Engine::RoutineFrames
