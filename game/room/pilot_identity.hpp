// Public pilot identity: what a pilot shows of itself to other phones beside its name and car —
// an avatar, a level and one equipped badge. Every profile that crosses from one phone to another
// is cleaned here, so a peer can never make another phone show an avatar, level or badge that
// does not exist. Stateless.
//
// Invariants of `clean`: `avatar` is a catalogue avatar ("helmet" by default), `level` is 0 (no
// level) or 1..1666667, `badge` is "" or one of the 61 known badge ids.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/record.hpp"

namespace velkstra::game::pilot_identity {

inline constexpr int MAX_LEVEL = 1666667;

extern const std::array<std::string_view, 16> AVATARS;
// Badge family and its number of tiers; ids are "<family>_<tier>" (badge_ids).
extern const std::array<std::pair<std::string_view, int>, 16>& BADGE_COUNTS;

// The value when it is a known badge id, else "".
std::string badge(const Record& value);
// {avatar, level, badge} from any record; no other field is copied.
Record clean(const Record& value);

}  // namespace velkstra::game::pilot_identity
