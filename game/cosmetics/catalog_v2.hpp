// The cosmetic catalogue: the one fixed table of everything a pilot can drive or wear
// (vehicles, paints, liveries, stickers, avatars, the race-number marking), the seven packs in
// store order, and the display order of a pack's items.
//
// Invariants (held by the data, checked by the tests): ids are unique; an item's `offer` is
// "base", a pack id, "season1_free" or "season1_premium"; each pack lists exactly the items of
// its offer, each once; `paid` is true exactly for pack items and premium-band items; `season_xp`
// is set exactly on the 41 season items; `hex` only on paints; vehicle models are unique. Every
// item is ready. Nothing writes the catalogue at run time.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::catalog_v2 {

struct CatalogueItem {
    std::string_view id;
    std::string_view kind;  // vehicle, paint, livery, sticker, avatar, marking
    std::string_view name;  // French, translated at display
    std::string_view offer;
    int season_xp = 0;      // season items only
    int model = -1;         // vehicles (not the Fugitif truck)
    std::string_view hex;   // paints: RRGGBB
    bool procedural = false;
    bool deferred = false;

    bool paid() const;
    bool ready() const { return true; }
    bool seasonal_offer() const { return offer.starts_with("season"); }
    // The picture resource ("assets/…"), a model file for TURBO and MANTA, or "".
    std::string asset_path() const;
    // The record pages read: id, kind, name, paid, offer, ready, asset_path and the optional
    // model, hex, procedural, season_xp, deferred.
    Record to_record() const;
};

struct CataloguePack {
    std::string_view id;
    std::string_view name;
    std::vector<std::string_view> items;
    std::string_view poster;
};

extern const std::array<CatalogueItem, 142> ITEMS;
extern const std::array<CataloguePack, 7> PACKS;

// The item with that id, or null.
const CatalogueItem* find(std::string_view id);
// The item with that id and kind, or null.
const CatalogueItem* find(std::string_view kind, std::string_view id);
// Vehicles first, then everything else (unknown ids included), each in the given order.
std::vector<std::string> pack_display_items(const std::vector<std::string>& ids);
bool is_pack(std::string_view offer);

}  // namespace velkstra::game::catalog_v2
