/*
 * Reads and writes one boolean in a small INI file, loading the file anew on each call and keeping
 * no state between calls.
 */
#include "game/platform/display_settings.hpp"

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"

namespace velkstra::game::display_settings {
namespace {

constexpr std::size_t MAX_BYTES = 16 * 1024;

}  // namespace

bool fullscreen(const std::filesystem::path& path) {
    ConfigFile cfg;
    if (!cfg.load(path, MAX_BYTES)) return false;
    const Record v = cfg.get_value("window", "fullscreen");
    // The type is tested first, so a number or a text such as "true" counts as false.
    return v.is_boolean() && v.get<bool>();
}

bool save_fullscreen(const std::filesystem::path& path, bool on) {
    ConfigFile cfg;
    cfg.load(path, MAX_BYTES);  // keep what else the file holds; a damaged one starts afresh
    cfg.set_value("window", "fullscreen", on);
    return files::write_file_replacing(path, cfg.encode_to_text());
}

}  // namespace velkstra::game::display_settings
