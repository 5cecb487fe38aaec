#include "game/fugitif/duel_snapshot.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/quat.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_match.hpp"

namespace velkstra::game {
namespace {

namespace cfg = fugitif_config;

std::int64_t rounded(double v) { return static_cast<std::int64_t>(std::round(v)); }
double milli(double v) { return std::round(v * 1000.0) / 1000.0; }

bool finite_number(const Record& v) { return v.is_number() && std::isfinite(v.get<double>()); }
bool non_negative(const Record& v) { return finite_number(v) && v.get<double>() >= 0.0; }
bool list_of(const Record& v, std::size_t n) { return v.is_array() && v.size() == n; }

const Record& at(const Record& msg, const char* key) {
    static const Record absent;
    return msg.is_object() && msg.contains(key) ? msg[key] : absent;
}

}  // namespace

bool DuelSnapshot::valid_serial(const Record& value) {
    if (!finite_number(value)) return false;
    const double v = value.get<double>();
    return v >= 0.0 && v < MAX_SERIAL && std::floor(v) == v;
}

Record DuelSnapshot::body_record(const Transform3D& pose, const Vector3& velocity, const Vector3& spin) {
    const Quat q = pose.basis.orthonormalized().get_quat().normalized();
    return Record::array({rounded(pose.origin.x * 100.0), rounded(pose.origin.y * 100.0), rounded(pose.origin.z * 100.0),
                          rounded(q.x * 10000.0), rounded(q.y * 10000.0), rounded(q.z * 10000.0), rounded(q.w * 10000.0),
                          rounded(velocity.x * 100.0), rounded(velocity.y * 100.0), rounded(velocity.z * 100.0),
                          rounded(spin.x * 1000.0), rounded(spin.y * 1000.0), rounded(spin.z * 1000.0)});
}

Record DuelSnapshot::snapshot() {
    FugitifMatch& m = *scene;
    Record actors = Record::array(), impacts = Record::array();
    for (RigidBody3D* body : m.all_bodies()) {
        actors.push_back(body_record(body->global_transform(), body->linear_velocity(), body->angular_velocity()));
        auto* vehicle = dynamic_cast<VehicleBody*>(body);
        impacts.push_back(vehicle ? vehicle->impact_state.packet() : Record::array({0}));
    }
    Record resources = Record::array(), distances = Record::array(), holds = Record::array(), ejections = Record::array(),
           defenses = Record::array(), brakes = Record::array();
    for (const TruckRig* rig : m.rigs) {
        const ResourceSnapshot s = rig->resources.snapshot();
        resources.push_back(Record{{"energy", milli(s.energy)},
                                   {"action", s.action},
                                   {"phase", s.phase},
                                   {"action_time", milli(s.action_time)},
                                   {"clock", milli(s.clock)},
                                   {"last_spend", milli(s.last_spend)},
                                   {"boost_used", s.boost_used}});
        distances.push_back(rig->distance);
        holds.push_back(m.max_holds[static_cast<std::size_t>(rig->slot)]);
        ejections.push_back(rig->ejections);
        const auto slot = static_cast<std::size_t>(rig->slot);
        defenses.push_back(m.defense_ledger.effective[slot] + m.defense_ledger.driving_effective[slot]);
        brakes.push_back(rig->brake_visual);
    }
    Record bot_holds = Record::array();
    for (std::size_t i = 0; i < m.pursuer_bodies.size(); ++i) {
        const DeckContext& context = *m.contexts[static_cast<std::size_t>(m.targets[i])];
        bot_holds.push_back(std::round(context.deck_hold_seconds(*m.pursuer_bodies[i]).value_or(0.0) * 100.0) / 100.0);
    }
    return Record{{"type", "snapshot"},
                  {"ruleset", std::string(cfg::RULESET)},
                  {"match", m.session_id},
                  {"seq", ++built},
                  {"actors", actors},
                  {"contact_impacts", impacts},
                  {"resources", resources},
                  {"elapsed", m.elapsed},
                  {"countdown", m.countdown},
                  {"paused", m.paused},
                  {"phase", std::string(phase_name(m.phase))},
                  {"distances", distances},
                  {"holds", holds},
                  {"ejections", ejections},
                  {"hud_defenses", defenses},
                  {"bot_holds", bot_holds},
                  {"brakes", brakes}};
}

bool DuelSnapshot::valid_snapshot(const Record& msg) const {
    if (!scene || !msg.is_object()) return false;
    const FugitifMatch& m = *scene;
    const std::size_t trucks = m.rigs.size();
    const std::size_t bodies = m.all_bodies().size();
    if (msg.contains("hud_defenses")) {
        const Record& d = msg["hud_defenses"];
        if (!list_of(d, trucks)) return false;
        for (const auto& v : d)
            if (!valid_serial(v) || v.get<double>() > 1000000.0) return false;
    }
    if (msg.contains("contact_impacts") && !ContactImpact::valid_states(msg["contact_impacts"], static_cast<int>(bodies)))
        return false;
    if (!valid_serial(at(msg, "seq")) || at(msg, "seq").get<double>() <= double(last_snapshot)) return false;
    const Record& actors = at(msg, "actors");
    if (!list_of(actors, bodies)) return false;
    for (const auto& row : actors) {
        if (!list_of(row, 13)) return false;
        for (const auto& v : row)
            if (!finite_number(v) || std::abs(v.get<double>()) > MAX_ROW_VALUE) return false;
        double q2 = 0.0;
        for (int k = 3; k <= 6; ++k) q2 += std::pow(row[static_cast<std::size_t>(k)].get<double>() * 0.0001, 2);
        if (q2 < 0.5 || q2 > 1.5) return false;
    }
    // A round lasts 120 s after a 5 s countdown; anything beyond is not a real host's.
    if (!non_negative(at(msg, "elapsed")) || at(msg, "elapsed").get<double>() > cfg::LIMIT_SECONDS + 0.001) return false;
    if (!non_negative(at(msg, "countdown")) || at(msg, "countdown").get<double>() > cfg::COUNTDOWN) return false;
    if (!at(msg, "paused").is_boolean()) return false;
    const std::string phase = records::get_text(msg, "phase");
    const std::optional<MatchPhase> known = phase_from_name(phase);
    if (!known || *known == MatchPhase::Idle) return false;
    for (const char* key : {"resources", "distances", "holds", "ejections", "brakes"})
        if (!list_of(at(msg, key), trucks)) return false;
    for (const auto& b : msg["brakes"])
        if (!b.is_boolean()) return false;
    const Record& bot_holds = at(msg, "bot_holds");
    if (!list_of(bot_holds, m.pursuer_bodies.size())) return false;
    for (const auto& h : bot_holds)
        if (!finite_number(h) || h.get<double>() < 0.0 || h.get<double>() > MAX_BOT_HOLD) return false;
    for (std::size_t t = 0; t < trucks; ++t) {
        const Record& ejected = msg["ejections"][t];
        if (!valid_serial(ejected) || ejected.get<double>() < double(m.rigs[t]->ejections)) return false;
        const Record& r = msg["resources"][t];
        if (!r.is_object()) return false;
        if (r.contains("boost_used") && !r["boost_used"].is_boolean()) return false;
        for (const char* key : {"energy", "clock", "last_spend", "action_time"})
            if (!finite_number(at(r, key))) return false;
        const std::string action = records::get_text(r, "action", "?"), rphase = records::get_text(r, "phase", "?");
        if (!at(r, "action").is_string() || (action != "" && !cfg::valid_defense(action))) return false;
        if (rphase != "idle" && rphase != "warning" && rphase != "active") return false;
        const double energy = r["energy"].get<double>();
        if (energy < 0.0 || energy > cfg::MAX_ENERGY) return false;
        if (!non_negative(msg["distances"][t]) || !non_negative(msg["holds"][t])) return false;
    }
    return true;
}

bool DuelSnapshot::accept_snapshot(const Record& msg) {
    if (!scene || !scene->result.empty()) return false;
    if (valid_serial(at(msg, "seq")) && at(msg, "seq").get<double>() <= double(last_snapshot)) return false;
    if (!valid_snapshot(msg)) return false;
    FugitifMatch& m = *scene;
    const bool first = last_snapshot < 0;
    last_snapshot = static_cast<std::int64_t>(msg["seq"].get<double>());
    if (msg.contains("hud_defenses")) m.set_meta("hud_defenses", msg["hud_defenses"]);
    else m.remove_meta("hud_defenses");
    target_states = msg["actors"];
    const std::vector<RigidBody3D*> bodies = m.all_bodies();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        auto* vehicle = dynamic_cast<VehicleBody*>(bodies[i]);
        if (!vehicle) continue;
        const Record packet = msg.contains("contact_impacts") ? msg["contact_impacts"][i] : Record::array({0});
        vehicle->impact_state.accept(*vehicle, packet, first);
    }
    m.elapsed = msg["elapsed"].get<double>();
    m.countdown = msg["countdown"].get<double>();
    m.phase = phase_from_name(msg["phase"].get<std::string>()).value_or(m.phase);
    if (m.paused != msg["paused"].get<bool>()) m.set_paused(msg["paused"].get<bool>());
    for (std::size_t t = 0; t < m.rigs.size(); ++t) {
        TruckRig& rig = *m.rigs[t];
        Record r = msg["resources"][t];
        const bool supported = r.contains("boost_used");
        if (!supported) r["boost_used"] = false;
        const std::string action = r["action"].get<std::string>();
        if (!action.empty() && action != rig.resources.action) m.defense_started.emit(static_cast<int>(t), action);
        rig.resources.restore(r);
        rig.resources.boost_supported = supported;
        rig.distance = msg["distances"][t].get<double>();
        m.max_holds[t] = msg["holds"][t].get<double>();
        rig.brake_visual = msg["brakes"][t].get<bool>();
        const int ejections = static_cast<int>(msg["ejections"][t].get<double>());
        if (!first && ejections > rig.ejections) m.truck_ejected.emit(static_cast<int>(t));
        rig.ejections = ejections;
    }
    if (m.frame == 0) interpolate(1.0);
    m.frame = last_snapshot;
    return true;
}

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
        const Quat target = Quat(n(3), n(4), n(5), n(6)).normalized();
        const Quat turned = now.basis.orthonormalized().get_quat().normalized().slerp(target, w);
        body.set_global_transform(Transform3D(Basis(turned), position));
        body.set_linear_velocity(Vector3(n(7), n(8), n(9)) * 0.01f);
        body.set_angular_velocity(Vector3(n(10), n(11), n(12)) * 0.001f);
    }
}

}  // namespace velkstra::game
