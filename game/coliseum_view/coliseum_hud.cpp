/*
 * Builds the race screen, the pause panel and the result overlay as node trees, then rewrites
 * their labels from the match state every frame. Child nodes own the widgets, and the member
 * pointers are only shortcuts into them, so clear_root must null them whenever the root is
 * emptied. Screens that are replaced go through retired_ and are destroyed on the next process
 * call, which lets a button handler replace the screen it belongs to. Most values shown come from
 * slot 0, which this HUD treats as the local player's car.
 */
#include "game/coliseum_view/coliseum_hud.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum_view/arena_radar.hpp"
#include "game/coliseum_view/arena_view.hpp"
#include "game/coliseum_view/impact_feed.hpp"
#include "game/coliseum_view/lab_screens.hpp"
#include "game/coliseum_view/results_panel.hpp"
#include "game/hud/hud_frame.hpp"
#include "game/results/king_roster.hpp"
#include "game/results/round_end_data.hpp"
#include "game/results/round_end_transition.hpp"
#include "game/coliseum_view/rivals_list.hpp"
#include "game/hud/boost_hud.hpp"
#include "game/hud/compact_hud.hpp"
#include "game/hud/final_seconds.hpp"
#include "game/hud/hud_icons.hpp"
#include "game/hud/race_clock.hpp"
#include "game/screens/pause_panel.hpp"
#include "game/style/ui_style.hpp"
#include "game/touch/drive_pad.hpp"
#include "game/touch/steering_joystick.hpp"

namespace velkstra::game {

namespace cfg = coliseum_config;

namespace {

// The format must consume exactly two ints. The buffer holds 95 characters plus the terminator,
// and snprintf cuts anything longer.
std::string printf_text(const char* format, int a, int b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

std::unique_ptr<Button> hud_button(const std::string& name, const std::string& text, bool accent = false, int size = 20) {
    auto b = ui_style::button(text, accent, size);
    b->set_name(name);
    b->auto_translate = false;
    return b;
}

}  // namespace

ColiseumHud::ColiseumHud() : CanvasLayer("ColiseumHUD", LAYER) {}
ColiseumHud::~ColiseumHud() = default;

std::string ColiseumHud::txt(const std::string& fr, const std::string& en) { return translation::english() ? en : fr; }

void ColiseumHud::enter_tree() {
    // The panels and signal connections below are made once; entering the tree again keeps the
    // existing ones.
    if (built_) return;
    built_ = true;
    auto* r = emplace_child<Control>("ColiseumRoot");
    r->set_anchors_preset(LayoutPreset::FullRect);
    r->mouse_filter = MouseFilter::Ignore;
    r->auto_translate = false;
    root = r;
    auto* pause_layer = emplace_child<CanvasLayer>("ColiseumPauseLayer", PAUSE_LAYER);
    pause_panel = pause_layer->add(std::make_unique<PausePanel>());
    pause_panel->set_key_help(PausePanel::KeyHelp::Coliseum);
    pause_panel->resume_requested.connect(this, [this] {
        // The paused_now test makes this a pure resume: without it, a request arriving while the
        // round runs would toggle it into pause.
        if (scene && view && view->paused_now()) view->toggle_pause();
    });
    pause_panel->quit_requested.connect(this, [this] {
        if (view) view->return_menu();
    });
    // The impact signal is connected only here, so scene has to be set before this node enters the
    // tree.
    if (scene) scene->impact.connect(this, [this](const std::vector<ImpactEvent>& events) { show_impacts(events); });
    set_process(true);
    show_menu();
}

void ColiseumHud::process(double) {
    // Screens detached since the last frame are destroyed here, once the handlers that detached
    // them have returned.
    retired_.clear();
    if (race && scene && !scene->menu_open()) update_values();
}

// Empties the root for the next screen. The order matters: the announcement was handed the race
// and overlay nodes, so it is cancelled before they are detached. Afterwards every pointer into
// the old tree is nulled, which is also how the other methods tell that no race screen or overlay
// is up.
void ColiseumHud::clear_root() {
    if (round_end) round_end->cancel();
    if (pause_panel) pause_panel->close();
    // Detached now, freed a frame later: the button whose press got here may still be running.
    if (root)
        while (root->child_count() > 0) retired_.push_back(root->remove_child(root->child(0)));
    // The view's map points at pads that have just been detached, so it is emptied along with
    // them.
    if (view) view->pads.clear();
    overlay = nullptr;
    race = nullptr;
    joystick = nullptr;
    radar = nullptr;
    rivals = nullptr;
    pilot_intro = nullptr;
    roster = nullptr;
    impact_feedback = nullptr;
    health_text = nullptr;
    health = nullptr;
    status = assists = damage = shield_hud = nullptr;
    boost_hud = nullptr;
    clock = alive_text = round_line = message = nullptr;
    spectator = personal_button = nullptr;
    vehicle_text = nullptr;
    count_buttons.clear();
    surface_buttons.clear();
    vehicle_buttons.clear();
    // The cache is keyed by the instance ids of labels that are now gone.
    fitted_.clear();
}

// All four distances are measured inwards from the bottom corner chosen by from_right, so with
// from_right the left value is the larger one. The gas pad (254, 18, 261, 21) runs from 254 to 18
// units off the right edge, 236 wide, and from 261 to 21 above the bottom, 240 high.
DrivePad* ColiseumHud::add_pad(Control& parent, const std::string& kind, float left, float right, float top, float bottom,
                               bool from_right) {
    auto* pad = parent.add(std::make_unique<DrivePad>(kind));
    pad->set_name("Pad_" + kind);
    pad->mouse_filter = MouseFilter::Ignore;
    if (from_right) {
        pad->set_anchors(1, 1, 1, 1);
        pad->set_offsets(-left, -top, -right, -bottom);
    } else {
        pad->set_anchors(0, 1, 0, 1);
        pad->set_offsets(left, -top, right, -bottom);
    }
    // Registered by kind so that update_values can show and press it by name.
    if (view) view->pads[kind] = pad;
    return pad;
}

void ColiseumHud::show_race() {
    if (!root || !scene) return;
    const bool english = translation::english();
    // A lab round's own car is "TOI"; in a room every seat, this phone's too, keeps its member's name.
    if (!scene->launched_from_menus() && scene->online_roster().empty() && !scene->roster().empty()) {
        // Done on each build, so the name follows the language in use when the race screen opens.
        scene->rename_player(english ? "YOU" : "TOI");
    }
    clear_root();
    // The race screen keeps its 1280 x 720 proportions on a low screen (a phone held sideways).
    auto* r = root->emplace_child<HudFrame>("ColiseumRace");
    r->auto_translate = false;
    race = r;

    // The status card, top left.
    Panel* card = compact_hud::panel(*race);
    health_text = compact_hud::label(*card, "ColiseumHealthText", {12, 8}, 150, 22);
    auto bar = ui_style::meter(Color::hex("#65C6A4"), Color(1, 1, 1, 0.15f), 10);
    bar->set_name("ColiseumHealth");
    health = card->add(std::move(bar));
    health->set_position({166, 17});
    health->set_size({100, 10});
    status = compact_hud::label(*card, "ColiseumEliminations", {12, 40}, 82, 15, "eliminations");
    assists = compact_hud::label(*card, "ColiseumAssists", {96, 40}, 86, 15, "assists");
    damage = compact_hud::label(*card, "ColiseumDamage", {184, 40}, 90, 15, "damage");
    auto* divider = card->emplace_child<Panel>("ColiseumCardDivider");
    divider->style = ui_style::panel(Color(1, 1, 1, 0.18f), Color(0, 0, 0, 0), 0);
    divider->mouse_filter = MouseFilter::Ignore;
    divider->set_position({12, 74});
    divider->set_size({256, 1});
    shield_hud = compact_hud::label(*card, "ColiseumShield", {12, 84}, 124, 18, "shield");
    shield_hud->self_modulate = Color(1, 1, 1, 1);
    auto boost = std::make_unique<BoostHud>();
    boost_hud = card->add(std::move(boost));
    compact_hud::boost(*boost_hud, {140, 86});

    // The round clock, top centre.
    const race_clock::Parts parts = race_clock::create(*race);
    clock = parts.clock;
    alive_text = parts.subtitle;
    round_line = parts.round;
    round_line->auto_translate = false;
    round_line->set_text(printf_text(english ? "ROUND %d / %d" : "MANCHE %d / %d", round_number(), round_total()));

    auto feed = std::make_unique<ColiseumImpactFeed>();
    // The feed shares the round line made above, so the clock parts have to exist first.
    feed->round_label = round_line;
    impact_feedback = race->add(std::move(feed));

    auto pause = hud_button("ColiseumPause", "PAUSE", false, 20);
    pause->set_anchors(1, 0, 1, 0);
    pause->set_offsets(-150, 18, -22, 78);
    race->add(std::move(pause))->pressed.connect(this, [this] {
        if (view) view->toggle_pause();
    });

    auto radar_made = std::make_unique<ColiseumRadar>();
    radar_made->scene = scene;
    radar_made->set_anchors(1, 0, 1, 0);
    // The radar takes 212 by 230 units, its right edge level with the pause button's and its top
    // 12 below that button's bottom at 78.
    radar_made->set_offsets(-22 - 212, 90, -22, 90 + 230);
    radar = race->add(std::move(radar_made));

    auto* msg = race->add(ui_style::label("", 64, true, ui_style::PAPER));
    msg->set_name("ColiseumMessage");
    msg->auto_translate = false;
    msg->horizontal_alignment = HorizontalAlignment::Center;
    msg->vertical_alignment = VerticalAlignment::Center;
    msg->outline_size = 6;
    msg->outline_color = ui_style::INK;
    // Between the round line and the player's own name, which floats at about half the height.
    msg->set_anchors(0, 0.16f, 1, 0.42f);
    msg->set_offsets(0, 0, 0, 0);
    message = msg;

    auto stick = std::make_unique<SteeringJoystick>("ColiseumJoystick");
    stick->scene = view;
    stick->set_anchors_preset(LayoutPreset::FullRect);
    joystick = race->add(std::move(stick));

    add_pad(*race, "left", 24, 166, 211, 21, false);
    add_pad(*race, "right", 180, 322, 211, 21, false);
    add_pad(*race, "brake", 510, 266, 211, 21, true);
    add_pad(*race, "gas", 254, 18, 261, 21, true);
    joystick->sync_controls();

    auto list = std::make_unique<ColiseumRivals>();
    list->scene = scene;
    list->set_position({22, 192});
    // Both callbacks read the HUD's members when they are called, not now: once the joystick
    // pointer is nulled, the list gets 720, the bottom of the layout.
    list->joystick_top = [this] { return joystick ? joystick->region().position.y : 720.0f; };
    list->overlay_shown = [this] { return overlay != nullptr; };
    rivals = race->add(std::move(list));
    rivals->hide();

    auto watch = hud_button("ColiseumSpectator", txt("SPECTATEUR · CHANGER DE VOITURE", "SPECTATOR · NEXT CAR"));
    watch->set_anchors(0.5f, 1, 0.5f, 1);
    watch->set_offsets(-220, -90, 220, -24);
    spectator = race->add(std::move(watch));
    spectator->hide();
    spectator->pressed.connect(this, [this] {
        if (view) view->next_spectator();
    });
    auto mine = hud_button("ColiseumPersonalResult", txt("MON RÉSULTAT", "MY RESULT"), true);
    mine->set_anchors(1, 1, 1, 1);
    mine->set_offsets(-260, -90, -22, -24);
    personal_button = race->add(std::move(mine));
    personal_button->hide();
    personal_button->pressed.connect(this, [this] {
        // Deferred so that the results are built after the press handler has finished.
        if (tree()) tree()->call_deferred(this, [this] { show_results(); });
    });

    // The shared participants toggle opens and closes the rivals list, nothing else.
    roster = RaceRoster::configure(*race, scene->pilot_roster(), compact_hud::PARTICIPANTS_TOP, rivals);
    pilot_intro = roster->toggle;
    rivals_open_ = false;
    pilot_intro->toggled.connect(this, [this](bool on) {
        rivals_open_ = on;
        if (tree()) tree()->call_deferred(this, [this] { update_values(); });
    });
    // Fills every label at once, so the screen does not show blank values until the next process
    // call.
    update_values();
}

// Keeps the flag, the toggle and the list in step. Either widget may be absent when no race screen
// is built, and the flag is then set alone.
void ColiseumHud::set_rivals_open(bool open) {
    rivals_open_ = open;
    if (pilot_intro) pilot_intro->set_pressed(open, true);
    if (rivals) rivals->set_visible(open);
}

void ColiseumHud::fit_stat(Label& label, int maximum, int minimum) {
    const std::uint64_t key = label.instance_id().value;
    const auto it = fitted_.find(key);
    // Measuring is skipped while the text is the same. Only the text is compared, so a label
    // should keep one size range between changes.
    if (it != fitted_.end() && it->second == label.text()) return;
    fitted_[key] = label.text();
    const FontRef font = ui_style::title();
    const float width = label.size().x;
    int chosen = minimum;
    for (int size = maximum; size >= minimum; --size) {
        // Sizes are tried from the largest down, and the first that fits wins; for the health text
        // that means 22, 21 and so on to 17, which is kept even if it is too wide. With no font or
        // no width there is nothing to measure against, so the maximum is taken.
        if (!font || width <= 0.0f || font->string_width(label.text(), size) <= width) {
            chosen = size;
            break;
        }
    }
    label.set_font_size(chosen);
}

void ColiseumHud::update_values() {
    // Without a race screen there are no labels to write, and an empty health list means there is
    // no slot 0 to read.
    if (!race || !scene || scene->combat().health.empty()) return;
    const bool english = translation::english();
    const Combat& combat = scene->combat();
    const double hp = combat.health[0];
    const bool undecided = combat.winner == Combat::RUNNING;
    // An authoritative match knows all its values. Otherwise assists, shield and boost count as
    // known only when the matching metadata is present on the scene, and unknown assists or shield
    // show a dash, not a misleading zero.
    const bool authority = scene->authoritative();

    if (roster) {
        const bool available = !scene->paused();
        roster->set_available(available);
        // Pausing makes the participants toggle unavailable, so the list counts as closed and does
        // not reopen by itself on resume.
        if (!available) rivals_open_ = false;
    }
    const double maximum = cfg::health_of(scene->selected_model());
    health->set_max(std::max(1.0, maximum));
    health->set_value(std::max(0.0, hp));
    // Health is rounded up, so a car with 0.2 left shows 1 and not 0. The tiny subtraction keeps a
    // value a hair above 50 from showing as 51.
    health_text->set_text(printf_text(english ? "HP · %d / %d" : "PV · %d / %d", static_cast<int>(std::ceil(hp - 1e-9)),
                                      static_cast<int>(std::lround(maximum))));
    fit_stat(*health_text, 22, 17);

    int alive = 0;
    for (double h : combat.health) alive += h > 0.0 ? 1 : 0;
    if (combat.overtime) {
        alive_text->set_text(english ? "OVERTIME · DAMAGE ×3" : "PROLONGATION · DÉGÂTS ×3");
        alive_text->set_font_size(17);
    } else {
        alive_text->set_text(std::to_string(alive) + (english ? " REMAINING" : " SURVIVANTS"));
        alive_text->set_font_size(20);
    }
    const int remaining = scene->remaining_seconds();
    // Whole seconds split into minutes and seconds: 75 gives "01:15".
    clock->set_text(printf_text("%02d:%02d", remaining / 60, remaining % 60));
    // Elapsed time runs on through overtime, so the end moves from 90 to 120 instead of
    // restarting: at 100 seconds in overtime, 20 are left.
    const double left = std::max(0.0, (combat.overtime ? 120.0 : 90.0) - scene->elapsed());
    final_seconds::update(*clock, left, scene->countdown() <= 0.0 && undecided, combat.overtime);

    status->set_text((english ? "ELIM. · " : "ÉLIM. · ") + std::to_string(combat.kills.empty() ? 0 : combat.kills[0]));
    damage->set_text((english ? "DAMAGE · " : "DÉGÂTS · ") + std::to_string(combat.dealt.empty() ? 0 : std::llround(combat.dealt[0])));
    const bool assists_known = authority || scene->has_meta("hud_assists_supported");
    assists->set_text(std::string(english ? "ASSISTS · " : "ASSIST. · ") +
                      (assists_known && !combat.assists.empty() ? std::to_string(combat.assists[0]) : std::string("—")));
    fit_stat(*status, 15, 11);
    fit_stat(*damage, 15, 11);
    fit_stat(*assists, 15, 11);

    const bool shield_known = authority || scene->has_meta("coliseum_shield_supported");
    const std::string word = english ? "SHIELD" : "DÉFENSE";
    if (shield_known && !combat.shields.empty()) {
        const Shield& s = combat.shields[0];
        // Active is tested before used, so a shield that is running shows "!" whatever its used
        // flag says.
        if (s.active()) {
            shield_hud->set_text(word + " !");
            shield_hud->font_color = SHIELD_ACTIVE;
        } else if (s.used) {
            shield_hud->set_text(word + " · 0/1");
            shield_hud->font_color = SHIELD_USED;
        } else {
            shield_hud->set_text(word + " · 1/1");
            shield_hud->font_color = ui_style::PAPER;
        }
    } else {
        shield_hud->set_text(word + " · —");
        shield_hud->font_color = SHIELD_USED;
    }
    fit_stat(*shield_hud, 18, 13);

    // The centre message: the later rule wins.
    std::string text;
    int size = 64;
    if (scene->countdown() > 0.0) {
        // Rounded up like the health: 2.4 seconds left shows 3, and a value just above 2 through
        // rounding error still shows 2.
        text = std::to_string(static_cast<int>(std::ceil(scene->countdown() - 1e-9)));
    } else if (scene->elapsed() < 1.0 && scene->phase() == MatchPhase::Racing) {
        text = english ? "FIGHT!" : "COMBAT !";
    }
    if (hp <= 0.0 && undecided) {
        text = english ? "ELIMINATED · SPECTATING" : "ÉLIMINÉ · SPECTATEUR";
        size = 34;
    }
    // Placed after the elimination rule, so an eliminated player sees the overtime notice for
    // OVERTIME_MESSAGE_SECONDS and then the spectator text again. The decided check removes it as
    // soon as there is a winner.
    if (combat.overtime && undecided && scene->elapsed() < cfg::MATCH_SECONDS + cfg::OVERTIME_MESSAGE_SECONDS) {
        text = english ? "OVERTIME · 30 S\nDAMAGE ×3" : "PROLONGATION · 30 S\nDÉGÂTS ×3";
        size = 40;
    }
    message->set_text(text);
    if (message->font_size != size) message->set_font_size(size);

    const bool out = hp <= 0.0 && undecided;
    spectator->set_visible(out);
    // An eliminated player can look at a personal result early only in rounds launched from the
    // menus; lab rounds offer spectating alone.
    personal_button->set_visible(out && scene->launched_from_menus());

    const bool driving = hp > 0.0 && !scene->paused();
    if (joystick) joystick->set_visible(driving);
    const bool arrows = joystick && joystick->mode == 1;
    if (view)
        for (auto& [name, pad] : view->pads) {
            // Gas and brake show whenever the player is driving; the other pads, left and right,
            // show only when the joystick is in mode 1.
            const bool visible = driving && (name == "gas" || name == "brake" || arrows);
            pad->set_visible(visible);
            // Pads appear during the countdown but do not light up until it ends, even if their
            // control is already held.
            pad->pressed = visible && scene->countdown() <= 0.0 && view->held(name);
        }
    if (boost_hud && view && view->pads.count("gas") && !scene->drives.empty()) {
        const RoundBoost& b = scene->drives[0]->round_boost;
        boost_hud->show_boost(b.used, b.remaining > 0.0, authority || scene->has_meta("acceleration_boost_supported"));
    }
}

// Gives a panel a 22-unit margin and a column that scrolls vertically only, so long content stays
// reachable on a low screen. The panel owns all of it; the returned column is for the caller to
// fill.
VBoxContainer* ColiseumHud::stack_in(Panel& panel, float spacing) {
    auto* margin = panel.emplace_child<MarginContainer>("OverlayMargin");
    margin->set_anchors_preset(LayoutPreset::FullRect);
    margin->set_margin_all(22);
    auto* scroll = margin->emplace_child<ScrollContainer>("OverlayScroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    auto* stack = scroll->emplace_child<VBoxContainer>("OverlayStack");
    stack->size_flags_horizontal = size_flags::ExpandFill;
    stack->separation = spacing;
    return stack;
}

Panel* ColiseumHud::panel_at(Control& parent, const Rect2& rect, const Color& fill) {
    auto* p = parent.emplace_child<Panel>("PaperPanel");
    p->style = ui_style::panel(fill);
    p->set_position(rect.position);
    p->set_size(rect.size);
    return p;
}

// Opens a fresh overlay in place of the pause panel, the radar and any earlier overlay, and
// returns the empty column to fill. It needs a built root. The paper is centred horizontally and
// stops 38 units short of the top and bottom: a width of 600 gives offsets of -300 and 300.
VBoxContainer* ColiseumHud::center_overlay(float width, float spacing) {
    if (pause_panel) pause_panel->close();
    if (radar) radar->hide();
    if (overlay) {
        Control* gone = overlay;
        overlay = nullptr;
        // Kept in retired_ for a frame, because the press that led here may come from a button
        // inside this overlay.
        if (Node* parent = gone->parent()) retired_.push_back(parent->remove_child(gone));
    }
    auto* shade = root->emplace_child<Panel>("ColiseumOverlay");
    shade->style = ui_style::panel(Color(0, 0, 0, 0.54f), Color(0, 0, 0, 0), 0);
    shade->set_anchors_preset(LayoutPreset::FullRect);
    // The shade covers the whole screen and takes the mouse, so presses do not reach the race
    // controls behind it.
    shade->mouse_filter = MouseFilter::Stop;
    overlay = shade;
    auto* paper = shade->emplace_child<Panel>("ColiseumOverlayPanel");
    paper->style = ui_style::panel();
    paper->set_anchors(0.5f, 0, 0.5f, 1);
    paper->set_offsets(-width / 2, 38, width / 2, -38);
    ++overlays_built;
    return stack_in(*paper, spacing);
}

// Opening hides the radar behind the panel. Closing also removes any overlay that is up, a
// personal result included, then shows the radar and refreshes it, since the race may have moved
// on while it was hidden.
void ColiseumHud::show_pause(bool value) {
    if (!pause_panel) return;
    if (!value) {
        pause_panel->close();
        if (overlay) {
            Control* gone = overlay;
            overlay = nullptr;
            if (Node* parent = gone->parent()) retired_.push_back(parent->remove_child(gone));
        }
        if (radar) {
            radar->show();
            radar->refresh();
        }
        return;
    }
    if (radar) radar->hide();
    pause_panel->open(true, "");
}

// Can run more than once in a round. A personal result opened before the end is built without an
// announcement; once the round is decided, the next call rebuilds it with the final outcome and
// announces it. Later calls return early while that overlay is still up, so it is not rebuilt
// under the player.
void ColiseumHud::show_results() {
    if (!scene) return;
    const bool decided = scene->combat().decided();
    // An empty id never counts as announced, since it cannot tell one round from another.
    const bool announced = round_end && !round_id().empty() && round_end->last_id == round_id();
    if (decided && overlay && announced) return;
    build_results();
    announce_round_end();
}

void ColiseumHud::announce_round_end() {
    if (!scene || !scene->combat().decided()) return;
    // Created on first use as a child of the HUD and not of the root, so clear_root cancels it but
    // does not remove it.
    if (!round_end) round_end = emplace_child<RoundEndTransition>();
    // The overlay is handed over here, so the results have to be built before this call.
    round_end->play(round_summary(), race, overlay);
}

std::string ColiseumHud::round_id() const {
    if (!round_end_id.empty()) return round_end_id;
    return scene ? scene->match_id() : std::string();
}

int ColiseumHud::round_number() const {
    // A positive room_rounds is what marks a friends room; round_total uses the same test, so the
    // two numbers come from one source.
    if (view && view->room_rounds > 0) return view->room_round;
    return scene ? scene->series().number : 1;
}

int ColiseumHud::round_total() const {
    if (view && view->room_rounds > 0) return view->room_rounds;
    return scene ? scene->series().total : 1;
}

Record ColiseumHud::round_summary() const {
    round_end_data::ColiseumFacts facts;
    if (!scene) return round_end_data::coliseum(facts);
    // Until the round is decided, -2 is passed in place of the combat's own winner value.
    facts.winner = scene->combat().decided() ? scene->combat().winner : -2;
    facts.finish_reason = scene->combat().finish_reason;
    facts.series_number = round_number();
    facts.series_total = round_total();
    facts.pilot_roster = scene->pilot_roster();
    facts.match_id = round_id();
    return round_end_data::coliseum(facts);
}

void ColiseumHud::build_results() {
    if (!scene) return;
    if (scene->launched_from_menus()) {
        coliseum_results_panel::build(*this);
    } else {
        coliseum_lab_screens::build_results(*this);
    }
}

void ColiseumHud::show_impacts(const std::vector<ImpactEvent>& events) {
    // Impacts that arrive in the menu, the countdown or a pause are dropped and not queued, so
    // none appear late when the race goes on.
    if (!impact_feedback || !scene || scene->menu_open() || scene->countdown() > 0.0 || scene->paused()) return;
    impact_feedback->impacts(events, scene->combat().overtime);
}

void ColiseumHud::show_menu() { coliseum_lab_screens::show_menu(*this); }
void ColiseumHud::sync_choices() { coliseum_lab_screens::sync_choices(*this); }

}  // namespace velkstra::game
