// Lookups over the cosmetic catalogue for pages: copies of packs and items, where an item comes
// from, which vehicle previews a pack, the season track in order, and the flat picture of an
// item. Every record handed out is a copy the caller may change.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/render/image.hpp"

namespace velkstra::game::store_catalog {

// {id, name, items (display order), poster}, or an empty record for an id that is no pack.
Record pack(std::string_view id);
// The item's record, or an empty record.
Record item(std::string_view id);
// "track" for a season 1 item, its pack id, or "" (base items, unknown ids).
std::string pack_for(std::string_view id);
// "Pass saison 1", the pack's name, or "", passed through `translate` when given.
std::string source_label(std::string_view id, const std::function<std::string(std::string_view)>& translate = {});
int preview_vehicle(std::string_view offer_id, int preferred, int fallback);
// The season track: season items but the deferred, by threshold, free before paid on a tie.
std::vector<Record> track();
// The drawn picture of an item without a file: a paint swatch (32 × 32) or a procedural livery
// (96 × 96); empty for anything else (callers load `asset_path` for the others).
Image drawn_picture(const Record& entry);

}  // namespace velkstra::game::store_catalog
