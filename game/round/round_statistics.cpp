/*
 * Turns one step's sample of a car into counters on its driver row, keeping timers and windows
 * there so that one event spread over many steps counts once. Attempts, collisions and the speed
 * peak touch just the row they are given. Defenses reach further: pressure_hits gathers pushes per
 * defender, observe_defense turns them into a candidate, waits for the victim to lose ground and
 * then credits the defender's row. That part compares the sample with the previous step's threat
 * and hold, so it has to run once per step in time order.
 */
#include "game/round/round_statistics.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.hpp"

namespace velkstra::game::round_statistics {

void observe_attempts(DriverRow& row, const DeckSample& sample, double dt) {
    if (sample.approach && !row.approach_active && !row.contact) {
        ++row.attempts;
        row.approach_active = true;
    }
    // Contact holds the timer at zero as well, so a new attempt needs 1.5 s with neither approach
    // nor contact.
    if (sample.approach || sample.contact) {
        row.approach_away = 0.0;
    } else {
        row.approach_away += dt;
        if (row.approach_away >= 1.5 - 1e-9) row.approach_active = false;
    }
}

void observe_collisions(DriverRow& row, const DeckSample& sample, double dt) {
    for (int other : sample.collision_contacts) {
        // A slot listed twice in one step counts once, since its first entry already sets the
        // lock.
        if (!row.collision_locks.contains(other)) ++row.collisions;
        row.collision_locks[other] = 0.0;
    }
    for (auto it = row.collision_locks.begin(); it != row.collision_locks.end();) {
        const bool touched = std::find(sample.collision_contacts.begin(), sample.collision_contacts.end(), it->first) !=
                             sample.collision_contacts.end();
        // A lock runs out after 0.5 s without touch. At 60 steps per second that is 30 clear
        // steps; a touch on the 29th restarts the wait and counts nothing.
        if (!touched) {
            it->second += dt;
            if (it->second >= 0.5 - 1e-9) {
                it = row.collision_locks.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void observe_speed_peak(DriverRow& row, const DeckSample& sample, double dt) {
    if (!sample.speed_valid) {
        row.speed_window.clear();
        row.speed_seconds = 0.0;
        row.speed_integral = 0.0;
        return;
    }
    const double ratio = math::clamp(sample.speed_ratio, 0.0, 2.0);
    row.speed_window.emplace_back(dt, ratio);
    row.speed_seconds += dt;
    row.speed_integral += dt * ratio;
    // Trims the window to one second by shortening the oldest entry instead of dropping it whole:
    // four entries of 0.3 s make 1.2 s, so 0.2 s comes off the first and 0.1 s of it stays.
    while (row.speed_seconds > 1.000001 && !row.speed_window.empty()) {
        auto& oldest = row.speed_window.front();
        const double take = std::min(row.speed_seconds - 1.0, oldest.first);
        row.speed_seconds -= take;
        row.speed_integral -= take * oldest.second;
        oldest.first -= take;
        if (oldest.first < 0.000001) row.speed_window.pop_front();
    }
    // Over a full one-second window the integral equals the mean ratio. A mean of 0.9 with a top
    // speed of 30 m/s gives 30 * 0.9 * 3.6 = 97.2 km/h.
    if (row.speed_seconds >= 0.99999 && row.speed_integral > 0.1 && row.speed_integral > row.peak) {
        row.peak = row.speed_integral;
        row.peak_kmh = sample.top_speed * row.peak * 3.6;
    }
}

std::vector<int> pressure_hits(DriverRow& row, const DeckSample& sample, double dt, double time) {
    std::vector<int> hits;
    if (sample.defense_cancelled) {
        row.candidate.reset();
        row.defense_pressure.clear();
        return hits;
    }
    // The previous step's threat counts too, so a push that ends the threat in this very step
    // still registers.
    if (row.defense_blocked || (!sample.threat && !row.threat)) {
        row.defense_pressure.clear();
        return hits;
    }
    // Earlier pushes fade with a time constant of 0.5 s. A push of 0.4 followed 1/60 s later by
    // one of 0.3 gives 0.4 * 0.967 + 0.3 = 0.687, which is a hit.
    const double decay = std::exp(-dt / 0.5);
    for (auto it = row.defense_pressure.begin(); it != row.defense_pressure.end();) {
        if (time - it->second.last > 0.2) {
            it = row.defense_pressure.erase(it);
        } else {
            it->second.impulse *= static_cast<float>(decay);
            ++it;
        }
    }
    for (const auto& [slot, push] : sample.defense_pushes) {
        DefensePressure& entry = row.defense_pressure[slot];
        entry.impulse += Vector3(push.x, 0.0f, push.z);
        entry.last = time;
        // Sideways pushes count in both directions, lengthwise ones only toward +z.
        if (std::max(std::abs(entry.impulse.x), entry.impulse.z) >= 0.65f &&
            std::find(hits.begin(), hits.end(), slot) == hits.end())
            hits.push_back(slot);
    }
    return hits;
}

namespace {
DefenseCandidate ambiguous_mark(double time) {
    DefenseCandidate c;
    c.ambiguous = true;
    c.time = time;
    return c;
}
}  // namespace

void observe_defense(std::vector<DriverRow>& rows, int victim, const DeckSample& sample, double dt, double time) {
    DriverRow& row = rows[static_cast<std::size_t>(victim)];
    const bool threat = sample.threat;
    if (threat) {
        row.attempt_clear = 0.0;
    } else {
        row.attempt_clear += dt;
        if (row.attempt_clear > 1.5) row.defense_blocked = false;
    }
    const std::vector<int> hits = pressure_hits(row, sample, dt, time);
    if (!row.defense_blocked && (threat || row.threat) && !hits.empty()) {
        // Two defenders over the limit in one step leave the cause open, so neither can earn the
        // defense.
        if (hits.size() >= 2) {
            row.candidate = ambiguous_mark(time);
        } else if (!row.candidate || time - row.candidate->time > 1.5) {
            DefenseCandidate c;
            c.defender = hits.front();
            c.time = time;
            c.position = sample.local;
            c.hold = row.was_hold;
            c.approaching = sample.approach || sample.near_ramp;
            c.approach_speed = sample.approach_speed;
            row.candidate = c;
        } else if (row.candidate->ambiguous || row.candidate->defender != hits.front()) {
            // A hit by a second defender voids the first one's claim; further hits renew this
            // mark, which lapses once 1.5 s pass without one.
            row.candidate = ambiguous_mark(time);
        } else {
            row.candidate->time = time;
        }
    }
    if (row.candidate) {
        DefenseCandidate& c = *row.candidate;
        if (time - c.time > 1.5) {
            row.candidate.reset();
        } else if (!c.ambiguous) {
            const Vector3 offset = sample.local - c.position;
            const bool lost_hold = c.hold && !sample.hold_active;
            const bool stalled = c.approaching && c.approach_speed >= 1.2 && sample.approach_speed < 0.25 && !sample.hold_active;
            // The push has worked when the victim is no longer a threat and was moved, lost the
            // hold it had, or slowed from at least 1.2 to under 0.25. This must last 0.35 s
            // unbroken, as one step without failure resets the count.
            const bool failed = (!threat && (std::abs(offset.x) > 0.65f || offset.z > 0.8f)) || lost_hold || stalled;
            c.outside = failed ? c.outside + dt : 0.0;
            if (c.outside >= 0.35 - 1e-9) {
                const int defender = c.defender;
                const bool valid = defender >= 0 && defender < static_cast<int>(rows.size()) && defender != victim;
                if (valid) {
                    DriverRow& by = rows[static_cast<std::size_t>(defender)];
                    const auto seen = by.victims.find(victim);
                    // The -100 lets a first defense at time 0 pass the 3 s wait between credits
                    // for the same pair.
                    const double last = seen == by.victims.end() ? -100.0 : seen->second;
                    if (time - last >= 3.0) {
                        ++by.defenses;
                        by.victims[victim] = time;
                        if (lost_hold) row.boarding_reward_armed = true;
                    }
                }
                // Reached even when no credit was given: the victim yields no further defense
                // until it has gone more than 1.5 s without being a threat.
                row.defense_blocked = true;
                row.candidate.reset();
                row.defense_pressure.clear();
            }
        }
    }
    // Stored last, because the code above still needs the previous step's values.
    row.threat = sample.threat;
    row.was_hold = sample.hold_active;
}

}  // namespace velkstra::game::round_statistics
