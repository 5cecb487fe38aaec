/*
 * Builds a hidden panel with a caption, a hint and a meter, and on each refresh decides whether to
 * show it, what it says and where it sits. setup must run first, since refresh returns at once
 * while the panel pointer is null. refresh hides the panel before its checks and shows it only at
 * the end, so an early return leaves nothing on screen.
 */
#include "game/hud/slipstream_indicator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/camera_3d.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "game/style/hud_theme.hpp"

namespace velkstra::game {

namespace {
const Color CYAN = Color::hex("#6BDCF2");

// NaN and infinities count as 0, that is as no boost or no charge; std::clamp alone would let a
// NaN through.
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

SlipstreamIndicator::SlipstreamIndicator() : Control("SlipstreamIndicator") {
    mouse_filter = MouseFilter::Ignore;
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
}

void SlipstreamIndicator::setup() {
    panel_ = emplace_child<PanelContainer>("SlipstreamNotice");
    auto style = hud_theme::ui_panel(Color::hex("#182430E8"), CYAN, 8);
    style->set_content_margin(Side::Left, 8);
    style->set_content_margin(Side::Right, 8);
    style->set_content_margin(Side::Top, 3);
    style->set_content_margin(Side::Bottom, 5);
    panel_->set_style(style);
    panel_->set_custom_minimum_size({210, 52});
    panel_->mouse_filter = MouseFilter::Ignore;
    auto* column = panel_->emplace_child<VBoxContainer>("SlipstreamLines");
    column->separation = 1;
    column->mouse_filter = MouseFilter::Ignore;
    caption_ = column->emplace_child<Label>("SlipstreamCaption");
    caption_->set_font(hud_theme::title_font());
    caption_->set_font_size(17);
    caption_->font_color = CYAN;
    caption_->horizontal_alignment = HorizontalAlignment::Center;
    caption_->set_clip_text(true);
    caption_->auto_translate = false;
    hint_ = column->emplace_child<Label>("SlipstreamHint");
    hint_->set_font(hud_theme::body_font());
    hint_->set_font_size(12);
    hint_->font_color = hud_theme::PAPER;
    hint_->horizontal_alignment = HorizontalAlignment::Center;
    hint_->set_clip_text(true);
    hint_->auto_translate = false;
    meter_ = column->emplace_child<ProgressBar>("SlipstreamMeter");
    meter_->set_min(0);
    meter_->set_max(1);
    meter_->set_step(0);
    meter_->show_percentage = false;
    meter_->set_custom_minimum_size({0, 5});
    meter_->fill = hud_theme::meter_style(CYAN);
    meter_->background = hud_theme::meter_style(Color::hex("#435364"));
    meter_->mouse_filter = MouseFilter::Ignore;
    panel_->hide();
}

void SlipstreamIndicator::refresh(const SlipstreamFrame& f) {
    if (!panel_) return;
    panel_->hide();
    if (f.menu_open || f.countdown > 0.0 || !f.enabled || f.room_paused) return;
    const double boost = finite_or_zero(f.boost);
    const double charge = std::clamp(finite_or_zero(f.charge), 0.0, 1.0);
    if (boost <= 0.0 && charge <= 0.0) return;
    if (!f.camera) return;
    const Vector3 anchor = f.car_position + Vector3{0, 1.4f, 0};
    // A perspective projection also gives coordinates for a point behind the camera, so this test
    // must come before unproject_position.
    if (f.camera->is_position_behind(anchor)) return;

    std::string caption, hint;
    double fill = charge;
    // A running boost outranks the charge, and the meter then shows the time left: 0.75 s of 1.5
    // gives 0.5, and more than 1.5 s stays at full.
    if (boost > 0.0) {
        caption = "ASPIRATION ACTIVE";
        hint = "Bonus de vitesse";
        fill = std::clamp(boost / BOOST_SECONDS, 0.0, 1.0);
    } else if (charge >= 0.9999) {
        caption = "ASPIRATION PRÊTE";
        hint = "Déboîte pour accélérer";
    } else {
        caption = "ASPIRATION";
        hint = "Reste dans le sillage";
    }
    caption_->set_text(hud_theme::translate(caption));
    hint_->set_text(hud_theme::translate(hint));
    caption_->self_modulate = boost > 0.0 ? Color::hex("#FFF2D9") : Color(1, 1, 1);
    meter_->set_value(fill);

    const Vector2 screen = size();
    const Vector2 p = f.camera->unproject_position(anchor, screen);
    const Vector2 box = panel_->get_combined_minimum_size();
    // This is the lowest place for the panel's top edge, not for its bottom. A pad whose top is at
    // 500 brings it to 436 for a box 52 high, which leaves 12 px between them.
    float bottom = screen.y - 300.0f;
    for (const Rect2& pad : f.pads) bottom = std::min(bottom, pad.position.y - box.y - 12.0f);
    // std::clamp needs an upper bound no less than its lower one, hence the inner max for a narrow
    // screen. With a box 210 wide and the car at x = 100, centring gives -5 and the clamp 8.
    const float left = std::clamp(p.x - box.x / 2.0f, 8.0f, std::max(8.0f, screen.x - box.x - 8.0f));
    const float top = std::clamp(p.y - box.y - 12.0f, 140.0f, std::max(140.0f, bottom));
    panel_->set_position({left, top});
    panel_->set_size(box);
    panel_->show();
}

}  // namespace velkstra::game
