#include "game/server/relay_standin_link.hpp"

#include "engine/core/log.hpp"
#include "game/server/worker_job.hpp"

namespace velkstra::game {

Result<bool> RelayStandInLink::open(const WorkerJob& job) {
    opened = true;
    log::info("server: no relay link yet; match " + job.match_id + " runs with its seats driven by their bots");
    return Result<bool>::success(true);
}

void RelayStandInLink::send_snapshot(const Record& snapshot) {
    ++snapshots_sent;
    last_snapshot = snapshot;
}

void RelayStandInLink::send_result(const Record& sent) { result = sent; }

}  // namespace velkstra::game
