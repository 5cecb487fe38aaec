// Room session: the one object that owns a friends room on this phone, from its creation or join
// until it ends. One phone, the host, simulates the round and is its only authority; up to five
// guests send their controls and draw what the host sends. The same object runs on both sides;
// `is_host` picks the branch of every operation. What only one side holds is that side's own
// object, its state private (`RoomHost`: requests, links, keys, presence, the King authority;
// `RoomGuest`: the host's silence, the reconnection window, the King mirror); the roster both
// hold is `RoomLobby` (members and options). The public state left is the room's own, read by the
// lobby's screens and the scene.
//
// Files: room_session.cpp (state, lifecycle, gates, the update order), room_session_host.cpp
// (admission, supervision, the guests' cars), room_session_guest.cpp (the host's messages,
// reconnection, controls), room_rounds.cpp (rounds, results, returns, exits, seat lookups). A
// host's King rounds run on `KingAuthority` (texts from `KingReplica`), a guest's on `KingMirror`;
// the results file is `room_results`.
//
// Update order: the transport first, then this session, then the scene, every frame; the scene's
// fixed step first, then this session's. While the session itself calls the scene's start, next
// round or quit it sets `internal_scene_call`, so a scene hook that would call back (its quit
// calling `leave`) knows not to.
//
// Everything peers send has passed the transport's schema gate; the session checks again what it
// keeps (room and begin messages against its own member id, results against the match-state
// validator, reasons and names cleaned) because a transport of another kind may sit below it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "game/lan/lan_discovery.hpp"
#include "game/match/slot_input.hpp"
#include "game/network/room_guest.hpp"
#include "game/network/room_host.hpp"
#include "game/network/room_lobby.hpp"
#include "game/network/room_view.hpp"
#include "game/network/round_room.hpp"
#include "game/room/progress_model.hpp"
#include "game/session/host_phase.hpp"
#include "game/session/input_cadence.hpp"
#include "game/session/seat_timers.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class KingRound;
class RoomTransport;
class RoomModeRound;

class RoomSession : public Node, public RoundRoom {
public:
    static constexpr double HEARTBEAT_SECONDS = seat_timers::HEARTBEAT_SECONDS;
    static constexpr double SILENT_SECONDS = seat_timers::SILENT_SECONDS;
    static constexpr double REMOVE_SECONDS = seat_timers::WINDOW_SECONDS;
    static constexpr double LOADING_SECONDS = seat_timers::LOADING_SECONDS;
    static constexpr double HOST_SILENT_SECONDS = 5.0;
    static constexpr double WELCOME_SECONDS = 35.0;
    static constexpr double PENDING_SECONDS = 30.0;
    static constexpr int RATE_LIMIT = 160;

    RoomSession();
    ~RoomSession() override;

    // --- state (read by the lobby, the scene and the tests) ---
    bool active = false;
    bool in_match = false;
    bool is_host = false;
    using Phase = HostPhase;  // a room never abandons: its host ends it with "closed"
    Phase phase = Phase::Closed;
    static std::string phase_name(Phase phase) { return host_phase_name(phase); }
    std::string phase_text() const { return phase_name(phase); }
    std::string session_id;
    std::int64_t epoch = 0;
    std::int64_t result_epoch = -1;
    std::string local_pid;
    Record my_profile = Record::object();
    std::string reward_profile_id;
    std::string secret, invitation;
    bool paused = false;
    std::string status;
    ProgressModel preparation;
    std::int64_t preparation_token = 0;
    Record last_preparation = Record::object();
    bool internal_scene_call = false;
    // The build tag this phone speaks; the protocol's own unless a test plays an older build.
    std::string build_tag;
    // The ledger mode of the last exit ("ramp" for King, "coliseum", "fugitive").
    std::string exit_mode = "ramp";
    // Where this phone keeps its room results (the per-user file unless a test gives another).
    std::string results_path;

    // Discovery runs only when wanted: LAN allowed, both switches on, and either no room with the
    // lobby open (or the menu on its local pages), or this phone's LAN room in its lobby phase
    // (the host then advertises it).
    bool discovery_enabled = true;
    bool app_foreground = true;
    bool lobby_open = false;
    std::function<bool()> local_menu_open;
    // Where discovery listens and sends (empty destinations: the broadcast addresses), and the
    // port a room created on the usual port binds; a desktop's setting may change them
    // (`lan/lan_desktop`), so two programs on one machine can meet.
    static constexpr std::uint16_t USUAL_ROOM_PORT = 28909;
    std::uint16_t discovery_port = LanDiscovery::PORT;
    std::vector<LanDiscovery::Destination> discovery_targets;
    std::uint16_t room_port = USUAL_ROOM_PORT;

    // The King round the room plays, and the scene holding it (this session's parent), which
    // leaves the tree while a Coliseum or Fugitif round plays.
    KingRound* king_round = nullptr;
    Node* main_scene = nullptr;
    RoomTransport* transport = nullptr;
    // A Coliseum or Fugitif round runs through its adapter (one per room epoch), under the series
    // id drawn at the match's start.
    std::unique_ptr<RoomModeRound> mode;
    std::string series_id;
    // How this phone attaches the views of the rounds it plays: the modes' installed views unless
    // the app says otherwise (none on a headless run).
    std::function<std::unique_ptr<ModeRoundView>(const std::string& mode, MatchCore& match, const ModeRoundHooks& hooks)>
        attach_round_views = mode_round_views::attach;
    LanDiscovery* discovery = nullptr;

    // The local player's driver on a guest, read once per frame and sent to the host; the scene's
    // presentation installs it, tests script it. Unset or silent: nothing held.
    std::unique_ptr<InputSource> local_input;
    // Writes the exit record of a pilot who left a running round; the single ledger writer unless
    // a test records it.
    std::function<void(const std::string& profile, const std::string& key)> commit_exit;
    // Tells the scene which screen to show: the garage (solo again), the lobby (the room, with
    // `status`), the round's results (names from `names()`), its loading, its race or its pause.
    std::function<void(RoomView view)> show_view;
    // Lets the main scene present a King result a guest received (the scene's own results screen,
    // which credits the round through `king_credit`).
    std::function<void()> present_result;
    // Tells the lobby a LAN room ended on this phone (closed, left or dropped): the join it was
    // holding and the invitation pasted for it name a room that is gone.
    std::function<void()> clear_lan_invitation;
    // The menu's current profile (what `open_menu` offers) and the lobby's opening in a mode;
    // the main scene installs both.
    std::function<Record()> menu_profile;
    std::function<void(const std::string& mode)> open_lobby;
    // On the host: observes each step's cars (by slot) and answers the sound cues its guests play
    // (the scene's audio ring); unset, none are relayed. The latest answer
    // (`king_authority().cues()`) goes with the full snapshots and the auxiliary records.
    std::function<Record(const std::vector<const RigidBody3D*>& cars)> observe_cues;
    // Shows or hides the main scene's pause panel: its resume button, and the line under it.
    std::function<void(bool shown, bool may_resume, const std::string& line)> show_pause_panel;

    Signal<> changed;

    // --- operations ---
    // Opens the friends lobby in `mode` ("local" or "online") from the menu: refused by the
    // online switch or the LAN gate; over an active room it shows the room's controls instead.
    // Otherwise a failed attempt's outcome and discovery's error are cleared first, so the lobby
    // opens on its room list, and the offered profile is the menu's current one.
    void open_menu(const std::string& mode);
    void create_room(const Record& profile, const Record& settings, const std::string& address = "",
                     std::uint16_t port = USUAL_ROOM_PORT);
    // A private online room over the game server, while such rooms are switched on.
    void create_online_room(const Record& profile, const Record& settings);
    void join_room(const std::string& code, const Record& profile);
    void retry_preparation();
    void leave(const std::string& reason = "");
    void return_to_lobby(const std::string& reason = "Retour au salon.", bool notify_peers = true);
    void abort_round(const std::string& reason) { return_to_lobby(reason, true); }
    // The lobby's ready flag (the node's own ready hook stays beside it, see below).
    void ready(bool value);
    bool can_start() const;
    // Why the host cannot start yet ("" when it can, or when this phone is no host in the lobby):
    // alone in the room, a seat reconnecting, a seat not ready, checked in that order.
    std::string start_blocker() const;
    static constexpr const char* START_NEEDS_FRIEND = RoomLobby::START_NEEDS_FRIEND;
    static constexpr const char* START_NEEDS_RECONNECT = RoomLobby::START_NEEDS_RECONNECT;
    static constexpr const char* START_NEEDS_READY = RoomLobby::START_NEEDS_READY;
    void admit(const std::string& peer);
    void reject(const std::string& peer, const std::string& reason, const std::string& code = "");
    void start_match();
    void request_next() override;
    void show_controls();
    void set_paused(bool value);
    void set_foreground(bool value);

    // --- the room's roster and the host's and the guest's own parts, read-only ---
    // The members in slot order and the room's options, as both sides hold them.
    const RoomLobby& lobby() const { return lobby_; }
    const Record& members() const { return lobby_.members(); }
    const Record& options() const { return lobby_.options(); }
    // The host's join requests, its guests' links and presence (its own seat is not in it).
    const RoomHost& host() const { return host_; }
    const SeatPresence& seat_presence() const { return host_.presence(); }
    // The authority of the host's King rounds.
    const KingAuthority& king_authority() const { return host_.king(); }
    // A guest's reconnection window and its mirror of its host's King round.
    const RoomGuest& guest() const { return guest_; }
    const KingMirror& king_mirror() const { return guest_.king_mirror(); }
    // A guest inside its window to take its seat back after a lost link.
    bool reconnecting() const { return guest_.reconnecting(); }

    int local_slot() const;
    std::vector<std::string> names() const;
    Record member(const std::string& pid) const;
    std::string pid_for_peer(const std::string& peer) const;
    double now() const override;
    bool lan() const;
    // Whether the room (or the last one) is a private online room: its endpoint is the server's.
    bool online_room() const;
    // Whether the main scene is set aside for a mode round.
    bool scene_aside() const { return held_scene_ != nullptr; }
    // The address a host names in its invitation: the first private 192.168./10. address, else
    // the first other IPv4 address that is neither loopback nor link-local, else loopback.
    static std::string local_address(const std::vector<std::string>& addresses);
    // A King result from the host, checked before anything of it is restored: an object with a
    // whole epoch, an id, seat names (at most the room's seats, 1..18 characters, no control
    // characters), a match state the room's options allow and a snapshot the scene can read.
    static bool valid_result(const Record& message, const Record& options);
    // The start profile of a room round: the first seat's (or `fallback`'s) profile with the
    // room's track, difficulty, seats, duration and format.
    static Record round_profile(const Record& members, const Record& options, const Record& fallback);

    // What the main scene credits for the King round of a room it has just closed, for this
    // phone's own pilot: {profile, slot, id, match, humans, vehicle}; {} outside a room round,
    // and {room: true} alone when the room has no pilot to credit.
    Record king_credit() const;
    // A room whose rounds are Coliseum or Fugitif, played through `mode`.
    bool mode_round() const;
    // --- RoundRoom: what the round of `mode` asks of the room ---
    std::string local_member() const override { return local_pid; }
    bool connected(const std::string& pid) const override;
    Record result_rounds() const override { return mode_result_rounds_; }
    std::unique_ptr<ModeRoundView> round_views(const std::string& mode, MatchCore& match,
                                               const ModeRoundHooks& hooks) override {
        if (king_round == nullptr || !attach_round_views) return nullptr;
        return attach_round_views(mode, match, hooks);
    }
    void send_mode_packet(const std::string& pid, const Record& packet, bool reliable) override;
    void flush_mode_packets() override;
    // The round's reports (its hooks): it races, it has its result, the player leaves it.
    void mode_racing();
    void mode_finished(const Record& packet);
    void leave_mode_round(const std::string& reason);

    // The session's two updates; the node runs them itself inside a tree, tests may call them.
    void frame(double delta);
    void step(double delta);

protected:
    using Node::ready;
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;
    void physics_process(double delta) override;

private:
    void open_host(bool online, const Record& profile, const Record& settings, const std::string& address, std::uint16_t port);
    friend struct RoomSessionAccess;
    // lifecycle
    bool lan_blocked();
    bool lan_pin_holds() const;
    void begin_preparation(const std::string& plan);
    void refresh_preparation();
    void on_connected(const std::string& peer, const std::string& host, const std::string& key);
    void on_received(const std::string& sender, const Record& message);
    void on_peer_left(const std::string& peer);
    void on_failed(const std::string& reason);
    bool rate_allows(const std::string& peer);
    void update_discovery();
    // host
    void host_received(const std::string& sender, const Record& message);
    void accept_hello(const std::string& sender, const Record& message);
    void broadcast(const Record& message, bool reliable = true);
    void broadcast_room();
    void remove_member(const std::string& pid);
    void host_peer_left(const std::string& peer);
    void maybe_start();
    void host_frame(double delta);
    void host_step(double delta);
    void install_guest_inputs();
    void send_catch_up(const std::string& pid);
    // guest
    void connect_guest();
    void guest_received(const Record& message);
    void guest_welcome(const Record& message);
    void begin_guest(const Record& message);
    void guest_frame(double delta);
    void guest_step(double delta);
    void show_pause(bool value);
    // rounds
    Record game_profile() const;
    Record begin_message() const;
    Record result_message() const;
    void prepare_round();
    void apply_result(const Record& message);
    void cache_result(const Record& message);
    void record_voluntary_exit();
    void clear_controls();
    int member_index(const std::string& pid) const;
    void call_scene(const std::function<void()>& call);
    // Ends the scene's round, its own profile given back first when `own_profile`: the menu the
    // quit opens takes the scene's profile, which the room's rounds set to the host's (its name,
    // car and looks).
    void quit_scene_match(bool own_profile);
    void start_mode_round(const Record& begin, bool hosting);
    // The adapter leaves at once; it may be the caller, so it is freed at this frame's end, right
    // after its round's scene (which may still reach it until then). Outside a tree, at the next
    // frame. Several retired in one frame each wait their turn.
    void retire_mode();
    std::vector<std::unique_ptr<RoomModeRound>> retired_modes_;
    // While a Coliseum or Fugitif round runs, the main scene is out of the tree (its world would
    // share the round's physics and view) and this session sits under the root; both go back
    // when the round ends. Applied at the frame's end, never inside the session's own call.
    void queue_scene_aside();
    void apply_scene_aside();
    void bring_scene_back();
    std::unique_ptr<Node> held_scene_;
    bool aside_queued_ = false;
    void show(RoomView view) const;

    RoomLobby lobby_;
    RoomHost host_{RATE_LIMIT};
    RoomGuest guest_;
    // The room's own, on both sides: the pilot's profile before the room (given back when it
    // ends), the server's endpoint of an online room, the LAN policy's revision the room opened
    // under (-1 online), when the round's loading began, and the results of the series' earlier
    // rounds, which travel with each.
    Record solo_profile_;
    std::string endpoint_;
    std::int64_t lan_policy_generation_ = -1;
    double loading_started_ = 0.0;
    Record mode_result_rounds_ = Record::array();
};

}  // namespace velkstra::game
