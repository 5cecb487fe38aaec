/*
 * Turns one award receipt into a shaded, centred card, and the player's confirmation into a
 * signal. The receipt must be filled in before the dialog is ready, since build() reads it once
 * and the award texts are not rebuilt afterwards. The button and the cancel action both end in
 * confirm_award(), which locks the dialog and emits acknowledged; from there show_error() unlocks
 * it for another try and dismiss() closes it for good. process() also closes it once the context
 * predicate turns false.
 */
#include "game/menu/weekly_reward_dialog.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/core/translation.hpp"
#include "game/style/ui_style.hpp"
#include "game/weekly/rewards_data.hpp"

namespace velkstra::game {
namespace {

bool english() { return translation::english(); }
std::string txt(const std::string& fr, const std::string& en) { return english() ? en : fr; }

// The pattern may hold at most two %lld, filled by a and then b; with a single one, b is passed
// but ignored. The result is cut at 159 characters.
std::string filled(const std::string& pattern, long long a, long long b = 0) {
    char out[160];
    std::snprintf(out, sizeof out, pattern.c_str(), a, b);
    return out;
}

struct Step {
    int place;
    float x, y;
};
// Top-left corner of each front face in the 144 × 88 drawing. Heights follow from BOTTOM - y: 42
// for place 2, 64 for place 1, 30 for place 3. The left-to-right order matters: a step is 40 wide
// plus a slant of 6, but the next starts only 42 further, so each one paints over the slanted side
// of the one before.
constexpr Step STEPS[] = {{2, 8, 40}, {1, 50, 18}, {3, 92, 52}};
constexpr float BOTTOM = 82.0f;

}  // namespace

WeeklyPodium::WeeklyPodium() : Control("WeeklyPodium") {
    set_custom_minimum_size({144, 88});
    mouse_filter = MouseFilter::Ignore;
}

void WeeklyPodium::draw() {
    // Centres the drawing in whatever size the control is given: at 144 × 120 the origin is (0,
    // 16).
    const Vector2 origin{(size().x - 144.0f) / 2.0f, (size().y - 88.0f) / 2.0f};
    const FontRef font = ui_style::title();
    for (const Step& s : STEPS) {
        const Color base = s.place == rank ? ui_style::ORANGE : ui_style::LINE;
        const float x = origin.x + s.x, y = origin.y + s.y, bottom = origin.y + BOTTOM;
        draw_colored_polygon({{x, y}, {x + 6, y - 6}, {x + 46, y - 6}, {x + 40, y}}, base.lightened(0.2f));
        draw_colored_polygon({{x + 40, y}, {x + 46, y - 6}, {x + 46, bottom - 6}, {x + 40, bottom}}, base.darkened(0.2f));
        draw_rect({{x, y}, {40, bottom - y}}, base);
        const std::string numeral = std::to_string(s.place);
        // Without a font the steps are still drawn; only their numerals are left out.
        const float w = font ? font->string_width(numeral, 23) : 0.0f;
        if (font) draw_string(font, {x + (40 - w) / 2.0f, y + (bottom - y) / 2.0f + 8.0f}, numeral, 23, ui_style::INK);
        if (s.place == rank) draw_colored_polygon({{x + 16, y - 15}, {x + 24, y - 15}, {x + 20, y - 10}}, ui_style::ORANGE);
    }
}

WeeklyRewardDialog::WeeklyRewardDialog() : Control("WeeklyRewardDialog") { set_process(true); }

// build() has to run before lay_out(), which needs card_, and before the focus grab, which needs
// confirm.
void WeeklyRewardDialog::ready() {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto_translate = false;
    build();
    resized.connect(this, [this] { lay_out(); });
    lay_out();
    if (confirm) confirm->grab_focus();
    if (SceneTree* t = tree())
        if (Input* input = t->find_service<Input>())
            input->input.connect(this, [this, input](InputEvent& event) {
                // A cancel press that was already handled elsewhere must not confirm the award as
                // well, and marking it handled here tells later listeners the same.
                if (dismissed_ || event.handled || !event.pressed || !is_visible_in_tree() ||
                    !input->actions().matches(event, "ui_cancel"))
                    return;
                event.handled = true;
                confirm_award();
            });
}

void WeeklyRewardDialog::build() {
    Color shade = ui_style::INK;
    shade.a = 0.65f;
    auto* back = emplace_child<ColorRect>("WeeklyRewardShade", shade);
    back->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto card = std::make_unique<PanelContainer>("WeeklyRewardCard");
    card->style = ui_style::panel(ui_style::PAPER, ui_style::ORANGE);
    card_ = add(std::move(card));
    auto* scroll = card_->add(std::make_unique<TouchScroll>("WeeklyRewardScroll"));
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    auto* column = scroll->add(std::make_unique<VBoxContainer>("WeeklyRewardColumn"));
    column->size_flags_horizontal = size_flags::ExpandFill;
    column->separation = 10;

    // A field that cannot be read as an integer takes the fallback given here, so the card can
    // still be built from an incomplete receipt.
    const auto rank = records::as_integer(receipt.value("rank", Record())).value_or(1);
    const auto week = records::as_integer(receipt.value("week", Record())).value_or(0);
    const auto podium_xp = records::as_integer(receipt.value("podium_xp", Record())).value_or(0);
    const auto badge_xp = records::as_integer(receipt.value("badge_xp", Record())).value_or(0);
    const auto gain = records::as_integer(receipt.value("gain", Record())).value_or(0);

    auto* heading_row = column->add(std::make_unique<HBoxContainer>("WeeklyRewardHeadingRow"));
    auto heading = ui_style::label(rank == 1 ? txt("DÉFI REMPORTÉ !", "CHALLENGE WON!") : txt("PODIUM DU DÉFI !", "CHALLENGE PODIUM!"),
                                   36, true, ui_style::INK);
    heading->set_name("WeeklyRewardHeading");
    heading->auto_translate = false;
    heading->size_flags_horizontal = size_flags::ExpandFill;
    heading_row->add(std::move(heading));
    auto* icon = heading_row->add(std::make_unique<WeeklyPodium>());
    // The clamp keeps one of the three steps lit and the narrowing to int in range.
    icon->rank = static_cast<int>(std::clamp<std::int64_t>(rank, 1, 3));

    // Adds one wrapping text line to the column, which takes ownership; the returned pointer is
    // only borrowed. Automatic translation is off because the text is already in the chosen
    // language.
    auto line = [&](const char* name, const std::string& value, int size, bool strong, const Color& colour) {
        auto l = ui_style::label(value, size, strong, colour);
        l->set_name(name);
        l->auto_translate = false;
        l->set_autowrap(true);
        l->size_flags_horizontal = size_flags::ExpandFill;
        return column->add(std::move(l));
    };
    // Weeks count from 0 in the receipt and from 1 on screen: week 11 reads "Week 12".
    line("WeeklyRewardRank",
         filled(txt("Semaine %lld · Place finale : %lld", "Week %lld · Final rank: %lld"), week + 1, rank), 22, false,
         ui_style::INK);
    line("WeeklyRewardPodium", filled(txt("Bonus podium : +%lld XP", "Podium bonus: +%lld XP"), podium_xp), 24, true,
         ui_style::INK);
    if (badge_xp > 0) {
        line("WeeklyRewardBadges", filled(txt("Bonus de réussites : +%lld XP", "Achievement bonus: +%lld XP"), badge_xp), 22,
             false, ui_style::INK);
        std::string names;
        const Record wanted = receipt.value("new_badges", Record::array());
        // Walking the catalogue rather than the receipt gives the names in catalogue order and
        // drops ids the catalogue does not know; if none match, the names line is omitted.
        for (const auto& badge : rewards_data::badges()) {
            bool found = false;
            for (const auto& id : wanted) found = found || id == badge["id"];
            if (!found) continue;
            if (!names.empty()) names += ", ";
            names += badge[english() ? "name_en" : "name_fr"].get<std::string>();
        }
        if (!names.empty()) line("WeeklyRewardBadgeNames", names, 20, false, ui_style::MUTED);
    }
    line("WeeklyRewardTotal", filled(txt("+%lld XP attribués à ton pilote", "+%lld XP credited to your pilot"), gain), 34,
         true, ui_style::ORANGE);
    // Starts empty and is kept so that show_error() can fill it in later.
    message = line("WeeklyRewardMessage", "", 18, false, ui_style::MUTED);
    auto button = ui_style::button(txt("COMPRIS", "GOT IT"), true, 24);
    button->set_name("AcknowledgeReward");
    button->auto_translate = false;
    button->focus_mode = FocusMode::All;
    confirm = column->add(std::move(button));
    confirm->pressed.connect(this, [this] { confirm_award(); });
}

void WeeklyRewardDialog::lay_out() {
    if (!card_) return;
    const Vector2 screen = size();
    // Keeps a margin of 16 on each side on small screens: 640 × 360 gives a card of 608 × 328,
    // while 1280 × 720 gives the full 680 × 470. Content taller than the card scrolls.
    const float w = std::min(680.0f, screen.x - 32.0f), h = std::min(470.0f, screen.y - 32.0f);
    card_->set_anchors(0.5f, 0.5f, 0.5f, 0.5f);
    card_->set_offsets(-w / 2, -h / 2, w / 2, h / 2);
}

// Emits acknowledged once per attempt: submitting blocks repeats until show_error() clears it.
// Both the flag and the disabled button are set before the signal, so a listener that calls
// show_error() straight away is not overwritten.
void WeeklyRewardDialog::confirm_award() {
    if (submitting || dismissed_) return;
    if (context_valid && !context_valid()) return dismiss();
    submitting = true;
    if (confirm) confirm->set_disabled(true);
    acknowledged.emit();
}

void WeeklyRewardDialog::show_error() {
    submitting = false;
    if (confirm) confirm->set_disabled(false);
    if (message)
        message->set_text(txt("Lecture non confirmée. Tes XP sont acquis. Réessaie.",
                              "Could not confirm this message. Your XP is credited. Try again."));
}

// The flag is set before the signal so that a listener calling back in cannot dismiss twice.
// acknowledged is not emitted here.
void WeeklyRewardDialog::dismiss() {
    if (dismissed_) return;
    dismissed_ = true;
    hide();
    dismissed.emit();
    queue_free();
}

void WeeklyRewardDialog::process(double) {
    if (!dismissed_ && context_valid && !context_valid()) dismiss();
}

}  // namespace velkstra::game
