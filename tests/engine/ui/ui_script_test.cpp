/*
 * Checks that a UI script, one JSON object per line, parses into timed actions, that those actions
 * play correctly against a small scene tree, and that the tree's dump lists what is visible. The
 * tests that play a script build their controls, hand a UiScriptRunner to the tree, lay out, then
 * step frames of 1/60 s and look at presses, the quit request and the runner's verdict. Time
 * advances by the step given to each iteration, so expected frame counts are the script's seconds
 * times 60. The wait tests take a fresh WaitScreen for each case, so no state carries over.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/ui_dump.hpp"
#include "engine/ui/ui_harness.hpp"
#include "engine/ui/ui_script.hpp"

using namespace velkstra;

// Parsing is all or nothing: one bad line empties the whole action list, even though the lines
// before and after it are good.
TEST(UiScript, MalformedLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // The reason is either a general code, such as not_json or several_actions, or the name of the
    // field at fault. A timeout is not an action in itself, so alone it gives no_action; beside a
    // tap it is the timeout that is refused, since it belongs to a wait. Its value must be a
    // number above 0, and 3601 is already too long.
    const Case cases[] = {
        {"{\"at\": 1, \"tap\": ", "not_json"},
        {"[1, 2]", "not_an_object"},
        {"{\"tap\": \"Go\"}", "at"},
        {"{\"at\": -1, \"tap\": \"Go\"}", "at"},
        {"{\"at\": \"1\", \"tap\": \"Go\"}", "at"},
        {"{\"at\": 1}", "no_action"},
        {"{\"at\": 1, \"tap\": \"Go\", \"quit\": true}", "several_actions"},
        {"{\"at\": 1, \"jump\": true}", "unknown_field"},
        {"{\"at\": 1, \"tap\": \"\"}", "tap"},
        {"{\"at\": 1, \"tap_at\": [1]}", "tap_at"},
        {"{\"at\": 1, \"tap_at\": [1, \"2\"]}", "tap_at"},
        {"{\"at\": 1, \"key\": \"hyperspace\"}", "key"},
        {"{\"at\": 1, \"text\": 5}", "text"},
        {"{\"at\": 1, \"dump\": \"\"}", "dump"},
        {"{\"at\": 1, \"quit\": false}", "quit"},
        {"{\"at\": 1, \"wait\": \"\"}", "wait"},
        {"{\"at\": 1, \"wait\": 3}", "wait"},
        {"{\"at\": 1, \"wait\": \"Go\", \"quit\": true}", "several_actions"},
        {"{\"at\": 1, \"timeout\": 5}", "no_action"},
        {"{\"at\": 1, \"tap\": \"Go\", \"timeout\": 5}", "timeout"},
        {"{\"at\": 1, \"wait\": \"Go\", \"timeout\": 0}", "timeout"},
        {"{\"at\": 1, \"wait\": \"Go\", \"timeout\": -2}", "timeout"},
        {"{\"at\": 1, \"wait\": \"Go\", \"timeout\": \"5\"}", "timeout"},
        {"{\"at\": 1, \"wait\": \"Go\", \"timeout\": 3601}", "timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A good line and a blank one first: the fault is on line 3.
        const UiScript s = UiScript::parse(std::string("{\"at\": 0, \"tap\": \"Go\"}\n\n") + c.line + "\n{\"at\": 2, \"quit\": true}\n");
        EXPECT_FALSE(s.ok());
        // Blank lines are skipped but still counted, so the number matches what an editor shows
        // for the script.
        EXPECT_EQ(s.error_line, 3);
        EXPECT_EQ(s.reason, c.reason);
        EXPECT_TRUE(s.actions.empty());
    }
    // A file that can't be read reports through the same reason field as a bad line, so a caller
    // has one place to look.
    EXPECT_EQ(UiScript::load("/nonexistent/script.jsonl").reason, "unreadable");
}

TEST(UiScript, ActionsRunInTimeOrderAsTheGameTimeReachesThem) {
    // The lines are out of order on purpose, the first ends in CRLF and the last has no newline.
    // Sorted by time they become tap 0.1, tap_at 0.2, text 0.5, key 0.5, quit 1.
    const UiScript s = UiScript::parse(
        "{\"at\": 0.5, \"text\": \"Zoé\"}\r\n"
        "{\"at\": 0.1, \"tap\": \"Go\"}\n"
        "{\"at\": 0.5, \"key\": \"escape\"}\n"
        "{\"at\": 0.2, \"tap_at\": [50, 120]}\n"
        "{\"at\": 1, \"quit\": true}");
    ASSERT_TRUE(s.ok()) << s.reason << " " << s.error_line;
    ASSERT_EQ(s.actions.size(), 5u);
    EXPECT_EQ(s.actions[0].kind, UiAction::Kind::Tap);
    EXPECT_EQ(s.actions[1].point, Vector2(50, 120));
    EXPECT_EQ(s.actions[2].value, "Zoé") << "equal times keep the file's order";
    EXPECT_EQ(s.actions[3].key, Key::Escape);
    EXPECT_EQ(s.actions[3].line, 3);

    SceneTree tree;
    UiHarness ui{tree, {400, 300}};
    auto* go = tree.root()->emplace_child<Button>("Go", "GO");
    go->set_size({100, 50});
    auto* field = tree.root()->emplace_child<LineEdit>("Field");
    // The field covers x 0 to 200 and y 100 to 140, so the scripted point (50, 120) lands in it
    // and clear of the button, which ends at y 50.
    field->set_position({0, 100});
    field->set_size({200, 40});
    int presses = 0;
    go->pressed.connect(go, [&] { ++presses; });
    // The tree takes ownership of the runner; the raw pointer kept here is good only while the
    // tree holds it.
    auto* runner = static_cast<UiScriptRunner*>(tree.add_global(std::make_unique<UiScriptRunner>(s)));
    ui.layout();
    field->grab_focus();
    int frames = 0;
    // The cap of 200 frames ends the loop with a failed check, instead of a hang, if the quit
    // never comes.
    while (!tree.quit_requested() && frames < 200) {
        tree.iteration(1.0 / 60.0);
        ++frames;
        // Three frames are 0.05 s, still short of the tap at 0.1 s, so a press by now would mean
        // the action ran early.
        if (frames == 3) { EXPECT_EQ(presses, 0); }
    }
    EXPECT_TRUE(tree.quit_requested());
    // The quit at 1 s falls on frame 60; the margin of one frame allows for rounding in the summed
    // 1/60 steps.
    EXPECT_NEAR(frames, 60, 1);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(field->text(), "Zoé");
    EXPECT_TRUE(runner->succeeded());
}

TEST(UiScript, ATapOnAMissingOrHiddenControlFailsTheRun) {
    SceneTree tree;
    UiHarness ui{tree, {400, 300}};
    // The hidden layer is added before the visible button of the same name, so a search that
    // ignored visibility would meet the wrong "Go" first.
    auto* layer = tree.root()->emplace_child<CanvasLayer>("Layer", 3);
    auto* hidden = layer->emplace_child<Button>("Go", "GO");
    hidden->set_size({50, 50});
    layer->visible = false;
    auto* shown = tree.root()->emplace_child<Button>("Go", "GO");
    shown->set_position({200, 200});
    shown->set_size({50, 50});
    int hidden_presses = 0, shown_presses = 0;
    hidden->pressed.connect(hidden, [&] { ++hidden_presses; });
    shown->pressed.connect(shown, [&] { ++shown_presses; });
    auto* runner = static_cast<UiScriptRunner*>(tree.add_global(std::make_unique<UiScriptRunner>(
        UiScript::parse("{\"at\": 0, \"tap\": \"Go\"}\n{\"at\": 0, \"tap\": \"Nowhere\"}"))));
    ui.layout();
    tree.iteration(1.0 / 60.0);
    // Here succeeded() means that nothing has failed so far, not that the script is over: the
    // second tap is still to come.
    EXPECT_TRUE(runner->succeeded()) << "one action a frame";
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(hidden_presses, 0) << "the first visible one in tree order";
    EXPECT_EQ(shown_presses, 1);
    EXPECT_FALSE(runner->succeeded());
    // A failed action still counts as done, so a run can be finished without having succeeded.
    EXPECT_TRUE(runner->finished());
}

TEST(UiScript, AWaitReadsItsNameOrTextAndTimeout) {
    // The second line puts its fields in another order, which must make no difference, and the
    // third leaves out the timeout to get the default.
    const UiScript s = UiScript::parse(
        "{\"at\": 1, \"wait\": \"PRÊT\", \"timeout\": 240}\n"
        "{\"timeout\": 0.5, \"wait\": \"RoomStart\", \"at\": 2}\n"
        "{\"at\": 3, \"wait\": \"Results\"}");
    ASSERT_TRUE(s.ok()) << s.reason << " " << s.error_line;
    ASSERT_EQ(s.actions.size(), 3u);
    for (const UiAction& a : s.actions) EXPECT_EQ(a.kind, UiAction::Kind::Wait);
    EXPECT_EQ(s.actions[0].value, "PRÊT");
    EXPECT_EQ(s.actions[0].timeout, 240.0);
    EXPECT_EQ(s.actions[1].timeout, 0.5);
    EXPECT_EQ(s.actions[2].timeout, UiAction::DEFAULT_TIMEOUT);
}

namespace {

// A screen with what a wait may look for: a hidden button, a disabled one, a label, a hidden layer;
// and a button the script taps after its wait.
struct WaitScreen {
    SceneTree tree;
    UiHarness ui{tree, {400, 300}};
    Button* hidden = nullptr;
    Button* disabled = nullptr;
    Label* label = nullptr;
    CanvasLayer* layer = nullptr;
    Button* after = nullptr;
    int taps = 0;

    WaitScreen() {
        hidden = tree.root()->emplace_child<Button>("Hidden", "HIDDEN");
        hidden->set_size({50, 50});
        hidden->hide();
        disabled = tree.root()->emplace_child<Button>("Start", "LANCER");
        disabled->set_position({60, 0});
        disabled->set_size({50, 50});
        disabled->set_disabled(true);
        // The text ends with the awaited "PRÊT" without being equal to it, so a wait that matched
        // part of a text would end at once.
        label = tree.root()->emplace_child<Label>("Seat", "PAS ENCORE PRÊT");
        label->set_position({0, 60});
        label->set_size({200, 30});
        layer = tree.root()->emplace_child<CanvasLayer>("Layer", 3);
        // This control is not hidden itself; only its layer is, so a wait must look at the layer
        // as well.
        layer->emplace_child<Control>("Results")->set_size({50, 50});
        layer->visible = false;
        after = tree.root()->emplace_child<Button>("After", "AFTER");
        after->set_position({0, 200});
        after->set_size({80, 40});
        // The handler keeps the address of this object, so a WaitScreen must stay where it was
        // built.
        after->pressed.connect(after, [this] { ++taps; });
    }
    // Sets the script up without advancing time: the caller steps the frames, and can reveal a
    // control or capture output first.
    UiScriptRunner* run(const std::string& script) {
        auto* runner = static_cast<UiScriptRunner*>(tree.add_global(std::make_unique<UiScriptRunner>(UiScript::parse(script))));
        ui.layout();
        return runner;
    }
};

}  // namespace

TEST(UiScript, AWaitHoldsTheLaterActionsUntilItsControlOrTextShows) {
    struct Case {
        const char* what;
        const char* awaited;
        std::function<void(WaitScreen&)> reveal;
    };
    const Case cases[] = {
        {"a hidden control shown", "Hidden", [](WaitScreen& s) { s.hidden->show(); }},
        {"a disabled button enabled", "Start", [](WaitScreen& s) { s.disabled->set_disabled(false); }},
        {"a disabled button found by its text, enabled", "LANCER", [](WaitScreen& s) { s.disabled->set_disabled(false); }},
        {"a label's exact text", "PRÊT", [](WaitScreen& s) { s.label->set_text("PRÊT"); }},
        {"a control on a layer made visible", "Results", [](WaitScreen& s) { s.layer->visible = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitScreen screen;
        // The tap's time counts from the wait's end: 0.2 s after it, not at once.
        UiScriptRunner* runner = screen.run(std::string("{\"at\": 0.1, \"wait\": \"") + c.awaited +
                                            "\", \"timeout\": 10}\n{\"at\": 0.3, \"tap\": \"After\"}\n{\"at\": 0.4, \"quit\": true}");
        // After 60 frames the tap at 0.3 and the quit at 0.4 would both be overdue if the script's
        // clock ran on during the wait. The 10 s timeout keeps the wait from ending by itself.
        for (int frame = 0; frame < 60; ++frame) screen.tree.iteration(1.0 / 60.0);
        EXPECT_TRUE(runner->waiting()) << "a second later it still waits";
        EXPECT_EQ(screen.taps, 0);
        c.reveal(screen);
        screen.tree.iteration(1.0 / 60.0);
        EXPECT_FALSE(runner->waiting());
        // The tap is due 0.3 - 0.1 = 0.2 s after the wait, about 12 frames, so 6 frames must not
        // reach it.
        for (int frame = 0; frame < 6; ++frame) screen.tree.iteration(1.0 / 60.0);
        EXPECT_EQ(screen.taps, 0) << "0.1 s after the wait the tap is not due yet";
        int frames = 0;
        while (!screen.tree.quit_requested() && frames < 60) {
            screen.tree.iteration(1.0 / 60.0);
            ++frames;
        }
        EXPECT_EQ(screen.taps, 1);
        EXPECT_TRUE(screen.tree.quit_requested());
        // The quit is due about 18 frames after the wait; 6 have been spent above, which leaves
        // 12.
        EXPECT_NEAR(frames, 12, 2) << "the quit 0.3 s after the wait ended";
        EXPECT_TRUE(runner->succeeded());
    }
}

TEST(UiScript, AWaitThatTimesOutFailsTheRunAndTheScriptGoesOn) {
    struct Case {
        const char* what;
        const char* awaited;
    };
    // Each target stays unavailable for the whole run, for a different reason, and all must end in
    // the same timeout.
    const Case cases[] = {
        {"no control of that name", "Nowhere"},
        {"a hidden control", "Hidden"},
        {"a disabled button", "Start"},
        {"a text only part of a label's", "PRÊT"},
        {"a control on a hidden layer", "Results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitScreen screen;
        UiScriptRunner* runner = screen.run(std::string("{\"at\": 0, \"wait\": \"") + c.awaited +
                                            "\", \"timeout\": 0.5}\n{\"at\": 0.1, \"tap\": \"After\"}\n{\"at\": 0.2, \"quit\": true}");
        // GoogleTest allows one stderr capture at a time, so this one must be closed before the
        // next case begins.
        testing::internal::CaptureStderr();
        int frames = 0;
        while (!screen.tree.quit_requested() && frames < 200) {
            screen.tree.iteration(1.0 / 60.0);
            ++frames;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(screen.tree.quit_requested());
        // The wait takes 30 frames and the quit comes 12 later, 42 in all, which the margin of 2
        // around 43 covers.
        EXPECT_NEAR(frames, 43, 2) << "0.5 s of waiting, then 0.2 s of the script";
        EXPECT_EQ(screen.taps, 1) << "the actions after a failed wait still run";
        EXPECT_FALSE(runner->succeeded());
        // The message must name the script line, the time waited and the target.
        EXPECT_NE(err.find(std::string("line 1: waited 0.5 s for \"") + c.awaited + "\""), std::string::npos) << err;
    }
}

TEST(UiDump, TheVisibleTreeWithWhatEachControlShows) {
    SceneTree tree;
    UiHarness ui{tree, {400, 300}};
    auto* screen = tree.root()->emplace_child<Control>("Screen");
    screen->set_position({10, 20});
    screen->set_size({300, 200});
    auto* toggle = screen->emplace_child<Button>("Toggle", "MODE");
    toggle->toggle_mode = true;
    toggle->set_pressed(true);
    toggle->set_disabled(true);
    toggle->tooltip_text = "tip";
    toggle->set_position({5, 5});
    toggle->set_size({80, 30});
    screen->emplace_child<Label>("Gone", "X")->hide();
    auto* layer = tree.root()->emplace_child<CanvasLayer>("Hidden", 2);
    // The label is not hidden itself, so only the check on its layer keeps it out of the dump.
    layer->emplace_child<Label>("UnderHidden", "Y");
    layer->visible = false;
    ui.layout();

    const Record dump = ui_dump::tree_record(tree);
    // This one is an ASSERT because the next line indexes the first entry.
    ASSERT_EQ(dump["controls"].size(), 1u);
    const Record& s = dump["controls"][0];
    EXPECT_EQ(s["name"], "Screen");
    EXPECT_EQ(s["class"], "Control");
    EXPECT_EQ(s["rect"], Record::array({10, 20, 300, 200}));
    ASSERT_EQ(s["children"].size(), 1u) << "hidden controls are left out";
    const Record& t = s["children"][0];
    EXPECT_EQ(t["class"], "Button");
    EXPECT_EQ(t["text"], "MODE");
    EXPECT_EQ(t["tooltip"], "tip");
    EXPECT_EQ(t["disabled"], true);
    EXPECT_EQ(t["pressed"], true);
    // Rectangles are in screen coordinates, not relative to the parent: 10 + 5 = 15 and 20 + 5 =
    // 25, with the size unchanged.
    EXPECT_EQ(t["rect"], Record::array({15, 25, 80, 30}));
    EXPECT_TRUE(t["children"].empty());
}

// A layer nested under a hidden control keeps its own visibility: a script taps its controls and
// the dump lists them, while the hidden control's own children stay out of both.
TEST(UiScript, ALayerUnderAHiddenControlIsStillSeenAndTapped) {
    SceneTree tree;
    UiHarness ui{tree, {400, 300}};
    auto* page = tree.root()->emplace_child<Control>("HiddenPage");
    page->set_size({400, 300});
    auto* under_page = page->emplace_child<Button>("PageButton", "PAGE");
    under_page->set_size({50, 50});
    auto* layer = page->emplace_child<CanvasLayer>("Overlay", 5);
    auto* go = layer->emplace_child<Button>("Go", "GO");
    go->set_position({100, 100});
    go->set_size({50, 50});
    page->hide();
    int presses = 0, page_presses = 0;
    go->pressed.connect(go, [&] { ++presses; });
    under_page->pressed.connect(under_page, [&] { ++page_presses; });
    auto* runner = static_cast<UiScriptRunner*>(tree.add_global(std::make_unique<UiScriptRunner>(UiScript::parse(
        "{\"at\": 0, \"wait\": \"Go\", \"timeout\": 1}\n{\"at\": 0, \"tap\": \"Go\"}\n{\"at\": 0, \"tap\": \"PageButton\"}"))));
    ui.layout();
    // The three actions share time 0 but take a frame each, so six frames leave room to spare.
    for (int i = 0; i < 6 && !runner->finished(); ++i) tree.iteration(1.0 / 60.0);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(page_presses, 0);
    EXPECT_FALSE(runner->succeeded()) << "the hidden page's own button is not there to tap";

    const Record dump = ui_dump::tree_record(tree);
    ASSERT_EQ(dump["controls"].size(), 1u) << dump.dump(1);
    // The layer's button is listed at the top level, since the hidden page above it has no entry
    // to hold it.
    EXPECT_EQ(dump["controls"][0]["name"], "Go");
    layer->visible = false;
    EXPECT_TRUE(ui_dump::tree_record(tree)["controls"].empty());
}
