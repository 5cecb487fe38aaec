/*
 * Decides by kind and id whether an item is known, owned or part of a started season, and builds
 * the text a locked one shows. owned() and requirement() look the item up in catalog_v2 and end on
 * base_owned(), so the items every pilot starts with need no catalogue row. Whether a season has
 * started or is running is asked through season_policy(), which uses one process-wide calendar or,
 * while that is empty, the season table.
 */
#include "game/cosmetics/store_access.hpp"


#include "game/catalog/car_paint.hpp"
#include "game/cosmetics/avatar_catalog.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/marking.hpp"
#include "game/cosmetics/season_config.hpp"
#include "game/cosmetics/sticker_catalog.hpp"

namespace velkstra::game::store_access {

namespace {
// Built on first use and shared by every caller in the process, so a replacement stays in force
// until set_calendar() is called again.
Calendar& calendar() {
    static Calendar current;
    return current;
}

// The kind is part of the match: "fox" is owned as an avatar, but not as a livery.
bool base_owned(std::string_view kind, std::string_view id) {
    if (kind == "avatar") return id == "helmet" || id == "fox" || id == "robot" || id == "panda";
    if (kind == "livery") return id == "plain";
    if (kind == "sticker") return id == "none";
    return false;
}

// Drops the tier from an offer: "season1_premium" gives "season1", the key used in both the ledger
// and the calendar. An offer with neither ending comes back whole.
std::string season_of(std::string_view offer) {
    std::string s(offer);
    for (const std::string_view end : {std::string_view("_free"), std::string_view("_premium")})
        if (s.ends_with(end)) return s.substr(0, s.size() - end.size());
    return s;
}

// The pilot's season XP, or -1 when the ledger's season records are not valid.
long long season_xp(const Record& data, const std::string& season) {
    // Absent records count as 0 XP, which still meets a threshold of 0; -1 makes owned() refuse
    // even that.
    if (!data.is_object() || !data.contains("seasons")) return 0;
    const Record& seasons = data["seasons"];
    if (!seasons.is_object()) return -1;
    if (!seasons.contains(season)) return 0;
    const Record& entry = seasons[season];
    if (!entry.is_object() || !entry.contains("xp")) return 0;
    if (!entry["xp"].is_number_integer()) return -1;
    return entry["xp"].get<long long>();
}
}  // namespace

void set_calendar(Calendar c) { calendar() = std::move(c); }

Record season_policy(std::string_view season) { return calendar() ? calendar()(season) : season_config::policy(season); }

bool season_started(std::string_view season, double now) { return season_config::started(season_policy(season), now); }

bool season_running(std::string_view season, double now) { return season_config::active(season_policy(season), now); }

bool known(std::string_view kind, std::string_view id) {
    // Readiness is not tested, so an item can be known, and kept by clean(), before owned() would
    // grant it.
    if (catalog_v2::find(kind, id)) return true;
    if (kind == "sticker") return sticker_catalog::is_reserved(id);
    if (kind == "livery") return livery_catalog::is_reserved(id);
    if (kind == "avatar") return avatar_catalog::reserved(id);
    if (kind == "paint") {
        for (const std::string_view p : car_paint::IDS)
            if (p == id) return true;
    }
    return false;
}

std::string clean(std::string_view kind, const Record& value) {
    if (value.is_string() && known(kind, value.get_ref<const std::string&>())) return value.get<std::string>();
    return marking::clean_basic(kind, value);
}

bool owned(const Record& data, std::string_view kind, std::string_view id) {
    const catalog_v2::CatalogueItem* it = catalog_v2::find(kind, id);
    if (it && it->ready() && (it->offer == "base" || catalog_v2::is_pack(it->offer))) return true;
    if (kind == "paint" && car_paint::is_base(id)) return true;
    // With a threshold of 1000, 1000 XP grants the item and 999 falls through to base_owned().
    // Deferred items are not granted by XP.
    if (it && it->ready() && !it->deferred && it->seasonal_offer()) {
        const std::string season = season_of(it->offer);
        const long long xp = season_xp(data, season);
        if (xp >= 0 && season_started(season) && xp >= it->season_xp) return true;
    }
    return base_owned(kind, id);
}

bool seasonal(std::string_view kind, std::string_view id) {
    const catalog_v2::CatalogueItem* it = catalog_v2::find(kind, id);
    return it && it->seasonal_offer() && season_started(season_of(it->offer));
}

std::string requirement(std::string_view kind, std::string_view id,
                        const std::function<std::string(std::string_view)>& translate) {
    const auto tr = [&](std::string_view text) { return translate ? translate(text) : std::string(text); };
    // Filled by substitution, never as a format string: the template comes from a translation.
    const auto fill = [](std::string templ, int value) {
        // Only the first "%d" is replaced, and a translation without one is returned unchanged.
        if (const auto at = templ.find("%d"); at != std::string::npos) templ.replace(at, 2, std::to_string(value));
        return templ;
    };
    if (seasonal(kind, id)) {
        const catalog_v2::CatalogueItem* it = catalog_v2::find(kind, id);
        // The lookup cannot be null here, since seasonal() has just found the same item.
        std::string text = it->paid() ? tr("Premium") + " · " : std::string();
        return text + fill(tr("%d XP de saison"), it->season_xp);
    }
    // The level is either 1 or 31; 31 lies above the limit of 30 and so selects "Verrouillé".
    const int level = base_owned(kind, id) ? 1 : 31;
    if (level <= 30) return fill(tr("Niv. %d"), level);
    return tr("Verrouillé");
}

}  // namespace velkstra::game::store_access
