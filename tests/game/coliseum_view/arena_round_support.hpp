// A rendered Coliseum round for the view's tests: the arena scene and its view under one holder
// node, in a tree driven by the test's own frames (1/60 s each). Every car idles unless the test
// drives slot 0; a test decides who falls with knock_out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum_view/arena_view.hpp"
#include "game/coliseum_view/coliseum_hud.hpp"

namespace velkstra::game::test_arena {

// A six-car series on the earth arena for `pilot`, named `name`, in vehicle 1 painted blue, as
// the menus prepare it.
inline Record series_preparation(const std::string& pilot, int rounds = 1, const std::string& name = "Léa") {
    return {{"schema", 1},
            {"mode", "coliseum"},
            {"count", 6},
            {"surface", "earth"},
            {"rounds", rounds},
            {"difficulty", 1},
            {"profile", {{"profile_id", pilot}, {"name", name}, {"vehicle", 1}, {"paint", "blue"}}},
            {"ledger", Record::object()}};
}

struct Round {
    SceneTree tree;
    Node* holder = nullptr;
    ArenaMatch* scene = nullptr;
    ArenaView* view = nullptr;

    explicit Round(int cars = 8, const Record& preparation = Record(), bool idle_bots = true, std::string locale = "fr") {
        translation::set_locale(locale);
        tree.service<UiRoot>();  // lays the screens out every frame, as a drawn run does
        holder = tree.set_current_scene_now(std::make_unique<Node>("Holder"));
        auto made = std::make_unique<ArenaMatch>();
        ArenaSetup setup;
        setup.count = cars;
        setup.match_seed = 7;
        made->set_up(std::move(setup));
        if (!preparation.is_null()) made->prepare(preparation);
        scene = holder->add(std::move(made));
        // Slot 0 is the view's (it installs its source on entering the tree); the others idle.
        if (idle_bots)
            for (int slot = 1; slot < 32; ++slot)
                scene->set_input_source(slot, std::make_unique<ScriptedInput>([](std::uint64_t) { return SlotInput{}; }));
        auto v = std::make_unique<ArenaView>(*scene);
        v->audible = false;
        v->now = [this] { return clock; };
        view = holder->add(std::move(v));
    }
    ~Round() { translation::set_locale("fr"); }

    double clock = 0.0;
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock += SceneTree::PHYSICS_DELTA;
            tree.iteration(SceneTree::PHYSICS_DELTA);
        }
    }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    ColiseumHud& hud() const { return *view->hud; }
    template <typename T = Label>
    T* find(const std::string& name) const {
        return dynamic_cast<T*>(view->hud->find_child(name, true));
    }
    std::string text(const std::string& name) const {
        const Label* l = find<Label>(name);
        return l ? l->text() : std::string("<missing " + name + ">");
    }
    void knock_out(const std::vector<int>& slots) {
        std::vector<ImpactEvent> events;
        for (int slot : slots) events.push_back(ImpactEvent::environmental(slot, 1000.0, 10.0, "boundary_hit"));
        scene->mirror_combat().apply_events(events);
    }
};

}  // namespace velkstra::game::test_arena
