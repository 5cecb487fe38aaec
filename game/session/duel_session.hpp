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
//
// The session drives the match from above through the match's own calls, and is the match's
// DuelCarrier (fugitif/duel_carrier) while it carries it: the local player's pause and leave
// reach the session through the match. Going away, it lets go of the match whole (carrier, the
// guest's truck source, its `finished` hook), so a match outliving it never reaches it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/fugitif/duel_carrier.hpp"
#include "game/fugitif/duel_snapshot.hpp"
#include "game/match/slot_input.hpp"
#include "game/session/duel_link.hpp"

namespace velkstra::game {

class FugitifMatch;

class DuelSession : public DuelCarrier {
public:
    DuelSession() = default;
    DuelSession(const DuelSession&) = delete;
    DuelSession& operator=(const DuelSession&) = delete;
    ~DuelSession() override;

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
    void request_pause(bool value) override;
    // Host: the guest is declared gone and the round waits for it (the pause can't be lifted).
    bool waiting_for_peer() const override { return is_host && disconnected_at >= 0; }
    // The local player quits: the peer is warned, the round ends "left" with the local truck.
    void leave() override;
    void send_result(const Record& result);
    void receive(const std::string& sender, const Record& message);

private:
    // The match, to tell whether it still exists when the session goes, and what the session
    // hung on it.
    Handle<FugitifMatch> scene_handle_;
    InputSource* guest_source_ = nullptr;
    ConnectionId finished_ = 0;
    Record message(const char* type) const;
    void send(const Record& message, bool reliable);
    void guest_back();
    static bool valid_result(const Record& result, const FugitifMatch& match);
};

}  // namespace velkstra::game
