/*
 * Carries a round's state between two programs: on the host `snapshot` gathers the match into a
 * typed `Wire` and `message` writes it out, while on a guest `accept_snapshot` reads one back,
 * checks it and applies it. The `WIRE` table drives both directions, so a column's name, length
 * and limits are stated once. Reading runs from the table to the row and gauge checks and then to
 * the comparison with the round, and the match is touched only after all of them pass. Scores,
 * clocks and gauges change at once, but body poses stay in `target_states` until `interpolate`
 * moves the bodies toward them. The serials `built` and `last_snapshot` order the stream.
 */
#include "game/fugitif/duel_snapshot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/quat.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/fugitif_snapshot.hpp"
#include "game/match/snapshot_fields.hpp"

namespace velkstra::game {
namespace {

namespace cfg = fugitif_config;
namespace fields = snapshot_fields;

// Rounds to the nearest thousandth: 1.23456 travels as 1.235.
double milli(double v) { return std::round(v * 1000.0) / 1000.0; }

bool finite_number(const Record& v) { return v.is_number() && std::isfinite(v.get<double>()); }
bool list_of(const Record& v, std::size_t n) { return v.is_array() && v.size() == n; }

using records::field;

using Wire = DuelSnapshot::Wire;

// The counts the columns are as long as.
enum Count : int { BODIES, TRUCKS, PURSUERS };

// A round that has begun is never idle.
std::optional<MatchPhase> round_phase(std::string_view name) {
    // An idle phase is refused just like an unknown name, so a snapshot can't take a running round
    // back to idle.
    const auto phase = phase_from_name(name);
    if (!phase || *phase == MatchPhase::Idle) return std::nullopt;
    return phase;
}

// The table's limits are inclusive, while `valid_serial` asks for a value strictly below
// `MAX_SERIAL`; taking one off makes both stop at 999999999999.
constexpr double SERIAL = DuelSnapshot::MAX_SERIAL - 1;
constexpr double UNBOUNDED = std::numeric_limits<double>::max();

// A body's row, a contact packet and a gauge are checked by their own readers below; the impacts
// and the HUD's defence counts come from newer hosts only.
const fields::Field<Wire> WIRE[] = {
    fields::whole("seq", &Wire::seq, 0, SERIAL),
    fields::per(BODIES, fields::any("actors", &Wire::actors)),
    fields::optional(fields::per(BODIES, fields::any("contact_impacts", &Wire::impacts))),
    fields::per(TRUCKS, fields::any("resources", &Wire::resources)),
    // A round lasts 120 s after a 5 s countdown; anything beyond is not a real host's.
    fields::real("elapsed", &Wire::elapsed, 0.0, cfg::LIMIT_SECONDS + 0.001),
    fields::real("countdown", &Wire::countdown, 0.0, cfg::COUNTDOWN),
    fields::flag("paused", &Wire::paused),
    fields::phase("phase", &Wire::phase, {phase_name, round_phase}),
    fields::per(TRUCKS, fields::real("distances", &Wire::distances, 0.0, UNBOUNDED)),
    fields::per(TRUCKS, fields::real("holds", &Wire::holds, 0.0, UNBOUNDED)),
    fields::per(TRUCKS, fields::whole("ejections", &Wire::ejections, 0, SERIAL)),
    fields::optional(fields::per(TRUCKS, fields::whole("hud_defenses", &Wire::defenses, 0, 1000000))),
    // A pursuer's hold on its truck's deck, to the hundredth of a second.
    fields::per(PURSUERS, fields::rounded(100.0, fields::real("bot_holds", &Wire::bot_holds, 0.0, DuelSnapshot::MAX_BOT_HOLD))),
    fields::per(TRUCKS, fields::flag("brakes", &Wire::brakes)),
};

// Accepts a row of 13 finite numbers, each at most 100000 in size, which keeps positions within
// 1000 m of the origin on every axis. The quaternion must also be near unit length, since
// `interpolate` normalizes it: (0, 0, 0, 10000) gives a squared length of 1 and passes, four zeros
// give 0 and are refused.
bool valid_actor(const Record& row) {
    if (!list_of(row, 13)) return false;
    for (const auto& v : row)
        if (!finite_number(v) || std::abs(v.get<double>()) > DuelSnapshot::MAX_ROW_VALUE) return false;
    double q2 = 0.0;
    for (int k = 3; k <= 6; ++k) q2 += std::pow(row[static_cast<std::size_t>(k)].get<double>() * 0.0001, 2);
    return q2 >= 0.5 && q2 <= 1.5;
}

// A gauge as the host rounds it; the older hosts send no `boost_used`.
bool valid_resources(const Record& r) {
    if (!r.is_object()) return false;
    if (r.contains("boost_used") && !r["boost_used"].is_boolean()) return false;
    for (const char* key : {"energy", "clock", "last_spend", "action_time"})
        if (!finite_number(field(r, key))) return false;
    // A missing text reads as "?", which matches none of the accepted phases, so absence is
    // refused by the same tests as a wrong value. An empty action is valid and means that no
    // defence is running.
    const std::string action = records::get_text(r, "action", "?"), rphase = records::get_text(r, "phase", "?");
    if (!field(r, "action").is_string() || (action != "" && !cfg::valid_defense(action))) return false;
    if (rphase != "idle" && rphase != "warning" && rphase != "active") return false;
    const double energy = r["energy"].get<double>();
    return energy >= 0.0 && energy <= cfg::MAX_ENERGY;
}

// The expected column lengths come from the guest's own match, never from the message, so later
// loops can index the columns by body, truck or pursuer.
DuelSnapshot::Counts counts_of(const FugitifMatch& m) {
    return {static_cast<std::int64_t>(m.all_bodies().size()), static_cast<std::int64_t>(m.rigs().size()),
            static_cast<std::int64_t>(m.pursuer_bodies().size())};
}

// The snapshot, if every value of it is one a real host could send to this round: read whole,
// its ejection counts not below the round's.
std::optional<Wire> read_wire(const FugitifMatch& m, const Record& msg, std::int64_t last) {
    std::optional<Wire> w = DuelSnapshot::read(msg, counts_of(m), last);
    if (!w) return std::nullopt;
    // Ejection counts only grow: with 3 already held, a snapshot saying 2 is refused whole, while
    // 3 or 4 passes.
    for (std::size_t t = 0; t < m.rigs().size(); ++t)
        if (w->ejections[t] < m.rigs()[t]->ejections) return std::nullopt;
    return w;
}

}  // namespace

std::optional<Wire> DuelSnapshot::read(const Record& msg, Counts counts, std::int64_t last) {
    // Must keep the order of the `Count` enum, whose values pick the length of each column.
    const std::int64_t lengths[] = {counts.bodies, counts.trucks, counts.pursuers};
    Wire w;
    // The serial must be strictly above `last`: after 41, another 41 is refused and 42 passes.
    // With `last` at -1, any serial the table allows is accepted.
    if (!fields::read(msg, w, WIRE, fields::Counts(lengths)) || w.seq <= last) return std::nullopt;
    if (msg.contains("contact_impacts") && !ContactImpact::valid_states(msg["contact_impacts"], static_cast<int>(counts.bodies)))
        return std::nullopt;
    for (const Record& row : w.actors)
        if (!valid_actor(row)) return std::nullopt;
    for (const Record& gauge : w.resources)
        if (!valid_resources(gauge)) return std::nullopt;
    return w;
}

Record DuelSnapshot::message(const Wire& wire, const std::string& session) {
    Record out = Record::object();
    out["type"] = "snapshot";
    out["ruleset"] = std::string(cfg::RULESET);
    out["match"] = session;
    fields::write_into(out, wire, WIRE);
    return out;
}

bool DuelSnapshot::valid_serial(const Record& value) {
    if (!finite_number(value)) return false;
    const double v = value.get<double>();
    return v >= 0.0 && v < MAX_SERIAL && std::floor(v) == v;
}

Record DuelSnapshot::body_record(const Transform3D& pose, const Vector3& velocity, const Vector3& spin) {
    // The layout is the same for every body, so it is built once, on the first call.
    static const auto row = fields::layout(FugitifSnapshot::body_fields(), FugitifSnapshot::ACTOR_ROW);
    fields::Packer p;
    fields::pack_typed(p, FugitifSnapshot::Body{pose, velocity, spin}, row);
    return std::move(p.out);
}

// Needs `scene` to be set. Every call uses up a serial, starting at 1, whether or not the message
// is then sent.
Record DuelSnapshot::snapshot() {
    FugitifMatch& m = *scene;
    Wire w;
    w.seq = ++built;
    for (RigidBody3D* body : m.all_bodies()) {
        w.actors.push_back(body_record(body->global_transform(), body->linear_velocity(), body->angular_velocity()));
        auto* vehicle = dynamic_cast<VehicleBody*>(body);
        // A body that isn't a vehicle still gets a placeholder packet, so the column stays aligned
        // with `all_bodies`.
        w.impacts.push_back(vehicle ? vehicle->impact_state.packet() : Record::array({0}));
    }
    for (const TruckRig* rig : m.rigs()) {
        const ResourceSnapshot s = rig->resources.snapshot();
        w.resources.push_back(Record{{"energy", milli(s.energy)},
                                     {"action", s.action},
                                     {"phase", s.phase},
                                     {"action_time", milli(s.action_time)},
                                     {"clock", milli(s.clock)},
                                     {"last_spend", milli(s.last_spend)},
                                     {"boost_used", s.boost_used}});
        const auto slot = static_cast<std::size_t>(rig->slot);
        w.distances.push_back(rig->distance);
        w.holds.push_back(m.max_holds()[slot]);
        w.ejections.push_back(rig->ejections);
        // Button and driving credits travel as one sum: 2 and 1 reach the guest as 3.
        w.defenses.push_back(m.defense_ledger().effective[slot] + m.defense_ledger().driving_effective[slot]);
        w.brakes.push_back(rig->brake_visual);
    }
    for (std::size_t i = 0; i < m.pursuer_bodies().size(); ++i) {
        const DeckContext& context = *m.contexts()[static_cast<std::size_t>(m.targets()[i])];
        // A pursuer is measured against the deck of the truck it currently targets; with no hold
        // there it sends 0.
        w.bot_holds.push_back(context.deck_hold_seconds(*m.pursuer_bodies()[i]).value_or(0.0));
    }
    w.elapsed = m.elapsed();
    w.countdown = m.countdown();
    w.paused = m.paused();
    w.phase = m.phase();
    return message(w, m.session_id());
}

bool DuelSnapshot::valid_snapshot(const Record& msg) const { return scene && read_wire(*scene, msg, last_snapshot).has_value(); }

bool DuelSnapshot::accept_snapshot(const Record& msg) {
    if (!scene || !scene->result().empty()) return false;
    // Drops a late or repeated snapshot before the costlier reading of all its columns. Serials
    // stay below 10^12, which a double holds exactly, so the comparison loses nothing.
    if (valid_serial(field(msg, "seq")) && field(msg, "seq").get<double>() <= double(last_snapshot)) return false;
    const std::optional<Wire> read_back = read_wire(*scene, msg, last_snapshot);
    if (!read_back) return false;
    const Wire& w = *read_back;
    FugitifMatch& m = *scene;
    // Must be taken before `last_snapshot` is overwritten: the impact states and the ejection
    // signal below treat the first snapshot differently.
    const bool first = last_snapshot < 0;
    last_snapshot = w.seq;
    // The HUD's counts as the host sent them (none from older hosts).
    m.take_host_defense_counts(w.defenses);
    target_states = msg["actors"];
    const std::vector<RigidBody3D*> bodies = m.all_bodies();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        auto* vehicle = dynamic_cast<VehicleBody*>(bodies[i]);
        if (!vehicle) continue;
        vehicle->impact_state.accept(*vehicle, w.impacts.empty() ? Record::array({0}) : w.impacts[i], first);
    }
    m.elapsed_ = w.elapsed;
    m.countdown_ = w.countdown;
    m.phase_ = w.phase;
    if (m.paused() != w.paused) m.set_paused(w.paused);
    for (std::size_t t = 0; t < m.rigs().size(); ++t) {
        TruckRig& rig = *m.rigs()[t];
        Record r = w.resources[t];
        // Noted before the default is filled in, because afterwards the key is always present and
        // an older host could no longer be told apart.
        const bool supported = r.contains("boost_used");
        if (!supported) r["boost_used"] = false;
        const std::string action = r["action"].get<std::string>();
        // Compared before `restore` replaces the gauge's action, so a defence repeated over
        // several snapshots is announced once, when it first appears.
        if (!action.empty() && action != rig.resources.action) m.defense_started.emit(static_cast<int>(t), action);
        rig.resources.restore(r);
        rig.resources.boost_supported = supported;
        rig.distance = w.distances[t];
        m.max_holds_[t] = w.holds[t];
        rig.brake_visual = w.brakes[t];
        const int ejections = static_cast<int>(w.ejections[t]);
        // The first snapshot sets the count silently, so a guest joining at 4 ejections isn't told
        // of old ones. Later, a rise from 2 to 4 within one snapshot signals once.
        if (!first && ejections > rig.ejections) m.truck_ejected.emit(static_cast<int>(t));
        rig.ejections = ejections;
    }
    // While the frame is still 0 the bodies jump straight to the host's poses instead of gliding
    // there from where they stood. This has to precede the next line, which changes the frame.
    if (m.frame() == 0) interpolate(1.0);
    m.frame_ = last_snapshot;
    return true;
}

std::optional<Vector3> DuelSnapshot::target_velocity(const RigidBody3D* body) const {
    if (!scene || !body) return std::nullopt;
    const std::vector<RigidBody3D*> bodies = scene->all_bodies();
    // Before the first snapshot the target list is empty, so its size differs from the body count
    // and there is no answer.
    if (!target_states.is_array() || target_states.size() != bodies.size()) return std::nullopt;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i] != body) continue;
        const Record& row = target_states[i];
        auto n = [&](int k) { return static_cast<float>(row[static_cast<std::size_t>(k)].get<double>()); };
        return Vector3(n(7), n(8), n(9)) * 0.01f;
    }
    return std::nullopt;
}

// Moves each body from its present pose, not from the previous snapshot's: at weight 0.5, a body
// at 2 m whose row says 300 goes to 2.5 m, and a second such call takes it to 2.75 m. Velocities
// ignore the weight and are set in full.
void DuelSnapshot::interpolate(double weight) {
    if (!scene) return;
    const std::vector<RigidBody3D*> bodies = scene->all_bodies();
    if (!target_states.is_array() || target_states.size() != bodies.size()) return;
    const float w = static_cast<float>(std::clamp(weight, 0.0, 1.0));
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const Record& row = target_states[i];
        auto n = [&](int k) { return static_cast<float>(row[static_cast<std::size_t>(k)].get<double>()); };
        RigidBody3D& body = *bodies[i];
        const Transform3D now = body.global_transform();
        const Vector3 position = now.origin.lerp(Vector3(n(0), n(1), n(2)) * 0.01f, w);
        // Rounding to 1/10000 leaves the quaternion slightly off unit length, and `slerp` expects
        // unit ones.
        const Quat target = Quat(n(3), n(4), n(5), n(6)).normalized();
        const Quat turned = now.basis.orthonormalized().get_quat().normalized().slerp(target, w);
        body.set_global_transform(Transform3D(Basis(turned), position));
        body.set_linear_velocity(Vector3(n(7), n(8), n(9)) * 0.01f);
        body.set_angular_velocity(Vector3(n(10), n(11), n(12)) * 0.001f);
    }
}

}  // namespace velkstra::game
