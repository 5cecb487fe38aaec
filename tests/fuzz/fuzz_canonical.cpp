// The canonical writer's round trip: for any value the reader accepts, its canonical text parses
// back to a value with the same canonical text (and so the same hash).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/record.hpp"

using namespace velkstra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = records::parse_json(text);
    if (!parsed) return 0;
    const std::string canonical = records::canonical_json(*parsed);
    const auto again = records::parse_json(canonical, 64u << 20);
    if (!again) std::abort();
    if (records::canonical_json(*again) != canonical) std::abort();
    if (records::canonical_sha256(*again) != records::canonical_sha256(*parsed)) std::abort();
    const auto compact = records::parse_json(records::to_json(*parsed), 64u << 20);
    if (!compact || records::canonical_json(*compact) != canonical) std::abort();
    return 0;
}
