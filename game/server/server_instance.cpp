/*
 * Turns one job into one report: a job that failed or has no host goes straight to `take_report`,
 * and otherwise the host's result signal leads there. The assignment and the report each take only
 * their first call.
 */
#include "game/server/server_instance.hpp"

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/server/match_host.hpp"

namespace velkstra::game {

ServerInstance::ServerInstance(Hosts hosts) : Node("ServerInstance"), hosts_(std::move(hosts)) {}

ServerInstance::~ServerInstance() = default;

void ServerInstance::host_assignment(const Result<WorkerJob>& job) {
    if (assigned_) return;
    assigned_ = true;
    if (!job.ok()) {
        log::info("server: the job cannot be hosted (" + job.reason() + ")");
        take_report(Record{{"abandoned", true}});
        return;
    }
    job_ = job.value();
    const auto factory = hosts_.find(job_.mode);
    std::unique_ptr<MatchHost> made = factory != hosts_.end() ? factory->second(job_) : nullptr;
    if (!made) {
        log::info("server: " + job_.mode + " matches are not hosted by this server (mode_not_hosted)");
        take_report(Record{{"abandoned", true}});
        return;
    }
    host_ = add(std::move(made));
    // Connected before the host gets its job, so a result given during the assignment is still
    // heard.
    host_->global_result.connect(this, [this](const Record& result) { take_report(result); });
    host_->host_assignment(job_);
}

void ServerInstance::take_report(const Record& report) {
    if (!report_.empty()) return;
    // An empty or non-object report is stored as abandoned, so `report_` is non-empty afterwards
    // and the guard above holds.
    report_ = report.is_object() && !report.empty() ? report : Record{{"abandoned", true}};
    if (on_report) on_report(report_);
}

void ServerInstance::stop() {
    if (tree()) tree()->quit(0);
}

}  // namespace velkstra::game
