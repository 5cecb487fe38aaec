// The launch of a Coliseum round from the menus: the pilot's saved choices, the preparation built
// from the garage's pilot card and handed to the scene `coliseum/lab` (the record and its check
// are game/coliseum/coliseum_preparation), a weekly attempt, and the way back to the menus.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/coliseum/coliseum_preparation.hpp"
#include "game/core/status.hpp"
#include "game/launch/launch_context.hpp"

namespace velkstra {
class SceneTree;
}

namespace velkstra::game {
class ArenaMatch;
}

namespace velkstra::game::coliseum_launch {



// The per-mode choices kept in the active pilot's file, sections "mode_coliseum" and "mode_ramp".
// Out-of-range stored values read as their defaults.
struct Choices {
    int vehicle = 0;
    int count = 8;
    std::string surface = "earth";
    int rounds = 1;
    int difficulty = 1;
};
Choices choices(std::string_view mode, int fallback = 0);
// Saves the choices through the settings writer's read-modify-write: an unreadable pilot file
// (and backup) refuses the save (CantRead) and is left as it is. InvalidParameter for a mode other
// than "ramp" / "coliseum", a vehicle the pilot cannot drive, a count outside the solo counts,
// rounds other than 0 (unchanged) or a series length, a difficulty other than -1 (unchanged) or
// 0-2, or a surface that is neither empty (unchanged) nor a floor; then nothing is saved.
Status remember(std::string_view mode, int vehicle, int count = 8, std::string_view surface = "", int rounds = 0,
                int difficulty = -1);
// What a launch asks of the garage page it starts from.
class Garage {
public:
    virtual ~Garage() = default;
    virtual bool can_resume() const = 0;  // a King match is waiting to be resumed
    virtual int selected_vehicle() const = 0;
    virtual Record profile() const = 0;  // the pilot card being edited
    virtual SceneTree* tree() const = 0;
};


// How the launch changes scenes ("coliseum/lab", "main"): installed by the layer that knows the
// scenes. Without one a switch answers Unavailable.
using SceneSwitch = std::function<Status(SceneTree& tree, std::string_view scene)>;
void set_scene_switch(SceneSwitch change);

// The preparation of a solo launch from the garage's pilot card; null when a choice is not
// allowed (count, surface, vehicle, rounds or difficulty).
Record snapshot(const Garage& garage, int count, std::string_view surface = "earth", int rounds = 1, int difficulty = 1);
// The pilot card as it travels: name trimmed and cut to 18 characters ("Pilote" when empty),
// paint and number cleaned, the livery and sticker cleaned to known ids and replaced by "plain" /
// "none" when the pilot's `ledger` does not own them, and the pilot's id.
Record travelling_profile(const Record& card, std::string_view profile_id, const Record& ledger);

struct LaunchReport {
    Status error = Status::Ok;
    std::string stage;  // "resume", "profile", "save" or "scene"
};
// Checks, saves the choices, hands the preparation to the launch context (entered from the mode
// chooser) and switches to the scene; a failed switch leaves no preparation behind.
LaunchReport launch_report(const Garage& garage, int count, std::string_view surface = "earth", int rounds = 1,
                           int difficulty = 1);
// Hands a checked preparation and how the mode was entered to the launch context and switches
// to the arena; a failed switch takes both back out.
Status hand_over(SceneTree& tree, const Record& preparation, EnteredFrom from);
// A weekly attempt: one round at difficulty 1 with the ticket's preset, profile and a copy of it.
Status launch_weekly(const Garage& garage, const Record& ticket, std::string_view profile_id);
// Back to the main scene, the menu to open on `target` ("modes", "weekly", "online") with the
// Coliseum chosen; a preparation still waiting is dropped. A weekly attempt quit after its start
// hands its result (abandoned while undecided) before its ticket is released.
Status back(SceneTree& tree, std::string_view target = "modes");

}  // namespace velkstra::game::coliseum_launch
