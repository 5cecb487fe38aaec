// The trucks of a test's Fugitif round on the scene's autopilot, each in its own lane in a duel:
// truck slots [0, trucks) get an autopilot source.
#pragma once

#include <memory>

#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/truck_input.hpp"
#include "game/scene/fugitif_match_scene.hpp"

namespace velkstra::game {

inline void autopilot_trucks(FugitifMatch& match, int trucks = 2) {
    FugitifMatch* m = &match;
    for (int slot = 0; slot < trucks; ++slot)
        match.set_input_source(slot, std::make_unique<TruckDriver>([m, slot] {
            return FugitifMatchScene::autopilot(*m->rigs()[static_cast<std::size_t>(slot)], *m->circuit(),
                                                m->duel() ? (slot == 0 ? -5.0 : 5.0) : 0.0);
        }));
}

// Every truck on constant pedals.
inline void steady_trucks(FugitifMatch& match, DriveInput command, int trucks = 2) {
    for (int slot = 0; slot < trucks; ++slot)
        match.set_input_source(slot, std::make_unique<TruckDriver>([command] { return command; }));
}

}  // namespace velkstra::game
