/*
 * Builds the start settings of an online round from its options record and keeps no state between
 * calls. Both setups take their difficulty from the same clamp, and the duel also uses the
 * round-chaining test to tell whether its round is the last. Missing options fall back to
 * defaults.
 */
#include "game/online/online_round_setup.hpp"

#include <algorithm>
#include <optional>

#include "game/room/protocol.hpp"

namespace velkstra::game::online_round_setup {

int difficulty(const Record& options) {
    // The clamp works on the 64-bit value before the cast, so a huge number ends at 2 instead of
    // wrapping.
    return static_cast<int>(std::clamp<std::int64_t>(records::get_int(options, "difficulty", 1), 0, 2));
}

bool has_next_round(const Record& options, std::int64_t epoch) {
    // With rounds at 3, epoch 2 has a next round and epoch 3 has none; a missing rounds counts as
    // 1.
    return records::get_int(options, "settings_version", 0) == 1 && epoch < records::get_int(options, "rounds", 1);
}

ArenaSetup coliseum(const Record& options, const std::vector<int>& seat_of_slot) {
    ArenaSetup setup;
    setup.online = true;
    setup.surface = records::get_text(options, "track", "earth");
    setup.bot_difficulty = difficulty(options);
    setup.online_options = options;
    const Record levels = records::get_list(options, "bot_levels");
    // Levels are all or nothing: an early return leaves bot_levels as ArenaSetup made it, with
    // bot_difficulty already set.
    if (levels.size() != seat_of_slot.size()) return setup;
    std::vector<int> taken;
    for (int seat : seat_of_slot) {
        if (seat < 0 || seat >= static_cast<int>(levels.size())) return setup;
        // Levels are looked up by seat but stored by slot: levels 2, 0, 1 with seats 1, 0, 2
        // become 0, 2, 1.
        const std::optional<std::int64_t> level = records::as_integer(levels[static_cast<std::size_t>(seat)]);
        if (!level || *level < 0 || *level > 2) return setup;
        taken.push_back(static_cast<int>(*level));
    }
    setup.bot_levels = std::move(taken);
    return setup;
}

FugitifSetup fugitif(const Record& options, const Record& members, const std::string& session_id, std::int64_t epoch) {
    FugitifSetup setup;
    setup.duel = true;
    setup.network = true;  // the game server credits the pilots, never a match
    setup.seed_value = records::get_int(options, "seed", 0);
    setup.session_id = session_id;
    setup.series_id = session_id;
    setup.round_number = static_cast<int>(epoch);
    setup.last_round = !has_next_round(options, epoch);
    setup.waiting = true;
    if (records::get_int(options, "settings_version", 0) == 1) {
        setup.online_settings = true;
        setup.track_id = static_cast<int>(std::clamp<std::int64_t>(records::get_int(options, "track", 0), 0, 5));
        setup.bot_count = static_cast<int>(records::get_int(options, "bots", 8));
        setup.difficulty = difficulty(options);
    } else {
        setup.track_id = 0;  // the docks
        setup.bot_count = 8;
        setup.difficulty = 1;
    }
    // Members past the second are ignored, and with fewer than two public_cards keeps its default.
    if (members.is_array() && members.size() >= 2) setup.public_cards = Record::array({members[0], members[1]});
    setup.clean_card = [](const Record& card) { return protocol::clean_profile(card); };
    return setup;
}

}  // namespace velkstra::game::online_round_setup
