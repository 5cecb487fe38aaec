/*
 * Fits the standings and the XP rewards of a results screen on small displays, and builds a level
 * meter, a season line and a cup heading. The layout node sits under the columns and points to
 * controls it does not own. A new report, a press of the toggle and a resize all end in refresh,
 * which derives what is visible and the toggle's text from the current state.
 */
#include "game/results/result_xp_layout.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/core/numbers.hpp"
#include "game/cosmetics/cosmetic_art.hpp"
#include "game/results/result_text.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

using result_text::txt;

ResultXpLayout::ResultXpLayout() : Node("ResultXPLayout") {}

ResultXpLayout* ResultXpLayout::attach(Control& columns, Control& standings, Control& rewards, Control& divider) {
    auto* layout = columns.emplace_child<ResultXpLayout>();
    layout->columns = &columns;
    layout->ranks = &standings;
    layout->xp = &rewards;
    layout->separator = &divider;
    layout->build_toggle();
    return layout;
}

// Called from both attach and ready: if columns has no parent at the first call, the later one
// makes up for it. An existing toggle ends the call, so the signals are connected once.
void ResultXpLayout::build_toggle() {
    if (toggle || !columns) return;
    Node* holder = columns->parent();
    if (!holder) return;
    std::unique_ptr<Button> b = ui_style::button("", false, 19);
    b->set_name("XPSummary");
    b->auto_translate = false;
    b->clip_text = true;
    b->set_custom_minimum_size({0, 44});
    toggle = holder->add(std::move(b));
    // The toggle was added last; moving it to the index of columns puts it just before them. With
    // columns at 2, the toggle goes to 2 and columns shift to 3.
    int at = 0;
    for (const auto& child : holder->children()) {
        if (child.get() == columns) break;
        ++at;
    }
    holder->move_child(toggle, at);
    toggle->pressed.connect(this, [this] {
        expanded = !expanded;
        refresh();
    });
    columns->resized.connect(this, [this] { refresh(); });
    set_report(Record::object());
}

void ResultXpLayout::ready() {
    set_name("ResultXPLayout");
    build_toggle();
    refresh();
}

// A confirmed gain of 250 reaching level 7 reads "+250 XP · Niv. 7" in French; an unusable level
// only drops the second part. Each call also folds the XP details back.
void ResultXpLayout::set_report(const Record& given, bool is_confirmed, const std::string& given_status) {
    report = given.is_object() ? given : Record::object();
    confirmed = is_confirmed;
    status = given_status;
    if (confirmed) {
        const long long gain = numbers::int_or(report.value("gain", Record(0)), 0);
        summary = result_text::with_numbers("+%d XP", {std::clamp(gain, -999999999LL, 999999999LL)});
        const Record after = records::get_record(report, "after");
        if (after.contains("level"))
            if (const std::optional<std::int64_t> level = numbers::whole(after["level"]); level && *level >= 0 && *level < 100000000)
                summary += result_text::with_numbers(txt(" · Niv. %d", " · Lv. %d"), {static_cast<long long>(*level)});
    } else if (!status.empty()) {
        summary = status;
    } else {
        summary = txt("XP · EN ATTENTE", "XP · PENDING");
    }
    expanded = false;
    refresh();
}

void ResultXpLayout::refresh() {
    if (!columns) return;
    // The whole display counts, not the columns: the loop ends on the topmost control's size, and
    // the viewport size replaces it when there is a UI root.
    Vector2 area = columns->size();
    for (Control* c = columns; c; c = c->parent_control()) area = c->size();
    if (const UiRoot* root = columns->ui_root()) area = root->viewport_size();
    compact = area.x < COMPACT_WIDTH || area.y < COMPACT_HEIGHT;
    if (!compact) expanded = false;
    if (toggle) {
        toggle->set_visible(compact);
        const std::string text = expanded ? txt("‹ CLASSEMENT · ", "‹ STANDINGS · ") + summary
                                          : summary + txt(" · DÉTAIL XP ›", " · XP DETAILS ›");
        toggle->set_text(text);
        toggle->tooltip_text = text;
    }
    // Compact shows one of the two, ranks when folded and xp when expanded; a wide display shows
    // both with the separator.
    if (ranks) ranks->set_visible(!(compact && expanded));
    if (xp) xp->set_visible(!(compact && !expanded));
    if (separator) separator->set_visible(!compact);
}

namespace xp_breakdown {
// Missing or non-number fields count as needed 1 and current 0. With needed 500 and current 620
// the bar stands at 500. Finiteness is tested before std::max and std::clamp, which do not filter
// out NaN.
std::unique_ptr<ProgressBar> level_meter(const Record& progress, float height) {
    auto bar = ui_style::meter(ui_style::ORANGE, Color::hex("#DAD7CF"), height);
    const double needed = progress.is_object() && progress.contains("needed") && progress["needed"].is_number()
                              ? progress["needed"].get<double>()
                              : 1.0;
    const double current = progress.is_object() && progress.contains("current") && progress["current"].is_number()
                               ? progress["current"].get<double>()
                               : 0.0;
    // A peer's or a damaged file's figures never overflow the bar nor make it run backwards.
    const double maximum = std::isfinite(needed) ? std::max(needed, 1.0) : 1.0;
    bar->set_max(maximum);
    bar->set_value(std::isfinite(current) ? std::clamp(current, 0.0, maximum) : 0.0);
    return bar;
}

// Returns null and adds nothing when the season gain is zero or less, so test the result before
// using it.
Label* season_line(Control& parent, const Record& report) {
    const Record season = records::get_record(report, "season");
    const std::int64_t gain = numbers::int_or(season.value("gain", Record(0)), 0);
    if (gain <= 0) return nullptr;
    Label* line = parent.add(ui_style::label(
        result_text::with_numbers(txt("PASS DE SAISON +%d XP", "SEASON PASS +%d XP"), {std::min<long long>(gain, 999999999)}), 17, true,
        ui_style::MUTED));
    line->set_name("SeasonLine");
    line->auto_translate = false;
    return line;
}
}  // namespace xp_breakdown

namespace victory_title {
std::unique_ptr<TextureRect> cup(float extent, const std::string& name) {
    auto picture = std::make_unique<TextureRect>(name);
    if (TextureRef sheet = cosmetic_art::load(ICON_SHEET)) {
        const float w = static_cast<float>(sheet->width()) / 4.0f, h = static_cast<float>(sheet->height()) / 2.0f;
        // The sheet is a grid of four columns and two rows, with cells numbered row by row: in a
        // 512 by 256 sheet, index 5 would start at (128, 128).
        picture->region = Rect2({static_cast<float>(CUP_CELL % 4) * w, static_cast<float>(CUP_CELL / 4) * h}, {w, h});
        picture->set_texture(sheet);
    }
    picture->ignore_texture_size = true;
    picture->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    picture->set_custom_minimum_size({extent, extent});
    picture->size_flags_vertical = size_flags::ShrinkCenter;
    picture->mouse_filter = MouseFilter::Ignore;
    return picture;
}

// The cup starts hidden and the heading empty; the caller reaches both through the returned
// pointers, which the parent's tree owns.
Title attach(Control& parent, int font_size) {
    auto* line = parent.emplace_child<HBoxContainer>("VictoryTitle");
    line->separation = 12;
    line->mouse_filter = MouseFilter::Ignore;
    line->size_flags_horizontal = size_flags::ExpandFill;
    Title t;
    t.cup = line->add(cup(64));
    t.cup->hide();
    t.title = line->add(ui_style::label("", font_size, true, ui_style::INK));
    t.title->set_name("ResultsHeading");
    t.title->auto_translate = false;
    t.title->set_autowrap(true);
    t.title->size_flags_horizontal = size_flags::ExpandFill;
    return t;
}
}  // namespace victory_title

}  // namespace velkstra::game
