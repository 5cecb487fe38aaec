// ModeOnlinePlay: a phone's online Coliseum or Fugitif match, from the search's assignment to the
// return to the online page. It owns the match link and the ModeClient that speaks over it
// (online/mode_client), builds the round's game from each accepted begin (the arena or the
// duel, with the views a room's guest gets, through session/mode_round_views), feeds the
// server's snapshots to the game's replica (a duel's: the room guest's mirror), and shows the round's results from the result
// packet and the rounds before it, with the XP the server credited once the pilot's cloud copy
// is synchronised (at most once per round; a failed sync is tried again with the next copy of
// the result). The menu's account is out of the tree with the main scene while the game stands:
// the sync then runs through an account child of this node on the same shared session.
//
// While a game stands the main scene is out of the tree (alive, for the return); this node
// lives under the tree's root so that the link outlives the swap. Leaving for any reason (the
// player, the server's closed, a failure, an expired reconnect window) frees the game and this
// node at the frame's end, puts the main scene back and opens the garage on its online page,
// with the reason as the page's failure.
//
// A match launched for a friends group (the search's group launch, while the group is the
// server-driven one it was made for) follows the group: a failure before the match goes back to
// the group, which says why; the results' buttons follow the group's state and, between rounds,
// the phone asks for the next round by itself; leaving leaves the group, except the leader
// leaving a finished match, who goes to edit the group's next game; the group may end the match
// itself (its race hook) and stays then. A weekly attempt's session (a weekly request, which no
// caller makes in this build) returns to the weekly page instead, with the reason as its notice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "game/online/coliseum_replica.hpp"
#include "game/online/group_results.hpp"
#include "game/online/xp_receipt.hpp"
#include "game/session/match_transport.hpp"

namespace velkstra {
class Button;
}

namespace velkstra::game {

class AccessGate;
class AccountService;
class ArenaMatch;
class FugitifMatch;
class ColiseumMirror;
class FugitifMirror;
class ModeMirror;
class GarageMenu;
class ModeClient;
class ModeRoundView;
class OnlineSearch;
class OnlineWaitingPanel;

// The match link as the session needs it: a transport that joins an assignment, reconnects
// and closes (it reports its joins and failures as every MatchTransport does).
class ModeMatchLink : public MatchTransport {
public:
    virtual void join(const Record& assignment) = 0;
    virtual void reconnect() = 0;
    virtual void close() = 0;
    /// True over the game server's link (snapshots then carry the server's physics tick).
    virtual bool global() const { return true; }
};

class ModeOnlinePlay : public Node {
public:
    static constexpr const char* NAME = "ModeOnlinePlay";
    inline static const std::string RECEIPT_PENDING =
        "Résultat sauvegardé sur le serveur. Synchronise ton pilote à la prochaine connexion.";

    /// Makes the link of a new match; unset, the game server's realtime relay. Tests install one.
    using LinkFactory = std::function<std::unique_ptr<ModeMatchLink>(ModeOnlinePlay&)>;
    static LinkFactory& link_factory();
    /// Synchronises a pilot with its cloud copy, then answers {ok, message?}; unset, the
    /// account's cloud sync. Tests install one.
    using PilotSync = std::function<void(AccountService*, const std::string& profile, std::function<void(Record)> done)>;
    static PilotSync& pilot_sync();

    ModeOnlinePlay();
    ~ModeOnlinePlay() override;

    // --- set before `join` ---
    std::string game_mode = "coliseum";
    Handle<Node> main_scene;  ///< taken out of the tree while a game stands
    GarageMenu* garage = nullptr;
    OnlineWaitingPanel* panel = nullptr;
    OnlineSearch* search = nullptr;
    AccountService* account = nullptr;
    std::function<Record()> active_profile;
    std::string profile_id;  ///< the pilot the search ran for
    std::string pilot_id;    ///< the account's pilot id the receipts name
    std::string build;
    bool draws = true;
    /// Told once, when the session ends, with the reason it ends for ("" the player's own).
    std::function<void(const std::string& reason)> on_left;
    /// Monotonic seconds for the pose buffer (the engine's clock unless a test sets one).
    std::function<double()> clock;
    /// The friends group's launch (a PartyLaunch) the search was made for, {} for a search of
    /// one's own: the search's at `join` unless set before.
    Record group_reservation = Record::object();
    /// A weekly attempt's request ({}: an ordinary match). A weekly session has no group.
    Record weekly_request = Record::object();

    /// Joins the assigned match (the queue's assignment record).
    void join(const Record& assignment);
    /// Ends the match and goes back to the online page, with `reason` as its failure.
    void leave(const std::string& reason = "");
    void request_pause(bool value);
    /// The results' next: asks the server for the next round.
    void request_next();
    /// After a public match's last round: leaves, then the main scene searches the same mode
    /// again with the player's remembered choices.
    void replay_public();
    /// Opens the main scene's online action ("online:<mode>"); unset, the garage's. Tests set one.
    std::function<void(const std::string& action)> open_multiplayer;
    /// The match belongs to the live friends group its search was launched for.
    bool friend_group_active() const;
    /// The group's race hook: the match ends, the group stays.
    void release_group_race();
    /// After a group match: the leader's group searches again; without a live group the player
    /// leaves for the group's view and says they are ready.
    void return_to_group();
    /// A further round follows this one.
    bool has_next_round() const;

    // --- what the views and the tests read ---
    ModeClient* client() const { return client_.get(); }
    ModeMatchLink* link() const { return link_.get(); }
    ArenaMatch* arena() const;
    FugitifMatch* fugitif() const;
    ModeRoundView* views() const { return views_.get(); }
    bool results_shown = false;
    bool preserve_friend_group = false;  ///< the group ended the match itself: leaving keeps it
    Record reward = Record::object();  ///< the reward the results show (pending, then the receipt's)
    bool sync_complete = false;
    int games_built = 0;
    ColiseumReplica coliseum;
    /// The round's mirror, the room guest's of its mode (null before the game).
    ModeMirror* mirror() const { return mirror_.get(); }

protected:
    void process(double delta) override;
    void physics_process(double delta) override;

private:
    void build_game();
    void clear_game();
    void close_arena(const Record& result);
    void finish(const Record& result);
    void take_receipt(const Record& result);
    void show_results();
    void set_result_buttons();
    Button* result_button(Handle<Button>& held, const char* coliseum, const char* fugitif);
    void after_last_round();
    void attach_weekly(const Record& weekly);
    bool group_launch_failed(const std::string& reason);
    void show_pause(bool value);
    Record pending_reward() const;
    AccountService* sync_account();
    Record coliseum_round_records(const Record& result);
    void teardown(const std::string& reason);
    void set_scene_aside();
    void bring_scene_back();
    double now() const;
    void gate_changed();

    std::unique_ptr<ModeMatchLink> link_;
    std::unique_ptr<ModeClient> client_;
    std::unique_ptr<ModeRoundView> views_;
    std::unique_ptr<ModeMirror> mirror_;
    Handle<Node> game_;
    Handle<AccountService> own_account_;
    std::unique_ptr<Node> held_scene_;
    ReceiptSyncs syncs_;
    std::int64_t generation_ = 0;
    bool leaving_ = false;
    bool shown_recovering_ = false;
    bool replay_after_leave_ = false;
    bool friends_after_leave_ = false;
    group_results::NextRound group_next_;
    bool asked_next_ = false;
    bool grouped_ = false;  ///< the pilot was in a friends group when the round was built
    Handle<Button> next_button_, menu_button_;
    std::shared_ptr<AccessGate> gate_;  // the age gate watched from the join on
    int gate_token_ = -1;
};

}  // namespace velkstra::game
