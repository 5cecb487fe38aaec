// audio_settings: the player's mix in "audio.cfg" (per-user data folder).
//
// File: INI (ConfigFile), section "mix" with "music" and "effects" (reals, percent 0..100,
// default 100) and "muted" (bool, default false). Other sections and keys survive a rewrite.
// A missing or unreadable file gives the defaults; a value of the wrong type gives its default;
// a level outside 0..100 reads as the nearest level in range. Reading never writes: a corrected
// value reaches the file only when the player changes the mix. A write goes to "audio.cfg.tmp"
// and is renamed over the file, so a crash leaves the old file or the new one, never half.
#pragma once

#include <filesystem>

namespace velkstra::game {

struct AudioMix {
    double music = 100.0;
    double effects = 100.0;
    bool muted = false;
    bool operator==(const AudioMix&) const = default;
};

namespace audio_settings {

inline constexpr const char* FILE_NAME = "audio.cfg";

double clamp_level(double level);
AudioMix load(const std::filesystem::path& path);
bool save(const std::filesystem::path& path, const AudioMix& mix);

}  // namespace audio_settings
}  // namespace velkstra::game
