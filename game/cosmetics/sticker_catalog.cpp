/*
 * Keeps the picture stickers and the labelled sticker themes as constant arrays, and serves
 * lookups over the first. Each lookup passes ITEMS to the shared design_table templates, so
 * searching, theme filtering and picture loading work as they do for liveries. Nothing is cached
 * here: loaded pictures are held by cosmetic_art.
 */
#include "game/cosmetics/sticker_catalog.hpp"

#include "game/cosmetics/design_table.hpp"

namespace velkstra::game::sticker_catalog {

// Both macros use the id as the file name, so a row's picture must be stored under exactly its id.
// The literals are joined at compile time, so the argument has to be a literal.
#define LOT01(id) "assets/progression/stickers/lot01/" id ".png"
#define DONE(id) "assets/store/completed/" id ".png"

// The titan rows spell out their paths because their file names differ from their ids.
const std::array<StickerDesign, 30> ITEMS = {{
    {"crown_ramp", "Couronne du plateau", "race", LOT01("crown_ramp")},
    {"apex_wings", "Ailes de course", "race", LOT01("apex_wings")},
    {"drift_club", "Dérapage", "race", LOT01("drift_club")},
    {"turbo_spool", "Turbo", "mechanical", LOT01("turbo_spool")},
    {"piston_spark", "Pistons", "mechanical", LOT01("piston_spark")},
    {"wrench_wings", "Clé volante", "mechanical", LOT01("wrench_wings")},
    {"wild_boar", "Sanglier", "animals", LOT01("wild_boar")},
    {"grip_gecko", "Gecko", "animals", LOT01("grip_gecko")},
    {"frost_wolf", "Loup polaire", "animals", LOT01("frost_wolf")},
    {"lunar_rocket", "Fusée lunaire", "explore", LOT01("lunar_rocket")},
    {"glacier_peak", "Glacier", "explore", LOT01("glacier_peak")},
    {"canyon_cactus", "Cactus du canyon", "explore", LOT01("canyon_cactus")},
    {"pixel_invader", "Envahisseur", "arcade", LOT01("pixel_invader")},
    {"lucky_dice", "Double chance", "arcade", LOT01("lucky_dice")},
    {"rock_on", "Rock’n’Vara", "arcade", LOT01("rock_on")},
    {"slot_explore_03", "Boussole des pistes", "arcade", DONE("slot_explore_03")},
    {"slot_halloween_2026_02", "Corbeau mécanique", "arcade", DONE("slot_halloween_2026_02")},
    {"slot_imagine_03", "dragon-de-papier", "arcade", DONE("slot_imagine_03")},
    {"slot_imagine_04", "portail-lunaire", "arcade", DONE("slot_imagine_04")},
    {"slot_season1_premium_05", "Casque comète", "arcade", DONE("slot_season1_premium_05")},
    {"slot_season1_free_04", "Requin du bitume", "arcade", DONE("slot_season1_free_04")},
    {"slot_season1_premium_06", "Aimant à victoires", "arcade", DONE("slot_season1_premium_06")},
    {"slot_season1_premium_07", "Virage cobra", "arcade", DONE("slot_season1_premium_07")},
    {"slot_season1_free_05", "Pieuvre piston", "arcade", DONE("slot_season1_free_05")},
    {"slot_season1_premium_08", "Crabe du bitume", "arcade", DONE("slot_season1_premium_08")},
    {"slot_season1_free_06", "Fusée comète", "arcade", DONE("slot_season1_free_06")},
    {"titan_ms_sticker_roue_sismique", "Roue sismique", "arcade", "assets/store/titan/sticker_roue_sismique.png"},
    {"titan_ms_sticker_skull", "Tête de mort", "arcade", "assets/store/titan/sticker_skull.png"},
    {"titan_ms_sticker_lightning", "Éclair métal", "arcade", "assets/store/titan/sticker_lightning.png"},
    {"titan_ms_sticker_horns", "Cornes rock", "arcade", "assets/store/titan/sticker_horns.png"},
}};

#undef LOT01
#undef DONE

// Each pair is a theme code and its heading. No row of ITEMS has the theme "classic", so
// entries("classic") is empty.
const std::array<std::pair<std::string_view, std::string_view>, 6> THEMES = {{
    {"classic", "CLASSIQUES"},
    {"race", "COURSE"},
    {"mechanical", "MÉCANIQUE"},
    {"animals", "ANIMAUX"},
    {"explore", "EXPLORATION"},
    {"arcade", "ARCADE"},
}};

const StickerDesign* find(std::string_view id) { return design_table::find(ITEMS, id); }

// Unlike a livery's record, this one carries no finish values; an unknown id gives an object with
// no keys.
Record item(std::string_view id) {
    const StickerDesign* d = find(id);
    if (!d) return Record::object();
    return Record{{"id", d->id}, {"name", d->name}, {"theme", d->theme}, {"texture", d->texture}};
}

// "flame" and "lightning" are not rows here, so this is false for them and marking::car_sticker
// leaves them to the basic list.
bool is_reserved(std::string_view id) { return find(id) != nullptr; }

// For "race" the result is crown_ramp, apex_wings and drift_club, each with its name, as strings
// the caller owns.
std::vector<std::pair<std::string, std::string>> entries(std::string_view theme) {
    return design_table::entries(ITEMS, theme);
}

// Null for an id outside the table, and also for a row whose picture cannot be loaded.
TextureRef texture(std::string_view id) { return design_table::texture(ITEMS, id); }

}  // namespace velkstra::game::sticker_catalog
