/*
 * Derives a login identity for the active pilot and keeps that pilot's last confirmed XP record on
 * disk. A record passes all its field checks before the stored file is read, and the stored total
 * is compared before the write, so a refused record leaves the file untouched.
 */
#include "game/online/progression_bridge.hpp"

#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "game/account/device_identity.hpp"
#include "game/core/pilot_id.hpp"
#include "game/core/settings_writer.hpp"
#include "game/online/modes.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game::progression_bridge {
namespace {

constexpr double MAX_TOTAL = 1000000000.0;

// Works on the double value, so 12 and 12.0 both pass while 12.5, -1 and a boolean fail; a missing
// field arrives as null and fails too.
bool whole_in_range(const Record& v) {
    if (!v.is_number() || v.is_boolean()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && d >= 0 && d <= MAX_TOTAL && std::floor(d) == d;
}

}  // namespace

std::string path(std::string_view profile) {
    if (!pilot_id::names_pilot(profile)) return {};
    return pilot_id::file_name("global_progression_", profile, ".json");
}

std::string identity() {
    const auto device = device_identity::get_room_id();
    if (device.empty()) return {};
    return hash::sha256_hex(device + ":" + profiles::active());
}

bool store_confirmed(const Record& record, std::string_view profile, std::string_view mode) {
    if (!record.is_object() || !modes::accepts(record, mode)) return false;
    if (!profiles::listed(profile)) return false;
    const Record total = record.value("total", Record());
    const Record gain = record.value("gain", Record());
    // The range checks run first, so both reads are of numbers; a gain of 60 on a total of 50 is
    // refused.
    if (!whole_in_range(total) || !whole_in_range(gain) || gain.get<double>() > total.get<double>()) return false;
    const Record source = record.value("source", Record());
    const Record receipt = record.value("receipt", Record());
    if (source != Record("global") || !receipt.is_string() || receipt.get<std::string>().empty() ||
        receipt.get<std::string>().size() > 200)
        return false;
    const std::string name = path(profile);
    if (name.empty()) return false;
    // A stored total never goes down.
    const auto read = files::read_file(files::user_path(name), 64 * 1024);
    // A missing, unreadable or malformed file sets no lower bound, and the new record replaces it.
    if (read.ok()) {
        const auto stored = records::parse_json(read.bytes, 64 * 1024);
        if (stored && stored->is_object()) {
            const Record before = stored->value("total", Record(0));
            // An equal total passes, so a record sent again is simply rewritten.
            if (before.is_number() && before.get<double>() > total.get<double>()) return false;
        }
    }
    Record kept = record;
    kept["mode"] = std::string(mode);
    return ok(profiles::save_text(kept.dump(), name));
}

}  // namespace velkstra::game::progression_bridge
