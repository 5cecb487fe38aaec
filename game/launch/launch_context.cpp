/*
 * Each take returns a hand-over and empties its field in the same call, so it is consumed once.
 */
#include "game/launch/launch_context.hpp"

#include <utility>

namespace velkstra::game {

EnteredFrom LaunchContext::take_entry(std::string_view mode) {
    if (entry.mode != mode) return EnteredFrom::none;
    const EnteredFrom from = entry.from;
    entry = Entry{};
    return from;
}

Record LaunchContext::take_coliseum_preparation() { return std::exchange(coliseum_preparation, Record()); }

// The exchange with nullopt matters: an optional that was merely moved from would still count as
// holding a value.
std::optional<MenuReturn> LaunchContext::take_menu_return() { return std::exchange(menu_return, std::nullopt); }

}  // namespace velkstra::game
