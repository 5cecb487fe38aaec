// RoomHost: what only a room's host holds. The address its invitation names, the join requests
// waiting for its answer, its guests' links and resume keys, their presence and packet rates,
// the links it refused a moment ago, its heartbeat's time and the authority of its King rounds.
// The room session reads and changes them only through the operations below; what the room shares
// with its guests (members, options, phase) stays the session's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/record.hpp"
#include "game/network/king_replica.hpp"
#include "game/network/room_king_link.hpp"
#include "game/session/king_authority.hpp"
#include "game/session/seat_presence.hpp"
#include "game/session/sender_rate.hpp"

namespace velkstra::game {

class RoomLobby;

class RoomHost {
public:
    struct JoinRequest {
        Record profile;
        double since = 0.0;
    };

    explicit RoomHost(int rate_limit);
    RoomHost(const RoomHost&) = delete;
    RoomHost& operator=(const RoomHost&) = delete;

    // Everything but the address goes when the room closes.
    void clear();

    const std::string& address() const { return address_; }
    void set_address(std::string address) { address_ = std::move(address); }

    // --- join requests, by transport link, waiting for the host's answer ---
    const std::map<std::string, JoinRequest>& requests() const { return requests_; }
    bool requested(const std::string& link) const { return requests_.count(link) != 0; }
    void request(const std::string& link, Record profile, double since) { requests_[link] = JoinRequest{std::move(profile), since}; }
    // Whether there was one.
    bool forget_request(const std::string& link) { return requests_.erase(link) != 0; }
    // The links whose request waited longer than `limit` at `now`.
    std::vector<std::string> expired_requests(double now, double limit) const;

    // --- the members' links (member id -> transport link) ---
    // "" when `pid` has none.
    std::string link_of(const std::string& pid) const;
    // "" when no member holds `link`.
    std::string member_on(const std::string& link) const;
    bool linked(const std::string& pid) const { return links_.count(pid) != 0; }
    void bind(const std::string& pid, const std::string& link) { links_[pid] = link; }
    // The link `pid` held ("" when none); the member no longer has one.
    std::string unbind(const std::string& pid);
    // The guests the host's messages reach, in seat order: every connected member of `lobby` but
    // `local` that has a link; as member ids and as their links.
    std::vector<std::string> guests(const RoomLobby& lobby, const std::string& local) const;
    std::vector<std::string> guest_links(const RoomLobby& lobby, const std::string& local) const;

    // --- resume keys: a guest back from a lost link takes its seat with its key ---
    // A fresh key for `pid`, replacing its last.
    const std::string& issue_key(const std::string& pid);
    // The member and key that `resume` proves, if any.
    std::optional<std::pair<std::string, std::string>> resumed_by(const std::string& resume) const;
    void forget_key(const std::string& pid) { resume_keys_.erase(pid); }

    // --- the links refused a moment ago, dropped once their refusal has had time to leave ---
    void refuse(const std::string& link, double until) { refused_[link] = until; }
    bool refused(const std::string& link) const { return refused_.count(link) != 0; }
    // The refused links whose time is up at `now`, forgotten here.
    std::vector<std::string> refusals_due(double now);

    // True once `period` has run since the last beat (counting from 0 after each).
    bool heartbeat(double delta, double period);

    // A guest's window to take its seat back runs from when it was last heard.
    SeatPresence& presence() { return presence_; }
    const SeatPresence& presence() const { return presence_; }
    SenderRate& packet_rates() { return packet_rates_; }
    // Inputs, go, snapshots, race_aux, result and catch-ups over the room's links to its members.
    RoomKingLink& king_link() { return king_link_; }
    KingAuthority& king() { return king_; }
    const KingAuthority& king() const { return king_; }

private:
    std::string address_;
    std::map<std::string, JoinRequest> requests_;
    std::map<std::string, std::string> links_;
    std::map<std::string, std::string> resume_keys_;
    std::map<std::string, double> refused_;
    double heartbeat_clock_ = 0.0;
    SeatPresence presence_{SeatPresence::WindowFrom::LastHeard};
    SenderRate packet_rates_;
    RoomKingLink king_link_;
    KingAuthority king_{king_link_, KingReplica::wire(false)};
};

}  // namespace velkstra::game
