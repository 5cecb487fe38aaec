/*
 * Turns a badge's visual and a pilot's snapshot into a tree of child controls, with a simpler card
 * for vehicle speed records built from the same helpers. `configure` copies its inputs, decides
 * whether the snapshot may be honoured, reduces its state to a row of the look table, and then has
 * `build` drop the old children and create new ones. The layers are added from back to front:
 * artwork, fade, contents, edge. A tap on the equip button comes back through `request_equip`,
 * which emits a signal and leaves the card's own state alone, so the card changes when `configure`
 * is called again.
 */
#include "game/badges/badge_card.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "game/badges/badge_catalogue.hpp"
#include "game/badges/badge_theme.hpp"
#include "game/badges/short_tap_button.hpp"
#include "game/core/numbers.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

// One row of the card state table.
struct StateLook {
    const char* state;
    Color tint;
    // Null means the state has no ribbon. `build` tests this field alone before using either
    // language, so the French and English ribbons must be set together.
    const char* ribbon_fr;
    const char* ribbon_en;
    bool cyan_ribbon;
    // An icon key for the catalogue, not a state: "upcoming" borrows the "locked" icon.
    const char* icon;
    const char* status_fr;
    const char* status_en;
};

// This table also defines which states are accepted, since `shown_state` searches it. The "locked"
// row must stay first, because `look_of` falls back to index 0.
const StateLook LOOKS[] = {
    {"locked", Color(0.48f, 0.52f, 0.59f), nullptr, nullptr, false, "locked", "VERROUILLÉ", "LOCKED"},
    {"in_progress", Color(0.9f, 0.94f, 1.0f), nullptr, nullptr, false, "in_progress", "EN COURS", "IN PROGRESS"},
    {"obtained", Color(1, 1, 1), "✓ OBTENU", "✓ EARNED", false, "obtained", "OBTENU", "EARNED"},
    {"equipped", Color(1, 1, 1), "✓ ÉQUIPÉ", "✓ EQUIPPED", true, "equipped", "ÉQUIPÉ", "EQUIPPED"},
    {"new", Color(1, 1, 1), "✓ OBTENU", "✓ EARNED", false, "new", "NOUVEAU", "NEW"},
    {"upcoming", Color(0.48f, 0.52f, 0.59f), nullptr, nullptr, false, "locked", "INDISPONIBLE", "UNAVAILABLE"},
};

// The reference points into the static table, so `build` can hold it while it replaces the
// children.
const StateLook& look_of(const std::string& state) {
    for (const StateLook& l : LOOKS)
        if (state == l.state) return l;
    return LOOKS[0];
}

// Reads a field as display text without throwing on odd input: a non-object record, an absent key
// and null all give "", the number 3 gives "3", and any other value gives its JSON form, such as
// "true".
std::string text_of(const Record& r, const char* key) {
    if (!r.is_object()) return "";
    const auto it = r.find(key);
    if (it == r.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (const auto whole = numbers::whole(*it)) return std::to_string(*whole);
    return it->is_null() ? "" : it->dump();
}

// A whole number cut toward zero, written without an exponent.
std::string whole_text(double v) {
    char out[64];
    // The explicit cut matters because "%.0f" alone would round 2.9 up to 3. Comparing with 0.0
    // turns the negative zero that -0.4 truncates to into a plain 0, which would otherwise print
    // as "-0".
    std::snprintf(out, sizeof out, "%.0f", std::trunc(v) == 0.0 ? 0.0 : std::trunc(v));
    return out;
}

// The parent owns the label; the returned pointer is for further settings such as wrapping or
// alignment.
Label* card_label(Control& parent, const std::string& name, const std::string& value, int size, bool heading,
                  const Color& colour) {
    Label* l = parent.add(ui_style::label(value, size, heading, colour));
    l->set_name(name);
    // The caller has already picked the language, so a second translation could alter the text.
    l->auto_translate = false;
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

// Reserves a square of `size` whatever texture arrives, including the null that the catalogue
// returns for a refused or unreadable icon, so the layout keeps its shape.
TextureRect* picture(Control& parent, const std::string& name, TextureRef texture, float size) {
    auto* t = parent.emplace_child<TextureRect>(name);
    t->set_texture(std::move(texture));
    t->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    t->ignore_texture_size = true;
    t->set_custom_minimum_size({size, size});
    t->mouse_filter = MouseFilter::Ignore;
    return t;
}

// A vertical fade to `bottom`, nearly clear at the top and nearly opaque from the middle down.
class Fade : public Control {
public:
    Fade(Color bottom, float top_alpha, float middle_alpha) : Control("Fade"), bottom_(bottom), top_(top_alpha), mid_(middle_alpha) {
        mouse_filter = MouseFilter::Ignore;
    }

protected:
    void draw() override {
        const Vector2 s = size();
        Color top = bottom_, mid = bottom_, end = bottom_;
        top.a = top_;
        mid.a = mid_;
        // With the badge card's middle alpha of 0.9 the bottom ends at 0.97; a middle above 0.97
        // is carried down unchanged, so the fade never gets clearer towards the bottom.
        end.a = std::max(mid_, 0.97f);
        const float h = s.y * 0.5f;
        // Colours pair with corners in order, starting at the top left and going clockwise. Both
        // quads use `mid` along their shared edge at half height, so no seam shows there.
        draw_polygon({{0, 0}, {s.x, 0}, {s.x, h}, {0, h}}, {top, top, mid, mid});
        draw_polygon({{0, h}, {s.x, h}, {s.x, s.y}, {0, s.y}}, {mid, mid, end, end});
    }

private:
    Color bottom_;
    float top_, mid_;
};

// The card's coloured edge, drawn over the artwork.
class Frame : public Control {
public:
    explicit Frame(StyleBoxFlatRef style) : Control("Frame"), style_(std::move(style)) {
        // This control lies over the finished card, so a filled centre would hide the artwork and
        // the texts.
        style_->draw_center = false;
        mouse_filter = MouseFilter::Ignore;
    }

protected:
    void draw() override { draw_style_box(*style_, Rect2({}, size())); }

private:
    StyleBoxFlatRef style_;
};

// Hands back the same pointer so that creation and anchoring fit in one expression; ownership
// stays with the parent.
Control* full(Control* c) {
    c->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    return c;
}

}  // namespace

BadgeCard::BadgeCard(std::string name) : Control(std::move(name)) {
    mouse_filter = MouseFilter::Ignore;
    // The artwork is scaled to cover the card and may exceed it on one axis, so the overflow has
    // to be clipped.
    clip_contents = true;
    size_flags_horizontal = size_flags::ExpandFill;
    // Fixes the width alone; the height comes from `get_minimum_size` once the contents exist.
    set_custom_minimum_size({MIN_WIDTH, 0});
}

bool BadgeCard::earned_state(const std::string& state) { return state == "obtained" || state == "equipped" || state == "new"; }

std::string BadgeCard::shown_state(const Record& state) {
    if (!state.is_string()) return "locked";
    const std::string s = state.get<std::string>();
    for (const StateLook& l : LOOKS)
        if (s == l.state) return s;
    return "locked";
}

// Clamps first, then scales both sides and cuts the fractions. With a target of 5000 and a scale
// of 1000, a value of 4999 reads "4 / 5" and 7200 reads "5 / 5", so the text shows a whole target
// only once it is reached.
std::string BadgeCard::figures(const Record& visual, const Record& value) {
    const double raw_target = numbers::finite(visual.is_object() ? visual.value("target", Record(1)) : Record(1)).value_or(1.0);
    const double target = std::max(raw_target, 1.0);
    const double v = std::clamp(numbers::finite(value).value_or(0.0), 0.0, target);
    const double scale = std::max(numbers::finite(visual.is_object() ? visual.value("display_scale", Record(1)) : Record(1)).value_or(1.0), 1.0);
    return whole_text(v / scale) + " / " + whole_text(target / scale);
}

void BadgeCard::configure(const Record& definition, const Record& snapshot, const std::string& profile_id,
                          const std::string& locale) {
    // Anything that is not an object becomes an empty one, because the code below looks up keys on
    // both records without checking their type again.
    visual_ = definition.is_object() ? definition : Record::object();
    snapshot_ = snapshot.is_object() ? snapshot : Record::object();
    profile_id_ = profile_id;
    // Matches the exact text "en"; a longer form such as "en_US" gives French, so callers must
    // pass the short code.
    locale_ = locale == "en" ? "en" : "fr";
    // The test for an empty profile comes first because a snapshot without a `profile_id` also
    // reads as "", and the two would otherwise match.
    allowed_ = !profile_id_.empty() && text_of(snapshot_, "profile_id") == profile_id_ &&
               text_of(snapshot_, "badge_id") == text_of(visual_, "id");
    if (!allowed_) {
        // Overwrites the card's own copy, so the caller's record keeps its values. Replacing the
        // state here also removes the date and the equip button, which `build` adds for earned
        // states.
        snapshot_["state"] = "locked";
        snapshot_["value"] = 0;
    }
    // Must be settled before `build`, which takes the look, the accent and the choice of parts
    // from it.
    state_ = shown_state(snapshot_.value("state", Record()));
    build();
}

// The children are anchored to the card rather than arranged by a container, so their size has to
// be asked for here. Before the first `configure` there is no content and the result is zero.
Vector2 BadgeCard::get_minimum_size() const { return content_ ? content_->get_combined_minimum_size() : Vector2(); }

// Paints beneath the children; `build` adds the same style again as a `Frame` on top, since the
// artwork covers this edge.
void BadgeCard::draw() { draw_style_box(*badge_theme::card(state_), Rect2({}, size())); }

// Checks the conditions again instead of relying on the disabled button: a refused snapshot or a
// badge already equipped emits nothing.
void BadgeCard::request_equip() {
    if (!allowed_ || (state_ != "obtained" && state_ != "new")) return;
    equip_requested.emit(profile_id_, text_of(visual_, "id"));
}

void BadgeCard::build() {
    while (!children().empty()) remove_child(children().back().get());
    // Both pointers referred to children that have just been removed, and `equip_` stays null for
    // cards that are not earned.
    equip_ = nullptr;
    content_ = nullptr;
    const StateLook& look = look_of(state_);
    const bool earned = earned_state(state_);
    const bool upcoming = state_ == "upcoming";
    // Orange marks a badge that is earned but not worn; the equipped state shares cyan with the
    // unearned ones. The accent colours the bar and the status text.
    const Color accent = state_ == "obtained" || state_ == "new" ? badge_theme::ORANGE : badge_theme::CYAN;

    std::string art = text_of(visual_, "art");
    if (art.empty()) art = "helmet_career";
    auto* artwork = emplace_child<TextureRect>("BadgeArt");
    full(artwork);
    artwork->set_texture(badge_catalogue::art_texture(art));
    artwork->stretch_mode = TextureRect::Stretch::KeepAspectCovered;
    artwork->ignore_texture_size = true;
    artwork->self_modulate = look.tint;
    artwork->mouse_filter = MouseFilter::Ignore;
    // Added after the artwork and before the margin, so it darkens the picture but not the texts.
    full(emplace_child<Fade>(Color::hex("#0b1626"), 0.08f, 0.9f));

    auto* margin = emplace_child<MarginContainer>("BadgeMargin");
    full(margin);
    margin->set_margin_all(14);
    margin->mouse_filter = MouseFilter::Ignore;
    // This container measures the whole card: `get_minimum_size` reports its combined size.
    content_ = margin;
    auto* column = margin->emplace_child<VBoxContainer>("BadgeColumn");
    column->separation = 6;
    column->mouse_filter = MouseFilter::Ignore;

    // The art area: grade mark top right, ribbon top left, action icon lower left.
    auto* art_area = column->emplace_child<Control>("BadgeArtArea");
    // A plain control does not grow around the anchored marks inside it, so the height is reserved
    // by hand to keep the title below them.
    art_area->set_custom_minimum_size({0, 118});
    art_area->mouse_filter = MouseFilter::Ignore;
    // A missing tier reads as 0, and anything outside 1 to 3 gets no mark; the range test also
    // protects the `tier - 1` index into the three-entry tables.
    const std::int64_t tier = visual_.contains("tier") ? numbers::int_or(visual_["tier"], 0) : 0;
    if (tier >= 1 && tier <= 3) {
        static const char* GRADES[] = {"bronze", "silver", "gold"};
        static const char* TIPS_FR[] = {"Bronze", "Argent", "Or"};
        static const char* TIPS_EN[] = {"Bronze", "Silver", "Gold"};
        TextureRect* grade = picture(*art_area, "BadgeGrade", badge_catalogue::icon_texture(std::string("grade_") + GRADES[tier - 1], 64), 40);
        grade->set_anchors(1, 0, 1, 0);
        // With both horizontal anchors at the right edge, offsets of -40 to 0 across and 0 to 40
        // down place a 40-pixel square in the top right corner.
        grade->set_offsets(-40, 0, 0, 40);
        grade->tooltip_text = english() ? TIPS_EN[tier - 1] : TIPS_FR[tier - 1];
    }
    if (earned && look.ribbon_fr) {
        auto* ribbon = art_area->emplace_child<PanelContainer>("BadgeRibbon");
        auto box = badge_theme::box(look.cyan_ribbon ? badge_theme::CYAN : badge_theme::ORANGE, Color(0, 0, 0, 0), 0, 8);
        box->set_content_margin(Side::Top, 4);
        box->set_content_margin(Side::Bottom, 4);
        box->set_content_margin(Side::Left, 10);
        box->set_content_margin(Side::Right, 10);
        ribbon->set_style(box);
        ribbon->mouse_filter = MouseFilter::Ignore;
        card_label(*ribbon, "BadgeRibbonText", txt(look.ribbon_fr, look.ribbon_en), 14, true, badge_theme::BG);
    }
    std::string icon = text_of(visual_, "icon");
    if (icon.empty()) icon = "all";
    TextureRect* action = picture(*art_area, "BadgeIcon", badge_catalogue::icon_texture(icon, 96), 46);
    action->set_anchors(0, 1, 0, 1);
    // The anchors sit at the bottom left, so the top offset is negative: the 46-pixel square rises
    // from the lower edge.
    action->set_offsets(0, -46, 46, 0);

    Label* title = card_label(*column, "BadgeTitle", text_of(visual_, english() ? "name_en" : "name_fr"), 22, true, badge_theme::INK);
    title->set_autowrap(true);

    const Record modes = visual_.value("modes", Record::array());
    std::string scope;
    // Tested before the mode list, so a weekly badge keeps its challenge scope even when it names
    // a single mode.
    if (text_of(visual_, "mode") == "weekly") {
        scope = txt("Défis · King / Coliseum", "Challenges · King / Coliseum");
    } else if (modes.is_array() && modes.size() == 1) {
        const std::string m = modes[0].is_string() ? modes[0].get<std::string>() : modes[0].dump();
        // A single mode that is not recognised is shown by its raw name instead of being hidden.
        scope = m == "king" ? "King" : m == "coliseum" ? "Coliseum" : m == "fugitive" ? txt("Fugitif", "Fugitive") : m;
    } else {
        scope = txt("Multimode", "Multi-mode");
    }
    // A level is appended to whichever scope was chosen: mode "king" with level 3 reads "King ·
    // Milestone 3" in English. A null level counts as none.
    if (visual_.contains("level") && !visual_["level"].is_null()) scope += txt(" · Palier ", " · Milestone ") + text_of(visual_, "level");
    card_label(*column, "BadgeScope", scope, 14, true, badge_theme::CYAN);

    Label* condition = card_label(*column, "BadgeCondition", text_of(visual_, english() ? "condition_en" : "condition_fr"), 14,
                                  false, badge_theme::MUTED);
    condition->set_autowrap(true);
    // Takes up the spare height, which pushes the figures, bar and status to the bottom when the
    // card is taller than its contents need.
    condition->size_flags_vertical = size_flags::ExpandFill;

    if (!upcoming) {
        card_label(*column, "BadgeFigures", figures(visual_, snapshot_.value("value", Record(0))), 16, true, badge_theme::INK);
        // Repeats the limits used by `figures` but leaves out the display scale: at 4999 of 5000
        // the bar is almost full while the text may still read "4 / 5". The floor of 1 keeps the
        // bar's range from being empty.
        const double target = std::max(numbers::finite(visual_.value("target", Record(1))).value_or(1.0), 1.0);
        const double value = std::clamp(numbers::finite(snapshot_.value("value", Record(0))).value_or(0.0), 0.0, target);
        auto bar = ui_style::meter(accent, Color::hex("#0d1a2b"), 8);
        bar->set_name("BadgeBar");
        bar->set_max(target);
        bar->set_value(value);
        column->add(std::move(bar));
    }

    auto* status = column->emplace_child<HBoxContainer>("BadgeStatusRow");
    status->separation = 8;
    status->mouse_filter = MouseFilter::Ignore;
    picture(*status, "BadgeStatusIcon", badge_catalogue::icon_texture(look.icon, 48), 22);
    Label* status_text = card_label(*status, "BadgeStatus", txt(look.status_fr, look.status_en), 14, true, accent);
    // Expanding the status text pushes the reward to the right end of the row.
    status_text->size_flags_horizontal = size_flags::ExpandFill;
    if (!upcoming) {
        std::string reward;
        if (visual_.contains("reward_xp") && numbers::finite(visual_["reward_xp"])) {
            const std::string amount = whole_text(*numbers::finite(visual_["reward_xp"]));
            // The plus sign marks XP still to be won: "+150 XP" before the badge is earned, "150
            // XP" afterwards.
            reward = (earned ? "" : "+") + amount + " XP";
        } else {
            reward = txt("XP indisponibles", "XP unavailable");
        }
        card_label(*status, "BadgeReward", reward, 14, true, badge_theme::INK)->horizontal_alignment = HorizontalAlignment::Right;
    }

    if (earned) {
        const std::string date = text_of(snapshot_, "earned_date_label");
        if (!date.empty()) card_label(*column, "BadgeDate", txt("Obtenu le ", "Earned ") + date, 13, false, badge_theme::MUTED);
        const bool equipped = state_ == "equipped";
        equip_ = column->emplace_child<ShortTapButton>("EquipButton", txt(equipped ? "Équipé" : "Équiper ce badge",
                                                                            equipped ? "Equipped" : "Equip this badge"));
        equip_->auto_translate = false;
        badge_theme::style_button(*equip_);
        equip_->set_custom_minimum_size({0, 44});
        // An equipped badge keeps its button as a disabled label reading "Equipped", so the card's
        // layout does not change on equipping.
        equip_->set_disabled(!allowed_ || equipped);
        equip_->short_tapped.connect(this, [this] { request_equip(); });
    }

    if (text_of(visual_, "origin") == "proposal_v2") {
        std::string availability = text_of(snapshot_, "availability_label");
        // The default text replaces an absent label only; a label that is present but empty is
        // kept and gives an empty line.
        if (!snapshot_.contains("availability_label")) availability = txt("Objectif indisponible", "Achievement unavailable");
        Label* line = card_label(*column, "BadgeAvailability", availability, 13, false, badge_theme::MUTED);
        line->set_autowrap(true);
    }

    // Added last so that the edge is drawn over the artwork, the fade and the contents.
    full(emplace_child<Frame>(badge_theme::card(state_)));
    // The contents have been replaced, so any earlier measurement of the card no longer holds.
    update_minimum_size();
}

RecordCard::RecordCard() : Control("RecordCard") {
    mouse_filter = MouseFilter::Ignore;
    clip_contents = true;
    size_flags_horizontal = size_flags::ExpandFill;
    // Sets a height as well as a width, since this card does not measure its contents as the badge
    // card does.
    set_custom_minimum_size({BadgeCard::MIN_WIDTH, 280});
}

std::string RecordCard::speed_text(double speed, bool english) {
    // The upper bound also guarantees the buffer is large enough: 1e9 with one decimal takes 12
    // characters.
    if (!std::isfinite(speed) || speed <= 0.0 || speed > 1e9) return "—";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", speed);
    std::string out = text;
    // The unit is appended after this step, so the replacement touches the number alone.
    if (!english) std::replace(out.begin(), out.end(), '.', ',');
    return out + " km/h";
}

void RecordCard::draw() { draw_style_box(*badge_theme::card("in_progress"), Rect2({}, size())); }

// Can be called again on the same card, since the old children are removed first. The language is
// read from the current translation setting, not passed in, so a language change shows after the
// next call.
void RecordCard::configure(const std::string& vehicle, double speed) {
    while (!children().empty()) remove_child(children().back().get());
    set_name("Record_" + vehicle);
    const bool english = translation::english();
    auto* artwork = emplace_child<TextureRect>("RecordArt");
    full(artwork);
    artwork->set_texture(badge_catalogue::legacy_texture(9));
    artwork->stretch_mode = TextureRect::Stretch::KeepAspectCovered;
    artwork->ignore_texture_size = true;
    artwork->mouse_filter = MouseFilter::Ignore;
    full(emplace_child<Fade>(Color::hex("#05080d"), 0.05f, 0.75f));
    auto* margin = emplace_child<MarginContainer>("RecordMargin");
    full(margin);
    margin->set_margin_all(16);
    margin->mouse_filter = MouseFilter::Ignore;
    auto* column = margin->emplace_child<VBoxContainer>("RecordColumn");
    // Gathers the texts at the bottom, where the fade is darkest.
    column->alignment = BoxContainer::Alignment::End;
    column->mouse_filter = MouseFilter::Ignore;
    card_label(*column, "RecordVehicle", vehicle, 22, true, badge_theme::INK);
    const bool valid = std::isfinite(speed) && speed > 0.0;
    card_label(*column, "RecordSpeed", speed_text(speed, english), 40, true, badge_theme::CYAN);
    Label* detail = card_label(*column, "RecordDetail",
                               valid ? (english ? "Speed sustained for 1 second" : "Vitesse soutenue sur 1 seconde")
                                     : (english ? "No record yet" : "Pas encore de record"),
                               14, false, badge_theme::MUTED);
    detail->set_autowrap(true);
    full(emplace_child<Frame>(badge_theme::card("in_progress")));
}

}  // namespace velkstra::game
