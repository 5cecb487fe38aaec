/*
 * Expands a constant table into challenge records. One builder serves both the single-entry lookup
 * and the full catalogue, so the two cannot differ. The Coliseum update is a separate step that
 * works on a copy and takes its extra bots from the same table. Every call builds new records, so
 * callers may change what they receive.
 */
#include "game/weekly/catalogue_data.hpp"

#include <array>
#include <string>

namespace velkstra::game::catalogue_data {
namespace {

// The arena pointer decides the mode: when set, the row is a Coliseum entry and its track is a
// text; when null, it is a King entry and its track is the number in king_track.
struct Row {
    const char* id;
    const char* title_fr;
    const char* title_en;
    int vehicle;
    int king_track;           // -1 for a Coliseum entry
    const char* arena;        // nullptr for a King entry
    int duration;
    const char* short_fr;
    const char* short_en;
    std::array<int, 2> extra_bots;  // Coliseum update policy; unused for King
};

// Row order is part of the data: the schedule picks a row by week modulo ENTRY_COUNT, and the seed
// also depends on the index. Moving a row therefore changes both its week and its seed.
constexpr std::array<Row, ENTRY_COUNT> ROWS{{
    {"c01", "Choc des arènes", "Arena clash", 4, -1, "earth", 90,
     "Impose le Bison dans l’arène. Vise la première place.", "Dominate the arena in Bison. Aim for first place.",
     {2, 3}},
    {"k01", "Sprint des Docks", "Dock sprint", 3, 0, nullptr, 60,
     "Prends la rampe en Fusée et gagne le plus vite possible.", "Take the ramp in Fusee and win as fast as you can.",
     {0, 0}},
    {"c02", "Bataille des dunes", "Dune battle", 2, -1, "dune", 90,
     "Exploite l’adhérence du Gecko pour dominer les dunes.", "Use Gecko’s grip to dominate the dunes.", {0, 2}},
    {"k02", "Couronne du Canyon", "Canyon crown", 5, 2, nullptr, 60,
     "Faufile-toi avec Léa et conquiers la rampe du Canyon.", "Weave through with Lea and conquer the Canyon ramp.",
     {0, 0}},
    {"c03", "Glace et impacts", "Ice and impacts", 7, -1, "glacier", 90,
     "Garde tes appuis avec Bot et survis aux chocs sur glace.", "Hold your line in Bot and survive the impacts on ice.",
     {1, 4}},
    {"k03", "Roi de la Carrière", "Quarry king", 6, 1, nullptr, 90,
     "Fais parler la puissance de Hugo pour prendre la rampe.", "Use Hugo’s strength to take the ramp.", {0, 0}},
    {"c04", "Carrosse de combat", "Combat carriage", 9, -1, "earth", 90,
     "Prends le volant du Carrosse et repousse tes rivaux.", "Drive the Carrosse and push your rivals aside.", {3, 4}},
    {"k04", "Couronne des glaces", "Ice crown", 2, 4, nullptr, 90,
     "Domine la rampe gelée avec l’adhérence du Gecko.", "Master the frozen ramp with Gecko’s grip.", {0, 0}},
    {"c05", "Tempête de sable", "Sandstorm", 4, -1, "dune", 90,
     "Traverse la mêlée en Bison et impose-toi sur le sable.", "Power through the melee in Bison and prevail on sand.",
     {0, 4}},
    {"k05", "Intervention aux Docks", "Dock intervention", 8, 0, nullptr, 90,
     "Essaie Police et remporte la couronne le plus vite possible.",
     "Try Police and claim the crown as fast as possible.", {0, 0}},
}};

// The tails are appended to the short text after a space to form the full description, so they
// hold only what is common to all entries of a mode.
constexpr const char* COLISEUM_TAIL_FR =
    "Ton meilleur résultat est classé : place, puis éliminations, puis dégâts. Véhicule prêté uniquement pour ce "
    "défi. Une manche, adversaires contrôlés par le jeu, réglages identiques pour tous.";
constexpr const char* COLISEUM_TAIL_EN =
    "Your best result is ranked by position, then eliminations, then damage. Vehicle loaned for this challenge only. "
    "One round, computer-controlled opponents, identical settings for everyone.";
constexpr const char* KING_TAIL_FR =
    "Seules les victoires sont classées. Le temps le plus court gagne, au centième. Véhicule prêté uniquement pour "
    "ce défi. Une manche, adversaires contrôlés par le jeu, réglages identiques pour tous.";
constexpr const char* KING_TAIL_EN =
    "Only wins are ranked. The fastest time wins, to a hundredth of a second. Vehicle loaned for this challenge "
    "only. One round, computer-controlled opponents, identical settings for everyone.";

// The seed is the base plus the step times the index: index 3 gives 6103001 + 3 * 7919 = 6126758.
constexpr std::int64_t SEED_BASE = 6103001;
constexpr std::int64_t SEED_STEP = 7919;
// Replaces both participants and count in an updated Coliseum entry, and is also published in the
// catalogue's coliseum_g2 block.
constexpr int UPDATED_PARTICIPANTS = 10;
constexpr const char* BOT_POLICY = "arena-varied-v1";

// The index is not checked here; callers must keep it within 0 to ENTRY_COUNT - 1.
Record make_entry(int index) {
    const Row& row = ROWS[static_cast<std::size_t>(index)];
    const bool coliseum = row.arena != nullptr;
    Record settings = Record::object();
    // The figure includes the human seat, so it must stay one above the length of bot_vehicles: 8
    // with seven bots, 6 with five.
    settings["participants"] = coliseum ? 8 : 6;
    if (coliseum)
        settings["track"] = row.arena;
    else
        settings["track"] = row.king_track;
    settings["difficulty"] = 1;
    settings["duration"] = row.duration;
    settings["rounds"] = 1;
    // Only Coliseum settings carry a count. The job check walks through every settings key, so
    // adding one here also makes it required in a job's options.
    if (coliseum) settings["count"] = 8;
    Record e = Record::object();
    e["id"] = row.id;
    e["title"] = {{"fr", row.title_fr}, {"en", row.title_en}};
    e["mode"] = coliseum ? "coliseum" : "king";
    e["vehicle"] = row.vehicle;
    e["human_slot"] = 0;
    // The order matters: the job check matches bot i of this list with seat i + 1, as seat 0 is
    // the human.
    e["bot_vehicles"] = coliseum ? Record{1, 0, 2, 3, 4, 1, 0} : Record{1, 0, 2, 3, 4};
    e["seed"] = SEED_BASE + SEED_STEP * index;
    e["settings"] = settings;
    e["overtime_seconds"] = 30;
    e["score_policy"] = coliseum ? "official_rank_eliminations_damage_v1" : "winning_elapsed_centiseconds_v1";
    e["short_description"] = {{"fr", row.short_fr}, {"en", row.short_en}};
    e["description"] = {{"fr", std::string(row.short_fr) + " " + (coliseum ? COLISEUM_TAIL_FR : KING_TAIL_FR)},
                        {"en", std::string(row.short_en) + " " + (coliseum ? COLISEUM_TAIL_EN : KING_TAIL_EN)}};
    e["loan"] = {{"scope", "weekly_attempt"}, {"persist", false}, {"cosmetics", "base"}};
    return e;
}

}  // namespace

Record entry(int index) {
    if (index < 0 || index >= ENTRY_COUNT) return Record::object();
    return make_entry(index);
}

// The entries are stored without the Coliseum update; the extra bots are listed beside them, keyed
// by entry id, and King entries have no key there.
Record catalogue() {
    Record entries = Record::array();
    Record extra = Record::object();
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        entries.push_back(make_entry(i));
        const Row& row = ROWS[static_cast<std::size_t>(i)];
        if (row.arena) extra[row.id] = Record{row.extra_bots[0], row.extra_bots[1]};
    }
    Record c = Record::object();
    c["schema"] = SCHEMA;
    c["campaign"] = CAMPAIGN;
    c["revision"] = REVISION;
    c["period_seconds"] = PERIOD_SECONDS;
    c["close_grace_seconds"] = CLOSE_GRACE_SECONDS;
    c["worker_version"] = WORKER_VERSION;
    c["history_weeks"] = HISTORY_WEEKS;
    c["entries"] = entries;
    c["coliseum_g2"] = {{"participants", UPDATED_PARTICIPANTS}, {"bot_policy", BOT_POLICY}, {"extra_bots", extra}};
    return c;
}

// Each call appends two bots, so it must be applied once, to an entry not yet updated. A record
// that is not an object, has another mode or has an unknown id comes back unchanged.
Record updated(const Record& challenge) {
    Record out = challenge;
    if (!out.is_object() || records::get_text(out, "mode") != "coliseum") return out;
    const std::string id = records::get_text(out, "id");
    for (const Row& row : ROWS) {
        if (!row.arena || id != row.id) continue;
        // Without a bot list the copy is returned before any change, so it does not gain a
        // bot_policy either.
        if (!out.contains("bot_vehicles") || !out["bot_vehicles"].is_array()) return out;
        // For c01 the seven bots gain vehicles 2 and 3, making nine; with the human that gives the
        // 10 participants set below.
        out["bot_vehicles"].push_back(row.extra_bots[0]);
        out["bot_vehicles"].push_back(row.extra_bots[1]);
        if (out.contains("settings") && out["settings"].is_object()) {
            out["settings"]["participants"] = UPDATED_PARTICIPANTS;
            out["settings"]["count"] = UPDATED_PARTICIPANTS;
        }
        out["bot_policy"] = BOT_POLICY;
        return out;
    }
    return out;
}

// An index outside the table gives an empty string.
std::string title(int index, bool english) {
    if (index < 0 || index >= ENTRY_COUNT) return {};
    const Row& row = ROWS[static_cast<std::size_t>(index)];
    return english ? row.title_en : row.title_fr;
}

}  // namespace velkstra::game::catalogue_data
