/*
 * Keeps one scene switch per mode id; entering fails on an unknown id, an empty function or a
 * refusing switch.
 */
#include "game/menu/mode_registry.hpp"

namespace velkstra::game {

void ModeRegistry::add(const std::string& mode, SceneSwitch enter) { switches_[mode] = std::move(enter); }

bool ModeRegistry::enter(const std::string& mode) const {
    const auto found = switches_.find(mode);
    return found != switches_.end() && found->second && found->second();
}

}  // namespace velkstra::game
