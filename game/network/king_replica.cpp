#include "game/network/king_replica.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/rigid_body3d.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/match/snapshot_fields.hpp"
#include "game/room/traffic_metrics.hpp"
#include "game/round/hold_state.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/round/king_round.hpp"
#include "game/vehicles/contact_impact.hpp"
#include "game/vehicles/drive_rules.hpp"
#include "game/vehicles/vehicle_effects.hpp"

namespace velkstra::game {

namespace {

std::int64_t whole(const Record& value, std::int64_t fallback) {
    if (!value.is_number()) return fallback;
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < 0 || v > 1e12 || std::trunc(v) != v) return fallback;
    return static_cast<std::int64_t>(v);
}

using records::field;

// A pose record (basis rows, then origin) as a transform; nothing when it is not 12 finite numbers.
std::optional<Transform3D> pose_of(const Record& value) {
    float n[12];
    if (!snapshot_fields::numbers(value, 12, KingSnapshot::MAX_COORDINATE, n)) return std::nullopt;
    Transform3D t;
    for (int row = 0; row < 3; ++row) t.basis.rows[row] = Vector3(n[row * 3], n[row * 3 + 1], n[row * 3 + 2]);
    t.origin = Vector3(n[9], n[10], n[11]);
    return t;
}

// `second` moved `fraction` of the way back from `first`; the second itself across a jump.
void blend_pose(Record& second, const Record& first, double fraction) {
    const auto a = pose_of(first), b = pose_of(second);
    if (!a || !b || (b->origin - a->origin).length() > KingReplica::JUMP_METRES) return;
    second = snapshot_fields::pose_record(a->interpolate_with(*b, static_cast<float>(fraction)));
}

const Record& at(const Record& list, std::size_t i) {
    static const Record none;
    return list.is_array() && i < list.size() ? list[i] : none;
}

// --- packed snapshots ---
// Each record's fields travel by their packing in KingSnapshot's tables; what lies beside the
// records (the version and car count, the recovery counts, the hold states) and the impact
// packets are packed here.

namespace fields = snapshot_fields;

constexpr double MILLI = 1000.0, CENTI = 100.0, TENTHS = 10.0;
// A contact-impact packet packed: its serial and remaining time, then its point and power only
// while it shows (most of the time nothing does).
constexpr std::size_t IMPACT_WIDTH = 6;
constexpr std::size_t IMPACT_IDLE = 2, IMPACT_SHOWN = 4;

// A contact-impact packet: serial, remaining (thousandths), and while it shows x, y, z
// (decimetres: where the sparks fly) and power (hundredths).
void pack_impact(fields::Packer& p, const Record& packet) {
    if (!ContactImpact::valid_states(Record::array({packet}), 1)) {
        p.ok = false;
        return;
    }
    p.put(packet[0].get<double>(), 1.0);
    const bool shown = packet.size() == IMPACT_WIDTH;
    p.put(shown ? packet[5].get<double>() : 0.0, MILLI);
    if (!shown) return;
    const double scales[] = {TENTHS, TENTHS, TENTHS, CENTI};
    for (std::size_t i = 1; i < 5; ++i) p.put(packet[i].get<double>(), scales[i - 1]);
}

Record unpack_impact(fields::Unpacker& u) {
    const double serial = u.next(1.0);
    const double remaining = u.next(MILLI);
    Record packet = Record::array({serial});
    if (remaining > 0.0) {
        const double x = u.next(TENTHS), y = u.next(TENTHS), z = u.next(TENTHS), power = u.next(CENTI);
        packet = Record::array({serial, x, y, z, power, remaining});
    }
    if (u.ok && !ContactImpact::valid_states(Record::array({packet}), 1)) u.ok = false;
    return packet;
}

// Each record's packed parts, in their places, and how many whole numbers a list holds.
struct PackedLayout {
    std::vector<const fields::Field<KingSnapshot>*> clock;
    std::vector<const fields::Field<TruckSnapshot>*> truck, truck_shown;
    std::vector<const fields::Field<CarSnapshot>*> car, car_shown;
    std::vector<const fields::Field<ScoreRowSnapshot>*> row;
    std::size_t head;   // version and car count, the clock, the truck
    std::size_t car_width;    // a car's record and its recovery count
    std::size_t row_width;
    std::size_t shown_width;  // what a guest shows of a car, its hold state and its idle impact
    std::size_t truck_width;  // what a guest shows of the truck
    std::size_t max_cars;
    // Without any impact showing; each showing one adds IMPACT_SHOWN.
    std::size_t length(std::size_t n) const { return head + n * (car_width + row_width + shown_width) + truck_width; }
};

// The room's schema takes lists of at most 512 values: a round with more cars than fit keeps the
// ordinary form, and a longer list is refused before it is read.
const PackedLayout& packed_layout() {
    static const PackedLayout layout = [] {
        constexpr int MOTION = KingSnapshot::PACKED_MOTION, SHOWN = KingSnapshot::PACKED_SHOWN;
        PackedLayout l;
        l.clock = fields::layout(KingSnapshot::clock_fields(), MOTION);
        l.truck = fields::layout(KingSnapshot::truck_fields(), MOTION);
        l.truck_shown = fields::layout(KingSnapshot::truck_fields(), SHOWN);
        l.car = fields::layout(KingSnapshot::car_fields(), MOTION);
        l.car_shown = fields::layout(KingSnapshot::car_fields(), SHOWN);
        l.row = fields::layout(KingSnapshot::row_fields(), MOTION);
        l.head = 2 + fields::packed_width(l.clock) + fields::packed_width(l.truck);
        l.car_width = fields::packed_width(l.car) + 1;
        l.row_width = fields::packed_width(l.row);
        l.shown_width = fields::packed_width(l.car_shown) + 1 + IMPACT_IDLE;
        l.truck_width = fields::packed_width(l.truck_shown);
        l.max_cars = (512 - l.head - l.truck_width) / (l.car_width + l.row_width + l.shown_width + IMPACT_SHOWN);
        return l;
    }();
    return layout;
}

// The keys of `from` put into `into`, after what it holds.
void merge(Record& into, const Record& from) {
    for (auto& [key, value] : from.items()) into[key] = value;
}

}  // namespace

Record KingReplica::hold_states(const KingRound& scene) {
    std::vector<const DeckHold*> trackers;
    for (RigidBody3D* body : scene.competitors()) {
        const MatchCar* car = scene.match_car(body);
        trackers.push_back(car ? &car->hold : nullptr);
    }
    return hold_state::to_record(hold_state::local_states(trackers, scene.round_score()));
}

Record KingReplica::snapshot(const KingRound& scene, std::int64_t epoch, std::int64_t tick, bool full, const Record& audio_events) {
    // The match state and the award events of a realtime one follow in the auxiliary record.
    Record state = scene.to_record(full);
    Record corrections = Record::array();
    for (RigidBody3D* body : scene.competitors()) {
        const MatchCar* car = scene.match_car(body);
        corrections.push_back(car ? car->recovery.count : 0);
    }
    Record out{{"type", "snapshot"}, {"epoch", epoch},  {"tick", tick}, {"state", std::move(state)},
               {"corrections", std::move(corrections)}, {"hold_states", hold_states(scene)}};
    if (full) out["audio_events"] = audio_events.is_array() ? audio_events : Record::array();
    return out;
}

Record KingReplica::auxiliary(const KingRound& scene, std::int64_t epoch, std::int64_t tick, const Record& audio_events) {
    return Record{{"type", "race_aux"},
                  {"epoch", epoch},
                  {"tick", tick},
                  {"match", scene.match_info().to_record()},
                  {"events", KingSnapshot::events_record(scene.round_score().events)},
                  {"audio_events", audio_events.is_array() ? audio_events : Record::array()}};
}

Record KingReplica::auxiliary_change(const Record& aux, Record& sent) {
    if (!sent.is_object()) sent = Record::object();
    Record out = aux;
    for (const char* name : {"match", "events", "audio_events"}) {
        const auto it = aux.find(name);
        if (it == aux.end()) continue;
        const auto before = sent.find(name);
        if (before != sent.end() && *before == *it) out.erase(name);
        else sent[name] = *it;
    }
    return out;
}

Record KingReplica::packed(const Record& snapshot) {
    const Record& state = field(snapshot, "state");
    if (field(snapshot, "type") != Record("snapshot") || !state.is_object() || state.contains("match")) return snapshot;
    const Record &clock = field(state, "clock"), &truck = field(state, "truck"), &cars = field(state, "cars"), &rows = field(state, "rows");
    const Record& corrections = field(snapshot, "corrections");
    const Record& holds = field(snapshot, "hold_states");
    const PackedLayout& layout = packed_layout();
    if (!cars.is_array() || !rows.is_array() || cars.size() != rows.size() || cars.size() > layout.max_cars) return snapshot;
    if (!corrections.is_array() || corrections.size() != cars.size() || !state.contains("version")) return snapshot;
    if (!hold_state::valid_states(holds, static_cast<int>(cars.size()))) return snapshot;
    fields::Packer p;
    if (!state["version"].is_number()) return snapshot;
    p.put(state["version"].get<double>(), 1.0);
    p.put(static_cast<double>(cars.size()), 1.0);
    fields::pack(p, clock, layout.clock);
    fields::pack(p, truck, layout.truck);
    for (std::size_t i = 0; i < cars.size(); ++i) {
        fields::pack(p, cars[i], layout.car);
        if (whole(corrections[i], -1) < 0) return snapshot;
        p.put(corrections[i].get<double>(), 1.0);
    }
    for (const Record& row : rows) fields::pack(p, row, layout.row);
    for (std::size_t i = 0; i < cars.size(); ++i) {
        fields::pack(p, cars[i], layout.car_shown);
        p.put(holds[i].get<double>(), 1.0);
        pack_impact(p, field(cars[i], "impact"));
    }
    fields::pack(p, truck, layout.truck_shown);
    if (!p.ok) return snapshot;
    Record out = snapshot;
    out.erase("state");
    out.erase("corrections");
    out.erase("hold_states");
    out["packed"] = std::move(p.out);
    return out;
}

Record KingReplica::packed_snapshot(const KingRound& scene, std::int64_t epoch, std::int64_t tick) {
    // The ordinary form, then packed: what every case this one does not take gives.
    const auto through_record = [&] { return packed(snapshot(scene, epoch, tick, false, Record())); };
    const KingSnapshot s = KingSnapshot::capture(scene, false);
    const PackedLayout& layout = packed_layout();
    const std::vector<RigidBody3D*>& bodies = scene.competitors();
    if (!s.match.is_null() || s.cars.size() != s.rows.size() || s.cars.size() > layout.max_cars || bodies.size() != s.cars.size())
        return through_record();
    const Record holds = hold_states(scene);
    if (!hold_state::valid_states(holds, static_cast<int>(s.cars.size()))) return through_record();
    fields::Packer p;
    p.out.get_ref<Record::array_t&>().reserve(layout.length(s.cars.size()) + s.cars.size() * IMPACT_SHOWN);
    p.put(double(KingSnapshot::VERSION), 1.0);
    p.put(static_cast<double>(s.cars.size()), 1.0);
    fields::pack_written(p, s, layout.clock);
    fields::pack_written(p, s.truck, layout.truck);
    for (std::size_t i = 0; i < s.cars.size(); ++i) {
        fields::pack_written(p, s.cars[i], layout.car);
        const MatchCar* car = scene.match_car(bodies[i]);
        const double correction = car ? car->recovery.count : 0;
        if (whole(Record(correction), -1) < 0) return through_record();
        p.put(correction, 1.0);
    }
    for (const ScoreRowSnapshot& row : s.rows) fields::pack_written(p, row, layout.row);
    for (std::size_t i = 0; i < s.cars.size(); ++i) {
        fields::pack_written(p, s.cars[i], layout.car_shown);
        p.put(holds[i].get<double>(), 1.0);
        pack_impact(p, s.cars[i].impact);
    }
    fields::pack_written(p, s.truck, layout.truck_shown);
    if (!p.ok) return through_record();
    return Record{{"type", "snapshot"}, {"epoch", epoch}, {"tick", tick}, {"packed", std::move(p.out)}};
}

KingWire KingReplica::wire(bool packed_form) {
    KingWire out;
    out.snapshot = &KingReplica::snapshot;
    out.auxiliary = &KingReplica::auxiliary;
    if (packed_form) {
        out.pack = &KingReplica::packed;
        out.packed_snapshot = &KingReplica::packed_snapshot;
        out.change = &KingReplica::auxiliary_change;
    }
    return out;
}

Record KingReplica::unpacked(const Record& message) {
    if (!message.is_object() || !message.contains("packed")) return message;
    const Record& list = message["packed"];
    const PackedLayout& layout = packed_layout();
    if (message.contains("state") || message.contains("corrections") || message.contains("hold_states") || !list.is_array() ||
        list.size() < layout.head)
        return Record();
    const double count = list[1].is_number() ? list[1].get<double>() : -1.0;
    if (!(count >= 0 && count <= double(layout.max_cars)) || std::trunc(count) != count) return Record();
    const std::size_t n = static_cast<std::size_t>(count);
    fields::Unpacker u(list, layout.length(n), layout.length(n) + n * IMPACT_SHOWN);
    Record state = Record::object();
    state["version"] = u.whole();
    u.next(1.0);  // the count, read above
    Record clock = fields::unpack(u, layout.clock);
    Record truck = fields::unpack(u, layout.truck);
    Record cars = Record::array(), rows = Record::array(), corrections = Record::array();
    for (std::size_t i = 0; i < n; ++i) {
        cars.push_back(fields::unpack(u, layout.car));
        corrections.push_back(u.whole());
    }
    for (std::size_t i = 0; i < n; ++i) rows.push_back(fields::unpack(u, layout.row));
    Record holds = Record::array();
    for (std::size_t i = 0; i < n; ++i) {
        merge(cars[i], fields::unpack(u, layout.car_shown));
        holds.push_back(u.whole());
        cars[i]["impact"] = unpack_impact(u);
    }
    merge(truck, fields::unpack(u, layout.truck_shown));
    if (!u.done() || !hold_state::valid_states(holds, static_cast<int>(n))) return Record();
    state["clock"] = std::move(clock);
    state["truck"] = std::move(truck);
    state["cars"] = std::move(cars);
    state["rows"] = std::move(rows);
    Record out = message;
    out.erase("packed");
    out["state"] = std::move(state);
    out["corrections"] = std::move(corrections);
    out["hold_states"] = std::move(holds);
    return out;
}

// The number of cars of the snapshots held, or of any round when none is.
std::size_t KingReplica::car_count() const {
    if (snapshots.empty()) return 6;
    const Record& cars = field(snapshots.back().state, "cars");
    return cars.is_array() ? cars.size() : 6;
}

void KingReplica::queue_cues(const Record& events, std::int64_t epoch, bool baseline) {
    // Read defensively: a list of at most a ring of entries, each cleaned by the mixer.
    if (!events.is_array() || events.size() > MAX_CUES) return;
    cues.push_back({events, epoch, baseline});
    while (cues.size() > KEPT) {
        // The oldest go; a baseline they set still holds for what follows.
        const bool was_baseline = cues.front().baseline;
        cues.pop_front();
        cues.front().baseline = cues.front().baseline || was_baseline;
    }
}

bool KingReplica::receive(const Record& packed_or_plain, double stamp) {
    const Record message = unpacked(packed_or_plain);
    const std::int64_t t = whole(field(message, "tick"), -1);
    const Record& state = field(message, "state");
    if (t < 0 || !state.is_object() || t <= last_tick) {
        ++refused;
        return false;
    }
    const Record& cars = field(state, "cars");
    const std::size_t count = cars.is_array() ? cars.size() : 0;
    if (state.contains("match") && !state["match"].is_object()) {
        ++refused;
        return false;
    }
    // Every list beside the state is checked whole before anything of the snapshot is kept.
    const Record& holds = field(message, "hold_states");
    if (!holds.is_null() && !hold_state::valid_states(holds, static_cast<int>(count))) {
        ++refused;
        return false;
    }
    if (state.contains("events") && !KingSnapshot::read_events(state["events"], count)) {
        ++refused;
        return false;
    }
    const bool first = last_tick < 0;
    if (state.contains("match")) match = state["match"];
    if (state.contains("events")) events = state["events"];
    Held held{t, state, Record(), holds};
    held.state.erase("match");
    held.state.erase("events");
    // Counts are compared between two snapshots only; anything but whole numbers means "unknown".
    const Record& corrections = field(message, "corrections");
    if (corrections.is_array() && std::all_of(corrections.begin(), corrections.end(), [](const Record& c) { return whole(c, -1) >= 0; }))
        held.corrections = corrections;
    snapshots.push_back(std::move(held));
    while (snapshots.size() > KEPT) snapshots.pop_front();
    last_tick = t;
    received_at = stamp;
    timeline.receive(t, stamp);
    // The first snapshot's cues only set where the host's sounds stand.
    queue_cues(field(message, "audio_events"), whole(field(message, "epoch"), 0), first);
    return true;
}

bool KingReplica::receive_aux(const Record& message) {
    const std::int64_t t = whole(field(message, "tick"), -1);
    const Record& m = field(message, "match");
    const Record& award_events = field(message, "events");
    // A record without a match state leaves the one held: the host sends it when it changed.
    if (t < 0 || t <= auxiliary_tick || !(m.is_object() || m.is_null()) ||
        (!award_events.is_null() && !KingSnapshot::read_events(award_events, car_count()))) {
        ++refused;
        return false;
    }
    auxiliary_tick = t;
    if (m.is_object()) match = m;
    if (!award_events.is_null()) events = award_events;
    queue_cues(field(message, "audio_events"), whole(field(message, "epoch"), 0), last_tick < 0);
    return true;
}

Record KingReplica::blend(const Held& first, const Held& second, double fraction) {
    Record out = second.state;
    if (&first == &second || fraction >= 1.0) return out;
    const Record& from = first.state;
    if (out.contains("cars") && out["cars"].is_array() && from.contains("cars")) {
        Record& cars = out["cars"];
        for (std::size_t i = 0; i < cars.size(); ++i) {
            const Record& before = at(from["cars"], i);
            if (!cars[i].is_object() || !before.is_object() || !cars[i].contains("pose") || !before.contains("pose")) continue;
            // Recovered between the two: the car was put back, not driven there.
            const Record &was = at(first.corrections, i), &now = at(second.corrections, i);
            if (!was.is_null() && !now.is_null() && was != now) continue;
            blend_pose(cars[i]["pose"], before["pose"], fraction);
        }
    }
    if (out.contains("truck") && out["truck"].is_object() && from.contains("truck") && from["truck"].is_object()) {
        for (const char* part : {"tractor", "trailer"})
            if (out["truck"].contains(part) && from["truck"].contains(part)) blend_pose(out["truck"][part], from["truck"][part], fraction);
    }
    return out;
}

bool KingReplica::apply(KingRound& scene, const Held& drawn, const Record& state, double step) {
    if (!match.is_object() || match.empty()) return false;  // no match state yet: nothing to draw with
    Record full = state;
    full["match"] = match;
    if (!events.is_null()) full["events"] = events;
    // Nothing drawn since the last clear: the impacts it carries are taken as already shown.
    const auto restored = scene.restore(full, rendered_count == 0);
    if (!restored.ok) {
        ++refused;
        return false;
    }
    applied_tick = drawn.tick;
    ++rendered_count;
    const std::optional<std::vector<int>> holds =
        drawn.hold_states.is_null() ? std::nullopt : hold_state::valid_states(drawn.hold_states, static_cast<int>(scene.competitors().size()));
    scene.set_remote_hold_states(holds.value_or(std::vector<int>{}));
    const Record& cars = field(state, "cars");
    scene.set_remote_boosts_known(cars.is_array() && !cars.empty() && field(cars[0], "boost_used").is_boolean());
    show_cars(scene, step);
    for (const Cues& c : cues) scene.host_cues_received.emit(c.events, c.epoch, c.baseline);
    cues.clear();
    // A guest never steps its round: its HUD (clock, scores, countdown, the driving lines)
    // follows what is drawn.
    scene.scores_refreshed.emit();
    if (scene.countdown() > 0.0) {
        scene.countdown_presented.emit();
    } else {
        // The host's last digit and "GO !" are its own: past the countdown a guest's label is empty.
        scene.countdown_cleared.emit();
        if (scene.match_info().phase == MatchPhase::Racing) scene.driving_presented.emit(false);
    }
    return true;
}

void KingReplica::show_cars(KingRound& scene, double step) {
    for (RigidBody3D* body : scene.competitors()) {
        MatchCar* car = scene.match_car(body);
        if (!car || !car->body) continue;
        VehicleBody& vehicle = *car->body;
        const VehicleDrive& drive = car->drive;
        // The round boost's flames take over from the slipstream streaks while it runs; no
        // streaks outside the race.
        const bool racing = scene.match_info().phase == MatchPhase::Racing;
        const bool boosting = drive.round_boost.active();
        slipstream_fx::update(vehicle, racing && !boosting ? drive.slipstream.boost : 0.0, 0.0);
        boost_fx::update(vehicle, drive.round_boost.remaining);
        drive.turn_wheels(vehicle, step);
    }
}

bool KingReplica::render(KingRound& scene, double delta, double stamp, bool paused, bool reconnecting) {
    if (snapshots.empty()) return false;
    if (traffic) traffic->sample("snapshot_age_ms", std::max(0.0, (stamp - received_at) * 1000.0));
    // A paused host sends nothing on purpose: silence counts only while the round runs.
    if (paused) received_at = std::max(received_at, stamp);
    if (reconnecting || stamp - received_at > STALL_SECONDS) {
        scene.set_meta(KingSnapshot::NETWORK_NOTICE_META, STALL_LINE);
        return false;
    }
    if (scene.has_meta(KingSnapshot::NETWORK_NOTICE_META)) scene.remove_meta(KingSnapshot::NETWORK_NOTICE_META);
    const double target = timeline.advance(delta, stamp, paused);
    const Held* first = &snapshots.front();
    const Held* second = &snapshots.back();
    if (target >= static_cast<double>(snapshots.back().tick)) {
        first = second;
    } else {
        for (std::size_t i = 0; i + 1 < snapshots.size(); ++i) {
            if (static_cast<double>(snapshots[i].tick) <= target && target <= static_cast<double>(snapshots[i + 1].tick)) {
                first = &snapshots[i];
                second = &snapshots[i + 1];
                break;
            }
        }
    }
    const double span = std::max<double>(1.0, static_cast<double>(second->tick - first->tick));
    const double fraction = first == second ? 1.0 : std::clamp((target - static_cast<double>(first->tick)) / span, 0.0, 1.0);
    const double moment = first == second ? static_cast<double>(second->tick) : static_cast<double>(first->tick) + fraction * span;
    if (second->tick == applied_tick && moment == applied_cursor) return false;  // nothing moved
    if (!apply(scene, *second, blend(*first, *second, fraction), paused ? 0.0 : delta)) return false;
    applied_cursor = moment;
    return true;
}

bool KingReplica::snap_latest(KingRound& scene) {
    if (snapshots.empty()) return false;
    if (!apply(scene, snapshots.back(), snapshots.back().state, 0.0)) return false;
    applied_cursor = static_cast<double>(snapshots.back().tick);
    return true;
}

void KingReplica::clear() {
    snapshots.clear();
    match = Record::object();
    events = Record();
    cues.clear();
    last_tick = -1;
    auxiliary_tick = -1;
    applied_tick = -1;
    applied_cursor = -1.0;
    received_at = 0.0;
    rendered_count = 0;
    timeline.clear();
}

void KingReplica::prepare_mirror(KingRound& scene, std::uint64_t seed) {
    scene.set_match_seed(seed);
    scene.set_room_guest(true);
}

void KingReplica::finish_mirror(KingRound& scene, const Record& match) {
    if (match.is_object())
        if (MatchState host_state; host_state.restore(match).ok) scene.take_match_state(host_state);
    // Closed again by the host's go.
    scene.set_menu_open(true);
    scene.freeze_participants(true);
    std::vector<RigidBody3D*> bodies{scene.car()};
    for (KingBot* bot : scene.opponents()) bodies.push_back(bot->body);
    for (RigidBody3D* body : bodies) {
        if (!body) continue;
        body->set_collision_layer(0);
        body->set_collision_mask(0);
    }
}

bool KingReplica::restore_result(KingRound& scene, const Record& message, double stamp) {
    MatchState checked;
    if (!checked.restore(message["match"]).ok) return false;
    receive(Record{{"tick", last_tick + 1}, {"state", message["snapshot"]}}, stamp);
    snap_latest(scene);
    scene.take_match_state(checked);
    scene.freeze_participants(true);
    return true;
}

}  // namespace velkstra::game
