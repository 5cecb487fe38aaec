/*
 * Keeps one factory per mode name in a process-wide table that install() fills and attach() reads.
 */
#include "game/session/mode_round_views.hpp"

#include <map>
#include <utility>

namespace velkstra::game::mode_round_views {

namespace {

// Built on first use, so install() works even from another file's static initialisers.
std::map<std::string, Factory>& factories() {
    static std::map<std::string, Factory> installed;
    return installed;
}

}  // namespace

void install(const std::string& mode, Factory factory) { factories()[mode] = std::move(factory); }

std::unique_ptr<ModeRoundView> attach(const std::string& mode, MatchCore& match, const ModeRoundHooks& hooks) {
    const auto it = factories().find(mode);
    if (it == factories().end() || !it->second) return nullptr;
    return it->second(match, hooks);
}

}  // namespace velkstra::game::mode_round_views
