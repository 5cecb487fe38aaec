#include "game/round/king_snapshot.hpp"

#include <cmath>

#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/round/king_round.hpp"
#include "game/match/snapshot_fields.hpp"

namespace velkstra::game {
namespace {

using snapshot_fields::pose_record;
using snapshot_fields::vector_record;

// Reads fields of one object; the first fault marks the whole read bad.
class Reader {
public:
    // Keeps its own copy: callers hand it temporaries (`value(key, default)`).
    explicit Reader(Record object) : object_(std::move(object)), bad_(!object_.is_object()) {}
    bool bad() const { return bad_; }

    double real(const char* key, double limit) {
        const Record* v = field(key);
        if (!v || !v->is_number()) return fail();
        const double d = v->get<double>();
        if (!std::isfinite(d) || std::abs(d) > limit) return fail();
        return d;
    }
    bool flag(const char* key) {
        const Record* v = field(key);
        if (!v || !v->is_boolean()) {
            bad_ = true;
            return false;
        }
        return v->get<bool>();
    }
    std::int64_t whole(const char* key, std::int64_t limit) {
        const Record* v = field(key);
        const auto n = v ? records::as_integer(*v) : std::nullopt;
        if (!n || *n < 0 || *n > limit) {
            bad_ = true;
            return 0;
        }
        return *n;
    }
    Vector3 vector(const char* key, double limit) {
        const Record* v = field(key);
        float c[3] = {0, 0, 0};
        if (!numbers(v, 3, limit, c)) return {};
        return Vector3(c[0], c[1], c[2]);
    }
    Transform3D pose(const char* key) {
        const Record* v = field(key);
        float c[12] = {};
        if (!numbers(v, 12, KingSnapshot::MAX_COORDINATE, c)) return {};
        // A basis holds unit rows (up to rounding): anything else would scale or shear a body.
        for (int i = 0; i < 9; ++i)
            if (std::abs(c[i]) > 1.001f) {
                bad_ = true;
                return {};
            }
        return Transform3D(Basis({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, {c[6], c[7], c[8]}), Vector3(c[9], c[10], c[11]));
    }

private:
    const Record* field(const char* key) {
        if (bad_) return nullptr;
        const auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }
    double fail() {
        bad_ = true;
        return 0.0;
    }
    bool numbers(const Record* v, std::size_t count, double limit, float* out) {
        if (!v || !v->is_array() || v->size() != count) {
            bad_ = true;
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const Record& c = (*v)[i];
            if (!c.is_number() || !std::isfinite(c.get<double>()) || std::abs(c.get<double>()) > limit) {
                bad_ = true;
                return false;
            }
            out[i] = static_cast<float>(c.get<double>());
        }
        return true;
    }

    const Record object_;
    bool bad_;
};

constexpr double LONG = 1.0e6;  // seconds, metres of route, radians: far beyond any round

}  // namespace

Record KingSnapshot::to_record() const {
    Record out = Record::object();
    out["version"] = VERSION;
    out["match"] = match;
    out["clock"] = Record{{"countdown", countdown}, {"lead", lead},
                          {"elapsed", elapsed},     {"steps", steps},
                          {"round_time", round_time}, {"overtime", overtime},
                          {"overtime_started", overtime_started}};
    out["truck"] = Record{{"station", truck.station},
                          {"forest", truck.forest},
                          {"selene", truck.selene},
                          {"tractor", pose_record(truck.tractor)},
                          {"trailer", pose_record(truck.trailer)},
                          {"velocity", vector_record(truck.velocity)},
                          {"spin", vector_record(truck.spin)},
                          {"yaw_rate", truck.yaw_rate},
                          {"tractor_yaw", truck.tractor_yaw},
                          {"trailer_yaw", truck.trailer_yaw},
                          {"follow_rate", truck.follow_rate},
                          {"speed", truck.speed}};
    Record cars_out = Record::array();
    for (const CarSnapshot& c : cars)
        cars_out.push_back(Record{{"pose", pose_record(c.pose)},
                                  {"velocity", vector_record(c.velocity)},
                                  {"spin", vector_record(c.spin)},
                                  {"steering", c.steering},
                                  {"speed", c.speed}});
    out["cars"] = cars_out;
    Record rows_out = Record::array();
    for (const ScoreRowSnapshot& r : rows)
        rows_out.push_back(Record{{"hold", r.hold},         {"best_hold", r.best_hold}, {"bonus", r.bonus},
                                  {"occupied", r.occupied}, {"defenses", r.defenses},   {"attempts", r.attempts}});
    out["rows"] = rows_out;
    return out;
}

Result<KingSnapshot> KingSnapshot::from_record(const Record& record) {
    using R = Result<KingSnapshot>;
    if (!record.is_object()) return R::failure("not_an_object");
    if (!record.contains("version") || record["version"] != Record(VERSION)) return R::failure("version");
    KingSnapshot s;
    if (!record.contains("match") || !record["match"].is_object()) return R::failure("match");
    MatchState probe;
    if (!probe.restore(record["match"]).ok) return R::failure("match");
    s.match = record["match"];

    Reader clock(record.value("clock", Record()));
    s.countdown = clock.real("countdown", LONG);
    s.lead = clock.real("lead", LONG);
    s.elapsed = clock.real("elapsed", LONG);
    s.steps = static_cast<std::uint64_t>(clock.whole("steps", std::int64_t(1) << 40));
    s.round_time = clock.real("round_time", LONG);
    s.overtime = clock.flag("overtime");
    s.overtime_started = clock.flag("overtime_started");
    if (clock.bad() || s.countdown < 0.0 || s.lead < 0.0 || s.elapsed < 0.0 || s.round_time < 0.0) return R::failure("clock");

    Reader truck(record.value("truck", Record()));
    s.truck.station = truck.real("station", LONG);
    s.truck.forest = truck.flag("forest");
    s.truck.selene = truck.flag("selene");
    s.truck.tractor = truck.pose("tractor");
    s.truck.trailer = truck.pose("trailer");
    s.truck.velocity = truck.vector("velocity", MAX_SPEED);
    s.truck.spin = truck.vector("spin", MAX_SPEED);
    s.truck.yaw_rate = truck.real("yaw_rate", MAX_SPEED);
    s.truck.tractor_yaw = truck.real("tractor_yaw", LONG);
    s.truck.trailer_yaw = truck.real("trailer_yaw", LONG);
    s.truck.follow_rate = truck.real("follow_rate", MAX_SPEED);
    s.truck.speed = truck.real("speed", MAX_SPEED);
    if (truck.bad()) return R::failure("truck");

    const auto list = [&](const char* key) -> const Record* {
        const auto it = record.find(key);
        return it != record.end() && it->is_array() && it->size() <= 6 ? &*it : nullptr;
    };
    const Record* cars = list("cars");
    if (!cars) return R::failure("cars");
    for (const Record& c : *cars) {
        Reader car(c);
        CarSnapshot out;
        out.pose = car.pose("pose");
        out.velocity = car.vector("velocity", MAX_SPEED);
        out.spin = car.vector("spin", MAX_SPEED);
        out.steering = car.real("steering", 1.0);
        out.speed = car.real("speed", MAX_SPEED);
        if (car.bad()) return R::failure("cars");
        s.cars.push_back(out);
    }
    const Record* rows = list("rows");
    if (!rows || rows->size() != cars->size()) return R::failure("rows");
    for (const Record& r : *rows) {
        Reader row(r);
        ScoreRowSnapshot out;
        out.hold = row.real("hold", LONG);
        out.best_hold = row.real("best_hold", LONG);
        out.bonus = row.real("bonus", LONG);
        out.occupied = row.real("occupied", LONG);
        out.defenses = static_cast<int>(row.whole("defenses", 100000));
        out.attempts = static_cast<int>(row.whole("attempts", 100000));
        if (row.bad()) return R::failure("rows");
        s.rows.push_back(out);
    }
    return R::success(std::move(s));
}

KingSnapshot KingSnapshot::capture(const KingRound& m) {
    KingSnapshot s;
    s.match = m.match_info_.to_record();
    s.countdown = m.countdown_left_;
    s.lead = m.countdown_lead_remaining_;
    s.elapsed = m.racing_time_;
    s.steps = m.frames_;
    s.round_time = m.round_score_.time;
    s.overtime = m.round_score_.overtime;
    s.overtime_started = m.round_score_.overtime_started;
    s.truck.station = m.path_station_;
    s.truck.forest = m.forest_shortcut_;
    s.truck.selene = m.selene_branch_;
    if (m.truck_body_) s.truck.tractor = m.truck_body_->global_transform();
    if (m.trailer_body_) s.truck.trailer = m.trailer_body_->global_transform();
    s.truck.velocity = m.trailer_linear_velocity_;
    s.truck.spin = m.trailer_spin_;
    s.truck.yaw_rate = m.trailer_turn_rate_;
    s.truck.tractor_yaw = m.tractor_yaw_;
    s.truck.trailer_yaw = m.trailer_yaw_;
    s.truck.follow_rate = m.trailer_follow_rate_;
    s.truck.speed = m.truck_director_.speed;
    for (RigidBody3D* body : m.competitors()) {
        CarSnapshot c;
        c.pose = body->global_transform();
        c.velocity = body->linear_velocity();
        c.spin = body->angular_velocity();
        if (const VehicleDrive* drive = m.drive_of(body)) {
            c.steering = drive->steering;
            c.speed = drive->speed;
        }
        s.cars.push_back(c);
    }
    for (const DriverRow& row : m.round_score_.drivers)
        s.rows.push_back({row.hold, row.best_hold, row.bonus, row.occupied, row.defenses, row.attempts});
    s.rows.resize(s.cars.size());
    return s;
}

Result<bool> KingSnapshot::apply(KingRound& m) const {
    const auto list = m.competitors();
    if (list.size() != cars.size() || m.round_score_.drivers.size() < rows.size()) return Result<bool>::failure("car_count");
    MatchState state = m.match_info_;
    if (!state.restore(match).ok) return Result<bool>::failure("match");

    m.match_info_ = state;
    m.countdown_left_ = countdown;
    m.countdown_lead_remaining_ = lead;
    m.racing_time_ = elapsed;
    m.frames_ = steps;
    m.round_score_.time = round_time;
    m.round_score_.overtime = overtime;
    m.round_score_.overtime_started = overtime_started;
    m.path_station_ = truck.station;
    m.forest_shortcut_ = truck.forest;
    m.selene_branch_ = truck.selene;
    if (m.truck_body_) m.truck_body_->set_global_transform(truck.tractor);
    if (m.trailer_body_) m.trailer_body_->set_global_transform(truck.trailer);
    m.trailer_linear_velocity_ = truck.velocity;
    m.trailer_spin_ = truck.spin;
    m.trailer_turn_rate_ = truck.yaw_rate;
    m.tractor_yaw_ = truck.tractor_yaw;
    m.trailer_yaw_ = truck.trailer_yaw;
    m.trailer_follow_rate_ = truck.follow_rate;
    m.truck_director_.speed = truck.speed;
    m.motion_initialized_ = true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        RigidBody3D& body = *list[i];
        body.set_global_transform(cars[i].pose);
        body.set_linear_velocity(cars[i].velocity);
        body.set_angular_velocity(cars[i].spin);
        if (VehicleDrive* drive = m.drive_of(&body)) {
            drive->steering = cars[i].steering;
            drive->speed = cars[i].speed;
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        DriverRow& row = m.round_score_.drivers[i];
        row.hold = rows[i].hold;
        row.best_hold = rows[i].best_hold;
        row.bonus = rows[i].bonus;
        row.occupied = rows[i].occupied;
        row.defenses = rows[i].defenses;
        row.attempts = rows[i].attempts;
    }
    m.hold_time_ = rows.empty() ? 0.0 : rows[0].hold;
    return Result<bool>::success(true);
}

}  // namespace velkstra::game
