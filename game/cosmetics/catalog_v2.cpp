/*
 * Defines the cosmetic items and packs as two constant tables and derives from them whether an
 * item is paid, where its picture or model lies, and the record that describes it. Small builder
 * functions fill the rows of ITEMS with consistent defaults. An item names its offer, and is_pack
 * checks that name against PACKS, which is how paid gets its answer. For avatars, liveries and
 * stickers, asset_path asks the matching catalogue first and falls back on its own rules;
 * to_record gathers these results.
 */
#include "game/cosmetics/catalog_v2.hpp"

#include "game/cosmetics/avatar_catalog.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/sticker_catalog.hpp"

namespace velkstra::game::catalog_v2 {

namespace {
// The kind strings that items carry. asset_path and the two-argument find compare against them by
// content, and to_record writes them out, so changing one also changes the records.
constexpr std::string_view V = "vehicle", P = "paint", L = "livery", S = "sticker", A = "avatar", M = "marking";
// The two offers of the season track. Neither is a pack in PACKS, so paid has to test for PREMIUM
// by name.
constexpr std::string_view FREE = "season1_free", PREMIUM = "season1_premium";

// The model number is required here, and -1 means none: to_record then leaves the "model" key out,
// as it does for fugitif_truck. 0 is a real model number (puce), so tests must use >= 0 rather
// than non-zero.
CatalogueItem vehicle(std::string_view id, std::string_view name, std::string_view offer, int model, int xp = 0) {
    return {id, V, name, offer, xp, model, {}};
}
// hex is six hexadecimal digits without a leading "#". A paint has no asset file, so this value is
// what tells one paint from another in the record.
CatalogueItem paint(std::string_view id, std::string_view name, std::string_view hex, std::string_view offer, int xp = 0) {
    return {id, P, name, offer, xp, -1, hex};
}
// Builds the kinds that need neither a model number nor a colour: liveries, stickers, avatars and
// markings. The kind comes second here, before the name, unlike in the other builders, and since
// these arguments are all string views the compiler will not notice a swap.
CatalogueItem item(std::string_view id, std::string_view kind, std::string_view name, std::string_view offer,
                   int xp = 0) {
    return {id, kind, name, offer, xp, -1, {}};
}
// The kind is always livery. The flag is set after construction because the braces stop at hex,
// leaving the later fields at their defaults.
CatalogueItem procedural(std::string_view id, std::string_view name, std::string_view offer, int xp = 0) {
    CatalogueItem it{id, L, name, offer, xp, -1, {}};
    it.procedural = true;
    return it;
}
}  // namespace

// The row count is part of the type: an extra row fails to compile, while a missing one leaves a
// blank item that find would return for an empty id. The season rows climb in steps of 125 XP,
// from 125 to 5000, which makes 40 positions; the first and every fourth after it (125, 625, 1125
// and so on up to 4625) are PREMIUM. Go by the offer, not by the id: slot_season1_premium_05 sits
// at 1750 XP and is FREE.
const std::array<CatalogueItem, 142> ITEMS = {{
    // base
    vehicle("puce", "PUCE", "base", 0),
    vehicle("belier", "BÉLIER", "base", 1),
    vehicle("fugitif_truck", "Camion Fugitif et remorque", "base", -1),
    vehicle("turbo", "TURBO", "base", 11),
    vehicle("manta", "MANTA", "base", 12),
    paint("orange", "Orange", "FF6B35", "base"),
    paint("blue", "Bleu", "258BDB", "base"),
    paint("red", "Rouge", "E84550", "base"),
    paint("green", "Vert", "60AD55", "base"),
    paint("yellow", "Jaune", "F6C945", "base"),
    paint("purple", "Violet", "9661D4", "base"),
    paint("white", "Blanc", "F4F0E5", "base"),
    paint("graphite", "Graphite", "34404E", "base"),
    paint("black", "Noir", "10151C", "base"),
    paint("pink", "Rose flashy", "FF36A6", "base"),
    procedural("plain", "Peinture unie", "base"),
    item("none", S, "Aucun sticker", "base"),
    item("helmet", A, "Casque", "base"),
    item("fox", A, "Renard", "base"),
    item("robot", A, "Robot", "base"),
    item("panda", A, "Panda", "base"),
    item("race_number", M, "Numéro personnalisable 01–99", "base"),
    // starter
    item("avatar01_skater", A, "Skateuse", "starter"),
    item("avatar01_explorer", A, "Exploratrice", "starter"),
    item("avatar01_mage", A, "Mage", "starter"),
    item("livery01_spray_rush", L, "Bombes fluo", "starter"),
    item("livery01_forest_camo", L, "Camo forêt", "starter"),
    item("livery01_magma", L, "Magma", "starter"),
    item("apex_wings", S, "Ailes de course", "starter"),
    item("wrench_wings", S, "Clé volante", "starter"),
    item("grip_gecko", S, "Gecko", "starter"),
    item("lunar_rocket", S, "Fusée lunaire", "starter"),
    paint("starter_turquoise", "Turquoise", "10B7B5", "starter"),
    paint("starter_navy", "Bleu nuit", "1C3166", "starter"),
    paint("starter_coral", "Corail", "FF8A72", "starter"),
    paint("starter_copper", "Cuivre", "C47E4D", "starter"),
    paint("starter_lime", "Vert citron", "CBEA36", "starter"),
    vehicle("gecko", "GECKO", "starter", 2),
    vehicle("fusee", "FUSÉE", "starter", 3),
    item("qz26_avatar_integral_racing", A, "Intégral racing", "starter"),
    item("qz26_livery_racing_blocks", L, "Blocs racing", "starter"),
    // explore
    vehicle("hugo", "HUGO", "explore", 6),
    item("livery01_arctic_camo", L, "Camo arctique", "explore"),
    item("livery01_desert_camo", L, "Camo désert", "explore"),
    item("glacier_peak", S, "Glacier", "explore"),
    item("canyon_cactus", S, "Cactus du canyon", "explore"),
    item("qz26_avatar_rallye", A, "Rallye", "explore"),
    item("slot_explore_01", A, "Éclaireur", "explore"),
    item("slot_explore_02", L, "Reliefs sauvages", "explore"),
    item("slot_explore_03", S, "Boussole des pistes", "explore"),
    // wild
    vehicle("bison", "BISON", "wild", 4),
    item("avatar01_koala", A, "Koala", "wild"),
    item("livery01_tiger", L, "Tigre urbain", "wild"),
    item("livery01_jade_scales", L, "Écailles jade", "wild"),
    item("wild_boar", S, "Sanglier", "wild"),
    item("frost_wolf", S, "Loup polaire", "wild"),
    item("slot_wild_01", A, "Lynx des pistes", "wild"),
    item("slot_wild_02", L, "Rosettes fauves", "wild"),
    item("slot_wild_03", L, "Zèbre graphite", "wild"),
    // imagine
    vehicle("bot", "BOT", "imagine", 7),
    item("avatar01_pirate", A, "Corsaire", "imagine"),
    item("avatar01_moon_cat", A, "Chat lunaire", "imagine"),
    item("avatar01_dragon", A, "Dragon", "imagine"),
    item("avatar01_octopus", A, "Poulpe", "imagine"),
    item("livery01_origami", L, "Origami", "imagine"),
    item("lucky_dice", S, "Double chance", "imagine"),
    item("slot_imagine_01", L, "prisme-onirique", "imagine"),
    item("slot_imagine_02", L, "vagues-astrales", "imagine"),
    item("slot_imagine_03", S, "dragon-de-papier", "imagine"),
    item("slot_imagine_04", S, "portail-lunaire", "imagine"),
    // workshop
    vehicle("lea", "LÉA", "workshop", 5),
    item("livery01_electric_marble", L, "Marbre électrique", "workshop"),
    item("crown_ramp", S, "Couronne du plateau", "workshop"),
    item("turbo_spool", S, "Turbo", "workshop"),
    item("piston_spark", S, "Pistons", "workshop"),
    item("rock_on", S, "Rock’n’Vara", "workshop"),
    item("qz26_avatar_vintage", A, "Vintage", "workshop"),
    item("qz26_avatar_mecano", A, "Mécano", "workshop"),
    item("qz26_livery_brushed_steel", L, "Acier brossé", "workshop"),
    // halloween_2026
    vehicle("hw26_vehicle_pumpkin_carriage", "Carrosse citrouille", "halloween_2026", 9),
    item("hw26a_sticker_jack", S, "Jack tranchant", "halloween_2026"),
    item("hw26a_sticker_skull", S, "Crâne piston", "halloween_2026"),
    item("hw26a_sticker_bat", S, "Ailes de nuit", "halloween_2026"),
    item("hw26a_avatar_jack", A, "Jack", "halloween_2026"),
    item("hw26a_avatar_witch", A, "Sorcière", "halloween_2026"),
    item("hw26a_avatar_wolf", A, "Loup-garou", "halloween_2026"),
    item("hw26a_livery_flames", L, "Flammes d’enfer", "halloween_2026"),
    item("hw26a_livery_claws", L, "Griffures", "halloween_2026"),
    item("hw26a_livery_web", L, "Toile nocturne", "halloween_2026"),
    item("slot_halloween_2026_01", L, "Ronces de minuit", "halloween_2026"),
    item("slot_halloween_2026_02", S, "Corbeau mécanique", "halloween_2026"),
    // titan_monster_show
    vehicle("titan", "TITAN", "titan_monster_show", 10),
    item("titan_ms_livery_forge", L, "Forge", "titan_monster_show"),
    item("titan_ms_livery_impact_lime", L, "Impact lime", "titan_monster_show"),
    item("titan_ms_livery_arena_racing", L, "Arène racing", "titan_monster_show"),
    item("titan_ms_sticker_roue_sismique", S, "Roue sismique", "titan_monster_show"),
    item("titan_ms_sticker_skull", S, "Tête de mort", "titan_monster_show"),
    item("titan_ms_sticker_lightning", S, "Éclair métal", "titan_monster_show"),
    item("titan_ms_sticker_horns", S, "Cornes rock", "titan_monster_show"),
    item("titan_ms_avatar_shark", A, "Requin rock", "titan_monster_show"),
    item("titan_ms_avatar_roadie", A, "Roadie", "titan_monster_show"),
    // the season 1 track, by position
    vehicle("police", "POLICE", PREMIUM, 8, 125),
    item("lightning", S, "Sticker Éclair", FREE, 250),
    item("slot_season1_free_01", L, "Éclats d’asphalte", FREE, 375),
    procedural("stripes", "Peinture Bandes racing", FREE, 500),
    item("livery01_comic_pop", L, "Street Pop", PREMIUM, 625),
    item("qz26_avatar_jet_retro", A, "Jet rétro", FREE, 750),
    item("avatar01_dj", A, "DJ", FREE, 875),
    item("gold", A, "Casque or", FREE, 1000),
    item("qz26_avatar_pilote_neon", A, "Pilote néon", PREMIUM, 1125),
    item("slot_season1_free_02", L, "Ondes solaires", FREE, 1250),
    item("slot_season1_free_03", L, "Flux électrique", FREE, 1375),
    item("flame", S, "Sticker Flamme", FREE, 1500),
    item("livery01_night_tag", L, "Tag nocturne", PREMIUM, 1625),
    item("slot_season1_premium_05", S, "Casque comète", FREE, 1750),
    item("slot_season1_free_04", S, "Requin du bitume", FREE, 1875),
    item("pixel_invader", S, "Envahisseur", FREE, 2000),
    item("avatar01_astronaut", A, "Astronaute", PREMIUM, 2125),
    item("slot_season1_premium_06", S, "Aimant à victoires", FREE, 2250),
    procedural("checks", "Peinture Damier", FREE, 2375),
    item("slot_season1_premium_07", S, "Virage cobra", FREE, 2500),
    item("drift_club", S, "Dérapage", PREMIUM, 2625),
    item("slot_season1_free_05", S, "Pieuvre piston", FREE, 2750),
    item("slot_season1_premium_08", S, "Crabe du bitume", FREE, 2875),
    item("slot_season1_free_06", S, "Fusée comète", FREE, 3000),
    item("slot_season1_premium_09", A, "Pilote tempête", PREMIUM, 3125),
    paint("slot_season1_free_07", "Bleu glacier", "89C8DC", FREE, 3250),
    item("wolf", A, "Loup des glaces", FREE, 3375),
    paint("slot_season1_free_08", "Sable doré", "D4B580", FREE, 3500),
    item("livery01_synthwave", L, "Néo-rétro", PREMIUM, 3625),
    item("slot_season1_premium_01", L, "Circuit pop", FREE, 3750),
    item("slot_season1_premium_11", A, "Raton mécano", FREE, 3875),
    item("slot_season1_premium_02", L, "Marées turquoise", FREE, 4000),
    item("slot_season1_premium_10", A, "As du volant", PREMIUM, 4125),
    paint("slot_season1_premium_12", "Prune profonde", "733F67", FREE, 4250),
    item("slot_season1_premium_03", L, "Archipel solaire", FREE, 4375),
    paint("slot_season1_premium_13", "Vert sauge", "93AD92", FREE, 4500),
    item("slot_season1_premium_04", L, "Opale cinétique", PREMIUM, 4625),
    item("slot_season1_free_09", A, "Tortue rallye", FREE, 4750),
    item("slot_season1_free_10", A, "Capybara pilote", FREE, 4875),
    vehicle("neon", "NÉON", FREE, 13, 5000),
    [] {
        // No builder takes the deferred flag, so a lambda called on the spot sets it while still
        // giving the table one expression. This row shares 5000 XP with neon, so a season XP value
        // does not identify a single item.
        CatalogueItem it{"slot_season1_free_11", L, "Topographie électrique", FREE, 5000, -1, {}};
        it.deferred = true;
        return it;
    }(),
}};

// Pack membership is written twice: here as a list of ids, and in ITEMS as each item's offer. The
// two agree now, in the same order, and nothing in the code checks it. An item added here without
// the matching offer would be listed in the pack, yet paid would judge it by its own offer. The
// pack id must equal the offer string exactly, since is_pack compares the two.
const std::array<CataloguePack, 7> PACKS = {{
    {"starter", "PREMIER DÉPART",
     {"avatar01_skater", "avatar01_explorer", "avatar01_mage", "livery01_spray_rush", "livery01_forest_camo",
      "livery01_magma", "apex_wings", "wrench_wings", "grip_gecko", "lunar_rocket", "starter_turquoise",
      "starter_navy", "starter_coral", "starter_copper", "starter_lime", "gecko", "fusee",
      "qz26_avatar_integral_racing", "qz26_livery_racing_blocks"},
     "assets/store/posters/premier-depart.webp"},
    {"explore", "GRAND AIR",
     {"hugo", "livery01_arctic_camo", "livery01_desert_camo", "glacier_peak", "canyon_cactus", "qz26_avatar_rallye",
      "slot_explore_01", "slot_explore_02", "slot_explore_03"},
     "assets/store/posters/grand-air.webp"},
    {"wild", "INSTINCT SAUVAGE",
     {"bison", "avatar01_koala", "livery01_tiger", "livery01_jade_scales", "wild_boar", "frost_wolf", "slot_wild_01",
      "slot_wild_02", "slot_wild_03"},
     "assets/store/posters/instinct-sauvage.webp"},
    {"imagine", "IMAGINAIRE",
     {"bot", "avatar01_pirate", "avatar01_moon_cat", "avatar01_dragon", "avatar01_octopus", "livery01_origami",
      "lucky_dice", "slot_imagine_01", "slot_imagine_02", "slot_imagine_03", "slot_imagine_04"},
     "assets/store/posters/imaginaire.webp"},
    {"workshop", "L’ATELIER",
     {"lea", "livery01_electric_marble", "crown_ramp", "turbo_spool", "piston_spark", "rock_on",
      "qz26_avatar_vintage", "qz26_avatar_mecano", "qz26_livery_brushed_steel"},
     "assets/store/posters/atelier.webp"},
    {"halloween_2026", "GARAGE MAUDIT",
     {"hw26_vehicle_pumpkin_carriage", "hw26a_sticker_jack", "hw26a_sticker_skull", "hw26a_sticker_bat",
      "hw26a_avatar_jack", "hw26a_avatar_witch", "hw26a_avatar_wolf", "hw26a_livery_flames", "hw26a_livery_claws",
      "hw26a_livery_web", "slot_halloween_2026_01", "slot_halloween_2026_02"},
     "assets/store/posters/garage-maudit.webp"},
    {"titan_monster_show", "TITAN — MONSTER SHOW",
     {"titan", "titan_ms_livery_forge", "titan_ms_livery_impact_lime", "titan_ms_livery_arena_racing",
      "titan_ms_sticker_roue_sismique", "titan_ms_sticker_skull", "titan_ms_sticker_lightning",
      "titan_ms_sticker_horns", "titan_ms_avatar_shark", "titan_ms_avatar_roadie"},
     "assets/store/posters/titan-monster-show.webp"},
}};

// Gives false for "base" and for both season offers, as none of them is the id of a pack.
bool is_pack(std::string_view offer) {
    for (const CataloguePack& p : PACKS)
        if (p.id == offer) return true;
    return false;
}

// Two ways to be paid: the premium side of the season track, or membership of a pack, the starter
// pack included. The XP plays no part, so lightning at 250 XP on the free side is not paid.
bool CatalogueItem::paid() const { return offer == PREMIUM || is_pack(offer); }

// Returns an empty string when the item has no file of its own, so callers must test for that
// before loading. The result may be a .glb model, a .webp or a .png, depending on the item.
std::string CatalogueItem::asset_path() const {
    // A std::string copy of the id, because the paths below are joined with + and a string_view
    // cannot be added to a literal.
    const std::string text(id);
    if (kind == V) {
        if (id == "turbo") return "assets/vehicles/turbo_manta/turbo_cartoon_v1.glb";
        if (id == "manta") return "assets/vehicles/turbo_manta/manta_cartoon_v1.glb";
        if (id == "hw26_vehicle_pumpkin_carriage") return "assets/store/halloween/carrosse_race.png";
        if (id == "lea" || id == "hugo" || id == "bot" || id == "police" || id == "titan" || id == "neon")
            return "assets/vehicles/upcoming/" + text + ".webp";
        // Vehicles without a listed file end here, for example puce, gecko or bison. A new vehicle
        // also gets an empty path until it is named above.
        return "";
    }
    if (kind == A) {
        // The avatar catalogue goes first because its paths follow no single pattern: avatar01_dj
        // lies under lot01, titan_ms_avatar_shark under the titan folder with a shortened name.
        if (const AvatarEntry* e = avatar_catalog::find(id)) return std::string(e->path);
        // This must come before the general rule below, which would build
        // assets/progression/avatars/helmet.png instead of the shared icons picture.
        if (id == "helmet") return "assets/progression/icons.png";
        // For avatars absent from the catalogue the id is the file name: fox gives
        // assets/progression/avatars/fox.png. An avatar filed elsewhere needs a catalogue entry,
        // or it ends up with a path built here.
        return "assets/progression/avatars/" + text + ".png";
    }
    if (kind == L) {
        // The path is copied into a new string, so the result does not depend on the lifetime of
        // the design entry.
        if (const LiveryDesign* d = livery_catalog::find(id)) return std::string(d->texture);
        return "";
    }
    if (kind == S) {
        if (const StickerDesign* d = sticker_catalog::find(id)) return std::string(d->texture);
        // These fallbacks apply when the sticker catalogue has no entry for the id; an entry there
        // wins over both.
        if (id == "lightning" || id == "flame") return "assets/progression/stickers/" + text + ".png";
        // The match is on the prefix, so hw26a_sticker_bat qualifies, while slot_halloween_2026_02
        // does not, although both belong to the same offer.
        if (id.starts_with("hw26a_")) return "assets/store/halloween/" + text + ".png";
        return "";
    }
    if (kind == M) return "assets/progression/markings/numbers.png";
    // Paints reach this point, as no branch above handles their kind.
    return "";
}

// The first seven keys are always written, even when asset_path is empty. The later ones depend on
// the item, so a reader must allow for their absence.
Record CatalogueItem::to_record() const {
    Record r{{"id", id},       {"kind", kind},   {"name", name},
             {"paid", paid()}, {"offer", offer}, {"ready", ready()},
             {"asset_path", asset_path()}};
    if (model >= 0) r["model"] = model;
    if (!hex.empty()) r["hex"] = hex;
    // Three ids get the key although their flag is false: the record for lightning holds
    // procedural = false, while the one for hugo has no such key. Testing the flag alone would
    // drop the key from those three.
    if (procedural || id == "lightning" || id == "flame" || id == "fugitif_truck") r["procedural"] = procedural;
    // Written for seasonal offers and left out elsewhere, so the default of 0 XP in pack and base
    // rows is not mistaken for a position on the track.
    if (seasonal_offer()) r["season_xp"] = season_xp;
    if (deferred) r["deferred"] = true;
    return r;
}

// A linear scan in which the first match wins, so ids must be unique across all kinds, not just
// within one. The pointer leads into the constant table: callers must not free it, and it is null
// for an unknown id.
const CatalogueItem* find(std::string_view id) {
    for (const CatalogueItem& it : ITEMS)
        if (it.id == id) return &it;
    return nullptr;
}

// The kind is checked after the lookup, not during it: asking for a sticker named "turbo" finds
// the vehicle, sees the wrong kind and gives null.
const CatalogueItem* find(std::string_view kind, std::string_view id) {
    const CatalogueItem* it = find(id);
    return it && it->kind == kind ? it : nullptr;
}

// Moves vehicles to the front and keeps the given order within both groups. For the starter list
// this gives gecko, fusee, then avatar01_skater and the rest. Ids that are not in ITEMS are kept
// among the others, and duplicates stay, so the result has as many entries as the input.
std::vector<std::string> pack_display_items(const std::vector<std::string>& ids) {
    std::vector<std::string> vehicles, others;
    for (const std::string& id : ids) {
        const CatalogueItem* it = find(id);
        (it && it->kind == V ? vehicles : others).push_back(id);
    }
    // Appending the second group to the first keeps both in order without a sort; an empty input
    // gives an empty list.
    vehicles.insert(vehicles.end(), others.begin(), others.end());
    return vehicles;
}

}  // namespace velkstra::game::catalog_v2
