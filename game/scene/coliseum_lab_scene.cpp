/*
 * Hosts one arena match and, when frames are drawn, the view on top of it, then decides what
 * follows each finished round. Entering the tree sets up the match, adds it, connects its finished
 * signal, adds the view and starts the round unless the setup menu should. The signal leads to
 * on_finished, which leaves the choice to the results panel, continues the series, goes back to
 * the menus or prints the status line and quits. The match and view pointers do not own: the nodes
 * belong to this scene.
 */
#include "game/scene/coliseum_lab_scene.hpp"

#include <cstdio>
#include <memory>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/launch/launch_context.hpp"
#include "game/coliseum_view/arena_view.hpp"
#include "game/coliseum_view/coliseum_hud.hpp"
#include "game/diagnostics/profiler.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

ColiseumLabScene::ColiseumLabScene(RunProfile run) : Node("ColiseumLab"), run_(std::move(run)) {
    status_output = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
}

void ColiseumLabScene::enter_tree() {
    // Entering the tree a second time keeps the existing match instead of building another beside
    // it.
    if (match) return;
    auto made = std::make_unique<ArenaMatch>();
    ArenaSetup setup;
    setup.auto_player = run_.coliseum_auto;
    // Without a positive car count the setup keeps its own default.
    if (run_.cars > 0) setup.count = run_.cars;
    made->set_up(std::move(setup));
    if (tree()) {
        // A launch from the menus waits in the launch context; it is taken even when invalid.
        LaunchContext& context = launch_context(*tree());
        context.take_entry("coliseum");
        made->prepare(context.take_coliseum_preparation());
    }
    match = add(std::move(made));
    match->finished.connect(this, [this](int winner) { on_finished(winner); });
    if (run_.draws()) {
        auto made_view = std::make_unique<ArenaView>(*match);
        made_view->audible = !run_.headless();
        view = add(std::move(made_view));
        view->hud->quit_application = [this] {
            if (tree()) tree()->quit(0);
        };
    }
    // Without a view nobody can use the setup menu; a capture without a script pictures the
    // default round.
    const bool start_now = !view || (!run_.capture_path.empty() && run_.ui_script_path.empty());
    // A match that has already left Idle is not started over.
    if (match->phase() == MatchPhase::Idle && start_now) match->start_match(match->count(), match->selected_model());
    if (match->launched_from_menus() && !view) build_back_button();
    Profiler::attach(*this, "coliseum");
}

void ColiseumLabScene::build_back_button() {
    auto* layer = emplace_child<CanvasLayer>("ColiseumBackLayer", 5);
    auto* corner = layer->emplace_child<MarginContainer>("ColiseumBackCorner");
    corner->set_anchors_and_offsets_preset(LayoutPreset::TopLeft);
    auto back = ui_style::button("RETOUR AU MENU", false);
    back->set_name("ColiseumBack");
    corner->add(std::move(back))->pressed.connect(this, [this] { leave(); });
}

std::string ColiseumLabScene::take_due_capture() {
    // The time must be past 3 s, not equal to it, and once a round has finished no picture is
    // taken any more, even if that round was shorter.
    if (run_.capture_path.empty() || !match || match->menu_open() || rounds_played > 0 ||
        !(match->elapsed() > CAPTURE_SECONDS))
        return {};
    // Clearing the stored path makes the capture happen once; later calls return an empty string.
    std::string path = run_.capture_path;
    run_.capture_path.clear();
    return path;
}

bool ColiseumLabScene::leave() {
    if (!tree() || !match || !match->launched_from_menus()) return false;
    return ok(coliseum_launch::back(*tree(), "modes"));
}

void ColiseumLabScene::on_finished(int winner) {
    ++rounds_played;
    if (match->launched_from_menus() && view) return;  // the results panel continues or leaves
    if (match->launched_from_menus()) {
        // Out of the finishing step: the next round replaces the cars, the way back the scene.
        if (!tree()) return;
        // The deferred calls run after this handler has returned, so the match is not changed or
        // left while it is still emitting its signal.
        if (match->series().has_next())
            tree()->call_deferred(this, [this] { match->continue_series(); });
        else
            tree()->call_deferred(this, [this] { leave(); });
        return;
    }
    // A run that is not headless, or not automatic, stops here: it prints no status line and does
    // not quit.
    if (!run_.headless() || !run_.coliseum_auto) return;
    if (match->series().has_next()) {
        // Deferred out of the finishing step: the next round replaces the cars.
        match->continue_series();
        return;
    }
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2f", match->elapsed());
    // A negative winner is written as "draw", while slot 0 is a real winner.
    status_output("COLISEUM_LAB winner=" + (winner >= 0 ? std::to_string(winner) : std::string("draw")) +
                  " reason=" + match->combat().finish_reason + " rounds=" + std::to_string(rounds_played) +
                  " cars=" + std::to_string(match->count()) + " elapsed=" + elapsed);
    if (tree()) tree()->quit(0);
}

}  // namespace velkstra::game
