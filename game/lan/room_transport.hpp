// Room transport: the one object through which a room session talks to the other phones of its
// room. Callers see string peer ids, whole JSON messages, four signals and a few operations; the
// link underneath stays hidden: the secure LAN link, or, while private online rooms are switched
// on, the online room link (game/room/online_room_link) over the game server.
//
// On top of the link it adds:
//  - coalescing: an unreliable message of a realtime type ("input", "snapshot", "race_aux",
//    "ping", "pong", "heartbeat") waits in `pending_realtime` under "<recipient>:<type>", the
//    newest replacing the older, until `flush_realtime` (LAN order: the realtime types in that
//    order, queue order within a type);
//  - barriers: a reliable "begin", "result", "pause", "lobby" or "closed" first discards what is
//    still queued for its recipient;
//  - the schema gate: every received payload passes room_schema::parse and room_schema::message
//    before `received` is emitted; a payload over MAX_PACKET bytes is refused and logged;
//  - the access check: nothing is opened, sent or received unless the age-access revision
//    recorded at open is still current and LAN play (or, for other kinds, network play) is
//    allowed; an age-access change closes the transport.
// Peer ids: a LAN host is "1" and knows its guests as "2", "3", ...; a LAN guest is "guest"
// and sees the host as "1". A connection generation raised at every close makes every late
// event of an older link a no-op.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/core/status.hpp"
#include "game/room/encoding_cache.hpp"
#include "game/room/traffic_metrics.hpp"

namespace velkstra::game {

class LanLink;
class OnlineRoomLink;

class RoomTransport : public Node {
public:
    static constexpr std::uint16_t PORT = 28909;
    static constexpr std::size_t MAX_PACKET = 32768;
    static constexpr double ONLINE_OPEN_SECONDS = 30.0;
    static constexpr double LAN_OPEN_SECONDS = 75.0;

    struct Queued {
        std::string recipient;
        Record message;
        EncodingCache encoded;
    };

    RoomTransport();
    ~RoomTransport() override;

    Signal<std::string, std::string, std::string> connected;  ///< peer id, host id, invitation key
    Signal<std::string, Record> received;                     ///< sender id, message
    Signal<std::string> peer_left;
    Signal<std::string> failed;  ///< French sentence; the transport is already closed

    Status host_local(std::uint16_t port = PORT, std::string_view secret = "", std::string_view bind_address = "0.0.0.0");
    Status join_local(std::string_view address, std::uint16_t port = PORT, const Record& invitation = Record::object());
    Status open_online(std::string_view endpoint, bool create, std::string_view key = "");
    void send_to(const std::string& recipient, const Record& message, bool reliable = true);
    void send_many(const std::vector<std::string>& recipients, const Record& message, bool reliable = true);
    void flush_realtime();
    void disconnect_peer(std::string_view peer);
    void close(bool preserve_lan_resume = false);
    std::string local_invitation(std::string_view endpoint, bool include_secret = true) const;
    bool is_authenticated(std::string_view peer) const;
    void admit_peer(std::string_view peer, std::string_view pid);
    std::string authorized_subject(std::string_view peer) const;
    void revoke_subject(std::string_view pid);
    /// Polls the link and checks the open time-out; run every frame and every fixed step.
    void update();

    const std::string& kind() const { return kind_; }
    const std::string& local_id() const { return local_id_; }
    const std::string& host_id() const { return host_id_; }
    bool opening() const { return opening_; }
    const Record& lan_resume_context() const { return lan_resume_context_; }
    const LanLink* link() const { return link_.get(); }
    /// The private online room's endpoint, taken from its link at `connected`; "" otherwise.
    const std::string& invitation_endpoint() const { return invitation_endpoint_; }

    /// Insertion-ordered queue of realtime messages (keys "<recipient>:<type>").
    std::vector<std::string> pending_order;
    std::map<std::string, Queued> pending_realtime;
    bool preserve_on_reparent = false;
    /// Where a guest's socket binds ("0.0.0.0": any address; tests give loopback addresses).
    std::string guest_address = "0.0.0.0";
    TrafficMetrics traffic;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;
    void physics_process(double delta) override;

private:
    bool access_current() const;
    void fail(const std::string& reason);
    void queue_or_send(const std::string& recipient, const Record& message, bool reliable, EncodingCache cache);
    void send_now(const std::string& recipient, const Record& message, bool reliable, EncodingCache& cache);
    void decode(const std::string& sender, const std::string& payload, std::size_t wire_size);
    void attach_link();
    void attach_online();
    void send_online(const std::vector<std::string>& recipients, const Record& message, bool reliable, const std::string& bytes);
    void discard_queue_for(const std::string& recipient);

    std::string kind_;
    std::string local_id_, host_id_;
    bool opening_ = false;
    double opened_at_ = 0.0;
    Record lan_resume_context_ = Record::object();
    std::int64_t access_revision_ = -1;
    std::uint64_t generation_ = 0;
    std::int64_t batch_serial_ = 0;
    std::unique_ptr<LanLink> link_;
    OnlineRoomLink* online_ = nullptr;  // a child while open; freed at the end of the frame once closed
    std::string invitation_endpoint_;
    // Closed links wait here until no call into a link is under way: a close may come from inside
    // a link's own signal (its poll failing the join, the session leaving from that failure and
    // updating this transport again), and the link must outlive its own stack frames.
    std::vector<std::unique_ptr<LanLink>> retired_;
    int link_calls_ = 0;  // calls into a link under way, whose signals may reach this object
    struct LinkCall;
    void free_retired();
    int observer_ = -1;
    double last_refusal_log_ = -1e9;
};

}  // namespace velkstra::game
