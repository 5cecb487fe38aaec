/*
 * Lays three public card fields over the given record, replacing fields of the same name.
 */
#include "game/menu/pilot_profile.hpp"

#include "game/progression/pilot_session.hpp"

namespace velkstra::game::pilot_profile {

Record capture(const Record& record) {
    Record out = record.is_object() ? record : Record::object();
    const Record card = profile_reader::capture().value("public", Record::object());
    const Record defaults = profile_reader::defaults();
    // Each key falls back to its own default when the card lacks it.
    for (const char* key : {"avatar", "level", "badge"})
        out[key] = card.is_object() && card.contains(key) ? card[key] : defaults[key];
    return out;
}

}  // namespace velkstra::game::pilot_profile
