#pragma once
// Counting heap allocations inside the sanitizer test build, through the sanitizer's malloc hook
// (the test binary cannot replace operator new: the sanitizer owns it). Header only.
//
//   #if PARRY_COUNTS_ALLOCATIONS
//   ASSERT_TRUE(TestHelpers::CanCountAllocations());
//   EXPECT_EQ(TestHelpers::AllocationsIn([&] { event.Raise(text); }), 0);
//   #endif

#if defined(__SANITIZE_ADDRESS__)
#define PARRY_COUNTS_ALLOCATIONS 1

#include <atomic>
#include <cstddef>
#include <string>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace TestHelpers {
namespace Detail {
inline std::atomic<bool> g_counting{false};
inline std::atomic<long> g_allocations{0};
inline void OnMalloc(const volatile void*, std::size_t) {
    if (g_counting) ++g_allocations;
}
inline void OnFree(const volatile void*) {}
}  // namespace Detail

// Allocations made while `body` runs.
template <class Body>
long AllocationsIn(Body&& body) {
    Detail::g_allocations = 0;
    Detail::g_counting = true;
    body();
    Detail::g_counting = false;
    return Detail::g_allocations.load();
}

// True once the hook is installed and sees an allocation: without that a zero proves nothing.
inline bool CanCountAllocations() {
    static const bool works = [] {
        if (__sanitizer_install_malloc_and_free_hooks(Detail::OnMalloc, Detail::OnFree) == 0) return false;
        return AllocationsIn([] {
                   const std::string probe(100, 'x');
                   static_cast<void>(probe.size());
               }) > 0;
    }();
    return works;
}

}  // namespace TestHelpers
#else
#define PARRY_COUNTS_ALLOCATIONS 0
#endif
