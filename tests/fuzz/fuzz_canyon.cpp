// The canyon loader on any bytes: it accepts a whole, checked file or refuses with a reason.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.hpp"
#include "game/tracks/canyon_samples.hpp"

using namespace velkstra::game;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (velkstra::log::set_quiet(true), true);
    (void)quiet;
    const auto result = canyon_samples::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!result.ok) {
        if (result.reason.empty()) std::abort();
        return 0;
    }
    if (result.samples.size() < canyon_samples::MIN_SAMPLES) std::abort();
    for (const auto& s : result.samples)
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z) || !std::isfinite(s.station)) std::abort();
    return 0;
}
