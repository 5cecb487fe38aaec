#include "game/server/relay_match_link.hpp"

#include <algorithm>
#include <memory>

#include "engine/core/os.hpp"
#include "game/server/worker_job.hpp"

namespace velkstra::game {

RelayMatchLink::RelayMatchLink() : MatchLink("RelayMatchLink") {
    link_ = static_cast<RealtimeMatchLink*>(add_child(std::make_unique<RealtimeMatchLink>()));
    link_->connected.connect(this, [this](const std::string&, const std::string&, const std::string&) { joined.emit(); });
    link_->failed.connect(this, [this](const std::string& reason) { failed.emit(reason); });
    link_->peer_left.connect(this, [this](const std::string& peer) { peer_left.emit(peer); });
    link_->received.connect(this, [this](const std::string& sender, const Record& message) {
        const bool seat = std::find(humans_.begin(), humans_.end(), sender) != humans_.end();
        if (seat && records::get_text(message, "type") == "input") {
            if (const auto input = SlotInput::from_record(message)) input_received.emit(sender, *input);
            return;
        }
        received.emit(sender, message);
    });
}

Result<bool> RelayMatchLink::open(const WorkerJob& job) {
    if (os::env("QZ_WORKER_DEVICE_ID").value_or("").empty()) return Result<bool>::failure("no_identity");
    humans_.clear();
    for (const auto& seat : job.players)
        if (!seat.bot) humans_.push_back(seat.pid);
    Record record{{"id", job.id},
                  {"mode", job.mode},
                  {"build", job.build},
                  {"rules", job.rules},
                  {"match_id", job.match_id},
                  {"worker_token", job.worker_token}};
    link_->open_worker(record);
    return Result<bool>::success(true);
}

void RelayMatchLink::close() { link_->close(); }

void RelayMatchLink::send_snapshot(const Record& snapshot) {
    link_->send_many(humans_, snapshot, false);
    link_->flush_realtime();
}

void RelayMatchLink::send_result(const Record& result) { link_->send_many(humans_, result, true); }

}  // namespace velkstra::game
