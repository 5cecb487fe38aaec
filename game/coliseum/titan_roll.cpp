/*
 * Turns wheel contacts on roofs into paced damage events. Each step filters the contacts into one
 * row per attacker and victim, scales the rows by the attacker's total wheel load, adds their
 * damage to `pending`, and then flushes the pairs that got no row. `pending` is the only state
 * that lasts between steps; rows and loads are rebuilt from the contacts each time.
 */
#include "game/coliseum/titan_roll.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "game/coliseum/coliseum_config.hpp"

namespace velkstra::game {

namespace {

struct Tire {
    double load = 0.0;
    double power = 0.0;
};

struct PairRow {
    int a = -1;
    int b = -1;
    double speed = 0.0;
    std::map<int, Tire> tires;
};

std::string key_of(int a, int b) { return std::to_string(a) + ":" + std::to_string(b); }

ImpactEvent event_of(const TitanRoll::Pending& p) {
    ImpactEvent e;
    e.a = p.a;
    e.b = p.b;
    e.damage_b = p.damage;
    e.speed = p.speed;
    e.titan_roll = true;
    return e;
}

}  // namespace

std::vector<ImpactEvent> TitanRoll::step(const std::vector<ArenaCar>& cars, const std::vector<double>& health,
                                         const std::vector<Vector3>& previous, double dt,
                                         const std::vector<ImpactEvent>& impacts) {
    std::vector<ImpactEvent> events;
    const int n = static_cast<int>(std::min({cars.size(), health.size(), previous.size()}));
    std::set<std::pair<int, int>> blocked;
    for (const ImpactEvent& e : impacts) {
        if (e.environment) continue;
        // A pair that already has an impact in this step gets no row, so the same contact isn't
        // charged twice. Ordering the slots makes the pair match whichever car is listed first.
        blocked.insert({std::min(e.a, e.b), std::max(e.a, e.b)});
    }

    std::vector<PairRow> rows;
    std::map<std::string, std::size_t> row_index;
    std::map<int, double> titan_load;
    // Load is impulse divided by time, so the floor keeps a zero dt from giving an infinite force.
    const double safe_dt = std::max(dt, 0.001);
    for (int a = 0; a < n; ++a) {
        const ArenaCar& titan = cars[a];
        if (!(health[a] > 0.0) || titan.model != TITAN || titan.up().y < 0.5f) continue;
        if (!(titan.mass > 0.0) || !std::isfinite(titan.mass)) continue;
        for (const ArenaContact& c : titan.contacts) {
            if (!c.wheel || c.other != ContactOther::car) continue;
            const int b = c.other_slot;
            if (b < 0 || b >= n || b == a || !(health[b] > 0.0)) continue;
            const ArenaCar& victim = cars[b];
            if (victim.up().y < 0.5f) continue;
            if (blocked.contains({std::min(a, b), std::max(a, b)})) continue;
            if (!c.normal.is_finite() || !c.impulse.is_finite() || !c.point.is_finite()) continue;
            // The roof test works in the victim's own axes, so it still holds when the victim is
            // pitched or banked.
            const Vector3 local_normal = victim.to_local_direction(c.normal);
            const Vector3 local_point = victim.to_local_point(c.point);
            if (!coliseum_config::is_roof_contact(local_normal, local_point, victim.roof_height)) continue;
            const double load = std::abs(c.impulse.dot(c.normal)) / safe_dt;
            // Wheels that barely touch are ignored: for a mass of 5000 kg the limit is 5000 × 9.8
            // × 0.04 = 1960 N.
            if (load < titan.mass * GRAVITY * 0.04) continue;
            // The velocity of each contact point is the car's entry in `previous` plus its spin
            // crossed with the arm from the centre of mass.
            const Vector3 va = previous[a] + titan.combat_angular.cross(c.self_point - titan.center_of_mass);
            const Vector3 vb = previous[b] + victim.combat_angular.cross(c.point - victim.center_of_mass);
            const Vector3 relative = va - vb;
            // Fast motion along the normal is a drop or a bounce, not rolling.
            if (std::abs(relative.dot(c.normal)) > 1.5f) continue;
            // Only motion along the attacker's heading, laid into the contact plane, counts as
            // rolling; sideways slip adds nothing.
            const Vector3 rolling = titan.forward().slide(c.normal.normalized()).normalized();
            const double speed = std::abs(relative.dot(rolling));
            if (!(speed >= MIN_SPEED)) continue;
            const std::string key = key_of(a, b);
            auto found = row_index.find(key);
            if (found == row_index.end()) {
                found = row_index.emplace(key, rows.size()).first;
                rows.push_back(PairRow{a, b, 0.0, {}});
            }
            PairRow& row = rows[found->second];
            Tire& tire = row.tires[c.shape];
            // One wheel shape may report several contacts, and only its heaviest counts: 3000 N
            // and 5000 N on one shape give 5000 N, while different shapes are summed later.
            if (load > tire.load) tire = Tire{load, load * speed};
            row.speed = std::max(row.speed, speed);
        }
    }

    std::vector<std::pair<double, double>> sums;  // load, power per row
    for (const PairRow& row : rows) {
        double load = 0.0;
        double power = 0.0;
        for (const auto& [shape, tire] : row.tires) {
            load += tire.load;
            power += tire.power;
        }
        sums.emplace_back(load, power);
        // This total runs over all victims of one attacker, so it must be complete before the next
        // loop scales any row.
        titan_load[row.a] += load;
    }

    std::set<std::string> rolled;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PairRow& row = rows[i];
        const double weight = cars[row.a].mass * GRAVITY;
        // With a weight of 40000 N and 60000 N measured over two roofs, both rows are scaled by
        // 2/3.
        const double supported = std::min(1.0, weight / std::max(titan_load[row.a], 1.0));
        // At full support and a multiplier of 1, 45000 N rolling at 1 m/s is 45000 W, or 100 HP
        // per second; the cap cuts that to 60, which makes 12 HP per 0.2 s event.
        const double rate = sums[i].second * supported * coliseum_config::roof_multiplier(cars[row.b].model) / JOULES_PER_HP;
        const std::string key = key_of(row.a, row.b);
        rolled.insert(key);
        // An existing entry keeps its time and damage; the zeros apply only to a pair that starts
        // rolling now.
        auto [it, fresh] = pending.try_emplace(key, Pending{row.a, row.b, 0.0, 0.0, row.speed});
        Pending& p = it->second;
        p.time += dt;
        p.damage += std::min(MAX_DAMAGE_PER_SECOND, rate) * dt;
        p.speed = row.speed;
        // The small tolerance keeps rounding in the summed dt from delaying an event by a whole
        // step.
        if (p.time >= EVENT_PERIOD - 0.000001) {
            events.push_back(event_of(p));
            p.time = 0.0;
            p.damage = 0.0;
        }
    }
    for (auto it = pending.begin(); it != pending.end();) {
        if (rolled.contains(it->first)) {
            ++it;
            continue;
        }
        // A pair whose last event has just gone out holds zero damage and is dropped without an
        // empty event.
        if (it->second.damage > 0.0) events.push_back(event_of(it->second));
        it = pending.erase(it);
    }
    return events;
}

}  // namespace velkstra::game
