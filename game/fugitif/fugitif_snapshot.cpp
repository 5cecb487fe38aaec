#include "game/fugitif/fugitif_snapshot.hpp"

#include <cmath>
#include <optional>

#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/match/snapshot_fields.hpp"

namespace velkstra::game {

namespace {

namespace cfg = fugitif_config;
using snapshot_fields::pose_record;
using snapshot_fields::flag;
using snapshot_fields::numbers;
using snapshot_fields::real;
using snapshot_fields::vector_record;
using snapshot_fields::whole;

std::optional<Vector3> vector_of(const Record& r, const char* key, double limit) {
    float v[3] = {};
    if (!r.is_object() || !r.contains(key) || !numbers(r[key], 3, limit, v)) return std::nullopt;
    return Vector3(v[0], v[1], v[2]);
}

Record body_record(const FugitifSnapshot::Body& b) {
    return {{"pose", pose_record(b.pose)}, {"velocity", vector_record(b.velocity)}, {"spin", vector_record(b.spin)}};
}

std::optional<FugitifSnapshot::Body> body_of(const Record& r, const char* key) {
    if (!r.is_object() || !r.contains(key) || !r[key].is_object()) return std::nullopt;
    const Record& b = r[key];
    float pose[12] = {};
    if (!b.contains("pose") || !numbers(b["pose"], 12, FugitifSnapshot::MAX_COORDINATE, pose)) return std::nullopt;
    for (int i = 0; i < 9; ++i)
        if (std::abs(pose[i]) > 1.001f) return std::nullopt;  // a rotation, never a scale
    const auto velocity = vector_of(b, "velocity", FugitifSnapshot::MAX_SPEED);
    const auto spin = vector_of(b, "spin", FugitifSnapshot::MAX_SPEED);
    if (!velocity || !spin) return std::nullopt;
    FugitifSnapshot::Body out;
    out.pose = Transform3D(Basis({pose[0], pose[1], pose[2]}, {pose[3], pose[4], pose[5]}, {pose[6], pose[7], pose[8]}),
                           Vector3(pose[9], pose[10], pose[11]));
    out.velocity = *velocity;
    out.spin = *spin;
    return out;
}

FugitifSnapshot::Body body_now(const VehicleBody& body) {
    return {body.global_transform(), body.linear_velocity(), body.angular_velocity()};
}

void set_body(VehicleBody& body, const FugitifSnapshot::Body& b) {
    body.set_global_transform(b.pose);
    body.set_linear_velocity(b.velocity);
    body.set_angular_velocity(b.spin);
    body.contact_samples.clear();
}

Record distance_record(const UsefulDistance& d) {
    return {{"initialized", d.initialized}, {"last_station", d.last_station}, {"last_position", vector_record(d.last_position)},
            {"cursor", d.cursor},           {"furthest", d.furthest},         {"total", d.total}};
}

std::optional<UsefulDistance> distance_of(const Record& r) {
    constexpr double LIMIT = 1.0e7;
    const auto initialized = flag(r, "initialized");
    const auto station = real(r, "last_station", -LIMIT, LIMIT);
    const auto position = vector_of(r, "last_position", FugitifSnapshot::MAX_COORDINATE);
    const auto cursor = real(r, "cursor", -LIMIT, LIMIT);
    const auto furthest = real(r, "furthest", -LIMIT, LIMIT);
    const auto total = real(r, "total", 0.0, LIMIT);
    if (!initialized || !station || !position || !cursor || !furthest || !total || *furthest < *cursor) return std::nullopt;
    UsefulDistance d;
    d.initialized = *initialized;
    d.last_station = *station;
    d.last_position = *position;
    d.cursor = *cursor;
    d.furthest = *furthest;
    d.total = *total;
    return d;
}

Record hold_record(const DeckHold& h) {
    return Record::array({h.seconds, h.airborne, h.acquired, h.contact, h.entry_time});
}

std::optional<DeckHold> hold_of(const Record& r) {
    constexpr double LIMIT = 1.0e4;
    if (!r.is_array() || r.size() != 5 || !r[2].is_boolean() || !r[3].is_boolean()) return std::nullopt;
    for (std::size_t i : {0u, 1u, 4u}) {
        if (!r[i].is_number()) return std::nullopt;
        const double d = r[i].get<double>();
        if (!std::isfinite(d) || d < 0.0 || d > LIMIT) return std::nullopt;
    }
    DeckHold h;
    h.seconds = r[0].get<double>();
    h.airborne = r[1].get<double>();
    h.acquired = r[2].get<bool>();
    h.contact = r[3].get<bool>();
    h.entry_time = r[4].get<double>();
    return h;
}

bool known_reason(const std::string& reason) {
    return reason.empty() || reason == "captured" || reason == "overturned" || reason == "fall";
}

}  // namespace

Record FugitifSnapshot::to_record() const {
    Record rig_list = Record::array();
    for (const Rig& r : rigs) {
        Record holds = Record::array();
        for (const DeckHold& h : r.holds) holds.push_back(hold_record(h));
        rig_list.push_back({{"tractor", body_record(r.tractor)},
                            {"trailer", body_record(r.trailer)},
                            {"resources", r.resources},
                            {"alive", r.alive},
                            {"reason", r.reason},
                            {"distance", distance_record(r.distance)},
                            {"ejections", r.ejections},
                            {"flipped", r.flipped},
                            {"steer", r.steer},
                            {"brake_hold", r.brake_hold},
                            {"reverse", r.reverse},
                            {"control", {{"gas", r.control.gas}, {"brake", r.control.brake}, {"steer", r.control.steer}}},
                            {"holds", holds}});
    }
    Record chasers = Record::array();
    for (const Chaser& c : pursuers) chasers.push_back({{"body", body_record(c.body)}, {"target", c.target}, {"lock", c.lock}});
    return {{"version", VERSION},
            {"phase", std::string(phase_name(phase))},
            {"countdown", countdown},
            {"elapsed", elapsed},
            {"frame", frame},
            {"rigs", rig_list},
            {"pursuers", chasers}};
}

Result<FugitifSnapshot> FugitifSnapshot::from_record(const Record& record) {
    using R = Result<FugitifSnapshot>;
    if (!record.is_object()) return R::failure("not_an_object");
    if (whole(record, "version", VERSION, VERSION) != VERSION) return R::failure("version");
    FugitifSnapshot s;
    const Record name = record.value("phase", Record());
    // Idle stands for "no phase": a round that has begun is never idle.
    const MatchPhase phase =
        name.is_string() ? phase_from_name(name.get<std::string>()).value_or(MatchPhase::Idle) : MatchPhase::Idle;
    const auto countdown = real(record, "countdown", 0.0, cfg::COUNTDOWN);
    const auto elapsed = real(record, "elapsed", 0.0, cfg::LIMIT_SECONDS);
    const auto frame = whole(record, "frame", 0, std::int64_t{1} << 40);
    if (phase == MatchPhase::Idle || !countdown || !elapsed || !frame) return R::failure("clock");
    s.phase = phase;
    s.countdown = *countdown;
    s.elapsed = *elapsed;
    s.frame = *frame;

    const Record rigs = record.value("rigs", Record());
    const Record chasers = record.value("pursuers", Record());
    if (!chasers.is_array() || chasers.size() > static_cast<std::size_t>(MAX_PURSUERS)) return R::failure("pursuers");
    if (!rigs.is_array() || rigs.empty() || rigs.size() > 2) return R::failure("rigs");
    const int rig_count = static_cast<int>(rigs.size());
    for (const Record& row : rigs) {
        Rig r;
        const auto tractor = body_of(row, "tractor");
        const auto trailer = body_of(row, "trailer");
        const auto alive = flag(row, "alive");
        const Record reason = row.is_object() ? row.value("reason", Record()) : Record();
        const auto distance = row.is_object() && row.contains("distance") ? distance_of(row["distance"]) : std::nullopt;
        const auto ejections = whole(row, "ejections", 0, 1 << 20);
        const auto flipped = real(row, "flipped", 0.0, 1.0e4);
        const auto steer = real(row, "steer", -1.0, 1.0);
        const auto brake_hold = real(row, "brake_hold", 0.0, 1.0e4);
        const auto reverse = flag(row, "reverse");
        const Record control = row.is_object() ? row.value("control", Record()) : Record();
        const auto gas = flag(control, "gas");
        const auto brake = flag(control, "brake");
        const auto command_steer = real(control, "steer", -1.0, 1.0);
        if (!tractor || !trailer || !alive || !reason.is_string() || !known_reason(reason.get<std::string>()) ||
            *alive != reason.get<std::string>().empty() || !distance || !ejections || !flipped || !steer || !brake_hold ||
            !reverse || !gas || !brake || !command_steer)
            return R::failure("rigs");
        // The gauge's own check, on a scratch gauge so nothing is touched before the whole record passed.
        Resources probe;
        if (!row.contains("resources") || !probe.restore(row["resources"]).ok) return R::failure("rigs");
        const Record holds = row.value("holds", Record());
        if (!holds.is_array() || holds.size() != chasers.size()) return R::failure("rigs");
        for (const Record& h : holds) {
            const auto hold = hold_of(h);
            if (!hold) return R::failure("rigs");
            r.holds.push_back(*hold);
        }
        r.tractor = *tractor;
        r.trailer = *trailer;
        r.resources = row["resources"];
        r.alive = *alive;
        r.reason = reason.get<std::string>();
        r.distance = *distance;
        r.ejections = static_cast<int>(*ejections);
        r.flipped = *flipped;
        r.steer = *steer;
        r.brake_hold = *brake_hold;
        r.reverse = *reverse;
        r.control = RigCommand{*gas, *brake, *command_steer};
        s.rigs.push_back(std::move(r));
    }
    for (const Record& row : chasers) {
        const auto body = body_of(row, "body");
        const auto target = whole(row, "target", 0, rig_count - 1);
        const auto lock = real(row, "lock", -1.0e4, 1.0e4);
        if (!body || !target || !lock) return R::failure("pursuers");
        s.pursuers.push_back({*body, static_cast<int>(*target), *lock});
    }
    return R::success(std::move(s));
}

FugitifSnapshot FugitifSnapshot::capture(const FugitifMatch& match) {
    FugitifSnapshot s;
    s.phase = match.phase;
    s.countdown = match.countdown;
    s.elapsed = match.elapsed;
    s.frame = match.frame;
    for (std::size_t slot = 0; slot < match.rigs.size(); ++slot) {
        const TruckRig& rig = *match.rigs[slot];
        Rig r;
        r.tractor = body_now(*rig.tractor);
        r.trailer = body_now(*rig.trailer);
        r.resources = rig.resources.snapshot().to_record();
        r.alive = rig.alive;
        r.reason = rig.reason;
        r.distance = rig.distance_measure;
        r.ejections = rig.ejections;
        r.flipped = rig.flipped_time;
        r.steer = rig.steer_value;
        r.brake_hold = rig.brake_hold;
        r.reverse = rig.reverse_engaged;
        r.control = rig.control;
        const DeckContext& context = *match.contexts[slot];
        for (const VehicleBody* body : match.pursuer_bodies) {
            const auto hold = context.deck_holds.find(body->instance_id().value);
            r.holds.push_back(hold != context.deck_holds.end() ? hold->second : DeckHold());
        }
        s.rigs.push_back(std::move(r));
    }
    for (std::size_t i = 0; i < match.pursuer_bodies.size(); ++i)
        s.pursuers.push_back({body_now(*match.pursuer_bodies[i]), match.targets[i], match.locks[i]});
    return s;
}

Result<bool> FugitifSnapshot::apply(FugitifMatch& match) const {
    using R = Result<bool>;
    if (rigs.size() != match.rigs.size() || match.contexts.size() != match.rigs.size()) return R::failure("rig_count");
    if (pursuers.size() != match.pursuer_bodies.size() || match.targets.size() != pursuers.size() ||
        match.locks.size() != pursuers.size() || match.bots.size() != pursuers.size() || match.drives.size() != pursuers.size())
        return R::failure("pursuer_count");
    if (phase == MatchPhase::Finished || !match.result.empty() || match.phase == MatchPhase::Finished)
        return R::failure("finished");

    match.phase = phase;
    match.countdown = countdown;
    match.elapsed = elapsed;
    match.frame = frame;
    match.thaw_for_restore();
    for (std::size_t slot = 0; slot < rigs.size(); ++slot) {
        const Rig& r = rigs[slot];
        TruckRig& rig = *match.rigs[slot];
        set_body(*rig.tractor, r.tractor);
        set_body(*rig.trailer, r.trailer);
        rig.resources.restore(r.resources);  // checked in from_record
        rig.alive = r.alive;
        rig.reason = r.reason;
        rig.distance_measure = r.distance;
        rig.distance = r.distance.total;
        rig.ejections = r.ejections;
        rig.flipped_time = r.flipped;
        rig.steer_value = r.steer;
        rig.brake_hold = r.brake_hold;
        rig.reverse_engaged = r.reverse;
        rig.control = r.control;
        DeckContext& context = *match.contexts[slot];
        for (std::size_t i = 0; i < pursuers.size(); ++i)
            context.deck_holds[match.pursuer_bodies[i]->instance_id().value] = r.holds[i];
    }
    for (std::size_t i = 0; i < pursuers.size(); ++i) {
        set_body(*match.pursuer_bodies[i], pursuers[i].body);
        match.targets[i] = pursuers[i].target;
        match.locks[i] = pursuers[i].lock;
    }
    match.settle_after_restore();
    return R::success(true);
}

}  // namespace velkstra::game
