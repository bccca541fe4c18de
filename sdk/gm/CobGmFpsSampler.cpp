/*
 * Collects instantaneous frame rates in a coroutine and passes their trimmed average to a
 * callback. TakeSample empties the sample vector and starts the routine, which waits one interval,
 * reads the last frame's length and repeats until enough samples are in. Sampler and routine share
 * the vector, so Snapshots shows progress while sampling runs.
 */
#include "sdk/gm/CobGmFpsSampler.h"

#include <utility>

#include "engine/core/Time.h"
#include "sdk/routines/CoroutineController.h"

namespace CobaltGM {

CobGmFpsSampler::CobGmFpsSampler() : _snapshots(std::make_shared<std::vector<float>>()) {}

const CobaltLog::CobLog& CobGmFpsSampler::Log() {
    static const CobaltLog::CobLog log("CobGmFpsSampler", CobaltLog::DebugLevels::Info);
    return log;
}

void CobGmFpsSampler::TakeSample(int sampleCount, int sampleRate, std::function<void(float)> onComplete) {
    _snapshots->clear();
    CobaltCoroutine::CoroutineController::StartCoroutine(
        SampleRoutine(_snapshots, sampleCount, sampleRate, std::move(onComplete)));
}

Engine::Routine CobGmFpsSampler::SampleRoutine(std::shared_ptr<std::vector<float>> snapshots, int sampleCount,
                                               int sampleRate, std::function<void(float)> onComplete) {
    // A rate of 15 waits about 0.067 s between samples; zero or less waits zero seconds.
    const float interval = sampleRate > 0 ? 1.0f / static_cast<float>(sampleRate) : 0.0f;
    snapshots->reserve(static_cast<std::size_t>(sampleCount > 0 ? sampleCount : 0));
    while (static_cast<int>(snapshots->size()) < sampleCount) {
        co_yield Engine::Wait::RealSeconds(interval);
        const float frame = Engine::Time::UnscaledDeltaTime();
        // A frame of no length has no rate; it would turn the average into infinity.
        if (frame > 0.0f) snapshots->push_back(1.0f / frame);
    }
    // Samples 60, 60, 60 and 20 have mean 50 and deviation about 17.3, so 20 is dropped and the
    // average is 60.
    const std::vector<float> kept = SkipOutliers(*snapshots, 1.0, [](float fps) { return fps; });
    double sum = 0.0;
    for (const float fps : kept) sum += fps;
    const float average = kept.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(kept.size()));
    if (onComplete) onComplete(average);
}

}  // namespace CobaltGM
