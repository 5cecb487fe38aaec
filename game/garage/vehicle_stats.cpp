/*
 * Assembles the texts of a vehicle's rating rows from the catalogue, the terrain tables and the
 * Coliseum configuration. rows does the work in one pass, and sand_rating supplies one of its
 * marks by converting a grip value. Row order matters to callers, because SIDE_DAMAGE_ROW finds
 * its row by position.
 */
#include "game/garage/vehicle_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/catalog/vehicle_catalog.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/vehicles/terrain_balance.hpp"

namespace velkstra::game::vehicle_stats {

namespace {
// templ must hold exactly one floating-point conversion; a result over 95 bytes is cut to fit the
// buffer.
std::string format(const char* templ, double value) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, templ, value);
    return buffer;
}
std::string tenth(int value) { return std::to_string(value) + "/10"; }
}  // namespace

int sand_rating(int model) {
    if (model < 0 || model >= 14) return 0;
    // Scales grip so that SAND_TEN_POINT_GRIP earns 10: a grip of 0.95 gives 9.5 / 1.36 ≈ 6.99,
    // rounded to 7. Higher grips are held at 10 by the clamp below.
    const double r = std::round(terrain_balance::LOOSE_GRIP[static_cast<std::size_t>(model)] * 10.0 / SAND_TEN_POINT_GRIP);
    return std::clamp(static_cast<int>(r), 0, 10);
}

std::vector<RatingRow> rows(int m, bool en, const std::function<std::string(std::string_view)>& translate) {
    if (m < 0 || m >= vehicle_catalog::COUNT) return {};
    // Captions take one of two routes: tr hands the French text to the callback, or returns it as
    // is when there is none, while pick chooses between two literals by en and never consults the
    // callback.
    const auto tr = [&](std::string_view fr) { return translate ? translate(fr) : std::string(fr); };
    const auto pick = [&](const char* fr, const char* english) { return std::string(en ? english : fr); };
    const auto& r = vehicle_catalog::RATINGS[static_cast<std::size_t>(m)];
    // The rows do not follow the index order of RATINGS: r[4] and r[5] come before r[3], so a
    // change to either order must keep each caption with its own index.
    std::vector<RatingRow> out = {
        {tr("Vitesse"), tenth(r[0]), ""},
        {tr("Accélération"), tenth(r[1]), ""},
        {tr("Maniabilité"), tenth(r[2]), ""},
        {tr("Poussée"), tenth(r[4]), ""},
        {tr("Stabilité"), tenth(r[5]),
         pick("Redressement après inclinaison : une note élevée correspond à un angle récupérable plus grand.",
              "Passive recovery after tipping: higher means a larger recoverable angle.")},
        {tr("Adhérence sur terre"), tenth(r[3]), ""},
        {pick("Adhérence sable", "Sand grip"), tenth(sand_rating(m)),
         pick("Note d’adhérence sur sable. Plus élevée = meilleure accroche ; indépendante de la note sur terre.",
              "Sand grip rating. Higher means more grip; independent of the dirt rating.")},
        {tr("Adhérence glace"), tenth(terrain_balance::ice_rating(m)), ""},
        {tr("Adhérence asphalte"), tenth(vehicle_catalog::asphalt_rating(m)), ""},
    };
    // One sample along +x stands for both flanks; it fills the side row and the tooltip of the
    // impact row.
    const double side = coliseum_config::zone_multiplier(Vector3(1, 0, 0), m);
    const double roof = coliseum_config::roof_multiplier(m);
    out.push_back({pick("Résistance", "Health"), format(en ? "%.0f HP" : "%.0f PV", coliseum_config::health_of(m)), ""});
    // The tooltip is joined from two formatted halves because format takes a single value.
    out.push_back({pick("Puissance d’impact", "Impact power"), format("×%.2f", coliseum_config::power_of(m)),
                   format(en ? "Damage received: roof ×%.2f" : "Dégâts reçus : toit ×%.2f", roof) +
                       format(en ? " · sides ×%.2f" : " · flancs ×%.2f", side)});
    out.push_back({pick("Dégâts latéraux subis", "Side damage taken"), format("×%.2f", side),
                   pick("Multiplicateur des dégâts reçus sur les flancs. Plus faible = meilleure protection.",
                        "Damage received on the sides. Lower means better protection.")});
    // Model 12 differs only in its tooltip; its figure comes from roof_multiplier like the others.
    out.push_back({pick("Dégâts sur le toit", "Roof damage taken"), format("×%.2f", roof),
                   m == 12 ? pick("Cockpit ouvert : dégâts accrus sur le haut de l’arceau et des dossiers.",
                                  "Open cockpit: upper cage and seat backs take increased damage.")
                           : pick("Multiplicateur des dégâts reçus sur le toit.", "Damage received on the roof.")});
    return out;
}

}  // namespace velkstra::game::vehicle_stats
