// The round-end announcement: the summaries of each mode, and the announcement's timing, skips,
// once-per-id rule, background completion and restored opacities.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/results/round_end_data.hpp"
#include "game/results/round_end_transition.hpp"
#include "game/round/match_state.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The three seats carry different fields on purpose: seat 0 has a name and an avatar, seat 1 is a
// named bot, and seat 2 has no name at all, which is how the "two winners" case gets "Pilote" for
// it.
const Record PILOTS = Record::array({Record{{"name", "Alix"}, {"avatar", "helmet"}}, Record{{"name", "Rita"}, {"bot", true}},
                                     Record{{"bot", true}}});

// Gives the history one entry per round played, so its size equals round_number and the last entry
// belongs to the current round. The target of 3 wins comes back as the summary's "total".
MatchState king_match(std::vector<int> winners, const char* reason, int round = 1) {
    MatchState m;
    m.round_number = round;
    m.target_wins = 3;
    m.round_winners = std::move(winners);
    m.history = Record::array();
    for (int r = 0; r < round; ++r) m.history.push_back({{"reason", reason}, {"scores", Record::array()}});
    return m;
}

// A scene holding what the announcement works on: a HUD, a results screen above it and the
// transition itself. Members initialise in declaration order, so the tree must come first, then
// the harness that takes it, and hud_layer before hud. The nodes hang from the tree's root and the
// struct keeps plain pointers to them, so a test that frees one must stop using its pointer.
// run_to advances in whole frames and also stops when the announcement ends, so a time past the
// end is a way to let it finish.
struct Announcement {
    SceneTree tree;
    UiHarness ui{tree, {1536, 698}};
    CanvasLayer* hud_layer = tree.root()->emplace_child<CanvasLayer>("Hud", 1);
    Control* hud = hud_layer->emplace_child<Control>("GameUI");
    Control* results = tree.root()->emplace_child<CanvasLayer>("Screens", 10)->emplace_child<Control>("Results");
    RoundEndTransition* transition = tree.root()->emplace_child<RoundEndTransition>();
    Announcement() {
        hud->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        results->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        // An alpha other than 1 lets the tests tell a restored colour from one merely reset to
        // opaque white.
        hud->modulate = Color(1, 1, 1, 0.9f);
        ui.layout();
    }
    // Only the id varies, so two plays that differ in outcome differ because of the id or the
    // transition's state, not the texts.
    Record summary(const char* id) { return Record{{"id", id}, {"mode", "COLISEUM"}, {"number", 2}, {"total", 3}, {"title", "VICTOIRE !"}}; }
    // Passes on the transition's answer: true when an announcement starts, false when it is
    // refused. With the default id, a second call on the same fixture is refused.
    bool play(const char* id = "m:1") { return transition->play(summary(id), hud, results); }
    // Frames until the announcement has run `seconds`.
    void run_to(double seconds) {
        while (transition->running() && transition->elapsed() + 1e-9 < seconds) ui.frame(1.0 / 60.0);
    }
};

}  // namespace

// Each case varies the winners and the reason, then checks every text drawn from them. The
// constant fields follow from the shared facts: round 1 of match "abc" gives the id "abc:1".
TEST(RoundEndData, KingSummaries) {
    struct Case {
        const char* what;
        MatchState match;
        const char* title;
        const char* names;
        const char* subtitle;
        const char* reason;
        // True when the summary should carry a pilot record, which needs exactly one winner: the
        // cases with no winner and with two both expect it empty.
        bool pilot;
    };
    const Case cases[] = {
        {"a hold won by the local pilot", king_match({0}, "hold"), "VICTOIRE !", "Alix", "remporte la manche",
         "Maintien validé · 5 secondes", true},
        {"a bot wins after overtime", king_match({1}, "overtime_fall"), "MANCHE TERMINÉE", "Rita", "remporte la manche",
         "Prolongation terminée · remorque libérée", true},
        {"a time-out without winner", king_match({}, "timeout"), "TEMPS ÉCOULÉ", "", "Aucun vainqueur cette manche", "Temps écoulé", false},
        {"two winners", king_match({0, 2}, "overtime_timeout"), "VICTOIRE PARTAGÉE", "Alix · Pilote", "remportent la manche",
         "Temps de prolongation écoulé", false},
        {"a seat padded from the driver names", king_match({3}, "hold"), "MANCHE TERMINÉE", "Oskar", "remporte la manche",
         "Maintien validé · 5 secondes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        round_end_data::KingFacts facts;
        // The facts take the address of the match, so it has to outlive the call; here it lives in
        // the cases array.
        facts.match = &c.match;
        facts.pilot_roster = PILOTS;
        // Names come from the roster first. Seat 3 is past its three entries, so it takes
        // driver_names[3], "Oskar", while seat 2 is in the roster without a name and becomes
        // "Pilote", not "Nadia".
        facts.driver_names = {"Alix", "Rita", "Nadia", "Oskar"};
        facts.progression_match_id = "abc";
        const Record s = round_end_data::king(facts);
        EXPECT_EQ(s["mode"], "VIVO ZA DOV ORIR");
        EXPECT_EQ(s["number"], 1);
        EXPECT_EQ(s["total"], 3);
        EXPECT_EQ(s["title"], c.title);
        EXPECT_EQ(s["names"], c.names);
        EXPECT_EQ(s["subtitle"], c.subtitle);
        EXPECT_EQ(s["reason"], c.reason);
        EXPECT_EQ(!s["pilot"].empty(), c.pilot);
        EXPECT_EQ(s["id"], "abc:1");
    }
}

TEST(RoundEndData, ColiseumAndFugitifSummaries) {
    round_end_data::ColiseumFacts coliseum;
    coliseum.pilot_roster = PILOTS;
    coliseum.series_number = 2;
    coliseum.series_total = 5;
    coliseum.match_id = "c7";
    // A winner of -1 means nobody won, so the title comes from the finish reason instead.
    coliseum.winner = -1;
    coliseum.finish_reason = "double_ko";
    Record s = round_end_data::coliseum(coliseum);
    EXPECT_EQ(s["title"], "DOUBLE K.-O.");
    EXPECT_EQ(s["subtitle"], "Aucun vainqueur départagé");
    EXPECT_EQ(s["reason"], "Aucun survivant");
    EXPECT_EQ(s["number"], 2);
    EXPECT_EQ(s["id"], "c7");
    coliseum.winner = 0;
    coliseum.finish_reason = "time_limit";
    // The extra arguments override the series position one by one: 4 replaces the series number 2,
    // while -1 leaves the series total at 5.
    s = round_end_data::coliseum(coliseum, 4, -1);
    EXPECT_EQ(s["title"], "VICTOIRE !");
    EXPECT_EQ(s["reason"], "Temps écoulé · classement confirmé");
    EXPECT_EQ(s["number"], 4);
    EXPECT_EQ(s["total"], 5);

    round_end_data::FugitiveFacts fugitive;
    fugitive.rigs = 1;
    fugitive.public_pilots = Record::array({Record{{"name", "Alix"}, {"avatar", "fox"}}});
    // The winner slot is -1, yet the summary still shows a name and an avatar: on an elimination
    // they are those of the captured pilot, taken from public_pilots.
    fugitive.result = Record{{"id", "f1"}, {"variant", "solo"}, {"status", "finished"}, {"reason", "elimination"}, {"winner_slot", -1}};
    fugitive.result_revision = 2;
    s = round_end_data::fugitive(fugitive);
    EXPECT_EQ(s["title"], "CAPTURÉ !");
    EXPECT_EQ(s["names"], "Alix");
    EXPECT_EQ(s["pilot"]["avatar"], "fox");
    EXPECT_EQ(s["subtitle"], "camion capturé");
    EXPECT_EQ(s["reason"], "Capture confirmée");
    // The id joins the result's id and its revision, so a new revision of the same result counts
    // as a new announcement.
    EXPECT_EQ(s["id"], "f1:2");
    // Only the status changes. The elimination reason is still in the record, and the interruption
    // must win over it and leave names, reason and winners empty.
    fugitive.result["status"] = "interrupted";
    s = round_end_data::fugitive(fugitive);
    EXPECT_EQ(s["title"], "PARTIE INTERROMPUE");
    EXPECT_EQ(s["names"], "");
    EXPECT_EQ(s["reason"], "");
    EXPECT_TRUE(s["winners"].empty());
}

// Walks one transition through repeated ids in sequence; each step depends on the state the
// previous one left.
TEST(RoundEndTransition, PlaysOncePerIdAndAnEmptyIdEveryTime) {
    Announcement a;
    EXPECT_TRUE(a.play("m:1"));
    EXPECT_TRUE(a.transition->running());
    EXPECT_FALSE(a.results->is_visible());
    // Shown by hand so that the refused play below has something to hide again.
    a.results->show();
    EXPECT_FALSE(a.play("m:1")) << "the same id while running";
    EXPECT_FALSE(a.results->is_visible()) << "keeps the results hidden";
    // Four seconds is past the announcement's whole length, so this runs it to its end.
    a.run_to(4.0);
    EXPECT_FALSE(a.transition->running());
    EXPECT_TRUE(a.results->is_visible());
    EXPECT_FALSE(a.play("m:1")) << "a round is announced once, even after it ended";
    EXPECT_FALSE(a.transition->root->is_visible());
    EXPECT_TRUE(a.play(""));
    a.run_to(4.0);
    EXPECT_TRUE(a.play(""));
    EXPECT_FALSE(a.play("")) << "an empty id while running is ignored";
    // The refusal must come before the id is recorded: last_id still holds the empty id of the
    // play above, not "m:2".
    EXPECT_FALSE(a.transition->play(a.summary("m:2"), nullptr, a.results));
    EXPECT_EQ(a.transition->last_id, "") << "nothing to fade: the last id stays";
}

// Samples the timeline at its turning points: the HUD fades out over the first 0.25 s, the results
// fade in over the last 0.25 s, from 3.25 to 3.5 s.
TEST(RoundEndTransition, FadesTheHudOutAndTheResultsInThenRestoresTheirColours) {
    Announcement a;
    ASSERT_TRUE(a.play());
    // Halfway through the fade. Frames last 1/60 s, so the run stops at 8/60 = 0.133 s rather than
    // 0.125 s, and the 0.08 tolerance absorbs that overshoot.
    a.run_to(0.125);
    EXPECT_NEAR(a.hud->modulate.a, 0.9f * 0.5f, 0.08f);
    EXPECT_NEAR(a.transition->opacity(), 0.5f, 0.08f);
    a.run_to(0.3);
    EXPECT_FALSE(a.hud->is_visible()) << "hidden from 0.25 s";
    EXPECT_FLOAT_EQ(a.transition->opacity(), 1.0f);
    EXPECT_FALSE(a.results->is_visible());
    // The middle of the reveal, hence the expected alpha near 0.5.
    a.run_to(3.375);
    EXPECT_TRUE(a.transition->revealing());
    EXPECT_TRUE(a.results->is_visible());
    EXPECT_NEAR(a.results->modulate.a, 0.5f, 0.08f);
    a.run_to(3.6);
    EXPECT_FALSE(a.transition->running());
    EXPECT_FLOAT_EQ(a.results->modulate.a, 1.0f);
    EXPECT_FLOAT_EQ(a.hud->modulate.a, 0.9f) << "the captured colour comes back";
    EXPECT_FALSE(a.hud->is_visible()) << "the HUD stays hidden until the next round";
}

TEST(RoundEndTransition, SkipsFromOneSecond) {
    struct Case {
        const char* what;
        // Runs twice on the same announcement, first too early and then late enough, so it must
        // not depend on having been called before.
        std::function<void(Announcement&)> request;
        bool consumed_when_early;
    };
    const Case cases[] = {
        {"the button", [](Announcement& a) { a.transition->view_results->activate(); }, false},
        {"a touch on the button",
         [](Announcement& a) {
             // The touch aims at the button's rectangle, so the layout has to be current before
             // the rectangle is read.
             a.ui.layout();
             InputEvent touch = InputEvent::touch(3, a.transition->view_results->global_rect().center(), true);
             // A named event, not a temporary, because its handled flag is read back after the
             // dispatch. It is expected to be set in the early call too, when the button is still
             // disabled.
             a.ui.input().dispatch(touch);
             EXPECT_TRUE(touch.handled);
             // The release uses the same touch index, 3, to complete the tap.
             a.ui.input().dispatch(InputEvent::touch(3, a.transition->view_results->global_rect().center(), false));
         },
         true},
        {"Enter", [](Announcement& a) { a.ui.key(Key::Enter); }, true},
        {"keypad Enter", [](Announcement& a) { a.ui.key(Key::KpEnter); }, true},
        {"Space", [](Announcement& a) { a.ui.key(Key::Space); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Announcement a;
        ASSERT_TRUE(a.play());
        a.run_to(0.8);
        EXPECT_TRUE(a.ui.is_disabled("ViewResults"));
        c.request(a);
        EXPECT_FALSE(a.transition->revealing()) << "too early";
        a.run_to(1.2);
        EXPECT_FALSE(a.ui.is_disabled("ViewResults"));
        c.request(a);
        EXPECT_TRUE(a.transition->revealing());
        EXPECT_TRUE(a.results->is_visible());
        // 16 frames are 0.267 s, just over the quarter second the reveal lasts.
        for (int i = 0; i < 16; ++i) a.ui.frame(1.0 / 60.0);
        EXPECT_FALSE(a.transition->running()) << "the reveal lasts the last quarter second";
        EXPECT_FLOAT_EQ(a.results->modulate.a, 1.0f);
    }
    Announcement held;
    ASSERT_TRUE(held.play());
    held.run_to(1.2);
    // At 1.2 s a fresh Enter would skip, so the refusal can only come from the event being marked
    // as a repeat.
    InputEvent repeat = InputEvent::key_event(Key::Enter, true, true);
    held.ui.input().dispatch(repeat);
    EXPECT_FALSE(held.transition->revealing()) << "a held key repeating does not skip";
}

TEST(RoundEndTransition, TheBackgroundCompletesItAndLeavingCancelsIt) {
    Announcement a;
    ASSERT_TRUE(a.play());
    a.run_to(2.0);
    // Going to the background does not freeze the announcement: it jumps to its end state, with
    // the results fully opaque and the HUD hidden.
    a.ui.input().notify_paused(true);
    EXPECT_FALSE(a.transition->running());
    EXPECT_TRUE(a.results->is_visible());
    EXPECT_FLOAT_EQ(a.results->modulate.a, 1.0f);
    EXPECT_FALSE(a.hud->is_visible());
    a.ui.input().notify_paused(false);

    Announcement b;
    ASSERT_TRUE(b.play());
    b.run_to(0.5);
    // The node is freed later, not on this call, so frames must run before the transition can find
    // it gone.
    b.results->queue_free();
    b.ui.frame();
    b.ui.frame();
    EXPECT_FALSE(b.transition->running()) << "the results screen left: cancelled";
    EXPECT_FALSE(b.transition->root->is_visible());
    // At 0.5 s the HUD had already faded out, so 0.9 shows that cancelling also gives back the
    // captured colour.
    EXPECT_FLOAT_EQ(b.hud->modulate.a, 0.9f);
}

TEST(RoundEndTransition, TextsAndScale) {
    Announcement a;
    Record s{{"id", "k:1"}, {"mode", "FUGITIF"}, {"number", 1}, {"total", 1}, {"title", "ÉVASION RÉUSSIE"},
             {"names", "%s"}, {"pilot", Record::object()}, {"subtitle", "a tenu"}, {"reason", ""}};
    ASSERT_TRUE(a.transition->play(s, a.hud, a.results));
    EXPECT_EQ(a.transition->eyebrow->text(), "FUGITIF · MANCHE 1 / 1");
    // A name is data, not a format: "%s" must come out unchanged.
    EXPECT_EQ(a.transition->names->text(), "%s");
    EXPECT_TRUE(a.transition->pilot_line->is_visible());
    EXPECT_FALSE(a.transition->avatar->is_visible()) << "no pilot, no avatar";
    EXPECT_FALSE(a.transition->reason->is_visible());
    EXPECT_EQ(a.transition->heading->font_size, 112) << "at 1536 × 698 the scale is 1";
    EXPECT_EQ(a.transition->view_results->text(), "VOIR LE BILAN  ›");
    // Ends the running announcement so the next can start. The id changes as well, since one
    // already announced would be refused.
    a.transition->cancel();
    s["id"] = "k:2";
    s["title"] = "NINETEEN CHARACTERS";
    ASSERT_TRUE(a.transition->play(s, a.hud, a.results));
    // The longer title gets a smaller font at the same scale: 19 characters give 74 where the 15
    // of the first title gave 112.
    EXPECT_EQ(a.transition->heading->font_size, 74);
    a.transition->cancel();
    // Half the reference size on both sides, yet the scale stops at 0.55: 74 × 0.55 = 40.7,
    // rounded to 41, where 0.5 would give 37.
    a.ui.resize({768, 349});
    s["id"] = "k:3";
    ASSERT_TRUE(a.transition->play(s, a.hud, a.results));
    EXPECT_EQ(a.transition->heading->font_size, 41) << "74 × 0.55";
}
