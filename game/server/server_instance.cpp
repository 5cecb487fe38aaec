#include "game/server/server_instance.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/match/slot_input.hpp"
#include "game/network/king_replica.hpp"
#include "game/server/match_link.hpp"
#include "game/round/king_round.hpp"
#include "game/server/collision_king_builder.hpp"

namespace velkstra::game {

ServerInstance::ServerInstance(WorkerJob job, std::unique_ptr<MatchLink> link, SilentAudio silent_audio)
    : Node("ServerInstance"), job_(std::move(job)), pending_link_(std::move(link)), silent_audio_(std::move(silent_audio)) {
    // After the match's own step: the audio and the snapshot read the step just taken.
    set_physics_process_priority(100);
}

ServerInstance::~ServerInstance() = default;

void ServerInstance::ready() {
    if (!job_.king()) {
        log::info("server: " + job_.mode + " matches are not hosted by this server yet (mode_not_hosted)");
        fail("mode_not_hosted");
        return;
    }
    if (!pending_link_) {
        fail("no_link");
        return;
    }
    link_ = add(std::move(pending_link_));
    const Result<bool> opened = link_->open(job_);
    if (!opened.ok()) {
        log::info("server: the link refused match " + job_.match_id + " (" + opened.reason() + ")");
        fail(opened.reason());
        return;
    }
    link_->input_received.connect(this, [this](const std::string& pid, const SlotInput& input) { receive(pid, input); });
    link_->failed.connect(this, [this](const std::string& reason) {
        log::info("server: the link failed (" + reason + ")");
        fail(reason);
    });
    build_match();
    set_physics_process(true);
}

void ServerInstance::build_match() {
    builder_ = std::make_unique<CollisionKingBuilder>();
    auto made = std::make_unique<KingRound>("KingMatch");
    KingRound& m = *made;
    m.builder = builder_.get();
    // Nothing draws it; slot 0 is a seat like the others (its bot drives while it is quiet), and
    // the server has no pilots whose names the bots would avoid.
    m.draws_nothing = true;
    m.bot_for_slot_zero = true;
    m.avoids_local_pilots = false;
    m.match_seed = job_.match_seed();
    std::vector<std::string> names;
    m.seat_looks = Record::array();
    for (const WorkerSeat& seat : job_.players) {
        names.push_back(seat.name);
        m.seat_looks.push_back(seat.looks);
    }
    m.seat_names = [names] { return names; };
    match_ = add(std::move(made));
    // The silent audio observes the match's cars (its parent is the scene it listens to).
    if (silent_audio_) cues_ = silent_audio_(*match_);

    seat_inputs_.assign(job_.players.size(), nullptr);
    for (std::size_t slot = 0; slot < job_.players.size(); ++slot) {
        if (job_.players[slot].bot) continue;
        auto source = std::make_unique<LatestInput>();
        seat_inputs_[slot] = source.get();
        match_->set_input_source(static_cast<int>(slot), std::move(source));
    }
    const Record profile = job_.king_profile();
    if (!match_->start_game(profile, false, false)) {
        fail("match");
        return;
    }
    log::info("server: match " + job_.match_id + " started, " + std::to_string(job_.players.size()) + " seats on track " +
              std::to_string(match_->track_id()));
}

void ServerInstance::receive(const std::string& pid, const SlotInput& input) {
    if (!match_) return;
    for (std::size_t slot = 0; slot < job_.players.size(); ++slot)
        if (job_.players[slot].pid == pid) {
            // A bot seat's pid drives nothing: only a person's seat reads the relay.
            if (seat_inputs_[slot]) seat_inputs_[slot]->receive(input, match_->frames);
            return;
        }
}

void ServerInstance::physics_process(double delta) {
    if (!match_ || !report_.empty()) return;
    ++tick_;
    const std::vector<const RigidBody3D*> cars(match_->competitors().begin(), match_->competitors().end());
    const Record cues = cues_ ? cues_(cars) : Record::array();

    const MatchPhase phase = match_->match_info.phase;
    if (phase == MatchPhase::Finished) {
        if (match_->match_info.is_complete()) {
            Record result = result_message();
            link_->send_result(result);
            end(Record{{"ok", true}, {"result", std::move(result)}}, 0);
            return;
        }
        result_wait_ += delta;
        if (result_wait_ >= RESULT_SECONDS) {
            result_wait_ = 0.0;
            match_->next_round();
        }
        return;
    }
    if (tick_ % SNAPSHOT_STEPS != 0) return;
    Record snapshot = KingReplica::snapshot(*match_, match_->match_info.round_number, static_cast<std::int64_t>(tick_),
                                            tick_ % FULL_SNAPSHOT_STEPS == 0);
    snapshot["audio_events"] = cues;
    link_->send_snapshot(snapshot);
}

Record ServerInstance::result_message() const {
    Record names = Record::array();
    for (const std::string& name : match_->driver_names()) names.push_back(name);
    const int epoch = match_->match_info.round_number;
    return Record{{"type", "result"},
                  {"id", job_.id + ":" + std::to_string(epoch)},
                  {"epoch", epoch},
                  {"match", match_->match_info.to_record()},
                  {"names", std::move(names)},
                  {"snapshot", match_->to_record()}};
}

void ServerInstance::stop() {
    if (!report_.empty()) return;
    end(Record{{"ok", false}, {"reason", "stopped"}}, 0);
}

void ServerInstance::end(Record report, int code) {
    if (!report_.empty()) return;
    report_ = Record{{"ok", report.value("ok", false)}, {"job", job_.id}, {"mode", job_.mode}};
    for (auto& [key, value] : report.items())
        if (key != "ok") report_[key] = value;
    set_physics_process(false);
    if (link_) link_->close();
    if (match_) match_->freeze_participants(true);
    if (tree()) tree()->quit(code);
}

}  // namespace velkstra::game
