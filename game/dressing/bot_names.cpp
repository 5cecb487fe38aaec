/*
 * Picks bot names by shuffling a fixed list with the seed and skipping those whose key is already
 * taken, then falls back to numbers. It also keeps a cached set of this device's pilot keys, which
 * a caller may pass in as names to avoid.
 */
#include "game/dressing/bot_names.hpp"

#include "engine/core/hash.hpp"
#include "engine/core/random.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game::bot_names {

const std::array<std::string_view, 40> NAMES = {
    "Alex", "Nina", "Turbo", "Milo", "Jade", "Rocket", "Luna", "Max", "Nox", "Sacha",
    "Roxy", "Kai", "Tess", "Flash", "Noé", "Léo", "Zack", "Nova", "Charlie", "Eden",
    "Axel", "Lola", "Sam", "Skye", "Enzo", "Maya", "Tao", "Ruby", "Ace", "Zoé",
    "Finn", "Remy", "Pixel", "Lou", "Sonic", "Rico", "Blue", "Lex", "Vega", "Alix"};

std::vector<std::string> roster(std::string_view seed, int count, const std::vector<std::string>& humans,
                                const std::set<std::string>& avoid_keys) {
    // Holds keys, not display names; take adds each accepted name, so the list has no duplicates.
    std::set<std::string> used = avoid_keys;
    for (const std::string& h : humans) used.insert(profiles::name_key(h));
    std::vector<std::string_view> order(NAMES.begin(), NAMES.end());
    RandomGenerator rng(hash::string_hash(seed));
    rng.shuffle(order);
    std::vector<std::string> out;
    if (count <= 0) return out;
    const auto take = [&](const std::string& name) {
        const std::string key = profiles::name_key(name);
        if (used.contains(key)) return;
        used.insert(key);
        out.push_back(name);
    };
    for (const std::string_view entry : order) {
        if (static_cast<int>(out.size()) >= count) break;
        take(std::string(PREFIX) + std::string(entry));
    }
    // Numbers fill what the list could not: with nothing avoided, a count of 42 gives the 40
    // names, then "[BOT] 1" and "[BOT] 2". A number already taken is skipped, and the loop ends
    // because only finitely many keys are taken.
    for (int serial = 1; static_cast<int>(out.size()) < count; ++serial) take(std::string(PREFIX) + std::to_string(serial));
    return out;
}

// Returns a reference to one shared set, which a later call may clear and refill; copy it to keep
// a fixed view.
const std::set<std::string>& local_pilots() {
    static std::set<std::string> keys;
    // Starts at the largest value so that the first call finds a different revision and fills the
    // set.
    static std::uint64_t built_at = ~std::uint64_t{0};
    const std::uint64_t revision = profiles::name_revision();
    if (revision != built_at) {
        keys.clear();
        for (const std::string& id : profiles::ids()) keys.insert(profiles::name_key(profiles::title(id)));
        built_at = revision;
    }
    return keys;
}

}  // namespace velkstra::game::bot_names
