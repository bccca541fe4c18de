// Child process of the allocation test: plays headless levels with the autoplay player under a
// counting operator new, and reports the allocations of every frame after the first level.
//
//   warm_frame_allocs DATA_DIR [FPS [TRACKER_URL]]
//
// With a tracker URL the SDK is wired in as the game binary does it (its HTTP client, device
// answers, connection monitor, progress, reports), talking to that tracker, so its per-frame
// work is counted too. The audio output mixes and queues the game's sounds in every frame.
//
// The game is warm once it has played four levels (recruits and bandits, by day and by night). Prints
// "frames=F allocating_frames=A allocations=N" for the frames of the next two levels that are
// played: from the frame after a level has started and the fade has uncovered it, to the
// level's end. What lies between two levels (the result panel, its reward, the fade, the panel
// changes and the load) is not counted. Then
// "worst frame=K allocations=N" when any frame allocated. Only C++ allocations (operator new) are counted: Bullet allocates through
// malloc when bodies meet in new pairs.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <memory>

#include "app/Sdk.h"
#include "engine/audio/AudioOutput.h"
#include "engine/net/HttpClient.h"
#include "game/autoplay/AutoplayPlayer.h"
#include "game/play/levels/LevelBehaviour.h"
#include "game/loop/CrossfadeBehaviour.h"
#include "game/loop/GameSession.h"
#include "game/loop/InGameController.h"

namespace {
std::atomic<long> g_allocations{0};
bool g_counting = false;
}  // namespace

void* operator new(std::size_t size) {
    if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {
// On a device the result panel and the fade take seconds of real time, in which the tracker
// answers what the level's end sent; here those frames take microseconds. So the answers are
// awaited before each frame that is not counted and handled there, between levels, as on a
// device; a request answered while a level is played is counted. At most 10 s per frame.
void AwaitTrackerAnswers() {
    Engine::HttpClient& http = Engine::HttpClient::Default();
    for (int i = 0; i < 1000 && http.InFlightCount() > 0; ++i) {
        http.WaitForActivity(10);
        http.Poll();
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: warm_frame_allocs DATA_DIR [FPS [TRACKER_URL]]\n");
        return 2;
    }
    const int fps = argc > 2 ? std::atoi(argv[2]) : 60;
    using Game::Scripts::Controllers::GameSession;
    constexpr int WarmAfterLevels = 4;
    GameSession session({argv[1], 7, WarmAfterLevels + 2});
    session.PlayWithAutoplay(1.0f);
    // The sound is mixed and queued in every frame, as in the game (on SDL's dummy driver).
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Engine::Audio::AudioOutput audio;
    session.GetRuntime().AddSystem(audio);
    std::string error;
    std::unique_ptr<App::SdkWiring> sdk;
    if (argc > 3) {
        App::SdkConfig config;
        if (!App::LoadSdkConfig(config, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        sdk = std::make_unique<App::SdkWiring>(session, config, argv[3]);
    }
    if (!session.Start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const float dt = 1.0f / static_cast<float>(fps);
    long frames = 0, allocatingFrames = 0, total = 0, worst = 0, worstFrame = -1;
    int levelsSeen = 0;
    int sinceLoad = 0;
    std::string levelName = session.CurrentLevelName();
    // Between a level's end and the next level's start.
    bool between = true;
    using Game::Scripts::Controllers::InGameController;
    using Game::Scripts::Controllers::LevelBehaviour;
    Engine::Subscription started = InGameController::GameStarted.Subscribe([&] { between = false; });
    Engine::Subscription completed = LevelBehaviour::Completed.Subscribe([&](bool) { between = true; });
    for (long frame = 0; frame < 1200L * fps && !session.Done(); ++frame) {
        using Game::Scripts::Behaviours::CrossfadeBehaviour;
        const CrossfadeBehaviour* fade = CrossfadeBehaviour::Instance();
        const bool fading = fade && fade->GetGameObject().ActiveSelf();
        const bool warm = levelsSeen >= WarmAfterLevels && sinceLoad > 1 && !between && !fading;
        if (sdk && !warm) AwaitTrackerAnswers();
        g_allocations = 0;
        g_counting = warm;
        session.Frame(dt);
        g_counting = false;
        const long n = g_allocations;
        // A frame that loaded the next level is a level load, not a warm frame.
        const bool loaded =
            between || fading || session.CurrentLevelName() != levelName || session.Results().Levels != levelsSeen;
        if (loaded) {
            levelName = session.CurrentLevelName();
            levelsSeen = session.Results().Levels;
            sinceLoad = 0;
            continue;
        }
        ++sinceLoad;
        if (!warm) continue;
        ++frames;
        total += n;
        if (n > 0) ++allocatingFrames;
        if (n > worst) {
            worst = n;
            worstFrame = frame;
        }
    }
    std::printf("frames=%ld allocating_frames=%ld allocations=%ld\n", frames, allocatingFrames, total);
    if (worst > 0) std::printf("worst frame=%ld allocations=%ld\n", worstFrame, worst);
    return 0;
}
