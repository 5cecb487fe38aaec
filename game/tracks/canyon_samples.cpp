/*
 * Turns the canyon's JSON text into a checked Result in three layers: load picks the asset path
 * and keeps the outcome, read maps file errors to reasons, and parse validates the content. A
 * failure comes back as a fresh Result made by fail, so samples gathered before a bad row are
 * dropped. load keeps a failed Result too, so the file is not tried again until reset_cache.
 */
#include "game/tracks/canyon_samples.hpp"

#include <cmath>
#include <optional>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"

namespace velkstra::game::canyon_samples {

namespace {

Result fail(std::string reason) {
    Result r;
    r.reason = std::move(reason);
    return r;
}

// Gives nothing for a missing key, a boolean or a magnitude above limit; the limit itself passes,
// so 10000 accepts both -10000 and 10000.
std::optional<double> number(const Record& row, const char* key, double limit) {
    if (!row.is_object() || !row.contains(key)) return std::nullopt;
    const Record& v = row.at(key);
    if (v.is_boolean()) return std::nullopt;
    const auto d = records::as_number(v);
    if (!d || std::abs(*d) > limit) return std::nullopt;
    return d;
}

std::optional<Result> cached;

}  // namespace

Result parse(std::string_view text) {
    if (text.size() > MAX_BYTES) return fail("too_large");
    const auto parsed = records::parse_json(text, MAX_BYTES);
    if (!parsed || !parsed->is_object()) return fail("invalid_json");
    const Record& doc = *parsed;
    if (!doc.contains("samples") || !doc.at("samples").is_array()) return fail("missing_samples");
    const Record& rows = doc.at("samples");
    if (rows.size() < MIN_SAMPLES) return fail("too_few_samples");
    if (rows.size() > MAX_SAMPLES) return fail("too_many_samples");

    Result r;
    r.samples.reserve(rows.size());
    for (const Record& row : rows) {
        const auto x = number(row, "x_m", MAX_COORDINATE), y = number(row, "y_m", MAX_COORDINATE),
                   z = number(row, "z_m", MAX_COORDINATE), s = number(row, "s_m", 1e7);
        if (!x || !y || !z || !s) return fail("invalid_sample");
        // An equal station is refused as well, since two samples at one station would leave a
        // segment with no length to interpolate over.
        if (!r.samples.empty() && !(*s > r.samples.back().station)) return fail("stations_not_increasing");
        r.samples.push_back({*x, *y, *z, *s});
    }
    if (std::abs(r.samples.front().station) > 1e-6) return fail("stations_not_from_zero");
    r.samples.front().station = 0.0;
    const auto lap = number(doc, "length_m", 1e7);
    // The lap must end past the last sample, because the difference is the length of the closing
    // stretch back to the first.
    if (!lap || !(*lap > r.samples.back().station)) return fail("invalid_length");
    r.length = *lap;

    if (doc.contains("zones")) {
        if (!doc.at("zones").is_array()) return fail("invalid_zones");
        for (const Record& zone : doc.at("zones")) {
            const auto a = number(zone, "s_start_m", 1e7), b = number(zone, "s_end_m", 1e7),
                       lo = number(zone, "d_min_m", 1000.0), hi = number(zone, "d_max_m", 1000.0);
            if (!a || !b || !lo || !hi || !(*a < *b) || !(*lo < *hi)) return fail("invalid_zones");
        }
    }
    r.data = doc;
    // Readers of data then find an array to loop over even when the file names no zones.
    if (!r.data.contains("zones")) r.data["zones"] = Record::array();
    r.ok = true;
    return r;
}

Result read(const std::filesystem::path& path) {
    const files::ReadResult file = files::read_file(path, MAX_BYTES);
    if (file.status == files::ReadStatus::Absent) return fail("missing");
    if (file.status == files::ReadStatus::TooLarge) return fail("too_large");
    if (!file.ok()) return fail("unreadable");
    return parse(file.bytes);
}

const Result& load() {
    if (!cached) {
        const std::filesystem::path path = files::asset_path(ASSET);
        cached = read(path);
        if (!cached->ok)
            log::error("canyon route unavailable: " + path.string() + " (" + cached->reason + ")");
    }
    // The reference points into the cache, so it must not be held across reset_cache.
    return *cached;
}

void reset_cache() { cached.reset(); }

}  // namespace velkstra::game::canyon_samples
