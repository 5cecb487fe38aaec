// MenuHost: what the garage menu asks of the main scene that owns it: the driver profile record
// it mirrors choices into, the steering joystick and driving feedback the settings page edits,
// whether a network session or a friends group is open, the pilot reload after an account change, and the modes
// it can hand the screen to, and the start of an admitted weekly attempt.
#pragma once

#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game {

class DrivingFeedback;
class ModeRegistry;
class SteeringJoystick;

class MenuHost {
public:
    virtual ~MenuHost() = default;
    // The main scene's `active_profile`.
    virtual Record& profile_record() = 0;
    virtual SteeringJoystick* steering_joystick() { return nullptr; }
    virtual DrivingFeedback* driving_feedback() { return nullptr; }
    // A room or online session exists and is not closed.
    virtual bool network_session_open() const { return false; }
    // The player is in a friends group.
    virtual bool friends_group_open() const { return false; }
    // After a change of the active pilot: the profile reset to its defaults, then the new
    // pilot's file loaded into it and cleaned. False when the scene offers no such reload.
    virtual bool reload_active_profile() { return false; }
    virtual const ModeRegistry* modes() const { return nullptr; }
    // False where nothing of the pilot's is read or written (the diagnostic run, the server).
    virtual bool uses_pilot_files() const { return true; }
    // Starts an admitted weekly attempt from its ticket (the scene releases the attempt on each
    // of its own refusals). A host without weekly play refuses.
    virtual Status open_weekly(const Record& ticket) {
        (void)ticket;
        return Status::Unavailable;
    }
};

}  // namespace velkstra::game
