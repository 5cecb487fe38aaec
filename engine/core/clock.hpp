// Clocks: monotonic time for time-outs and cadences, Unix time for stamps. Tests install a
// FakeClock so time-outs run without waiting.
#pragma once

#include <cstdint>

namespace velkstra::clock {

std::uint64_t monotonic_usec();
std::uint64_t monotonic_msec();
double monotonic_seconds();
// Seconds since the Unix epoch (UTC).
double unix_time();
std::int64_t unix_seconds();

// While alive, replaces both clocks with values the test advances.
class FakeClock {
public:
    explicit FakeClock(std::uint64_t start_usec = 1'000'000, double unix_start = 1'767'225'600.0);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void advance_seconds(double s);
    void advance_msec(std::uint64_t ms) { advance_seconds(static_cast<double>(ms) / 1000.0); }
    void set_unix_time(double t);
};

}  // namespace velkstra::clock
