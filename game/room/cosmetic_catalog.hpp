// The visual catalogue's cleaning rules and the marking rule, as far as profiles that cross to
// other phones need them: a received avatar, livery, sticker, paint or marking becomes a value
// every phone can draw.
//
// The room's face of the cosmetic catalogue's cleaning (visual_catalog, marking): a ready
// catalogue id of the kind is kept as well as the basic ids, with no ownership test.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::cosmetic_catalog {

// A value that is not a text gives the kind's default ("helmet", "plain", "none", "orange");
// a catalogue or basic id of the kind stays; a paint goes through the paint table; anything else the default.
std::string clean(std::string_view kind, const Record& value);
// "none", "number" or "sticker" unchanged; otherwise "sticker" when the sticker is not "none",
// else "number".
std::string clean_marking(const Record& value, std::string_view sticker = "none");
// The sticker the marking shows: itself for "sticker", else "none".
std::string effective_sticker(std::string_view marking, std::string_view sticker);

}  // namespace velkstra::game::cosmetic_catalog
