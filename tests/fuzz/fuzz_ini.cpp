// The settings-file reader on any bytes: it never crashes, and what it accepts writes back to a
// text that parses to the same file (keys, sections and values survive a rewrite).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/config_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    velkstra::ConfigFile cfg;
    if (!cfg.parse(text, 1u << 20)) return 0;
    for (const auto& section : cfg.sections())
        for (const auto& key : cfg.section_keys(section)) {
            (void)cfg.get_int(section, key, 0);
            (void)cfg.get_real(section, key, 0.0);
            (void)cfg.get_text(section, key);
            (void)cfg.get_list(section, key);
        }
    const std::string written = cfg.encode_to_text();
    velkstra::ConfigFile again;
    if (!again.parse(written, 64u << 20) || again.encode_to_text() != written) std::abort();
    return 0;
}
