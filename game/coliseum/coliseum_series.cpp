/*
 * Turns finished combats into round records and ranks the cars over all of them. capture writes a
 * record through round_record into the inherited list of results; totals sums that list afresh on
 * each call, and standings and leaders both order the sums by score. Because nothing is cached, a
 * newly recorded round shows in the next ranking at once.
 */
#include "game/coliseum/coliseum_series.hpp"

#include <algorithm>
#include <cmath>

namespace velkstra::game {

Record ColiseumSeries::round_record(const Combat& combat, int round) {
    Record players = Record::array();
    Record rows = Record::array();
    for (int i = 0; i < combat.count(); ++i) {
        // In a drawn round the winner is negative and matches no slot, so nobody gets a win.
        players.push_back({{"wins", combat.winner == i ? 1 : 0}, {"kills", combat.kills[i]}, {"damage", combat.dealt[i]}});
        const bool out = std::find(combat.eliminated.begin(), combat.eliminated.end(), i) != combat.eliminated.end();
        rows.push_back({{"slot", i},
                        {"kills", combat.kills[i]},
                        {"assists", combat.assists[i]},
                        {"damage", combat.dealt[i]},
                        {"health", combat.health[i]},
                        {"maximum", combat.maximum[i]},
                        {"survived", combat.survived[i]},
                        {"eliminated", out}});
    }
    return {{"players", players}, {"comparison", {{"round", round}, {"rows", rows}}}};
}

bool ColiseumSeries::capture(const Combat& combat) {
    if (!combat.decided()) return false;
    return record(round_record(combat, number));
}

std::vector<ColiseumSeries::Totals> ColiseumSeries::totals(int count) const {
    // A negative count would turn into a huge unsigned size, so it is raised to 0. Slots missing
    // from a round simply add nothing.
    std::vector<Totals> out(std::max(0, count));
    for (const Record& round : results) {
        const Record players = records::get_list(round, "players");
        for (int i = 0; i < count && i < static_cast<int>(players.size()); ++i) {
            out[i].wins += static_cast<int>(records::get_int(players[i], "wins"));
            out[i].kills += static_cast<int>(records::get_int(players[i], "kills"));
            out[i].damage += records::get_real(players[i], "damage");
        }
    }
    return out;
}

std::array<long long, 3> ColiseumSeries::score(const Totals& value) {
    // Damage is compared as whole hundredths so that summing noise cannot break a tie: 0.1 + 0.2
    // and 0.3 both become 30.
    return {value.wins, value.kills, std::llround(value.damage * 100.0)};
}

bool ColiseumSeries::better(const Totals& left, const Totals& right) {
    const auto l = score(left);
    const auto r = score(right);
    for (int i = 0; i < 3; ++i)
        if (l[i] != r[i]) return l[i] > r[i];
    // Equal scores must give false in both directions, as the sort needs a strict order.
    return false;
}

std::vector<int> ColiseumSeries::standings(int count) const {
    const std::vector<Totals> sums = totals(count);
    std::vector<int> order;
    for (int i = 0; i < count; ++i) order.push_back(i);
    // The stable sort leaves tied cars in slot order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return better(sums[a], sums[b]); });
    return order;
}

std::vector<int> ColiseumSeries::leaders(int count) const {
    // Without a recorded round every car would tie on zeros and be named a leader.
    if (results.empty() || count <= 0) return {};
    const std::vector<Totals> sums = totals(count);
    const std::vector<int> order = standings(count);
    std::vector<int> out;
    for (int slot : order)
        if (score(sums[slot]) == score(sums[order.front()])) out.push_back(slot);
    return out;
}

}  // namespace velkstra::game
