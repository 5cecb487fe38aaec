// badge_catalogue: the presentation of each achievement for the badge pages (artwork, icon,
// titles and conditions in both languages, the modes, family, sessions, tracks and vehicles the
// filters select on, a display scale, the proposed mark), as a `BadgeVisual` record.
//
// Achievements whose id begins with "v2." describe themselves and come back as they are. Every
// other one is merged with its row of "qz_badges/data/catalogue_visuals.json":
//   { "catalogue": [ { "id": <text or number>, <any BadgeVisual field>... }, ... ] }
// Other top-level keys are ignored; rows are indexed by their id as text, a later row replacing an
// earlier one with the same id.
//
// Invariants: one process-wide cache of rows, filled on the first call that needs it and never
// cleared or reloaded once it holds a row (a missing or damaged file is tried again on each call).
// Every call returns a fresh record the caller owns; cached rows are never handed out. Numbers
// from achievements (tier, icon) are range-checked before they are converted: NaN, infinities and
// values past int64 count as absent.
#pragma once

#include <array>
#include <string>

#include "engine/core/record.hpp"
#include "engine/render/texture.hpp"

namespace velkstra::game::badge_catalogue {

inline constexpr const char* VISUALS_FILE = "qz_badges/data/catalogue_visuals.json";
inline constexpr const char* ART_DIR = "qz_badges/assets/art/";
inline constexpr const char* ICON_DIR = "qz_badges/assets/icons/";

// The artwork keys of the legacy icon indices 0 to 11.
inline constexpr std::array<const char*, 12> LEGACY_ART = {
    "helmet_career", "helmet_career", "racing_victory", "racing_victory",     "garage_mastery", "world_tracks",
    "ramp_king",     "shield_defense", "stopwatch_survival", "speed_limit", "road_distance",  "comeback"};

// The `BadgeVisual` of an achievement (a `BadgeDefinition` or a self-described "v2." record).
Record visual(const Record& achievement);
// The merge of an achievement with a visuals row (the steps of `visual` after the file lookup).
Record merge(const Record& achievement, const Record& row);
// The artwork key of `LEGACY_ART` at an index clamped to 0..11 (non-finite reads as 0).
std::string legacy_art(const Record& index);

// The artwork image of the achievement's visual; null when the picture is missing.
TextureRef texture_for(const Record& achievement);
// The artwork of `LEGACY_ART` at `index` clamped to 0..11.
TextureRef legacy_texture(int index);
// The picture of an art key, or of an icon key (SVG rasterised at `size` px); null when missing.
TextureRef art_texture(const std::string& key);
TextureRef icon_texture(const std::string& key, int size = 64);

}  // namespace velkstra::game::badge_catalogue
