#include "game/results/result_xp_layout.hpp"

#include <algorithm>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/core/numbers.hpp"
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
    if (ranks) ranks->set_visible(!(compact && expanded));
    if (xp) xp->set_visible(!(compact && !expanded));
    if (separator) separator->set_visible(!compact);
}

namespace xp_breakdown {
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
Title attach(Control& parent, int font_size) {
    auto* line = parent.emplace_child<HBoxContainer>("VictoryTitle");
    line->separation = 12;
    line->mouse_filter = MouseFilter::Ignore;
    line->size_flags_horizontal = size_flags::ExpandFill;
    Title t;
    t.cup = line->emplace_child<TextureRect>("VictoryCup");
    t.cup->set_texture(Texture2D::load(files::asset_path("ui/victory_cup.png")));
    t.cup->ignore_texture_size = true;
    t.cup->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    t.cup->set_custom_minimum_size({64, 64});
    t.cup->size_flags_vertical = size_flags::ShrinkCenter;
    t.cup->mouse_filter = MouseFilter::Ignore;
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
