/*
 * Keeps a truck's energy and its one running defence. `request` pays for a defence and starts its
 * warning; `step` then advances the clock, regenerates energy and carries the action through
 * warning and active back to idle. Driving can also cost energy through `consume_motion`. Both
 * kinds of spending stamp `last_spend` with the shared clock, which holds regeneration back for
 * the delay. `snapshot` and `restore` carry this state out and in.
 */
#include "game/fugitif/resources.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/fugitif/fugitif_config.hpp"

namespace velkstra::game {
namespace {

namespace cfg = fugitif_config;

// Energy short of a price by less than this still pays it (float dust from regeneration).
constexpr double PRICE_TOLERANCE = 0.00001;
constexpr double PI = 3.14159265358979323846;

// The result points into `r`, so it is valid only while that record lives unchanged; null covers a
// missing, non-numeric, boolean or non-finite value.
const Record* finite_number(const Record& r, const char* key) {
    if (!r.contains(key)) return nullptr;
    const Record& v = r[key];
    if (!v.is_number() || v.is_boolean()) return nullptr;
    return std::isfinite(v.get<double>()) ? &v : nullptr;
}

}  // namespace

Record ResourceSnapshot::to_record() const {
    return Record{{"energy", energy},           {"action", action},         {"phase", phase},
                  {"action_time", action_time}, {"clock", clock},           {"last_spend", last_spend},
                  {"boost_used", boost_used}};
}

Resources::Resources() : energy(cfg::MAX_ENERGY) {}

// Every refusal comes before the first change, so a refused request costs nothing. A running
// action blocks any other, and a boost is accepted once, until restored state says otherwise.
bool Resources::request(std::string_view kind) {
    if (kind == "boost" && boost_used) return false;
    const auto defense = cfg::defense(kind);
    if (!defense || !action.empty()) return false;
    if (energy + PRICE_TOLERANCE < defense->cost) return false;
    // The clamp matters when the tolerance let through a price slightly above the energy left.
    energy = std::max(0.0, energy - defense->cost);
    last_spend = clock;
    action = std::string(kind);
    action_time = 0.0;
    phase = "warning";
    ++accepted_actions;
    if (kind == "boost") boost_used = true;
    return true;
}

void Resources::step(double dt) {
    if (!std::isfinite(dt) || dt <= 0.0) return;
    // Were the delay 2 s, with a spend at 10 s, a step from 11.9 to 12.1 would credit 0.1 s.
    const double before = clock;
    clock += dt;
    // Only the part of the step after the regeneration delay is credited.
    const double recharge = std::max(0.0, clock - std::max(before, last_spend + cfg::REGEN_DELAY));
    energy = std::min(cfg::MAX_ENERGY, energy + cfg::REGEN * recharge);
    if (action.empty()) return;
    action_time += dt;
    phase = action_time < cfg::WARNING ? "warning" : "active";
    const auto defense = cfg::defense(action);
    // The end is tested after the phase is set, so one long step can pass from warning straight to
    // idle.
    if (!defense || action_time >= cfg::WARNING + defense->duration) {
        action.clear();
        phase = "idle";
    }
}

double Resources::consume_motion(double speed, double yaw_rate, double dt, bool engaged, bool steering, bool pedal) {
    if (!std::isfinite(speed) || !std::isfinite(yaw_rate)) return 0.0;
    // The sample is taken engaged or not, so the first engaged step measures one step's change.
    const double speed_change = motion_ready ? std::abs(speed - motion_speed) : 0.0;
    motion_speed = speed;
    motion_ready = true;
    if (!engaged || !std::isfinite(dt) || dt <= 0.0) return 0.0;
    double cost = 0.0;
    if (steering) cost += std::abs(yaw_rate * 180.0 / PI) * dt * cfg::MOTION_YAW_COST;
    // The speed change is capped at 30 m/s per second, so a crash is not priced as pedal work: in
    // a 0.02 s step, a jump of 5 m/s counts as 0.6.
    if (pedal) cost += std::min(speed_change, 30.0 * dt) * cfg::MOTION_SPEED_COST;
    const double taken = std::min(energy, cost);
    // Dust-sized costs neither drain energy nor restart the regeneration delay.
    if (cost > PRICE_TOLERANCE) {
        energy = std::max(0.0, energy - cost);
        last_spend = clock;
    }
    return taken;
}

// Seconds until energy and the running action both allow `kind`. The two waits overlap, so the
// longer one counts: 1 s of delay left plus 10 missing at 5 per second is 3 s, even if the action
// ends in 2. An unknown kind never becomes ready, hence infinity.
double Resources::remaining(std::string_view kind) const {
    const auto defense = cfg::defense(kind);
    if (!defense) return std::numeric_limits<double>::infinity();
    const double missing = std::max(0.0, defense->cost - energy);
    const double recharge =
        missing <= 0.0 ? 0.0 : std::max(0.0, last_spend + cfg::REGEN_DELAY - clock) + missing / cfg::REGEN;
    double animation = 0.0;
    if (const auto running = cfg::defense(action))
        animation = std::max(0.0, cfg::WARNING + running->duration - action_time);
    return std::max(recharge, animation);
}

ResourceSnapshot Resources::snapshot() const {
    return ResourceSnapshot{energy, action, phase, action_time, clock, last_spend, boost_used};
}

// All fields are checked before any is assigned, so a refused record leaves the present state
// whole.
Resources::Restored Resources::restore(const Record& r) {
    if (!r.is_object()) return {false, "shape"};
    const Record* e = finite_number(r, "energy");
    const Record* t = finite_number(r, "action_time");
    const Record* c = finite_number(r, "clock");
    const Record* s = finite_number(r, "last_spend");
    if (!e || !t || !c || !s || !r.contains("action") || !r["action"].is_string() || !r.contains("phase") ||
        !r["phase"].is_string() || !r.contains("boost_used") || !r["boost_used"].is_boolean())
        return {false, "shape"};
    const double new_energy = e->get<double>();
    if (new_energy < 0.0 || new_energy > cfg::MAX_ENERGY) return {false, "energy"};
    const std::string new_action = r["action"].get<std::string>();
    const std::string new_phase = r["phase"].get<std::string>();
    if (!new_action.empty() && !cfg::valid_defense(new_action)) return {false, "action"};
    if (new_phase != "idle" && new_phase != "warning" && new_phase != "active") return {false, "phase"};
    // Idle and an empty action must go together: "warning" without an action, or "idle" with one,
    // is refused.
    if ((new_phase == "idle") != new_action.empty()) return {false, "phase"};
    if (t->get<double>() < 0.0) return {false, "time"};
    energy = new_energy;
    action = new_action;
    phase = new_phase;
    action_time = t->get<double>();
    clock = c->get<double>();
    last_spend = s->get<double>();
    boost_used = r["boost_used"].get<bool>();
    return {true, {}};
}

}  // namespace velkstra::game
