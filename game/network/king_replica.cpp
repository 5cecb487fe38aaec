#include "game/network/king_replica.hpp"

#include <cmath>

#include "game/round/race_simulation.hpp"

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

}  // namespace

Record KingReplica::snapshot(const RaceSimulation& scene, std::int64_t epoch, std::int64_t tick, bool full) {
    Record state = scene.to_record();
    if (!full) state.erase("match");
    return Record{{"type", "snapshot"}, {"epoch", epoch}, {"tick", tick}, {"state", std::move(state)}};
}

Record KingReplica::auxiliary(const RaceSimulation& scene, std::int64_t epoch, std::int64_t tick) {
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
    Held held{t, state};
    held.state.erase("match");
    snapshots.push_back(std::move(held));
    while (snapshots.size() > KEPT) snapshots.pop_front();
    last_tick = t;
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

bool KingReplica::apply(RaceSimulation& scene, const Held& held) {
    if (!match.is_object() || match.empty()) return false;  // no match state yet: nothing to draw with
    Record full = held.state;
    full["match"] = match;
    const auto restored = scene.restore(full);
    if (!restored.ok) {
        ++refused;
        return false;
    }
    applied_tick = held.tick;
    ++rendered_count;
    return true;
}

bool KingReplica::render(RaceSimulation& scene, double delta, double stamp, bool paused) {
    if (snapshots.empty()) return false;
    const double cursor = timeline.advance(delta, stamp, paused);
    const Held* chosen = nullptr;
    for (const auto& held : snapshots)
        if (static_cast<double>(held.tick) <= cursor + 1e-9) chosen = &held;
    if (!chosen) chosen = &snapshots.front();
    if (chosen->tick == applied_tick) return false;
    return apply(scene, *chosen);
}

bool KingReplica::snap_latest(RaceSimulation& scene) {
    if (snapshots.empty()) return false;
    return apply(scene, snapshots.back());
}

void KingReplica::clear() {
    snapshots.clear();
    match = Record::object();
    last_tick = -1;
    auxiliary_tick = -1;
    applied_tick = -1;
    rendered_count = 0;
    timeline.clear();
}

}  // namespace velkstra::game
