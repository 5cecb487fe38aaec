/*
 * Builds pilot views as detached control trees that the caller receives through unique_ptr and
 * adds where it wants. The score row, the lobby card and the popup all start from the same
 * identity row, and the badge views share one catalogue lookup. Pressing the name in an
 * interactive row leads, once the press event is done, to a popup at the tree's root, which works
 * on its own copy of the record. A closing flag guards the popup's end, whichever of the button,
 * the keys, the back request or the leaving source comes first.
 */
#include "game/results/pilot_card.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "game/core/numbers.hpp"
#include "game/progression/achievements.hpp"
#include "game/results/pilot_art.hpp"
#include "game/results/result_text.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game::pilot_card {

namespace {

const Color DARK_META = Color::hex("#CBD3DA");

std::unique_ptr<TextureRect> avatar(const Record& pilot, float extent) {
    auto picture = std::make_unique<TextureRect>("PilotAvatar");
    picture->set_texture(pilot_art::avatar_picture(pilot_art::clean_avatar(pilot)));
    picture->ignore_texture_size = true;
    picture->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    picture->set_custom_minimum_size({extent, extent});
    picture->size_flags_vertical = size_flags::ShrinkCenter;
    picture->mouse_filter = MouseFilter::Ignore;
    return picture;
}

// A button that reads as plain text: its states share one empty style box. A long name is cut, so
// the tooltip carries it whole. Extents up to 30 take font size 20, larger ones 23, so the score
// row's default 40 gives 23.
std::unique_ptr<Button> flat_name(const Record& pilot, float extent, bool dark) {
    auto b = std::make_unique<Button>("PilotName", name_of(pilot));
    b->auto_translate = false;
    b->set_font(ui_style::title());
    b->set_font_size(extent <= 30 ? 20 : 23);
    b->font_color = dark ? ui_style::PAPER : ui_style::INK;
    const auto empty = std::make_shared<StyleBoxEmpty>();
    b->style_normal = b->style_hover = b->style_pressed = b->style_focus = b->style_hover_pressed = empty;
    b->set_style_normal(empty);
    b->alignment = HorizontalAlignment::Left;
    b->clip_text = true;
    b->tooltip_text = name_of(pilot);
    b->mouse_default_cursor_shape = CursorShape::PointingHand;
    return b;
}

}  // namespace

std::string txt(std::string_view fr, std::string_view en) { return result_text::txt(fr, en); }

std::string name_of(const Record& pilot) {
    const std::string name = records::get_text(pilot, "name");
    return name.empty() ? std::string("Pilote") : name;
}

// The id in the record is not enough: it must pass clean_badge and then match a catalogue entry
// exactly. Each miss gives an empty object, so callers test empty().
Record badge_data(const Record& pilot) {
    if (!pilot.is_object() || records::get_bool(pilot, "bot")) return Record::object();
    const std::string id = pilot_art::clean_badge(pilot.value("badge", Record()));
    if (id.empty()) return Record::object();
    for (const Record& definition : achievements::catalog())
        if (records::get_text(definition, "id") == id) return definition;
    return Record::object();
}

std::string tier_word(const Record& definition) {
    switch (numbers::int_or(definition.value("tier", Record(0)), 0)) {
    case 1: return translation::translate("Bronze");
    case 2: return translation::translate("Argent");
    case 3: return translation::translate("Or");
    default: return "";
    }
}

std::unique_ptr<TextureRect> badge_icon(const Record& pilot, float extent) {
    auto icon = std::make_unique<TextureRect>("PilotBadge");
    icon->ignore_texture_size = true;
    icon->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    icon->set_custom_minimum_size({extent, extent});
    icon->size_flags_vertical = size_flags::ShrinkCenter;
    icon->mouse_filter = MouseFilter::Ignore;
    const Record definition = badge_data(pilot);
    // A pilot without a badge still gets a control, only hidden, so rows can add the result
    // without a null test.
    if (definition.empty()) {
        icon->hide();
        return icon;
    }
    icon->set_texture(pilot_art::badge_picture(definition));
    icon->tooltip_text = txt("Badge équipé : ", "Equipped badge: ") +
                         translation::translate(records::get_text(definition, "name")) + " · " + tier_word(definition);
    return icon;
}

// A bot returns at once, so its level and number never show. Level 12 with number 7 gives "Niv. 12
// · #07" in French; level 0 gives just "#07", since the separator is added only when something
// stands before it.
std::string metadata(const Record& pilot) {
    if (records::get_bool(pilot, "bot")) return txt("IA", "AI");
    std::string out;
    const std::int64_t level = numbers::int_or(pilot.value("level", Record(0)), 0);
    if (level > 0) out = result_text::with_numbers(txt("Niv. %d", "Lv. %d"), {static_cast<long long>(level)});
    if (pilot.is_object() && pilot.contains("number")) {
        // A number outside 0 to 999, or one that is not whole, is left out.
        if (const std::optional<std::int64_t> n = numbers::whole(pilot["number"]); n && *n >= 0 && *n < 1000) {
            if (!out.empty()) out += " · ";
            out += result_text::with_numbers("#%02d", {static_cast<long long>(*n)});
        }
    }
    return out;
}

std::unique_ptr<HBoxContainer> row(const Record& pilot, float extent, bool dark, bool interactive, bool show_badge,
                                   float badge_extent) {
    auto line = std::make_unique<HBoxContainer>("PilotIdentity");
    line->separation = 8;
    line->mouse_filter = MouseFilter::Ignore;
    line->size_flags_horizontal = size_flags::ExpandFill;
    // The order of children is a contract: avatar at 0, words at 1, the badge last. row_name and
    // row_meta index into it, so a control inserted before the words would make them miss.
    line->add(avatar(pilot, extent));
    auto* words = line->emplace_child<VBoxContainer>("PilotWords");
    words->separation = 0;
    words->mouse_filter = MouseFilter::Ignore;
    words->size_flags_horizontal = size_flags::ExpandFill;
    words->size_flags_vertical = size_flags::ShrinkCenter;
    if (interactive) {
        Button* name = words->add(flat_name(pilot, extent, dark));
        // The handler keeps its own copy because the caller's record may be gone by the time of
        // the press. The popup opens through call_deferred, after the press has been dealt with,
        // and only if the button is still in a tree.
        const Record copy = pilot;
        name->pressed.connect(name, [name, copy] {
            if (name->tree()) name->tree()->call_deferred(name, [name, copy] { detail(*name, copy); });
        });
    } else {
        Label* name = words->add(ui_style::label(name_of(pilot), 21, true, dark ? ui_style::PAPER : ui_style::INK));
        name->set_name("PilotName");
        name->auto_translate = false;
        name->set_clip_text(true);
        name->set_text_overrun(Label::Overrun::Ellipsis);
    }
    Label* meta = words->add(ui_style::label(metadata(pilot), 13, false, dark ? DARK_META : ui_style::MUTED));
    meta->set_name("PilotMeta");
    meta->auto_translate = false;
    meta->set_clip_text(true);
    // Without an explicit badge_extent the badge is 4 px smaller than the avatar: 36 gives 32.
    if (show_badge) line->add(badge_icon(pilot, badge_extent > 0 ? badge_extent : extent - 4));
    return line;
}

// The result is a Button in an interactive row and a Label otherwise, hence the Control type; code
// that rewrites the text must tell the two apart.
Control* row_name(Control& identity) {
    if (identity.children().size() < 2) return nullptr;
    auto* words = dynamic_cast<Control*>(identity.children()[1].get());
    return words && !words->children().empty() ? dynamic_cast<Control*>(words->children()[0].get()) : nullptr;
}

Label* row_meta(Control& identity) {
    if (identity.children().size() < 2) return nullptr;
    auto* words = dynamic_cast<Control*>(identity.children()[1].get());
    return words && words->children().size() > 1 ? dynamic_cast<Label*>(words->children()[1].get()) : nullptr;
}

std::unique_ptr<HBoxContainer> score_row(const Record& pilot, float extent, Vector2 vehicle_extent, bool truck) {
    auto line = std::make_unique<HBoxContainer>("PilotScoreRow");
    line->separation = 8;
    line->mouse_filter = MouseFilter::Ignore;
    line->size_flags_horizontal = size_flags::ExpandFill;
    // The row's own badge is switched off because the badge follows the vehicle here; otherwise it
    // would show twice.
    line->add(row(pilot, extent, false, true, false));
    line->add(portrait(pilot, vehicle_extent, truck));
    line->add(badge_icon(pilot, 28));
    return line;
}

std::unique_ptr<Control> portrait(const Record& pilot, Vector2 extent, bool truck) {
    // Either the argument or the record's own flag is enough for a truck. The size and mouse
    // filter are set again below, so an installed maker's portrait follows the same layout rules
    // as the empty frame.
    std::unique_ptr<Control> p = pilot_art::portrait(pilot, extent, truck || records::get_bool(pilot, "truck"));
    p->set_custom_minimum_size(extent);
    p->mouse_filter = MouseFilter::Ignore;
    return p;
}

std::unique_ptr<PanelContainer> card(const Record& pilot, const std::string& status, bool local) {
    auto panel = std::make_unique<PanelContainer>("PilotCard");
    auto style = ui_style::panel(Color(1, 1, 1), local ? ui_style::ORANGE : ui_style::LINE, 12);
    panel->set_style(style);
    panel->mouse_filter = MouseFilter::Pass;
    auto* column = panel->emplace_child<VBoxContainer>("PilotCardColumn");
    column->separation = 4;
    column->mouse_filter = MouseFilter::Pass;
    column->add(row(pilot, 40, false, true, true, 36));
    std::unique_ptr<Control> car = portrait(pilot, {0, 90});
    car->size_flags_horizontal = size_flags::ExpandFill;
    column->add(std::move(car));
    Label* line = column->add(ui_style::label((local ? txt("TOI · ", "YOU · ") : std::string()) + translation::translate(status), 14,
                                              true, ui_style::MUTED));
    line->set_name("PilotStatus");
    line->auto_translate = false;
    line->set_clip_text(true);
    line->set_text_overrun(Label::Overrun::Ellipsis);
    return panel;
}

// Returns null when source is not in a tree. The popup belongs to the root, not to source, so it
// needs the link below to go when source goes.
PilotDetail* detail(Control& source, const Record& pilot) {
    SceneTree* tree = source.tree();
    if (!tree) return nullptr;
    auto* popup = tree->root()->add(std::make_unique<PilotDetail>(pilot));
    // One-time link: the popup goes with the screen that opened it.
    const ObjectId id = popup->instance_id();
    // The id is resolved when the signal fires, so a popup already freed gives null instead of a
    // dangling pointer.
    source.tree_exiting.connect(popup, [id] {
        if (auto* p = dynamic_cast<PilotDetail*>(Object::from_id(id))) p->close();
    }, true);
    return popup;
}

PilotDetail::PilotDetail(const Record& pilot) : CanvasLayer("pilot_detail", DETAIL_LAYER), pilot_(pilot) {
    auto* shade = emplace_child<ColorRect>("PilotDetailShade", Color(0.04f, 0.07f, 0.10f, 0.9f));
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    shade->mouse_filter = MouseFilter::Stop;
    auto* centre = shade->emplace_child<CenterContainer>("PilotDetailCentre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    centre->mouse_filter = MouseFilter::Ignore;
    auto* panel = centre->emplace_child<PanelContainer>("PilotDetailPanel");
    panel->set_style(ui_style::panel());
    panel->set_custom_minimum_size({440, 360});
    auto* column = panel->emplace_child<VBoxContainer>("PilotDetailColumn");
    column->separation = 12;
    column->mouse_filter = MouseFilter::Ignore;
    // Not interactive here: a name button inside the popup would open another popup on top of it.
    column->add(row(pilot_, 56, false, false, true, 52));
    std::unique_ptr<Control> car = portrait(pilot_, {0, 170});
    car->size_flags_horizontal = size_flags::ExpandFill;
    column->add(std::move(car));
    const Record badge = badge_data(pilot_);
    if (!badge.empty()) {
        Label* line = column->add(ui_style::label(txt("BADGE ÉQUIPÉ · ", "EQUIPPED BADGE · ") +
                                                      translation::translate(records::get_text(badge, "name")) + " · " +
                                                      tier_word(badge),
                                                  18, true));
        line->set_name("PilotDetailBadge");
        line->auto_translate = false;
    }
    std::unique_ptr<Button> close_it = ui_style::button(txt("FERMER", "CLOSE"), true, 23);
    close_it->set_name("PilotDetailClose");
    close_it->auto_translate = false;
    close_it->focus_mode = FocusMode::All;
    close_button = column->add(std::move(close_it));
    close_button->pressed.connect(this, [this] { close(); });
}

PilotDetail::~PilotDetail() = default;

void PilotDetail::ready() {
    close_button->grab_focus();
    Input& input = tree()->service<Input>();
    input_connection_ = input.input.connect(this, [this](InputEvent& e) {
        // Events can still arrive between close() and the real deletion; they are left unhandled
        // for others.
        if (closing_ || e.type != InputEventType::Key || !e.pressed) return;
        if (e.key == Key::Escape || e.key == Key::Back) {
            e.handled = true;
            close();
        }
    });
    input.back_claim.connect(this, [this](bool& claimed) {
        if (closing_) return;
        claimed = true;
        close();
    });
}

// Leaving the tree by another way also counts as closed, so a later close() does not queue a
// deletion.
void PilotDetail::exit_tree() { closing_ = true; }

void PilotDetail::close() {
    if (closing_) return;
    // The flag goes up first so that a second call returns at once. Hiding is immediate, while
    // queue_free deletes later.
    closing_ = true;
    visible = false;
    queue_free();
}

}  // namespace velkstra::game::pilot_card
