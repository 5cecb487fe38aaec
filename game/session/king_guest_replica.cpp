#include "game/session/king_guest_replica.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/rigid_body3d.hpp"
#include "game/core/numbers.hpp"
#include "game/match/snapshot_fields.hpp"
#include "game/round/hold_state.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/round/king_round.hpp"
#include "game/vehicles/drive_rules.hpp"
#include "game/vehicles/vehicle_effects.hpp"

namespace velkstra::game {

namespace {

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
    if (!a || !b || (b->origin - a->origin).length() > KingGuestReplica::JUMP_METRES) return;
    second = snapshot_fields::pose_record(a->interpolate_with(*b, static_cast<float>(fraction)));
}

const Record& at(const Record& list, std::size_t i) {
    static const Record none;
    return list.is_array() && i < list.size() ? list[i] : none;
}

}  // namespace

// The number of cars of the snapshots held, or of any round when none is.
std::size_t KingGuestReplica::car_count() const {
    if (snapshots.empty()) return 6;
    const Record& cars = field(snapshots.back().state, "cars");
    return cars.is_array() ? cars.size() : 6;
}

void KingGuestReplica::queue_cues(const Record& events, std::int64_t epoch, bool baseline) {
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

bool KingGuestReplica::receive(const Record& packed_or_plain, double stamp) {
    const Record message = form ? form->plain(packed_or_plain) : packed_or_plain;
    const std::int64_t t = numbers::count_or(field(message, "tick"), -1);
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
    if (corrections.is_array() && std::all_of(corrections.begin(), corrections.end(), [](const Record& c) { return numbers::count_or(c, -1) >= 0; }))
        held.corrections = corrections;
    snapshots.push_back(std::move(held));
    while (snapshots.size() > KEPT) snapshots.pop_front();
    last_tick = t;
    received_at = stamp;
    timeline.receive(t, stamp);
    // The first snapshot's cues only set where the host's sounds stand.
    queue_cues(field(message, "audio_events"), numbers::count_or(field(message, "epoch"), 0), first);
    return true;
}

bool KingGuestReplica::receive_aux(const Record& message) {
    const std::int64_t t = numbers::count_or(field(message, "tick"), -1);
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
    queue_cues(field(message, "audio_events"), numbers::count_or(field(message, "epoch"), 0), last_tick < 0);
    return true;
}

Record KingGuestReplica::blend(const Held& first, const Held& second, double fraction) {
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

bool KingGuestReplica::apply(KingRound& scene, const Held& drawn, const Record& state, double step) {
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

void KingGuestReplica::show_cars(KingRound& scene, double step) {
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

bool KingGuestReplica::render(KingRound& scene, double delta, double stamp, bool paused, bool reconnecting) {
    if (snapshots.empty()) return false;
    if (snapshot_age) snapshot_age(std::max(0.0, (stamp - received_at) * 1000.0));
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

bool KingGuestReplica::snap_latest(KingRound& scene) {
    if (snapshots.empty()) return false;
    if (!apply(scene, snapshots.back(), snapshots.back().state, 0.0)) return false;
    applied_cursor = static_cast<double>(snapshots.back().tick);
    return true;
}

void KingGuestReplica::clear() {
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

void KingGuestReplica::prepare_mirror(KingRound& scene, std::uint64_t seed) {
    scene.set_match_seed(seed);
    scene.set_room_guest(true);
}

void KingGuestReplica::finish_mirror(KingRound& scene, const Record& match) {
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

bool KingGuestReplica::restore_result(KingRound& scene, const Record& message, double stamp) {
    MatchState checked;
    if (!checked.restore(message["match"]).ok) return false;
    receive(Record{{"tick", last_tick + 1}, {"state", message["snapshot"]}}, stamp);
    snap_latest(scene);
    scene.take_match_state(checked);
    scene.freeze_participants(true);
    return true;
}

}  // namespace velkstra::game
