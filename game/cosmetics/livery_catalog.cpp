/*
 * Holds the wrap liveries as one constant array and answers every question about them by scanning
 * it. The by-id calls share the linear search in design_table, so an unknown id ends as a null
 * pointer, an empty record, false or a null texture, depending on the call. Rows carry only a
 * picture path; cosmetic_art loads and shares the picture when texture is asked for.
 */
#include "game/cosmetics/livery_catalog.hpp"

#include "game/cosmetics/design_table.hpp"

namespace velkstra::game::livery_catalog {


// The argument carries its own extension here, whereas DONE adds .png itself. Both join adjacent
// string literals, so the argument must be a literal, not a variable.
#define LOT01(file) "assets/progression/liveries/lot01/" file
#define DONE(id) "assets/store/completed/" id ".png"

// The values follow the field order of LiveryDesign, so the last three numbers are scale,
// roughness and metallic. The count must agree with the header's declaration: a 35th row does not
// compile, and a missing one leaves a default row with an empty id, which find("") would match.
const std::array<LiveryDesign, 34> ITEMS = {{
    {"livery01_spray_rush", "Bombes fluo", "graffiti", LOT01("spray_rush.png"), 0.6, 0.58, 0.12},
    {"livery01_comic_pop", "Street Pop", "graffiti", LOT01("comic_pop.png"), 0.56, 0.62, 0.1},
    {"livery01_night_tag", "Tag nocturne", "graffiti", LOT01("night_tag.png"), 0.62, 0.64, 0.12},
    {"livery01_forest_camo", "Camo forêt", "camo", LOT01("forest_camo.png"), 0.88, 0.82, 0.05},
    {"livery01_arctic_camo", "Camo arctique", "camo", LOT01("arctic_camo.png"), 0.82, 0.7, 0.08},
    {"livery01_desert_camo", "Camo désert", "camo", LOT01("desert_camo.png"), 0.78, 0.83, 0.04},
    {"livery01_synthwave", "Néo-rétro", "graphic", LOT01("synthwave.png"), 0.48, 0.4, 0.18},
    {"livery01_tiger", "Tigre urbain", "graphic", LOT01("tiger.png"), 0.62, 0.48, 0.12},
    {"livery01_jade_scales", "Écailles jade", "graphic", LOT01("jade_scales.png"), 0.8, 0.4, 0.2},
    {"livery01_electric_marble", "Marbre électrique", "material", LOT01("electric_marble.png"), 0.52, 0.32, 0.18},
    {"livery01_magma", "Magma", "material", LOT01("magma.png"), 0.56, 0.58, 0.12},
    {"livery01_origami", "Origami", "material", LOT01("origami.png"), 0.58, 0.6, 0.12},
    {"hw26a_livery_flames", "Flammes d’enfer", "graphic", "assets/store/halloween/hw26a_livery_flames.png", 0.6, 0.7, 0.1},
    {"hw26a_livery_claws", "Griffures", "graphic", "assets/store/halloween/hw26a_livery_claws.png", 0.6, 0.7, 0.1},
    {"hw26a_livery_web", "Toile nocturne", "graphic", "assets/store/halloween/hw26a_livery_web.png", 0.6, 0.7, 0.1},
    {"qz26_livery_racing_blocks", "Blocs racing", "graphic", "assets/store/liveries/qz26_livery_racing_blocks.png", 0.6, 0.7, 0.1},
    {"qz26_livery_brushed_steel", "Acier brossé", "material", "assets/store/liveries/qz26_livery_brushed_steel.png", 0.6, 0.55, 0.2},
    {"slot_explore_02", "Reliefs sauvages", "graphic", DONE("slot_explore_02"), 0.55, 0.7, 0.1},
    {"slot_halloween_2026_01", "Ronces de minuit", "graphic", DONE("slot_halloween_2026_01"), 0.55, 0.7, 0.1},
    {"slot_imagine_01", "prisme-onirique", "graphic", DONE("slot_imagine_01"), 0.55, 0.7, 0.1},
    {"slot_imagine_02", "vagues-astrales", "graphic", DONE("slot_imagine_02"), 0.55, 0.7, 0.1},
    {"slot_wild_02", "Rosettes fauves", "graphic", DONE("slot_wild_02"), 0.55, 0.7, 0.1},
    {"slot_wild_03", "Zèbre graphite", "graphic", DONE("slot_wild_03"), 0.55, 0.7, 0.1},
    {"slot_season1_free_01", "Éclats d’asphalte", "graphic", DONE("slot_season1_free_01"), 0.55, 0.7, 0.1},
    {"slot_season1_free_02", "Ondes solaires", "graphic", DONE("slot_season1_free_02"), 0.55, 0.7, 0.1},
    {"slot_season1_free_03", "Flux électrique", "graphic", DONE("slot_season1_free_03"), 0.55, 0.7, 0.1},
    {"slot_season1_premium_04", "Opale cinétique", "graphic", DONE("slot_season1_premium_04"), 0.55, 0.7, 0.1},
    {"slot_season1_premium_01", "Circuit pop", "graphic", DONE("slot_season1_premium_01"), 0.55, 0.7, 0.1},
    {"slot_season1_premium_02", "Marées turquoise", "graphic", DONE("slot_season1_premium_02"), 0.55, 0.7, 0.1},
    {"slot_season1_premium_03", "Archipel solaire", "graphic", DONE("slot_season1_premium_03"), 0.55, 0.7, 0.1},
    {"slot_season1_free_11", "Topographie électrique", "graphic", DONE("slot_season1_free_11"), 0.55, 0.7, 0.1},
    {"titan_ms_livery_forge", "Forge", "graphic", "assets/store/titan/paint_forge.png", 0.65, 0.64, 0.12},
    {"titan_ms_livery_impact_lime", "Impact lime", "graphic", "assets/store/titan/paint_impact_lime.png", 0.65, 0.64, 0.12},
    {"titan_ms_livery_arena_racing", "Arène racing", "graphic", "assets/store/titan/paint_arena_racing.png", 0.65, 0.64, 0.12},
}};

#undef LOT01
#undef DONE

// The pointer refers into ITEMS, which is constant and lives as long as the program, so callers
// may keep it.
const LiveryDesign* find(std::string_view id) { return design_table::find(ITEMS, id); }

Record item(std::string_view id) {
    const LiveryDesign* d = find(id);
    if (!d) return Record::object();
    return Record{{"id", d->id},           {"name", d->name},   {"theme", d->theme},      {"texture", d->texture},
                  {"scale", d->scale}, {"roughness", d->roughness}, {"metallic", d->metallic}};
}

// True for wraps only: "stripes" gives false, which is how marking::car_livery knows to fall back
// to the basic ids.
bool is_reserved(std::string_view id) { return find(id) != nullptr; }

// For "material" this gives the three lot01 materials, then qz26_livery_brushed_steel, because
// rows are taken as they stand. A theme that no row uses gives an empty list.
std::vector<std::pair<std::string, std::string>> entries(std::string_view theme) {
    return design_table::entries(ITEMS, theme);
}

// Null covers both an unknown id and a picture that failed to load; cosmetic_art remembers the
// failure until its clear is called.
TextureRef texture(std::string_view id) { return design_table::texture(ITEMS, id); }

}  // namespace velkstra::game::livery_catalog
