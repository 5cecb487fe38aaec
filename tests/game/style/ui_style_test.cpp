/*
 * Builds panels, meters, buttons, labels and logos through ui_style and compares their colours,
 * sizes and fonts with exact values. Most checks go through flat(), which turns a style reference
 * into a flat box, and through the small readers built on it, which give colours as hex text so
 * that a failure prints something legible. The selection test works on one button throughout, so
 * its steps depend on their order. The press test needs more than the values: it puts controls
 * into a scene tree and taps them through a harness.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/style/ui_style.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// A null reference or a box of another type records a failure and yields an empty box, so the
// caller can go on without following a null pointer. That box is static because the function
// returns a reference, which must outlive the call.
const StyleBoxFlat& flat(const StyleBoxRef& s) {
    const auto* f = dynamic_cast<const StyleBoxFlat*>(s.get());
    EXPECT_NE(f, nullptr);
    static const StyleBoxFlat none;
    return f ? *f : none;
}

// Eight digits, with the alpha last, so a see-through fill cannot pass for a solid one. Borders
// are read with six digits and their alpha is not compared.
std::string fill_of(const StyleBoxRef& s) { return flat(s).bg_color.to_hex(true); }
std::string border_of(const StyleBoxRef& s) { return flat(s).border_color.to_hex(); }
float width_of(const StyleBoxRef& s) {
    const auto& w = flat(s).border_width;
    // One number can stand for the border only if all four sides agree; otherwise this fails and
    // the first side is returned.
    EXPECT_TRUE(w[0] == w[1] && w[1] == w[2] && w[2] == w[3]);
    return w[0];
}

}  // namespace

TEST(UiStyle, PanelCarriesTheSharedMarginsAndShadow) {
    const StyleBoxFlatRef p = ui_style::panel();
    EXPECT_EQ(p->bg_color, ui_style::PAPER);
    EXPECT_EQ(p->border_color, ui_style::LINE);
    for (float w : p->border_width) EXPECT_EQ(w, 1.0f);
    for (float r : p->corner_radius) EXPECT_EQ(r, 16.0f);
    EXPECT_EQ(p->content_margin(Side::Left), 16.0f);
    EXPECT_EQ(p->content_margin(Side::Right), 16.0f);
    EXPECT_EQ(p->content_margin(Side::Top), 10.0f);
    EXPECT_EQ(p->content_margin(Side::Bottom), 10.0f);
    EXPECT_TRUE(p->shadow_color.is_equal_approx(Color(0.10f, 0.14f, 0.19f, 0.12f)));
    EXPECT_EQ(p->shadow_size, 3.0f);
    EXPECT_EQ(p->shadow_offset, Vector2(0, 3));

    // The arguments change the fill, the border colour and the radius, nothing else.
    const StyleBoxFlatRef q = ui_style::panel(ui_style::INK, ui_style::ORANGE, 12);
    EXPECT_EQ(q->bg_color, ui_style::INK);
    EXPECT_EQ(q->border_color, ui_style::ORANGE);
    for (float r : q->corner_radius) EXPECT_EQ(r, 12.0f);
    EXPECT_EQ(q->border_width, p->border_width);
    EXPECT_EQ(q->content_margin(Side::Top), 10.0f);
    EXPECT_EQ(q->shadow_size, 3.0f);
}

TEST(UiStyle, MeterRadiusIsHalfItsWholeHeightAndAtLeastOne) {
    // The height is cut to a whole number, halved and cut again: 2.9 counts as 2 and gives 1, and
    // 7 gives 3, not 3.5. 0.5 would give 0 and is raised to 1.
    const std::pair<float, float> cases[] = {{0.5f, 1}, {1, 1}, {2.9f, 1}, {7, 3}, {20, 10}};
    for (const auto& [height, radius] : cases) {
        SCOPED_TRACE(height);
        auto m = ui_style::meter(ui_style::ORANGE, ui_style::LINE, height);
        // Fill and background must have the same shape, or the track's corners would show around
        // the filled part.
        for (const StyleBoxRef& s : {m->fill, m->background}) {
            for (float r : flat(s).corner_radius) EXPECT_EQ(r, radius);
            EXPECT_EQ(width_of(s), 0.0f);
            EXPECT_EQ(flat(s).shadow_size, 0.0f);
            EXPECT_EQ(s->content_margin(Side::Left), 0.0f);
            EXPECT_EQ(s->content_margin(Side::Top), 0.0f);
        }
        EXPECT_EQ(flat(m->fill).bg_color, ui_style::ORANGE);
        EXPECT_EQ(flat(m->background).bg_color, ui_style::LINE);
        EXPECT_FALSE(m->show_percentage);
        // The height itself keeps its fraction; only the radius works with whole numbers.
        EXPECT_EQ(m->custom_minimum_size().y, height);
        EXPECT_EQ(m->size().y, height);
    }
}

TEST(UiStyle, ButtonStatesPlainAndAccent) {
    struct Case {
        bool accent;
        const char *normal, *normal_border, *hover, *pressed;
    };
    // Fills have eight digits and borders six, matching what fill_of and border_of return. Only
    // the normal, hover and pressed looks depend on the accent; the disabled and focus looks
    // checked below are the same for both.
    const Case cases[] = {
        {false, "f4f0e5ff", "cfcbc2", "ffffffff", "e6e0d4ff"},
        {true, "ff6b35ff", "ff6b35", "ff8a58ff", "e65b28ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accent);
        auto b = ui_style::button("JOUER", c.accent);
        EXPECT_EQ(b->font, ui_style::title());
        EXPECT_EQ(b->font_size, 22);
        EXPECT_EQ(b->custom_minimum_size().y, 60.0f);
        EXPECT_EQ(b->mouse_default_cursor_shape, CursorShape::PointingHand);
        EXPECT_EQ(fill_of(b->style_normal), c.normal);
        EXPECT_EQ(border_of(b->style_normal), c.normal_border);
        EXPECT_EQ(fill_of(b->style_hover), c.hover);
        EXPECT_EQ(border_of(b->style_hover), "ff6b35");
        EXPECT_EQ(fill_of(b->style_pressed), c.pressed);
        EXPECT_EQ(border_of(b->style_pressed), "ff6b35");
        EXPECT_EQ(fill_of(b->style_disabled), "e8e4daff");
        EXPECT_EQ(border_of(b->style_disabled), "cfcbc2");
        for (const StyleBoxRef& s : {b->style_normal, b->style_hover, b->style_pressed, b->style_disabled})
            EXPECT_EQ(width_of(s), 1.0f);
        // The focus box has a clear fill and a wide border, so it can be drawn over any state as a
        // ring without hiding the state's own fill.
        EXPECT_EQ(flat(b->style_focus).bg_color.a, 0.0f);
        EXPECT_EQ(border_of(b->style_focus), "ff6b35");
        EXPECT_EQ(width_of(b->style_focus), 3.0f);
        EXPECT_EQ(b->font_color, ui_style::INK);
        EXPECT_EQ(*b->font_disabled_color, ui_style::MUTED);
        // A new button leaves these two unset. selected_button fills them in, which is why a
        // button that has been deselected differs from a new one.
        EXPECT_EQ(b->style_hover_pressed, nullptr);
        EXPECT_FALSE(b->font_focus_color.has_value());
    }
}

TEST(UiStyle, ButtonsNeverShareAStyle) {
    auto a = ui_style::button("A");
    auto b = ui_style::button("B");
    // Called for its check alone: static_pointer_cast does not test the type, so a box that is not
    // flat has to be reported before it is cast.
    flat(a->style_normal);
    std::static_pointer_cast<StyleBoxFlat>(a->style_normal)->set_border_width_all(4);
    std::static_pointer_cast<StyleBoxFlat>(a->style_focus)->border_color = ui_style::INK;
    EXPECT_EQ(width_of(b->style_normal), 1.0f);
    EXPECT_EQ(border_of(b->style_focus), "ff6b35");
    // Button B existed before the change and this one is made after it. Together they rule out a
    // box shared between buttons and a template that the edit would have altered.
    EXPECT_EQ(width_of(ui_style::button("C")->style_normal), 1.0f);
}

TEST(UiStyle, SelectionMovesBetweenTheMembersOfAGroup) {
    auto b = ui_style::button("PISTE");
    // Works on the existing button in place, so the calls further down start from what this one
    // leaves behind.
    ui_style::selected_button(*b, true);
    for (const StyleBoxRef& s : {b->style_normal, b->style_hover, b->style_hover_pressed}) {
        EXPECT_EQ(fill_of(s), "202936ff");
        EXPECT_EQ(border_of(s), "ff6b35");
        EXPECT_EQ(width_of(s), 3.0f);
    }
    // Pressed has a lighter fill than the other selected states, so a press still shows on a
    // button that is already dark.
    EXPECT_EQ(fill_of(b->style_pressed), "323a46ff");
    EXPECT_EQ(*b->font_hover_pressed_color, ui_style::PAPER);
    EXPECT_EQ(*b->font_focus_color, ui_style::PAPER);
    EXPECT_EQ(b->font_color, ui_style::PAPER);

    // Unselected again: not a fresh plain button (no white hover, no orange border).
    ui_style::selected_button(*b, false);
    for (const StyleBoxRef& s : {b->style_normal, b->style_hover, b->style_hover_pressed}) {
        EXPECT_EQ(fill_of(s), "f4f0e5ff");
        EXPECT_EQ(border_of(s), "cfcbc2");
        EXPECT_EQ(width_of(s), 1.0f);
    }
    EXPECT_EQ(fill_of(b->style_pressed), "e5e2d7ff");
    EXPECT_EQ(border_of(b->style_pressed), "cfcbc2");
    // The focus ring turns grey here, where a new button has an orange one, but it keeps its width
    // of 3.
    EXPECT_EQ(border_of(b->style_focus), "65707c");
    EXPECT_EQ(width_of(b->style_focus), 3.0f);
    // The colours are optional, so the loop holds pointers to them: the first star follows the
    // pointer, the second reads the value.
    for (auto* colour : {&b->font_hover_color, &b->font_pressed_color, &b->font_hover_pressed_color, &b->font_focus_color})
        EXPECT_EQ(**colour, ui_style::INK);

    // The disabled look stays the plain button's, whatever the selection says.
    for (bool active : {true, false}) {
        ui_style::selected_button(*b, active);
        EXPECT_EQ(fill_of(b->style_disabled), "e8e4daff");
        EXPECT_EQ(*b->font_disabled_color, ui_style::MUTED);
    }
}

TEST(UiStyle, OnlyButtonsTakeAPress) {
    SceneTree tree;
    UiHarness ui{tree, {400, 300}};
    auto* box = tree.root()->emplace_child<VBoxContainer>("Box");
    box->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The container fills the whole window, and Ignore keeps it from taking taps meant for the
    // button.
    box->mouse_filter = MouseFilter::Ignore;
    Button* under = box->add(ui_style::button("SOUS"));
    under->set_name("Under");
    // Without this the button would keep its minimum height instead of filling the box.
    under->size_flags_vertical = size_flags::ExpandFill;
    int presses = 0;
    under->pressed.connect(under, [&] { ++presses; });
    // A label, a meter and a logo laid over the button: a tap on each reaches the button.
    for (const char* name : {"OverLabel", "OverMeter", "OverLogo"}) {
        // One pointer type for three kinds of control. Ownership moves to the button at add, so
        // the code after it uses the plain pointer that add returns.
        std::unique_ptr<Control> c;
        if (std::string(name) == "OverLabel") c = ui_style::label("TEXTE");
        else if (std::string(name) == "OverMeter") c = ui_style::meter(ui_style::ORANGE, ui_style::LINE, 8);
        else c = ui_style::logo();
        c->set_name(name);
        Control* added = under->add(std::move(c));
        // Each control covers the whole button, and so also the ones added before it. A tap
        // therefore has to pass through all three.
        added->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    }
    // Positions must be settled before the taps, which find their targets by place.
    ui.layout();
    for (const char* name : {"OverLabel", "OverMeter", "OverLogo"}) {
        EXPECT_TRUE(ui.tap(name)) << name;
        ui.frame();
    }
    // Three taps, three presses: none was swallowed by a control on top and none was counted
    // twice.
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(ui_style::logo()->stretch_mode, TextureRect::Stretch::KeepAspectCentered);
    EXPECT_TRUE(ui_style::logo()->ignore_texture_size);
}

TEST(UiStyle, FacesAndLogoShipUnderTheirNames) {
    // The faces are followed as pointers below, so a missing one has to stop the test here.
    ASSERT_NE(ui_style::title(), nullptr);
    ASSERT_NE(ui_style::body(), nullptr);
    EXPECT_NE(ui_style::title()->path().find("BarlowCondensed-ExtraBold.ttf"), std::string::npos);
    EXPECT_NE(ui_style::body()->path().find("Inter.ttf"), std::string::npos);
    ASSERT_NE(ui_style::logo_texture(), nullptr);
    auto label = ui_style::label("TITRE", 30, true, ui_style::ORANGE);
    // Compares pointers: the label uses the very font object that title() returns, not another
    // copy of the same face.
    EXPECT_EQ(label->font, ui_style::title());
    EXPECT_EQ(label->font_size, 30);
    EXPECT_EQ(label->font_color, ui_style::ORANGE);
    // With only a text given, the label takes the body face, so the title face has to be asked
    // for.
    EXPECT_EQ(ui_style::label("corps")->font, ui_style::body());
}
