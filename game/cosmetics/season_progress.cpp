/*
 * Works out how far a ledger's XP reaches along a season's reward thresholds, and which French
 * state text one reward shows. The view function reads the XP and walks the thresholds once; state
 * then uses the active and xp fields of the record it returned. Ownership and the season's dates
 * come from store_access. XP that is missing, negative or not whole counts as 0.
 */
#include "game/cosmetics/season_progress.hpp"

#include <algorithm>
#include <string>

#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/core/numbers.hpp"

namespace velkstra::game::season_progress {

namespace {
// A count as a ledger that went through JSON may hold it: a whole real (300.0) counts as 300.
long long whole_or_zero(const Record& v) { return std::max<long long>(0, numbers::whole(v).value_or(0)); }

long long season_xp(const Record& ledger, std::string_view season) {
    if (!ledger.is_object() || !ledger.contains("seasons") || !ledger["seasons"].is_object()) return 0;
    const Record& seasons = ledger["seasons"];
    const std::string key(season);
    if (!seasons.contains(key) || !seasons[key].is_object()) return 0;
    const Record& xp = seasons[key].value("xp", Record(0));
    return whole_or_zero(xp);
}
}  // namespace

std::vector<int> thresholds(std::string_view season) {
    std::vector<int> out;
    for (const catalog_v2::CatalogueItem& item : catalog_v2::ITEMS)
        if (item.seasonal_offer() && !item.deferred && item.offer.starts_with(season)) out.push_back(item.season_xp);
    // The walk in view stops at the first threshold above the XP, so the list must be ascending.
    std::sort(out.begin(), out.end());
    return out;
}

Record view(const Record& ledger, std::optional<bool> forced, std::string_view season, double now) {
    // A forced value replaces only the start test; running still asks store_access about the
    // season itself.
    const bool active = forced.value_or(store_access::season_started(season, now));
    // An ended season keeps its XP and reached rewards on show, but no longer runs.
    const bool running = active && store_access::season_running(season, now);
    const long long xp = active ? season_xp(ledger, season) : 0;
    const std::vector<int> track = thresholds(season);
    long long previous = 0, next = 0, level = 0;
    // With thresholds 100 and 250 and 120 XP, level is 1, previous 100 and next 250, so remaining
    // is 130, current 20 and needed 150.
    for (const int threshold : track) {
        if (threshold <= xp) {
            previous = threshold;
            ++level;
        } else {
            next = threshold;
            break;
        }
    }
    // XP is never negative, so a threshold still ahead is above 0; next stays 0 only when none is
    // left or the track is empty.
    const bool all = next == 0;
    return Record{{"active", active},
                  {"running", running},
                  {"xp", xp},
                  {"total", track.empty() ? 1 : track.back()},
                  {"next", next},
                  {"level", level},
                  {"levels", static_cast<long long>(track.size())},
                  {"remaining", std::max<long long>(0, next - xp)},
                  {"current", all ? 0 : xp - previous},
                  {"needed", all ? 0 : next - previous}};
}

std::string state(const Record& ledger, const Record& reward, const Record& progress) {
    if (!reward.is_object() || !reward.value("ready", false)) return "Indisponible";
    const bool started = progress.is_object() && progress.value("active", false);
    const std::string kind = reward.value("kind", std::string()), id = reward.value("id", std::string());
    // Ownership is tested before the season's start, so an item already held is not shown as still
    // to come.
    if (store_access::owned(ledger, kind, id)) return started ? "Débloqué" : "Déjà acquis";
    if (!started) return "À venir";
    const Record& threshold = reward.value("season_xp", Record(0));
    const long long need = whole_or_zero(threshold);
    // Reaching the threshold is enough for "Débloqué", even when the ledger does not own the item.
    return whole_or_zero(progress.value("xp", Record(0))) < need ? "Verrouillée" : "Débloqué";
}

}  // namespace velkstra::game::season_progress
