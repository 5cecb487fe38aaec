/*
 * Shows the pause screen over a race: a backdrop, a panel with resume and quit buttons, a status
 * line and help on the driving keys. The French look is a prepared picture with its captions drawn
 * in, under buttons whose text is invisible; the English look is a styled panel with real text.
 * Everything on the panel is placed in the picture's own coordinates and scaled by layout(), so
 * both looks share one geometry. The constructor builds the children and hides the panel, open()
 * fills and shows it, and process() watches for a change of language. Resume and quit are only
 * emitted as signals: the panel stays shown until close().
 */
#include "game/screens/pause_panel.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/keyboard_layout.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/screens/reference_art.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

// The frozen race behind the panel, blurred; without the effect, a plain dark veil.
class Backdrop : public Control {
public:
    // Ignores the pointer because the panel itself, with its Stop filter, is what keeps clicks
    // from the game below.
    Backdrop() : Control("PauseBackdrop") { mouse_filter = MouseFilter::Ignore; }

protected:
    void draw() override {
        if (CanvasDrawList* list = draw_list())
            list->add_effect_rect("pause_backdrop", Rect2({}, size()), {18.0f, 0.28f, 0.35f, 0.0f}, true, nullptr,
                                  Color(0.07f, 0.10f, 0.15f, 0.78f));
    }
};

// The prepared panel picture, shaped by the mask effect; pointer input passes through.
class PanelPicture : public Control {
public:
    PanelPicture() : Control("PausePicture") {
        mouse_filter = MouseFilter::Ignore;
        // Fetched once, at construction. With no texture, draw() leaves the picture out and the
        // buttons keep working.
        texture_ = reference_art::region_of(PausePanel::PICTURE, PausePanel::PICTURE_REGION);
    }
    bool has_picture() const { return texture_ != nullptr; }

protected:
    void draw() override {
        CanvasDrawList* list = draw_list();
        if (!list || !texture_) return;
        // Ratio of the drawn width to the picture's own width. It keeps the mask's first parameter
        // in proportion to the panel: at half size, 34 becomes 17.
        const float s = size().x / PausePanel::PICTURE_REGION.size.x;
        list->add_effect_rect("pause_panel_mask", Rect2({}, size()), {34.0f * s, 1.5f, 0.05f, 0.0f}, false, texture_,
                              draw_modulate());
    }

private:
    TextureRef texture_;
};

// Makes a new box on each call, so changing one result later does not affect another; a caller
// that assigns one result to several states shares it between them.
StyleBoxFlatRef fill(const Color& c, float radius, float border = 0, const Color& edge = Color(0, 0, 0, 0)) {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = c;
    s->set_corner_radius_all(radius);
    s->set_border_width_all(border);
    s->border_color = edge;
    s->shadow_size = 0;
    return s;
}

// Maps a rectangle from picture coordinates to the panel's: the position is scaled and then moved,
// the size only scaled. With s = 0.5 and origin (30, 20), an area at (100, 50) sized 200 by 80
// lands at (80, 45) sized 100 by 40.
Rect2 scaled(const Rect2& area, float s, Vector2 origin) {
    return Rect2(origin + area.position * s, area.size * s);
}

// The button belongs to `parent`; the returned pointer is only for reaching it.
Button* hit_button(Control& parent, const char* name, const char* text) {
    auto* b = parent.emplace_child<Button>(name, text);
    b->set_font(ui_style::title());
    b->focus_mode = FocusMode::All;
    b->mouse_default_cursor_shape = CursorShape::PointingHand;
    return b;
}

}  // namespace

PausePanel::PausePanel() : Control("PausePanel") {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Stop;
    emplace_child<Backdrop>()->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    picture_ = emplace_child<PanelPicture>();
    english_panel_ = emplace_child<Panel>("PauseEnglishPanel");
    english_panel_->style = fill(ui_style::INK, 24, 3, ui_style::ORANGE);
    english_panel_->mouse_filter = MouseFilter::Ignore;
    english_title_ = emplace_child<Label>("PauseTitle", "Ⅱ\nPAUSED");
    // The text is already in English and shown only in the English look, so it must not go through
    // translation.
    english_title_->auto_translate = false;
    english_title_->set_font(ui_style::title());
    english_title_->font_color = ui_style::PAPER;
    english_title_->horizontal_alignment = HorizontalAlignment::Center;
    english_title_->vertical_alignment = VerticalAlignment::Center;
    english_title_->mouse_filter = MouseFilter::Ignore;

    resume_button = hit_button(*this, "Resume", "REPRENDRE");
    resume_button->pressed.connect(this, [this] {
        // Tests the flag itself, as the Escape path does, so a refused resume stays refused
        // whatever state the button is in.
        if (can_resume) resume_requested.emit();
    });
    quit_button = hit_button(*this, "Quit", "QUITTER LA PARTIE");
    // Quitting does not depend on `can_resume`: a player who may not resume can still leave.
    quit_button->pressed.connect(this, [this] { quit_requested.emit(); });

    status = emplace_child<Label>("PauseStatus");
    status->set_font(ui_style::body());
    status->set_font_size(20);
    status->font_color = ui_style::PAPER;
    status->horizontal_alignment = HorizontalAlignment::Center;
    status->set_autowrap(true);
    status->mouse_filter = MouseFilter::Ignore;

    keys = emplace_child<Label>("PauseKeys");
    keys->set_font(ui_style::body());
    keys->set_font_size(20);
    keys->font_color = ui_style::PAPER;
    keys->horizontal_alignment = HorizontalAlignment::Right;
    keys->vertical_alignment = VerticalAlignment::Center;
    keys->mouse_filter = MouseFilter::Ignore;
    keys->auto_translate = false;  // composed in the display language, with the layout's letters
    // Decided once, here. On Android the label stays hidden, though its text is still composed
    // with the rest.
    keys->set_visible(keys_shown());

    resized.connect(this, [this] { layout(); });
    // Must follow the creation of the picture, the title, both buttons and the key label, as it
    // uses them all.
    apply_language();
    hide();
}

void PausePanel::enter_tree() {
    // Processing is needed for the language check in process(). The connection made below is kept
    // so that exit_tree() can undo exactly that one, and a panel that leaves and re-enters the
    // tree answers Escape once.
    set_process(true);
    if (tree())
        input_connection_ = tree()->service<Input>().unhandled_input.connect(this, [this](InputEvent& e) { on_unhandled(e); });
}

void PausePanel::exit_tree() {
    if (tree())
        if (Input* input = tree()->find_service<Input>()) input->unhandled_input.disconnect(input_connection_);
}

void PausePanel::on_unhandled(InputEvent& event) {
    if (event.handled || !is_visible_in_tree()) return;
    // Echoes are skipped so that an Escape held down since the panel opened does not resume the
    // race by key repeat.
    if (event.type != InputEventType::Key || event.key != Key::Escape || !event.pressed || event.echo) return;
    // Marked as handled before the flag is tested: a refused resume still consumes the key, so a
    // later listener that honours `handled` does not act on it.
    event.handled = true;
    if (can_resume) resume_requested.emit();
}

void PausePanel::process(double) {
    // Comparing one number per frame is enough to follow a language change, even while the panel
    // is open.
    if (translation::revision() != revision_) apply_language();
}

// `at` gives the key found at a place on the player's keyboard; without it the places name
// themselves. If it gives Z for W and Q for A, the French text reads "↑ ou Z" and "← → ou Q D".
std::string PausePanel::keys_text(KeyHelp mode, bool english, const std::function<Key(Key)>& at) {
    auto letter = [&](Key place) {
        const Key named = at ? at(place) : place;
        const auto code = static_cast<std::uint32_t>(named);
        // Only visible ASCII is used, in upper case: code 122 prints as "Z". Anything else, such
        // as 233, falls back to the letter of the place itself, as one char could not hold it in
        // UTF-8.
        if (code > 32 && code < 127) return std::string(1, static_cast<char>(std::toupper(static_cast<int>(code))));
        return std::string(1, static_cast<char>(static_cast<std::uint32_t>(place)));
    };
    const std::string gas = letter(Key::W), brake = letter(Key::S), left = letter(Key::A), right = letter(Key::D);
    std::string text = english ? "KEYBOARD\n↑ or " + gas + "  accelerate\n↑ ↑  boost\n↓ or " + brake + "  brake\nhold ↓  reverse\n← → or " +
                                     left + " " + right + "  steer\n"
                               : "CLAVIER\n↑ ou " + gas + "  accélérer\n↑ ↑  boost\n↓ ou " + brake + "  freiner\n↓ maintenu  reculer\n← → ou " +
                                     left + " " + right + "  diriger\n";
    if (mode == KeyHelp::Coliseum) text += english ? "↓ ↓  shield\n" : "↓ ↓  bouclier\n";
    if (mode == KeyHelp::Fugitif) text += english ? "↓ ↓  truck defence\n" : "↓ ↓  défense du camion\n";
    return text + (english ? "Esc  resume" : "Échap  reprendre");
}

void PausePanel::set_key_help(KeyHelp mode) {
    // Stored because the text is composed again on each opening and each language change.
    key_help_ = mode;
    refresh_keys();
}

void PausePanel::refresh_keys() {
    // Changes the text only; its size is fitted in layout(), which is why open() refreshes the
    // keys before laying out.
    keys->set_text(keys_text(key_help_, translation::english(), keyboard_layout::key_at));
}

void PausePanel::open(bool allowed, const std::string& message) {
    // The flag and the button's state are set together, one for Escape and one for the pointer.
    // The key text is also composed anew on each opening, so a keyboard layout switched since the
    // last one is picked up.
    can_resume = allowed;
    resume_button->set_disabled(!allowed);
    status->set_text(message);
    refresh_keys();
    show();
    layout();
    // Laid out again once the frame has settled the screen's size.
    if (tree()) tree()->call_deferred(this, [this] { layout(); });
    // No button starts focused, so Escape is never taken by one.
    if (UiRoot* ui = ui_root())
        if (Control* focused = ui->focus_owner()) focused->release_focus();
}

void PausePanel::close() { hide(); }

float PausePanel::scale_for(Vector2 screen) {
    // The tighter side wins, after margins of 66 in height and 40 in width. A 1000 by 800 picture
    // on a 1280 by 720 screen gives min(654 / 800, 1240 / 1000) = 0.8175. The floor keeps the
    // scale positive while the screen has no size yet.
    return std::max(0.01f, std::min((screen.y - 66.0f) / PICTURE_REGION.size.y, (screen.x - 40.0f) / PICTURE_REGION.size.x));
}

void PausePanel::sort_children() {
    // The base class goes first so that the rectangles set by layout() are the ones that last.
    Control::sort_children();
    layout();
}

void PausePanel::layout() {
    const Vector2 screen = size();
    const float s = scale_for(screen);
    const Vector2 panel = PICTURE_REGION.size * s;
    // Centred, then raised by 10 to leave more room under the panel for the status line: when the
    // height sets the scale, 23 remain above and 43 below.
    const Vector2 origin((screen.x - panel.x) * 0.5f, (screen.y - panel.y) * 0.5f - 10.0f);
    picture_->set_rect(Rect2(origin, panel));
    english_panel_->set_rect(Rect2(origin, panel));
    english_title_->set_rect(scaled(TITLE_AREA, s, origin));
    english_title_->set_font_size(static_cast<int>(std::lround(62.0f * s)));
    resume_button->set_rect(scaled(RESUME_AREA, s, origin));
    quit_button->set_rect(scaled(QUIT_AREA, s, origin));
    const int text = static_cast<int>(std::lround(32.0f * s));
    resume_button->set_font_size(text);
    quit_button->set_font_size(text);
    status->set_rect(Rect2(20.0f, origin.y + panel.y + 4.0f, screen.x - 40.0f, 44.0f));
    // Beside the panel, on its left: the room the picture leaves on a landscape screen.
    const Rect2 room(20.0f, origin.y, std::max(0.0f, origin.x - 40.0f), panel.y);
    // The largest size up to the usual one at which every line fits its room.
    int key_size = static_cast<int>(std::lround(std::clamp(30.0f * s, 15.0f, 24.0f)));
    // The size must be set before text_size() is read, as the loop measures at the current size.
    // At s = 0.8175 it starts from 24 (24.5 clamped), at s = 0.4 from 15. It stops at 11 even if
    // the text is still too large, so a narrow screen with no room cannot shrink it to nothing.
    keys->set_font_size(key_size);
    while (key_size > 11 && (keys->text_size().x > room.size.x || keys->text_size().y > room.size.y)) keys->set_font_size(--key_size);
    keys->set_rect(room);
}

bool PausePanel::keys_shown() {
    // A phone drives with its pads; a desktop (no touch screen to speak of) with its keys.
    return !os::has_feature("android");
}

void PausePanel::apply_language() {
    // Saved before any return, or process() would call this again on every frame.
    revision_ = translation::revision();
    const bool english = translation::english();
    if (keys) refresh_keys();
    // The revision can move without English being switched on or off; the styles are then left
    // alone. `built_look_` forces the first pass, whatever `english_` starts as.
    if (built_look_ && english == english_) return;
    built_look_ = true;
    english_ = english;
    picture_->set_visible(!english);
    english_panel_->set_visible(english);
    english_title_->set_visible(english);
    for (Button* b : {resume_button, quit_button}) {
        // Clears what the previous look set. Without this, the transparent colours of the French
        // look would make the English captions vanish on hover, press or focus.
        b->font_hover_color.reset();
        b->font_pressed_color.reset();
        b->font_disabled_color.reset();
        b->font_focus_color.reset();
        b->font_hover_pressed_color.reset();
        if (!english) {
            // Only the picture's drawn captions show; the buttons mark hover, press and focus.
            const Color clear(0, 0, 0, 0);
            // Each state needs the clear colour: one left out would print the button's text over
            // the caption drawn in the picture.
            b->font_color = clear;
            b->font_hover_color = clear;
            b->font_pressed_color = clear;
            b->font_disabled_color = clear;
            b->font_focus_color = clear;
            b->font_hover_pressed_color = clear;
            b->set_style_normal(fill(clear, 16));
            b->style_hover = fill(Color(1, 1, 1, 0.08f), 16);
            b->style_pressed = fill(Color(0, 0, 0, 0.16f), 16);
            b->style_hover_pressed = b->style_pressed;
            // A dark veil over the drawn caption, the only way this look can show that resuming is
            // refused.
            b->style_disabled = fill(Color(0, 0, 0, 0.55f), 16);
            auto focus = fill(clear, 16, 2, ui_style::PAPER);
            // Only the outline is drawn, so the focus mark does not cover the caption.
            focus->draw_center = false;
            b->style_focus = focus;
            b->auto_translate = false;
        } else {
            // One box serves the normal, hover and pressed states, so the English buttons do not
            // change under the pointer; the two buttons differ only by colour.
            const auto look = fill(b == resume_button ? ui_style::ORANGE : Color::hex("#34404E"), 16);
            b->font_color = ui_style::PAPER;
            b->set_style_normal(look);
            b->style_hover = look;
            b->style_pressed = look;
            b->style_hover_pressed = look;
            // A resume the panel refuses (the host's pause, a reconnect) reads as unavailable.
            b->style_disabled = fill(Color::hex("#2A3440"), 16, 2, Color::hex("#34404E"));
            b->font_disabled_color = ui_style::MUTED;
            // Drops the outline that the French look may have left.
            b->style_focus = nullptr;
            // The captions were given in French, so the English look relies on translation to show
            // them.
            b->auto_translate = true;
        }
        // The text, its translation and the style boxes may all have changed, and with them the
        // room the button asks for.
        b->update_minimum_size();
    }
}

}  // namespace velkstra::game
