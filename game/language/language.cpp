/*
 * Keeps the interface in French or English and lets the player choose through an overlay built on
 * demand. Entering the tree registers both translations, applies the saved choice, and schedules
 * the picker when there is none and a display exists. A press on a language button leads to
 * select_language, which applies the value, saves it, closes the overlay and then emits the
 * signal. The overlay is held by instance id instead of by pointer, and whether that id resolves
 * is the test for an open picker. Handlers that would close the overlay from its own buttons or
 * from a back request defer that work.
 */
#include "game/language/language.hpp"

#include <filesystem>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/core/translation.hpp"
#include "game/localization/english_translation.hpp"
#include "game/localization/french_translation.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

// The match is exact: "FR" or "en_US" is refused, both when read from a file and when passed to
// select_language.
bool valid_locale(const std::string& value) { return value == "fr" || value == "en"; }

}  // namespace

Language::Language(bool has_display) : Node(NODE_NAME), has_display_(has_display) {
    set_process_mode(ProcessMode::Always);
}

Language::~Language() = default;

namespace {

// The choice a file holds: "fr", "en", or "" when it holds none (absent, unreadable, cut, other).
std::string locale_in(const std::filesystem::path& path) {
    ConfigFile file;
    if (path.empty() || !file.load(path)) return {};
    const Record value = file.get_value("language", "locale");
    // The type is tested before the text is taken, so a stored number reads as no choice.
    if (!value.is_string()) return {};
    const std::string text = value.get<std::string>();
    return valid_locale(text) ? text : std::string();
}

std::filesystem::path backup_path() { return files::user_path(std::string(Language::FILE_NAME) + ".bak"); }

}  // namespace

std::string Language::read_saved() {
    const auto main = files::user_path(FILE_NAME);
    if (auto saved = locale_in(main); !saved.empty()) return saved;
    // A damaged file is read from its backup, so a chosen language is not asked for again.
    auto kept = locale_in(backup_path());
    // Silent when the backup is empty too, so a first start logs nothing here.
    if (!kept.empty()) log::warning("language.cfg holds no choice; the language is taken from its backup");
    return kept;
}

bool Language::saved_damaged() {
    const auto main = files::user_path(FILE_NAME);
    // The existence test tells a first start from a damaged one: with no main file there is
    // nothing to report as unreadable.
    return !main.empty() && files::exists(main) && read_saved().empty();
}

bool Language::save(const std::string& locale) {
    ConfigFile file;
    file.set_value("language", "locale", locale);
    const auto path = files::user_path(FILE_NAME);
    // The backup is touched only after the main file is written, so a failure here leaves the
    // previous choice in it.
    if (path.empty() || !files::write_file_replacing(path, file.encode_to_text())) return false;
    // The backup holds the same choice, written after the file: each is replaced whole, so at
    // every moment one of them holds a choice.
    if (!files::write_file_replacing(backup_path(), file.encode_to_text()))
        log::warning("the backup of the language preference could not be saved");
    // A failed backup still counts as saved, since the main file already holds the choice.
    return true;
}

CanvasLayer* Language::overlay() const { return dynamic_cast<CanvasLayer*>(Object::from_id(overlay_)); }

bool Language::picker_open(const SceneTree* tree) {
    const Language* language = tree ? tree->global_as<Language>(NODE_NAME) : nullptr;
    return language && language->overlay();
}

void Language::enter_tree() {
    french_ = std::make_shared<FrenchTranslation>();
    english_ = std::make_shared<EnglishTranslation>();
    translation::add(french_);
    translation::add(english_);

    const std::string saved = read_saved();
    chosen_ = !saved.empty();
    // Example: a file holding locale="de" with no backup gives chosen_ false, damaged_ true and
    // current_ "fr".
    damaged_ = !chosen_ && saved_damaged();
    current_ = chosen_ ? saved : "fr";
    translation::set_locale(current_);

    if (Input* input = tree()->find_service<Input>()) {
        input->input.connect(this, [this](InputEvent& e) { on_input(e); });
        // While the picker is open the back request is its own: nothing beneath hears it.
        input->back_claim.connect(this, [this](bool& claimed) {
            if (!overlay()) return;
            claimed = true;
            on_back();
        });
    }
    // Deferred because build_picker adds a child to the root while this node is still entering. A
    // language may be selected in between, hence the second test of chosen_.
    if (!chosen_ && has_display_)
        tree()->call_deferred(this, [this] {
            if (!chosen_) open_picker();
        });
}

void Language::exit_tree() {
    close_picker();
    translation::remove(french_.get());
    translation::remove(english_.get());
}

// The language is applied before the save, so a failed write still leaves it active for this run.
// The picker closes before the signal, so listeners already find overlay() null.
void Language::select_language(const std::string& value) {
    if (!valid_locale(value)) return;
    current_ = value;
    chosen_ = true;
    translation::set_locale(value);
    if (!save(value)) log::warning("Language preference could not be saved");
    close_picker();
    language_selected.emit(value);
}

void Language::open_picker() {
    if (overlay() || !is_inside_tree()) return;
    build_picker();
}

void Language::close_picker() {
    CanvasLayer* layer = overlay();
    // The id is cleared first because queue_free destroys the layer later: the picker counts as
    // closed at once and can be reopened, while the hidden old layer waits to be freed.
    overlay_ = {};
    if (!layer) return;
    layer->visible = false;
    layer->queue_free();
}

void Language::on_input(InputEvent& event) {
    if (!overlay() || event.type != InputEventType::Key || !event.pressed) return;
    if (event.key == Key::Escape) {
        // Always swallowed, so nothing beneath the picker answers it.
        event.handled = true;
        // An echo is swallowed without closing, so an Escape held since before the picker opened
        // does not dismiss it.
        if (chosen_ && !event.echo) close_picker();
    } else if (event.key == Key::Back) {
        // The platform follows the key with its back request, which closes the picker.
        event.handled = true;
    }
}

void Language::on_back() {
    if (overlay() && chosen_) tree()->call_deferred(this, [this] { close_picker(); });
}

void Language::build_picker() {
    auto layer = std::make_unique<CanvasLayer>("LanguagePicker", PICKER_LAYER);
    layer->set_process_mode(ProcessMode::Always);

    auto* screen = layer->emplace_child<Control>("LanguagePickerScreen");
    screen->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* shade = screen->emplace_child<Panel>("LanguageShade");
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto backdrop = ui_style::panel(ui_style::INK, ui_style::INK, 0);
    backdrop->shadow_size = 0;
    shade->style = backdrop;

    auto* centre = screen->emplace_child<CenterContainer>("LanguageCentre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // This container covers the whole screen, so it must not take the pointer itself.
    centre->mouse_filter = MouseFilter::Ignore;
    auto* card = centre->emplace_child<PanelContainer>("LanguagePanel");
    card->style = ui_style::panel();
    auto* column = card->emplace_child<VBoxContainer>("LanguageColumn");
    column->separation = 14;
    column->mouse_filter = MouseFilter::Ignore;

    auto add_label = [&](const std::string& name, const std::string& text, int size, bool heading, const Color& color,
                         bool translate) {
        Label* l = column->add(ui_style::label(text, size, heading, color));
        l->set_name(name);
        l->horizontal_alignment = HorizontalAlignment::Center;
        l->auto_translate = translate;
        return l;
    };
    add_label("LanguageTitle", "VELKSTRA", 44, true, ui_style::INK, true);
    add_label("LanguageHeading", "CHOISIS TA LANGUE / CHOOSE YOUR LANGUAGE", 22, true, ui_style::INK, false);

    auto* row = column->emplace_child<HBoxContainer>("LanguageRow");
    row->separation = 16;
    row->mouse_filter = MouseFilter::Ignore;
    for (const auto& [code, text] : {std::pair<std::string, std::string>{"fr", "FR\nFrançais"}, {"en", "EN\nEnglish"}}) {
        Button* b = row->add(ui_style::button(text, code == current_, 26));
        b->set_name("Language_" + code);
        b->auto_translate = false;
        b->focus_mode = FocusMode::All;
        b->set_custom_minimum_size({200, 110});
        // The code is copied into the handler, which outlives the loop's list. The selection is
        // deferred because it closes the layer that owns the button still emitting this signal.
        b->pressed.connect(this, [this, code = code] {
            tree()->call_deferred(this, [this, code] { select_language(code); });
        });
    }
    add_label("LanguageHint", "Modifiable dans Réglages / Change anytime in Settings", 16, false, ui_style::MUTED, false);
    // The question is back because the saved choice could not be read: the player is told so,
    // in both languages since neither is known.
    if (damaged_ && !chosen_) add_label("LanguageDamaged", DAMAGED, 16, false, ui_style::MUTED, false)->set_autowrap(true);
    // Same rule as Escape and on_back: leaving without selecting needs an earlier choice.
    if (chosen_) {
        Button* back = column->add(ui_style::button("‹  RETOUR / BACK", false, 20));
        back->set_name("LanguageBack");
        back->auto_translate = false;
        back->focus_mode = FocusMode::All;
        back->pressed.connect(this, [this] { tree()->call_deferred(this, [this] { close_picker(); }); });
    }
    // The tree now owns the layer and `layer` is empty, so the id comes from the returned pointer.
    CanvasLayer* added = static_cast<CanvasLayer*>(tree()->root()->add_child(std::move(layer)));
    overlay_ = added->instance_id();
}

}  // namespace velkstra::game
