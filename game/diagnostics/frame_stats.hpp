// FrameStats: a fixed-resolution histogram of frame intervals, one per game situation of a
// performance capture. 4001 bins of 0.25 ms: bin i holds the intervals in ((i-1)·0.25, i·0.25]
// ms, bin 4000 holds (999.75, 1000] ms and every longer interval, which is also counted as over
// the histogram's limit. The bins are allocated once; adding is a constant-time increment.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {

class FrameStats {
public:
    static constexpr int BINS = 4001;
    static constexpr double RESOLUTION_MS = 0.25;
    static constexpr double LIMIT_MS = 1000.0;

    FrameStats();

    // Ignores an interval that is not finite or not above 0.
    void add(double ms);
    // Upper bound in ms of the bin holding the fraction `f` of the intervals; none without
    // intervals, or when that bin is the last one and some interval exceeded the limit.
    std::optional<double> percentile(double f) const;
    // `frames`, `mean_ms`, `effective_fps`, `p50_ms_upper`, `p95_ms_upper`, `p99_ms_upper`,
    // `max_ms`, `frames_above_50ms`, `frames_above_100ms`, `percentile_resolution_ms`,
    // `frames_above_histogram_limit` (null where a figure is missing).
    Record report() const;

    std::uint64_t count() const { return count_; }
    std::uint32_t bin(int index) const { return bins_[static_cast<std::size_t>(index)]; }

private:
    std::vector<std::uint32_t> bins_;
    std::uint64_t count_ = 0;
    double total_ms_ = 0.0;
    double max_ms_ = 0.0;
    std::uint64_t above_50_ = 0;
    std::uint64_t above_100_ = 0;
    std::uint64_t above_limit_ = 0;
};

}  // namespace velkstra::game
