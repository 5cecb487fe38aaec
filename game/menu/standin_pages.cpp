#include "game/menu/standin_pages.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/badge_menu_page.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {
Button* menu_button(Control& parent, const std::string& name, const std::string& text, bool accent, int size = 24) {
    auto b = ui_style::button(text, accent, size);
    b->set_name(name);
    b->set_custom_minimum_size({220, 64});
    b->size_flags_horizontal = size_flags::ExpandFill;
    return parent.add(std::move(b));
}
}  // namespace

HomePage::HomePage() : MenuPage("HomePage") { set_anchors_and_offsets_preset(LayoutPreset::FullRect); }

void HomePage::setup(GarageMenu& garage) {
    MenuPage::setup(garage);
    auto* back = emplace_child<ColorRect>("HomeBackground", ui_style::PAPER);
    back->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    back->mouse_filter = MouseFilter::Ignore;
    // A low landscape screen scrolls the page; the focused button is always scrolled into view.
    auto* scroll = emplace_child<TouchScroll>("HomeScroll");
    scroll->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 16);
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    scroll->follow_focus = true;
    auto* centre = scroll->emplace_child<CenterContainer>("HomeCentre");
    centre->size_flags_horizontal = size_flags::ExpandFill;
    centre->size_flags_vertical = size_flags::ExpandFill;
    centre->mouse_filter = MouseFilter::Pass;
    auto* column = centre->emplace_child<VBoxContainer>("HomeColumn");
    column->separation = 12;
    column->mouse_filter = MouseFilter::Pass;
    auto logo = ui_style::logo();
    logo->set_custom_minimum_size({192, 64});
    column->add(std::move(logo));
    pilot_line = column->add(ui_style::label("", 20, false, ui_style::MUTED));
    pilot_line->set_name("HomePilot");
    pilot_line->horizontal_alignment = HorizontalAlignment::Center;
    pilot_line->auto_translate = false;  // a name, shown as it is
    auto* play = column->emplace_child<HBoxContainer>("HomePlayRow");
    play->separation = 12;
    struct Entry { const char* key; const char* name; const char* text; };
    for (const Entry& e : {Entry{"online", "HomeOnline", "EN LIGNE"}, Entry{"solo", "HomeSolo", "SOLO"},
                           Entry{"local", "HomeLocal", "EN LOCAL"}}) {
        Button* b = menu_button(*play, e.name, e.text, std::string(e.key) == "solo", 28);
        const std::string target = std::string(e.key) == "solo" ? "modes" : e.key;
        b->pressed.connect(this, [this, target] { garage_->navigate(target); });
        garage.home_buttons[e.key] = b;
    }
    auto* more = column->emplace_child<GridContainer>("HomeMenuGrid");
    more->columns = 3;
    more->h_separation = more->v_separation = 10;
    for (const Entry& e : {Entry{"garage", "HomeGarage", "GARAGE"}, Entry{"profile", "HomeProfile", "MON PILOTE"},
                           Entry{"achievements", "HomeBadges", "RÉUSSITES"}, Entry{"weekly", "HomeWeekly", "DÉFI DE LA SEMAINE"},
                           Entry{"store", "HomeStore", "BOUTIQUE"}, Entry{"settings", "HomeSettings", "RÉGLAGES"}}) {
        Button* b = menu_button(*more, e.name, e.text, false, 20);
        const std::string target = e.key;
        b->pressed.connect(this, [this, target] { garage_->navigate(target); });
    }
    auto* match = column->emplace_child<HBoxContainer>("HomeMatchRow");
    match->separation = 12;
    resume = menu_button(*match, "HomeResume", "REPRENDRE LA PARTIE  ›", true, 22);
    resume->pressed.connect(this, [this] { garage_->resume_requested.emit(); });
    quit = menu_button(*match, "HomeQuit", "QUITTER LA PARTIE", false, 22);
    quit->pressed.connect(this, [this] { garage_->quit_requested.emit(); });
    update_slot = column->emplace_child<HBoxContainer>("HomeUpdateSlot");
}

void HomePage::refresh() {
    if (!garage_) return;
    if (pilot_line && garage_->name_input) pilot_line->set_text(garage_->name_input->text());
    resume->set_visible(garage_->can_resume);
    quit->set_visible(garage_->can_resume);
}

ProfilePage::ProfilePage() : PendingPage("ProfilePage", "MON PILOTE") {
    drawer = emplace_child<Control>("ProfileDrawer");
    drawer->hide();
}

void PilotsPages::setup(GarageMenu& garage) {
    badges = static_cast<BadgeMenuPage*>(garage.new_page("achievements", std::make_unique<BadgeMenuPage>()));
    badges->setup(garage);
    garage.new_page("profiles", std::make_unique<PendingPage>("PilotsPage", "MES PILOTES"));
}

void PilotsPages::refresh_badges() {
    if (badges) badges->refresh();
}

bool StorePage::back() {
    if (section != "detail") return false;
    section = previous_section.empty() ? "packs" : previous_section;
    reward_id = previous_reward_id;
    pack_id.clear();
    return true;
}

RulesPage::RulesPage() : MenuPage("RulesPage") { set_anchors_and_offsets_preset(LayoutPreset::FullRect); }

void RulesPage::setup(GarageMenu& garage) {
    MenuPage::setup(garage);
    auto* column = emplace_child<VBoxContainer>("RulesColumn");
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    column->separation = 12;
    column->add(ui_style::label("RÈGLES DU JEU", 44, true));
    auto* text = column->add(ui_style::label("Monte sur la remorque et tiens 5 secondes pour gagner la manche.", 22));
    text->set_autowrap(true);
    auto ok = ui_style::button("COMPRIS  ›", true);
    ok->set_name("RulesDone");
    ok->size_flags_horizontal = size_flags::ShrinkBegin;
    column->add(std::move(ok))->pressed.connect(this, [this] { garage_->go_back(); });
}

WeeklyPage::WeeklyPage() : PendingPage("WeeklyPage", "DÉFI DE LA SEMAINE") {}

void WeeklyPage::setup(GarageMenu& garage, bool board) {
    MenuPage::setup(garage);
    leaderboard = board;
    set_name(board ? "WeeklyBoardPage" : "WeeklyPage");
    auto* back = emplace_child<ColorRect>("WeeklyBackground", ui_style::PAPER);
    back->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    back->mouse_filter = MouseFilter::Ignore;
    move_child(back, 0);
    auto* column = find_child_as<VBoxContainer>("PendingColumn");
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 24);
    if (Label* title = column->find_child_as<Label>("WeeklyPageTitle")) title->set_text(board ? "CLASSEMENT DE LA SEMAINE" : "DÉFI DE LA SEMAINE");
    auto b = ui_style::button("‹  RETOUR", false);
    b->set_name(board ? "WeeklyBoardBack" : "WeeklyBack");
    b->size_flags_horizontal = size_flags::ShrinkBegin;
    column->add(std::move(b))->pressed.connect(this, [this] { garage_->go_back(); });
}

}  // namespace velkstra::game
