// ServerInstance: the scene of a match-server run (`velkstra --server --job=...`). It holds
// exactly the match of its job, the job's link and the silent audio; no menu, garage, pilot,
// language, age screen, mesh, texture or UI control exists in its tree. The silent audio (the
// view tier's ServerAudio, which session code does not include) is handed in as the function
// that attaches it under the match and observes each step.
//
// Life: at start-up it refuses a job it cannot host (a Coliseum or Fugitif job: their host
// authority is not built yet, reason "mode_not_hosted"), opens the link (its refusal is the
// report's reason), builds the King match from the job with the collision-only builder (the
// seats' cars, names and looks, the
// options' track and rules, the job's seed), gives each human seat a LatestInput fed by the
// link (its bot drives while the seat sends nothing) and leaves bot seats to their bots. Then
// the fixed step runs: after the match's step the silent audio observes every car's contacts,
// and every other step a snapshot (its impact cues as `audio_events`) goes out through the
// link. A closed round waits RESULT_SECONDS, then the next starts; when the match is complete
// the result goes out, the report is written and the tree quits with 0. A link that fails, or
// a refused job, quits with 2; `stop` (a stop signal) ends it with 0 and the reason "stopped".
//
// The report (`report`, one JSON record, the program's one terminal line on stdout):
//   {"ok": true, "job": id, "mode": "king", "result": {"type": "result", "id", "epoch",
//    "match", "names", "snapshot"}}   or   {"ok": false, "job": id, "mode", "reason": word}
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "game/server/worker_job.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class LatestInput;
struct SlotInput;
class MatchLink;
class CollisionKingBuilder;
class KingRound;

class ServerInstance : public Node {
public:
    static constexpr double RESULT_SECONDS = 8.0;
    /// Steps between two snapshots (1/30 s), and between two full ones (match state included).
    static constexpr std::uint64_t SNAPSHOT_STEPS = 2;
    static constexpr std::uint64_t FULL_SNAPSHOT_STEPS = 12;

    /// Observes one step's cars (by slot) and answers the impact cues a snapshot carries.
    using CueObserver = std::function<Record(const std::vector<const RigidBody3D*>& cars)>;
    /// Adds the silent audio under the match and returns its observer (ServerAudio::attach).
    using SilentAudio = std::function<CueObserver(Node& match)>;

    ServerInstance(WorkerJob job, std::unique_ptr<MatchLink> link, SilentAudio silent_audio);
    ~ServerInstance() override;

    /// Ends the run now (a stop signal): the report says "stopped", the tree quits with 0.
    void stop();

    const WorkerJob& job() const { return job_; }
    /// Null for a job that was refused.
    KingRound* match() const { return match_; }
    MatchLink* link() const { return link_; }
    /// Empty until the run ended.
    const Record& report() const { return report_; }

protected:
    void ready() override;
    void physics_process(double delta) override;

private:
    void end(Record report, int code);
    void fail(const std::string& reason) { end(Record{{"ok", false}, {"reason", reason}}, 2); }
    void build_match();
    void receive(const std::string& pid, const SlotInput& input);
    Record result_message() const;

    WorkerJob job_;
    std::unique_ptr<MatchLink> pending_link_;
    MatchLink* link_ = nullptr;
    // The match's builder outlives it: the match is a child node, freed after these members.
    std::unique_ptr<CollisionKingBuilder> builder_;
    KingRound* match_ = nullptr;
    SilentAudio silent_audio_;
    CueObserver cues_;
    // The human seats' inputs, by slot (null for a bot seat); the match owns them.
    std::vector<LatestInput*> seat_inputs_;
    std::uint64_t tick_ = 0;
    double result_wait_ = 0.0;
    Record report_ = Record::object();
};

}  // namespace velkstra::game
