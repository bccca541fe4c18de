#pragma once
// Wall-clock time of each frame of a headless run (--frame-stats): only the frame's own work,
// not the pacing wait before it, so a frame that waited on the network would show here. Kept in
// a fixed histogram made once, so recording a frame allocates nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace App {

class FrameStats {
public:
    FrameStats();
    void Record(double seconds);
    [[nodiscard]] uint64_t Frames() const { return _frames; }
    [[nodiscard]] double MaxMs() const { return _maxMs; }
    [[nodiscard]] double MeanMs() const { return _frames ? _totalMs / static_cast<double>(_frames) : 0.0; }
    // The smallest bucket edge at or above `fraction` of the frames (0.99: the 99th percentile),
    // to within BucketMs; frames over the last bucket count as the slowest frame.
    [[nodiscard]] double PercentileMs(double fraction) const;
    // "frame_stats frames=N mean_ms=M p50_ms=A p99_ms=B max_ms=C"
    [[nodiscard]] std::string Line() const;

    static constexpr double BucketMs = 0.05;
    static constexpr size_t Buckets = 40000;  // 2 s; longer frames land in the last one

private:
    std::vector<uint32_t> _counts;
    uint64_t _frames = 0;
    double _totalMs = 0.0;
    double _maxMs = 0.0;
};

}  // namespace App
