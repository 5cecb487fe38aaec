/*
 * Expands three statistics with three tiers each into nine badge records and wraps them with the
 * podium XP in a policy record. All tiers of one statistic come out together, in ascending order,
 * before the next statistic begins. The records are built again on each call, so no caller shares
 * them with another.
 */
#include "game/weekly/rewards_data.hpp"

namespace velkstra::game::rewards_data {
namespace {

// The three arrays run in parallel: position 0 belongs to tier 1, position 2 to tier 3.
struct Stat {
    const char* stat;
    const char* art;
    const char* name_fr;
    const char* name_en;
    std::array<int, 3> targets;
    std::array<const char*, 3> condition_fr;
    std::array<const char*, 3> condition_en;
};

// XP depends on the tier alone, not on the statistic.
constexpr std::array<int, 3> TIER_XP{25, 50, 100};

// The condition texts spell out the target numbers, so a changed target needs its French and
// English sentences changed too.
const std::array<Stat, 3> STATS{{
    {"completed", "world_tracks", "Rendez-vous hebdo", "Weekly regular", {1, 3, 10},
     {"Termine une tentative active dans un défi hebdomadaire.",
      "Termine une tentative active pendant 3 semaines de défi distinctes.",
      "Termine une tentative active pendant 10 semaines de défi distinctes."},
     {"Complete an active attempt in one weekly challenge.", "Complete an active attempt in 3 different challenge weeks.",
      "Complete an active attempt in 10 different challenge weeks."}},
    {"podiums", "racing_victory", "Habitué du podium", "Podium regular", {1, 3, 10},
     {"Termine dans le top 3 d’un classement hebdomadaire définitif.",
      "Termine dans le top 3 de 3 classements hebdomadaires définitifs.",
      "Termine dans le top 3 de 10 classements hebdomadaires définitifs."},
     {"Finish in the top 3 of one final weekly leaderboard.", "Finish in the top 3 of 3 final weekly leaderboards.",
      "Finish in the top 3 of 10 final weekly leaderboards."}},
    {"wins", "ramp_king", "Champion des défis", "Challenge champion", {1, 3, 5},
     {"Termine premier d’un classement hebdomadaire définitif.", "Termine premier de 3 classements hebdomadaires définitifs.",
      "Termine premier de 5 classements hebdomadaires définitifs."},
     {"Finish first in one final weekly leaderboard.", "Finish first in 3 final weekly leaderboards.",
      "Finish first in 5 final weekly leaderboards."}},
}};

}  // namespace

Record badges() {
    Record out = Record::array();
    for (const Stat& s : STATS) {
        for (int tier = 1; tier <= 3; ++tier) {
            const auto t = static_cast<std::size_t>(tier - 1);
            Record b = Record::object();
            // The id joins statistic and tier: the second podium tier becomes v2.weekly.podiums.2,
            // with target 3 and 50 XP. The metric leaves out the tier, so the three tiers of a
            // statistic share it.
            b["id"] = std::string("v2.weekly.") + s.stat + "." + std::to_string(tier);
            b["metric"] = std::string("weekly.") + s.stat;
            b["stat"] = s.stat;
            b["mode"] = "weekly";
            // The three tiers also share their names; only tier, target, XP and condition tell
            // them apart.
            b["name"] = s.name_fr;
            b["name_fr"] = s.name_fr;
            b["name_en"] = s.name_en;
            b["target"] = s.targets[t];
            b["tier"] = tier;
            b["level"] = tier;
            b["reward_xp"] = TIER_XP[t];
            b["art"] = s.art;
            b["family"] = "defis";
            b["modes"] = Record{"king", "coliseum"};
            b["sessions"] = Record{"online"};
            b["tracks"] = Record::array();
            b["vehicles"] = Record::array();
            b["condition_fr"] = s.condition_fr[t];
            b["condition_en"] = s.condition_en[t];
            out.push_back(std::move(b));
        }
    }
    return out;
}

Record policy() {
    return {{"policy", POLICY_ID}, {"podium_xp", Record{PODIUM_XP[0], PODIUM_XP[1], PODIUM_XP[2]}}, {"badges", badges()}};
}

}  // namespace velkstra::game::rewards_data
