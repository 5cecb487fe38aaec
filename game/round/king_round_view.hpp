// KingRoundView: what a King round tells the scene that shows and saves it, at fixed points of
// its life. The round calls it and never waits on it or asks how it is watched; views that only
// draw follow the round's signals instead. Every hook does nothing by default, so a round
// without a view (the match server's) plays the same.
#pragma once

#include "game/trailer/truck_director.hpp"

namespace velkstra::game {

class KingRoundView {
public:
    virtual ~KingRoundView() = default;

    /// A match started that keeps its driver profile: the profile may be saved.
    virtual void save_profile() {}
    /// A new match's cars exist: the surface effects follow them.
    virtual void configure_effects() {}
    /// A round starts afresh: the last one's tyre marks go.
    virtual void clear_effects() {}
    /// The cars are frozen (countdown, pause, a room guest) or go on: the effects hold with them.
    virtual void pause_effects(bool paused) {}
    /// A round is about to come on screen (before `race_shown`).
    virtual void show_race() {}
    /// The tractor moved this step by `command`: its looks follow.
    virtual void animate_tractor(double delta, const TruckCommand& command, double route_yaw) {}
    /// After each racing step's `driving_presented`.
    virtual void present_driving(bool on_deck) {}
    /// A round closed: false holds its result back (`result_presented` is not emitted).
    virtual bool result_due() { return true; }
    /// After `result_presented`.
    virtual void result_shown() {}
    /// A match is being left, or the program ends: a round in progress may be recorded.
    virtual void record_abandon() {}
    /// The round forgot slot 0's steering: whatever else holds input lets go too.
    virtual void clear_input_state() {}
};

}  // namespace velkstra::game
