/*
 * Reduces mode, livery and sticker values to ids that can be drawn, whatever type of record they
 * arrive in. Each cleaner tests for a string, then for membership in a fixed list or a catalogue,
 * and otherwise falls back to a default. The car cleaners ask the catalogues first and leave the
 * rest to clean_basic.
 */
#include "game/cosmetics/marking.hpp"

#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/sticker_catalog.hpp"

namespace velkstra::game::marking {

namespace {
constexpr std::array<std::string_view, 6> AVATARS = {"helmet", "fox", "robot", "panda", "gold", "wolf"};
constexpr std::array<std::string_view, 3> LIVERIES = {"plain", "stripes", "checks"};
constexpr std::array<std::string_view, 3> STICKERS = {"none", "lightning", "flame"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view id) {
    for (const std::string_view v : list)
        if (v == id) return true;
    return false;
}

std::string text_of(const Record& value) { return value.is_string() ? value.get<std::string>() : std::string(); }
}  // namespace

std::string clean(const Record& value, std::string_view sticker) {
    if (value.is_string()) {
        const std::string& v = value.get_ref<const std::string&>();
        if (among(MODES, v)) return v;
    }
    // A null mode with "flame" gives "sticker"; with "none" it gives "number".
    return sticker != "none" ? "sticker" : "number";
}

std::string effective_sticker(const Record& mode, std::string_view sticker) {
    return clean(mode, sticker) == "sticker" ? std::string(sticker) : std::string("none");
}

bool basic(std::string_view kind, std::string_view id) {
    if (kind == "avatar") return among(AVATARS, id);
    if (kind == "livery") return among(LIVERIES, id);
    if (kind == "sticker") return among(STICKERS, id);
    return false;
}

// Each named kind's default is itself in that kind's basic list, so cleaning an already cleaned id
// changes nothing.
std::string default_of(std::string_view kind) {
    if (kind == "avatar") return "helmet";
    if (kind == "livery") return "plain";
    if (kind == "sticker") return "none";
    return "";
}

std::string clean_basic(std::string_view kind, const Record& value) {
    const std::string id = text_of(value);
    return value.is_string() && basic(kind, id) ? id : default_of(kind);
}

std::string car_livery(const Record& value) {
    // The catalogue is asked first because clean_basic knows only the three procedural ids and
    // would turn livery01_tiger into plain.
    if (value.is_string() && livery_catalog::is_reserved(value.get_ref<const std::string&>())) return value.get<std::string>();
    return clean_basic("livery", value);
}

std::string car_sticker(const Record& value) {
    if (value.is_string() && sticker_catalog::is_reserved(value.get_ref<const std::string&>())) return value.get<std::string>();
    return clean_basic("sticker", value);
}

}  // namespace velkstra::game::marking
