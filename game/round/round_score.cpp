/*
 * Scores a round step by step and hands out its awards at the end. step() turns the facts about
 * each car into a DeckSample, then score() advances the clock and the driver rows from those
 * samples, so the cars are all sampled before any is scored. Sampling also changes state: it steps
 * the hold tracker and updates boarding, last_impact and candidate in the row, so it must run once
 * per car and step. When score() sets finished it calls finalize_awards(), and later steps do
 * nothing until reset().
 */
#include "game/round/round_score.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/math/mathf.hpp"
#include "game/trailer/deck_occupancy.hpp"
#include "game/round/round_statistics.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game {

namespace dg = deck_geometry;

// The position in this table is the award number that metric_text and award_value switch on, so
// reordering or inserting an entry means changing both switches. A round gives out at most 10
// points in total, since ties split an award.
const std::array<RoundScore::Award, 5> RoundScore::AWARDS = {{
    {"Roi du plateau", 4.0},
    {"Meilleur défenseur", 3.0},
    {"Premier à bord", 1.0},
    {"Pied au plancher", 1.0},
    {"Accrocheur", 1.0},
}};

// Either limit is enough, in both directions, and a value exactly on a limit does not count. While
// this holds, sample_car drops the pending defense and ignores new pushes.
bool TruckFacts::manoeuvring_hard() const {
    return std::abs(lateral_acceleration) > 4.0 || std::abs(trailer_yaw_rate) > 0.5;
}

void RoundScore::reset(int count, double maximum_seconds) {
    *this = RoundScore();
    // Only exactly 90 selects the long round; any other value, such as 75, gives 60 seconds.
    duration = maximum_seconds == 90.0 ? 90.0 : 60.0;
    drivers.assign(static_cast<std::size_t>(std::max(0, count)), DriverRow());
}

double RoundScore::remaining() const { return std::max(0.0, limit() - time); }

// The total is the award bonus alone, so it stays 0 until finalize_awards has run. An unknown slot
// also gives 0.
double RoundScore::total(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(drivers.size())) return 0.0;
    return drivers[static_cast<std::size_t>(slot)].bonus;
}

std::vector<int> RoundScore::winners() const { return finished ? round_winners : std::vector<int>{}; }

DeckSample RoundScore::sample_car(const DeckScene& scene, const std::vector<CompetitorFacts>& cars, int slot,
                                  const TruckFacts& truck, double delta) {
    const CompetitorFacts& facts = cars[static_cast<std::size_t>(slot)];
    const DeckCar& car = facts.car;
    DriverRow& row = drivers[static_cast<std::size_t>(slot)];
    const auto deck = scene.deck();
    const TrailerFrame& frame = scene.trailer_frame();
    const Transform3D& to_trailer = frame.to_local;

    // 1. Position and velocity relative to the trailer.
    const Vector3 local = to_trailer.xform(car.pose.origin);
    // Subtracting the trailer's velocity at the car's position makes a car resting on the moving
    // deck read about zero. Only the basis is applied, because a velocity must be rotated but not
    // translated.
    const Vector3 relative = to_trailer.basis.xform(car.velocity - scene.support_velocity(car.pose.origin));

    // 2. The deck-hold tracker.
    if (facts.tracker) facts.tracker->step(car, scene, delta);

    // 3. Boarding, with the air grace once it reached 0.4 s (within the tolerance `active` uses:
    // summed steps fall just short of it).
    const bool on_deck = facts.on_deck ? *facts.on_deck : deck_occupancy::vehicle_on_deck(scene, car);
    const bool contact = on_deck && deck_occupancy::axles_on_deck_top(scene, car);
    if (contact) {
        row.boarding += delta;
        row.presence_air = 0.0;
    } else if (row.boarding + 0.00001 >= 0.4 && on_deck && std::abs(relative.y) < 5.0) {
        // A bounce keeps boarding, and with it the active state, for up to 0.65 s in the air. A
        // hop of 0.5 s therefore does not restart the count, while one of 0.7 s does.
        row.presence_air += delta;
        if (row.presence_air > 0.65) row.boarding = 0.0;
    } else {
        // presence_air may keep an old value here. That does no harm: boarding can only grow again
        // through contact, which zeroes it first.
        row.boarding = 0.0;
    }

    // 4. Zones.
    const double facing = car.pose.basis.z().normalized().dot(frame.rear);
    // The ramp lies on the positive z side of the deck, so moving toward the deck lowers z and
    // makes closing positive. facing is 1 when the car points the same way as the trailer, because
    // both rear axes then agree.
    const double closing = -relative.z;
    const double ramp_end = deck.length / 2 + dg::RAMP_LENGTH;
    const bool height_ok = local.y > -0.5 && local.y < deck.top + 1.8;
    const bool approach_zone = local.z > deck.length / 2 && local.z < ramp_end + 6.0 &&
                               std::abs(local.x) < dg::RAMP_WIDTH / 2 + 0.65 && height_ok && closing > 0.3 && facing > 0.3;
    // Unlike the two zones around it, this asks for no closing speed or direction, so a car
    // stopped or sliding back on the ramp still counts as approaching.
    const bool on_ramp = local.z > deck.length / 2 && facts.on_trailer && std::abs(local.x) < dg::RAMP_WIDTH / 2 + 0.65;
    const bool near_ramp = local.z > ramp_end + 6.0 && local.z < ramp_end + 10.0 &&
                           std::abs(local.x) < dg::RAMP_WIDTH / 2 + 1.0 && height_ok && closing > 1.2 && facing > 0.3;
    const bool cancelled = truck.manoeuvring_hard();
    if (cancelled) row.candidate.reset();

    // 5. Contacts of this step.
    DeckSample s;
    // The mass divides impulses below, so a zero, negative or non-finite one is replaced by 1000.
    const double mass = facts.mass > 0.0 && std::isfinite(facts.mass) ? facts.mass : 1000.0;
    for (const ScoreContact& c : facts.contacts) {
        if (!c.impulse.is_finite()) continue;
        // The threshold is a velocity change of 0.3: at a mass of 1000, an impulse of 300 is not
        // hard but 301 is. Hard contacts with anything, not just cars, refresh last_impact.
        const bool hard = c.impulse.length() > 0.3 * mass;
        if (hard) row.last_impact = time;
        const bool other_car = c.other_slot >= 0 && c.other_slot < static_cast<int>(cars.size()) && c.other_slot != slot;
        if (!other_car) continue;
        if (hard && std::find(s.collision_contacts.begin(), s.collision_contacts.end(), c.other_slot) ==
                        s.collision_contacts.end())
            s.collision_contacts.push_back(c.other_slot);
        // This test comes after the collision bookkeeping, so a hard truck manoeuvre suppresses
        // defense pushes but not collisions or last_impact.
        if (cancelled) continue;
        // The other car must be near the trailer for its push to count as defense. Several
        // contacts with it add up to one velocity change, turned into trailer axes.
        const Vector3 other = to_trailer.xform(cars[static_cast<std::size_t>(c.other_slot)].car.pose.origin);
        if (std::abs(other.x) <= deck.width + 2.0 && other.z <= deck.length / 2 + dg::RAMP_LENGTH + 11.0)
            s.defense_pushes[c.other_slot] += to_trailer.basis.xform(c.impulse / static_cast<float>(mass));
    }

    // 6. The sample.
    static const Record empty = Record::object();
    const Record& meta = car.meta ? *car.meta : empty;
    const double top = vehicle_metas::real(meta, vehicle_metas::TOP_SPEED, 14.5);
    // The car's forward axis is minus z, and reversing counts as zero speed.
    const double speed = std::max(0.0, static_cast<double>(car.velocity.dot(-car.pose.basis.z().normalized())));
    const double up_y = car.pose.basis.y().normalized().y;
    const double velocity = car.velocity.length();

    s.contact = contact;
    s.active = row.boarding + 0.00001 >= 0.4;
    s.hold_active = facts.tracker && facts.tracker->acquired;
    s.hold_contact = facts.tracker && facts.tracker->contact;
    s.deck_alive = on_deck || deck_occupancy::roof_on_deck(scene, car);
    s.reverse_entry = facing < -0.5;
    // Distance counts only for an upright car on the road or the deck. Speeds from twice the top
    // speed up are discarded: with a top of 14.5, 29 adds nothing.
    s.distance_speed = ((facts.road_contact || contact) && velocity < 2.0 * top && up_y > 0.5) ? velocity : 0.0;
    s.fallen = !on_deck && (local.y < deck.top - 0.4 || std::abs(local.x) > deck.width / 2 + 1.0);
    s.approach = approach_zone || on_ramp;
    s.near_ramp = near_ramp;
    s.threat = s.hold_active || approach_zone || on_ramp || near_ramp;
    s.approach_speed = std::max(0.0, closing);
    s.local = local;
    s.defense_cancelled = cancelled;
    // last_impact was refreshed above, so a hard hit in this very step already blocks the speed
    // measurement, and it stays blocked for one second. The starting value of -100 lets a new
    // round measure at once.
    s.speed_valid = facts.road_contact && !facts.on_trailer && up_y > 0.6 && time - row.last_impact > 1.0 && speed > 1.0;
    s.speed_ratio = top > 0.0 ? speed / top : 0.0;
    s.top_speed = top;
    return s;
}

void RoundScore::step(const DeckScene& scene, const std::vector<CompetitorFacts>& cars, const TruckFacts& truck,
                      double delta) {
    if (finished) return;
    // Rows without a matching car keep a default sample: no contact, not active and not alive on
    // the deck.
    std::vector<DeckSample> samples(drivers.size());
    const int n = static_cast<int>(std::min(cars.size(), drivers.size()));
    for (int i = 0; i < n; ++i) samples[static_cast<std::size_t>(i)] = sample_car(scene, cars, i, truck, delta);
    score(samples, delta);
}

void RoundScore::score(const std::vector<DeckSample>& samples, double delta) {
    if (finished) return;
    const std::size_t n = std::min(samples.size(), drivers.size());

    // 1-3. The step's time, shortened at the end of the round and so that a hold lands on 5 s.
    const double safe_delta = std::isfinite(delta) ? std::max(0.0, delta) : 0.0;
    // One dt serves all slots, so the hold nearest its goal shortens the step for everyone. With a
    // hold at 4.99 and a delta of 0.02, dt becomes 0.01 and the rest is dropped.
    double dt = std::min(safe_delta, remaining());
    for (std::size_t i = 0; i < n; ++i)
        if (samples[i].hold_active && samples[i].hold_contact)
            dt = std::min(dt, std::max(0.0, HOLD_SECONDS - drivers[i].hold));
    // An empty step is skipped while time remains. Once none remains it must go on with dt at 0,
    // or the end-of-round rules below would not be reached.
    if (dt <= 0.0 && remaining() > 0.0) return;
    time = std::min(limit(), time + dt);

    // 4. Every slot in order.
    std::vector<int> first_list;
    for (std::size_t i = 0; i < n; ++i) {
        const DeckSample& s = samples[i];
        DriverRow& row = drivers[i];
        round_statistics::observe_attempts(row, s, dt);
        round_statistics::observe_collisions(row, s, dt);

        const bool was = row.contact;
        row.contact = s.contact;
        // The direction is taken at the first touch of a passage; a later bounce finds qualified
        // above zero and leaves it alone.
        if (s.contact && !was && row.qualified == 0.0) row.reverse_entry = s.reverse_entry;
        if (!s.active && !s.contact) row.reverse_entry = false;

        row.distance += s.distance_speed * dt;

        // Losing the tracker or the active state erases the hold, while a brief loss of contact
        // only pauses it. best_hold keeps the longest value reached.
        if (!s.hold_active) row.hold = 0.0;
        if (s.contact) row.occupied += dt;
        if (s.active && s.contact && s.hold_active && s.hold_contact) row.hold = std::min(HOLD_SECONDS, row.hold + dt);
        if (!s.active) row.hold = 0.0;
        row.best_hold = std::max(row.best_hold, row.hold);

        if (s.contact) {
            row.qualified += dt;
        } else if (!s.active) {
            // Until boarding lapses, qualified and entry_awarded survive a bounce, so one stay on
            // the deck cannot be validated twice.
            row.qualified = 0.0;
            row.entry_awarded = false;
        }

        if (row.qualified + 0.000001 >= 1.0 && !row.entry_awarded) {
            row.entry_awarded = true;
            // A boarding is counted only if an approach was being tracked. It is useful only while
            // the reward is armed, and using it disarms it.
            if (row.approach_active) {
                ++row.boardings;
                if (row.boarding_reward_armed) {
                    ++row.useful_boardings;
                    row.boarding_reward_armed = false;
                }
            }
            row.approach_active = false;
            // first_claimed is set only after the loop, so two drivers validating in the same step
            // both get in, whatever their slot order.
            if (!first_claimed) first_list.push_back(static_cast<int>(i));
            // This must read had_boarded before the next line sets it; otherwise a first boarding
            // could pass for a return.
            if (row.had_boarded && row.return_ready) ++row.returns;
            row.had_boarded = true;
            row.return_ready = false;
            row.fallen_time = 0.0;
        }

        if (s.fallen && row.had_boarded) {
            row.fallen_time += dt;
            // The tolerance absorbs rounding: eight steps of 0.1 add up to slightly less than 0.8.
            // Once set, return_ready outlasts the fall until the next validated boarding or
            // invalidate_actions.
            if (row.fallen_time >= 0.8 - 1e-9) row.return_ready = true;
        } else {
            row.fallen_time = 0.0;
        }

        round_statistics::observe_speed_peak(row, s, dt);
        // The call gets the whole table in mid-loop: lower slots already hold this step's hold and
        // contact, higher slots still the previous ones.
        round_statistics::observe_defense(drivers, static_cast<int>(i), s, dt, time);

        if (row.hold + 0.000001 >= HOLD_SECONDS) round_winners.push_back(static_cast<int>(i));
    }

    // 5. The round's first boarding (shared by everyone validating in the same step).
    if (!first_list.empty()) {
        first_claimed = true;
        for (int i : first_list) drivers[static_cast<std::size_t>(i)].first = 1;
    }

    // 6. End of the round; a hold wins over every other rule met in the same step.
    if (!round_winners.empty()) {
        finished = true;
        finish_reason = "hold";
    } else if (overtime) {
        // Nothing adds slots during overtime, so a car that leaves the deck once is out even if it
        // climbs back.
        std::erase_if(overtime_eligible, [&](int slot) {
            return slot < 0 || static_cast<std::size_t>(slot) >= n || !samples[static_cast<std::size_t>(slot)].deck_alive;
        });
        // Tested before the clock, so if the last car falls just as overtime expires, the reason
        // is overtime_fall.
        if (overtime_eligible.empty()) {
            finished = true;
            finish_reason = "overtime_fall";
        } else if (remaining() <= 0.000001) {
            finished = true;
            finish_reason = "overtime_timeout";
        }
    } else if (remaining() <= 0.000001) {
        // Lying on the roof on the deck is enough to force overtime, because deck_alive includes
        // it. With nobody there the round ends at once.
        for (std::size_t i = 0; i < n; ++i)
            if (samples[i].deck_alive) overtime_eligible.push_back(static_cast<int>(i));
        if (overtime_eligible.empty()) {
            finished = true;
            finish_reason = "timeout";
        } else {
            overtime = true;
            overtime_started = true;
        }
    }

    // 7.
    if (finished) finalize_awards();
}

namespace {

std::string metric_text(int award, double value) {
    char text[64];
    switch (award) {
        case 0: std::snprintf(text, sizeof text, "%.1f s", value); break;
        case 1: std::snprintf(text, sizeof text, "%d intervention(s)", static_cast<int>(std::lround(value))); break;
        case 2: return "Premier passage validé";
        case 3: std::snprintf(text, sizeof text, "%.1f %% du potentiel", value * 100.0); break;
        default: std::snprintf(text, sizeof text, "%d retour(s)", static_cast<int>(std::lround(value))); break;
    }
    return text;
}

// Rounding keeps tiny summing differences from deciding an award: 12.3456 s counts as 12.346. A
// non-finite value becomes 0, which wins nothing.
double award_value(const DriverRow& row, int award) {
    const auto round_to = [](double v, double step) { return std::isfinite(v) ? std::round(v / step) * step : 0.0; };
    switch (award) {
        case 0: return round_to(row.occupied, 0.001);
        case 1: return row.defenses;
        case 2: return row.first;
        case 3: return round_to(row.peak, 0.0001);
        default: return row.returns;
    }
}

}  // namespace

void RoundScore::finalize_awards() {
    // The awarded flag makes a second call harmless; without it the events would be rebuilt.
    if (!finished || awarded) return;
    awarded = true;
    events.clear();
    for (DriverRow& row : drivers) row.bonus = 0.0;
    for (int a = 0; a < static_cast<int>(AWARDS.size()); ++a) {
        // The best value first (a plain maximum), then every value nearly equal to it: "nearly
        // equal" is not an ordering, so it never drives a sort.
        double best = 0.0;
        bool any = false;
        for (const DriverRow& row : drivers) {
            const double v = award_value(row, a);
            // Zero never wins, so an award nobody earned is skipped and its points are not given
            // out.
            if (v > 0.0 && (!any || v > best)) {
                best = v;
                any = true;
            }
        }
        if (!any) continue;
        std::vector<int> leaders;
        for (std::size_t i = 0; i < drivers.size(); ++i) {
            const double v = award_value(drivers[i], a);
            if (v > 0.0 && math::nearly_equal(best, v)) leaders.push_back(static_cast<int>(i));
        }
        // Leaders split the points evenly: two drivers tied on the 4-point award get 2 each. Every
        // event shows the best value, so tied drivers read the same text.
        const double share = AWARDS[static_cast<std::size_t>(a)].points / static_cast<double>(leaders.size());
        for (int i : leaders) {
            drivers[static_cast<std::size_t>(i)].bonus += share;
            AwardEvent e;
            e.driver = i;
            e.kind = AWARDS[static_cast<std::size_t>(a)].kind;
            e.points = share;
            e.time = time;
            e.metric = metric_text(a, best);
            e.shared = leaders.size() > 1;
            events.push_back(std::move(e));
        }
    }
}

void RoundScore::invalidate_actions(int slot) {
    if (slot < 0 || slot >= static_cast<int>(drivers.size())) return;
    DriverRow& row = drivers[static_cast<std::size_t>(slot)];
    // Only progress still under way is wiped. Earned results such as best_hold, occupied, returns,
    // first and defenses stay, and so does had_boarded, but a return needs a new fall.
    row.hold = row.boarding = row.presence_air = row.qualified = row.fallen_time = 0.0;
    row.approach_away = row.speed_seconds = row.speed_integral = 0.0;
    row.contact = row.entry_awarded = row.return_ready = row.threat = row.was_hold = row.approach_active = false;
    row.candidate.reset();
    row.collision_locks.clear();
    row.defense_pressure.clear();
    row.speed_window.clear();
    for (DriverRow& other : drivers) {
        // Other drivers may still hold this slot's push, which could credit it later. Ambiguous
        // marks stay, since they are not tied to one defender.
        if (other.candidate && !other.candidate->ambiguous && other.candidate->defender == slot) other.candidate.reset();
        other.defense_pressure.erase(slot);
    }
}

}  // namespace velkstra::game
