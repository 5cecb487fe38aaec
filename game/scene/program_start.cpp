#include "game/scene/program_start.hpp"

#include <memory>

#include "game/account/login_choice.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/language/language.hpp"
#include "game/platform/access_controller.hpp"
#include "game/platform/storage_notice.hpp"
#include "game/scene/coliseum_inventory_scene.hpp"
#include "game/scene/coliseum_lab_scene.hpp"
#include "game/scene/fugitif_match_scene.hpp"
#include "game/scene/game_shell.hpp"
#include "game/scene/stand_alone_records.hpp"
#include "game/weekly_local/local_session.hpp"

namespace velkstra::game {

namespace {
std::unique_ptr<GameShell> main_scene(const RunProfile& run) {
    auto scene = std::make_unique<GameShell>();
    scene->run_profile = run;
    GameShell* s = scene.get();
    scene->mode_registry.add("fugitif", [s] {
        if (!s->tree()) return false;
        s->tree()->change_scene(program_start::fugitif_garage_scene(s->run_profile));
        return true;
    });
    return scene;
}
}  // namespace

std::unique_ptr<Node> program_start::fugitif_garage_scene(RunProfile run) {
    auto garage = std::make_unique<TruckGarage>();
    TruckGarage* g = garage.get();
    garage->render_matches = run.draws();
    garage->go_to_main = [g, run] {
        if (g->tree()) open_main(*g->tree(), run);
    };
    return garage;
}

coliseum_launch::SceneSwitch program_start::scene_switch(RunProfile run) {
    run.coliseum_auto = false;
    return [run](SceneTree& tree, std::string_view name) {
        if (name == "coliseum/lab") {
            tree.change_scene(std::make_unique<ColiseumLabScene>(run));
            return Status::Ok;
        }
        if (name == "main") {
            open_main(tree, run);
            return Status::Ok;
        }
        return Status::DoesNotExist;
    };
}

void program_start::add_main_globals(SceneTree& tree, const RunProfile& run) {
    // The diagnostic round is an automatic check that reads and saves nothing of the player's.
    if (run.diagnostic) return;
    // The language comes first: the main scene's texts are translated as they are built.
    if (auto* language = tree.global_as<Language>(Language::NODE_NAME)) {
        if (!language->chosen()) language->open_picker();
    } else {
        tree.add_global(std::make_unique<Language>(true));
    }
    // The age access node: restores the active pilot's age declaration or asks for it once the
    // login screen has stored the player's first choice between guest and Google.
    if (!tree.global(AccessController::NODE_NAME))
        tree.add_global(std::make_unique<AccessController>([] { return login_choice::mode(); }));
    // Where the data folder takes no file, the player plays on, told that nothing is saved.
    if (!tree.global(StorageNotice::NODE_NAME)) tree.add_global(std::make_unique<StorageNotice>());
    // Weekly attempts and their results wait in the outbox from before the first scene until the
    // server takes them, whichever scene runs.
    if (!WeeklyLocal::shared(&tree)) tree.add_global(std::make_unique<WeeklyLocal>());
}

GameShell* program_start::start_main(SceneTree& tree, const RunProfile& run) {
    add_main_globals(tree, run);
    return static_cast<GameShell*>(tree.set_current_scene_now(main_scene(run)));
}

void program_start::open_main(SceneTree& tree, const RunProfile& run) {
    tree.call_deferred([&tree, run] {
        add_main_globals(tree, run);
        tree.change_scene(main_scene(run));
    });
}

Node* program_start::start_stand_alone(SceneTree& tree, const RunProfile& run) {
    stand_alone_records::restore();
    // The playable scenes show their texts in the saved language, as the main scene does, without
    // opening the picker over the round (the Coliseum lab's own switch saves nothing); the
    // inventory diagnostic reads nothing of the player's.
    if (run.scene != "coliseum/diagnostics/inventory") tree.add_global(std::make_unique<Language>(false));
    if (run.scene == "coliseum/lab") return tree.set_current_scene_now(std::make_unique<ColiseumLabScene>(run));
    if (run.scene == "fugitif/match") return tree.set_current_scene_now(std::make_unique<FugitifMatchScene>(run));
    if (run.scene == "fugitif/garage") return tree.set_current_scene_now(fugitif_garage_scene(run));
    return tree.set_current_scene_now(std::make_unique<ColiseumInventoryScene>());
}

}  // namespace velkstra::game
