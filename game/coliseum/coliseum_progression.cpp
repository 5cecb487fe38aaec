#include "game/coliseum/coliseum_progression.hpp"

#include <algorithm>
#include <string>

#include "game/progression/career_v2.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_trials.hpp"

namespace velkstra::game::coliseum_progression {
namespace {

Record refused() { return Record{{"ok", false}, {"gain", 0}}; }

}  // namespace

Record evaluate(const Record& ledger, const Record& result, std::string_view profile_id) {
    if (!result.is_object() || records::get_text(result, "mode") != "coliseum") return refused();
    const std::string profile = records::get_text(result, "profile_id");
    if (profile.empty() || profile != profile_id) return refused();
    const std::string event = records::get_text(result, "event_id");
    if (!event.starts_with("coliseum:" + profile + ":") || event.size() <= profile.size() + 10) return refused();
    if (result.value("resolved", Record()) != Record(true)) return refused();
    const auto vehicle = records::as_integer(result.value("vehicle", Record(0)));
    if (!vehicle || *vehicle < 0 || *vehicle >= game::vehicle_catalog::COUNT) return refused();
    const auto count = records::as_integer(result.value("count", Record()));
    if (!count || std::find(SOLO_COUNTS.begin(), SOLO_COUNTS.end(), *count) == SOLO_COUNTS.end()) return refused();
    const Record xp = records::get_record(ledger, "xp");
    if (!ledger.is_object() || !ledger.contains("xp") || !ledger["xp"].is_object() || !xp.contains("modes") ||
        !xp["modes"].is_object())
        return refused();
    Record facts = result;
    facts["completed"] = career_v2::completed(result);
    const bool trial = game::vehicle_trials::reward_trial(records::as_integer(result.value("vehicle", Record(0))).value_or(-1), ledger);
    return career_v2::calculate(ledger, "coliseum", event, facts, trial);
}

}  // namespace velkstra::game::coliseum_progression
