// ModeRegistry: the modes the main scene can hand the screen to. The main scene owns one, filled
// by the start that makes it with, per mode id ("fugitif"), how to replace the scene with that
// mode's; the menu's launchers set the tree's launch context first (its `entry`, which the mode's
// scene takes: game/launch/launch_context) and then ask the registry to switch. King is not in
// it: the main scene plays King itself, started through the garage's `start_requested(profile)`;
// nor is the Coliseum, whose launch (coliseum_launch) switches scenes itself.
//
// Invariants: `enter` of an unregistered mode answers false and changes nothing; a registered
// switch replaces the scene at the end of the frame (the tree's deferred scene change).
#pragma once

#include <functional>
#include <map>
#include <string>

namespace velkstra::game {

class ModeRegistry {
public:
    // Answers false when the scene cannot be started.
    using SceneSwitch = std::function<bool()>;
    void add(const std::string& mode, SceneSwitch enter);
    bool has(const std::string& mode) const { return switches_.count(mode) != 0; }
    bool enter(const std::string& mode) const;

private:
    std::map<std::string, SceneSwitch> switches_;
};

}  // namespace velkstra::game
