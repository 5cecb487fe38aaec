/*
 * Picks the tips that fit a search and hands them out one at a time in shuffled order. configure
 * filters the process-wide catalogue into eligible; next_tip refills bag from eligible when it
 * runs dry and pops the tip to show; advance adds up time and calls next_tip once the interval is
 * over. title and text read only current, so they follow whatever the last of these calls left
 * there.
 */
#include "game/online/tip_rotation.hpp"

#include <cmath>

#include "engine/core/files.hpp"
#include "game/services/remote_config.hpp"

namespace velkstra::game {
namespace {

constexpr std::uintmax_t MAX_CATALOGUE_BYTES = 1u << 20;

// One record shared by every TipRotation, built on first use. An empty object stands for "not
// loaded yet".
Record& stored_catalogue() {
    static Record value = Record::object();
    return value;
}

// Whole numbers of a list as integers, texts as they are, anything else dropped.
Record normalised(const Record& list, bool texts_allowed) {
    Record out = Record::array();
    for (const Record& v : list) {
        if (const auto n = records::as_integer(v)) out.push_back(*n);
        else if (texts_allowed && v.is_string()) out.push_back(v);
    }
    return out;
}

bool lists(const Record& list, const Record& value) {
    for (const Record& v : list)
        if (v == value) return true;
    return false;
}

bool matches(const Record& tip, std::string_view mode, const Record& track, int vehicle) {
    if (!tip.is_object() || !records::get_bool(tip, "enabled", true)) return false;
    // An empty modes list fits no mode, unlike tracks and vehicles below, where an empty list fits
    // all.
    if (!lists(records::get_list(tip, "modes"), Record(std::string(mode)))) return false;
    const Record tracks = records::get_list(tip, "tracks");
    if (!tracks.empty() && !lists(tracks, track)) return false;
    const Record vehicles = records::get_list(tip, "vehicles");
    // An unknown vehicle, -1, fits a tip with no vehicle list but not one that lists [2, 5].
    return vehicles.empty() || lists(vehicles, Record(vehicle));
}

std::vector<Record> candidates(const Record& catalogue, std::string_view mode, const Record& track, int vehicle) {
    std::vector<Record> out;
    for (const Record& tip : records::get_list(catalogue, "tips"))
        if (matches(tip, mode, track, vehicle)) out.push_back(tip);
    return out;
}

// A track as the catalogue stores it: a whole number as an integer, a text as it is.
Record track_key(const Record& track) {
    if (const auto n = records::as_integer(track)) return *n;
    // Any other kind becomes null, which equals no number or text, so a tip that lists tracks of
    // those kinds does not fit.
    return track.is_string() ? track : Record();
}

std::string bilingual(const Record& tip, std::string_view key, bool english) {
    return records::get_text(records::get_record(tip, key), english ? "en" : "fr");
}

}  // namespace

TipRotation::TipRotation() { random.randomize(); }

Record TipRotation::parse(std::string_view text) {
    const auto parsed = records::parse_json(text, MAX_CATALOGUE_BYTES);
    if (!parsed || !parsed->is_object() || !parsed->contains("tips") || !(*parsed)["tips"].is_array()) return Record::object();
    Record tips = Record::array();
    for (const Record& entry : (*parsed)["tips"]) {
        if (!entry.is_object() || records::get_text(entry, "id").empty()) continue;
        if (!entry.contains("modes") || !entry["modes"].is_array() || !entry.contains("tracks") ||
            !entry["tracks"].is_array() || !entry.contains("vehicles") || !entry["vehicles"].is_array())
            continue;
        Record tip = entry;
        tip["tracks"] = normalised(entry["tracks"], true);
        tip["vehicles"] = normalised(entry["vehicles"], false);
        tips.push_back(std::move(tip));
    }
    return Record{{"tips", std::move(tips)}};
}

const Record& TipRotation::catalogue() {
    Record& value = stored_catalogue();
    // A failed read or parse leaves {} and is tried again on the next call. {"tips": []} is not
    // empty as a record, so a catalogue whose entries were all dropped is not read again.
    if (value.empty()) {
        const auto read = files::read_file(files::asset_path(RESOURCE), MAX_CATALOGUE_BYTES);
        if (read.ok()) value = parse(read.bytes);
    }
    return value;
}

void TipRotation::set_catalogue(Record value) { stored_catalogue() = std::move(value); }

bool TipRotation::configure(std::string_view mode, const Record& track_in, int vehicle) {
    const Record& base = catalogue();
    const Record track = track_key(track_in);
    std::vector<Record> found = candidates(remote_config::tips(base), mode, track, vehicle);
    if (found.empty()) found = candidates(base, mode, track, vehicle);
    Record ids = Record::array();
    for (const Record& tip : found) ids.push_back(records::get_text(tip, "id"));
    // Revision 4 with tips a and b gives 4:["a","b"]. A new track or vehicle that selects the same
    // tips therefore leaves the rotation running, while a new revision restarts it and picks up
    // its interval. With no tips the key is still not empty, so the first call after reset gets
    // past the test below.
    const std::string key = std::to_string(remote_config::revision()) + ":" + records::to_json(ids);
    if (key == context_key) return false;
    context_key = key;
    interval_seconds = remote_config::interval_seconds();
    eligible = std::move(found);
    bag.clear();
    // Clearing current before the draw means the no-repeat rule does not reach across contexts.
    current = Record::object();
    next_tip();
    return true;
}

void TipRotation::reset() {
    // Without this, configuring the same context again would return false and leave no tip.
    context_key.clear();
    eligible.clear();
    bag.clear();
    current = Record::object();
    elapsed = 0.0;
}

const Record& TipRotation::next_tip() {
    elapsed = 0.0;
    if (eligible.empty()) {
        current = Record::object();
        return current;
    }
    if (bag.empty()) {
        bag = eligible;
        // Shuffles by swapping from the end down. eligible is not empty here, so size - 1 cannot
        // wrap; with one tip the loop does not run.
        for (std::size_t i = bag.size() - 1; i >= 1; --i) {
            const std::size_t j = static_cast<std::size_t>(random.index(static_cast<int>(i + 1)));
            std::swap(bag[i], bag[j]);
        }
        const std::string shown = records::get_text(current, "id");
        // Tips are taken from the back, so the back is the next one shown. After a, a bag of b, c,
        // a becomes a, c, b and b comes next. A lone tip simply repeats.
        if (bag.size() > 1 && !shown.empty() && records::get_text(bag.back(), "id") == shown) std::swap(bag.front(), bag.back());
    }
    current = bag.back();
    bag.pop_back();
    return current;
}

bool TipRotation::advance(double delta) {
    // A NaN or infinite delta would fail the "less than" test below and change the tip at once.
    if (!std::isfinite(delta) || delta <= 0.0 || eligible.empty()) return false;
    elapsed += delta;
    if (elapsed < interval_seconds) return false;
    // next_tip sets elapsed to zero, so time past the interval is not carried over: with 10
    // seconds, a step of 25 moves on by one tip.
    next_tip();
    return true;
}

std::string TipRotation::title(bool english) const { return bilingual(current, "title", english); }
std::string TipRotation::text(bool english) const { return bilingual(current, "text", english); }

}  // namespace velkstra::game
