#include <gtest/gtest.h>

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

TEST(UiScript, MalformedLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* line;
        const char* reason;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A good line and a blank one first: the fault is on line 3.
        const UiScript s = UiScript::parse(std::string("{\"at\": 0, \"tap\": \"Go\"}\n\n") + c.line + "\n{\"at\": 2, \"quit\": true}\n");
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.error_line, 3);
        EXPECT_EQ(s.reason, c.reason);
        EXPECT_TRUE(s.actions.empty());
    }
    EXPECT_EQ(UiScript::load("/nonexistent/script.jsonl").reason, "unreadable");
}

TEST(UiScript, ActionsRunInTimeOrderAsTheGameTimeReachesThem) {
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
    field->set_position({0, 100});
    field->set_size({200, 40});
    int presses = 0;
    go->pressed.connect(go, [&] { ++presses; });
    auto* runner = static_cast<UiScriptRunner*>(tree.add_global(std::make_unique<UiScriptRunner>(s)));
    ui.layout();
    field->grab_focus();
    int frames = 0;
    while (!tree.quit_requested() && frames < 200) {
        tree.iteration(1.0 / 60.0);
        ++frames;
        if (frames == 3) EXPECT_EQ(presses, 0);
    }
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_NEAR(frames, 60, 1);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(field->text(), "Zoé");
    EXPECT_TRUE(runner->succeeded());
}

TEST(UiScript, ATapOnAMissingOrHiddenControlFailsTheRun) {
    SceneTree tree;
    UiHarness ui{tree, {400, 300}};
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
    EXPECT_TRUE(runner->succeeded()) << "one action a frame";
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(hidden_presses, 0) << "the first visible one in tree order";
    EXPECT_EQ(shown_presses, 1);
    EXPECT_FALSE(runner->succeeded());
    EXPECT_TRUE(runner->finished());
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
    layer->emplace_child<Label>("UnderHidden", "Y");
    layer->visible = false;
    ui.layout();

    const Record dump = ui_dump::tree_record(tree);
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
    EXPECT_EQ(t["rect"], Record::array({15, 25, 80, 30}));
    EXPECT_TRUE(t["children"].empty());
}
