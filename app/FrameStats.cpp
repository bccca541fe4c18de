/*
 * Sorts frame times into fixed buckets beside a running total and maximum, and finds percentiles
 * by adding up the buckets from the shortest.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace App {

FrameStats::FrameStats() : _counts(Buckets, 0) {}

void FrameStats::Record(double seconds) {
    const double ms = std::max(0.0, seconds * 1000.0);
    // 2.03 ms goes to bucket 40. The limit is applied before the cast, which is undefined for a
    // double beyond size_t.
    const auto bucket = static_cast<size_t>(std::min(ms / BucketMs, static_cast<double>(Buckets - 1)));
    ++_counts[bucket];
    ++_frames;
    _totalMs += ms;
    _maxMs = std::max(_maxMs, ms);
}

double FrameStats::PercentileMs(double fraction) const {
    if (_frames == 0) return 0.0;
    const auto wanted = static_cast<uint64_t>(std::ceil(fraction * static_cast<double>(_frames)));
    uint64_t seen = 0;
    for (size_t i = 0; i + 1 < Buckets; ++i) {
        seen += _counts[i];
        // A lone 2.03 ms frame has the edge 2.05, so the maximum caps it.
        if (seen >= wanted) return std::min(_maxMs, static_cast<double>(i + 1) * BucketMs);
    }
    return _maxMs;
}

std::string FrameStats::Line() const {
    return fmt::format("frame_stats frames={} mean_ms={:.3f} p50_ms={:.3f} p99_ms={:.3f} max_ms={:.3f}", _frames,
                       MeanMs(), PercentileMs(0.5), PercentileMs(0.99), MaxMs());
}

}  // namespace App
