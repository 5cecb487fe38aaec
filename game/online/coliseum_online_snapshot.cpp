/*
 * Converts a Coliseum round between the live arena and the record sent to phones. capture starts
 * from the room snapshot and adds what it reads from the arena itself; write_into and read then
 * share the FIELDS table, so both directions follow the same keys and limits. After the table,
 * read makes the checks that need more context: message order, the shape of nested states, each
 * car's maximum health and the round clock. The first failed check yields no snapshot, so a caller
 * never receives a half-read one.
 */
#include "game/online/coliseum_online_snapshot.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/math/quat.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum/coliseum_snapshot.hpp"
#include "game/coliseum/shield.hpp"
#include "game/core/numbers.hpp"
#include "game/match/snapshot_fields.hpp"
#include "game/vehicles/contact_impact.hpp"
#include "game/vehicles/round_boost.hpp"

namespace velkstra::game {

namespace {

namespace fields = snapshot_fields;
using numbers::rounded;
using Snapshot = ColiseumOnlineSnapshot;

constexpr double MAGNITUDE = 1.0e6;
// Position of the seat count in the `counts` array that read hands to the table; the per-seat
// lists and the winner's upper limit refer to it.
constexpr int SEATS = 0;
// Health and damage travel to the hundredth, times to the thousandth.
constexpr double CENTI = 100.0, MILLI = 1000.0;

// The menu and the countdown look alike to a phone.
std::string_view wire_phase_name(MatchPhase phase) {
    return phase == MatchPhase::Racing ? "racing" : phase == MatchPhase::Finished ? "finished" : "countdown";
}

// Reverses wire_phase_name except for the menu, which comes back as Countdown. An unknown name
// gives no phase.
std::optional<MatchPhase> wire_phase(std::string_view name) {
    if (name == "racing") return MatchPhase::Racing;
    if (name == "finished") return MatchPhase::Finished;
    if (name == "countdown") return MatchPhase::Countdown;
    return std::nullopt;
}

// An actor row, a drive row and the boost, shield and contact states are checked below.
const fields::Field<Snapshot> FIELDS[] = {
    fields::truncated("seq", &Snapshot::seq, -MAGNITUDE, MAGNITUDE),
    fields::per(SEATS, fields::any("actors", &Snapshot::actors)),
    fields::per(SEATS, fields::rounded(CENTI, fields::real("health", &Snapshot::health, -MAGNITUDE, MAGNITUDE))),
    fields::per(SEATS, fields::truncated("kills", &Snapshot::kills, -MAGNITUDE, MAGNITUDE)),
    fields::per(SEATS, fields::rounded(CENTI, fields::real("damage", &Snapshot::damage, -MAGNITUDE, MAGNITUDE))),
    // A seat, -1 for a draw, -2 while the round runs.
    fields::truncated("winner", &Snapshot::winner, -2, -1, SEATS),
    fields::optional(fields::any("reason", &Snapshot::reason)),
    fields::rounded(MILLI, fields::real("elapsed", &Snapshot::elapsed, -MAGNITUDE, MAGNITUDE)),
    fields::flag("overtime", &Snapshot::overtime),
    fields::rounded(MILLI, fields::real("countdown", &Snapshot::countdown, 0.0, 3.0)),
    fields::phase("phase", &Snapshot::phase, {wire_phase_name, wire_phase}),
    fields::per(SEATS, fields::any("drive", &Snapshot::drive)),
    fields::optional(fields::any("impact_seq", &Snapshot::impact_seq)),
    fields::optional(fields::any("impacts", &Snapshot::impacts)),
    fields::optional(fields::per(SEATS, fields::any("acceleration_boosts", &Snapshot::boosts))),
    fields::optional(fields::per(SEATS, fields::any("coliseum_shields", &Snapshot::shields))),
    fields::optional(fields::per(SEATS, fields::whole("hud_assists", &Snapshot::assists, 0, MAGNITUDE))),
    fields::optional(fields::per(SEATS, fields::any("contact_impacts", &Snapshot::contacts))),
};

// Demands the exact length, so callers can index the list freely afterwards. The comparison with
// MAGNITUDE also turns away infinity and NaN, since comparing with NaN is false.
bool finite_list(const Record& v, std::size_t size) {
    return v.is_array() && v.size() == size && std::all_of(v.begin(), v.end(), [](const Record& n) {
               const std::optional<double> d = records::as_number(n);
               return d && std::fabs(*d) <= MAGNITUDE;
           });
}

// Entries 3 to 6 are the rotation, and their squared length must be near 1. Rounding shifts it
// only slightly, so the wide band of 0.5 to 1.5 accepts real rotations, such as 0, 0, 0, 1, and
// refuses four zeros, which can't be normalized into a rotation.
bool valid_actor(const Record& row) {
    if (!finite_list(row, 13)) return false;
    double length = 0.0;
    for (std::size_t k = 3; k < 7; ++k) length += row[k].get<double>() * row[k].get<double>();
    return length >= 0.5 && length <= 1.5;
}

}  // namespace

// Index i must mean the same car in the room snapshot, `a.drives` and `a.cars()`, because each
// seat's entries are gathered from all three.
ColiseumOnlineSnapshot ColiseumOnlineSnapshot::capture(const ArenaMatch& a) {
    // The round's state as a room guest gets it; what only a phone shows is added from the arena.
    const ColiseumSnapshot room = ColiseumSnapshot::capture(a);
    Snapshot s;
    for (std::size_t i = 0; i < room.cars.size(); ++i) {
        const ColiseumSnapshot::Car& car = room.cars[i];
        // Scale and drift are taken out of the basis first, as a quaternion can hold only a pure
        // rotation.
        const Quat q = car.pose.basis.orthonormalized().get_quat().normalized();
        const Vector3 &p = car.pose.origin, &v = car.velocity, &w = car.spin;
        // These are rounding steps, unlike CENTI and MILLI in the table, which are multipliers: a
        // thousandth is 1e-3 here and 1000 there.
        constexpr double P = 1e-3, Q = 1e-4;
        // The order is part of the format: 0 to 2 position, 3 to 6 rotation, 7 to 9 velocity, 10
        // to 12 spin. valid_actor and ColiseumReplica read these places by number.
        s.actors.push_back(Record::array({rounded(p.x, P), rounded(p.y, P), rounded(p.z, P), rounded(q.x, Q), rounded(q.y, Q),
                                          rounded(q.z, Q), rounded(q.w, Q), rounded(v.x, P), rounded(v.y, P), rounded(v.z, P),
                                          rounded(w.x, P), rounded(w.y, P), rounded(w.z, P)}));
        // Health below zero is sent as 0, because read refuses a negative value for a mapped seat.
        s.health.push_back(std::max(0.0, car.health));
        s.kills.push_back(car.kills);
        s.damage.push_back(car.dealt);
        s.assists.push_back(car.assists);
        s.boosts.push_back(car.boost);
        s.shields.push_back(car.shield);
        const VehicleDrive& d = *a.drives[i];
        s.drive.push_back(Record::array({rounded(d.steering, Q), d.grounded ? 1 : 0, d.reverse_engaged ? 1 : 0}));
        s.contacts.push_back(a.cars()[i]->impact_state.packet());
    }
    s.winner = room.winner;
    // The reason stays empty until the round has an outcome.
    s.reason = room.winner == Combat::RUNNING ? std::string() : room.finish_reason;
    s.elapsed = room.elapsed;
    s.overtime = room.overtime;
    // An open menu reports the full countdown. The clamp matches the 0 to 3 limits of the table's
    // countdown field.
    s.countdown = std::clamp(a.menu_open() ? ArenaMatch::COUNTDOWN_SECONDS : a.countdown(), 0.0, 3.0);
    s.phase = room.phase;
    return s;
}

void ColiseumOnlineSnapshot::write_into(Record& message) const { fields::write_into(message, *this, FIELDS); }

std::optional<ColiseumOnlineSnapshot> ColiseumOnlineSnapshot::read(const Record& m, int count, std::int64_t last_seq,
                                                                   const std::vector<int>& mapping,
                                                                   const std::vector<double>& maxima) {
    if (!m.is_object() || count <= 0) return std::nullopt;
    const auto n = static_cast<std::size_t>(count);
    // The tick isn't in the table, so it is checked here. It may be absent, but when present it
    // must fit a non-negative 32-bit integer; ColiseumReplica converts it later without another
    // check.
    if (m.contains("physics_tick")) {
        const auto tick = records::as_integer(m["physics_tick"]);
        if (!tick || *tick < 0 || *tick > 2147483647) return std::nullopt;
    }
    const std::int64_t counts[] = {count};
    Snapshot s;
    // The seq compares as it came: a fraction above the last one is newer.
    if (!fields::read(m, s, FIELDS, fields::Counts(counts)) || m["seq"].get<double>() <= static_cast<double>(last_seq))
        return std::nullopt;
    // The table takes these lists as loose records, one per seat. Their inner shape is left to the
    // type that owns each state, and a list that was not sent passes.
    if (m.contains("contact_impacts") && !ContactImpact::valid_states(m["contact_impacts"], count)) return std::nullopt;
    if (m.contains("acceleration_boosts") && !RoundBoost::valid_states(m["acceleration_boosts"], count)) return std::nullopt;
    if (m.contains("coliseum_shields") && !Shield::valid_states(m["coliseum_shields"], count)) return std::nullopt;
    if (!std::all_of(s.actors.begin(), s.actors.end(), valid_actor)) return std::nullopt;
    if (!std::all_of(s.drive.begin(), s.drive.end(), [](const Record& d) { return finite_list(d, 3); })) return std::nullopt;
    // `maxima` follows local cars while health follows seats. With mapping 2, 0 and maxima 100,
    // 80, seat 2 may hold up to 100 and seat 0 up to 80.
    for (std::size_t i = 0; i < mapping.size() && i < maxima.size(); ++i) {
        // A negative mapping entry turns into a huge unsigned number, so the single comparison
        // below refuses it as well.
        const auto seat = static_cast<std::size_t>(mapping[i]);
        if (seat >= n) return std::nullopt;
        if (s.health[seat] < 0.0 || s.health[seat] > maxima[i]) return std::nullopt;
    }
    // Regulation play runs from 0 to REGULATION, and overtime from there to the end of
    // OVERTIME_SECONDS. A message whose flag and clock disagree is refused.
    constexpr double REGULATION = coliseum_config::MATCH_SECONDS;
    if (s.overtime && s.elapsed < REGULATION) return std::nullopt;
    if (s.elapsed < 0.0 || s.elapsed > REGULATION + (s.overtime ? coliseum_config::OVERTIME_SECONDS : 0.0)) return std::nullopt;
    return s;
}

}  // namespace velkstra::game
