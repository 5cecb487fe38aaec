/*
 * Turns one pointer's horizontal travel into a steering axis and keeps the preferences that shape
 * it. An event goes through handle(), which checks available() and region(), then take() or
 * steer_to() set displacement and axis for the round loop to read and draw() to show. The setters
 * change a preference in memory, save it, and have the settings sample load it again. The same
 * class serves as the main joystick, fed by its scene, and as the sample, fed by gui_input();
 * preview tells them apart. reset() is the common way to let go of the pointer.
 */
#include "game/touch/steering_joystick.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/math/mathf.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/h_slider.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "game/style/hud_theme.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"
#include "game/touch/choice_row.hpp"
#include "game/touch/drive_pad.hpp"
#include "game/touch/steering_scene.hpp"

namespace velkstra::game {

namespace {
constexpr const char* SECTION = "joystick";

// A wrong type, a boolean, NaN or infinity gives the fallback, while a finite number out of range
// is pulled to the nearest end: 1.7 becomes 1.0. NaN has to be caught first because std::clamp
// would hand it through.
double clamp_real(const Record& v, double fallback) {
    if (!v.is_number() || v.is_boolean()) return fallback;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return fallback;
    return std::clamp(d, 0.0, 1.0);
}

// The clamp happens on the double, before the cast, so a huge stored number cannot overflow the
// int. With hi = 2, 1.9 gives 1, -0.5 gives 0 and 1e12 gives 2.
int clamp_int(const Record& v, int fallback, int hi) {
    if (!v.is_number() || v.is_boolean()) return fallback;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return fallback;
    return static_cast<int>(std::clamp(std::floor(d), 0.0, static_cast<double>(hi)));
}

// The cache also keeps the result of a failed load, so draw() does not go back to the disk on each
// redraw for a missing picture.
TextureRef art(const char* file) {
    static std::map<std::string, TextureRef> cache;
    auto it = cache.find(file);
    if (it == cache.end()) it = cache.emplace(file, Texture2D::load(files::asset_path(std::string("controls/art/") + file))).first;
    return it->second;
}
}  // namespace

JoystickPreferences JoystickPreferences::clean(const ConfigFile& file) {
    JoystickPreferences p;
    p.mode = clamp_int(file.get_value(SECTION, "mode"), 0, 1);
    p.size = clamp_int(file.get_value(SECTION, "size"), 1, 2);
    p.horizontal = clamp_real(file.get_value(SECTION, "horizontal"), 0.5);
    p.vertical = clamp_real(file.get_value(SECTION, "vertical"), 0.5);
    return p;
}

void JoystickPreferences::write(ConfigFile& file) const {
    file.set_value(SECTION, "mode", mode);
    file.set_value(SECTION, "size", size);
    file.set_value(SECTION, "horizontal", horizontal);
    file.set_value(SECTION, "vertical", vertical);
}

// The sign is flipped because x grows to the right while +1 means left. With travel 47, a
// displacement of 23.5 gives v = 0.5 and an axis of -(0.4 / 0.9)^1.25, about -0.36; the full 47
// gives -1. The negated test on travel also turns NaN into 0.
double steering_axis(double displacement, double travel) {
    if (!(travel > 0.0)) return 0.0;
    const double v = displacement / travel;
    return -math::sign(v) * std::pow(std::max(0.0, std::abs(v) - 0.1) / 0.9, 1.25);
}

SteeringJoystick::SteeringJoystick(std::string name, bool preview_) : Control(std::move(name)), preview(preview_) {
    // The main joystick is fed by its scene; the sample takes its own presses.
    mouse_filter = preview ? MouseFilter::Stop : MouseFilter::Ignore;
    if (!preview) set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    else set_custom_minimum_size({500, 340});
}

void SteeringJoystick::ready() {
    load_preferences();
    // A new size moves the zone and changes the travel, so a finger held across the resize would
    // steer from an outdated origin.
    resized.connect(this, [this] { reset(); });
    if (!preview) set_process(true);
}

JoystickPreferences SteeringJoystick::current() const {
    return {mode, scale_index, horizontal, vertical};
}

void SteeringJoystick::apply(const JoystickPreferences& p) {
    mode = p.mode;
    scale_index = p.size;
    horizontal = p.horizontal;
    vertical = p.vertical;
}

// A file that cannot be loaded gives the defaults, so the previous pilot's values never carry
// over. The revision and path noted here are what update_frame() compares to detect a pilot
// change. The signal is emitted even if no value changed.
void SteeringJoystick::load_preferences() {
    if (uses_pilot_file) {
        registry_revision_ = profiles::name_revision();
        preferences_path = profiles::profile_path();
        const profiles::LoadedConfig loaded = profiles::load_config(preferences_path);
        apply(loaded.loaded() ? JoystickPreferences::clean(loaded.config) : JoystickPreferences{});
    } else {
        apply(JoystickPreferences{});
    }
    reset();
    sync_controls();
    preferences_changed.emit();
}

// A failed save, or an empty profile path, is only logged: the new values stay in force in memory,
// and the reset, the pad sync and the signal still follow. Without the pilot's file the write is
// skipped and counts as success.
void SteeringJoystick::save_preferences() {
    const JoystickPreferences values = current();
    const std::string path = uses_pilot_file ? profiles::profile_path() : std::string();
    const Status status = !uses_pilot_file ? Status::Ok
                          : path.empty()   ? Status::CantWrite
                                                 : profiles::update_config(path, [&](ConfigFile& file) {
                                                       values.write(file);
                                                       return Status::Ok;
                                                   });
    if (status != Status::Ok) log::warning("Could not save steering preference");
    reset();
    sync_controls();
    preferences_changed.emit();
}

Rect2 SteeringJoystick::region() const {
    const Vector2 layer = size();
    const int s = std::clamp(scale_index, 0, 2);
    const float width = std::min(ZONE_WIDTH[s], 0.43f * layer.x);
    const float height = std::min(ZONE_HEIGHT[s], 0.42f * layer.y);
    const float x = 20.0f + static_cast<float>(horizontal) * std::max(0.0f, 0.46f * layer.x - width - 20.0f);
    const float y = std::max(layer.y - height - 28.0f - static_cast<float>(vertical) * 60.0f, 0.48f * layer.y);
    return Rect2({x, y}, {width, height});
}

// The cap keeps the disc within the zone's height. For the 280 high zone it is 106.4, so size 1
// keeps its 94 and travel() is 47.
double SteeringJoystick::radius() const {
    const int s = std::clamp(scale_index, 0, 2);
    return std::min(static_cast<double>(BASE_RADIUS[s]), 0.38 * region().size.y);
}

// The sample works whenever it is visible in joystick mode, since it has no scene and no race to
// wait for. The main joystick without a scene is never available.
bool SteeringJoystick::available() const {
    if (mode != 0 || !is_visible_in_tree()) return false;
    if (preview) return true;
    return scene && !scene->menu_open() && scene->countdown() <= 0.0 && scene->phase() == MatchPhase::Racing;
}

void SteeringJoystick::reset() {
    finger = NOBODY;
    axis = 0.0;
    displacement = 0.0;
    queue_redraw();
}

// The origin is wherever the finger landed, not the zone's centre, so taking the joystick starts
// at axis 0. It must be set before steer_to(), which measures from it.
void SteeringJoystick::take(int pointer, Vector2 local) {
    finger = pointer;
    origin = local;
    steer_to(local);
}

// Clamping to the travel keeps the axis within -1 to +1. The origin does not follow the finger:
// with travel 47, a finger 100 to the right must come back more than 53 before the steering eases.
void SteeringJoystick::steer_to(Vector2 local) {
    const double t = travel();
    displacement = std::clamp(static_cast<double>(local.x - origin.x), -t, t);
    axis = steering_axis(displacement, t);
    queue_redraw();
}

// Touch indices must not be negative, because finger also holds NOBODY and MOUSE. A press is taken
// only when the joystick is free and the point lies in the zone; later drags are not tested
// against the zone, so the finger may slide out and keep steering. Emulated mouse events are
// refused so that one touch is not taken a second time as the mouse. PlayerInput ignores the
// result and asks owns_touch() instead.
bool SteeringJoystick::handle(InputEvent& event) {
    if (!available()) {
        reset();
        return false;
    }
    const Vector2 local = to_local(event.position);
    switch (event.type) {
        case InputEventType::ScreenTouch:
            if (!event.pressed) {
                if (finger == event.index) {
                    reset();
                    return true;
                }
                return false;
            }
            if (finger == NOBODY && region().has_point(local)) {
                take(event.index, local);
                return true;
            }
            return false;
        case InputEventType::ScreenDrag:
            if (finger == event.index) {
                steer_to(local);
                return true;
            }
            return false;
        case InputEventType::MouseButton:
            if (event.emulated || event.button != MouseButton::Left) return false;
            if (!event.pressed) {
                if (finger == MOUSE) {
                    reset();
                    return true;
                }
                return false;
            }
            if (finger == NOBODY && region().has_point(local)) {
                take(MOUSE, local);
                return true;
            }
            return false;
        case InputEventType::MouseMotion:
            if (!event.emulated && finger == MOUSE) {
                steer_to(local);
                return true;
            }
            return false;
        default: return false;
    }
}

void SteeringJoystick::gui_input(InputEvent& event) {
    // The main joystick is fed by PlayerInput::handle_input() and must not process the same event
    // here again. Accepting happens only for events the sample used.
    if (preview && handle(event)) accept_event();
}

// The sample has no scene and leaves the pads alone. A pad being hidden also loses its pressed
// look, so it does not reappear lit.
void SteeringJoystick::sync_controls() {
    if (preview || !scene) return;
    for (const char* kind : {"left", "right"}) {
        DrivePad* pad = scene->pad(kind);
        if (!pad) continue;
        pad->set_visible(mode == 1);
        if (mode == 0) pad->pressed = false;
    }
}

void SteeringJoystick::update_frame() {
    // The registry is read again only after it was saved (a pilot change saves it).
    if (uses_pilot_file && profiles::name_revision() != registry_revision_) {
        // Noting the revision first means one registry save costs one path comparison, and the
        // preferences are reloaded only if the path differs.
        registry_revision_ = profiles::name_revision();
        if (profiles::profile_path() != preferences_path) load_preferences();
    }
    // A menu can open while the finger rests, with no event to make handle() let go, so
    // availability is tested each frame too.
    if (finger != NOBODY && !available()) reset();
    sync_controls();
}

// The scene's pointers are cleared so that a finger placed under the old mode does not hold a pad
// under the new one. The joystick's own finger is dropped by save_preferences(). The sample is
// reloaded last because it reads what was just saved.
void SteeringJoystick::set_control_mode(int value) {
    mode = std::clamp(value, 0, 1);
    if (scene) scene->clear_pointers();
    save_preferences();
    if (auto* row = dynamic_cast<ChoiceRow*>(Object::from_id(mode_choices_))) row->select(mode);
    reload_sample();
}

void SteeringJoystick::set_scale_index(int value) {
    scale_index = std::clamp(value, 0, 2);
    save_preferences();
    reload_sample();
}

// A non-finite coordinate keeps its previous value, while the other one is still applied and
// saved.
void SteeringJoystick::set_placement(double h, double v) {
    if (std::isfinite(h)) horizontal = std::clamp(h, 0.0, 1.0);
    if (std::isfinite(v)) vertical = std::clamp(v, 0.0, 1.0);
    save_preferences();
    reload_sample();
}

void SteeringJoystick::reload_sample() {
    if (SteeringJoystick* s = settings_sample()) s->load_preferences();
}

Panel* SteeringJoystick::settings_overlay() const { return dynamic_cast<Panel*>(Object::from_id(overlay_)); }
SteeringJoystick* SteeringJoystick::settings_sample() const {
    return dynamic_cast<SteeringJoystick*>(Object::from_id(sample_));
}

// A second call while the overlay is open does nothing. The preferences are loaded before the
// controls are built, because the rows and sliders take their starting values from them.
void SteeringJoystick::open_settings(Control& root) {
    if (settings_overlay()) return;
    load_preferences();
    reset();

    auto* overlay = root.emplace_child<Panel>("SteeringSettingsOverlay");
    overlay->style = hud_theme::ui_panel(Color::hex("#171D23"), Color::hex("#F37D29"), 18);
    overlay->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    overlay_ = overlay->instance_id();

    auto* margins = overlay->emplace_child<MarginContainer>("Margins");
    margins->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margins->set_margin_all(22);
    margins->mouse_filter = MouseFilter::Ignore;
    auto* column = margins->emplace_child<VBoxContainer>("Column");
    column->mouse_filter = MouseFilter::Ignore;
    column->separation = 12;

    auto text = [](Control& parent, const std::string& value, int size, bool heading) {
        auto* l = parent.emplace_child<Label>("Text", value);
        l->set_font(heading ? hud_theme::title_font() : hud_theme::body_font());
        l->set_font_size(size);
        l->font_color = hud_theme::PAPER;
        l->mouse_filter = MouseFilter::Ignore;
        return l;
    };
    text(*column, "COMMANDES DE DIRECTION", 32, true);

    auto* scroll = column->emplace_child<ScrollContainer>("SteeringSettingsScroll");
    // The scroll area takes the spare height, so the title and the closing button stay outside the
    // scrolled part.
    scroll->size_flags_vertical = size_flags::ExpandFill;
    auto* list = scroll->emplace_child<VBoxContainer>("SteeringSettingsList");
    list->separation = 12;
    list->size_flags_horizontal = size_flags::ExpandFill;
    list->mouse_filter = MouseFilter::Ignore;

    text(*list, "CHOISIS COMMENT TOURNER", 18, true);
    auto* modes = list->emplace_child<ChoiceRow>("ControlModeChoices");
    // The index of a choice is stored as mode, so the order must stay joystick first, arrows
    // second. The size choices below likewise index the zone and radius tables.
    modes->configure({"Joystick", "Flèches gauche / droite"}, 2, 60, 22);
    modes->select(mode);
    modes->item_selected.connect(this, [this](int index) { set_control_mode(index); });
    mode_choices_ = modes->instance_id();

    text(*list, "TAILLE DU JOYSTICK", 18, true);
    auto* sizes = list->emplace_child<ChoiceRow>("JoystickSizeChoices");
    sizes->configure({"Standard", "Large", "Très large"}, 3, 54, 20);
    sizes->select(scale_index);
    sizes->item_selected.connect(this, [this](int index) { set_scale_index(index); });
    size_choices_ = sizes->instance_id();

    // The starting value is set without a signal, so building the overlay does not trigger a save.
    // The callback copies this and is_vertical because the enclosing locals are gone when the
    // slider moves, and it passes the other coordinate unchanged.
    auto slider = [&](const std::string& caption, const std::string& name, double value, bool is_vertical) {
        text(*list, caption, 18, false);
        auto* s = list->emplace_child<HSlider>(name);
        s->set_min(0);
        s->set_max(1);
        s->set_step(0.05);
        s->set_value_no_signal(value);
        s->set_custom_minimum_size({0, 42});
        s->size_flags_horizontal = size_flags::ExpandFill;
        s->value_changed.connect(this, [this, is_vertical](double v) {
            if (is_vertical) set_placement(horizontal, v);
            else set_placement(v, vertical);
        });
    };
    slider("POSITION HORIZONTALE", "JoystickHorizontalSlider", horizontal, false);
    slider("HAUTEUR", "JoystickHeightSlider", vertical, true);
    text(*list, "Teste ici : pose le pouce, puis glisse à gauche ou à droite.", 18, false);

    auto made = std::make_unique<SteeringJoystick>("SteeringSample", true);
    made->uses_pilot_file = uses_pilot_file;
    auto* sample = list->add(std::move(made));
    sample->size_flags_horizontal = size_flags::ExpandFill;
    sample_ = sample->instance_id();

    auto* done = column->emplace_child<Button>("SteeringSettingsDone", "TERMINÉ");
    done->set_font(hud_theme::title_font());
    done->set_font_size(22);
    done->set_custom_minimum_size({0, 60});
    done->font_color = hud_theme::PAPER;
    done->set_style_normal(hud_theme::ui_panel(hud_theme::ORANGE, hud_theme::ORANGE, 14));
    done->pressed.connect(this, [this] { close_settings(); });
}

// Nothing is saved here, since the setters save at each change. The ids are cleared at once
// although queue_free() deletes later, so open_settings() can build a new overlay without waiting.
void SteeringJoystick::close_settings() {
    reset();
    sync_controls();
    if (Panel* overlay = settings_overlay()) overlay->queue_free();
    overlay_ = {};
    sample_ = {};
    mode_choices_ = {};
    size_choices_ = {};
}

void SteeringJoystick::draw() {
    if (mode != 0) return;
    const double r = radius();
    if (preview) {
        StyleBoxFlat zone;
        zone.bg_color = Color(1, 0.4f, 0.08f, 0.08f);
        zone.border_color = Color(1, 0.45f, 0.08f, 0.6f);
        zone.set_border_width_all(1);
        zone.set_corner_radius_all(22);
        zone.shadow_size = 0;
        draw_style_box(zone, region());
    }
    Vector2 centre = finger != NOBODY ? origin : region().center();
    const float keep = static_cast<float>(r) + 8.0f;
    const Vector2 layer = size();
    // Only the drawing is shifted to keep the disc 8 inside the layer; origin and steering stay as
    // they are. With radius 94, a finger at x = 30 gets its disc at x = 102. The inner max keeps
    // the upper bound from falling below the lower one on a tiny layer, which std::clamp does not
    // allow.
    centre.x = std::clamp(centre.x, keep, std::max(keep, layer.x - keep));
    centre.y = std::clamp(centre.y, keep, std::max(keep, layer.y - keep));
    const float rf = static_cast<float>(r);
    if (TextureRef base = art("joystick_base.png"))
        draw_texture_rect(base, Rect2(centre - Vector2{rf, rf}, {2 * rf, 2 * rf}), Color(1, 1, 1, 0.78f),
                          Rect2({49, 43}, {1149, 1140}));
    else
        draw_circle(centre, rf, Color(1, 1, 1, 0.78f * 0.25f));
    // The thumb moves only sideways, by at most half the radius. With its own radius of 0.54 it
    // reaches 1.04 radii, just past the base's edge.
    const Vector2 thumb = centre + Vector2{static_cast<float>(displacement), 0};
    const float tr = 0.54f * rf;
    if (TextureRef knob = art("joystick_thumb.png"))
        draw_texture_rect(knob, Rect2(thumb - Vector2{tr, tr}, {2 * tr, 2 * tr}), Color(1, 1, 1),
                          Rect2({78, 76}, {1094, 1090}));
    else
        draw_circle(thumb, tr, Color(1, 1, 1, 0.7f));
}

}  // namespace velkstra::game
