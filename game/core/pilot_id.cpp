/*
 * Draws pilot ids and checks them before they become part of a file name.
 */
#include "game/core/pilot_id.hpp"

#include "engine/core/random.hpp"
#include "game/core/text.hpp"

namespace velkstra::game::pilot_id {

bool valid(std::string_view id) { return id == LEGACY || id == PENDING || text::is_lower_hex(id, 16); }

bool names_pilot(std::string_view id) { return valid(id) && id != PENDING; }

std::string draw() { return random::secure_hex(8); }

std::string file_name(std::string_view prefix, std::string_view id, std::string_view suffix) {
    // `valid` accepts pending, so that id yields a name too; only malformed ids give an empty one.
    if (!valid(id)) return {};
    std::string out(prefix);
    out += id;
    out += suffix;
    return out;
}

}  // namespace velkstra::game::pilot_id
