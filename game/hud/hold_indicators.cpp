/*
 * Shows two overlays during a round: a badge for the car whose hold matters most, and a warning
 * about a car closing in from behind. setup builds both hidden, and update does nothing until it
 * has run. Each update hides them again, drops its memory when racing stops or the round changes,
 * then lets update_badge and update_rear decide whether to show theirs. Between frames the class
 * keeps earlier holds, lost-hold timers, the displayed slot and the state of a fading warning.
 */
#include "game/hud/hold_indicators.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "game/style/hud_theme.hpp"
#include "game/core/text.hpp"
#include "game/round/hold_state.hpp"

namespace velkstra::game {

namespace {

// Makes a new style on each call, so the badge and the warning do not share one.
StyleBoxFlatRef plate() {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = Color(0.08f, 0.12f, 0.17f, 0.91f);
    s->set_corner_radius_all(6);
    s->shadow_size = 0;
    s->set_content_margin(Side::Left, 9);
    s->set_content_margin(Side::Right, 9);
    s->set_content_margin(Side::Top, 3);
    s->set_content_margin(Side::Bottom, 5);
    return s;
}

Label* line(Control& parent, const std::string& name, int size, Color colour) {
    auto* l = parent.emplace_child<Label>(name);
    l->set_font(hud_theme::title_font());
    l->set_font_size(size);
    l->font_color = colour;
    l->horizontal_alignment = HorizontalAlignment::Center;
    l->auto_translate = false;
    l->set_clip_text(true);
    return l;
}

// Cut to `count` characters (code points, so accents stay whole).
std::string cut(const std::string& text, std::size_t count) { return velkstra::game::text::left(text, count); }

std::string with_commas(std::string s) {
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

}  // namespace

HoldIndicators::HoldIndicators() : Control("HoldIndicators") {
    mouse_filter = MouseFilter::Ignore;
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
}

void HoldIndicators::setup() {
    badge_ = emplace_child<PanelContainer>("HoldBadge");
    badge_->set_style(plate());
    badge_->mouse_filter = MouseFilter::Ignore;
    badge_->set_custom_minimum_size({BADGE_WIDTH, BADGE_HEIGHT});
    auto* column = badge_->emplace_child<VBoxContainer>("HoldBadgeLines");
    column->separation = 1;
    column->mouse_filter = MouseFilter::Ignore;
    title_ = line(*column, "HoldBadgeTitle", 18, hud_theme::PAPER);
    status_ = line(*column, "HoldBadgeStatus", 15, hud_theme::PAPER);
    meter_ = column->emplace_child<ProgressBar>("HoldBadgeMeter");
    meter_->set_min(0);
    // Matches the 5 s ceiling that update_badge clamps holds to, so a full bar means a complete
    // hold.
    meter_->set_max(5.0);
    meter_->set_step(0);
    meter_->show_percentage = false;
    meter_->set_custom_minimum_size({202, 7});
    meter_->background = hud_theme::meter_style(Color::hex("#536071"));
    meter_->fill = hud_theme::meter_style(hud_theme::ORANGE);
    meter_->mouse_filter = MouseFilter::Ignore;
    badge_->hide();

    rear_ = emplace_child<PanelContainer>("RearWarning");
    rear_->set_style(plate());
    rear_->mouse_filter = MouseFilter::Ignore;
    rear_->set_custom_minimum_size({240, 30});
    rear_caption_ = line(*rear_, "RearWarningCaption", 17, Color::hex("#FFD980"));
    rear_->hide();
}

std::vector<int> HoldIndicators::hold_states(bool room_guest, const std::vector<int>& remote,
                                             const std::vector<double>& holds, const std::vector<int>& local) {
    // Only a room guest looks past the local states. The received ones count when there is one for
    // each hold; otherwise, for example before any have arrived, the states are worked out from
    // the holds.
    if (!room_guest) return local;
    if (remote.size() == holds.size()) return remote;
    return hold_state::from_holds(holds);
}

double HoldIndicators::time_left(double h) {
    if (h >= 5.0) return 0.0;
    // Rounds up to the next tenth: h = 3.24 leaves 1.76, shown as 1.8. The small subtraction stops
    // a rounding error just above a whole tenth from adding another, and the floor of 0.1 keeps
    // the display off zero until h reaches 5.
    return std::max(0.1, std::ceil((5.0 - h) * 10.0 - 0.00001) / 10.0);
}

// Without this, a hold that was positive before a pause or a new round and is zero afterwards
// would be taken for a drop and announced as lost.
void HoldIndicators::forget() {
    previous_.clear();
    lost_.clear();
}

void HoldIndicators::update(const HoldFrame& frame, double delta) {
    if (!badge_) return;
    // A non-finite or negative step counts as no time passed, which keeps NaN out of clock_ and
    // the timers.
    if (!std::isfinite(delta) || delta < 0) delta = 0;
    clock_ += delta;
    badge_->hide();
    rear_->hide();
    if (frame.menu_open || frame.countdown > 0.0 || !frame.racing || frame.room_paused) {
        forget();
        // Clears the fade as well, so that an old warning does not come back when racing resumes.
        linger_ = 0.0;
        displayed_ = -1;
        return;
    }
    if (frame.round_number != last_round_) {
        forget();
        last_round_ = frame.round_number;
        displayed_ = -1;
    }
    update_badge(frame, delta);
    update_rear(frame, delta);
}

void HoldIndicators::update_badge(const HoldFrame& frame, double delta) {
    struct Candidate {
        int slot;
        double hold;
        bool running;
    };
    std::vector<Candidate> candidates;
    for (int i = 0; i < static_cast<int>(frame.cars.size()); ++i) {
        const double hold = std::isfinite(frame.cars[i].hold) ? frame.cars[i].hold : 0.0;
        double& lost = lost_[i];
        // Runs down before the drop test below, so a hold lost in this frame keeps its full
        // LOST_SECONDS.
        lost = std::max(0.0, lost - delta);
        // Must compare with previous_ before the next line overwrites it: only the step from
        // positive to zero starts the timer, not every frame at zero.
        if (hold <= 0.0 && previous_[i] > 0.0) lost = LOST_SECONDS;
        previous_[i] = hold;
        // The states may be fewer than the cars; a car without one counts as NONE and so is never
        // running.
        const int state = i < static_cast<int>(frame.states.size()) ? frame.states[i] : hold_state::NONE;
        if (hold > 0.0 || lost > 0.0) candidates.push_back({i, hold, hold > 0.0 && state == hold_state::RUNNING});
    }
    if (candidates.empty()) {
        displayed_ = -1;
        return;
    }
    const int shown = displayed_;
    // Running holds come first, then longer ones. On a tie the slot already displayed wins, which
    // stops the badge flickering: if slots 1 and 3 both run at 2.0 s and 3 is on display, 3 stays.
    // Otherwise the lower slot leads.
    std::sort(candidates.begin(), candidates.end(), [shown](const Candidate& a, const Candidate& b) {
        if (a.running != b.running) return a.running;
        if (std::abs(a.hold - b.hold) > 1e-6) return a.hold > b.hold;
        if ((a.slot == shown) != (b.slot == shown)) return a.slot == shown;
        return a.slot < b.slot;
    });
    const Candidate& first = candidates.front();
    displayed_ = first.slot;

    const bool local = first.slot == frame.local_slot;
    const double h = std::clamp(first.hold, 0.0, 5.0);
    const int state = first.slot < static_cast<int>(frame.states.size()) ? frame.states[first.slot] : hold_state::NONE;
    title_->set_text(local ? hud_theme::translate("TOI") : cut(frame.cars[first.slot].name, 18));
    Color accent = local ? Color::hex("#69D6CE") : Color::hex("#FFAD66");
    char text[96];
    std::string status;
    // Settling is tested before the zero hold, so a car that has just lost its hold but is
    // settling again reads as settling, not as lost.
    if (state == hold_state::SETTLING) {
        status = hud_theme::translate("CALAGE…");
        // The same grey marks settling, lost and suspended, leaving the coloured accents to a hold
        // that is counting.
        accent = Color::hex("#C8D0DA");
    } else if (h <= 0.0) {
        status = hud_theme::translate("MAINTIEN PERDU");
        accent = Color::hex("#C8D0DA");
    } else if (state == hold_state::SUSPENDED) {
        // Formatted in French first, then translated whole: the word order differs in English.
        std::snprintf(text, sizeof text, "%.1f / 5 s · SUSPENDU", h);
        status = hud_theme::translate(text);
        accent = Color::hex("#C8D0DA");
    } else {
        std::snprintf(text, sizeof text, "%.1f / 5 s · reste %.1f s", h, time_left(h));
        status = hud_theme::translate(text);
        if (h >= 3.0) {
            // The sine swings the blend between 0 and 0.5, so the accent goes at most halfway to
            // the lighter colour, once every 2π / 5 ≈ 1.26 s.
            const double blend = 0.25 + 0.25 * std::sin(clock_ * 5.0);
            accent = Color::hex("#FF806B").lerp(Color::hex("#FFCA91"), static_cast<float>(blend));
        }
    }
    status_->set_text(with_commas(status));
    status_->font_color = accent;
    meter_->set_value(h);
    // Recolours the bar to match the status text; a fill of another style type is left as it is.
    if (auto* fill = dynamic_cast<StyleBoxFlat*>(meter_->fill.get())) fill->bg_color = accent;

    badge_->show();
    const Vector2 area = size();
    // Measured after the texts are set, so that the size and the centring follow the current
    // content.
    const Vector2 badge = badge_->get_combined_minimum_size();
    badge_->set_position({(area.x - badge.x) / 2.0f, 166.0f});
    badge_->set_size(badge);
}

void HoldIndicators::update_rear(const HoldFrame& frame, double delta) {
    // With no valid local car there is nothing to measure from, and the warning stays hidden
    // because update has already hidden it.
    if (frame.local_slot < 0 || frame.local_slot >= static_cast<int>(frame.cars.size())) return;
    const HoldCar& me = frame.cars[frame.local_slot];
    int winner = -1;
    double best = 0.0, winner_lateral = 0.0;
    for (int i = 0; i < static_cast<int>(frame.cars.size()); ++i) {
        if (i == frame.local_slot) continue;
        const HoldCar& other = frame.cars[i];
        const Vector3 offset = other.position - me.position;
        // Positions are taken along the local car's own axes: behind is positive for a car at the
        // rear, lateral is positive to the right, and closing is positive when the other car gains
        // on this one.
        const double behind = -offset.dot(me.forward);
        const double lateral = offset.dot(me.right);
        const double closing = (other.velocity - me.velocity).dot(me.forward);
        // Needed before the range test: comparisons with NaN are false, so such a car would pass
        // every limit below.
        if (!std::isfinite(behind) || !std::isfinite(lateral) || !std::isfinite(closing)) continue;
        if (behind < 1.5 || behind > 16.0 || std::abs(lateral) > 4.2 || std::abs(offset.y) > 3.0 || closing < 1.2) continue;
        // Time until the gap shrinks to 3, at the current closing speed: 9 behind at 4 gives 6 / 4
        // = 1.5 s and warns, while at 2 it gives 3 s and is dropped. The limit of 1.2 above rules
        // out a division by zero.
        const double reach = std::max(0.0, behind - 3.0) / closing;
        if (reach > 2.0) continue;
        // The car that would arrive soonest wins; on equal times the lower slot is kept.
        if (winner < 0 || reach < best) {
            winner = i;
            best = reach;
            winner_lateral = lateral;
        }
    }
    if (winner >= 0) {
        linger_ = REAR_LINGER;
        std::string direction = "DERRIÈRE TOI";
        if (winner_lateral < -0.8) direction = "ARRIÈRE GAUCHE";
        else if (winner_lateral > 0.8) direction = "ARRIÈRE DROITE";
        // A car straight behind has no side of its own and takes the right, like one at the rear
        // right.
        side_ = direction == "ARRIÈRE GAUCHE" ? -1 : 1;
        rear_caption_->set_text(hud_theme::translate(direction) + " · " + cut(frame.cars[winner].name, 12));
    } else {
        // With no threat left, the last caption and side stay on screen while the timer runs out.
        linger_ = std::max(0.0, linger_ - delta);
    }
    if (linger_ <= 0.0) return;
    rear_->show();
    const Vector2 area = size();
    const Vector2 warning = rear_->get_combined_minimum_size();
    const float x = side_ < 0 ? 24.0f : area.x - 24.0f - warning.x;
    rear_->set_position({x, area.y - 300.0f});
    rear_->set_size(warning);
    // Opaque until 0.12 s remain, then a linear fade: 0.06 s left gives an alpha of 0.5.
    rear_->modulate.a = static_cast<float>(std::min(1.0, linger_ / 0.12));
}

}  // namespace velkstra::game
