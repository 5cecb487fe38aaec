/*
 * Keeps the host's records of who is linked, who asks to join and who was refused, in maps keyed
 * by member id or by link. Broadcast targets come from matching the lobby's members against
 * `links_`, so a member must be bound before it can be reached. The methods below send nothing:
 * they return ids, links or keys and the caller acts on them.
 */
#include "game/network/room_host.hpp"

#include "game/network/room_lobby.hpp"
#include "game/room/protocol.hpp"

namespace velkstra::game {

RoomHost::RoomHost(int rate_limit) : packet_rates_(rate_limit) {}

void RoomHost::clear() {
    refused_.clear();
    links_.clear();
    resume_keys_.clear();
    requests_.clear();
    king_.forget_inputs();
    presence_.clear();
    packet_rates_.clear();
}

std::vector<std::string> RoomHost::expired_requests(double now, double limit) const {
    std::vector<std::string> expired;
    // Expired requests are only listed here; they stay pending until the caller drops them with
    // `forget_request`.
    for (const auto& [link, request] : requests_)
        if (now - request.since > limit) expired.push_back(link);
    return expired;
}

std::string RoomHost::link_of(const std::string& pid) const {
    const auto it = links_.find(pid);
    return it == links_.end() ? std::string() : it->second;
}

std::string RoomHost::member_on(const std::string& link) const {
    // The map is keyed by member, so finding the holder of a link means scanning it.
    for (const auto& [pid, held] : links_)
        if (held == link) return pid;
    return "";
}

std::string RoomHost::unbind(const std::string& pid) {
    const auto it = links_.find(pid);
    if (it == links_.end()) return "";
    // Copied before the erase, which destroys the string `it` refers to.
    std::string link = it->second;
    links_.erase(it);
    return link;
}

std::vector<std::string> RoomHost::guests(const RoomLobby& lobby, const std::string& local) const {
    std::vector<std::string> to;
    for (const auto& m : lobby.members()) {
        const std::string pid = m.value("pid", "");
        if (pid != local && m.value("connected", false) && linked(pid)) to.push_back(pid);
    }
    return to;
}

std::vector<std::string> RoomHost::guest_links(const RoomLobby& lobby, const std::string& local) const {
    std::vector<std::string> to;
    for (const auto& pid : guests(lobby, local)) to.push_back(link_of(pid));
    return to;
}

// The reference returned points into the map: it is valid until `forget_key` or `clear` removes
// the entry, and a newer key for the same pid shows through it.
const std::string& RoomHost::issue_key(const std::string& pid) { return resume_keys_[pid] = protocol::token(); }

std::optional<std::pair<std::string, std::string>> RoomHost::resumed_by(const std::string& resume) const {
    for (const auto& [pid, key] : resume_keys_)
        if (protocol::same_token(resume, key)) return std::make_pair(pid, key);
    return std::nullopt;
}

std::vector<std::string> RoomHost::refusals_due(double now) {
    std::vector<std::string> due;
    for (auto it = refused_.begin(); it != refused_.end();) {
        if (now < it->second) {
            ++it;
            continue;
        }
        due.push_back(it->first);
        // `erase` returns the next entry, which is why the loop header does not advance the
        // iterator itself.
        it = refused_.erase(it);
    }
    return due;
}

bool RoomHost::heartbeat(double delta, double period) {
    heartbeat_clock_ += delta;
    if (heartbeat_clock_ < period) return false;
    // The excess is dropped, not carried over: with a period of 1.0, a clock at 0.9 and a delta of
    // 0.3 gives a beat at 1.2 and restarts from 0, not 0.2.
    heartbeat_clock_ = 0.0;
    return true;
}

}  // namespace velkstra::game
