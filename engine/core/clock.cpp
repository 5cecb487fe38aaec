/*
 * Serves monotonic time and Unix time from the system clocks, or from one shared state while a
 * FakeClock has switched it on. The other readers are derived from monotonic_usec and unix_time,
 * so only those two test the switch.
 */
#include "engine/core/clock.hpp"

#include <chrono>

namespace velkstra::clock {
namespace {

struct FakeState {
    bool active = false;
    std::uint64_t usec = 0;
    double unix_now = 0.0;
};
FakeState fake;

}  // namespace

std::uint64_t monotonic_usec() {
    if (fake.active) return fake.usec;
    using namespace std::chrono;
    // Fixed at the first real reading, so real values count up from about zero.
    static const auto start = steady_clock::now();
    return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now() - start).count());
}

std::uint64_t monotonic_msec() { return monotonic_usec() / 1000; }

double monotonic_seconds() { return static_cast<double>(monotonic_usec()) / 1e6; }

double unix_time() {
    if (fake.active) return fake.unix_now;
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

std::int64_t unix_seconds() { return static_cast<std::int64_t>(unix_time()); }

FakeClock::FakeClock(std::uint64_t start_usec, double unix_start) {
    fake.active = true;
    fake.usec = start_usec;
    fake.unix_now = unix_start;
}

FakeClock::~FakeClock() { fake.active = false; }

void FakeClock::advance_seconds(double s) {
    if (s <= 0.0) return;
    // Adding 0.5 rounds to the nearest microsecond: 0.0000007 s becomes 1, not 0.
    fake.usec += static_cast<std::uint64_t>(s * 1e6 + 0.5);
    fake.unix_now += s;
}

void FakeClock::set_unix_time(double t) { fake.unix_now = t; }

}  // namespace velkstra::clock
