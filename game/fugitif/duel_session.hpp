// DuelSession: the two-phone Fugitif duel's protocol. The host simulates the whole round (slot 0)
// and sends snapshots; the guest (slot 1) sends its driver's inputs and defences and mirrors the
// snapshots. It speaks through a DuelLink, the face of the room transport it needs, so the
// protocol runs over any transport (the secure LAN link, or a loopback pair in tests).
//
// Messages (JSON objects, each with `type`, `ruleset` = RULESET and `match` = the match id, except
// the hello): guest→host "fugitif_hello" {resume}, "fugitif_ready", "input" {seq, input} (an
// InputPacket, match/slot_input.hpp; unreliable, 30 Hz; the defences ride in its request
// counts), "pause" {value}, "fugitif_leave";
// host→guest "fugitif_welcome" {resume, seed}, "fugitif_begin", "snapshot" (DuelSnapshot,
// unreliable, 30 Hz), "pause" {value}, "result" {result}, "fugitif_leave".
//
// Rules: a message of another ruleset, match or sender is ignored; a second guest is refused and
// disconnected unless it resumes with the token while the host waits for its gone guest; input
// serials must grow by at most 10000; the host zeroes the guest's truck 0.3 s after
// its last input, pauses after 3 s and aborts "connection_timeout" 15 s later; a guest without
// host messages for 18 s aborts "host_timeout". Every abort goes through the match's `abort`.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "game/fugitif/duel_snapshot.hpp"
#include "game/match/slot_input.hpp"

namespace velkstra::game {

class FugitifMatch;

// What the duel needs of a transport. The session installs the four callbacks.
class DuelLink {
public:
    virtual ~DuelLink() = default;
    virtual void send_to(const std::string& peer, const Record& message, bool reliable) = 0;
    virtual void flush_realtime() {}
    virtual void disconnect_peer(const std::string& peer) = 0;
    virtual void close() {}

    std::function<void(const std::string& sender, const Record& message)> on_received;
    std::function<void(const std::string& host)> on_connected;  // guest: the link reached the host
    std::function<void(const std::string& reason)> on_failed;
    std::function<void(const std::string& peer)> on_peer_left;
};

class DuelSession {
public:
    DuelSession() = default;
    DuelSession(const DuelSession&) = delete;
    DuelSession& operator=(const DuelSession&) = delete;
    ~DuelSession();

    static constexpr double SEND_PERIOD = 1.0 / 30.0;
    static constexpr double GUEST_SILENCE = 3.0;
    static constexpr double HOST_PATIENCE = 15.0;
    static constexpr double GUEST_PATIENCE = 18.0;
    static constexpr double SERIAL_WINDOW = 10000.0;
    static constexpr int DEFAULT_PORT = 29909;

    FugitifMatch* scene = nullptr;
    std::unique_ptr<DuelLink> transport;
    bool is_host = true;
    std::string remote;
    bool peer_connected = false;
    bool session_ready = false;
    std::int64_t seq = 0;
    std::int64_t last_seq = -1;
    // Guest: the defences its truck asked so far (brake, boost), the counts its inputs carry.
    std::array<std::int64_t, 2> defenses_asked{};
    double clock = 0.0;
    double send_clock = 0.0;
    double last_input = 0.0;
    double last_packet = 0.0;
    double disconnected_at = -1.0;
    std::string resume_token;
    bool manual_pause = false;
    DuelSnapshot codec;
    // Host: the guest's last accepted controls, its truck's input source until they go stale.
    SlotInput guest_input;

    // Binds to the match (its `authority` decides host or guest), sets it waiting and takes the link.
    void setup(FugitifMatch& match, std::unique_ptr<DuelLink> link);
    // One fixed step of the session (after the match's own step).
    void step(double dt);
    // The local player's pause: the host applies it (and tells the guest), the guest asks the host
    // and follows its answer.
    void request_pause(bool value);
    // Host: the guest is declared gone and the round waits for it (the pause can't be lifted).
    bool waiting_for_peer() const { return is_host && disconnected_at >= 0; }
    // The local player quits: the peer is warned, the round ends "left" with the local truck.
    void leave();
    void send_result(const Record& result);
    void receive(const std::string& sender, const Record& message);

private:
    // The match, to tell whether it still exists when the session goes.
    Handle<FugitifMatch> scene_handle_;
    Record message(const char* type) const;
    void send(const Record& message, bool reliable);
    void guest_back();
    static bool valid_result(const Record& result, const FugitifMatch& match);
};

}  // namespace velkstra::game
