#include "game/scene/mode_scenes.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "game/scene/coliseum_lab_scene.hpp"
#include "game/scene/king_scene.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {
constexpr const char* FUGITIF_ENTRY_META = "qz_fugitif_entry";
constexpr const char* FUGITIF_RETURN_META = "qz_fugitif_return";

std::unique_ptr<KingScene> main_scene(const RunProfile& run, bool dedicated_server) {
    auto scene = std::make_unique<KingScene>();
    scene->run_profile = run;
    scene->dedicated_server = dedicated_server;
    return scene;
}
}  // namespace

FugitifStandinScene::FugitifStandinScene(RunProfile run, bool dedicated_server)
    : Node("FugitifStandin"), run_(std::move(run)), dedicated_server_(dedicated_server) {}

void FugitifStandinScene::enter_tree() {
    if (built_) return;
    built_ = true;
    if (tree()) tree()->root()->remove_meta(FUGITIF_ENTRY_META);
    auto* layer = emplace_child<CanvasLayer>("FugitifLayer", 5);
    auto* screen = layer->emplace_child<ColorRect>("FugitifScreen", ui_style::PAPER);
    screen->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* centre = screen->emplace_child<CenterContainer>("Centre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* column = centre->emplace_child<VBoxContainer>("Column");
    column->separation = 16;
    column->add(ui_style::label("FUGITIF", 54, true));
    column->add(ui_style::label("Le garage camion et la course du Fugitif arrivent bientôt.", 22, false, ui_style::MUTED));
    auto back = ui_style::button("RETOUR AU MENU", true);
    back->set_name("FugitifBack");
    column->add(std::move(back))->pressed.connect(this, [this] { leave(); });
}

void FugitifStandinScene::leave() {
    if (!tree()) return;
    tree()->root()->set_meta(FUGITIF_RETURN_META, Record(true));
    tree()->change_scene(main_scene(run_, dedicated_server_));
}

void mode_scenes::register_modes(KingScene& scene) {
    KingScene* s = &scene;
    scene.mode_registry.add("fugitif", [s] {
        if (!s->tree()) return false;
        s->tree()->change_scene(std::make_unique<FugitifStandinScene>(s->run_profile, s->dedicated_server));
        return true;
    });
}

coliseum_launch::SceneSwitch mode_scenes::scene_switch(RunProfile run, bool dedicated_server) {
    run.coliseum_auto = false;
    return [run, dedicated_server](SceneTree& tree, std::string_view name) {
        if (name == "coliseum/lab") {
            tree.change_scene(std::make_unique<ColiseumLabScene>(run));
            return Status::Ok;
        }
        if (name == "main") {
            tree.change_scene(main_scene(run, dedicated_server));
            return Status::Ok;
        }
        return Status::DoesNotExist;
    };
}

}  // namespace velkstra::game
