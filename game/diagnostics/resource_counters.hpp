// The resource counters a crash-trace record carries: memory, objects, nodes, rendering and
// physics figures, frames. A counter this platform cannot supply reads 0; the two resident-memory
// counters come from "/proc/self/status" and are left out where that file cannot be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra {
class SceneTree;
}

namespace velkstra::game::resource_counters {

struct ObserverCounts {
    std::uint64_t calls = 0;
    std::uint64_t total_usec = 0;
    std::uint64_t max_usec = 0;
};

struct Resident {
    std::int64_t rss_kib = 0;
    std::int64_t peak_kib = 0;
};

// The integers behind "VmRSS:" and "VmHWM:" of a process status text; nullopt when either is
// missing.
std::optional<Resident> parse_status(std::string_view status_text);

// The counters now. `tree` may be null (frame counts then read 0).
Record read(const SceneTree* tree, std::uint64_t post_draws, const ObserverCounts& observer);

}  // namespace velkstra::game::resource_counters
