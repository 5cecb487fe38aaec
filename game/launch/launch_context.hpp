// LaunchContext: what the menus, the mode scenes and the public search hand one another across
// the scene switches of the shell (main → a mode's scene → main). It lives with the tree
// (`launch_context(tree)`), so it outlives every scene; each hand-over is a named field, set by
// the side that leaves and taken (read and cleared) by the side that opens:
//   - entry: how the mode now opening was entered, taken by that mode's scene;
//   - coliseum_preparation: the ColiseumPreparation record of a Coliseum launch
//     (game/coliseum/coliseum_preparation), taken by the arena's scene, which hands the match
//     only a valid one;
//   - menu_return and weekly_replay: where the menu opens when the main scene comes back;
//   - public_match: the public search a local fallback answers (game/launch/public_match),
//     kept until the search or the player ends it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"

namespace velkstra::game {

// Where a mode was entered from.
enum class EnteredFrom {
    none,             // nothing handed over: a stand-alone scene of the command line, a test
    mode_chooser,     // the menu's mode chooser (a solo match of the active pilot)
    weekly,           // a weekly attempt
    public_fallback,  // the local match a public search answered with
    online,           // an online match's start
    lan_room,         // a LAN room
};

// The public search of one mode and its local fallback.
struct PublicMatchReturn {
    std::string mode;            // "king" or "coliseum"
    std::string token;           // the queue's return token, sent with the mode's next search
    std::string pilot;           // whose search it is; another pilot's counts as absent
    bool local = false;          // its local fallback is being played
    std::optional<int> vehicle;  // the garage's vehicle when the fallback started
    bool resume = false;         // the fallback was played out: the online search reopens
    bool operator==(const PublicMatchReturn&) const = default;
};

// Where the menu opens when the main scene comes back from a mode.
struct MenuReturn {
    std::string mode;  // the mode chooser's mode: "coliseum", "fugitive"
    std::string page;  // the menu page: "modes", "weekly", "online"
    bool operator==(const MenuReturn&) const = default;
};

class LaunchContext : public TreeService {
public:
    explicit LaunchContext(SceneTree&) {}

    struct Entry {
        std::string mode;  // "coliseum", "fugitif"
        EnteredFrom from = EnteredFrom::none;
    };
    Entry entry;
    Record coliseum_preparation;  // null when no Coliseum launch waits
    std::optional<MenuReturn> menu_return;
    bool weekly_replay = false;  // with a return to "weekly": the weekly page starts a new attempt
    std::optional<PublicMatchReturn> public_match;

    // The entry of `mode`, cleared; none when no entry or another mode's waits (which stays).
    EnteredFrom take_entry(std::string_view mode);
    // The waiting preparation, cleared whatever its contents: an invalid one must not linger
    // for the next scene.
    Record take_coliseum_preparation();
    std::optional<MenuReturn> take_menu_return();
};

inline LaunchContext& launch_context(SceneTree& tree) { return tree.service<LaunchContext>(); }
// Null until something was handed over in this tree.
inline const LaunchContext* find_launch_context(const SceneTree& tree) { return tree.find_service<LaunchContext>(); }

}  // namespace velkstra::game
