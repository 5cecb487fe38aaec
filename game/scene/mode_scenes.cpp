/*
 * Supplies the callbacks that replace the tree's current scene with the truck garage, the Coliseum
 * lab or a new main scene, passing the run profile along.
 */
#include "game/scene/mode_scenes.hpp"

#include "engine/core/scene_tree.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/scene/coliseum_lab_scene.hpp"
#include "game/scene/game_shell.hpp"
#include "game/scene/program_start.hpp"

namespace velkstra::game {

std::unique_ptr<Node> mode_scenes::fugitif_garage_scene(RunProfile run) {
    auto garage = std::make_unique<TruckGarage>();
    TruckGarage* g = garage.get();
    garage->render_matches = run.draws();
    // The garage stores this callback itself, so a raw pointer to it suffices.
    garage->go_to_main = [g, run] {
        if (g->tree()) program_start::open_main(*g->tree(), run);
    };
    return garage;
}

void mode_scenes::register_modes(GameShell& scene) {
    GameShell* s = &scene;
    scene.mode_registry.add("fugitif", [s] {
        if (!s->tree()) return false;
        // The profile is read when the mode opens, not at registration.
        s->tree()->change_scene(fugitif_garage_scene(s->run_profile));
        return true;
    });
}

coliseum_launch::SceneSwitch mode_scenes::scene_switch(RunProfile run) {
    // Cleared before the capture, so "main" also gets it off; the caller's own profile is
    // unchanged.
    run.coliseum_auto = false;
    return [run](SceneTree& tree, std::string_view name) {
        if (name == "coliseum/lab") {
            tree.change_scene(std::make_unique<ColiseumLabScene>(run));
            return Status::Ok;
        }
        if (name == "main") {
            program_start::open_main(tree, run);
            // open_main defers its work, so Ok means queued, not yet switched.
            return Status::Ok;
        }
        return Status::DoesNotExist;
    };
}

}  // namespace velkstra::game
