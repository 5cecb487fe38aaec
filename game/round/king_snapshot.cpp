#include "game/round/king_snapshot.hpp"

#include <optional>

#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/round/king_round.hpp"
#include "game/match/snapshot_fields.hpp"

namespace velkstra::game {
namespace {

namespace fields = snapshot_fields;

constexpr double LONG = 1.0e6;  // seconds, metres of route, radians: far beyond any round
constexpr double SPEED = KingSnapshot::MAX_SPEED;
constexpr double FAR = KingSnapshot::MAX_COORDINATE;

const fields::Field<KingSnapshot> CLOCK[] = {
    fields::real("countdown", &KingSnapshot::countdown, 0.0, LONG),
    fields::real("lead", &KingSnapshot::lead, 0.0, LONG),
    fields::real("elapsed", &KingSnapshot::elapsed, 0.0, LONG),
    fields::whole("steps", &KingSnapshot::steps, 0, double(std::int64_t(1) << 40)),
    fields::real("round_time", &KingSnapshot::round_time, 0.0, LONG),
    fields::flag("overtime", &KingSnapshot::overtime),
    fields::flag("overtime_started", &KingSnapshot::overtime_started),
};

const fields::Field<TruckSnapshot> TRUCK[] = {
    fields::real("station", &TruckSnapshot::station, -LONG, LONG),
    fields::flag("forest", &TruckSnapshot::forest),
    fields::flag("selene", &TruckSnapshot::selene),
    fields::pose("tractor", &TruckSnapshot::tractor, FAR),
    fields::pose("trailer", &TruckSnapshot::trailer, FAR),
    fields::vector("velocity", &TruckSnapshot::velocity, SPEED),
    fields::vector("spin", &TruckSnapshot::spin, SPEED),
    fields::real("yaw_rate", &TruckSnapshot::yaw_rate, -SPEED, SPEED),
    fields::real("tractor_yaw", &TruckSnapshot::tractor_yaw, -LONG, LONG),
    fields::real("trailer_yaw", &TruckSnapshot::trailer_yaw, -LONG, LONG),
    fields::real("follow_rate", &TruckSnapshot::follow_rate, -SPEED, SPEED),
    fields::real("speed", &TruckSnapshot::speed, -SPEED, SPEED),
};

const fields::Field<CarSnapshot> CAR[] = {
    fields::pose("pose", &CarSnapshot::pose, FAR),
    fields::vector("velocity", &CarSnapshot::velocity, SPEED),
    fields::vector("spin", &CarSnapshot::spin, SPEED),
    fields::real("steering", &CarSnapshot::steering, -1.0, 1.0),
    fields::real("speed", &CarSnapshot::speed, -SPEED, SPEED),
};

const fields::Field<ScoreRowSnapshot> ROW[] = {
    fields::real("hold", &ScoreRowSnapshot::hold, -LONG, LONG),
    fields::real("best_hold", &ScoreRowSnapshot::best_hold, -LONG, LONG),
    fields::real("bonus", &ScoreRowSnapshot::bonus, -LONG, LONG),
    fields::real("occupied", &ScoreRowSnapshot::occupied, -LONG, LONG),
    fields::whole("defenses", &ScoreRowSnapshot::defenses, 0, 100000),
    fields::whole("attempts", &ScoreRowSnapshot::attempts, 0, 100000),
};

// One object per element; nothing when any element fails, or past six.
template <class T>
std::optional<std::vector<T>> list_of(const Record& record, const char* key, fields::Table<T> table) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_array() || it->size() > 6) return std::nullopt;
    std::vector<T> out;
    for (const Record& element : *it) {
        T value;
        if (!fields::read(element, value, table)) return std::nullopt;
        out.push_back(value);
    }
    return out;
}

}  // namespace

std::span<const snapshot_fields::Field<KingSnapshot>> KingSnapshot::clock_fields() { return CLOCK; }
std::span<const snapshot_fields::Field<TruckSnapshot>> KingSnapshot::truck_fields() { return TRUCK; }
std::span<const snapshot_fields::Field<CarSnapshot>> KingSnapshot::car_fields() { return CAR; }
std::span<const snapshot_fields::Field<ScoreRowSnapshot>> KingSnapshot::row_fields() { return ROW; }

Record KingSnapshot::to_record() const {
    Record out = Record::object();
    out["version"] = VERSION;
    out["match"] = match;
    out["clock"] = fields::write(*this, CLOCK);
    out["truck"] = fields::write(truck, TRUCK);
    Record cars_out = Record::array();
    for (const CarSnapshot& c : cars) cars_out.push_back(fields::write(c, CAR));
    out["cars"] = cars_out;
    Record rows_out = Record::array();
    for (const ScoreRowSnapshot& r : rows) rows_out.push_back(fields::write(r, ROW));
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
    if (!fields::read(record.value("clock", Record()), s, CLOCK)) return R::failure("clock");
    if (!fields::read(record.value("truck", Record()), s.truck, TRUCK)) return R::failure("truck");
    auto cars = list_of<CarSnapshot>(record, "cars", CAR);
    if (!cars) return R::failure("cars");
    auto rows = list_of<ScoreRowSnapshot>(record, "rows", ROW);
    if (!rows || rows->size() != cars->size()) return R::failure("rows");
    s.cars = std::move(*cars);
    s.rows = std::move(*rows);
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
