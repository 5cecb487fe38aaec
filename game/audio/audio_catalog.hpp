// audio_catalog: every sound the game plays, one constant row per short cue id, and the ordered
// race playlist. The mixer takes all its mixing rules (voice priority, cooldown, instance limit,
// pitch spread, music ducking) from the row; nothing plays an audio file that is not a row.
//
// Invariants: ids are unique lower snake case; the ids rules compose all exist (race_count_1..3,
// king_hold_1..4, engine_<compact|muscle|truck>_<idle|run>, impact_<light|medium|heavy>_01..03,
// ramp_entry_01..02); the rows of a variant group share every field but the file; paths are
// relative to the assets folder and lie under "audio/"; the table never changes at run time.
// Depends on the standard library only, so the sound generator compiles it on its own.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace velkstra::game {

struct SoundAsset {
    bool loop = false;
    double gain_db = 0.0;         ///< base level; players add their own gain on top
    int priority = 5;             ///< voice-pool rank, 5..100; 87 or more also ducks the music
    int cooldown_ms = 0;          ///< minimum time between two starts within the group
    int max_instances = 1;        ///< voices of the group that may sound at once
    int pitch_random_cents = 0;   ///< half-width of the uniform pitch spread of each start
    double duration_s = 0.0;      ///< how long a voice is held (divided by its pitch factor)
    std::string_view category;    ///< music, mode, ui, multiplayer, race, stinger, vehicle, impact, ramp, truck, ambience
    std::string_view variant_group;  ///< empty: the cue id is its own group
    std::string path;             ///< relative to the assets folder ("audio/ui/ui_confirm.wav")
};

namespace audio_catalog {

inline constexpr std::size_t ROW_COUNT = 87;

/// `ASSETS`: cue id -> row.
const std::map<std::string, SoundAsset, std::less<>>& assets();
/// The row of `id`, or null when it is not a catalogue row.
const SoundAsset* find(std::string_view id);
/// The cooldown and instance group of a row: its variant group, or the id itself.
std::string_view group_of(std::string_view id, const SoundAsset& row);

/// `RACE_PLAYLIST`, in play order.
inline constexpr std::array<std::string_view, 10> RACE_PLAYLIST = {
    "mus_race_king",           "mus_race_arcade",          "mus_race_velkstra",       "mus_race_velkstra_1",
    "mus_race_velkstra_2",     "mus_race_anthem_20260927", "mus_race_extra_20260927", "mus_race_theme_20260927",
    "mus_race_velkstra_3",     "mus_race_anthem_2_20261003"};

bool in_race_playlist(std::string_view id);

}  // namespace audio_catalog
}  // namespace velkstra::game
