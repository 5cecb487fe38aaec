/*
 * Takes a snapshot of process-wide figures into one flat record. Heap totals come from glibc's
 * allocator, object and frame counts from the engine, observer timings from the caller, and
 * resident memory from the Linux status text. Nothing is kept between calls, so each record stands
 * for the moment it was built.
 */
#include "game/diagnostics/resource_counters.hpp"

#include <charconv>
#include <malloc.h>

#include "engine/core/files.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene_tree.hpp"

namespace velkstra::game::resource_counters {
namespace {

// Returns the integer after the first line that starts with name. For "VmRSS:\t  1234 kB" the
// prefix and blanks are dropped and from_chars stops at the space before the unit, giving 1234. A
// matching line without a number ends the search with nullopt; later lines are not tried.
std::optional<std::int64_t> field(std::string_view text, std::string_view name) {
    std::size_t at = 0;
    while (at < text.size()) {
        // On a last line without a newline, find returns npos and min brings it back to the text's
        // size; at then passes the end and the loop stops.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, name.size()) != name) continue;
        line.remove_prefix(name.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        std::int64_t value = 0;
        const auto [ptr, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (error != std::errc() || ptr == line.data()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Resident> parse_status(std::string_view status_text) {
    const auto rss = field(status_text, "VmRSS:");
    const auto peak = field(status_text, "VmHWM:");
    if (!rss || !peak) return std::nullopt;
    return Resident{*rss, *peak};
}

Record read(const SceneTree* tree, std::uint64_t post_draws, const ObserverCounts& observer) {
    Record c = Record::object();
    const struct mallinfo2 heap = mallinfo2();
    c["static_bytes"] = static_cast<std::uint64_t>(heap.uordblks);
    // The heap's arena size: the most it has held from the system, so far.
    c["static_peak_bytes"] = static_cast<std::uint64_t>(heap.arena + heap.hblkhd);
    c["objects"] = static_cast<std::uint64_t>(Object::live_count());
    c["resources"] = 0;
    c["nodes"] = tree ? static_cast<std::uint64_t>(tree->node_count()) : 0;
    c["orphans"] = 0;
    c["video_bytes"] = 0;
    c["texture_bytes"] = 0;
    c["buffer_bytes"] = 0;
    c["draw_calls"] = 0;
    c["physics_active"] = 0;
    c["physics_pairs"] = 0;
    c["physics_ms"] = tree ? tree->last_physics_step_seconds() * 1000.0 : 0.0;
    c["process_frames"] = tree ? tree->process_frames() : 0;
    c["physics_frames"] = tree ? tree->physics_frames() : 0;
    c["post_draws"] = post_draws;
    c["node_observer_calls"] = observer.calls;
    c["node_observer_total_usec"] = observer.total_usec;
    c["node_observer_max_usec"] = observer.max_usec;
    const files::ReadResult status = files::read_file("/proc/self/status", 1u << 16);
    if (status.ok()) {
        // Both resident keys are written or neither is, because parse_status needs both values.
        if (const auto resident = parse_status(status.bytes)) {
            c["rss_kib"] = resident->rss_kib;
            c["rss_peak_kib"] = resident->peak_kib;
        }
    }
    return c;
}

}  // namespace velkstra::game::resource_counters
