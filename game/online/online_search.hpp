// OnlineSearch: one online search from the online page's "online:<mode>" to the match found, for
// the three modes. It runs the matchmaking queue, marks the steps of the plan "global" of its
// preparation (service on the first waiting or assigned reply, players on the assignment, whose
// match-found text becomes the connection step's detail) and ends on a failure with the queue's
// sentence as the preparation's error. A King search looks for drivers of a similar level and
// says so under the step "players"; the other modes show the queue's waiting line there.
//
// A friends group's search is the group's to end: until its match has begun, a failure goes to
// the group (`group_failed`), which lets the search go and shows why. Any change of the age gate
// while the queue searches ends the search without a word (as it closes a phone's link): the
// panel is left idle, to play again or go back.
//
// What follows an assignment (joining the realtime match) and a public search's local fallback
// belong to the match link and to the public match: they are the hooks `join_match` and
// `play_local`. Until a hook is set the search stops at the step "connection" with the
// match-found text (an assignment), or ends with the queue's no-server sentence (a fallback).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "game/online/waiting_session.hpp"
#include "game/room/progress_model.hpp"

namespace velkstra::game {

class AccessGate;
class AccountService;
class MatchmakingQueue;

class OnlineSearch : public Node, public WaitingSession {
public:
    OnlineSearch();
    ~OnlineSearch() override;

    // --- set before `search` ---
    std::string mode = "king";
    /// The player's driver profile and the settings asked for; read again at every search.
    std::function<Record()> profile_source;
    std::function<Record()> options_source;
    /// The account the queue talks through (the queue makes its own when null).
    AccountService* account = nullptr;
    /// Monotonic seconds for the queue (tests install their own).
    std::function<double()> clock;
    /// Joins the assigned realtime match (the assignment record); unset: the search waits there.
    std::function<void(const Record&)> join_match;
    /// Plays a public search's local fallback (the reply); unset: the search ends.
    std::function<void(const Record&)> play_local;
    /// The friends group's launch (a PartyLaunch) the search is made for, read at every search;
    /// unset or empty: a search of one's own. A group search follows the group's queue entry and
    /// takes the launch's race profile.
    std::function<Record()> group_source;
    /// The launch of the current search ({} for a search of one's own).
    const Record& group_reservation() const { return group_; }
    /// The id of the pilot's friends group while that group launches its matches from the
    /// server ("" otherwise); unset: no group.
    std::function<std::string()> group_id;
    /// Takes a failure of the group's search before its match (the group service's recovery,
    /// which releases the search through the group's race hook); unset: the search fails itself.
    std::function<void(const std::string&)> group_failed;
    /// Takes a failure once the search has ended with it, to show it where the mode's session says
    /// (a Coliseum or Fugitif search goes back to the online page, whose note gives the reason);
    /// unset: the failure stays on the waiting panel, which offers to try again.
    std::function<void(const std::string&)> failure_shown;
    /// Set by the session playing the assigned match once its first round is built; cleared by
    /// every search. From then on a failure is the match's, not the group's launch's.
    bool match_begun = false;
    /// The text of where the search stands: the queue's waiting line, the match found, the failure.
    const std::string& status() const { return status_; }

    MatchmakingQueue* queue() const { return queue_; }
    const Record& assignment() const { return assignment_; }
    /// The seats of the match the search joined, as the session playing it received them (set by
    /// that session; cleared by every new search): the waiting panel's seat list.
    std::function<Record()> match_members;

    // --- WaitingSession ---
    ProgressModel& preparation() override { return preparation_; }
    bool active() const override { return active_; }
    Record members() const override;
    Record my_profile() const override { return profile_; }
    std::string game_mode() const override { return mode; }
    Record requested_options() const override;
    /// The search is a friends group's launch, and that group is still the pilot's server-driven
    /// group.
    bool friend_group_active() const override;
    void search() override;
    void leave() override;
    bool hand_to_group(const std::string& reason) override;
    /// The match the search joined has ended: with a reason, the search ends on it as its error
    /// (the waiting panel shows it), or, for a group's match not begun yet, the group takes it
    /// (answers true); without one (the player left), as `leave`.
    bool match_ended(const std::string& reason);

protected:
    void enter_tree() override;
    void exit_tree() override;

private:
    void status(const Record& reply);
    void assigned(const Record& assignment);
    void local(const Record& reply);
    void failed(const std::string& reason);
    // The age gate: watched while in the tree; a change during the queue's search ends it.
    void gate_changed();
    bool gate_moved() const;
    void watch_gate();
    void unwatch_gate();

    ProgressModel preparation_;
    MatchmakingQueue* queue_ = nullptr;
    std::int64_t token_ = 0;
    bool active_ = false;
    Record profile_ = Record::object();
    Record assignment_ = Record::object();
    Record group_ = Record::object();
    std::string status_;
    std::uint64_t gate_revision_ = 0;
    int gate_token_ = -1;
    std::shared_ptr<AccessGate> gate_;  // the gate watched, kept alive while watched
};

}  // namespace velkstra::game
