// Online presentation texts: the waiting room's caption and the match-found notice built from
// online match settings, and the looks of received bot seats. Every text is a French literal
// with its English twin beside it (`english` picks the twin; callers pass true when the locale
// begins with "en"). No state.
//
// Caption: mode title · track · difficulty · seats · rounds. In the public format (requested or
// confirmed options carry `public_version` 1) the track reads as random until the server
// confirms settings, and the difficulty always reads as set per bot.
//
// Bot looks: a bot seat still in the plain look (paint "orange", livery "plain", sticker "none",
// `appearance_version` 0; an absent field counts as that plain value) takes the next seeded look
// of bot_appearance; other bots keep theirs but still use up their look, so a bot's look depends
// only on the seed and its place among the bots. Vehicle, number and name never change.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::client_presentation {

/// Seat lists longer than this are returned as they came.
inline constexpr std::size_t MAX_ROSTER = 15;

struct WaitingSettingsView {
    std::string caption;
    int players = 0;  ///< Coliseum: the car count; other modes: the participants
    Record options;   ///< the cleaned OnlineMatchOptions the caption describes
};

/// `confirmed` values win over `requested` ones; an empty `confirmed` means nothing is confirmed.
WaitingSettingsView waiting_settings(std::string_view mode, const Record& requested, const Record& confirmed,
                                     bool english = false);
/// The match-found step detail of the waiting checklist.
std::string assigned_text(std::string_view mode, const Record& assignment, const Record& requested,
                          bool english = false);
/// A copy of a received seat list with looks for its bot seats, seeded by `seed_value` (the match id).
Record cosmetic_roster(const Record& values, std::string_view seed_value);

}  // namespace velkstra::game::client_presentation
