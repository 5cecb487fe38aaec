// The truck garage over headless matches: what its page says of the pilot and the coming match
// (French and English), the pilots per slot in the stand-alone duel, the series it plays round
// after round with each round recorded once, and its two ways back.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/progression/pilot_session.hpp"
#include "game/fugitif/solo_options.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/launch/launch_context.hpp"
#include "game/progression/profiles.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/cosmetics/sticker_catalog.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/fugitif_view/truck_preview.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/garage/identity.hpp"
#include "game/language/language.hpp"
#include "support/temp_dir.hpp"

#include <fstream>
#include <functional>

namespace velkstra::game {
namespace {

// Sets up one garage page in its own tree and temporary folder. A test creates and selects pilots
// first and opens the garage afterwards, so that the page finds them. The garage pointer is null
// until then, and the tree owns the node. Going back to the main menu is replaced by a counter, so
// the tests can see the request without a menu.
struct Garage {
    test_support::TempDir dir;
    SceneTree tree;
    UiHarness ui{tree};
    TruckGarage* garage = nullptr;
    int went_main = 0;

    // Profile state and locale are global, so both are set anew here. The reset comes before the
    // installation is prepared, so that no pilot from an earlier test is carried over.
    explicit Garage(const char* locale = "fr") {
        translation::set_locale(locale);
        profiles::reset_state();
        profiles::prepare_installation();
    }
    // Some tests switch to English. Going back to French keeps that from reaching the tests that
    // follow.
    ~Garage() { translation::set_locale("fr"); }
    std::string pilot(const std::string& name) {
        const std::string id = profiles::create(name);
        return id;
    }
    // `from_mode_chooser`: the launch context's entry says so.
    void open(bool from_mode_chooser) {
        // The entry must be in the launch context before the garage joins the tree, because the
        // garage reads it while opening and clears it.
        if (from_mode_chooser) launch_context(tree).entry = {"fugitif", EnteredFrom::mode_chooser};
        auto g = std::make_unique<TruckGarage>();
        // Both settings are made before the node is added, so that they hold from its first moment
        // in the tree.
        g->render_matches = false;
        g->go_to_main = [this] { ++went_main; };
        garage = tree.root()->add(std::move(g));
        ui.layout();
    }
    // Runs one physics step and then the layout. Work the garage puts off to the end of a frame is
    // done by then, and the texts and visibilities read afterwards are current.
    void frame() {
        tree.iteration(SceneTree::PHYSICS_DELTA);
        ui.layout();
    }
    // Ends the running round as the match would.
    void end_round(const char* status, const char* reason) {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE(garage->game, nullptr);
        // An interruption goes through abort, which gives the match no result to report. The other
        // endings pass a minimal result: no winner, no draw and an empty list of players.
        if (std::string(status) == "interrupted") garage->game->abort(reason, 0);
        else garage->game->finish(Record{{"status", status}, {"reason", reason}, {"winner_slot", -1}, {"draw", false}, {"players", Record::array()}});
    }
};

TEST(TruckGarage, SummaryOfThePilotAndTheComingMatch) {
    const struct {
        const char* locale;
        const char* settings;
        const char* title;
    } cases[] = {{"fr", "1 camion · 6 poursuivants · EXPERT · 2 min · 3 manches", "GARAGE CAMION"},
                 {"en", "1 truck · 6 pursuers · EXPERT · 2 min · 3 rounds", "TRUCK GARAGE"}};
    for (const auto& c : cases) {
        // Each language gets a new garage and a new profile state, so nothing is carried over from
        // the row before.
        Garage g(c.locale);
        const std::string id = g.pilot("Camille");
        profiles::select(id);
        // The options are saved under the pilot's id before the garage opens, and the summary must
        // read them back: 3 rounds, 6 pursuers, and difficulty 2 shown as EXPERT.
        ASSERT_EQ(solo_options::save(solo_options::clean(Record{{"rounds", 3}, {"bots", 6}, {"difficulty", 2}, {"track", 0}}), id), Status::Ok);
        g.open(true);
        // The entry serves once. Left in place, it would make a later garage believe it too was
        // opened from the mode chooser.
        EXPECT_EQ(launch_context(g.tree).entry.from, EnteredFrom::none) << "the entry is taken";
        EXPECT_TRUE(g.garage->from_mode_chooser);
        EXPECT_EQ(g.ui.text_of("TruckGarageSettings"), c.settings) << c.locale;
        EXPECT_EQ(g.ui.text_of("TruckGarageTitle"), c.title);
        EXPECT_EQ(g.ui.text_of("TruckGarageBadgeName"), "Camille");
        EXPECT_TRUE(g.ui.is_visible("TruckGarageBack"));
        EXPECT_FALSE(g.ui.is_visible("TruckProfilePicker")) << "from the mode chooser: the active pilot, solo";
        EXPECT_FALSE(g.ui.is_visible("TruckGarageVariant"));
    }
}

TEST(TruckGarage, StandAloneGuestAndDuelPilots) {
    Garage g;
    const std::string a = g.pilot("Alix");
    g.pilot("Bao");
    g.open(false);
    EXPECT_FALSE(g.ui.is_visible("TruckGarageBack")) << "stand-alone has no way back";
    // Index 0 is the guest. The pilots follow in the order they were created, so 1 is the first
    // one made above.
    ASSERT_TRUE(g.ui.tap("TruckProfile0"));
    g.frame();
    EXPECT_EQ(g.ui.text_of("TruckGarageBadgeLevel"), "INVITÉ · AUCUNE PROGRESSION");
    // With no saved options to read, the guest gets the defaults: 4 pursuers, normal difficulty
    // and a single round.
    EXPECT_EQ(g.ui.text_of("TruckGarageSettings"), "1 camion · 4 poursuivants · NORMAL · 2 min · 1 manche");

    ASSERT_TRUE(g.ui.tap("TruckVariantDuel"));
    EXPECT_TRUE(g.ui.is_visible("TruckSlot2"));
    // The duel doubles the trucks and the pursuers, and its line names no rounds.
    EXPECT_EQ(g.ui.text_of("TruckGarageSettings"), "2 camions · 8 poursuivants · NORMAL · 2 min");
    // P1 takes Alix, then P2 takes Alix too: P1 becomes a fresh guest.
    g.garage->choose_profile(1);
    EXPECT_EQ(records::get_text(g.garage->selections[0], "profile_id"), a);
    // Choosing the slot decides which pilot the next choice changes, so this tap must come before
    // it.
    ASSERT_TRUE(g.ui.tap("TruckSlot2"));
    g.garage->choose_profile(1);
    EXPECT_EQ(records::get_text(g.garage->selections[1], "profile_id"), a);
    // One pilot cannot drive both trucks. The last choice wins, and the slot that loses its pilot
    // falls back to a guest named after the slot.
    EXPECT_EQ(records::get_text(g.garage->selections[0], "profile_id"), "");
    EXPECT_EQ(records::get_text(records::get_record(g.garage->selections[0], "public"), "name"), "P1");

    ASSERT_TRUE(g.ui.tap("TruckGarageLaunch"));
    ASSERT_NE(g.garage->game, nullptr);
    EXPECT_TRUE(g.garage->game->duel());
    EXPECT_FALSE(g.ui.is_visible("TruckGarageLaunch")) << "the page hides under the match";
    // Called directly because the launch button is hidden by now. Starting another match here
    // would add a further child to the garage.
    g.garage->start_match();
    EXPECT_EQ(g.garage->children().size(), 2u) << "a second launch while a match runs is ignored";
}

TEST(TruckGarage, PlaysTheSeriesRoundAfterRoundThenANewOne) {
    Garage g;
    const std::string id = g.pilot("Camille");
    profiles::select(id);
    solo_options::save(solo_options::clean(Record{{"rounds", 3}}), id);
    g.open(true);
    g.garage->start_match();
    const std::string first_series = g.garage->series.id;
    // The session id joins the series id and the round number, so each round of a series has an id
    // of its own.
    EXPECT_EQ(g.garage->game->session_id(), first_series + ":1");
    for (int round = 1; round <= 3; ++round) {
        ASSERT_NE(g.garage->game, nullptr) << round;
        EXPECT_EQ(g.garage->game->round_number(), round);
        // Only round 3 of 3 may call itself the last.
        EXPECT_EQ(g.garage->game->last_round(), round == 3);
        g.end_round("finished", "elimination");
        // The count is checked before the restart is requested, so the round must be recorded when
        // it ends and not when the next one begins.
        EXPECT_EQ(g.garage->series.results.size(), static_cast<std::size_t>(round)) << "each round recorded once";
        // The request comes from the match that is about to be replaced. The two frames after it
        // leave time for the old match to go and the next to start before the loop reads the
        // pointer again.
        g.garage->game->request_restart();
        g.frame();
        g.frame();
    }
    // The restart after round 3 has nothing left to play in the old series, so it opens another
    // one at round 1 with no results.
    EXPECT_NE(g.garage->series.id, first_series) << "after the last round: a new series";
    EXPECT_EQ(g.garage->series.number, 1);
    EXPECT_EQ(g.garage->series.results.size(), 0u);

    // An interrupted round is not recorded, and the next press starts a new series.
    const std::string second = g.garage->series.id;
    // This is round 1 of a series of three. Had the round counted, the next press would have led
    // to round 2 under the same id.
    g.end_round("interrupted", "left");
    g.garage->game->request_restart();
    g.frame();
    g.frame();
    EXPECT_NE(g.garage->series.id, second);
}

TEST(TruckGarage, LeavingThroughThePauseOrTheResults) {
    Garage g;
    profiles::select(g.pilot("Camille"));
    g.open(true);
    g.garage->start_match();
    // Leaving in the middle of a round returns to the garage page and must not go on to the main
    // menu.
    g.garage->game->request_leave();  // the pause panel's quit
    g.frame();
    EXPECT_EQ(g.garage->game, nullptr);
    EXPECT_TRUE(g.ui.is_visible("TruckGarageLaunch")) << "back on the garage page";
    EXPECT_EQ(g.went_main, 0);

    g.garage->start_match();
    g.end_round("finished", "elimination");
    // Leaving from the results goes past the garage to the main menu. The launch context then
    // tells that menu which page to open.
    g.garage->game->request_result_leave();  // "RETOUR AU MENU"
    g.frame();
    EXPECT_EQ(g.went_main, 1);
    EXPECT_EQ(launch_context(g.tree).menu_return, (MenuReturn{"fugitive", "modes"}));
}

// The first-start language picker over the garage: the back request is the picker's while it is
// open, and the choice rewrites the page at once, not after a round.
TEST(TruckGarage, TheLanguagePickerOverThePageKeepsTheBackAndRewritesThePage) {
    Garage g;
    profiles::select(g.pilot("Camille"));
    // The language node joins the tree before the garage, so the picker can open over the page.
    // The tree owns it, and the pointer here is only for looking at its overlay.
    auto* language = static_cast<Language*>(g.tree.add_global(std::make_unique<Language>(true)));
    g.open(true);
    g.frame();
    ASSERT_NE(language->overlay(), nullptr) << "no language chosen yet: the picker opens";
    EXPECT_EQ(g.ui.text_of("TruckGarageTitle"), "GARAGE CAMION");
    // The request is sent while the picker is open. A garage that answered it as well would raise
    // the counter.
    g.ui.input().notify_back_request();
    g.frame();
    EXPECT_EQ(g.went_main, 0) << "the open picker takes the back request";

    ASSERT_TRUE(g.ui.tap("Language_en"));
    g.frame();
    EXPECT_EQ(g.ui.text_of("TruckGarageTitle"), "TRUCK GARAGE");
    // With the picker gone, the same request reaches the garage. No frame is run before the check,
    // so the answer has to be immediate.
    g.ui.input().notify_back_request();
    EXPECT_EQ(g.went_main, 1);
}

// The result refers into the given record, so it must not outlive it.
const Record& card(const Record& source) { return source["public"]; }

// Finds a sticker that is owned even with an empty ledger, so a pilot who has bought nothing can
// equip it. It returns an empty string if there is none, which the caller has to check.
std::string owned_sticker() {
    for (const StickerDesign& d : sticker_catalog::ITEMS)
        if (store_access::owned(Record::object(), "sticker", d.id)) return std::string(d.id);
    return {};
}

TEST(TruckGarage, ALockedItemIsOnlyPreviewedAndTheRoundPlaysTheEquippedLook) {
    Garage g;
    profiles::select(g.pilot("Alix"));
    g.open(true);
    // The test means something only while this livery has to be bought, so a change in the
    // catalogue stops it here with a clear message.
    ASSERT_FALSE(store_access::owned(Record::object(), "livery", "stripes")) << "the case needs a locked livery";
    ASSERT_TRUE(g.ui.tap("Paint_blue"));
    ASSERT_TRUE(g.ui.tap("TruckCard_livery_stripes"));
    g.frame();  // cards act at the end of the frame
    EXPECT_EQ(g.garage->preview_id, "stripes");
    // The equipped look and the previewed look are kept apart: the selection still says plain
    // while the preview shows stripes.
    EXPECT_EQ(card(g.garage->selections[0])["livery"], "plain") << "nothing is equipped";
    EXPECT_EQ(g.garage->preview->shown["livery"], "stripes") << "the main preview shows the locked item";
    // The preview lays the locked item over the equipped look, so the blue paint chosen before it
    // stays visible.
    EXPECT_EQ(g.garage->preview->shown["paint"], "blue");
    g.ui.layout();
    EXPECT_EQ(g.ui.text_of("TruckGarageStatus"), "Aperçu verrouillé · non équipé");
    EXPECT_TRUE(g.ui.is_visible("TruckClosePreview"));

    ASSERT_TRUE(g.ui.tap("TruckGarageLaunch"));
    ASSERT_NE(g.garage->game, nullptr);
    EXPECT_TRUE(g.garage->preview_id.empty()) << "a launch ends the preview";
    // The look is read from the match's own pilot and not from the garage, which shows what was
    // handed over at launch.
    const Record seat = g.garage->game->pilots().public_pilot(0);
    EXPECT_EQ(seat["paint"], "blue") << "the look chosen in the garage drives";
    EXPECT_EQ(seat["livery"], "plain");
}

// The garage's palette is the shared one, its ownership test on the edited pilot's ledger: an
// owned paint is equipped and named in the caption; a locked one does nothing on this page (no
// store, no locked preview).
TEST(TruckGarage, ThePaletteEquipsOwnedPaintsAndIgnoresLockedOnes) {
    Garage g;
    profiles::select(g.pilot("Alix"));
    g.open(true);
    std::string locked;
    // The search starts after the base paints and stops at the first one that an empty ledger does
    // not own.
    for (int i = car_paint::BASE_COUNT; i < car_paint::COUNT && locked.empty(); ++i)
        if (!store_access::owned(Record::object(), "paint", car_paint::IDS[i])) locked = std::string(car_paint::IDS[i]);
    ASSERT_FALSE(locked.empty()) << "the case needs a locked paint";

    ASSERT_TRUE(g.ui.tap("Paint_blue"));
    g.frame();
    EXPECT_EQ(card(g.garage->selections[0])["paint"], "blue");
    EXPECT_EQ(g.ui.text_of("PaintCaption"), "CARROSSERIE · BLEU");
    // The tick marks the equipped paint in the palette.
    EXPECT_EQ(g.ui.text_of("Paint_blue"), "✓");

    // The tap itself succeeds, because a locked paint can still be pressed. What must not follow
    // is a change of paint, a preview or a new caption.
    ASSERT_TRUE(g.ui.tap("Paint_" + locked));
    g.frame();
    EXPECT_EQ(card(g.garage->selections[0])["paint"], "blue") << "a locked paint equips nothing";
    EXPECT_TRUE(g.garage->preview_id.empty()) << "nor starts a preview";
    EXPECT_EQ(g.ui.text_of("PaintCaption"), "CARROSSERIE · BLEU");
}

// Calls the function on a node before its children. The function must not add or remove children,
// since the loop is still walking the list.
void visit(Node& node, const std::function<void(Node&)>& f) {
    f(node);
    for (const auto& child : node.children()) visit(*child, f);
}

// Every locked livery and sticker card wears the garages' padlock picture; an owned one none.
TEST(TruckGarage, LockedLiveriesAndStickersShowThePadlock) {
    Garage g;
    profiles::select(g.pilot("Alix"));
    g.open(true);
    g.frame();
    int locked = 0, owned = 0;
    for (const char* kind : {"livery", "sticker"}) {
        visit(*g.tree.root(), [&](Node& n) {
            const std::string prefix = std::string("TruckCard_") + kind + "_";
            // The name must begin with the card's prefix and the node must be a button, which
            // leaves out other nodes that share the prefix. Returning here goes on to the next
            // node and does not end the search.
            if (n.name().rfind(prefix, 0) != 0 || !dynamic_cast<Button*>(&n)) return;
            SCOPED_TRACE(n.name());
            const std::string id = n.name().substr(prefix.size());
            auto* lock = dynamic_cast<TextureRect*>(n.find_child("CosmeticLock", false));
            // Owned cards need the picture node as well, only hidden. This ASSERT leaves the
            // lambda for the current node, and the visit goes on.
            ASSERT_NE(lock, nullptr) << "a padlock picture, not a caption";
            EXPECT_NE(lock->texture, nullptr);
            const bool is_owned = store_access::owned(Record::object(), kind, id);
            EXPECT_EQ(lock->is_visible(), !is_owned);
            (is_owned ? owned : locked) += 1;
        });
    }
    // Both kinds of card must have been met, or the visibility check above would have covered only
    // half of the rule.
    EXPECT_GT(locked, 0);
    EXPECT_GT(owned, 0);
}

TEST(TruckGarage, StickerMarkingAndNumberChoicesKeepTheCardConsistent) {
    const std::string sticker = owned_sticker();
    ASSERT_FALSE(sticker.empty());
    struct Step {
        const char* kind;
        Record value;
        const char* marking;
        std::string sticker;
        int number;
    };
    // The steps act on one garage, so each starts from the card the previous one left. Choosing a
    // number keeps the sticker for later, while choosing "none" clears sticker and marking but
    // keeps number 42. An invalid 250 goes back to 1 and is not cut to the highest number allowed.
    const Step steps[] = {
        {"sticker", Record(sticker), "sticker", sticker, 1},
        {"number", Record(42), "number", sticker, 42},
        {"sticker", Record("none"), "none", "none", 42},
        {"marking", Record("sticker"), "sticker", "none", 42},  // kept, and shows no sticker
        {"number", Record(250), "number", "none", 1},           // cleaned
    };
    Garage g;
    g.open(false);
    for (const Step& s : steps) {
        g.garage->choose_cosmetic(s.kind, s.value);
        const Record& c = card(g.garage->selections[0]);
        EXPECT_EQ(c["marking"], s.marking) << s.kind << " " << s.value.dump();
        EXPECT_EQ(c["sticker"], s.sticker) << s.kind << " " << s.value.dump();
        EXPECT_EQ(c["number"], s.number) << s.kind << " " << s.value.dump();
    }
    g.ui.layout();
    // The last marking step set the sticker marking, and the number chosen after it must not close
    // that list.
    EXPECT_TRUE(g.ui.is_visible("TruckChoices_sticker")) << "the sticker marking opened the stickers";
    EXPECT_FALSE(g.ui.is_visible("TruckChoices_livery"));
}

TEST(TruckGarage, APilotChosenAgainComesBackWithItsEditedLook) {
    Garage g;
    g.pilot("Alix");
    g.pilot("Bao");
    g.open(false);
    // Index 0 is the guest, 1 the first pilot created and 2 the second.
    g.garage->choose_profile(1);
    g.garage->choose_cosmetic("paint", Record("green"));
    g.garage->choose_profile(2);
    // The second pilot still has the default orange, so the green was kept for the first pilot
    // alone.
    EXPECT_EQ(card(g.garage->selections[0])["paint"], "orange");
    g.garage->choose_profile(0);
    g.garage->choose_cosmetic("paint", Record("red"));
    g.garage->choose_profile(1);
    // Nothing was saved by a launch in between, so the green comes from the draft the garage keeps
    // for each pilot.
    EXPECT_EQ(card(g.garage->selections[0])["paint"], "green");
    g.garage->choose_profile(0);
    EXPECT_EQ(card(g.garage->selections[0])["paint"], "red") << "the guest's draft too";
}

TEST(TruckGarage, TheNetworkSelectionSavesTheLookAndReadsItBack) {
    Garage g;
    const std::string id = g.pilot("Alix");
    profiles::select(id);
    auto made = std::make_unique<TruckGarage>();
    // The mode and the list of pilots are set before the node joins the tree. In this mode the
    // launch button confirms a truck and hands it over by signal.
    made->network_selection = true;
    made->render_matches = false;
    made->available_pilots = {profile_reader::capture()};
    TruckGarage* garage = g.tree.root()->add(std::move(made));
    g.garage = garage;
    g.ui.layout();
    EXPECT_EQ(g.ui.text_of("TruckGarageLaunch"), "VALIDER CE CAMION  ›");
    // Every emission is collected, so the checks below can tell one signal from none or from two.
    std::vector<Record> selected;
    int cancelled = 0;
    garage->network_selected.connect(garage, [&](const Record& source) { selected.push_back(source); });
    garage->network_cancelled.connect(garage, [&] { ++cancelled; });

    garage->choose_cosmetic("paint", Record("green"));
    // Choosing a number also moves the marking to "number", which is why the marking is checked
    // after the save.
    garage->choose_cosmetic("number", Record(42));
    // Confirming saves the look first and sends the signal only if that worked.
    garage->start_match();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(garage->game, nullptr) << "it launches nothing";
    // The pilot is read anew from the profile store, so the look must really have been written and
    // not just held by the garage.
    const Record back = profile_reader::capture(id);
    EXPECT_EQ(card(back)["paint"], "green");
    EXPECT_EQ(card(back)["number"], 42);
    EXPECT_EQ(card(back)["marking"], "number");
    EXPECT_EQ(card(back)["name"], "Alix") << "the pilot's other sections stay";

    // A pilot file that can no longer be read is never replaced by one holding only the look.
    const std::filesystem::path file = g.dir / profiles::profile_path(id);
    // The backup beside the pilot file is spoiled as well, so the reader has no good copy to fall
    // back on.
    std::ofstream(file, std::ios::trunc) << "[driver\nname=";
    std::ofstream(std::filesystem::path(file.string() + ".bak"), std::ios::trunc) << "garbage {";
    garage->choose_cosmetic("paint", Record("red"));
    garage->start_match();
    EXPECT_EQ(selected.size(), 1u) << "no signal for a failed save";
    g.ui.layout();
    EXPECT_EQ(g.ui.text_of("TruckGarageStatus"), "Enregistrement impossible. Réessaie.");
    // The file is read as raw bytes and must hold exactly the broken text written above. Anything
    // else would mean that the failed save had touched it.
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[driver\nname=");

    // A source whose id names no listed pilot (or climbs out of the folder) writes nothing.
    for (const char* unsafe : {"../pilot_x", "not_listed"}) {
        // The id is put straight into the selection, which bypasses the list on the page and
        // leaves the check to the save itself.
        garage->selections[0]["profile_id"] = unsafe;
        garage->start_match();
        EXPECT_EQ(selected.size(), 1u) << unsafe;
    }

    // Going back in this mode reports a cancellation to the listener, once.
    garage->back_to_modes();
    EXPECT_EQ(cancelled, 1);
}

}  // namespace
}  // namespace velkstra::game

namespace velkstra::game {
namespace {

// The garage answers the back request itself, so while it is shown the system's back must not
// close the game; leaving restores whatever the setting was before it, on or off.
TEST(TruckGarage, TurnsQuitOnBackOffWhileShownAndRestoresIt) {
    // Both starting values are tried, because a garage that always set the option to true on
    // leaving would pass with true alone.
    for (const bool before : {true, false}) {
        Garage g;
        // The value is set before the garage opens, since that is when it is remembered.
        g.ui.input().quit_on_go_back = before;
        g.open(false);
        EXPECT_FALSE(g.ui.input().quit_on_go_back);
        // Taking the node out of the tree is what gives the old value back.
        g.tree.root()->remove_child(g.garage);
        EXPECT_EQ(g.ui.input().quit_on_go_back, before);
    }
}

// Compares the pixels and not the pointers, as two textures of the same avatar may be separate
// objects. A missing texture equals only another missing one, and the sizes are compared before
// the pixels.
bool same_picture(const TextureRef& a, const TextureRef& b) {
    if (!a || !b) return a == b;
    return a->width() == b->width() && a->height() == b->height() && a->image().pixels() == b->image().pixels();
}

// The header's badge shows the edited pilot's avatar beside the name: the pilot's own, the
// helmet for a guest.
TEST(TruckGarage, TheBadgeShowsTheEditedPilotsAvatar) {
    Garage g;
    const std::string id = g.pilot("Camille");
    profiles::select(id);
    g.open(false);
    auto* avatar = g.ui.find_as<TextureRect>("TruckGarageBadgeAvatar");
    ASSERT_NE(avatar, nullptr);
    EXPECT_TRUE(g.ui.is_visible("TruckGarageBadgeAvatar"));
    // A pilot with no avatar recorded falls back to the helmet, so the expected picture always has
    // a name to look up.
    const std::string own = records::get_text(records::get_record(g.garage->selections[0], "public"), "avatar", "helmet");
    EXPECT_TRUE(same_picture(avatar->texture, identity::texture(own)));
    // Index 0 is the guest. The badge must change at once, as no frame is run before the check.
    g.garage->choose_profile(0);
    EXPECT_TRUE(same_picture(avatar->texture, identity::texture("helmet")));
    EXPECT_EQ(g.ui.text_of("TruckGarageBadgeLevel"), "INVITÉ · AUCUNE PROGRESSION");
}

// The showcase tells how to turn the truck and squares it again on "Recentrer"; the cosmetic tabs
// carry the garage's names, in French and in English.
TEST(TruckGarage, TheShowcaseRecentresAndTheTabsReadAsTheGarages) {
    const struct {
        const char* locale;
        const char* hint;
        const char* recentre;
        const char* paints;
    } cases[] = {{"fr", "Glisse pour tourner et incliner", "Recentrer", "PEINTURES"}, {"en", "Drag to turn and tilt", "Recentre", "PAINTS"}};
    for (const auto& c : cases) {
        Garage g(c.locale);
        profiles::select(g.pilot("Camille"));
        g.open(false);
        EXPECT_TRUE(g.ui.is_visible("TruckRotateHint")) << c.locale;
        EXPECT_EQ(g.ui.text_of("TruckRotateHint"), c.hint);
        EXPECT_EQ(g.ui.text_of("TruckRecenter"), c.recentre);
        EXPECT_EQ(g.ui.text_of("TruckTabLivery"), c.paints);
        EXPECT_EQ(g.ui.text_of("TruckTabSticker"), "STICKERS");
        TruckPreview& preview = *g.garage->preview;
        // 160 pixels are a quarter of a turn, and 80 tilt the truck as well, so both angles have
        // something to lose.
        preview.drag(160, 80);
        // Were either angle still zero here, the checks after the tap would pass without the
        // button doing anything.
        ASSERT_NE(preview.turn, 0.0);
        ASSERT_NE(preview.tilt_angle, 0.0);
        ASSERT_TRUE(g.ui.tap("TruckRecenter")) << c.locale;
        g.frame();
        EXPECT_EQ(preview.turn, 0.0) << c.locale;
        EXPECT_EQ(preview.tilt_angle, 0.0) << c.locale;
    }
}

}  // namespace
}  // namespace velkstra::game
