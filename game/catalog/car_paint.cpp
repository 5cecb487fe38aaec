/*
 * Turns any paint value into a known id, then into an index or colour. Each lookup by value goes
 * through `clean` first, so the index used on the tables is always valid; `is_base` alone looks
 * the id up as given.
 */
#include "game/catalog/car_paint.hpp"

namespace velkstra::game::car_paint {

// The three tables share one order, and `is_base` relies on the base paints filling the first
// BASE_COUNT places.
const std::array<std::string_view, COUNT> IDS = {
    "orange", "blue", "red", "green", "yellow", "purple", "white", "graphite", "black", "pink",
    "starter_turquoise", "starter_navy", "starter_coral", "starter_copper", "starter_lime",
    "slot_season1_free_07", "slot_season1_free_08", "slot_season1_premium_12", "slot_season1_premium_13"};

const std::array<std::string_view, COUNT> NAMES = {
    "Orange", "Bleu", "Rouge", "Vert", "Jaune", "Violet", "Blanc", "Graphite", "Noir", "Rose flashy",
    "Turquoise", "Bleu nuit", "Corail", "Cuivre", "Vert citron",
    "Bleu glacier", "Sable doré", "Prune profonde", "Vert sauge"};

const std::array<std::string_view, COUNT> COLORS = {
    "#FF6B35", "#258BDB", "#E84550", "#60AD55", "#F6C945", "#9661D4", "#F4F0E5", "#34404E", "#10151C", "#FF36A6",
    "#10B7B5", "#1C3166", "#FF8A72", "#C47E4D", "#CBEA36",
    "#89C8DC", "#D4B580", "#733F67", "#93AD92"};

namespace {
// Exact, case-sensitive match; -1 when the id is unknown.
int find(std::string_view id) {
    for (int i = 0; i < COUNT; ++i)
        if (IDS[static_cast<std::size_t>(i)] == id) return i;
    return -1;
}
}  // namespace

std::string clean(std::string_view value) {
    if (find(value) >= 0) return std::string(value);
    if (value == "gold") return "pink";
    return "orange";
}

std::string clean(const Record& value) {
    if (!value.is_string()) return "orange";
    return clean(std::string_view(value.get_ref<const std::string&>()));
}

// Never -1, since `clean` returns only listed ids: "gold" gives 9 and a number gives 0.
int index_of(const Record& value) { return find(clean(value)); }

Color color(const Record& value) {
    return Color::hex(COLORS[static_cast<std::size_t>(index_of(value))]);
}

// No cleaning here, so "gold" is not a base paint although it reads as "pink".
bool is_base(std::string_view id) {
    const int i = find(id);
    return i >= 0 && i < BASE_COUNT;
}

}  // namespace velkstra::game::car_paint
