// The settings of a solo Fugitif match, per pilot: rounds of the series, pursuers, their level and
// the course. Any record is cleaned into valid options (only integers pass: 6.0 or "6" give the
// default); they live in the pilot file's section [mode_fugitive] (keys rounds, bots,
// difficulty, track, integers), saved through the shared read-modify-write of pilot files, so a
// file that cannot be read is never replaced by one holding only this section.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"
#include "game/fugitif/fugitif_config.hpp"

namespace velkstra::game {

struct FugitiveSoloOptions {
    int rounds = 1;
    int bots = 4;
    int difficulty = 1;
    int track = 0;
    bool operator==(const FugitiveSoloOptions&) const = default;
    Record to_record() const;
};

namespace solo_options {

inline constexpr std::array<int, 2> BOT_COUNTS = {4, 6};
inline constexpr const auto& TRACK_IDS = fugitif_config::COURSES;
inline constexpr std::array<std::string_view, 6> TRACK_NAMES = {"LES DOCKS", "LA CARRIÈRE", "LE CANYON",
                                                                "BASE SÉLÈNE", "LE GLACIER", "LA FORÊT"};
inline constexpr std::array<std::string_view, 6> TRACK_NAMES_EN = {"THE DOCKS", "THE QUARRY", "THE CANYON",
                                                                   "SELENE BASE", "THE GLACIER", "THE FOREST"};
inline constexpr std::array<std::string_view, 3> LEVELS = {"DÉBUTANT", "NORMAL", "EXPERT"};
inline constexpr std::array<std::string_view, 3> LEVELS_EN = {"BEGINNER", "NORMAL", "EXPERT"};
inline constexpr const char* SECTION = "mode_fugitive";

FugitiveSoloOptions clean(const Record& value);
// The pilot's options (the active pilot for an empty id); defaults for an unknown pilot or a
// file that cannot be read.
FugitiveSoloOptions read(std::string_view id = "");
// DoesNotExist for an unknown pilot; otherwise the writer's status.
Status save(const FugitiveSoloOptions& value, std::string_view id = "");
// Names in the display language: English when `locale` begins with "en", French otherwise.
std::string track_name(int index, std::string_view locale);
std::string level_name(int index, std::string_view locale);

}  // namespace solo_options
}  // namespace velkstra::game
