/*
 * Connects an arena match to the host authority: it gives each human seat an input source, listens
 * to the match's signals and turns its state into snapshot and result packets. The end of the
 * match calls finish(), and each impact signal refreshes the batch that later snapshots carry. The
 * arena is held through a handle and may vanish first, so the methods that use it check for null
 * and fall back to empty records.
 */
#include "game/session/coliseum_authority.hpp"

#include <algorithm>
#include <utility>

#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_config.hpp"

namespace velkstra::game {

ColiseumAuthority::ColiseumAuthority(MatchTransport& link, ModeRound described, int seat, ArenaMatch& match,
                                     std::unique_ptr<InputSource> local)
    : ModeAuthority(link, std::move(described), seat), arena_(&match) {
    // Reads the base class's round, because described has already been moved from. The index
    // equals local_seat at most once, so local is moved at most once.
    for (int i = 0; i < round.humans; ++i) match.set_input_source(i, i == local_seat ? std::move(local) : seat_source(i));
    finished_ = match.finished.connect([this](int) { finish(); });
    impact_ = match.impact.connect([this](const std::vector<ImpactEvent>& events) {
        ++impact_serial_;
        // Each signal replaces the previous batch and raises the serial by one. Of 15 events only
        // the first 12 are kept.
        recent_impacts_ = Record::array();
        for (std::size_t i = 0; i < events.size() && i < 12; ++i) recent_impacts_.push_back(Record{{"a", events[i].a}, {"b", events[i].b}});
    });
}

// The arena may outlive its authority (freed at a frame's end): it must no longer reach it.
ColiseumAuthority::~ColiseumAuthority() {
    ArenaMatch* match = arena_.get();
    // With the arena already gone there is nothing left to detach. Otherwise both callbacks must
    // go, since they capture this.
    if (!match) return;
    match->finished.disconnect(finished_);
    match->impact.disconnect(impact_);
    for (int i = 0; i < round.humans; ++i) match->set_input_source(i, nullptr);
}

ArenaMatch* ColiseumAuthority::arena() const { return arena_.get(); }

void ColiseumAuthority::start_racing() {
    if (ArenaMatch* match = arena()) match->set_menu_open(false);
}

Record ColiseumAuthority::state() const {
    const ArenaMatch* match = arena();
    return match ? match->to_record() : Record::object();
}

void ColiseumAuthority::add_to_snapshot(Record& packet) const {
    // The same events are repeated in each snapshot until the next impact, so a changed serial is
    // what marks a new batch.
    packet["impacts"] = Record{{"serial", impact_serial_}, {"events", recent_impacts_}};
}

void ColiseumAuthority::add_to_result(Record& packet) const {
    packet["facts"] = facts();
    packet["snapshot"] = state();
}

Record ColiseumAuthority::facts() const {
    Record out = Record::array();
    const ArenaMatch* match = arena();
    if (!match) return out;
    const Combat& c = match->combat();
    const std::vector<int> order = c.standings();
    for (int i = 0; i < static_cast<int>(round.members.size()); ++i) {
        const auto u = static_cast<std::size_t>(i);
        // The rank is the position in the standings plus one: with the order {2, 0, 1}, slot 0
        // gets rank 2. A slot missing from the standings gets 999.
        const auto place = std::find(order.begin(), order.end(), i);
        // Health below zero is reported as 0. The ratio further down divides by at least 1 and is
        // capped at 1.0, so 30 of 120 gives 0.25 and 150 of 120 gives 1.0.
        const double hp = u < c.health.size() ? std::max(0.0, c.health[u]) : 0.0;
        const int model = u < match->models_used().size() ? match->models_used()[u] : 0;
        Record victims = Record::array();
        if (u < c.credited_victims.size())
            for (int v : c.credited_victims[u]) victims.push_back(v);
        out.push_back(Record{{"slot", i},
                             {"bot", round.members[u].value("bot", false)},
                             {"vehicle", model},
                             {"won", c.winner == i},
                             {"draw", c.is_draw(i)},
                             {"damage", u < c.dealt.size() ? c.dealt[u] : 0.0},
                             {"kills", u < c.kills.size() ? c.kills[u] : 0},
                             {"assists", u < c.assists.size() ? c.assists[u] : 0},
                             {"distance", u < match->distances().size() ? match->distances()[u] : 0.0},
                             {"survival", u < c.survived.size() ? c.survived[u] : 0.0},
                             {"health", hp},
                             {"health_ratio", std::min(1.0, hp / std::max(1.0, coliseum_config::health_of(model)))},
                             {"rank", place == order.end() ? 999 : static_cast<int>(place - order.begin()) + 1},
                             {"victims", victims}});
    }
    return out;
}

}  // namespace velkstra::game
