/*
 * Keeps a guest's arena in step with the host's records. With a form set, restore and apply_result
 * hand it the snapshot untouched, in the host's slot order; without one, local_order rewrites the
 * snapshot through the mapping and the arena restores that. The instance methods that touch the
 * arena fetch it from its handle each time and do nothing once the handle gives null.
 */
#include "game/session/coliseum_mirror.hpp"

#include <utility>

#include "game/coliseum/arena_match.hpp"

namespace velkstra::game {

ColiseumMirror::ColiseumMirror(MatchTransport& link, ModeRound described, ArenaMatch& match, std::vector<int> order,
                               std::unique_ptr<InputSource> local)
    : ModeMirror(link, std::move(described), std::move(local)), mapping(std::move(order)), arena_(&match) {}

ArenaMatch* ColiseumMirror::arena() const { return arena_.get(); }

void ColiseumMirror::start_racing() {
    if (ArenaMatch* match = arena()) match->set_menu_open(false);
}

bool ColiseumMirror::restore(const Record& state) {
    ArenaMatch* match = arena();
    if (!match) return false;
    if (form) return form->take(*match, state, clock ? clock() : 0.0);
    return match->restore(local_order(mapping, state)).ok();
}

void ColiseumMirror::follow(double delta) {
    ArenaMatch* match = arena();
    if (match && form) form->follow(*match, delta, clock ? clock() : 0.0);
}

// The host's final state, then the round closed on this phone too.
void ColiseumMirror::apply_result(const Record& packet) {
    ArenaMatch* match = arena();
    if (!match) return;
    if (form) form->take_last(*match, packet["snapshot"], clock ? clock() : 0.0);
    else (void)match->restore(local_order(mapping, packet["snapshot"]));
    // The final snapshot goes in first; close then runs instead of mark_finished, not in addition
    // to it.
    if (close) close(packet);
    else match->mark_finished();
}

Record ColiseumMirror::local_order(const std::vector<int>& mapping, const Record& host_record) {
    if (!host_record.is_object() || !host_record.contains("cars") || !host_record["cars"].is_array()) return host_record;
    const Record& cars = host_record["cars"];
    if (cars.size() != mapping.size()) return host_record;  // the restore refuses it whole
    // The mapping goes from arena slot to host slot, so slot numbers inside the record need its
    // inverse. With mapping {2, 0, 1} the inverse is {1, 2, 0}: the host's winner 2 becomes 0, and
    // arena slot 0 takes the host's cars[2].
    std::vector<int> inverse(mapping.size(), -1);
    for (std::size_t a = 0; a < mapping.size(); ++a) {
        const int host_slot = mapping[a];
        if (host_slot < 0 || static_cast<std::size_t>(host_slot) >= mapping.size()) return host_record;
        inverse[static_cast<std::size_t>(host_slot)] = static_cast<int>(a);
    }
    // A value that is not a slot number in range, such as a negative winner, passes through
    // unchanged.
    const auto local = [&](const Record& slot) -> Record {
        if (!slot.is_number_integer()) return slot;
        const auto s = slot.get<std::int64_t>();
        return s >= 0 && s < static_cast<std::int64_t>(inverse.size()) ? Record(inverse[static_cast<std::size_t>(s)]) : slot;
    };
    Record out = host_record;
    // Reads from the host's record rather than from out, where an earlier pass may already have
    // overwritten the car needed.
    for (std::size_t a = 0; a < mapping.size(); ++a) out["cars"][a] = cars[static_cast<std::size_t>(mapping[a])];
    if (out.contains("combat") && out["combat"].is_object()) {
        Record& combat = out["combat"];
        if (combat.contains("winner")) combat["winner"] = local(combat["winner"]);
        if (combat.contains("eliminated") && combat["eliminated"].is_array())
            for (auto& e : combat["eliminated"]) e = local(e);
    }
    return out;
}

}  // namespace velkstra::game
