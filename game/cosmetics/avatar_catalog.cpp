/*
 * Holds a fixed table of avatars and answers lookups by id from it. The lookups go through find,
 * which scans the table; entry turns the result into a record, reserved into a yes or no, and
 * texture hands the path to cosmetic_art::load. The table is constant, so a pointer from find
 * stays valid for the whole run.
 */
#include "game/cosmetics/avatar_catalog.hpp"

#include "game/cosmetics/cosmetic_art.hpp"

namespace velkstra::game::avatar_catalog {

// The size is part of the type and is repeated in the header's extern declaration, so adding an
// avatar means raising 28 in both. Too high a count would leave blank entries at the end, and find
// would then match an empty id.
const std::array<AvatarEntry, 28> ENTRIES = {{
    {"avatar01_skater", "Skateuse", "assets/progression/avatars/lot01/skater.png"},
    {"avatar01_explorer", "Exploratrice", "assets/progression/avatars/lot01/explorer.png"},
    {"avatar01_astronaut", "Astronaute", "assets/progression/avatars/lot01/astronaut.png"},
    {"avatar01_dj", "DJ", "assets/progression/avatars/lot01/dj.png"},
    {"avatar01_pirate", "Corsaire", "assets/progression/avatars/lot01/pirate.png"},
    {"avatar01_mage", "Mage", "assets/progression/avatars/lot01/mage.png"},
    {"avatar01_moon_cat", "Chat lunaire", "assets/progression/avatars/lot01/moon_cat.png"},
    {"avatar01_dragon", "Dragon", "assets/progression/avatars/lot01/dragon.png"},
    {"avatar01_koala", "Koala", "assets/progression/avatars/lot01/koala.png"},
    {"avatar01_octopus", "Poulpe", "assets/progression/avatars/lot01/octopus.png"},
    {"hw26a_avatar_jack", "Jack", "assets/store/halloween/hw26a_avatar_jack.png"},
    {"hw26a_avatar_witch", "Sorcière", "assets/store/halloween/hw26a_avatar_witch.png"},
    {"hw26a_avatar_wolf", "Loup-garou", "assets/store/halloween/hw26a_avatar_wolf.png"},
    {"qz26_avatar_integral_racing", "Intégral racing", "assets/store/automotive/qz26_avatar_integral_racing.png"},
    {"qz26_avatar_jet_retro", "Jet rétro", "assets/store/automotive/qz26_avatar_jet_retro.png"},
    {"qz26_avatar_rallye", "Rallye", "assets/store/automotive/qz26_avatar_rallye.png"},
    {"qz26_avatar_vintage", "Vintage", "assets/store/automotive/qz26_avatar_vintage.png"},
    {"qz26_avatar_mecano", "Mécano", "assets/store/automotive/qz26_avatar_mecano.png"},
    {"qz26_avatar_pilote_neon", "Pilote néon", "assets/store/automotive/qz26_avatar_pilote_neon.png"},
    {"slot_explore_01", "Éclaireur", "assets/store/completed/slot_explore_01.png"},
    {"slot_wild_01", "Lynx des pistes", "assets/store/completed/slot_wild_01.png"},
    {"slot_season1_premium_09", "Pilote tempête", "assets/store/completed/slot_season1_premium_09.png"},
    {"slot_season1_premium_11", "Raton mécano", "assets/store/completed/slot_season1_premium_11.png"},
    {"slot_season1_premium_10", "As du volant", "assets/store/completed/slot_season1_premium_10.png"},
    {"slot_season1_free_09", "Tortue rallye", "assets/store/completed/slot_season1_free_09.png"},
    {"slot_season1_free_10", "Capybara pilote", "assets/store/completed/slot_season1_free_10.png"},
    {"titan_ms_avatar_shark", "Requin rock", "assets/store/titan/avatar_shark.png"},
    {"titan_ms_avatar_roadie", "Roadie", "assets/store/titan/avatar_roadie.png"},
}};

// Compares the whole id, case included, and gives null when nothing matches.
const AvatarEntry* find(std::string_view id) {
    for (const AvatarEntry& e : ENTRIES)
        if (e.id == id) return &e;
    return nullptr;
}

// An unknown id gives an object without keys, so callers test for a missing key rather than for
// null.
Record entry(std::string_view id) {
    const AvatarEntry* e = find(id);
    if (!e) return Record::object();
    return Record{{"id", e->id}, {"name", e->name}, {"path", e->path}};
}

// True for ids in this table, not for every avatar: "fox" is an avatar in catalog_v2 but has no
// entry here, so it gives false.
bool reserved(std::string_view id) { return find(id) != nullptr; }

// An unknown id gives a null reference without calling the loader.
TextureRef texture(std::string_view id) {
    const AvatarEntry* e = find(id);
    return e ? cosmetic_art::load(e->path) : nullptr;
}

}  // namespace velkstra::game::avatar_catalog
