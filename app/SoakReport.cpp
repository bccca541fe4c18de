#include "app/SoakReport.h"

#include <cstdio>
#include <fmt/format.h>
#include <system_error>
#include <unistd.h>

#include "engine/events/Subscription.h"
#include "engine/prefs/Preferences.h"
#include "game/loop/GameSession.h"
#include "sdk/routines/CoroutineController.h"

#if defined(__SANITIZE_ADDRESS__)
#define PARRY_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARRY_SOAK_ASAN 1
#endif
#endif

#if defined(PARRY_SOAK_ASAN)
// The sanitizer runtime's own count (declared here: g++ ships no header for it); the name is
// the runtime's.
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // NOLINT(bugprone-reserved-identifier)
#else
#include <malloc.h>
#endif

namespace App {

namespace {
// Resident set size from /proc/self/statm (0 where it cannot be read).
long ResidentKib() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Bytes the program holds on the heap now: the sanitizer's count in the sanitizer build (its
// allocator replaces malloc), the C library's otherwise.
size_t HeapBytes() {
#if defined(PARRY_SOAK_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__EMSCRIPTEN__)
    return mallinfo().uordblks;  // the browser's C library has only the older call
#else
    return mallinfo2().uordblks;
#endif
}

uintmax_t FileBytes(const std::filesystem::path& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}
}  // namespace

std::string SoakReportLine(Game::Scripts::Controllers::GameSession& session) {
    const Engine::TweenPoolStats pool = session.Tweens().PoolStats();
    const bool storeOpen = Engine::Preferences::IsOpen();
    const std::filesystem::path store = session.StorePath();
    return fmt::format(
        "soak levels={} rss_kib={} heap_bytes={} routines={} keyed_routines={} subscriptions={} tweens={} "
        "tween_slots={} objects={} prefs_keys={} prefs_bytes={}",
        session.Results().Levels, ResidentKib(), HeapBytes(), session.GetRuntime().Routines().RunningCount(),
        CobaltCoroutine::CoroutineController::Coroutines().size(), Engine::Detail::EventBase::HeldHandlers(),
        session.Tweens().ActiveCount(), pool.Slots + pool.SequenceItems, session.GetRuntime().GetScene().ObjectCount(),
        storeOpen ? Engine::Preferences::Instance().Count() : 0, FileBytes(store) + FileBytes(store.string() + "-wal"));
}

}  // namespace App
