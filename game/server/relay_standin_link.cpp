/*
 * Stands in for the relay: `open` checks the worker identity and reports the join at once, and
 * `send_many` records messages instead of sending them.
 */
#include "game/server/relay_standin_link.hpp"

#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "game/server/worker_job.hpp"

namespace velkstra::game {

Result<bool> RelayStandInLink::open(const WorkerJob& job) {
    const std::string device = device_id ? device_id() : os::env(DEVICE_VARIABLE).value_or("");
    if (device.empty()) return Result<bool>::failure("Identité du serveur manquante.");
    opened = true;
    log::info("server: no relay link yet; match " + job.match_id + " waits for players nobody can send");
    // Reported last, so `opened` is already true whenever the join is heard.
    report_joined();
    return Result<bool>::success(true);
}

void RelayStandInLink::send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) {
    if (closed || pids.empty()) return;
    sent.push_back(Sent{pids, message, reliable});
}

}  // namespace velkstra::game
