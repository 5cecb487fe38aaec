// Coliseum and Fugitif rounds of a friends room. The room plays King in its own main scene; a
// round of the other two modes runs through one `ModeRace` per room epoch, made by the room
// session at the round's begin and disposed of at the next begin, at the return to the lobby or
// when the room closes. The host phone is the round's authority and plays at the same time;
// guests send their controls and mirror the host's snapshots.
//
// The adapter's packets travel as room messages {type "mode_packet", epoch, packet} through
// `ModeTransport`. Every packet carries its envelope {type, mode, rules, id, epoch 1}; the types:
//   guest → host  "loaded", "input" {seq, gas, brake, steer, boost_seq, shield_seq} (realtime),
//                 "defense" {seq, action} (Fugitif, reliable), "leave"
//   host → guest  "go", "snapshot" {serial, state} (realtime, 30 Hz), "result" {facts, snapshot,
//                 result (Fugitif), history}, "closed"
// A packet of another mode, rules version or id is dropped; the host takes packets only from
// connected members, a guest only from "server" (its host).
//
// The round's scene (an `ArenaMatch` or a `FugitifMatch`) goes under the tree's root; arena seat
// i is room member i on every phone, the seats after the members are the arena's bots, seeded by
// the room's session id so that every phone names the same ones.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "game/coliseum/coliseum_bot.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/network/room_session.hpp"

namespace velkstra::game {

class ArenaMatch;
class DuelSnapshot;
class FugitifMatch;

// The room as the adapter's transport: "server" is the room's host, any other id a member.
class ModeTransport {
public:
    static constexpr const char* BUILD = "qz-modes-v11-g1-coliseum";

    explicit ModeTransport(RoomSession* session = nullptr) : room(session) {}
    RoomSession* room = nullptr;
    std::string local_id() const;
    void send_to(const std::string& pid, const Record& packet, bool reliable = true);
    void send_many(const std::vector<std::string>& pids, const Record& packet, bool reliable = true);
    void flush_realtime();
};

// An Object so that others (the tests) can tell when a retired adapter is gone.
class ModeRace : public Object {
public:
    static constexpr double SEND_SECONDS = 1.0 / 30.0;
    static constexpr double STALE_SECONDS = 0.25;
    static constexpr const char* LEAVE_REASON = "Retour au salon.";

    explicit ModeRace(RoomSession& room);
    ~ModeRace();
    ModeRace(const ModeRace&) = delete;
    ModeRace& operator=(const ModeRace&) = delete;

    RoomSession& room;
    ModeTransport transport;

    // --- the round (set by start) ---
    std::string game_mode;  // "coliseum" or "fugitif"
    Record options = Record::object();
    std::string session_id;  // room session ":" series ":" room epoch
    std::string series_id;
    std::int64_t room_epoch = 0;
    Record members = Record::array();  // room members in slot order, then the Coliseum bots
    int humans = 0;
    int local_seat = 0;
    bool is_host = false;
    bool active = false;
    bool racing = false;
    std::string profile_id;
    int race_count = 0;
    Record season_binding = Record::object();
    std::map<std::string, bool> loaded;
    Record final_result;                 // the result packet, once there is one
    bool results_shown = false;
    bool personal_pause = false;
    Record reward = Record::object();    // the ledger writer's answer for the local pilot
    std::string reward_note;             // "" when the round was persisted
    std::int64_t snapshot_serial = 0;
    std::int64_t impact_serial = 0;
    Record recent_impacts = Record::array();
    int accepted_snapshots = 0;

    ArenaMatch* arena = nullptr;
    FugitifMatch* fugitif = nullptr;
    std::unique_ptr<DuelSnapshot> codec;

    // The local player's controls (the arena's pads, the Fugitif HUD's); neutral when unset.
    std::function<ArenaCommand()> local_arena_controls;
    std::function<RigCommand()> local_truck_controls;
    // The round's view: the personal pause panel, and the results with the local reward.
    std::function<void(bool shown)> show_pause;
    std::function<void(const Record& reward, const std::string& note)> show_results;

    // --- called by the room session ---
    // value = {session, series, epoch, players, options}; false when the round cannot be built.
    bool start(const Record& value, bool hosting);
    void receive(const std::string& sender, const Record& packet);
    void frame(double delta);
    void step(double delta);
    // Makes the round's scene inert and, unless told otherwise, frees it at the frame's end; the
    // adapter is inactive afterwards.
    void dispose(bool free_scene = true);

    // --- called by the round's scene and views ---
    ArenaCommand command_for(int slot, double seconds) const;
    void request_pause(bool value);
    void leave(const std::string& reason = "");
    // A defence the local truck asks for (Fugitif): queued on the host, sent by a guest.
    void queue_defense(const std::string& action);
    bool has_next_round() const;
    std::int64_t result_round_number() const { return room_epoch; }

    // Pieces of the round the tests and the views read.
    static Record network_rules(const std::string& mode);
    Record envelope(const std::string& type) const;
    Record snapshot() const;
    Record career_context() const;
    // Coliseum: arena slot → room slot. The local seat drives arena slot 0 on every phone (the
    // arena's view follows slot 0), the other seats follow in room order; on the host the two
    // orders agree. A host's snapshot is put into this phone's order before it is restored.
    std::vector<int> mapping;
    Record local_order(const Record& host_record) const;

private:
    struct Command {
        ArenaCommand controls;
        std::int64_t seq = 0;
        double received = -100.0;
    };

    Node* make_game();
    void go();
    void finish_host();
    void finish_client();
    void credit();
    bool accept_result(const Record& packet) const;
    void host_receive(const std::string& pid, const Record& packet);
    void guest_receive(const Record& packet);
    void broadcast(const Record& packet, bool reliable);
    Record facts() const;
    ArenaCommand local_controls() const;
    double now() const;
    int seat_of(const std::string& pid) const;

    std::map<std::string, Command> commands_;  // pid -> last accepted command
    std::map<std::string, std::int64_t> defense_seqs_;
    std::int64_t input_seq_ = 0, defense_seq_ = 0;
    InputCadence cadence_;
    double send_clock_ = 0.0;
    Node* game_ = nullptr;
    Handle<Node> game_handle_;
};

}  // namespace velkstra::game
