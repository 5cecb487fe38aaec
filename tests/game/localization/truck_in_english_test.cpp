// The Fugitif screens walked in English: the truck garage with its cosmetics tabs, a locked
// item's preview, the duel's seats and the network selection; then a round with its HUD through
// the countdown, the head start and the pursuit, the pause, the round's end and the results.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif_view/fugitif_presentation.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/launch/launch_context.hpp"
#include "game/progression/profiles.hpp"
#include "support/temp_dir.hpp"
#include "english_screens_support.hpp"

namespace velkstra::game {
namespace {

// Fixture for the truck garage. `ui` is built on `tree` and must stay declared after it; `garage`
// is borrowed from the tree and null until open() runs.
struct EnglishTruckGarage {
    test_support::TempDir dir;
    const test_support::EnglishLocale english;
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    test_support::EnglishWords words;
    TruckGarage* garage = nullptr;

    // Prepares the profiles but creates no pilot: each test decides whether one exists and whether
    // it is selected.
    EnglishTruckGarage() {
        words.install_english();
        profiles::reset_state();
        profiles::prepare_installation();
        words.add_names("Camille");
    }
    // `from_mode_chooser`: entered from the mode chooser; else the stand-alone garage with its duel.
    void open(bool network_selection, bool from_mode_chooser = true) {
        // The entry is recorded before the garage is built and added, so the garage finds it in
        // place when it joins the tree.
        if (from_mode_chooser) launch_context(tree).entry = {"fugitif", EnteredFrom::mode_chooser};
        auto g = std::make_unique<TruckGarage>();
        // These fields are set while the garage is still outside the tree. The empty `go_to_main`
        // gives the way back to the menu something to call that changes nothing.
        g->render_matches = false;
        g->network_selection = network_selection;
        g->go_to_main = [] {};
        garage = tree.root()->add(std::move(g));
        ui.layout();
    }
    // One physics step, then a layout, so that the next tap or check works on the widgets' current
    // places.
    void frame() {
        tree.iteration(SceneTree::PHYSICS_DELTA);
        ui.layout();
    }
    void check(const std::string& stop) {
        ui.layout();
        words.check(tree.root(), stop);
    }
};

TEST(ScreensInEnglish, TruckGarage) {
    EnglishTruckGarage g;
    profiles::select(profiles::create("Camille"));
    g.open(false);
    g.check("garage");
    ASSERT_TRUE(g.ui.tap("Paint_blue"));
    g.frame();
    EXPECT_EQ(g.ui.text_of("PaintCaption"), "BODYWORK · Blue") << "the palette's caption in English";
    ASSERT_TRUE(g.ui.tap("TruckTabSticker"));
    g.frame();
    g.check("sticker tab");
    ASSERT_TRUE(g.ui.tap("TruckTabLivery"));
    g.frame();
    // The stripes are an item this new pilot does not own, so the tap opens a preview; its close
    // button is the sign that it did.
    ASSERT_TRUE(g.ui.tap("TruckCard_livery_stripes"));
    g.frame();
    ASSERT_TRUE(g.ui.is_visible("TruckClosePreview"));
    g.check("locked preview");
    ASSERT_TRUE(g.ui.tap("TruckClosePreview"));
    g.frame();
    g.check("preview closed");
}

TEST(ScreensInEnglish, StandAloneTruckGarageAndItsDuel) {
    EnglishTruckGarage g;
    // Created but not selected, unlike in the test above: the garage opens for a guest while the
    // picker still has a pilot to offer.
    profiles::create("Camille");
    g.open(false, false);
    g.check("stand-alone, guest");
    ASSERT_TRUE(g.ui.tap("TruckProfile0"));
    g.frame();
    g.check("pilot picker");
    ASSERT_TRUE(g.ui.tap("TruckVariantDuel"));
    g.frame();
    g.check("duel seats");
    ASSERT_TRUE(g.ui.tap("TruckSlot2"));
    g.frame();
    g.check("second seat");
}

TEST(ScreensInEnglish, TruckGarageAsTheNetworkSelection) {
    EnglishTruckGarage g;
    // No pilot is created here, so the selection is read as a guest sees it.
    g.open(true);
    g.check("network selection, guest");
}

TEST(ScreensInEnglish, FugitifRound) {
    // All objects are made inside the loop, so the duel starts with a fresh tree and its own text
    // count.
    for (const bool duel : {false, true}) {
        SCOPED_TRACE(duel ? "duel" : "solo");
        test_support::TempDir dir;
        const test_support::EnglishLocale english;
        SceneTree tree;
        UiHarness ui{tree, {1280, 720}};
        test_support::EnglishWords words;
        words.install_english();
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.duel = duel;
        setup.session_id = "english-round";
        // The setup is moved into the match before the match joins the tree, so no frame runs on
        // an unconfigured round.
        made->configure(std::move(setup));
        FugitifMatch* match = tree.root()->add(std::move(made));
        // The view keeps to the match it is given and is then added as its child, so the match
        // owns it.
        auto view = std::make_unique<FugitifPresentation>(*match);
        view->uses_pilot_file = false;
        match->add(std::move(view));
        // Turns seconds into whole frames, the 0.5 rounding to the nearest: 3.5 s gives 210
        // frames. A single layout follows the last frame.
        auto run = [&](double seconds) {
            for (int i = 0, n = static_cast<int>(seconds * 60.0 + 0.5); i < n; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
            ui.layout();
        };
        run(1.0);
        words.check(tree.root(), "countdown");
        // The stops add up: the countdown is read at 1.0 s and the start signal at 4.5 s, 270
        // frames in. Changing one wait moves every later stop.
        run(3.5);
        words.check(tree.root(), "start signal");
        ui.key(Key::Escape);
        // Only a layout runs between the key and the check, so the pause panel has to appear
        // without a frame.
        ui.layout();
        ASSERT_TRUE(ui.is_visible("PausePanel"));
        words.check(tree.root(), "pause");
        ASSERT_TRUE(ui.tap("Resume"));
        run(3.0);
        words.check(tree.root(), "head start");
        run(10.0);
        words.check(tree.root(), "pursuit");
        // The round may have ended by itself during the pursuit, in which case its own result is
        // kept. Otherwise it is finished here, with slot 1 as winner in the duel and -1 in solo.
        if (match->result().empty())
            match->finish(Record{{"status", "finished"}, {"reason", "elimination"}, {"winner_slot", duel ? 1 : -1}, {"draw", false},
                                 {"players", Record::array({Record{{"slot", 0}, {"distance_m", 812.4}, {"survival_seconds", 64.2}, {"alive", false}}})}});
        // Six frames are enough to show the announcement; the five seconds after it let the
        // results take its place.
        run(0.1);
        words.check(tree.root(), "round-end announcement");
        run(5.0);
        ASSERT_TRUE(ui.is_visible("FugitifResults"));
        words.check(tree.root(), "results");
        EXPECT_GT(words.texts_seen, 20u);
    }
}

}  // namespace
}  // namespace velkstra::game
