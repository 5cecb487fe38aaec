#include "game/screens/result_parts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/translation.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/core/numbers.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace result_parts {

bool nearly_equal(double a, double b) {
    if (a == b) return true;
    return std::abs(a - b) < 0.00001 * std::max(1.0, std::abs(a));
}

std::string points(double value) {
    if (!std::isfinite(value)) value = 0.0;
    char text[64];
    const double whole = std::nearbyint(value);
    if (nearly_equal(value, whole)) {
        std::snprintf(text, sizeof text, "%.0f", whole == 0.0 ? 0.0 : whole);
        return text;
    }
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    if (!out.empty() && out.back() == '0') out.pop_back();
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

std::string score_row(const Record& pilot) {
    const std::string name = records::get_text(pilot, "name");
    if (!pilot.is_object() || !pilot.contains("vehicle")) return name;
    const std::int64_t id = numbers::int_or(pilot["vehicle"], -1);
    if (id < 0 || id >= vehicle_catalog::COUNT) return name;
    return name + " · " + translation::translate(std::string(vehicle_catalog::NAMES[static_cast<std::size_t>(id)]));
}

void clear(Node& node) {
    while (!node.children().empty()) node.remove_child(node.children().back().get());
}

std::string season_line(const Record& xp) {
    const Record season = records::get_record(xp, "season");
    const std::int64_t gain = numbers::int_or(season.value("gain", Record(0)), 0);
    if (gain <= 0) return "";
    char text[64];
    std::snprintf(text, sizeof text, "+%lld XP DE SAISON", static_cast<long long>(std::min<std::int64_t>(gain, 999999999)));
    return text;
}

}  // namespace result_parts

ParticipantsTable::ParticipantsTable() : VBoxContainer("ParticipantsTable") {
    separation = 6;
    mouse_filter = MouseFilter::Ignore;
}

void ParticipantsTable::configure(const std::string&, const std::vector<StandingRow>& rows, const Record& roster,
                                  int local_slot, bool) {
    result_parts::clear(*this);
    // Places follow the points, nearly equal points by victories, then slot order.
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (!result_parts::nearly_equal(rows[a].points, rows[b].points)) return rows[a].points > rows[b].points;
        return rows[a].victories > rows[b].victories;
    });
    rows_ = static_cast<int>(rows.size());
    int place = 0;
    for (const int slot : order) {
        ++place;
        auto* row = emplace_child<HBoxContainer>("Standing" + std::to_string(slot));
        row->mouse_filter = MouseFilter::Ignore;
        row->separation = 12;
        const bool local = slot == local_slot;
        const Record pilot = roster.is_array() && slot < static_cast<int>(roster.size()) ? roster[slot] : Record::object();
        std::string name = records::get_text(pilot, "name", rows[slot].name);
        if (name.empty()) name = rows[slot].name;
        auto* rank = row->add(ui_style::label(std::to_string(place) + ".", 22, true, local ? ui_style::ORANGE : ui_style::MUTED));
        rank->set_custom_minimum_size({34, 0});
        auto* who = row->add(ui_style::label(name, 22, true, local ? ui_style::ORANGE : ui_style::INK));
        who->auto_translate = false;
        who->size_flags_horizontal = size_flags::ExpandFill;
        who->set_clip_text(true);
        char line[96];
        std::snprintf(line, sizeof line, "%s PTS · %d V", result_parts::points(rows[slot].points).c_str(), rows[slot].victories);
        auto* score = row->add(ui_style::label(line, 20, false, ui_style::INK));
        score->auto_translate = false;
        score->horizontal_alignment = HorizontalAlignment::Right;
    }
}

ResultXpLayout::ResultXpLayout() : VBoxContainer("ResultXpLayout") {
    mouse_filter = MouseFilter::Ignore;
    line_ = add(ui_style::label("", 16, false, ui_style::MUTED));
    line_->set_name("XpLayoutStatus");
    line_->hide();
}

void ResultXpLayout::set_screen(Vector2 screen) { compact = screen.x < COMPACT_WIDTH || screen.y < COMPACT_HEIGHT; }

void ResultXpLayout::set_report(const Record& report, bool confirmed, const std::string& status) {
    report_ = report.is_object() ? report : Record::object();
    confirmed_ = confirmed;
    status_ = status;
    line_->set_text(status);
    line_->set_visible(!status.empty());
}

}  // namespace velkstra::game
