/*
 * Recycles blocks through one linked list per size class, pushing and popping at the head, so the
 * block freed last is reused first.
 */
#include "engine/core/RoutineFrames.h"

#include <new>

namespace Engine::RoutineFrames {

namespace {
struct FreeFrame {
    FreeFrame* Next;
};
constexpr std::size_t ClassCount = MaxPooledBytes / ClassBytes;
FreeFrame* s_free[ClassCount] = {};

// 1 to 64 bytes give 0, 65 gives 1, 4096 gives 63; 0 would wrap to a huge index.
std::size_t ClassOf(std::size_t bytes) { return (bytes + ClassBytes - 1) / ClassBytes - 1; }
}  // namespace

void* Allocate(std::size_t bytes) {
    if (bytes == 0 || bytes > MaxPooledBytes) return ::operator new(bytes);
    const std::size_t index = ClassOf(bytes);
    if (FreeFrame* frame = s_free[index]) {
        s_free[index] = frame->Next;
        return frame;
    }
    // Full class size, since the block may later serve a larger frame of its class.
    return ::operator new((index + 1) * ClassBytes);
}

void Free(void* frame, std::size_t bytes) noexcept {
    if (!frame) return;
    if (bytes == 0 || bytes > MaxPooledBytes) {
        ::operator delete(frame);
        return;
    }
    // The link is stored in the freed block itself, so listing it allocates nothing.
    auto* node = static_cast<FreeFrame*>(frame);
    const std::size_t index = ClassOf(bytes);
    node->Next = s_free[index];
    s_free[index] = node;
}

}  // namespace Engine::RoutineFrames
