// The King online match a search joined, played in the main scene. The King online client speaks
// the room protocol with the match server; this node gives it the scene: a `begin` builds the
// round as a room guest builds its host's (the same mirror, HUD and results screen), `go` lets
// the player drive, the server's snapshots are drawn through the room guest's mirror, and a `result`
// shows the results screen, whose XP panel waits for the server's receipt until the pilot's cloud
// copy has been synced. The phone reports `loaded`, sends its controls while racing and a ping
// every second (the server counts a silent phone as gone).
//
// The results' next button asks for the next round of an unfinished match; after a complete
// match it starts a new search (in a friends group: the leader replays with the group, the
// others wait for the leader). Leaving, a closed match or a lost link goes back to the online page,
// with the reason on the waiting panel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "game/match/slot_input.hpp"
#include "game/session/king_mirror.hpp"
#include "game/online/group_results.hpp"

namespace velkstra::game {

class GarageMenu;
class KingOnlineClient;
class KingPresentation;
class KingRound;
struct XpReceipt;

class KingOnlinePlay : public Node {
public:
    static constexpr double GROUP_NEXT_SECONDS = group_results::NEXT_SECONDS;
    static constexpr const char* CONTINUES = "La course continue pendant ce menu.";

    // `scene` is the main scene (the searches and the King client live under it), `round` its
    // King round and `presentation` the round's screens (none on a scene without them).
    KingOnlinePlay(Node& scene, KingRound& round, KingPresentation* presentation, GarageMenu& garage);
    ~KingOnlinePlay() override;

    /// A round of the online match is on the scene (from its first `begin` until the session ends).
    bool in_round() const { return in_round_; }
    /// This phone's seat in the round.
    int local_slot() const;
    /// The player has the pause menu open while the race goes on.
    bool personal_pause() const { return personal_pause_; }

    /// The results' next button (see above); the pause key; the quit of the match.
    void next();
    void show_controls();
    void resume_personal();
    void quit();

    /// The round's mirror, a room guest's: the server's snapshots, the player's inputs.
    KingMirror mirror;
    /// Monotonic seconds; tests install their own.
    std::function<double()> clock;
    /// The friends group's launch the current search was made for ({} for a search of one's
    /// own): the search's, unless a test gives its own.
    std::function<Record()> group_reservation;
    /// A weekly attempt's request ({}: an ordinary match; no caller sets one in this build). Its
    /// match has no group, its results lead back to the challenge, and so does any leave.
    Record weekly_request = Record::object();

protected:
    void process(double delta) override;
    void physics_process(double delta) override;

private:
    void begin(const Record& message);
    void go();
    void realtime(const Record& message);
    void result(const Record& message);
    void sync(const XpReceipt& receipt, std::function<void(bool)> done);
    void show_receipt(const XpReceipt& receipt);
    void left(const std::string& reason);
    void set_result_buttons();
    void attach_weekly(const Record& weekly);
    void send(const Record& message, bool reliable = true);
    bool group_active() const;
    bool group_leader() const;
    // Follows the friends group service once it exists: its launches of a King match start the
    // search, its changes refresh the results' buttons.
    void follow_group();
    // The group's race hook: leaves the session, the group kept.
    void release_group_race();
    double now() const;

    Node& scene_;
    KingRound& round_;
    KingPresentation* presentation_;
    GarageMenu& garage_;
    KingOnlineClient& client_;
    bool in_round_ = false;
    bool go_ = false;
    bool personal_pause_ = false;
    bool guard_ = false;
    bool preserve_group_ = false;
    const void* followed_group_ = nullptr;
    std::string profile_id_;
    std::string group_id_;
    Record solo_profile_ = Record::object();
    std::unique_ptr<InputSource> input_;
    group_results::NextRound group_next_;
};

/// Makes the node under the main scene `scene` and hands it the King online client's hooks and
/// the presentation's room hooks (the room's own keep working outside an online match).
KingOnlinePlay* attach_king_online_play(Node& scene, KingRound& round, KingPresentation* presentation, GarageMenu& garage);

}  // namespace velkstra::game
