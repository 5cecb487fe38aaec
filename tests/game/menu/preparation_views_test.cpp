// The preparation checklist on screen: the step list's rows (kept across plans, rebuilt when the
// compactness changes), which details show, the spinner and reduced motion, and the panel's
// cancel key and language.
#include <gtest/gtest.h>

#include "engine/core/object.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/menu/preparation_views.hpp"
#include "game/network/room_session.hpp"
#include "game/room/progress_model.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {
// Puts the preparation widgets on a bare 1280 by 720 screen and checks what they draw from a
// ProgressModel. The model hands out a token when a plan begins, and later updates carry it; a
// bound list follows those updates without being asked. Its plain settings, such as compactness,
// language and reduced motion, take effect at the next refresh. The panel is tested inside a
// RoomSession whose view changes are recorded instead of shown.
struct Screen {
    SceneTree tree;
    // Built on the tree, so the tree has to be declared before it: members are initialised in
    // declaration order.
    UiHarness ui{tree, {1280, 720}};
    Control* root = tree.root()->emplace_child<Control>("Root");
    Screen() { root->set_anchors_and_offsets_preset(LayoutPreset::FullRect); }
};
}  // namespace

TEST(PrepStepList, RowsFollowTheModelAndKeepTheirWidgets) {
    Screen s;
    ProgressModel model;
    const auto token = model.begin("local_host");
    PrepStepList* list = s.root->add(std::make_unique<PrepStepList>());
    list->bind(&model);
    ASSERT_EQ(list->rows.size(), 5u);
    EXPECT_EQ(list->rows[0].title->text(), "Ouverture du salon · En cours");
    EXPECT_EQ(list->rows[1].title->text(), "Préparation des pilotes");

    // Details show only under an active or failed row, red when it failed.
    model.set_detail(token, "players", "En attente des pilotes.");
    // The detail was set while the second step was still pending. Finishing the first step makes
    // the second active, and its detail appears.
    model.complete(token, "room");
    EXPECT_EQ(list->rows[0].title->text(), "Ouverture du salon · Terminé");
    EXPECT_EQ(list->rows[1].detail->text(), "En attente des pilotes.");
    EXPECT_TRUE(list->rows[1].detail->is_visible());
    model.fail(token, "Le salon est plein.");
    // fail names no step, so the row is found by the state of its icon.
    const auto failed = std::find_if(list->rows.begin(), list->rows.end(), [](const PrepStepList::Row& r) { return r.icon->state == "error"; });
    ASSERT_NE(failed, list->rows.end());
    EXPECT_NE(failed->title->text().find(" · Échec"), std::string::npos);
    EXPECT_TRUE(failed->detail->is_visible());
    EXPECT_EQ(failed->detail->font_color, Color::hex("#B6302A"));
    EXPECT_FALSE(list->rows[0].detail->is_visible()) << "a done row shows no detail";

    // Another plan of five steps: the same widgets, new texts.
    // Ids, not addresses: a rebuilt row's label may be allocated where a freed one was.
    const ObjectId first_title = list->rows[0].title->instance_id();
    model.begin("local_guest");
    // Both plans have five steps, so the rows can be reused and only their texts change.
    ASSERT_EQ(list->rows.size(), 5u);
    EXPECT_EQ(list->rows[0].title->instance_id(), first_title);
    EXPECT_EQ(list->rows[1].title->text(), "Validation par l’hôte");
    EXPECT_EQ(list->rows[1].title->font_color, Color::hex("#77766F")) << "a pending title is grey";
    // The compact variant is rebuilt smaller; English labels and suffixes.
    list->compact = true;
    list->language = "en";
    list->refresh();
    // A different id proves that the compact change built new labels; pointers taken from the old
    // rows are no longer valid.
    EXPECT_NE(list->rows[0].title->instance_id(), first_title);
    EXPECT_EQ(list->rows[0].title->font_size, 14);
    EXPECT_EQ(list->rows[0].detail->font_size, 12);
    EXPECT_EQ(list->rows[0].title->text(), "Connecting to the room · In progress");
}

TEST(PrepStepList, SpinnerTurnsOncePerSecondUnlessMotionIsReduced) {
    Screen s;
    ProgressModel model;
    model.begin("local_host");
    PrepStepList* list = s.root->add(std::make_unique<PrepStepList>());
    list->bind(&model);
    s.ui.layout();
    // Stays valid across the refresh below, which changes no compactness and so keeps the rows.
    PrepStepIcon* active = list->rows[0].icon;
    for (int i = 0; i < 15; ++i) s.ui.frame(1.0 / 60.0);
    // 15 frames of 1/60 s make a quarter of a second, hence a quarter turn, about 1.571 radians.
    // One frame turns about 0.105, so the tolerance of 0.05 catches a single frame too many or too
    // few.
    EXPECT_NEAR(active->angle, 6.283185307179586 * 0.25, 0.05);
    list->reduced_motion = true;
    list->refresh();
    const double held = active->angle;
    for (int i = 0; i < 15; ++i) s.ui.frame(1.0 / 60.0);
    // Compared exactly: with reduced motion the icon must not move at all.
    EXPECT_DOUBLE_EQ(active->angle, held);
    for (std::size_t i = 1; i < list->rows.size(); ++i) EXPECT_EQ(list->rows[i].icon->state, "pending");
}

TEST(PrepLoadingPanel, CancelKeyLeavesOnlyWhileShownAndTheLocaleChoosesTheLanguage) {
    Screen s;
    RoomSession* session = s.root->add(std::make_unique<RoomSession>());
    session->discovery_enabled = false;
    std::vector<std::string> views;
    session->show_view = [&](RoomView v) { views.push_back(room_view_name(v)); };
    session->preparation.begin("local_guest");
    auto made = std::make_unique<PrepLoadingPanel>();
    // Given before the panel joins the tree, so it never stands there without its session. The
    // pointer returned by add replaces the emptied unique_ptr.
    made->session = session;
    PrepLoadingPanel* panel = session->add(std::move(made));
    s.ui.layout();

    s.ui.key(Key::Escape);
    EXPECT_TRUE(views.empty()) << "a hidden panel lets the key pass";

    translation::set_locale("en_GB");
    // The locale is set just before: en_GB is reduced to its language, en, when the panel is
    // shown.
    panel->show_panel(true);
    EXPECT_EQ(panel->list->language, "en");
    EXPECT_EQ(panel->list->rows[0].title->text(), "Connecting to the room · In progress");
    s.ui.key(Key::Escape);
    ASSERT_EQ(views.size(), 1u) << "the key does what ANNULER does";
    EXPECT_EQ(views[0], "garage");
    translation::set_locale("fr_CA");
    // A panel already on screen takes the new locale at its refresh; fr_CA becomes fr.
    panel->refresh();
    EXPECT_EQ(panel->list->language, "fr");
    translation::set_locale("fr");
}
