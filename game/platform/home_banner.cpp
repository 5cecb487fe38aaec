/*
 * Runs a one-line text ticker as a small state machine driven by `process`: poll for text, scroll,
 * rest, start over. A new text resets the scroll and the rest, then `fit_line` measures it and
 * `position_line` places it.
 */
#include "game/platform/home_banner.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "game/services/remote_config.hpp"

namespace velkstra::game {

HomeBanner::HomeBanner() : Control("HomeBanner") {
    set_process(true);
    mouse_filter = MouseFilter::Ignore;
    focus_mode = FocusMode::None;
    clip_contents = true;
}

void HomeBanner::setup(StyleBoxRef style, FontRef font) {
    style_ = std::move(style);
    font_ = std::move(font);
    // The children and the resize hook are made once; a repeated `setup` only swaps the style and
    // font and reloads the text.
    if (!inner_) {
        inner_ = emplace_child<Control>("BannerInner");
        inner_->clip_contents = true;
        inner_->mouse_filter = MouseFilter::Ignore;
        line_ = inner_->emplace_child<Label>("BannerLine");
        line_->auto_translate = false;
        line_->mouse_filter = MouseFilter::Ignore;
        line_->vertical_alignment = VerticalAlignment::Center;
        line_->font_size = 24;
        line_->font_color = Color::hex("#F4F0E5");
        resized.connect(this, [this] { fit_line(); });
    }
    line_->set_font(font_);
    hide();
    text_.clear();
    refresh_message();
}

void HomeBanner::refresh_message() {
    const std::string text = remote_config::banner_text(translation::english());
    if (text == text_) return;
    text_ = text;
    offset_ = 0.0f;
    pause_ = 0.0;
    set_visible(!text_.empty());
    fit_line();
}

void HomeBanner::fit_line() {
    if (!inner_) return;
    const float inner_width = std::max(0.0f, size().x - 2 * INSET);
    inner_->set_position({INSET, 0});
    inner_->set_size({inner_width, size().y});
    if (text_.empty()) return;
    line_->set_text(text_);
    text_width_ = std::max(1.0f, font_ ? font_->string_width(text_, 24) : line_->get_minimum_size().x);
    // One pass covers the inner width plus the text width: with 400 and 200, x runs from 400 at
    // offset 0 to -200 at offset 600, fully out on both ends.
    period_ = inner_width + text_width_;
    offset_ = std::clamp(offset_, 0.0f, period_);
    line_->set_size({text_width_, size().y});
    position_line();
}

void HomeBanner::position_line() {
    if (!line_ || !inner_) return;
    line_->set_position({inner_->size().x - offset_, 0});
    line_->set_visible(pause_ <= 0.0);
}

void HomeBanner::process(double delta) {
    if (!std::isfinite(delta) || delta <= 0.0) return;
    // Polling comes before the visibility check, because a hidden banner must still notice a new
    // text in order to show itself.
    poll_ += delta;
    if (poll_ >= POLL_S) {
        poll_ = 0.0;
        refresh_message();
    }
    if (!is_visible_in_tree() || text_.empty()) return;
    if (pause_ > 0.0) {
        pause_ -= delta;
        if (pause_ <= 0.0) {
            pause_ = 0.0;
            offset_ = 0.0f;
            position_line();
        }
        return;
    }
    offset_ = std::min(offset_ + SPEED * static_cast<float>(std::min(delta, 0.1)), period_);
    if (offset_ >= period_) pause_ = PAUSE_S;
    position_line();
}

void HomeBanner::draw() {
    if (style_) draw_style_box(*style_, Rect2({}, size()));
}

}  // namespace velkstra::game
