// The matches a room's mode round plays on its host and on a guest, built headless as the
// room builds them, for the session tests that drive an authority and a mirror.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/fugitif/fugitif_match.hpp"

namespace velkstra::game::mode_round_sides {

// A six-car arena seeded alike on every phone, its people in `roster` (this phone's order); the
// host's waits behind its menu for the go.
inline ArenaMatch* arena(SceneTree& tree, bool host, const Record& roster) {
    auto made = std::make_unique<ArenaMatch>("RoomArena");
    ArenaSetup setup;
    setup.authoritative = host;
    setup.online = true;
    setup.match_seed = 77;
    setup.online_roster = roster;
    made->set_up(std::move(setup));
    auto* a = static_cast<ArenaMatch*>(tree.set_current_scene_now(std::move(made)));
    EXPECT_TRUE(a->start_match(6, 1));
    a->set_menu_open(host);
    return a;
}

// A room duel waiting for the go; the host drives truck 0, the guest truck 1.
inline FugitifMatch* duel(SceneTree& tree, bool host) {
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    auto made = std::make_unique<FugitifMatch>("RoomFugitif");
    FugitifSetup setup;
    setup.duel = true;
    setup.local_network = true;
    setup.network = true;
    setup.authority = host;
    setup.session_id = "room-7:series:1";
    setup.local_slot = host ? 0 : 1;
    setup.waiting = true;
    made->configure(std::move(setup));
    return static_cast<FugitifMatch*>(root->add_child(std::move(made)));
}

}  // namespace velkstra::game::mode_round_sides
