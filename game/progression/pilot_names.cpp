/*
 * Checks, compares, generates and stores pilot names. Three settings in the pilot's file work
 * together: `name` in `driver` is the current name, `automatic_name` in `identity` marks it as
 * generated for as long as both texts are equal, and `name_chosen` records a rename and stops any
 * further generation. The functions that write load the file first and change only these keys.
 */
#include "game/progression/pilot_names.hpp"

#include <cstdint>

#include "engine/core/random.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/core/pilot_id.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"
#include "game/core/text.hpp"

namespace velkstra::game::profiles {
namespace {

bool is_space(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Control characters, zero-width and direction marks, and the byte order mark. With them two names
// could look the same and still have different keys.
bool invisible(char32_t c) {
    return c < 32 || c == 127 || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

std::string text_of(const Record& v, std::string_view fallback = {}) {
    return v.is_string() ? v.get<std::string>() : std::string(fallback);
}

}  // namespace

std::string name_key(std::string_view value) {
    // Trimmed as a name is (every code point up to 32 at both ends), so a stored name with a
    // stray control character at an end still meets its twin.
    auto cps = text::decode(text::trim_control(value));
    // Done before the loop so that no-break spaces merge into runs and vanish at both ends, which
    // the trim above does not do for them.
    for (auto& c : cps)
        if (c == 0xA0) c = ' ';
    std::vector<char32_t> out;
    for (char32_t c : cps) {
        if (is_space(c)) {
            // Leading white space is dropped because `out` is still empty. "Jean", two spaces and
            // "PAUL" give "jean paul".
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
            continue;
        }
        out.push_back(text::to_lower(c));
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return text::encode(out);
}

std::string name_error(std::string_view value, std::string_view except_id) {
    const std::string trimmed = text::trim_control(value);
    if (trimmed.empty()) return std::string(NAME_EMPTY);
    for (char32_t c : text::decode(trimmed))
        if (invisible(c)) return std::string(NAME_INVISIBLE);
    const std::string key = name_key(trimmed);
    // The key is lower case, so "[Bot] Max" is caught as well.
    if (key.starts_with("[bot]")) return std::string(NAME_BOT_PREFIX);
    for (const auto& id : ids()) {
        // Lets a pilot keep its own name or change only its capitals.
        if (id == except_id) continue;
        if (name_key(title(id)) == key) return std::string(NAME_TAKEN);
    }
    return {};
}

std::string generated_name(int digits) {
    const int d = digits < 5 ? 5 : (digits > 12 ? 12 : digits);
    // `f` becomes the smallest number with `d` digits. For 5 digits it is 10000, and adding a
    // remainder from 0 to 89999 gives 10000 to 99999.
    std::uint64_t f = 1;
    for (int i = 1; i < d; ++i) f *= 10;
    const std::string bytes = random::secure_bytes(6);
    std::uint64_t r = 0;
    for (unsigned char b : bytes) r = (r << 8) | b;
    return std::string(DEFAULT_NAME) + std::to_string(f + r % (9 * f));
}

std::string automatic_name(std::string_view id) {
    const std::string path = profile_path(id);
    if (path.empty()) return {};
    const auto file = load_config(path).config;
    const std::string automatic = text_of(file.get_value("identity", "automatic_name"));
    if (automatic.empty() || automatic != text_of(file.get_value("driver", "name"))) return {};
    if (file.get_value("identity", "name_chosen") == Record(true)) return {};
    return automatic;
}

// An empty id means the active pilot. A pending one gets Ok with nothing written.
Status ensure_default_name(std::string_view id_view) {
    const std::string id = id_view.empty() ? active() : std::string(id_view);
    if (id == PENDING) return Status::Ok;
    if (!pilot_id::names_pilot(id)) return Status::InvalidParameter;
    const std::string path = profile_path(id);
    auto loaded = load_config(path);
    if (!loaded.readable()) return Status::CantRead;
    ConfigFile& file = loaded.config;
    if (file.get_value("identity", "name_chosen") == Record(true)) return Status::Ok;
    const std::string name = text_of(file.get_value("driver", "name", std::string(DEFAULT_NAME)));
    if (!name.empty() && name != DEFAULT_NAME) return Status::Ok;
    if (!records::get_text(cloud_binding::state(id), "version").empty()) return Status::Ok;
    std::string candidate = generated_name();
    while (!name_error(candidate, id).empty()) candidate = generated_name(8);
    file.set_value("driver", "name", candidate);
    // Must be the same text as the name, or automatic_name() would not recognise it.
    file.set_value("identity", "automatic_name", candidate);
    return save_config(file, path);
}

Status replace_automatic_name(std::string_view id, std::string_view expected, std::string_view value) {
    const std::string path = profile_path(id);
    if (path.empty() || id == PENDING) return Status::InvalidParameter;
    auto loaded = load_config(path);
    if (!loaded.loaded()) return Status::CantRead;
    ConfigFile& file = loaded.config;
    // Both entries must still hold the expected name, so a rename made meanwhile is not
    // overwritten. An empty `expected` is turned away because missing entries also read as empty
    // and would match.
    if (expected.empty() || text_of(file.get_value("identity", "automatic_name")) != expected ||
        text_of(file.get_value("driver", "name")) != expected)
        return Status::Busy;
    file.set_value("driver", "name", std::string(value));
    file.set_value("identity", "automatic_name", std::string(value));
    return save_config(file, path);
}

Status rename(std::string_view id, std::string_view pilot_name) {
    // Cut before the check, so that name_error() judges the text that will be stored.
    const std::string name = text::left(text::trim_control(pilot_name), NAME_LIMIT);
    if (!pilot_id::names_pilot(id) || !listed(id) || !name_error(name, id).empty()) return Status::InvalidParameter;
    // The whole file is kept: a damaged one is refused rather than replaced by a bare name.
    return update_config(profile_path(id), [&](ConfigFile& file) {
        file.set_value("driver", "name", name);
        file.set_value("identity", "name_chosen", true);
        // Without the marker, replace_automatic_name() answers Busy and leaves the chosen name
        // alone.
        file.erase_section_key("identity", "automatic_name");
        return Status::Ok;
    });
}

}  // namespace velkstra::game::profiles
