/*
 * Passes the host's calls on to a `RealtimeMatchLink` child, which does the actual sending, and
 * turns the job into the record that child opens with.
 */
#include "game/server/relay_match_link.hpp"

#include <memory>

#include "engine/core/os.hpp"
#include "game/server/worker_job.hpp"

namespace velkstra::game {

RelayMatchLink::RelayMatchLink() : MatchLink("RelayMatchLink") {
    // The node tree owns the child; `link_` is a plain pointer to it.
    link_ = static_cast<RealtimeMatchLink*>(add_child(std::make_unique<RealtimeMatchLink>()));
    link_->report_to(*this, this);
    link_->take_plain = [this](const std::string& sender, std::string_view type, const records::PlainMembers& payload) {
        // `on_plain` is looked up at each call, so the host may set it after construction. While
        // it is unset the answer is false: the payload was not taken.
        return on_plain && on_plain(sender, type, payload);
    };
}

Result<bool> RelayMatchLink::open(const WorkerJob& job) {
    // An unset variable and an empty one are refused alike, before the child is asked to open
    // anything.
    if (os::env("QZ_WORKER_DEVICE_ID").value_or("").empty())
        return Result<bool>::failure(std::string(RealtimeMatchLink::NO_IDENTITY));
    link_->open_worker(Record{{"id", job.id},
                              {"mode", job.mode},
                              {"build", job.build},
                              {"rules", job.rules},
                              {"match_id", job.match_id},
                              {"worker_token", job.worker_token}});
    return Result<bool>::success(true);
}

void RelayMatchLink::close() { link_->close(); }

void RelayMatchLink::send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) {
    link_->send_many(pids, message, reliable);
}

void RelayMatchLink::flush_realtime() { link_->flush_realtime(); }

double RelayMatchLink::snapshot_interval(const std::vector<std::string>& pids) const {
    return link_->snapshot_interval(pids);
}

}  // namespace velkstra::game
