/*
 * Builds the settings page in two columns and connects its controls to the objects that hold the
 * values. A change goes to its owner first, and the refresh methods then read the owner back, so a
 * button shows what took effect and not merely what was pressed. Sound works differently:
 * announce_audio collects both levels and the mute switch from the controls, redraws them and
 * emits them on the garage. setup must come before the feedback refresh and the audio methods,
 * which use the controls without checking them.
 */
#include "game/menu/settings_page.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/camera/driving_feedback.hpp"
#include "game/diagnostic_screens/report_dialog.hpp"
#include "game/language/language.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/menu_host.hpp"
#include "game/menu/touch_choices.hpp"
#include "game/platform/display_settings.hpp"
#include "game/style/ui_style.hpp"
#include "game/touch/steering_joystick.hpp"

namespace velkstra::game {

namespace {

// Returns the box, not the caption, so that the caller adds its controls under the caption.
VBoxContainer* group(Control& column, const std::string& caption) {
    auto* box = column.emplace_child<VBoxContainer>();
    box->separation = 6;
    box->mouse_filter = MouseFilter::Pass;
    box->add(ui_style::label(caption, 16, true, ui_style::MUTED));
    return box;
}

// The parent takes ownership; the returned pointer is for wiring and later updates.
Button* plain(Control& parent, const std::string& name, const std::string& text, int size, float height) {
    auto b = ui_style::button(text, false, size);
    b->set_name(name);
    b->set_custom_minimum_size({0, height});
    b->size_flags_horizontal = size_flags::ExpandFill;
    return parent.add(std::move(b));
}

// Rounds to the nearest 25 % step and clamps: 60 gives index 2, shown as 50 %, 63 gives 3, and 130
// gives 4.
int level_index(double level) { return std::clamp(static_cast<int>(std::round(level / 25.0)), 0, 4); }

}  // namespace

SettingsPage::SettingsPage() : MenuPage("SettingsPage") {}

void SettingsPage::setup(GarageMenu& garage) {
    MenuPage::setup(garage);
    auto* column = emplace_child<VBoxContainer>("SettingsColumn");
    column->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    column->separation = 14;
    column->mouse_filter = MouseFilter::Pass;
    column->add(ui_style::label("À TA MAIN.", 54, true));
    column->add(ui_style::label("Ta conduite. Ton ambiance sonore.", 23, false, ui_style::MUTED));
    auto* columns = column->emplace_child<HBoxContainer>("SettingsColumns");
    columns->separation = 32;
    columns->mouse_filter = MouseFilter::Pass;
    auto* driving = columns->emplace_child<VBoxContainer>("SettingsDriving");
    auto* sound = columns->emplace_child<VBoxContainer>("SettingsSound");
    for (VBoxContainer* c : {driving, sound}) {
        c->separation = 14;
        c->size_flags_horizontal = size_flags::ExpandFill;
        c->mouse_filter = MouseFilter::Pass;
    }

    feel_select = group(*driving, "SENSIBILITÉ")->emplace_child<TouchChoices>("FeelChoices");
    feel_select->configure({"Confort", "Classique", "Sport"}, 3, 60);
    // Marked before the signal is connected, so the starting choice is not stored as if the player
    // had made it. The refresh methods below leave this group alone.
    feel_select->select(1);
    feel_select->item_selected.connect(this, [this](int i) { garage_->store_feel(i); });

    VBoxContainer* direction = group(*driving, "DIRECTION");
    direction_select = direction->emplace_child<TouchChoices>("SteeringModeChoices");
    direction_select->configure({"Joystick", "Flèches gauche / droite"}, 2, 48);
    direction_select->item_selected.connect(this, [this](int i) {
        // The joystick is looked up at each press, since host or joystick may be absent. Without
        // one the choice goes nowhere and the refresh leaves the mark as it is.
        if (SteeringJoystick* j = garage_->host() ? garage_->host()->steering_joystick() : nullptr) j->set_control_mode(i);
        refresh_steering();
    });
    direction_customize = plain(*direction, "SteeringCustomize", "TAILLE ET POSITION DU JOYSTICK", 18, 42);
    direction_customize->pressed.connect(this, [this] {
        if (SteeringJoystick* j = garage_->host() ? garage_->host()->steering_joystick() : nullptr) j->open_settings(*garage_->menu_root);
    });

    auto* toggles = driving->emplace_child<HBoxContainer>("FeedbackToggles");
    toggles->separation = 10;
    // Each key serves three purposes: it names the button, selects the setting in configure, and
    // finds the button again in refresh_feedback.
    for (const char* key : {"motion", "haptics"}) {
        Button* b = plain(*toggles, std::string("Feedback_") + key, "", 18, 42);
        b->toggle_mode = true;
        const std::string k = key;
        b->toggled.connect(this, [this, k](bool on) {
            if (DrivingFeedback* f = garage_->host() ? garage_->host()->driving_feedback() : nullptr) f->configure(k, on);
            // With no driving feedback to ask, the refresh falls back to on, so a switch just
            // turned off returns to its activated state.
            refresh_feedback();
        });
        feedback_toggles[key] = b;
    }
    // A child of the page and not of a column, so the dialog takes no place among the controls.
    report_dialog = emplace_child<ReportDialog>();
    plain(*driving, "SettingsCrashDiagnostic", "CAPTURE DE LOGS", 20, 48)->pressed.connect(this, [this] {
        report_dialog->open();
    });

    music_select = group(*sound, "MUSIQUE")->emplace_child<TouchChoices>("MusicChoices");
    music_select->configure({"0 %", "25 %", "50 %", "75 %", "100 %"}, 5, 52);
    effects_select = group(*sound, "EFFETS ET INTERFACE")->emplace_child<TouchChoices>("EffectsChoices");
    effects_select->configure({"0 %", "25 %", "50 %", "75 %", "100 %"}, 5, 52);
    // The index is ignored because each announcement carries both levels and the mute state, read
    // afresh from the controls.
    music_select->item_selected.connect(this, [this](int) { announce_audio(); });
    effects_select->item_selected.connect(this, [this](int) { announce_audio(); });
    mute_button = plain(*sound, "MuteButton", "COUPER TOUT", 22, 52);
    mute_button->toggle_mode = true;
    mute_button->toggled.connect(this, [this](bool) { announce_audio(); });
    fullscreen_button = plain(*sound, "SettingsFullscreen", "", 20, 48);
    fullscreen_button->toggle_mode = true;
    fullscreen_button->toggled.connect(this, [this](bool on) {
        if (UiRuntime* runtime = tree() ? tree()->find_service<UiRuntime>() : nullptr) runtime->set_fullscreen(on);
        // Reads the window back after the request, so the button returns to its former state if
        // the change did not happen.
        refresh_display();
    });
    plain(*sound, "SettingsLanguage", "LANGUE / LANGUAGE", 20, 48)->pressed.connect(this, [this] {
        if (auto* language = tree() ? tree()->root()->find_child_as<Language>(Language::NODE_NAME, false) : nullptr)
            language->open_picker();
    });
    plain(*sound, "SettingsRules", "RÈGLES DU JEU", 20, 48)->pressed.connect(this, [this] { garage_->navigate("rules"); });

    auto back = ui_style::button("RETOUR À L’ACCUEIL", true);
    back->set_name("SettingsReturn");
    back->size_flags_horizontal = size_flags::ShrinkBegin;
    settings_return_button = column->add(std::move(back));
    settings_return_button->pressed.connect(this, [this] {
        // Tested at the moment of the press, so a callback set after setup still counts; without
        // one the page returns to the recorded origin.
        if (garage_->settings_return_callback) garage_->go_back();
        else garage_->navigate(garage_->settings_origin);
    });
    // Last, because it writes to both level groups and the mute button, which must exist. These
    // values are shown until the real preferences are given.
    set_audio_preferences(100, 100, false);
}

void SettingsPage::set_return_text(const std::string& text) {
    if (settings_return_button) settings_return_button->set_text(text);
}

void SettingsPage::ready() {
    // Whoever changes it (this page, F11 or Alt+Enter), the window's state is kept for the next start.
    if (UiRuntime* runtime = tree()->find_service<UiRuntime>()) {
        runtime->fullscreen_changed.connect(this, [this](bool on) {
            display_settings::save_fullscreen(files::user_path(display_settings::FILE_NAME), on);
            refresh_display();
        });
    }
    // The toggle was built with no text, and the runtime is found through the tree, so its first
    // true state is filled in here.
    refresh_display();
}

void SettingsPage::refresh_controls() {
    refresh_steering();
    refresh_feedback();
    refresh_display();
}

// Without a runtime or a window the toggle is hidden and treated as off, so the full-screen state
// is asked for only when there is a window.
void SettingsPage::refresh_display() {
    if (!fullscreen_button) return;
    const UiRuntime* runtime = tree() ? tree()->find_service<UiRuntime>() : nullptr;
    const bool window = runtime && runtime->has_window();
    fullscreen_button->set_visible(window);
    const bool on = window && runtime->fullscreen();
    // The second argument keeps the toggle signal quiet; otherwise showing a state would count as
    // a player's choice and request it again.
    fullscreen_button->set_pressed(on, true);
    ui_style::selected_button(*fullscreen_button, on);
    fullscreen_button->set_text(on ? "PLEIN ÉCRAN · ACTIVÉ" : "PLEIN ÉCRAN · DÉSACTIVÉ");
}

void SettingsPage::refresh_steering() {
    SteeringJoystick* j = garage_ && garage_->host() ? garage_->host()->steering_joystick() : nullptr;
    if (!j) return;
    // Connects on the first refresh that finds a joystick, as there may be none during setup. The
    // flag prevents a further connection on each visit, which would repeat the refresh for every
    // change.
    if (!joystick_connected_) {
        joystick_connected_ = true;
        j->preferences_changed.connect(this, [this] { refresh_steering(); });
    }
    direction_select->select(j->mode);
    // Mode 0 is the first choice, "Joystick"; size and position have no use with the arrows. The
    // order given to configure must keep matching the joystick's mode numbers.
    direction_customize->set_disabled(j->mode != 0);
}

void SettingsPage::refresh_feedback() {
    DrivingFeedback* f = garage_ && garage_->host() ? garage_->host()->driving_feedback() : nullptr;
    const bool motion = f ? f->motion : true, haptics = f ? f->haptics : true;
    Button* m = feedback_toggles["motion"];
    Button* h = feedback_toggles["haptics"];
    m->set_pressed(motion, true);
    h->set_pressed(haptics, true);
    ui_style::selected_button(*m, motion);
    ui_style::selected_button(*h, haptics);
    m->set_text(motion ? "EFFETS CAMÉRA · ACTIVÉS" : "EFFETS CAMÉRA · DÉSACTIVÉS");
    h->set_text(haptics ? "VIBRATIONS · ACTIVÉES" : "VIBRATIONS · DÉSACTIVÉES");
}

// Redraws without announcing, so stored preferences can be loaded through it. A level between
// steps is shown at the nearest one, and nothing here sends that rounded value back.
void SettingsPage::set_audio_preferences(double music, double effects, bool muted) {
    music_select->select(level_index(music));
    effects_select->select(level_index(effects));
    mute_button->set_pressed(muted, true);
    ui_style::selected_button(*mute_button, muted);
    mute_button->set_text(muted ? "SON COUPÉ  ✓" : "COUPER TOUT");
}

// Indexes 2 and 4 become 50 and 100. Muting does not set the levels to 0: they are sent beside the
// flag, so the chosen volumes survive it. The display is updated before the signal, so listeners
// find the page already in its new state.
void SettingsPage::announce_audio() {
    const double music = 25.0 * music_select->selected, effects = 25.0 * effects_select->selected;
    const bool muted = mute_button->button_pressed();
    set_audio_preferences(music, effects, muted);
    garage_->audio_settings_changed.emit(music, effects, muted);
}

}  // namespace velkstra::game
