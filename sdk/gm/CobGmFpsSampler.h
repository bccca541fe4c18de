#pragma once
// Measures the frame rate: a number of instantaneous rates (1 / the last frame's real length),
// taken at a fixed rate in real time, outliers beyond one standard deviation dropped, averaged.
//
//   sampler.TakeSample(30, 15, [](float averageFps) { ... });   // 30 samples over 2 s
//
// The sampling runs as a routine on the shared worker under the key of its routine, so a second
// TakeSample while one runs is refused by the routine runner (its callback never runs); it still
// clears what the running one has collected, which then counts again from zero. Time scale has
// no effect. Main thread only.

#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Routine.h"
#include "sdk/log/CobLog.h"

namespace CobaltGM {

class CobGmFpsSampler {
public:
    CobGmFpsSampler();

    // `onComplete` gets the average of the samples that are not outliers.
    void TakeSample(int sampleCount, int sampleRate, std::function<void(float averageFps)> onComplete);

    // The samples of the current (or last) sampling, in the order they were taken.
    [[nodiscard]] const std::vector<float>& Snapshots() const { return *_snapshots; }

    // Population standard deviation of selector(item); 0 for an empty sequence.
    template <class Range, class Selector>
    static double StandardDeviation(const Range& items, Selector selector) {
        std::size_t count = 0;
        double sum = 0.0;
        for (const auto& item : items) {
            sum += static_cast<double>(selector(item));
            ++count;
        }
        if (count == 0) return 0.0;
        const double mean = sum / static_cast<double>(count);
        double squares = 0.0;
        for (const auto& item : items) {
            const double d = static_cast<double>(selector(item)) - mean;
            squares += d * d;
        }
        return std::sqrt(squares / static_cast<double>(count));
    }

    // The items, in order, whose selector(item) lies within k standard deviations of the mean
    // (inclusive). With k >= 1 at least one item of a non-empty sequence remains.
    template <class Range, class Selector>
    static auto SkipOutliers(const Range& items, double k, Selector selector) {
        using Item = std::decay_t<decltype(*std::begin(items))>;
        std::vector<Item> kept;
        std::size_t count = 0;
        double sum = 0.0;
        for (const auto& item : items) {
            sum += static_cast<double>(selector(item));
            ++count;
        }
        if (count == 0) return kept;
        const double mean = sum / static_cast<double>(count);
        const double limit = k * StandardDeviation(items, selector);
        kept.reserve(count);
        for (const auto& item : items)
            if (std::abs(static_cast<double>(selector(item)) - mean) <= limit) kept.push_back(item);
        return kept;
    }

    static const CobaltLog::CobLog& Log();

private:
    // The samples live apart from the sampler so that a sampling outliving it stays harmless.
    static Engine::Routine SampleRoutine(std::shared_ptr<std::vector<float>> snapshots, int sampleCount, int sampleRate,
                                         std::function<void(float)> onComplete);

    std::shared_ptr<std::vector<float>> _snapshots;
};

}  // namespace CobaltGM
