// What the online waiting panel reads of the session that owns it, on every refresh: the panel
// keeps no state of the search itself. The King online session and the online mode session each
// answer these; until they exist, the online search (online_search) does.
#pragma once

#include <string>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"

namespace velkstra::game {

class ProgressModel;

class WaitingSession {
public:
    virtual ~WaitingSession() = default;

    /// The five-step plan "global" of this search; its `error` is set when the search failed.
    virtual ProgressModel& preparation() = 0;
    /// A search or a match is under way.
    virtual bool active() const = 0;
    /// The seats received from the server (RoomMember records); empty before any.
    virtual Record members() const = 0;
    /// The player's cleaned driver profile (its `vehicle` feeds the tips); may be empty.
    virtual Record my_profile() const = 0;
    /// "king", "coliseum" or "fugitif".
    virtual std::string game_mode() const = 0;
    /// Empty, or the weekly request (its `challenge` a WeeklyChallenge).
    virtual Record weekly_request() const { return Record::object(); }
    /// The options asked for (empty before a search) and those the server confirmed.
    virtual Record requested_options() const = 0;
    virtual Record confirmed_options() const { return Record::object(); }
    /// A friends-group launch is bound to this session.
    virtual bool friend_group_active() const { return false; }
    /// Hands a failure of a friends group's launch, before its match, to the group service;
    /// answers whether the group took it (else the caller ends the session its own way).
    virtual bool hand_to_group(const std::string&) { return false; }
    virtual void search() = 0;
    virtual void leave() = 0;

    Signal<> changed;
};

}  // namespace velkstra::game
