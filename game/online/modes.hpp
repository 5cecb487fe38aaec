// The online mode table: the three modes that can be searched online, one definition row each,
// the build tag and feature list that the phone, the dedicated server instance and the game
// server must share, the older build a server instance may still be given, and the gates that
// hold a capabilities record, an assignment or a group launch against the table.
//
// Nothing here keeps state or fails: a gate answers false for anything malformed (a field that is
// absent or of another kind counts as an empty text, list or record). The Coliseum row follows the
// Coliseum configuration (its match length and rules tag), so the two can never disagree.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::modes {

inline constexpr std::string_view KING = "king";
inline constexpr std::string_view COLISEUM = "coliseum";
inline constexpr std::string_view FUGITIF = "fugitif";
/// The menu order.
inline constexpr std::array<std::string_view, 3> ORDER{KING, COLISEUM, FUGITIF};

inline constexpr std::string_view BUILD = "qz-modes-v11-g1-coliseum";
/// Sent unchanged with every enqueue and group request. The first entry must be listed by the
/// game server before the Promontoire arena may be chosen.
inline constexpr std::array<std::string_view, 5> FEATURES{"coliseum_promontoire_v1", "bot_difficulty_v1",
                                                          "selene_relief_v3", "coliseum_dune_v1", "public_match_v1"};
/// The older build a server instance may still be given in a match job.
inline constexpr std::string_view COMPAT_BUILD = "qz-modes-v3";

// One mode's row. `tracks` holds King and Fugitif track indices or Coliseum arena ids.
struct ModeDefinition {
    std::string_view id;
    bool global_ready = false;  ///< may be searched online
    int max_humans = 0;         ///< most human drivers in one match or friends group
    int min_humans = 0;
    int vehicles = 0;
    int fill_after_seconds = 0;
    int match_seconds = 0;
    std::string_view rules_version;  ///< carried by every enqueue, assignment, message and result
    std::optional<int> overtime_seconds;
    std::string_view compat_rules;  ///< `rules_version` under COMPAT_BUILD
    Record tracks;                  ///< a list
};

/// The row of a mode id, or null for any other text.
const ModeDefinition* definition(std::string_view mode);

/// "ramp" gives "king", "fugitive" gives "fugitif"; anything else unchanged.
std::string canonical(std::string_view mode);
/// The reverse of `canonical`.
std::string menu_id(std::string_view mode);
/// "VIVO ZA DOV ORIR", "COLISEUM", "FUGITIF", "" for any other id.
std::string title(std::string_view mode);
/// A copy of the mode's row as a record ({} for an unknown mode); under COMPAT_BUILD with the
/// older rules tag (and, for Coliseum, the older 120 s match on two arenas without overtime).
Record rules(std::string_view mode, std::string_view build = BUILD);
bool known_build(std::string_view build);
bool can_search(std::string_view mode);

// Gates.
bool supported(const Record& capabilities, std::string_view mode);
/// `value`'s `mode` (absent counting as "king") equals `expected`, a mode that may be searched.
bool accepts(const Record& value, std::string_view expected = KING);
bool accepts_assignment(const Record& value);
bool accepts_assignment(const Record& value, const std::vector<std::string>& allowed);
bool supports_vehicle(const Record& capabilities, int vehicle);
/// `track` is an arena id (text) or a track index (number).
bool supports_arena(const Record& capabilities, std::string_view mode, const Record& track);
bool supports_bot_difficulty(const Record& capabilities, std::string_view mode);

/// Vehicle ids that may play online: every catalogue model but TITAN.
bool online_model(int vehicle);

}  // namespace velkstra::game::modes
