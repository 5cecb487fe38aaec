#include "game/scene/coliseum_inventory_scene.hpp"

#include <cstdio>
#include <memory>

#include "engine/core/scene_tree.hpp"
#include "game/coliseum_view/arena_inventory.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum_view/arena_dress.hpp"
#include "game/coliseum/coliseum_config.hpp"

namespace velkstra::game {

ColiseumInventoryScene::ColiseumInventoryScene() : Node("ColiseumInventory") {
    status_output = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
}

Record ColiseumInventoryScene::measure_floors(Node& host) {
    auto made = std::make_unique<ArenaMatch>();
    // The tool measures the drawn arena: its looks with its colliders.
    made->add(std::make_unique<ArenaDress>(*made));
    ArenaMatch* arena = host.add(std::move(made));
    arena->set_physics_process(false);
    arena->set_process(false);
    Record out = Record::object();
    for (std::string_view floor : coliseum_config::SURFACES) {
        arena->select_surface(std::string(floor));
        const Node* architecture = arena->arena() ? arena->arena()->find_child("ColiseumArchitecture", false) : nullptr;
        out[std::string(floor)] = {{"whole_arena", arena_inventory::measure(arena->arena())},
                                   {"architecture", arena_inventory::measure(architecture)}};
    }
    host.remove_child(arena);  // freed here: nothing steps it
    return out;
}

void ColiseumInventoryScene::enter_tree() { set_process(true); }

void ColiseumInventoryScene::process(double) {
    // The first frame runs the tool (the tree is fully up by then); two more frames, then quit.
    if (frames_++ == 0) {
        report = measure_floors(*this);
        status_output(std::string(PREFIX) + records::to_json(report));
    } else if (frames_ >= 3 && tree()) {
        tree()->quit(0);
    }
}

}  // namespace velkstra::game
