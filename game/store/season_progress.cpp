/*
 * Places a ledger's season XP on the reward track and words the state of a single reward. `view`
 * takes the XP and the sorted track from `season_transaction` and walks the thresholds once;
 * `state` then reads the resulting record together with the ledger. Nothing is written to the
 * ledger.
 */
#include "game/store/season_progress.hpp"

#include <algorithm>

#include "game/cosmetics/store_access.hpp"
#include "game/store/season_transaction.hpp"

namespace velkstra::game {

Record SeasonPassProgress::to_record() const {
    return Record{{"active", active}, {"running", running},     {"xp", xp},           {"total", total},
                  {"next", next},     {"level", level},         {"levels", levels},   {"remaining", remaining},
                  {"current", current}, {"needed", needed}};
}

namespace season_progress {

SeasonPassProgress view(const Record& ledger, std::optional<bool> active, std::string_view season_id, double now) {
    const Record policy = season_config::policy(season_id);
    SeasonPassProgress p;
    p.active = active ? *active : season_config::started(policy, now);
    p.running = season_config::active(policy, now);
    p.xp = p.active ? season_transaction::xp(ledger, season_id) : 0;

    const auto rewards = season_transaction::track(season_id);
    p.levels = static_cast<std::int64_t>(rewards.size());
    std::int64_t reached = 0;  // the highest threshold at or below xp
    bool all_reached = true;
    // Relies on `track` returning ascending thresholds. With 100, 250 and 500 and an xp of 300,
    // level is 2, `reached` 250 and `next` 500, giving remaining 200, current 50 and needed 250.
    // The walk goes on past `next` only to find `total`, here 500.
    for (const Record& reward : rewards) {
        const std::int64_t threshold = records::get_int(reward, "season_xp");
        p.total = std::max<std::int64_t>(p.total, threshold);
        if (!all_reached) continue;
        if (threshold <= p.xp) {
            reached = threshold;
            ++p.level;
        } else {
            p.next = threshold;
            all_reached = false;
        }
    }
    if (rewards.empty()) p.total = 1;
    if (p.next > 0) {
        p.remaining = std::max<std::int64_t>(0, p.next - p.xp);
        p.current = p.xp - reached;
        p.needed = p.next - reached;
    }
    return p;
}

std::string state(const Record& ledger, const Record& reward, const SeasonPassProgress& progress) {
    if (!reward.is_object() || reward.value("ready", Record(false)) != Record(true)) return "Indisponible";
    const std::string kind = records::get_text(reward, "kind");
    const std::string id = records::get_text(reward, "id");
    // Ownership is tested before season and XP, so an owned reward never reads as locked.
    if (store_access::owned(ledger, kind, id)) return progress.active ? "Débloqué" : "Déjà acquis";
    if (!progress.active) return "À venir";
    // Reaching the threshold exactly is enough: 250 xp unlocks a reward at 250.
    if (progress.xp < records::get_int(reward, "season_xp")) return "Verrouillée";
    return "Débloqué";
}

}  // namespace season_progress
}  // namespace velkstra::game
