/*
 * Summarises frame intervals without storing them: add sorts each accepted interval into a bin and
 * updates the running totals, percentile walks the bins from the shortest upwards, and report
 * combines both into one record.
 */
#include "game/diagnostics/frame_stats.hpp"

#include <cmath>

namespace velkstra::game {
namespace {

Record number_or_null(std::optional<double> value) { return value ? Record(*value) : Record(); }

}  // namespace

FrameStats::FrameStats() : bins_(BINS, 0) {}

void FrameStats::add(double ms) {
    if (!std::isfinite(ms) || ms <= 0.0) return;
    ++count_;
    total_ms_ += ms;
    if (ms > max_ms_) max_ms_ = ms;
    if (ms > 50.0) ++above_50_;
    if (ms > 100.0) ++above_100_;
    // Rounding up makes the bin's index its upper bound: 16.6 ms gives 66.4, so bin 67, reported
    // as 16.75 ms. The index stays a double until it is known to be in range, so a huge interval
    // never reaches the integer cast.
    const double index = std::ceil(ms / RESOLUTION_MS);
    if (index >= BINS) {
        ++above_limit_;
        ++bins_[BINS - 1];
    } else {
        ++bins_[static_cast<std::size_t>(index)];
    }
}

std::optional<double> FrameStats::percentile(double f) const {
    if (count_ == 0) return std::nullopt;
    // With 10 intervals and f = 0.95 the rank is 9.5 rounded up, so the tenth shortest decides.
    const double rank = std::ceil(static_cast<double>(count_) * f);
    std::uint64_t sum = 0;
    for (int i = 0; i < BINS; ++i) {
        sum += bins_[static_cast<std::size_t>(i)];
        if (static_cast<double>(sum) >= rank) {
            if (i == BINS - 1 && above_limit_ > 0) return std::nullopt;
            return i * RESOLUTION_MS;
        }
    }
    return std::nullopt;
}

Record FrameStats::report() const {
    Record r = Record::object();
    r["frames"] = count_;
    r["mean_ms"] = count_ > 0 ? Record(total_ms_ / static_cast<double>(count_)) : Record();
    // Frames over total time, not an average of per-frame rates: 10 ms and 30 ms give 50.
    r["effective_fps"] = total_ms_ > 0.0 ? Record(static_cast<double>(count_) * 1000.0 / total_ms_) : Record();
    r["p50_ms_upper"] = number_or_null(percentile(0.50));
    r["p95_ms_upper"] = number_or_null(percentile(0.95));
    r["p99_ms_upper"] = number_or_null(percentile(0.99));
    r["max_ms"] = max_ms_;
    r["frames_above_50ms"] = above_50_;
    r["frames_above_100ms"] = above_100_;
    r["percentile_resolution_ms"] = RESOLUTION_MS;
    r["frames_above_histogram_limit"] = above_limit_;
    return r;
}

}  // namespace velkstra::game
