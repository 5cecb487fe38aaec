/*
 * Copies a running King round into plain values and puts such values back into a round, with a
 * Record form in between. One field table per struct holds names, ranges and packed slots, and
 * writer and reader both run on it, so they agree. capture reads the round and its bodies,
 * to_record writes the result, from_record refuses a record by naming the part that failed, and
 * apply checks before it changes the round. List position is the link throughout: car i is the
 * round's competitor i, and row i is its score row i.
 */
#include "game/round/king_snapshot.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/round/king_round.hpp"
#include "game/match/snapshot_fields.hpp"
#include "game/vehicles/contact_impact.hpp"
#include "game/vehicles/drive_rules.hpp"
#include "game/vehicles/round_boost.hpp"
#include "game/vehicles/slipstream.hpp"

namespace velkstra::game {
namespace {

namespace fields = snapshot_fields;

constexpr double LONG = 1.0e6;  // seconds, metres of route, radians: far beyond any round
// Bounds linear speeds, and serves as the limit for spins and turn rates too.
constexpr double SPEED = KingSnapshot::MAX_SPEED;
constexpr double FAR = KingSnapshot::MAX_COORDINATE;

// The packed form's factors: a snapshot packed keeps what a phone can show and no more.
constexpr double CM = 100.0, TENTHS = 10.0, MILLI = 1000.0, CENTI = 100.0;
// In the truck and car tables the fields of the shown group are all optional, while those of the
// motion group are not.
constexpr int MOTION = KingSnapshot::PACKED_MOTION, SHOWN = KingSnapshot::PACKED_SHOWN;

// Each packed entry gives its group, its slot in that group and its factor. The slot is the number
// written here, not the place in the table: steps stands before round_time yet has slot 4 against
// 3. Reordering the lines therefore leaves the slots alone, while changing a number does not. At
// factor 1000 a time is kept to the millisecond.
const fields::Field<KingSnapshot> CLOCK[] = {
    fields::packed(MOTION, 0, MILLI, fields::real("countdown", &KingSnapshot::countdown, 0.0, LONG)),
    fields::packed(MOTION, 1, MILLI, fields::real("lead", &KingSnapshot::lead, 0.0, LONG)),
    fields::packed(MOTION, 2, MILLI, fields::real("elapsed", &KingSnapshot::elapsed, 0.0, LONG)),
    fields::packed(MOTION, 4, 1.0, fields::whole("steps", &KingSnapshot::steps, 0, double(std::int64_t(1) << 40))),
    fields::packed(MOTION, 3, MILLI, fields::real("round_time", &KingSnapshot::round_time, 0.0, LONG)),
    fields::packed(MOTION, 5, 1.0, fields::flag("overtime", &KingSnapshot::overtime)),
    fields::packed(MOTION, 6, 1.0, fields::flag("overtime_started", &KingSnapshot::overtime_started)),
};

// The first name is the one named() falls back to, so the calm stage has to stay in front. The
// active and warning names are also compared as text in apply.
constexpr std::string_view STAGES[] = {"calm", "warning", "active"};
// The empty name comes first because named() returns it for a maneuver that is not listed; a new
// maneuver has to be added here or it is captured as none.
constexpr std::string_view MANEUVERS[] = {"",      "acceleration", "braking",      "swerve",       "fishtail",   "deny",
                                          "feint", "sweep",        "double_feint", "escape_accel", "escape_turn"};
constexpr double CUE_BYTES = 64;

// Slots start again from 0 in each group. Poses are bounded by the coordinate limit, and the yaws
// by a limit far wider than one turn, so an angle that has wound up over several turns still
// passes. The cue is the one field without a packed slot.
const fields::Field<TruckSnapshot> TRUCK[] = {
    fields::packed(MOTION, 0, CM, fields::real("station", &TruckSnapshot::station, -LONG, LONG)),
    fields::packed(MOTION, 1, 1.0, fields::flag("forest", &TruckSnapshot::forest)),
    fields::packed(MOTION, 2, 1.0, fields::flag("selene", &TruckSnapshot::selene)),
    fields::packed(MOTION, 3, CM, fields::pose("tractor", &TruckSnapshot::tractor, FAR)),
    fields::packed(MOTION, 4, CM, fields::pose("trailer", &TruckSnapshot::trailer, FAR)),
    fields::packed(MOTION, 5, TENTHS, fields::vector("velocity", &TruckSnapshot::velocity, SPEED)),
    fields::packed(MOTION, 6, TENTHS, fields::vector("spin", &TruckSnapshot::spin, SPEED)),
    fields::packed(MOTION, 7, MILLI, fields::real("yaw_rate", &TruckSnapshot::yaw_rate, -SPEED, SPEED)),
    fields::packed(MOTION, 8, MILLI, fields::real("tractor_yaw", &TruckSnapshot::tractor_yaw, -LONG, LONG)),
    fields::packed(MOTION, 9, MILLI, fields::real("trailer_yaw", &TruckSnapshot::trailer_yaw, -LONG, LONG)),
    fields::packed(MOTION, 10, MILLI, fields::real("follow_rate", &TruckSnapshot::follow_rate, -SPEED, SPEED)),
    fields::packed(MOTION, 11, TENTHS, fields::real("speed", &TruckSnapshot::speed, -SPEED, SPEED)),
    fields::optional(fields::packed(SHOWN, 0, 1.0, fields::text("stage", &TruckSnapshot::stage, STAGES))),
    fields::optional(fields::packed(SHOWN, 1, 1.0, fields::text("maneuver", &TruckSnapshot::maneuver, MANEUVERS))),
    fields::optional(fields::packed(SHOWN, 2, 1.0, fields::flag("warning", &TruckSnapshot::warning))),
    fields::optional(fields::line("cue", &TruckSnapshot::cue, CUE_BYTES)),
};

// The upper limits of reverse_hold, draft_boost and boost_left are the game's own constants, and
// capture clamps to the same ones, so a captured value at its maximum still reads back.
const fields::Field<CarSnapshot> CAR[] = {
    fields::packed(MOTION, 0, CM, fields::pose("pose", &CarSnapshot::pose, FAR)),
    fields::packed(MOTION, 1, TENTHS, fields::vector("velocity", &CarSnapshot::velocity, SPEED)),
    fields::packed(MOTION, 2, TENTHS, fields::vector("spin", &CarSnapshot::spin, SPEED)),
    fields::packed(MOTION, 3, CENTI, fields::real("steering", &CarSnapshot::steering, -1.0, 1.0)),
    fields::packed(MOTION, 4, TENTHS, fields::real("speed", &CarSnapshot::speed, -SPEED, SPEED)),
    fields::optional(fields::packed(SHOWN, 0, CENTI, fields::real("reverse_hold", &CarSnapshot::reverse_hold, 0.0, drive_rules::REVERSE_RAMP))),
    fields::optional(fields::packed(SHOWN, 1, 1.0, fields::flag("reverse_engaged", &CarSnapshot::reverse_engaged))),
    fields::optional(fields::packed(SHOWN, 2, 1.0, fields::flag("road_contact", &CarSnapshot::road_contact))),
    fields::optional(fields::packed(SHOWN, 3, 1.0, fields::flag("on_trailer", &CarSnapshot::on_trailer))),
    fields::optional(fields::packed(SHOWN, 4, CENTI, fields::real("recovery_idle", &CarSnapshot::recovery_idle, 0.0, LONG))),
    fields::optional(fields::packed(SHOWN, 5, CENTI, fields::real("outside_time", &CarSnapshot::outside_time, 0.0, LONG))),
    fields::optional(fields::packed(SHOWN, 6, CENTI, fields::real("draft_boost", &CarSnapshot::draft_boost, 0.0, Slipstream::BOOST_SECONDS))),
    fields::optional(fields::packed(SHOWN, 7, 1.0, fields::flag("boost_used", &CarSnapshot::boost_used))),
    fields::optional(fields::packed(SHOWN, 8, CENTI, fields::real("boost_left", &CarSnapshot::boost_left, 0.0, RoundBoost::DURATION))),
    // A contact-impact packet, checked whole by its own rule (ContactImpact::valid_states); packed
    // by its own rule too, after the car's shown part.
    fields::optional(fields::any("impact", &CarSnapshot::impact)),
    // A grid position: 0 up to the car count less one (the count is the list's length), or -1
    // when the host did not know it.
    fields::optional(fields::whole_to_count("grid", &CarSnapshot::grid, -1, -1)),
};

// Times and bonus may be negative under these rules; the two counters may not, and stop at 100000.
const fields::Field<ScoreRowSnapshot> ROW[] = {
    fields::packed(MOTION, 0, CENTI, fields::real("hold", &ScoreRowSnapshot::hold, -LONG, LONG)),
    fields::packed(MOTION, 1, CENTI, fields::real("best_hold", &ScoreRowSnapshot::best_hold, -LONG, LONG)),
    fields::packed(MOTION, 2, CENTI, fields::real("bonus", &ScoreRowSnapshot::bonus, -LONG, LONG)),
    fields::packed(MOTION, 3, CENTI, fields::real("occupied", &ScoreRowSnapshot::occupied, -LONG, LONG)),
    fields::packed(MOTION, 4, 1.0, fields::whole("defenses", &ScoreRowSnapshot::defenses, 0, 100000)),
    fields::packed(MOTION, 5, 1.0, fields::whole("attempts", &ScoreRowSnapshot::attempts, 0, 100000)),
};

// The views point at the text held by the awards' table and copy nothing, which works because that
// table lives as long as the program.
std::vector<std::string_view> award_kinds() {
    std::vector<std::string_view> kinds;
    for (const RoundScore::Award& a : RoundScore::AWARDS) kinds.emplace_back(a.kind);
    return kinds;
}
// The awards' own table is constant-initialised, so it is ready before this one is made.
const std::vector<std::string_view> AWARD_KINDS = award_kinds();

// Has to stay below AWARD_KINDS: objects in one source file are initialised in order of
// definition, and the kind field takes that list while this table is built. A driver runs from 0
// to the count less one, so with six cars 5 passes and 6 fails.
const fields::Field<AwardEvent> EVENT[] = {
    fields::whole_to_count("driver", &AwardEvent::driver, 0, -1),
    fields::text("kind", &AwardEvent::kind, AWARD_KINDS),
    fields::real("points", &AwardEvent::points, 0.0, 100.0),
    fields::real("time", &AwardEvent::time, 0.0, LONG),
    fields::line("metric", &AwardEvent::metric, 64),
    fields::flag("shared", &AwardEvent::shared),
};

// One object per element, read against the list's own length; nothing when any element fails,
// or past `limit` elements.
template <class T>
std::optional<std::vector<T>> read_list(const Record& list, fields::Table<T> table, std::size_t limit, std::int64_t count) {
    // The size is tested before any element is read, so an overlong list is refused without
    // working through it.
    if (!list.is_array() || list.size() > limit) return std::nullopt;
    std::vector<T> out;
    for (const Record& element : list) {
        T value;
        // One bad element drops the whole list. Skipping it instead would shift the later ones,
        // and cars and rows are matched by index.
        if (!fields::read(element, value, table, count)) return std::nullopt;
        out.push_back(value);
    }
    return out;
}

// The cars or rows under `key`: six at most.
template <class T>
std::optional<std::vector<T>> list_of(const Record& record, const char* key, fields::Table<T> table) {
    // A missing key and a value that is not an array both fail, but an empty array passes and
    // gives an empty list.
    const auto it = record.find(key);
    if (it == record.end() || !it->is_array()) return std::nullopt;
    // The list's own length becomes the count its fields are checked against: with six cars a grid
    // position may be 0 to 5, or -1.
    return read_list<T>(*it, table, 6, static_cast<std::int64_t>(it->size()));
}

// The cars' own fields that need the whole list: each impact packet by its rule, and the grid
// positions either on every car, each once, or on none.
bool cars_hold_together(const std::vector<CarSnapshot>& cars) {
    // One mark per grid position. With three cars, 2, 0, 1 holds; 0, 0, 1 fails at the second car,
    // as 0 is taken; 0, -1, 1 fails at the end, as only two of three have a position.
    std::vector<bool> taken(cars.size(), false);
    std::size_t with_grid = 0;
    for (const CarSnapshot& c : cars) {
        if (!ContactImpact::valid_state(c.impact)) return false;
        // Tested before the cast, since a negative value would turn into a huge index.
        if (c.grid < 0) continue;
        const auto at = static_cast<std::size_t>(c.grid);
        if (at >= taken.size() || taken[at]) return false;
        taken[at] = true;
        ++with_grid;
    }
    return with_grid == 0 || with_grid == cars.size();
}

// Nearest multiple of step: 0.4996 with a step of 0.001 becomes 500 steps, so 0.5. Infinity and
// NaN become 0, which also keeps NaN out of the clamp that follows in capture.
double rounded(double value, double step) { return std::isfinite(value) ? std::round(value / step) * step : 0.0; }

// Returns the value when it is in the list and otherwise the first name, so that captured text
// always passes the table's own list of names.
template <std::size_t N>
std::string named(const std::string& value, const std::string_view (&names)[N]) {
    for (std::string_view n : names)
        if (value == n) return value;
    return std::string(names[0]);
}

}  // namespace

// These spans look at the static tables above, so they stay valid after the call and nothing is
// copied.
std::span<const snapshot_fields::Field<KingSnapshot>> KingSnapshot::clock_fields() { return CLOCK; }
std::span<const snapshot_fields::Field<TruckSnapshot>> KingSnapshot::truck_fields() { return TRUCK; }
std::span<const snapshot_fields::Field<CarSnapshot>> KingSnapshot::car_fields() { return CAR; }
std::span<const snapshot_fields::Field<ScoreRowSnapshot>> KingSnapshot::row_fields() { return ROW; }
std::span<const snapshot_fields::Field<AwardEvent>> KingSnapshot::event_fields() { return EVENT; }

// The count is the number of cars, not of events: it limits the driver index, while MAX_EVENTS
// limits the length of the list.
std::optional<std::vector<AwardEvent>> KingSnapshot::read_events(const Record& list, std::size_t count) {
    return read_list<AwardEvent>(list, EVENT, MAX_EVENTS, static_cast<std::int64_t>(count));
}

Record KingSnapshot::events_record(const std::vector<AwardEvent>& events) {
    Record out = Record::array();
    for (const AwardEvent& e : events) out.push_back(fields::write(e, EVENT));
    return out;
}

// Writes each part through its table. Match and events appear only when the snapshot has them, and
// since from_record insists on a match, a snapshot captured without one does not read back through
// it.
Record KingSnapshot::to_record() const {
    Record out = Record::object();
    out["version"] = VERSION;
    if (!match.is_null()) out["match"] = match;
    out["clock"] = fields::write(*this, CLOCK);
    out["truck"] = fields::write(truck, TRUCK);
    Record cars_out = Record::array();
    for (const CarSnapshot& c : cars) cars_out.push_back(fields::write(c, CAR));
    out["cars"] = cars_out;
    Record rows_out = Record::array();
    for (const ScoreRowSnapshot& r : rows) rows_out.push_back(fields::write(r, ROW));
    out["rows"] = rows_out;
    // An empty list of events is still written; only an unset one is left out, and apply treats
    // the two differently.
    if (events) out["events"] = events_record(*events);
    return out;
}

// Fills a local snapshot and returns it only when every part has passed, so a caller never sees a
// half-read one. The failure text names the first part that did not.
Result<KingSnapshot> KingSnapshot::from_record(const Record& record) {
    using R = Result<KingSnapshot>;
    if (!record.is_object()) return R::failure("not_an_object");
    if (!record.contains("version") || record["version"] != Record(VERSION)) return R::failure("version");
    KingSnapshot s;
    if (!record.contains("match") || !record["match"].is_object()) return R::failure("match");
    // A throwaway match state tries the record out, because restoring is what decides whether it
    // is valid. The snapshot itself keeps the record, and apply restores it again.
    MatchState probe;
    if (!probe.restore(record["match"]).ok) return R::failure("match");
    s.match = record["match"];
    if (!fields::read(record.value("clock", Record()), s, CLOCK)) return R::failure("clock");
    if (!fields::read(record.value("truck", Record()), s.truck, TRUCK)) return R::failure("truck");
    auto cars = list_of<CarSnapshot>(record, "cars", CAR);
    if (!cars) return R::failure("cars");
    auto rows = list_of<ScoreRowSnapshot>(record, "rows", ROW);
    // Rows and cars must pair up one to one, as apply and the score use the same index for both.
    if (!rows || rows->size() != cars->size()) return R::failure("rows");
    if (!cars_hold_together(*cars)) return R::failure("cars");
    // Events may be absent, but when present they must be valid. They are read before the cars are
    // moved out below, because the check needs the number of cars.
    if (const auto it = record.find("events"); it != record.end()) {
        auto events = read_events(*it, cars->size());
        if (!events) return R::failure("events");
        s.events = std::move(*events);
    }
    s.cars = std::move(*cars);
    s.rows = std::move(*rows);
    return R::success(std::move(s));
}

// Reads the round without changing it. Without the match, the match record stays null and the
// events unset, leaving the clock, truck, cars and rows.
KingSnapshot KingSnapshot::capture(const KingRound& m, bool with_match) {
    KingSnapshot s;
    s.match = with_match ? m.match_info_.to_record() : Record();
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
    // Either body may not exist, and its pose then keeps the snapshot's default.
    if (m.truck_body_) s.truck.tractor = m.truck_body_->global_transform();
    if (m.trailer_body_) s.truck.trailer = m.trailer_body_->global_transform();
    s.truck.velocity = m.trailer_linear_velocity_;
    s.truck.spin = m.trailer_spin_;
    s.truck.yaw_rate = m.trailer_turn_rate_;
    s.truck.tractor_yaw = m.tractor_yaw_;
    s.truck.trailer_yaw = m.trailer_yaw_;
    s.truck.follow_rate = m.trailer_follow_rate_;
    s.truck.speed = m.truck_director_.speed;
    // The names go through the same lists the reader checks, so an unlisted maneuver is stored as
    // the empty one rather than making the record unreadable.
    s.truck.stage = named(stage_name(m.truck_director_.stage), STAGES);
    s.truck.maneuver = named(m.truck_director_.maneuver, MANEUVERS);
    s.truck.warning = m.truck_director_.stage == TruckStage::Warning;
    // A caption too long for the rule is left out rather than cut inside a character.
    if (m.truck_director_.cue.size() <= static_cast<std::size_t>(CUE_BYTES)) s.truck.cue = m.truck_director_.cue;
    const auto& bodies = m.competitors();
    // Grid positions are used only when there is one for each car; with six cars and an empty
    // order, every car gets -1.
    const bool grid_known = m.grid_order_.size() == bodies.size();
    s.cars.reserve(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        RigidBody3D* body = bodies[i];
        CarSnapshot c;
        c.pose = body->global_transform();
        c.velocity = body->linear_velocity();
        c.spin = body->angular_velocity();
        // A body without a drive or a match car keeps the defaults for those fields but still
        // takes its place in the list, so the indices stay in step.
        if (const VehicleDrive* drive = m.drive_of(body)) {
            c.steering = drive->steering;
            c.speed = drive->speed;
            c.reverse_hold = std::clamp(drive->reverse_hold, 0.0, drive_rules::REVERSE_RAMP);
            c.reverse_engaged = drive->reverse_engaged;
            c.road_contact = drive->road_contact;
            c.on_trailer = drive->on_trailer;
            // Rounded first and clamped after, since rounding up could step just past the maximum
            // that the table accepts.
            c.draft_boost = std::clamp(rounded(drive->slipstream.boost, 0.001), 0.0, Slipstream::BOOST_SECONDS);
            c.boost_used = drive->round_boost.used;
            c.boost_left = std::clamp(rounded(drive->round_boost.remaining, 0.001), 0.0, RoundBoost::DURATION);
        }
        if (const MatchCar* car = m.match_car(body)) {
            c.recovery_idle = std::clamp(car->recovery.idle_time, 0.0, LONG);
            c.outside_time = std::clamp(car->recovery.outside_time, 0.0, LONG);
            if (car->body) c.impact = car->body->impact_state.packet();
        }
        c.grid = grid_known ? m.grid_order_[i] : -1;
        s.cars.push_back(std::move(c));
    }
    // The same check the reader makes, run on the way out. If it fails for any reason, all cars
    // lose their grid position, because the rule is all or none, and only the packets that are
    // themselves invalid are replaced.
    if (!cars_hold_together(s.cars))
        for (CarSnapshot& c : s.cars) {
            c.grid = -1;
            if (!ContactImpact::valid_state(c.impact)) c.impact = Record::array({0});
        }
    if (with_match) s.events = m.round_score_.events;
    for (const DriverRow& row : m.round_score_.drivers)
        s.rows.push_back({row.hold, row.best_hold, row.bonus, row.occupied, row.defenses, row.attempts});
    // Score rows may differ in number from the cars: extra ones are cut and missing ones added
    // with default values, because from_record refuses unequal lists.
    s.rows.resize(s.cars.size());
    return s;
}

// Everything that can fail comes before the first write to the round, so a refused snapshot leaves
// it as it was. The baseline flag is only handed on to each car's contact state.
Result<bool> KingSnapshot::apply(KingRound& m, bool baseline) const {
    const auto list = m.competitors();
    // The cars must match exactly, while the round may have more score rows than the snapshot; the
    // surplus rows are left untouched.
    if (list.size() != cars.size() || m.round_score_.drivers.size() < rows.size()) return Result<bool>::failure("car_count");
    // Restores into a copy, so a match that fails halfway does not spoil the round's own.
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
    // Turns the name back into the stage; any name other than these two means calm.
    m.truck_director_.stage = truck.stage == "warning" ? TruckStage::Warning : truck.stage == "active" ? TruckStage::Active : TruckStage::Calm;
    m.truck_director_.maneuver = truck.maneuver;
    // An empty cue leaves the round's current caption standing. That covers a caption capture left
    // out for its length as well as one that was empty.
    if (!truck.cue.empty()) m.truck_director_.cue = truck.cue;
    // Set once the poses, yaws and velocities above are in place, so the round counts its motion
    // as already started from them.
    m.motion_initialized_ = true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        RigidBody3D& body = *list[i];
        body.set_global_transform(cars[i].pose);
        body.set_linear_velocity(cars[i].velocity);
        body.set_angular_velocity(cars[i].spin);
        const CarSnapshot& c = cars[i];
        if (VehicleDrive* drive = m.drive_of(&body)) {
            drive->steering = c.steering;
            drive->speed = c.speed;
            drive->reverse_hold = c.reverse_hold;
            drive->reverse_engaged = c.reverse_engaged;
            drive->road_contact = c.road_contact;
            drive->on_trailer = c.on_trailer;
            // Not carried in the snapshot but worked out from the two contacts that are: a car on
            // the road or on the trailer is grounded.
            drive->grounded = c.road_contact || c.on_trailer;
            drive->slipstream.boost = c.draft_boost;
            drive->round_boost.used = c.boost_used;
            drive->round_boost.remaining = c.boost_left;
        }
        if (MatchCar* car = m.match_car(&body)) {
            car->recovery.idle_time = c.recovery_idle;
            car->recovery.outside_time = c.outside_time;
            if (car->body) {
                car->body->impact_state.accept(*car->body, c.impact, baseline);
                // What the slipstream's step would have told the car's other parts.
                car->body->play.slipstream_boost = c.draft_boost;
                // The snapshot has no charge to give, so the value left from before is cleared.
                car->body->play.slipstream_charge = 0.0;
            }
        }
    }
    // Looking at the first car is enough, as the grid is known for all cars or for none. When it
    // is unknown the round keeps its own order. The empty test has to come first, because front()
    // needs an element.
    if (!cars.empty() && cars.front().grid >= 0) {
        m.grid_order_.clear();
        for (const CarSnapshot& c : cars) m.grid_order_.push_back(static_cast<int>(c.grid));
    }
    // Unset events keep the round's list, while a list that is present replaces it, even when it
    // is empty.
    if (events) m.round_score_.events = *events;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        DriverRow& row = m.round_score_.drivers[i];
        row.hold = rows[i].hold;
        row.best_hold = rows[i].best_hold;
        row.bonus = rows[i].bonus;
        row.occupied = rows[i].occupied;
        row.defenses = rows[i].defenses;
        row.attempts = rows[i].attempts;
    }
    // The round keeps the first row's hold in a member of its own, so it has to follow the rows
    // just written; without rows it is zero.
    m.hold_time_ = rows.empty() ? 0.0 : rows[0].hold;
    return Result<bool>::success(true);
}

}  // namespace velkstra::game
