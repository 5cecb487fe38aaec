/*
 * Reads the stored mix with a fallback for each value and writes it back through the same clamp,
 * so a level passing either way is finite and within 0 to 100.
 */
#include "game/audio/audio_settings.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"

namespace velkstra::game::audio_settings {
namespace {

constexpr std::size_t MAX_BYTES = 64 * 1024;

double read_level(const ConfigFile& cfg, const char* key) {
    const Record v = cfg.get_value("mix", key);
    if (!v.is_number()) return 100.0;
    const double level = v.get<double>();
    return std::isfinite(level) ? clamp_level(level) : 100.0;
}

}  // namespace

// The finite test comes first because std::clamp hands NaN back unchanged. So 140 gives 100, -5
// gives 0, and NaN or either infinity gives 100.
double clamp_level(double level) { return std::isfinite(level) ? std::clamp(level, 0.0, 100.0) : 100.0; }

AudioMix load(const std::filesystem::path& path) {
    ConfigFile cfg;
    AudioMix mix;
    if (!cfg.load(path, MAX_BYTES)) return mix;
    mix.music = read_level(cfg, "music");
    mix.effects = read_level(cfg, "effects");
    const Record muted = cfg.get_value("mix", "muted");
    // The type test must come before get<bool>; a value that is not a boolean leaves the sound on.
    mix.muted = muted.is_boolean() && muted.get<bool>();
    return mix;
}

bool save(const std::filesystem::path& path, const AudioMix& mix) {
    ConfigFile cfg;
    cfg.load(path, MAX_BYTES);  // keep what else the file holds; a damaged one starts afresh
    cfg.erase_section("mix");
    cfg.set_value("mix", "music", clamp_level(mix.music));
    cfg.set_value("mix", "effects", clamp_level(mix.effects));
    cfg.set_value("mix", "muted", mix.muted);
    return files::write_file_replacing(path, cfg.encode_to_text());
}

}  // namespace velkstra::game::audio_settings
