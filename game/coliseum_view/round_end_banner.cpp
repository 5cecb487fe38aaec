/*
 * Runs a timed cross-fade under a large title: play stores the two controls and restarts the
 * clock, and advance derives every alpha from the elapsed share of SECONDS. A control whose handle
 * yields null is skipped, so either may be absent.
 */
#include "game/coliseum_view/round_end_banner.hpp"

#include <algorithm>

#include "engine/ui/label.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

RoundEndBanner::RoundEndBanner() : Control("ColiseumRoundEnd") {
    set_anchors_preset(LayoutPreset::FullRect);
    mouse_filter = MouseFilter::Ignore;
    auto_translate = false;
    auto* l = add(ui_style::label("", 72, true, ui_style::PAPER));
    l->set_name("ColiseumRoundEndTitle");
    l->auto_translate = false;
    l->horizontal_alignment = HorizontalAlignment::Center;
    l->vertical_alignment = VerticalAlignment::Center;
    l->outline_size = 8;
    l->outline_color = ui_style::INK;
    l->set_anchors_preset(LayoutPreset::FullRect);
    title = l;
    hide();
}

void RoundEndBanner::play(const std::string& match_id, const std::string& text, Control* fades_out, Control* reveals) {
    played_ = match_id;
    title->set_text(text);
    out_ = fades_out;
    in_ = reveals;
    time_ = 0.0;
    running_ = true;
    show();
    // Applies the starting alphas at once, so the revealed control is transparent before the first
    // timed step.
    advance(0.0);
}

void RoundEndBanner::cancel() {
    running_ = false;
    hide();
}

void RoundEndBanner::advance(double delta) {
    if (!running_) return;
    time_ += delta;
    const double u = std::clamp(time_ / SECONDS, 0.0, 1.0);
    if (Control* c = out_.get()) c->modulate.a = static_cast<float>(1.0 - u);
    if (Control* c = in_.get()) c->modulate.a = static_cast<float>(u);
    // The title stays opaque for the first 1.2 s, then fades over the last 0.4 s: at 1.4 s, u is
    // 0.875 and the alpha 0.5.
    modulate.a = static_cast<float>(u < 0.75 ? 1.0 : (1.0 - u) / 0.25);
    if (u < 1.0) return;
    running_ = false;
    if (Control* c = out_.get()) c->modulate.a = 1.0f;  // hidden by the overlay's shade from now on
    hide();
}

}  // namespace velkstra::game
