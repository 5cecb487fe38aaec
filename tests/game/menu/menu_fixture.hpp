// A garage menu on its own in a scene tree, with a data directory of its own, a main-scene
// stand-in that records what the menu asks of it, and a harness to tap through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/menu_host.hpp"
#include "game/menu/mode_registry.hpp"
#include "game/progression/profiles.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::test_support {

struct RecordingHost : game::MenuHost {
    Record profile = Record::object();
    game::ModeRegistry registry;
    std::vector<std::string> entered;
    Record& profile_record() override { return profile; }
    const game::ModeRegistry* modes() const override { return &registry; }
    RecordingHost() {
        // The Coliseum goes through its own launch and scene switch, not the registry.
        registry.add("fugitif", [this] {
            entered.push_back("fugitif");
            return true;
        });
    }
};

struct MenuFixture {
    TempDir data;
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    RecordingHost host;
    game::GarageMenu* garage = nullptr;
    std::vector<std::string> multiplayer;
    std::vector<Record> starts;

    // `pilot`: make a pilot first, so the menu's writes have a file to go to.
    explicit MenuFixture(bool pilot = true) {
        game::profiles::reset_state();
        game::profiles::prepare_installation();
        if (pilot) game::profiles::select(game::profiles::create_default());
        auto* layer = tree.root();
        garage = layer->add(std::make_unique<game::GarageMenu>(&host));
        garage->multiplayer_requested.connect([this](std::string m) { multiplayer.push_back(m); });
        garage->start_requested.connect([this](Record r) { starts.push_back(r); });
        garage->open(Record{{"name", "Testeur"}}, false);
        ui.frame();
    }
    ~MenuFixture() { game::profiles::reset_state(); }

    std::string pilot_file() const { return game::profiles::profile_path(game::profiles::active()); }
};

}  // namespace velkstra::test_support
