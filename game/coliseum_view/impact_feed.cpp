/*
 * Shows the player's latest damage as two notices, each driven by its own countdown. impacts()
 * reduces a step's events through sum(), writes the texts and restarts the countdowns, while
 * advance() runs them down each frame. Both finish in refresh_notices(), which derives visibility
 * and opacity from the countdowns alone. place() keeps the whole control under `round_label`.
 */
#include "game/coliseum_view/impact_feed.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/core/translation.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {

const Color DEALT_COLOR = Color::hex("#FFE9A6");
const Color RECEIVED_COLOR = Color::hex("#FFB3A6");

// The finite test is there for infinity, which would pass the comparison; NaN fails it anyway.
bool positive(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

ColiseumImpactFeed::ColiseumImpactFeed() : Control("ImpactFeedback") {
    mouse_filter = MouseFilter::Ignore;
    auto_translate = false;
    static constexpr const char* NAMES[2] = {"ImpactDealt", "ImpactReceived"};
    // The loop index doubles as the Notice value, so the order of NAMES must follow that enum. The
    // rows cover 0 to 36 and 40 to 76 px, inside HEIGHT.
    for (int i = 0; i < 2; ++i) {
        auto* panel = emplace_child<Panel>(std::string(NAMES[i]) + "Panel");
        auto style = ui_style::panel(Color(0.07f, 0.09f, 0.12f, 0.78f), Color(0, 0, 0, 0), 10);
        panel->style = style;
        panel->mouse_filter = MouseFilter::Ignore;
        panel->set_anchors(0, 0, 1, 0);
        panel->set_offsets(0, static_cast<float>(i) * 40.0f, 0, static_cast<float>(i) * 40.0f + 36.0f);
        panel->hide();
        auto* label = panel->emplace_child<Label>(NAMES[i]);
        label->auto_translate = false;
        label->mouse_filter = MouseFilter::Ignore;
        label->font = ui_style::title();
        label->font_size = 28;
        label->font_color = i == DEALT ? DEALT_COLOR : RECEIVED_COLOR;
        label->horizontal_alignment = HorizontalAlignment::Center;
        label->vertical_alignment = VerticalAlignment::Center;
        label->set_anchors_preset(LayoutPreset::FullRect);
        panels_[i] = panel;
        labels_[i] = label;
    }
}

void ColiseumImpactFeed::ready() {
    set_process(true);
    place();
    if (Control* parent = parent_control()) parent->resized.connect(this, [this] { place(); });
}

void ColiseumImpactFeed::process(double delta) {
    // Comparing rectangles first means the layout is redone only when the line has really moved.
    if (round_label && !(round_label->global_rect() == placed_under_)) place();
    advance(delta);
}

void ColiseumImpactFeed::place() {
    float top = 166.0f;
    if (round_label) {
        const Rect2 r = round_label->global_rect();
        placed_under_ = r;
        // The label's bottom in the parent's pixels: the race screen may be drawn scaled.
        const Control* parent = parent_control();
        const Vector2 bottom = r.position + r.size;
        top = (parent ? parent->to_local(bottom).y : bottom.y) + 6.0f;
    }
    // Both side anchors sit at the parent's middle, so the offsets of -130 and 130 keep the feed
    // centred at any width.
    set_anchors(0.5f, 0, 0.5f, 0);
    set_offsets(-WIDTH / 2, top, WIDTH / 2, top + HEIGHT);
}

ColiseumImpactFeed::Sums ColiseumImpactFeed::sum(const std::vector<ImpactEvent>& events) {
    Sums s;
    for (const ImpactEvent& e : events) {
        const int a = e.a;
        const int b = e.b;
        // Past this test exactly one side is slot 0, so checking `a` alone tells which. With a =
        // 3, b = 0, damage_a = 12 and damage_b = 5, the player took 5 and dealt 12.
        if (a == b || (a != 0 && b != 0)) continue;
        const double received = a == 0 ? e.damage_a : e.damage_b;
        const double dealt = a == 0 ? e.damage_b : e.damage_a;
        if (positive(received)) s.received += received;
        // A negative slot or an environment event blocks the dealt sum only; what the player took
        // was counted just above.
        if (positive(dealt) && a >= 0 && b >= 0 && !e.environment) s.dealt += dealt;
    }
    return s;
}

std::string ColiseumImpactFeed::number_text(double value, bool english) {
    std::string text;
    // 0.04 gives "<0.1", 12 gives "12" and 12.34 gives "12.3". A value such as 12.96 is not whole
    // within 1e-6, so it reads "13.0".
    if (value < 0.05) {
        text = "<0.1";
    } else if (std::abs(value - std::round(value)) < 1e-6) {
        text = std::to_string(static_cast<long long>(std::llround(value)));
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", value);
        text = buf;
    }
    // Done last so that it also covers the fixed text, giving "<0,1".
    if (!english) std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

void ColiseumImpactFeed::impacts(const std::vector<ImpactEvent>& events, bool overtime) {
    const Sums s = sum(events);
    const bool english = translation::english();
    const double factor = overtime ? coliseum_config::OVERTIME_DAMAGE_MULTIPLIER : 1.0;
    const double values[2] = {s.dealt, s.received};
    for (int i = 0; i < 2; ++i) {
        // A side with nothing new keeps its old text and its running countdown.
        if (values[i] <= 0.0) continue;
        const std::string head = i == DEALT ? (english ? "Dealt: " : "Infligé : ") : (english ? "Taken: " : "Reçu : ");
        labels_[i]->set_text(head + number_text(values[i] * factor, english));
        remaining_[i] = DURATION;
    }
    // Refreshing here shows the notice at once instead of on the next advance().
    refresh_notices();
}

void ColiseumImpactFeed::advance(double delta) {
    // A negative delta counts as zero, so a countdown can't grow.
    for (double& r : remaining_) r = std::max(0.0, r - std::max(0.0, delta));
    refresh_notices();
}

void ColiseumImpactFeed::refresh_notices() {
    for (int i = 0; i < 2; ++i) {
        const bool on = remaining_[i] > 0.0;
        panels_[i]->set_visible(on);
        labels_[i]->set_visible(on);
        // Opacity stays at 1 until FADE seconds remain; 0.125 s left gives 0.5.
        panels_[i]->modulate.a = static_cast<float>(std::clamp(remaining_[i] / FADE, 0.0, 1.0));
    }
}

}  // namespace velkstra::game
