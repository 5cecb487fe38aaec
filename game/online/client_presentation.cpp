/*
 * Turns online match settings into the waiting and match-found texts, and gives plain bot seats
 * their looks. Both text builders pass settings through match_options::clean before reading them,
 * then fill fixed French or English patterns. waiting_settings lays confirmed values over
 * requested ones first, while assigned_text cleans the request alone and takes the head counts
 * from the assignment. cosmetic_roster stands apart from the texts: it works on a copy of the seat
 * list and hands that copy back unchanged when the input is unsuitable.
 */
#include "game/online/client_presentation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "game/dressing/bot_appearance.hpp"
#include "game/online/match_options.hpp"
#include "game/online/modes.hpp"

namespace velkstra::game::client_presentation {

namespace {

// The views point at string literals, which last as long as the program, so the tables own no
// text.
struct Text {
    std::string_view fr;
    std::string_view en;
    std::string_view pick(bool english) const { return english ? en : fr; }
};

struct ArenaName {
    std::string_view id;
    Text name;
};

// Searched by id, so the order of rows is free.
const std::array<ArenaName, 4> ARENAS{{
    {"earth", {"Terre", "Earth"}},
    {"glacier", {"Glacier", "Glacier"}},
    {"dune", {"Dune", "Dune"}},
    {"promontoire", {"Promontoire", "Promontory"}},
}};

// The position of a row is the track number track_name looks up, so rows can't be reordered. A new
// row also needs the upper bound of 5 raised there.
const std::array<Text, 6> TRACKS{{
    {"Les Docks", "The Docks"},
    {"La Carrière", "The Quarry"},
    {"Le Canyon", "The Canyon"},
    {"Base Sélène", "Selene Base"},
    {"Le Glacier", "The Glacier"},
    {"La Forêt", "The Forest"},
}};

// Indexed directly by the cleaned difficulty, with no clamp at the point of use: the values
// match_options::clean lets through must stay within 0 to 2.
const std::array<Text, 3> DIFFICULTIES{{{"Facile", "Easy"}, {"Normal", "Normal"}, {"Expert", "Expert"}}};

struct ModeTitle {
    std::string_view mode;
    Text title;
};
const std::array<ModeTitle, 3> TITLES{{
    {modes::KING, {"Vivo za dov Orir", "Vivo za dov Orir"}},
    {modes::COLISEUM, {"Coliseum", "Coliseum"}},
    {modes::FUGITIF, {"Fugitif", "Fugitive"}},
}};

constexpr Text RANDOM_TRACK{"Circuit aléatoire", "Random track"};
constexpr Text PER_BOT_DIFFICULTY{"Difficulté par bot", "Individual bot difficulty"};
// In each pattern below the two languages must hold the same number of %d in the same order,
// because the caller passes one list of numbers whichever language is picked.
constexpr Text SEATS{"%d joueurs", "%d drivers"};
constexpr Text ONE_ROUND{"%d manche", "%d round"};
constexpr Text ROUNDS{"%d manches", "%d rounds"};
constexpr Text DUEL_FOUND{"Duel trouvé · 2 camions et %d poursuivants IA", "Duel found · 2 trucks and %d AI pursuers"};
constexpr Text MATCH_FOUND{"Partie trouvée · %d humains et %d bots", "Match found · %d humans and %d bots"};
constexpr std::string_view SEPARATOR = " · ";

// Casts each number to int because %d reads an int, while callers also pass 64-bit values. The
// pattern is copied to a string since snprintf needs a terminating null, which a string_view
// doesn't promise. Text beyond 159 bytes is cut.
template <class... Numbers>
std::string format(std::string_view pattern, Numbers... numbers) {
    char buffer[160];
    const std::string text(pattern);
    std::snprintf(buffer, sizeof buffer, text.c_str(), static_cast<int>(numbers)...);
    return buffer;
}

// Only the exact value 1 counts as public; a missing field or a version such as 2 gives false.
bool public_format(const Record& options) {
    if (!options.is_object() || !options.contains("public_version")) return false;
    const auto version = records::as_number(options["public_version"]);
    return version && *version == 1.0;
}

bool nothing_confirmed(const Record& confirmed) { return !confirmed.is_object() || confirmed.empty(); }

// Expects cleaned options, where the track is either an arena id or a circuit number. A number is
// clamped into the table: 7 becomes 5 and reads "The Forest", -1 becomes 0 and reads "The Docks".
std::string track_name(const Record& options, bool english) {
    const Record& track = options["track"];
    if (track.is_string()) {
        const std::string& id = track.get_ref<const std::string&>();
        for (const ArenaName& row : ARENAS)
            if (row.id == id) return std::string(row.name.pick(english));
        // An id without a row is shown as it is, so the caption still names something.
        return id;
    }
    const auto index = std::clamp<std::int64_t>(track.get<std::int64_t>(), 0, 5);
    return std::string(TRACKS[static_cast<std::size_t>(index)].pick(english));
}

// A mode without a row in TITLES shows its own id.
std::string mode_title(std::string_view mode, bool english) {
    for (const ModeTitle& row : TITLES)
        if (row.mode == mode) return std::string(row.title.pick(english));
    return std::string(mode);
}

// A whole number from a received field (fractions cut), else the fallback.
std::int64_t whole(const Record& record, const char* key, std::int64_t fallback) {
    if (!record.is_object() || !record.contains(key)) return fallback;
    const auto number = records::as_number(record[key]);
    // The clamp comes before the cast because converting a double too large for the integer type
    // is undefined. 2.9 gives 2 and -2.9 gives -2.
    return number ? static_cast<std::int64_t>(std::trunc(std::clamp(*number, -1e9, 1e9))) : fallback;
}

// One differing field is enough for a bot to keep its look. Avatar and marking aren't compared,
// though cosmetic_roster may set them on a plain seat.
bool plain_look(const Record& seat) {
    return records::get_text(seat, "paint", "orange") == "orange" && records::get_text(seat, "livery", "plain") == "plain" &&
           records::get_text(seat, "sticker", "none") == "none" && records::get_real(seat, "appearance_version", 0.0) == 0.0;
}

}  // namespace

WaitingSettingsView waiting_settings(std::string_view mode, const Record& requested, const Record& confirmed,
                                     bool english) {
    // Merging goes key by key: a request of rounds 3 and track 1, with only track 4 confirmed,
    // gives rounds 3 and track 4. A request that isn't an object starts from an empty one.
    Record merged = requested.is_object() ? requested : Record::object();
    if (confirmed.is_object())
        for (const auto& [key, value] : confirmed.items()) merged[key] = value;
    WaitingSettingsView view;
    // Cleaning follows the merge so that the mode's rules apply to the final mix. The reads below
    // take each field without a check and rely on clean having filled it.
    view.options = match_options::clean(mode, merged);
    const bool coliseum = view.options["mode"] == modes::COLISEUM;
    view.players = static_cast<int>(view.options[coliseum ? "count" : "participants"].get<std::int64_t>());
    // Either record can mark the format, so a confirmation without the marker doesn't make a
    // public request private.
    const bool is_public = public_format(requested) || public_format(confirmed);
    const std::string track = is_public && nothing_confirmed(confirmed) ? std::string(RANDOM_TRACK.pick(english))
                                                                       : track_name(view.options, english);
    const std::string difficulty =
        is_public ? std::string(PER_BOT_DIFFICULTY.pick(english))
                  : std::string(DIFFICULTIES[static_cast<std::size_t>(view.options["difficulty"].get<std::int64_t>())].pick(english));
    const std::int64_t rounds = view.options["rounds"].get<std::int64_t>();
    const std::array<std::string, 5> parts{mode_title(mode, english), track, difficulty,
                                           format(SEATS.pick(english), view.players),
                                           format((rounds == 1 ? ONE_ROUND : ROUNDS).pick(english), rounds)};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) view.caption += SEPARATOR;
        view.caption += parts[i];
    }
    return view;
}

// Fugitif returns early with its pursuer count; the other modes split a total into humans and
// bots.
std::string assigned_text(std::string_view mode, const Record& assignment, const Record& requested, bool english) {
    const Record options = match_options::clean(mode, requested);
    if (options["mode"] == modes::FUGITIF) return format(DUEL_FOUND.pick(english), options["bots"].get<std::int64_t>());
    // For KING the assignment's seat count replaces the requested one, held to 1 to 6: 9 seats
    // become 6. An unreadable count keeps the requested total.
    std::int64_t total = options[options["mode"] == modes::COLISEUM ? "count" : "participants"].get<std::int64_t>();
    if (options["mode"] == modes::KING && assignment.is_object() && assignment.contains("seats"))
        total = std::clamp<std::int64_t>(whole(assignment, "seats", total), 1, 6);
    // Held to the total so the bot count can't go below zero: with 6 seats, a reported 8 humans
    // reads as 6 humans and 0 bots.
    const std::int64_t humans = std::clamp<std::int64_t>(whole(assignment, "humans", 0), 0, total);
    return format(MATCH_FOUND.pick(english), humans, total - humans);
}

Record cosmetic_roster(const Record& values, std::string_view seed_value) {
    Record roster = values;
    if (!roster.is_array() || roster.size() > MAX_ROSTER || seed_value.empty()) return roster;
    // One entry that isn't an object leaves the whole list as received, since the loops below read
    // fields from every seat.
    if (!std::all_of(roster.begin(), roster.end(), [](const Record& seat) { return seat.is_object(); })) return roster;
    std::vector<std::string> humans;
    int bots = 0;
    for (const Record& seat : roster) {
        if (records::get_bool(seat, "bot")) ++bots;
        else humans.push_back(records::get_text(seat, "name"));
    }
    if (bots == 0) return roster;
    // Looks are requested for all bots at once, including those that will keep their own, so a
    // look's index is the bot's place among the bots.
    const Record looks = bot_appearance::roster(seed_value, bots, humans);
    // With a human, a plain bot, a painted bot and a plain bot, the plain bots take looks 0 and 2,
    // and look 1 goes unused.
    std::size_t next = 0;
    for (Record& seat : roster) {
        if (!records::get_bool(seat, "bot")) continue;
        const Record look = next < looks.size() ? looks[next] : Record::object();
        ++next;  // used up even when the seat keeps its own look
        if (!plain_look(seat) || !look.is_object()) continue;
        // A key the look lacks leaves the seat's own value in place.
        for (const char* key : {"paint", "avatar", "livery", "sticker", "marking"})
            if (look.contains(key)) seat[key] = look[key];
    }
    return roster;
}

}  // namespace velkstra::game::client_presentation
