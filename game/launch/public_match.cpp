/*
 * Turns a public search's "local" reply into a match against bots, and keeps the note that lets
 * the search reopen afterwards. Both launches check the reply, store the note in the tree's
 * LaunchContext, then start the match, and they clear the note if the start fails. For the "king"
 * mode, finish_local_king changes the note from local to resume, and resume then uses that flag up
 * by opening the online page. Other functions read the note through context, which hides it when
 * it belongs to another pilot.
 */
#include "game/launch/public_match.hpp"

#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/launch/launch_error.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game::public_match {

namespace cfg = coliseum_config;

namespace {

constexpr int KING_CARS = 6;
constexpr int COLISEUM_CARS = 10;

bool known_mode(std::string_view mode) { return mode == "king" || mode == "coliseum"; }

// A whole number equal to `expected` (an integer, or a real with no fraction).
bool is(const Record& options, const char* key, std::int64_t expected) {
    if (!options.contains(key)) return false;
    const auto v = records::as_integer(options[key]);
    return v && *v == expected;
}

}  // namespace

// "participants" stays 6 even for "coliseum", whose 10 cars go in "count"; valid_fallback expects
// the same pair back.
Record options(std::string_view mode) {
    Record out{{"mode", std::string(mode)},
               {"participants", KING_CARS},
               {"difficulty", 1},
               {"duration", 90},
               {"rounds", 2},
               {"bot_version", 1},
               {"public_version", 1}};
    if (mode == "king") {
        out["track"] = 0;
    } else {
        out["track"] = "earth";
    }
    if (mode == "coliseum") out["count"] = COLISEUM_CARS;
    return out;
}

std::optional<PublicMatchReturn> context(const SceneTree& tree) {
    const LaunchContext* launch = find_launch_context(tree);
    if (!launch || !launch->public_match) return std::nullopt;
    const PublicMatchReturn& stored = *launch->public_match;
    // An empty id is refused outright, so a note stored while no pilot was active does not match a
    // later moment without one.
    if (stored.pilot.empty() || stored.pilot != profiles::active()) return std::nullopt;
    return stored;
}

// Starts from a fresh value, so the local and resume flags and the vehicle of an earlier search
// are dropped.
void remember(SceneTree& tree, std::string_view mode, std::string_view token) {
    PublicMatchReturn value;
    value.mode = std::string(mode);
    value.token = std::string(token);
    value.pilot = profiles::active();
    store(tree, value);
}

void store(SceneTree& tree, const PublicMatchReturn& value) { launch_context(tree).public_match = value; }

std::string token(const SceneTree& tree, std::string_view mode) {
    const auto c = context(tree);
    return c && c->mode == mode ? c->token : std::string();
}

void clear(SceneTree& tree) { launch_context(tree).public_match.reset(); }

// An empty list means refusal, which is unambiguous because callers here ask for 6 or 10 levels.
// Example: with a count of 6, [0,2,1,1,0,2] is accepted, while a single 3 rejects the whole list.
std::vector<int> levels(const Record& value, int count) {
    if (!value.is_array() || static_cast<int>(value.size()) != count) return {};
    std::vector<int> out;
    for (const Record& level : value) {
        const auto v = records::as_integer(level);
        if (!v || *v < 0 || *v > 2) return {};
        out.push_back(static_cast<int>(*v));
    }
    return out;
}

bool valid_fallback(const Record& reply, std::string_view mode) {
    if (!reply.is_object() || !known_mode(mode)) return false;
    if (records::get_text(reply, "state") != "local" || records::get_text(reply, "mode") != mode) return false;
    const Record o = records::get_record(reply, "options");
    // These must equal what options() sends. A duration written as 90.0 passes; 60 does not.
    if (!is(o, "public_version", 1) || !is(o, "rounds", 2) || !is(o, "duration", 90) || !is(o, "participants", KING_CARS))
        return false;
    const bool coliseum = mode == "coliseum";
    if (coliseum && !is(o, "count", COLISEUM_CARS)) return false;
    if (!o.contains("track")) return false;
    if (coliseum) {
        if (!o["track"].is_string() || !cfg::valid_surface(o["track"].get<std::string>())) return false;
    } else {
        const auto track = records::as_integer(o["track"]);
        // For "king" the track is a number from 0 to 5, where "coliseum" has a surface name.
        if (!track || *track < 0 || *track > 5) return false;
    }
    if (!o.contains("bot_levels")) return false;
    return !levels(o["bot_levels"], coliseum ? COLISEUM_CARS : KING_CARS).empty();
}

LocalLaunch launch_local_coliseum(const coliseum_launch::Garage& garage, const Record& reply, bool english) {
    if (!valid_fallback(reply, "coliseum")) return {Status::InvalidParameter, {}};
    // A reply marked with a pilot is used only while that pilot is active; one without the mark
    // goes on.
    if (reply.contains("_pilot") && records::get_text(reply, "_pilot") != profiles::active()) return {Status::InvalidParameter, {}};
    SceneTree* tree = garage.tree();
    if (!tree) return {Status::Unavailable, {}};
    remember(*tree, "coliseum", records::get_text(reply, "return_token"));
    // remember has just filled the optional, so it can be dereferenced. From here on each failure
    // has to clear the note, or the search would look as if its fallback were being played.
    PublicMatchReturn c = *launch_context(*tree).public_match;
    c.local = true;
    c.vehicle = garage.selected_vehicle();
    store(*tree, c);
    const Record o = records::get_record(reply, "options");
    // valid_fallback has already shown that the track is text and that the bot levels are
    // complete, so neither is tested again.
    Record prepared = coliseum_launch::snapshot(garage, COLISEUM_CARS, o["track"].get<std::string>(), 2, 1);
    if (prepared.is_null() || !coliseum_launch::valid(prepared)) {
        clear(*tree);
        return {Status::InvalidData, {}};
    }
    Record bots = Record::array();
    for (int level : levels(o["bot_levels"], COLISEUM_CARS)) bots.push_back(level);
    prepared["bot_levels"] = bots;
    const Status switched = coliseum_launch::hand_over(*tree, prepared, EnteredFrom::public_fallback);
    if (!ok(switched)) {
        // hand_over takes back its own preparation and entry, but the note was stored here and
        // must be cleared here.
        clear(*tree);
        return {switched, launch_error("scene", switched, english)};
    }
    return {};
}

Status launch_local_king(KingHost& host, const Record& reply) {
    if (!valid_fallback(reply, "king")) return Status::InvalidParameter;
    if (reply.contains("_pilot") && records::get_text(reply, "_pilot") != profiles::active()) return Status::InvalidParameter;
    SceneTree* tree = host.launch_tree();
    if (!tree) return Status::Unavailable;
    const int vehicle = host.garage_vehicle();
    remember(*tree, "king", records::get_text(reply, "return_token"));
    PublicMatchReturn c = *launch_context(*tree).public_match;
    c.local = true;
    c.vehicle = vehicle;
    store(*tree, c);
    host.keep_profile();
    Record profile = host.garage_profile();
    if (!profile.is_object()) profile = Record::object();
    const Record o = records::get_record(reply, "options");
    // Options replace profile fields of the same name. The track, bot levels, vehicle, format and
    // wins are written afterwards, so they win over both.
    for (auto it = o.begin(); it != o.end(); ++it) profile[it.key()] = it.value();
    // Whole numbers written as reals arrive as integers, as the round reads them.
    profile["track"] = *records::as_integer(o["track"]);
    Record bots = Record::array();
    for (int level : levels(o["bot_levels"], KING_CARS)) bots.push_back(level);
    profile["bot_levels"] = bots;
    profile["vehicle"] = vehicle;
    profile["format"] = 1;
    profile["wins"] = 2;
    if (!host.start_unsaved(profile)) {
        clear(*tree);
        return Status::Unavailable;
    }
    return Status::Ok;
}

bool playing_local_king(const SceneTree& tree) {
    const auto c = context(tree);
    return c && c->mode == "king" && c->local;
}

// Answers true once per fallback: local is cleared here, so a second call finds no match being
// played.
bool finish_local_king(SceneTree& tree) {
    if (!playing_local_king(tree)) return false;
    PublicMatchReturn c = *context(tree);
    c.local = false;
    c.resume = true;
    store(tree, c);
    return true;
}

void resume(KingHost& host) {
    SceneTree* tree = host.launch_tree();
    if (!tree) return;
    auto c = context(*tree);
    if (!c || !c->resume) return;
    // The flag is cleared and stored before the page opens, so a repeated call does nothing. The
    // note stays, and with it the token for the next search.
    c->resume = false;
    c->local = false;
    store(*tree, *c);
    host.select_garage_vehicle(c->vehicle.value_or(host.garage_vehicle()));
    host.open_online(c->mode);
}

}  // namespace velkstra::game::public_match
