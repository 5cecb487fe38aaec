// Cleaning of a cosmetic value received from a peer, a room message or a stored profile: any
// value becomes a valid id of the asked kind. No ownership test: a peer's cosmetics belong to
// the peer's pilot and are shown whatever the local pilot owns.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::visual_catalog {

// Not a text: the kind's default (avatar helmet, livery plain, sticker none, paint orange, else
// ""); a ready catalogue id of that kind stays; a paint through the paint list; else the basic
// cleaning of the kind.
std::string clean(std::string_view kind, const Record& value);

}  // namespace velkstra::game::visual_catalog
