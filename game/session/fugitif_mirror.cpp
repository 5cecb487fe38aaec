/*
 * Shows the host's duel on a guest whose match is never stepped here. Restore checks each snapshot
 * and passes it to the codec, plus the timed poses when there are any; follow then moves the
 * bodies a little on each frame, and apply_result places the last state and finishes the match.
 */
#include "game/session/fugitif_mirror.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/match/match_phase.hpp"

namespace velkstra::game {

FugitifMirror::FugitifMirror(MatchTransport& link, ModeRound described, FugitifMatch& m, std::unique_ptr<InputSource> local)
    : ModeMirror(link, std::move(described), std::move(local)), match_(&m), codec_(&m) {}

FugitifMatch* FugitifMirror::match() const { return match_.get(); }

void FugitifMirror::start_racing() {
    if (FugitifMatch* m = match()) m->set_waiting(false);
}

void FugitifMirror::follow(double delta) {
    FugitifMatch* m = match();
    // Before the start, nothing moves until one snapshot has been accepted, as there is no target
    // yet.
    if (!m || (!racing && accepted_snapshots == 0)) return;
    if (timed_poses && timed_poses->holds()) timed_poses->place(m->all_bodies(), delta, now());
    else codec_.interpolate(1.0 - std::exp(-SMOOTHING * delta));
    const double advance = paused() ? 0.0 : delta;
    for (TruckRig* rig : m->rigs())
        if (rig) rig->update_visuals(advance, codec_.target_velocity(rig->tractor));
}

void FugitifMirror::pause(bool value) {
    paused_ = value;
    if (FugitifMatch* m = match()) m->show_mirrored_pause(value);
}

bool FugitifMirror::restore(const Record& state) {
    if (!match() || !state.is_object()) return false;
    const bool stamped = state.contains("physics_tick");
    // Checked before the codec sees the record, so a damaged tick leaves the earlier targets in
    // place.
    if (stamped) {
        const std::optional<std::int64_t> tick = records::as_integer(state["physics_tick"]);
        if (!tick || *tick < 0 || *tick > MAX_TICK) return false;
    }
    bool taken = false;
    if (own_pause) {
        Record copy = state;
        copy["paused"] = own_pause();
        taken = codec_.accept_snapshot(copy);
    } else {
        taken = codec_.accept_snapshot(state);
    }
    if (!taken) return false;
    if (!timed_poses) return true;
    // Without a tick the record has no place on the host's timeline, so the stored poses are
    // dropped.
    if (!stamped) {
        timed_poses->clear();
        return true;
    }
    std::vector<TimedPoses::Row> rows;
    for (const Record& body : codec_.target_states) {
        // Starts at zero, so a body with fewer values than the row leaves the rest at 0.
        TimedPoses::Row row{};
        for (std::size_t k = 0; k < row.size() && k < body.size(); ++k) row[k] = body[k].get<double>();
        rows.push_back(row);
    }
    timed_poses->push(static_cast<long long>(state["physics_tick"].get<double>()), rows, now(), SCALES);
    return true;
}

// The result must be a non-empty object because apply_result passes it straight to finish.
bool FugitifMirror::accepts_result(const Record& packet) const {
    return ModeMirror::accepts_result(packet) && packet.contains("result") && packet["result"].is_object() &&
           !packet["result"].empty();
}

void FugitifMirror::apply_result(const Record& packet) {
    FugitifMatch* m = match();
    if (!m) return;
    // The host's final state at once, when newer than the last one taken: the results stand
    // over where the duel ended. Its phase stays the mirror's until the finish ends the match.
    Record last = packet["snapshot"];
    if (own_pause) last["paused"] = false;
    last["phase"] = std::string(phase_name(m->phase()));
    // A share of 1.0 jumps the whole way. If the snapshot is refused, the match still finishes
    // below.
    if (codec_.accept_snapshot(last)) codec_.interpolate(1.0);
    if (timed_poses) timed_poses->clear();
    m->finish(packet["result"]);
}

}  // namespace velkstra::game
