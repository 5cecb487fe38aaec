// A read-only text field: its text is selected by a tap or Ctrl+A and copied by Ctrl+C, never edited.
#include "engine/ui/selectable_text.hpp"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/os/clipboard.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/ui/ui_harness.hpp"

namespace velkstra {
namespace {

// The harness is built on the tree, so the tree must be declared first. The text pointer is
// borrowed: the node belongs to its parent in the tree.
struct Field {
    SceneTree tree;
    UiHarness ui{tree, {400, 300}};
    SelectableText* text = nullptr;
    Field() {
        // Inside a scrolling list, as the report sits on its page.
        auto* scroll = tree.root()->emplace_child<TouchScroll>("Scroll");
        scroll->set_anchors_preset(LayoutPreset::FullRect);
        auto* column = scroll->emplace_child<VBoxContainer>("Column");
        column->size_flags_horizontal = size_flags::ExpandFill;
        text = column->emplace_child<SelectableText>("Report", "{\"frames\": 3600} une ligne assez longue pour passer à la ligne");
        text->set_custom_minimum_size({0, 220});
        // Runs one frame so that the field has its place and size before a test taps it.
        ui.frame();
    }
};

TEST(SelectableText, ATapOrCtrlASelectsCtrlCCopiesAndNothingEdits) {
    Field f;
    // A known value to compare with later: it must survive the tap, the typing and the Backspace.
    clipboard::set_text("avant");
    f.ui.key(Key::C);  // no focus, no selection: nothing
    EXPECT_FALSE(f.text->selected());
    ASSERT_TRUE(f.ui.tap("Report"));
    f.ui.frame();
    EXPECT_TRUE(f.text->selected()) << "a tap in a scrolling list reaches the field";
    EXPECT_TRUE(f.text->has_focus());
    f.ui.type("x");
    f.ui.key(Key::Backspace);
    EXPECT_EQ(f.text->text(), "{\"frames\": 3600} une ligne assez longue pour passer à la ligne") << "read-only";
    EXPECT_EQ(clipboard::get_text(), "avant") << "selecting copies nothing";
    // The event is built by hand because Ctrl has to be set on it before it is dispatched.
    InputEvent copy = InputEvent::key_event(Key::C, true);
    copy.ctrl = true;
    f.ui.input().dispatch(copy);
    EXPECT_EQ(clipboard::get_text(), f.text->text());
    f.ui.key(Key::Escape);
    EXPECT_FALSE(f.text->selected());
    InputEvent all = InputEvent::key_event(Key::A, true);
    all.ctrl = true;
    // No new tap comes before this, so Escape must have cleared the selection and left the focus,
    // or Ctrl+A would not reach the field.
    f.ui.input().dispatch(all);
    EXPECT_TRUE(f.text->selected());
    f.text->release_focus();
    EXPECT_FALSE(f.text->selected()) << "losing the focus clears the selection";
    EXPECT_TRUE(f.text->autowrap);
    // The minimum height of 220 set in Field must hold; the bound of 219 leaves room for rounding.
    EXPECT_GT(f.text->get_combined_minimum_size().y, 219.0f);
}

}  // namespace
}  // namespace velkstra
