/*
 * Decides from per-step samples which truck manoeuvres really threw a pursuer off the deck. The
 * observer's track stamps boarding, reset and teleport marks on a sample, and the ledger relies on
 * them when the sample reaches observe. Button actions enter through begin and driving actions
 * through open_driving; observe then admits riders as candidates and follow carries each one to a
 * rejection or a credit. A credit records the boarding number per slot and bot, so one boarding
 * pays once across all actions. EjectionTracker works apart from this and counts departures by
 * time alone, without asking for a cause.
 */
#include "game/fugitif/defense_ledger.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/fugitif/fugitif_config.hpp"

namespace velkstra::game {
namespace {

namespace cfg = fugitif_config;

constexpr float HALF_DECK_WIDTH = float(cfg::DECK_WIDTH * 0.5);    // 1.7
constexpr float HALF_DECK_LENGTH = float(cfg::DECK_LENGTH * 0.5);  // 2.2
// A driving action watches its riders this long after the manoeuvre changed.
constexpr double DRIVING_WINDOW = 2.0;
// Steering may drift this much during a button defence before the driver explains the ejection.
constexpr double STEER_TOLERANCE = 0.2;
// Time tolerance of the one-second clear check.
constexpr double CLEAR_TOLERANCE = 0.00001;
// Actions linger past their window for the exit window, the clear second and a step's slack.
constexpr double EXPIRY = DefenseLedger::EXIT_WINDOW + DefenseLedger::CLEAR_SECONDS + 0.05;

bool driving_kind(std::string_view kind) { return kind == "steering" || kind == "pedal_brake" || kind == "pedal_gas"; }
bool valid_slot(int slot) { return slot == 0 || slot == 1; }
Vector3 abs3(const Vector3& v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }
bool rides(const DefenseSample& row) { return row.qualified && row.present; }

std::string action_id(const char* format, int slot, std::int64_t n) {
    char text[48];
    std::snprintf(text, sizeof text, format, slot, static_cast<long long>(n));
    return text;
}

}  // namespace

Record DefenseEvent::to_record() const {
    return Record{{"action_id", action_id},       {"slot", slot},
                  {"kind", kind},                 {"bot", bot},
                  {"exit_seconds", exit_seconds}, {"confirmed_seconds", confirmed_seconds},
                  {"response_m_s", response_m_s}};
}

Record DefenseReport::to_record() const {
    Record list = Record::array();
    for (const DefenseEvent& e : events) list.push_back(e.to_record());
    return Record{{"version", version},
                  {"accepted", accepted},
                  {"effective", effective},
                  {"events", std::move(list)},
                  {"events_truncated", events_truncated}};
}

// Treats the turned box as the deck-aligned box that encloses it: each extent sums the half sizes
// weighted by how far each axis points that way. A box with half sizes (0.8, 0.5, 1.5) turned 90
// degrees reaches 1.5 in x, so it overlaps while |p.x| is below 1.7 + 1.5 = 3.2. Merely touching
// an edge does not count.
bool defense_deck::overlaps(const Vector3& p, const std::array<Vector3, 3>& axes, const Vector3& half) {
    const Vector3 extent = abs3(axes[0]) * half.x + abs3(axes[1]) * half.y + abs3(axes[2]) * half.z;
    const float floor = float(cfg::DECK_TOP - 0.05);
    const float ceiling = float(cfg::DECK_TOP + 1.6);
    return std::abs(p.x) < HALF_DECK_WIDTH + extent.x && std::abs(p.z) < HALF_DECK_LENGTH + extent.z &&
           p.y + extent.y > floor && p.y - extent.y < ceiling;
}

// Expects row.bot and row.qualified to be filled in already. A boarding is counted on each change
// from unqualified to qualified, so the first qualified sample gets number 1 and staying aboard
// keeps it.
void DefenseObserver::track(int slot, DefenseSample& row, const Vector3& world_position, double dt) {
    const auto key = std::make_pair(slot, row.bot);
    bool& was = qualified_[key];
    if (row.qualified && !was) ++boardings_[key];
    was = row.qualified;
    row.boarding = boardings_[key];
    row.reset = resets_[row.bot];
    const auto last = positions_.find(key);
    // The jump limit grows with the step but never drops below 1.5: a step of 1/60 s allows 1.5, a
    // step of 0.05 s allows 3.0. The first sample has no earlier position and is never a teleport.
    row.teleport = last != positions_.end() &&
                   double(world_position.distance_to(last->second)) > std::max(1.5, 60.0 * dt);
    positions_[key] = world_position;
}

// Later samples carry the raised number, and both the ledger and EjectionTracker compare it with
// the one they stored to notice the reset.
void DefenseObserver::reset_bot(int index) { ++resets_[index]; }

// The answer -1 lies below every boarding number, 0 included, so a bot without credits always
// passes the "already paid" test.
std::int64_t DefenseLedger::credited_boarding(int slot, int bot) const {
    const auto it = boarding_credits_.find({slot, bot});
    return it == boarding_credits_.end() ? -1 : it->second;
}

void DefenseLedger::admit(Action& action, const DefenseSample& row, double now) {
    // The first admission fixes the baseline. A rejected candidate stays in the map too, so it
    // cannot re-enter the same action with a fresh one.
    if (action.candidates.count(row.bot)) return;
    if (credited_boarding(action.slot, row.bot) >= row.boarding) return;  // this boarding was paid
    Candidate c;
    c.boarding = row.boarding;
    c.reset = row.reset;
    c.born = now;
    c.initial_velocity = row.relative_velocity;
    c.steer = row.steer;
    action.candidates.emplace(row.bot, c);
}

void DefenseLedger::begin(int slot, std::string_view kind, std::int64_t serial, double now,
                          const std::vector<DefenseSample>& samples) {
    const auto defense = cfg::defense(kind);
    // Serials must rise within a slot, so a repeated or late one is dropped and cannot open a
    // second action.
    if (closed_ || !valid_slot(slot) || !defense || serial <= accepted[slot]) return;
    accepted[slot] = serial;
    Action action;
    action.slot = slot;
    action.kind = std::string(kind);
    action.serial = serial;
    action.id = action_id("%d:%lld", slot, serial);
    // The action starts only after the warning, yet the riders are admitted now, so their baseline
    // velocity predates the push. They are also watched during the warning, and a foreign contact
    // then already rules them out.
    action.start = now + cfg::WARNING;
    action.end = action.start + defense->duration;
    for (const DefenseSample& row : samples)
        if (rides(row)) admit(action, row, now);
    pending_.push_back(std::move(action));
}

// Opens an action when the driving kind or the set of riders changes, not on every step. The key
// joins both, for example "steering|1:2:0" for bot 1 on boarding 2 with no resets; holding the
// same manoeuvre with the same riders leaves it unchanged. The kind is read from the first row and
// stands for the whole slot.
void DefenseLedger::open_driving(int slot, double now, const std::vector<DefenseSample>& rows) {
    const std::string kind = rows.empty() ? std::string() : rows.front().driving_kind;
    std::string key;
    for (const DefenseSample& row : rows) {
        if (!rides(row)) continue;
        char part[80];
        std::snprintf(part, sizeof part, "|%d:%lld:%lld", row.bot, static_cast<long long>(row.boarding),
                      static_cast<long long>(row.reset));
        key += part;
    }
    if (!key.empty() && !kind.empty()) key = kind + key;
    else key.clear();
    if (key == drive_keys_[slot]) return;
    drive_keys_[slot] = key;
    if (key.empty() || !driving_kind(kind)) return;
    // One driving action per slot may be pending at a time, so overlapping windows cannot both
    // claim the same departure.
    for (const Action& a : pending_)
        if (a.driving && a.slot == slot) return;
    const std::int64_t n = ++driving_accepted[slot];
    Action action;
    action.slot = slot;
    action.kind = kind;
    action.serial = -n;
    action.id = action_id("drive:%d:%lld", slot, n);
    action.start = now;
    action.end = now + DRIVING_WINDOW;
    action.driving = true;
    for (const DefenseSample& row : rows)
        if (rides(row)) admit(action, row, now);
    pending_.push_back(std::move(action));
}

// Returns true only when a credit is given. False means either still watched or rejected, and a
// rejection is final because observe skips such candidates. The first matching reason wins, so a
// reset that also moved the bot far is recorded as a recovery.
bool DefenseLedger::follow(Action& action, Candidate& c, const DefenseSample& row, double now, double dt) {
    if (row.reset != c.reset) c.rejection = "recovery";
    else if (row.foreign_contact || row.rig_contact) c.rejection = "external_contact";
    else if (row.teleport) c.rejection = "discontinuous_motion";
    else if (!action.driving &&
             ((row.driver_brake && action.kind != "brake") || std::abs(row.steer - c.steer) > STEER_TOLERANCE))
        c.rejection = "ambiguous_driver_input";
    else if (action.driving && row.applied_serial >= 0) c.rejection = "mixed_button_and_driving";
    if (!c.rejection.empty()) return false;

    // What the pursuer's own drive explains is taken out of its change of velocity.
    if (now > c.born) c.own_dv += row.own_accel * float(dt);
    const Vector3 unexplained = row.relative_velocity - c.initial_velocity - c.own_dv;

    // Evidence is gathered only while the rider is supported on the deck and the manoeuvre is in
    // force, with one extra step allowed at the end.
    const bool acting = (action.driving ? row.driving_kind == action.kind : row.applied_serial == action.serial) &&
                        row.present && row.supported && now >= action.start && now <= action.end + dt;
    if (acting) {
        // Subtracted because a rider slides against the truck's acceleration: -5 in x over 0.2 s
        // adds +1.0, which speaks for an exit on the positive side.
        if (action.driving && now > c.born) c.driver_dv -= row.driving_accel * float(dt);
        // Each axis keeps its strongest value with its sign, so the x and z peaks may come from
        // different steps.
        if (std::abs(unexplained.x) > std::abs(c.response.x)) c.response.x = unexplained.x;
        if (std::abs(unexplained.z) > std::abs(c.response.z)) c.response.z = unexplained.z;
    }

    if (row.present) {
        if (c.exit >= 0.0) c.rejection = "returned_before_one_second";
        return false;
    }
    // The first absent sample is where the exit is judged. Once it passes, the exit time is set
    // and these tests are not repeated.
    if (c.exit < 0.0) {
        if (now < action.start || now > action.end + EXIT_WINDOW) {
            c.rejection = "outside_action_window";
            return false;
        }
        // The side the pursuer left by: across for steering, along the deck for everything else.
        const bool across = action.kind == "steering";
        const double at = across ? row.position.x : row.position.z;
        const double direction = at > 0.0 ? 1.0 : (at < 0.0 ? -1.0 : 0.0);
        const double inside = across ? HALF_DECK_WIDTH : HALF_DECK_LENGTH;
        // A driving exit must lie past the edge on the axis that the manoeuvre acts along. While
        // steering, a pursuer gone at x = 1.2 is still within the 1.7 half width and must have
        // left over an end, so it is rejected.
        if (action.driving && std::abs(at) < inside) {
            c.rejection = "exit_not_in_driver_response_axis";
            return false;
        }
        const double response = across ? c.response.x : c.response.z;
        // Multiplying by the side makes the push count only towards the exit: at z = -2.5 a
        // response of -1.0 counts as +1.0, while +1.0 counts as -1.0 and fails.
        if (direction == 0.0 || response * direction < MIN_RESPONSE) {
            c.rejection = "insufficient_physical_evidence";
            return false;
        }
        const double pushed = across ? c.driver_dv.x : c.driver_dv.z;
        if (action.driving && pushed * direction < MIN_RESPONSE) {
            c.rejection = "insufficient_driver_force";
            return false;
        }
        c.exit = now;
    }
    if (row.other_deck) {
        c.rejection = "transferred_to_other_deck";
        return false;
    }
    // The pursuer has to stay away for the full clear time. The tolerance absorbs rounding in the
    // clock, so a difference a few millionths short still passes.
    if (now - c.exit + CLEAR_TOLERANCE < CLEAR_SECONDS) return false;
    const auto key = std::make_pair(action.slot, row.bot);
    // Checked again here because a button action and a driving action can follow the same boarding
    // at once, and the other may have been credited since this candidate was admitted.
    if (credited_boarding(action.slot, row.bot) >= c.boarding) {
        c.rejection = "boarding_already_credited";
        return false;
    }
    boarding_credits_[key] = c.boarding;
    // A credited action is finished, so each action pays for one pursuer at most.
    action.credited = true;
    ++(action.driving ? driving_effective : effective)[action.slot];
    DefenseEvent event;
    event.action_id = action.id;
    event.slot = action.slot;
    event.kind = action.kind;
    event.bot = row.bot;
    event.exit_seconds = c.exit;
    event.confirmed_seconds = now;
    event.response_m_s = std::hypot(double(c.response.x), double(c.response.z));
    events_.push_back(std::move(event));
    while (events_.size() > MAX_EVENTS) events_.pop_front();
    return true;
}

// Time must move strictly forward, so a repeated step is ignored as a whole and cannot add its
// accelerations twice. The outer index of slots is the truck slot.
void DefenseLedger::observe(double now, double dt, const std::vector<std::vector<DefenseSample>>& slots) {
    if (closed_ || !std::isfinite(now) || !std::isfinite(dt) || dt <= 0.0 || now <= last_time_) return;
    last_time_ = now;
    // Opened before the loop below, so a new driving action already takes part in this step.
    if (driving_enabled)
        for (int slot = 0; slot < 2 && slot < int(slots.size()); ++slot) open_driving(slot, now, slots[slot]);
    for (Action& action : pending_) {
        if (action.credited || action.slot >= int(slots.size())) continue;
        for (const DefenseSample& row : slots[action.slot]) {
            // A pursuer that boards during the window joins late, with this sample as its
            // baseline.
            if (rides(row) && now >= action.start && now <= action.end) admit(action, row, now);
            const auto found = action.candidates.find(row.bot);
            if (found == action.candidates.end() || !found->second.rejection.empty()) continue;
            if (follow(action, found->second, row, now, dt)) break;
        }
    }
    std::erase_if(pending_, [&](const Action& a) { return a.credited || now > a.end + EXPIRY; });
}

// Takes effect at once instead of waiting for a sample with the new reset number. An earlier
// rejection reason is kept.
void DefenseLedger::invalidate_bot(int index) {
    for (Action& action : pending_) {
        const auto found = action.candidates.find(index);
        if (found != action.candidates.end() && found->second.rejection.empty()) found->second.rejection = "recovery";
    }
}

// Pending actions are dropped without credit, but the counters and events stay, so a report can
// still be made afterwards.
void DefenseLedger::close() {
    closed_ = true;
    pending_.clear();
    boarding_credits_.clear();
}

DefenseReport DefenseLedger::report(int slot) const {
    DefenseReport out;
    out.version = std::string(version());
    if (!valid_slot(slot)) return out;
    out.accepted = accepted[slot] + driving_accepted[slot];
    out.effective = effective[slot] + driving_effective[slot];
    for (const DefenseEvent& e : events_)
        if (e.slot == slot) out.events.push_back(e);
    // Both slots share one capped event list that drops its oldest entries, while the counters
    // keep the full total. An effective count of 5 with only 3 events left therefore shows that
    // some were dropped.
    out.events_truncated = out.effective > std::int64_t(out.events.size());
    return out;
}

// Returns how many ejections completed in this step. A bot must first gather enough supported time
// to be armed, then stay away without a break. A present but unsupported sample pauses the support
// time, whereas an absence before arming clears it.
int EjectionTracker::step(const std::vector<DefenseSample>& rows, double dt) {
    int count = 0;
    for (const DefenseSample& row : rows) {
        auto found = states_.find(row.bot);
        if (found == states_.end()) found = states_.emplace(row.bot, State{0.0, 0.0, false, row.reset}).first;
        State& s = found->second;
        // Such a departure proves no ejection, so the state is discarded and the bot has to arm
        // again from its next sample.
        if (row.teleport || row.other_deck || row.reset != s.reset) {
            states_.erase(found);
            continue;
        }
        if (row.present) {
            s.away = 0.0;
            if (row.supported) s.support += dt;
            if (s.support >= ARM_SECONDS) s.armed = true;
        } else if (s.armed) {
            s.away += dt;
            if (s.away >= AWAY_SECONDS) {
                ++count;
                // Starting afresh keeps one long absence from being counted again.
                s = State{0.0, 0.0, false, row.reset};
            }
        } else {
            s.support = 0.0;
        }
    }
    return count;
}

}  // namespace velkstra::game
