#include "game/room/cosmetic_catalog.hpp"

#include <algorithm>
#include <array>

#include "game/catalog/car_paint.hpp"

namespace velkstra::game::cosmetic_catalog {

namespace {

struct Kind {
    std::string_view name;
    std::string_view fallback;
    std::array<std::string_view, 6> basics;
};

constexpr std::array<Kind, 3> KINDS = {{
    {"avatar", "helmet", {"helmet", "fox", "robot", "panda", "gold", "wolf"}},
    {"livery", "plain", {"plain", "stripes", "checks", "", "", ""}},
    {"sticker", "none", {"none", "lightning", "flame", "", "", ""}},
}};

}  // namespace

std::string clean(std::string_view kind, const Record& value) {
    if (kind == "paint") return value.is_string() ? car_paint::clean(value) : std::string("orange");
    const auto it = std::find_if(KINDS.begin(), KINDS.end(), [&](const Kind& k) { return k.name == kind; });
    if (it == KINDS.end()) return "";
    if (!value.is_string()) return std::string(it->fallback);
    const auto& text = value.get_ref<const std::string&>();
    if (!text.empty() && std::find(it->basics.begin(), it->basics.end(), text) != it->basics.end()) return text;
    return std::string(it->fallback);
}

std::string clean_marking(const Record& value, std::string_view sticker) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "none" || text == "number" || text == "sticker") return text;
    }
    return sticker != "none" ? "sticker" : "number";
}

std::string effective_sticker(std::string_view marking, std::string_view sticker) {
    return marking == "sticker" ? std::string(sticker) : std::string("none");
}

}  // namespace velkstra::game::cosmetic_catalog
