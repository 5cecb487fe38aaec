/*
 * Runs the damage rules of one combat round, from contacts to winner. setup resets everything for
 * a list of models; each step then advances the clocks, reduces the contacts to one per car pair,
 * and turns those, the wall, the Titan roll and the terrain into one list of events. apply_events
 * takes that whole list at once, so cars hit in the same step can fall together, and it credits
 * damage, kills and assists before deciding the round. Once a winner or a draw is set, further
 * steps change nothing. The time limit is not watched here: the caller starts overtime or calls
 * finish_at_limit.
 */
#include "game/coliseum/combat.hpp"

#include <algorithm>
#include <cmath>

#include "game/coliseum/coliseum_config.hpp"

namespace velkstra::game {

namespace cfg = coliseum_config;

namespace {

// The strongest contact sample of two touching cars, put in lower and higher slot order whichever
// car reported it.
struct PairContact {
    int a = -1;  // lower slot
    int b = -1;
    // Below any real length, so the first finite sample replaces it even at impulse 0.
    double impulse = -1.0;
    bool has_axis = false;
    Vector3 axis;     // from a toward b
    Vector3 point_a;  // on a
    Vector3 point_b;  // on b
};

bool finite_mass(double m) { return std::isfinite(m) && m > 0.0; }

long long round_half_away(double v) { return static_cast<long long>(std::llround(v)); }

}  // namespace

std::string Combat::pair_key(int a, int b) {
    // Sorting the slots gives one key per pair: (5, 2) and (2, 5) both become "2:5".
    return std::to_string(std::min(a, b)) + ":" + std::to_string(std::max(a, b));
}

void Combat::setup(const std::vector<int>& round_models) {
    const std::size_t n = round_models.size();
    models = round_models;
    health.assign(n, 0.0);
    maximum.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) health[i] = maximum[i] = cfg::health_of(round_models[i]);
    dealt.assign(n, 0.0);
    kills.assign(n, 0);
    assists.assign(n, 0);
    assisted_victims.assign(n, {});
    credited_victims.assign(n, {});
    contributions.assign(n, {});
    survived.assign(n, 0.0);
    eliminated.clear();
    locks.clear();
    winner = RUNNING;
    finish_reason.clear();
    time = 0.0;
    overtime = false;
    shields.assign(n, Shield{});
    // Wall locks and Titan state live in their own objects and must be cleared here too, or they
    // would carry over from the round before.
    boundary.locks.clear();
    titan_roll.reset();
    has_titan = std::find(round_models.begin(), round_models.end(), TitanRoll::TITAN) != round_models.end();
}

std::vector<int> Combat::alive() const {
    std::vector<int> out;
    for (int i = 0; i < count(); ++i)
        if (health[i] > 0.0) out.push_back(i);
    return out;
}

std::vector<ImpactEvent> Combat::step(const std::vector<ArenaCar>& cars, const std::vector<Vector3>& previous, double dt,
                                      const std::vector<ImpactEvent>& terrain_events) {
    // Bad input or a decided round leaves all state as it was, the clock included.
    if (decided() || !std::isfinite(dt) || dt < 0.0) return {};
    const int n = count();
    if (static_cast<int>(cars.size()) < n || static_cast<int>(previous.size()) < n) return {};
    time += dt;
    for (Shield& s : shields) s.step(dt);
    // Credited before any damage, so a car that falls in this step has survived equal to time.
    // is_draw relies on that.
    for (int i = 0; i < n; ++i)
        if (health[i] > 0.0) survived[i] += dt;

    // One contact record per touching pair: the sample with the largest impulse from either side.
    std::vector<PairContact> pairs;
    std::map<std::string, std::size_t> pair_index;
    for (int a = 0; a < n; ++a) {
        if (!is_alive(a)) continue;
        for (const ArenaContact& c : cars[a].contacts) {
            if (c.other != ContactOther::car) continue;
            const int b = c.other_slot;
            if (b == a || !is_alive(b)) continue;
            if (!c.impulse.is_finite()) continue;
            const double magnitude = c.impulse.length();
            const std::string key = pair_key(a, b);
            auto found = pair_index.find(key);
            if (found == pair_index.end()) {
                found = pair_index.emplace(key, pairs.size()).first;
                PairContact pair;
                pair.a = std::min(a, b);
                pair.b = std::max(a, b);
                pairs.push_back(pair);
            }
            PairContact& p = pairs[found->second];
            if (!(magnitude > p.impulse)) continue;
            p.impulse = magnitude;
            // The axis belongs to the sample. If the stronger sample has no usable normal, the
            // axis of the weaker one must not stay behind.
            p.has_axis = false;
            if (c.has_normal && c.normal.is_finite() && c.normal.length_squared() > 0.0f && c.point.is_finite() &&
                c.self_point.is_finite()) {
                const bool own_is_lower = a < b;
                p.has_axis = true;
                // The normal is taken as pointing from the other car to the reporting one, so it
                // is flipped when the reporter is the lower slot; the axis then runs from a to b.
                p.axis = own_is_lower ? -c.normal : c.normal;
                p.point_a = own_is_lower ? c.self_point : c.point;
                p.point_b = own_is_lower ? c.point : c.self_point;
            }
        }
    }

    // A pair that has scored stays locked while it touches, and for SEPARATION_TIME after. Any
    // touch sets the timer back to 0, so cars grinding against each other do not score in every
    // step. Locks are aged before the pairs are judged, so one that runs out is gone before the
    // next touch.
    for (auto it = locks.begin(); it != locks.end();) {
        if (pair_index.contains(it->first)) {
            it->second = 0.0;
            ++it;
            continue;
        }
        it->second += dt;
        if (it->second >= cfg::SEPARATION_TIME - 1e-9) {
            it = locks.erase(it);
        } else {
            ++it;
        }
    }

    std::vector<ImpactEvent> events = boundary.step(cars, previous, health, dt);

    for (const PairContact& p : pairs) {
        const std::string key = pair_key(p.a, p.b);
        if (locks.contains(key)) continue;
        const ArenaCar& first = cars[p.a];
        const ArenaCar& second = cars[p.b];
        if (!finite_mass(first.mass) || !finite_mass(second.mass)) continue;
        Vector3 axis;
        if (p.has_axis) {
            axis = p.axis.normalized();
        } else {
            // Without a contact normal, the level line between the two positions stands in. Cars
            // exactly above each other leave no direction and are skipped by the check below.
            axis = second.position - first.position;
            axis.y = 0.0f;
            axis = axis.normalized();
        }
        if (!axis.is_finite() || axis.length_squared() <= 0.0f) continue;
        const Vector3 point_a = p.has_axis ? p.point_a : first.position;
        const Vector3 point_b = p.has_axis ? p.point_b : second.position;
        // Velocity of the contact point: the car's velocity in `previous` plus the part its spin
        // adds at that distance from the centre of mass.
        const Vector3 va = previous[p.a] + first.combat_angular.cross(point_a - first.center_of_mass);
        const Vector3 vb = previous[p.b] + second.combat_angular.cross(point_b - second.center_of_mass);
        if (!va.is_finite() || !vb.is_finite()) continue;
        // Speed at which the points approach along the axis; cars moving apart give 0.
        double closing = std::max(0.0, static_cast<double>((va - vb).dot(axis)));
        const double reduced = 1.0 / (1.0 / first.mass + 1.0 / second.mass);
        // Impulse over reduced mass is the change in relative speed that the contact can explain,
        // and 1.8 times that is the cap. Two cars of mass 1000 have a reduced mass of 500, so an
        // impulse of 2000 limits a closing speed of 10 to 7.2. A light brush at high speed thus
        // does not count as a full hit.
        closing = std::min(closing, p.impulse / reduced * 1.8);
        // Weak touches leave before the lock is set, so they do not block a harder hit of the same
        // pair later.
        if (!(closing > cfg::IMPACT_THRESHOLD)) continue;
        locks[key] = 0.0;
        // Each car's share is its own speed toward the other. With a at 10 chasing b at 4 along
        // the axis, toward_a is 10 and toward_b is 0, so the whole share goes to a. The floor of
        // 0.01 avoids dividing by zero.
        const double toward_a = std::max(0.0, static_cast<double>(va.dot(axis)));
        const double toward_b = std::max(0.0, static_cast<double>(vb.dot(-axis)));
        const double total = std::max(0.01, toward_a + toward_b);
        double zone_a = 0.0;
        double zone_b = 0.0;
        if (p.has_axis) {
            zone_a = cfg::contact_zone(first.to_local_direction(axis), first.to_local_point(point_a), first.roof_height,
                                       first.model);
            zone_b = cfg::contact_zone(second.to_local_direction(-axis), second.to_local_point(point_b), second.roof_height,
                                       second.model);
        } else {
            zone_a = cfg::zone_multiplier(first.to_local_direction(axis), first.model);
            zone_b = cfg::zone_multiplier(second.to_local_direction(-axis), second.model);
        }
        ImpactEvent e;
        e.a = p.a;
        e.b = p.b;
        // Damage to b takes a's power, the zone struck on b and a's share; damage to a mirrors it.
        e.damage_b = cfg::hit_damage(closing, cfg::power_of(first.model), zone_b, toward_a / total);
        e.damage_a = cfg::hit_damage(closing, cfg::power_of(second.model), zone_a, toward_b / total);
        e.speed = closing;
        events.push_back(e);
    }

    if (has_titan) {
        // Runs after the wall and pair events because it is given them as input.
        std::vector<ImpactEvent> rolls = titan_roll.step(cars, health, previous, dt, events);
        events.insert(events.end(), rolls.begin(), rolls.end());
    }
    events.insert(events.end(), terrain_events.begin(), terrain_events.end());
    apply_events(events);
    return events;
}

// Works in passes: sum the damage per car, credit the attackers, lower the health, then settle
// kills and the outcome. Crediting needs the health from before the damage, so the passes cannot
// be merged. The events are updated with their damage after shields but without the overtime
// multiplier, and step returns them in that form.
void Combat::apply_events(std::vector<ImpactEvent>& events) {
    if (decided()) return;
    const int n = count();
    const double multiplier = overtime ? cfg::OVERTIME_DAMAGE_MULTIPLIER : 1.0;
    std::vector<double> damage(n, 0.0);
    struct Hit {
        int attacker;
        int victim;
        double amount;
    };
    std::vector<Hit> hits;
    // Negative or non-finite damage becomes 0, so an event can neither heal a car nor spoil its
    // health with NaN.
    auto clean = [](double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; };
    for (ImpactEvent& e : events) {
        if (e.environment) {
            if (!is_alive(e.a)) continue;
            double amount = clean(e.damage_a);
            // Among environment events, shields soften only wall hits and scrapes; the rest land
            // in full.
            if (e.kind == "boundary_hit" || e.kind == "boundary_scrape") {
                amount *= shields[e.a].factor();
                e.damage_a = amount;
            }
            damage[e.a] += amount * multiplier;
            continue;
        }
        if (e.a < 0 || e.a >= n || e.b < 0 || e.b >= n || e.a == e.b) continue;
        if (!is_alive(e.a) || !is_alive(e.b)) continue;
        const double raw_a = clean(e.damage_a) * shields[e.a].factor();
        const double raw_b = clean(e.damage_b) * shields[e.b].factor();
        e.damage_a = raw_a;
        e.damage_b = raw_b;
        damage[e.a] += raw_a * multiplier;
        damage[e.b] += raw_b * multiplier;
        hits.push_back({e.b, e.a, raw_a * multiplier});
        hits.push_back({e.a, e.b, raw_b * multiplier});
    }

    std::vector<int> killer(n, -1);
    std::vector<double> best_hit(n, 0.0);
    for (const Hit& h : hits) {
        if (!(h.amount > 0.0)) continue;
        // Damage beyond the victim's remaining health is not credited, but scaled down in
        // proportion. With 30 health left and hits of 40 and 20, the factor is 30 / 60, so the
        // attackers get 20 and 10. Environment damage is part of the sum and takes its share too.
        const double credited = h.amount * std::min(1.0, health[h.victim] / std::max(0.001, damage[h.victim]));
        dealt[h.attacker] += credited;
        Contribution& c = contributions[h.victim][h.attacker];
        c.damage += credited;
        c.time = time;
        // The largest hit of this step names the killer, and on equal hits the earlier one stays.
        // Damage from earlier steps plays no part, and a car brought down by the environment alone
        // has no killer.
        if (credited > best_hit[h.victim]) {
            best_hit[h.victim] = credited;
            killer[h.victim] = h.attacker;
        }
    }

    std::vector<int> fallen;
    for (int i = 0; i < n; ++i) {
        if (!(health[i] > 0.0)) continue;
        health[i] = std::max(0.0, health[i] - damage[i]);
        if (health[i] <= 0.0) {
            health[i] = 0.0;
            shields[i].interrupt();
            eliminated.push_back(i);
            fallen.push_back(i);
        }
    }
    // Runs after all health is lowered, so a killer that fell in the same step still gets the kill
    // but not the recovery, which would otherwise bring it back to life.
    for (int victim : fallen) {
        const int k = killer[victim];
        if (k >= 0) {
            kills[k] += 1;
            credited_victims[k].insert(victim);
            if (health[k] > 0.0) health[k] = std::min(maximum[k], health[k] + cfg::KILL_RECOVERY);
        }
        for (const auto& [attacker, c] : contributions[victim]) {
            // An assist needs a large enough total, a recent last hit and an attacker still alive.
            // The killer passes this test too, but gets no assist.
            if (c.damage < ASSIST_SHARE * maximum[victim] || time - c.time > ASSIST_WINDOW || !(health[attacker] > 0.0)) continue;
            credited_victims[attacker].insert(victim);
            if (attacker != k && !assisted_victims[attacker].contains(victim)) {
                assisted_victims[attacker].insert(victim);
                assists[attacker] += 1;
            }
        }
    }
    // Decided last, when every fall of the step is known; two cars that destroy each other give a
    // draw, not a win for whichever came first.
    const std::vector<int> left = alive();
    if (left.size() == 1) {
        winner = left[0];
        finish_reason = "last_survivor";
    } else if (left.empty() && n > 0) {
        winner = DRAW;
        finish_reason = "double_ko";
    }
}

bool Combat::begin_overtime() {
    // Returns true only on the call that starts overtime, so a caller can react to it once.
    if (overtime || decided() || alive().size() < 2) return false;
    overtime = true;
    return true;
}

std::array<long long, 3> Combat::time_score(int slot) const {
    if (slot < 0 || slot >= count()) return {0, 0, 0};
    const double ratio = maximum[slot] > 0.0 ? health[slot] / maximum[slot] : 0.0;
    // Whole numbers in order of weight: kills, damage in hundredths, health in hundredths of a
    // percent. A car with 45 of 60 health scores 7500 in the last place. Rounding makes near-equal
    // values tie exactly, which also keeps the sort order consistent.
    return {kills[slot], round_half_away(dealt[slot] * 100.0), round_half_away(ratio * 10000.0)};
}

bool Combat::better(int a, int b) const {
    const auto sa = time_score(a);
    const auto sb = time_score(b);
    for (int i = 0; i < 3; ++i)
        if (sa[i] != sb[i]) return sa[i] > sb[i];
    return false;
}

void Combat::finish_at_limit() {
    if (decided()) return;
    finish_reason = "time_limit";
    std::vector<int> left = alive();
    std::stable_sort(left.begin(), left.end(), [this](int a, int b) { return better(a, b); });
    if (left.empty()) {
        winner = DRAW;
    } else if (left.size() >= 2 && time_score(left[0]) == time_score(left[1])) {
        winner = DRAW;
    } else {
        winner = left[0];
    }
}

std::vector<int> Combat::standings() const {
    std::vector<int> out = alive();
    if (finish_reason == "time_limit") std::stable_sort(out.begin(), out.end(), [this](int a, int b) { return better(a, b); });
    // Eliminated cars follow the survivors, the last to fall first: with 1 and 2 alive and
    // eliminated [3, 0], the order is 1, 2, 0, 3.
    for (auto it = eliminated.rbegin(); it != eliminated.rend(); ++it) out.push_back(*it);
    return out;
}

bool Combat::is_draw(int slot) const {
    if (winner != DRAW || slot < 0 || slot >= count()) return false;
    // Only the cars that fell in the deciding step survived as long as the round lasted; earlier
    // losers do not share the draw.
    if (finish_reason == "double_ko") return std::abs(survived[slot] - time) < 1e-6;
    if (finish_reason != "time_limit" || !is_alive(slot)) return false;
    const std::vector<int> order = standings();
    // At the time limit, the draw belongs to the survivors that tie with the best score, not to
    // all survivors.
    return !order.empty() && time_score(slot) == time_score(order.front());
}

}  // namespace velkstra::game
