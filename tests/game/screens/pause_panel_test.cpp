// The pause panel: its two requests and Escape, the refused resume, the layout scale, the French
// picture against the drawn English panel, and the reference art laid over a button.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/input/keyboard_layout.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/screens/pause_panel.hpp"
#include "game/screens/reference_art.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// A pause panel in a tree of its own, with a counter for each of its two requests. Members are
// built in the order written, so the tree exists before the harness that refers to it. The tree
// owns the panel. The connected lambdas hold `this`, so a Screen must stay where it was built.
struct Screen {
    SceneTree tree;
    UiHarness ui;
    PausePanel* panel = nullptr;
    int resumes = 0, quits = 0;

    explicit Screen(Vector2 size = {1280, 720}) : ui(tree, size) {
        panel = tree.root()->emplace_child<PausePanel>();
        panel->resume_requested.connect([this] { ++resumes; });
        panel->quit_requested.connect([this] { ++quits; });
        // The panel joins the tree after the harness is built, so it is laid out once here before
        // a test looks anything up.
        ui.layout();
    }
};

}  // namespace

// The panel only reports requests: it stays open after each one, which is why a single `open()`
// serves a button resume, an Escape resume and a quit in turn, until `close()` ends it.
TEST(PausePanel, ResumeByButtonOrEscapeQuitAlways) {
    Screen s;
    EXPECT_FALSE(s.ui.is_visible("PausePanel")) << "hidden when built";
    s.panel->open();
    s.ui.frame();
    ASSERT_TRUE(s.ui.is_visible("PausePanel"));
    EXPECT_EQ(s.ui.ui().focus_owner(), nullptr) << "no button starts focused";
    ASSERT_TRUE(s.ui.tap("Resume"));
    EXPECT_EQ(s.resumes, 1);
    s.ui.key(Key::Escape);
    EXPECT_EQ(s.resumes, 2);
    ASSERT_TRUE(s.ui.tap("Quit"));
    EXPECT_EQ(s.quits, 1);
    s.panel->close();
    s.ui.key(Key::Escape);
    EXPECT_EQ(s.resumes, 2) << "a hidden panel hears no Escape";
}

TEST(PausePanel, ARefusedResumeStillConsumesEscapeAndShowsItsMessage) {
    Screen s;
    bool reached_below = false;
    // Stands for whatever lies under the panel. An event the panel took arrives marked handled, if
    // at all, so only an unhandled press of Escape counts as having got through.
    s.ui.input().unhandled_input.connect([&](InputEvent& e) {
        if (!e.handled && e.key == Key::Escape && e.pressed) reached_below = true;
    });
    s.panel->open(false, "Reprise par l’hôte");
    s.ui.frame();
    EXPECT_TRUE(s.ui.is_disabled("Resume"));
    s.ui.key(Key::Escape);
    s.ui.tap("Resume");
    EXPECT_EQ(s.resumes, 0);
    EXPECT_FALSE(reached_below) << "Escape is consumed";
    EXPECT_TRUE(s.ui.tap("Quit"));
    EXPECT_EQ(s.quits, 1);
    EXPECT_EQ(s.ui.text_of("PauseStatus"), "Reprise par l’hôte");
    // Opened again while shown, it takes the new permission.
    s.panel->open(true);
    EXPECT_FALSE(s.ui.is_disabled("Resume"));
    EXPECT_EQ(s.ui.text_of("PauseStatus"), "");
}

TEST(PausePanel, TheLayoutScaleFitsTheScreen) {
    struct Case {
        Vector2 screen;
        float height, width;  // of the picture
    };
    // The picture is taken as 600 by 814 before scaling, and the tighter side decides. At 2400 by
    // 800 the height gives 734 / 814, about 0.90, against 2360 / 600 for the width, so the picture
    // is about 541 by 734. At 500 by 1400 the width gives 460 / 600, about 0.77, so it is 460 by
    // about 624.
    const Case cases[] = {
        {{2400, 800}, 800 - 66, (800 - 66) * 600.0f / 814.0f},  // wide: as high as the screen less 66
        {{500, 1400}, (500 - 40) * 814.0f / 600.0f, 500 - 40},  // narrow: as wide as the screen less 40
    };
    for (const Case& c : cases) {
        Screen s(c.screen);
        s.panel->open();
        s.ui.frame();
        const Rect2 picture = s.ui.find("PausePicture")->global_rect();
        EXPECT_NEAR(picture.size.y, c.height, 0.5f);
        EXPECT_NEAR(picture.size.x, c.width, 0.5f);
        EXPECT_NEAR(picture.center().x, c.screen.x / 2, 0.5f) << "centred";
        EXPECT_NEAR(picture.center().y, c.screen.y / 2 - 10, 0.5f) << "raised by 10";
        const float k = PausePanel::scale_for(c.screen);
        const Rect2 resume = s.ui.find("Resume")->global_rect();
        EXPECT_NEAR(resume.position.x - picture.position.x, 54 * k, 0.5f);
        EXPECT_NEAR(resume.size.y, 107 * k, 0.5f);
        // Font sizes are whole numbers, so this one is rounded and compared exactly: 32 * 0.90
        // gives 29 on the wide screen, 32 * 0.77 gives 25 on the narrow one.
        EXPECT_EQ(s.panel->resume_button->font_size, static_cast<int>(std::lround(32 * k)));
        const Rect2 status = s.ui.find("PauseStatus")->global_rect();
        // At 2400 by 800 the picture's centre is at 390, so it runs from 23 to 757 and the status
        // line starts at 761. The status hangs from the picture but spans the screen less 40, not
        // the picture's width.
        EXPECT_NEAR(status.position.y, picture.end().y + 4, 0.5f);
        EXPECT_NEAR(status.size.x, c.screen.x - 40, 0.5f);
    }
}

// Starts with the locale at French and swaps it while the panel is open: each change shows at the
// next frame without another `open()`. The locale is shared by the whole program, so ending on
// French also restores it for later tests.
TEST(PausePanel, TheLocaleSwapsThePictureForTheDrawnPanelAndBack) {
    Screen s;
    s.panel->open();
    s.ui.frame();
    EXPECT_TRUE(s.ui.is_visible("PausePicture"));
    EXPECT_FALSE(s.ui.is_visible("PauseEnglishPanel"));
    EXPECT_EQ(s.panel->resume_button->current_font_color().a, 0.0f) << "French shows only the picture's captions";
    translation::set_locale("en");
    s.ui.frame();
    EXPECT_FALSE(s.ui.is_visible("PausePicture"));
    EXPECT_TRUE(s.ui.is_visible("PauseEnglishPanel"));
    EXPECT_EQ(s.ui.text_of("PauseTitle"), "Ⅱ\nPAUSED");
    EXPECT_EQ(s.panel->resume_button->current_font_color().a, 1.0f);
    // A refused resume looks unavailable on the drawn panel too.
    const auto* enabled = dynamic_cast<const StyleBoxFlat*>(s.panel->resume_button->current_style());
    ASSERT_NE(enabled, nullptr);
    // Both colours are copied now, because the button's current style and colour change once
    // `open(false)` disables it, and the comparison needs the enabled look.
    const Color enabled_fill = enabled->bg_color;
    const Color enabled_text = s.panel->resume_button->current_font_color();
    s.panel->open(false);
    s.ui.frame();
    const auto* refused = dynamic_cast<const StyleBoxFlat*>(s.panel->resume_button->current_style());
    ASSERT_NE(refused, nullptr);
    EXPECT_NE(refused->bg_color, enabled_fill);
    EXPECT_NE(s.panel->resume_button->current_font_color(), enabled_text);
    translation::set_locale("fr");
    s.ui.frame();
    EXPECT_TRUE(s.ui.is_visible("PausePicture"));
    EXPECT_FALSE(s.ui.is_visible("PauseTitle"));
}

TEST(ReferenceArt, ADecoratedButtonShowsOnlyItsRegionDarkerWhileHeld) {
    const TextureRef pause = reference_art::atlas("pause");
    ASSERT_TRUE(pause) << "the controls picture is generated into the assets";
    EXPECT_EQ(pause->width(), 308);
    EXPECT_EQ(pause->height(), 89);
    EXPECT_EQ(pause->repeat, Texture2D::Repeat::Clamp);
    // A name with no picture gives an empty reference, which a caller can test.
    EXPECT_FALSE(reference_art::atlas("nothing"));

    SceneTree tree;
    UiHarness ui(tree, {800, 600});
    auto* b = tree.root()->emplace_child<Button>("Go", "PAUSE");
    b->set_position({100, 100});
    b->set_size({308, 89});
    reference_art::decorate(*b, "pause");
    b->focus_mode = FocusMode::None;  // the press alone, without the focus tint
    ui.layout();
    EXPECT_EQ(b->text(), "");
    auto* art = b->find_control_as<TextureRect>("ReferenceArt");
    ASSERT_NE(art, nullptr);
    // The art covers the whole button; if it took the mouse, presses would land on it instead of
    // the button.
    EXPECT_EQ(art->mouse_filter, MouseFilter::Ignore);
    EXPECT_EQ(art->size(), b->size());
    ui.press(ui.center_of("Go"), 0);
    EXPECT_FLOAT_EQ(art->self_modulate.r, reference_art::HELD_GREY);
    ui.release(ui.center_of("Go"), 0);
    EXPECT_FLOAT_EQ(art->self_modulate.r, 1.0f);
    // Focus was off for the press above and has to be allowed again before the button can take it.
    b->focus_mode = FocusMode::All;
    b->grab_focus();
    EXPECT_GT(art->self_modulate.r, 1.0f) << "warm while focused";
    EXPECT_LT(art->self_modulate.b, 1.0f);
}

// On a desktop the keys that drive sit left of the panel, on screen and clear of the picture, at a
// desktop window's size and at a phone's logical size, in either language's panel.
TEST(PausePanel, TheDrivingKeysShowBesideThePanelOnADesktop) {
    ASSERT_TRUE(PausePanel::keys_shown()) << "a desktop build";
    // The layout learnt from earlier key events outlives a test; cleared here, the help falls back
    // to the US letters that the `nullptr` lookup below gives.
    keyboard_layout::reset();
    for (const Vector2 size : {Vector2(1280, 720), Vector2(1168, 540)}) {
        for (const char* locale : {"fr", "en"}) {
            translation::set_locale(locale);
            Screen s(size);
            s.panel->open();
            s.ui.frame();
            const Rect2 keys = s.ui.find("PauseKeys")->global_rect();
            // In English the picture is hidden, but its rectangle still serves as the measure of
            // the panel's place.
            const Rect2 picture = s.ui.find("PausePicture")->global_rect();
            EXPECT_TRUE(s.ui.is_visible("PauseKeys")) << locale;
            EXPECT_GE(keys.position.x, 0.0f) << locale;
            EXPECT_LE(keys.end().x, picture.position.x) << locale;
            EXPECT_FALSE(keys.intersects(picture)) << locale;
            const Vector2 text = s.panel->keys->get_combined_minimum_size();
            EXPECT_LE(text.x, keys.size.x) << locale << ": the lines fit their room";
            EXPECT_LE(text.y, keys.size.y) << locale;
            // No layout known: the keys where a US layout has them.
            EXPECT_EQ(s.ui.text_of("PauseKeys"),
                      PausePanel::keys_text(PausePanel::KeyHelp::King, std::string(locale) == "en", nullptr));
        }
    }
    translation::set_locale("fr");
}

// The help lists every key a mode reads, with the letters of the keyboard in use: a French
// layout shows Z and Q at the places of W and A. Each mode's extra line, and only its own.
TEST(PausePanel, TheKeyHelpNamesTheLayoutsKeysAndTheModesActions) {
    // Each function answers which letter sits at a place named by its US key. For AZERTY, W gives
    // Z and A gives Q, while S and D give themselves.
    const auto qwerty = [](Key place) { return place; };
    const auto azerty = [](Key place) { return place == Key::W ? Key::Z : place == Key::A ? Key::Q : place; };
    struct Row {
        const char* what;
        PausePanel::KeyHelp mode;
        bool english;
        std::function<Key(Key)> at;
        std::string text;
    };
    // Whole texts are compared, so a missing line, a wrong order or another mode's line fails.
    // King has no extra line, Coliseum adds the shield and Fugitif the truck's defence, both just
    // before the resume line.
    const std::vector<Row> rows = {
        {"King, QWERTY, French", PausePanel::KeyHelp::King, false, qwerty,
         "CLAVIER\n↑ ou W  accélérer\n↑ ↑  boost\n↓ ou S  freiner\n↓ maintenu  reculer\n← → ou A D  diriger\nÉchap  reprendre"},
        {"King, AZERTY, French", PausePanel::KeyHelp::King, false, azerty,
         "CLAVIER\n↑ ou Z  accélérer\n↑ ↑  boost\n↓ ou S  freiner\n↓ maintenu  reculer\n← → ou Q D  diriger\nÉchap  reprendre"},
        {"Coliseum, QWERTY, English", PausePanel::KeyHelp::Coliseum, true, qwerty,
         "KEYBOARD\n↑ or W  accelerate\n↑ ↑  boost\n↓ or S  brake\nhold ↓  reverse\n← → or A D  steer\n↓ ↓  shield\nEsc  resume"},
        {"Fugitif, AZERTY, French", PausePanel::KeyHelp::Fugitif, false, azerty,
         "CLAVIER\n↑ ou Z  accélérer\n↑ ↑  boost\n↓ ou S  freiner\n↓ maintenu  reculer\n← → ou Q D  diriger\n↓ ↓  défense du camion\n"
         "Échap  reprendre"},
    };
    for (const Row& row : rows) EXPECT_EQ(PausePanel::keys_text(row.mode, row.english, row.at), row.text) << row.what;

    // In a panel, the layout is the keyboard's: here learnt from a key event at W's place named
    // Z, as a French keyboard sends it.
    translation::set_locale("fr");
    keyboard_layout::reset();
    Screen s;
    // The event names the letter Z and gives W as its place; that pair tells the layout. The
    // release follows so that no key stays held.
    s.ui.input().dispatch(InputEvent::key_event(Key::Z, true, false, Key::W));
    s.ui.input().dispatch(InputEvent::key_event(Key::Z, false, false, Key::W));
    s.panel->set_key_help(PausePanel::KeyHelp::Coliseum);
    s.panel->open();
    s.ui.frame();
    const std::string shown = s.ui.text_of("PauseKeys");
    EXPECT_NE(shown.find("↑ ou Z  accélérer"), std::string::npos) << shown;
    EXPECT_NE(shown.find("↓ ↓  bouclier"), std::string::npos) << shown;
    const Vector2 text = s.panel->keys->get_combined_minimum_size();
    EXPECT_LE(text.x, s.ui.find("PauseKeys")->global_rect().size.x) << "the longer help still fits its room";
    // Without this, later tests would inherit the French letters.
    keyboard_layout::reset();
}
