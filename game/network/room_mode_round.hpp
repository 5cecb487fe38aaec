// Coliseum and Fugitif rounds of a friends room. The room plays King in its own main scene; a
// round of the other two modes runs through one `RoomModeRound` per room epoch, made by the room
// session at the round's begin and disposed of at the next begin, at the return to the lobby or
// when the room closes. The host phone is the round's authority and plays at the same time;
// guests send their inputs and mirror the host's snapshots.
//
// This is the room's glue only: it builds the round's match from the room's begin, hands it to
// the mode's host authority or guest mirror (session/, over the room as a MatchTransport: see
// session/mode_round.hpp for the packets), asks the mode's views of the registry when the round
// is drawn (none headless), and does what the room does with a round: the go, the credit of the
// local pilot, the results, the personal pause and the leave. It sees the room only as a
// RoundRoom (game/network/round_room.hpp), with the RoundSeating it gives at the start, and tells
// it of the round through the hooks the room sets when it makes the round.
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
#include "game/match/slot_input.hpp"
#include "game/network/room_match_transport.hpp"
#include "game/network/round_room.hpp"
#include "game/session/mode_round.hpp"

namespace velkstra::game {

class ArenaMatch;
class FugitifMatch;
class ModeAuthority;
class ModeMirror;
class ModeRoundView;

// An Object so that others (the tests) can tell when a retired adapter is gone.
class RoomModeRound : public Object {
public:
    static constexpr const char* LEAVE_REASON = "Retour au salon.";

    explicit RoomModeRound(RoundRoom& room);
    ~RoomModeRound();
    RoomModeRound(const RoomModeRound&) = delete;
    RoomModeRound& operator=(const RoomModeRound&) = delete;

    RoomMatchTransport transport;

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
    Record final_result;                 // the result packet, once there is one
    bool results_shown = false;
    bool personal_pause = false;
    Record reward = Record::object();    // the ledger writer's answer for the local pilot
    std::string reward_note;             // "" when the round was persisted
    int accepted_snapshots = 0;

    ArenaMatch* arena = nullptr;
    FugitifMatch* fugitif = nullptr;
    std::unique_ptr<ModeAuthority> authority;  // on the host
    std::unique_ptr<ModeMirror> mirror;        // on a guest
    std::unique_ptr<ModeRoundView> views;      // when the round is drawn

    // The local pilot's input; unset, the views' pads and keys (idle pedals without views).
    std::function<SlotInput()> local_input;
    // The round's view: the personal pause panel, and the results with the local reward (the
    // views' own when unset).
    std::function<void(bool shown)> show_pause;
    std::function<void(const Record& reward, const std::string& note)> show_results;
    // What the round tells its room (set by the room when it makes the round): it races, it has
    // its result (the packet), the player leaves it for the lobby.
    std::function<void()> on_racing;
    std::function<void(const Record& packet)> on_finished;
    std::function<void(const std::string& reason)> on_leave;

    // --- called by the room session ---
    // value = {session, series, epoch, players, options}; false when the round cannot be built.
    bool start(const Record& value, bool hosting, RoundSeating seating);
    void receive(const std::string& sender, const Record& packet);
    void frame(double delta);
    void step(double delta);
    // Makes the round's scene inert and, unless told otherwise, frees it at the frame's end; the
    // adapter is inactive afterwards.
    void dispose(bool free_scene = true);

    // --- called by the round's views (through their hooks) ---
    // What seat `slot` drives with now on the host: the local pilot's input, a guest's latest.
    SlotInput command_for(int slot) const;
    void request_pause(bool value);
    void leave(const std::string& reason = "");
    bool has_next_round() const;
    std::int64_t result_round_number() const { return room_epoch; }

    // Pieces of the round the tests and the views read.
    static Record network_rules(const std::string& mode) { return ModeRound::rules(mode); }
    Record envelope(const std::string& type) const { return round_.envelope(type); }
    Record career_context() const;
    // Coliseum: arena slot → room slot. The local seat drives arena slot 0 on every phone (the
    // arena's view follows slot 0), the other seats follow in room order; on the host the two
    // orders agree. A host's snapshot is put into this phone's order before it is restored.
    std::vector<int> mapping;
    Record local_order(const Record& host_record) const;

private:
    Node* make_game();
    void attach_views(Node& match);
    std::unique_ptr<InputSource> local_source();
    void begin_racing();
    void finish(const Record& result);
    void credit();

    RoundRoom& room_;
    RoundSeating seating_;
    ModeRound round_;
    std::unique_ptr<InputSource> view_input_;
    Node* game_ = nullptr;
    Handle<Node> game_handle_;
};

}  // namespace velkstra::game
