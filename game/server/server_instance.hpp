// ServerInstance: the scene of a match-server run (`velkstra --server`). It waits for its one
// job, hands it to the host registered for the job's mode and keeps that host's first report;
// no menu, garage, pilot, language, age screen, mesh, texture or UI control exists in its tree,
// and until a job arrives nothing else does either (an idle instance steps an empty tree).
//
// A job is checked whole before anything is built (WorkerJob::from_record); a job that fails the
// check, or whose mode no host is registered for, is reported {"abandoned": true} at once. The
// first report is the only one: it goes to `on_report` (the launcher's side: a line on standard
// output, an annotation of the orchestrator) and later ones are dropped. The instance never
// quits by itself: its launcher ends it (`stop`, on a stop signal, quits the tree with 0).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/result.hpp"
#include "game/server/worker_job.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class MatchHost;

class ServerInstance : public Node {
public:
    /// Observes one step's cars (by slot) and answers the impact cues the clients play, or null
    /// when they are the ones it answered last (ServerAudio::Observer).
    using CueObserver = std::function<const Record*(const std::vector<const RigidBody3D*>& cars)>;
    /// Adds the silent audio under the match and returns its observer (ServerAudio::attach).
    using SilentAudio = std::function<CueObserver(Node& match)>;
    /// Makes the host of a job of one mode.
    using HostFactory = std::function<std::unique_ptr<MatchHost>(const WorkerJob& job)>;
    using Hosts = std::map<std::string, HostFactory>;
    /// What starts the report's line on standard output.
    static constexpr const char* REPORT_PREFIX = "QZ_GLOBAL_RESULT ";

    explicit ServerInstance(Hosts hosts);
    ~ServerInstance() override;

    /// The job as the launcher gave it (a job that could not be read carries its reason).
    void host_assignment(const Result<WorkerJob>& job);
    /// Ends the run now (a stop signal): the tree quits with 0.
    void stop();

    bool assigned() const { return assigned_; }
    bool reported() const { return !report_.empty(); }
    /// Empty until the first report.
    const Record& report() const { return report_; }
    MatchHost* host() const { return host_; }
    const WorkerJob& job() const { return job_; }

    /// Receives the first report, once.
    std::function<void(const Record& report)> on_report;

private:
    void take_report(const Record& report);

    Hosts hosts_;
    MatchHost* host_ = nullptr;
    WorkerJob job_;
    bool assigned_ = false;
    Record report_ = Record::object();
};

}  // namespace velkstra::game
