#include "game/network/king_replica.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/match/snapshot_fields.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/round/king_round.hpp"

namespace velkstra::game {

namespace {

std::int64_t whole(const Record& value, std::int64_t fallback) {
    if (!value.is_number()) return fallback;
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < 0 || v > 1e12 || std::trunc(v) != v) return fallback;
    return static_cast<std::int64_t>(v);
}

const Record& field(const Record& record, const char* key) {
    static const Record none;
    if (!record.is_object()) return none;
    auto it = record.find(key);
    return it == record.end() ? none : *it;
}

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

}  // namespace

Record KingReplica::snapshot(const KingRound& scene, std::int64_t epoch, std::int64_t tick, bool full) {
    Record state = scene.to_record();
    if (!full) state.erase("match");
    Record corrections = Record::array();
    for (RigidBody3D* body : scene.competitors()) {
        const MatchCar* car = scene.match_car(body);
        corrections.push_back(car ? car->recovery.count : 0);
    }
    return Record{{"type", "snapshot"}, {"epoch", epoch}, {"tick", tick}, {"state", std::move(state)}, {"corrections", std::move(corrections)}};
}

Record KingReplica::auxiliary(const KingRound& scene, std::int64_t epoch, std::int64_t tick) {
    return Record{{"type", "race_aux"}, {"epoch", epoch}, {"tick", tick}, {"match", scene.match_info.to_record()}};
}

bool KingReplica::receive(const Record& message, double stamp) {
    const std::int64_t t = whole(field(message, "tick"), -1);
    const Record& state = field(message, "state");
    if (t < 0 || !state.is_object() || t <= last_tick) {
        ++refused;
        return false;
    }
    if (state.contains("match")) {
        if (!state["match"].is_object()) {
            ++refused;
            return false;
        }
        match = state["match"];
    }
    Held held{t, state, Record()};
    held.state.erase("match");
    // Counts are compared between two snapshots only; anything but whole numbers means "unknown".
    const Record& corrections = field(message, "corrections");
    if (corrections.is_array() && std::all_of(corrections.begin(), corrections.end(), [](const Record& c) { return whole(c, -1) >= 0; }))
        held.corrections = corrections;
    snapshots.push_back(std::move(held));
    while (snapshots.size() > KEPT) snapshots.pop_front();
    last_tick = t;
    received_at = stamp;
    timeline.receive(t, stamp);
    return true;
}

bool KingReplica::receive_aux(const Record& message) {
    const std::int64_t t = whole(field(message, "tick"), -1);
    const Record& m = field(message, "match");
    if (t < 0 || t <= auxiliary_tick || !m.is_object()) {
        ++refused;
        return false;
    }
    auxiliary_tick = t;
    match = m;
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

bool KingReplica::apply(KingRound& scene, const Record& state, std::int64_t tick) {
    if (!match.is_object() || match.empty()) return false;  // no match state yet: nothing to draw with
    Record full = state;
    full["match"] = match;
    const auto restored = scene.restore(full);
    if (!restored.ok) {
        ++refused;
        return false;
    }
    applied_tick = tick;
    ++rendered_count;
    return true;
}

bool KingReplica::render(KingRound& scene, double delta, double stamp, bool paused) {
    if (snapshots.empty()) return false;
    // A paused host sends nothing on purpose: silence counts only while the round runs.
    if (paused) received_at = std::max(received_at, stamp);
    if (stamp - received_at > STALL_SECONDS) {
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
    if (!apply(scene, blend(*first, *second, fraction), second->tick)) return false;
    applied_cursor = moment;
    return true;
}

bool KingReplica::snap_latest(KingRound& scene) {
    if (snapshots.empty()) return false;
    if (!apply(scene, snapshots.back().state, snapshots.back().tick)) return false;
    applied_cursor = static_cast<double>(snapshots.back().tick);
    return true;
}

void KingReplica::clear() {
    snapshots.clear();
    match = Record::object();
    last_tick = -1;
    auxiliary_tick = -1;
    applied_tick = -1;
    applied_cursor = -1.0;
    received_at = 0.0;
    rendered_count = 0;
    timeline.clear();
}

}  // namespace velkstra::game
