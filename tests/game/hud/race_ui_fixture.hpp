// A King race screen without a round engine: a scene tree with the UI harness, a full-screen HUD
// root, the player input over a fake scene whose phase, countdown and menu the test sets, and a
// fresh user data directory with one selected pilot (the joystick and feedback read its file).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/style/hud_theme.hpp"
#include "game/progression/profiles.hpp"
#include "game/touch/player_input.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::test_support {
using namespace velkstra::game;

// Selects a new pilot in the current user data directory; its file name.
inline std::string select_new_pilot(const std::string& name = "Testeur") {
    profiles::reset_state();
    profiles::prepare_installation();
    const std::string id = profiles::create(name);
    profiles::select(id);
    return profiles::profile_path();
}

struct FakeRace : game::PlayerInputHost {
    bool menu = false;
    double countdown_left = 0.0;
    MatchPhase match_phase = MatchPhase::Racing;
    bool started = true;
    bool requesting = false;
    bool garage = true;
    bool pause_showing = false;
    bool garage_back = false;
    bool name_focused = false;
    int pauses = 0, resumes = 0, ends = 0, stops = 0, taps_cleared = 0, name_released = 0;

    bool menu_open() const override { return menu; }
    double countdown() const override { return countdown_left; }
    MatchPhase phase() const override { return match_phase; }
    bool session_started() const override { return started; }
    void pause_game() override { ++pauses; }
    void resume_game() override { ++resumes; }
    void clear_boost_taps() override { ++taps_cleared; }
    bool recorder_requesting() const override { return requesting; }
    void recorder_stop_now() override { ++stops; }
    bool garage_exists() const override { return garage; }
    bool pause_panel_showing() const override { return pause_showing; }
    bool garage_name_field_focused() const override { return name_focused; }
    void release_garage_name_field() override { ++name_released; }
    bool garage_go_back() override { return garage_back; }
    void end_program() override { ++ends; }
};

struct RaceScreen {
    TempDir dir;
    std::string pilot_file = select_new_pilot();
    SceneTree tree;
    UiHarness ui;
    Control* game_ui = nullptr;
    FakeRace race;
    std::unique_ptr<game::PlayerInput> input;

    explicit RaceScreen(Vector2 size = {1280, 720}) : ui(tree, size) {
        game::hud_theme::set_locale("fr");
        game_ui = tree.root()->emplace_child<Control>("GameUI");
        game_ui->set_anchors_preset(LayoutPreset::FullRect);
        game_ui->mouse_filter = MouseFilter::Ignore;
        input = std::make_unique<game::PlayerInput>(race, ui.input());
        // The scene sees every event first, as the main scene's input handler does.
        ui.input().input.connect([this](InputEvent& e) { input->handle_input(e); });
    }
    ~RaceScreen() { game::hud_theme::set_locale("fr"); }
};

}  // namespace velkstra::test_support
