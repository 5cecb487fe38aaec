/*
 * Builds the in-race HUD once and then writes facts handed in by the caller into its labels and
 * bars. build_ui has to come first: the refresh and present calls return early or skip their
 * widgets until it has run. During racing, present_driving is the main entry and passes through
 * the scores, the card and the speed; the countdown has its own entry, which blanks the speed
 * line. The last shown round and clock are kept as keys, so their texts are rewritten when the
 * displayed value changes, not on each call.
 */
#include "game/hud/king_hud.hpp"

#include <cmath>
#include <cstdio>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "game/hud/boost_hud.hpp"
#include "game/hud/compact_hud.hpp"
#include "game/hud/final_seconds.hpp"
#include "game/style/hud_theme.hpp"
#include "game/hud/race_clock.hpp"
#include "game/round/hud_facts.hpp"
#include "game/touch/drive_pad.hpp"
#include "game/touch/player_input.hpp"
#include "game/touch/steering_joystick.hpp"

namespace velkstra::game {

namespace {

std::string format(const char* pattern, double a) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

// Converting an out-of-range double to int is undefined, so non-finite values become 0 and the
// others are clamped first. The fraction is dropped towards zero.
int whole(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

}  // namespace

// Keeps plain pointers to the root, the input and the widgets without owning them, so they must
// stay alive while this HUD is used. Creation order sets the stacking, so moving a block can
// change what covers what.
void KingHud::build_ui(Control& root, PlayerInput* input) {
    using namespace hud_theme;
    root_ = &root;
    input_ = input;

    card_ = compact_hud::panel(root);
    boost_ = card_->add(std::make_unique<BoostHud>());
    compact_hud::boost(*boost_, {140, 8});

    message_ = card_->emplace_child<Label>("Message");
    message_->set_font(title_font());
    message_->set_font_size(29);
    message_->font_color = PAPER;
    message_->set_text_overrun(Label::Overrun::Ellipsis);
    message_->mouse_filter = MouseFilter::Ignore;
    message_->set_position({16, 12});
    message_->set_size({446, 38});
    message_->hide();

    hud_ = compact_hud::label(*card_, "Speed", {12, 6}, 124, 24);
    hud_reverse_ = compact_hud::label(*card_, "Reverse", {12, 32}, 132, 12);
    // Keeps the width and cuts the height to 14, so the tag ends at y 46, where the defenses line
    // begins.
    hud_reverse_->set_size({hud_reverse_->size().x, 14});
    hud_defenses_ = compact_hud::label(*card_, "Defenses", {12, 46}, 124, 19, "shield");
    hud_attempts_ = compact_hud::label(*card_, "Attempts", {140, 46}, 128, 18, "attempts");
    hud_occupied_ = compact_hud::label(*card_, "RampTime", {12, 86}, 256, 20, "ramp_time");

    threat_ = label_at(root, "", {24, 147}, 18);
    threat_->set_name("Threat");
    threat_->shadow_color = INK;
    threat_->shadow_offset = {0, 2};
    threat_->hide();

    const race_clock::Parts clock = race_clock::create(root, translate("TEMPS RESTANT"));
    scores_label_ = clock.round;
    round_clock_ = clock.clock;
    clock_title_ = clock.subtitle;

    pause_button_ = root.emplace_child<Button>("PauseButton", "PAUSE");
    pause_button_->set_anchors(1, 0, 1, 0);
    pause_button_->set_offsets(-182, 18, -20, 74);
    pause_button_->set_font(body_font());
    pause_button_->set_font_size(19);
    pause_button_->font_color = CHALK;
    pause_button_->set_style_normal(panel_style(GRAPHITE));
    pause_button_->pressed.connect(this, [this] { pause_pressed.emit(); });

    DrivePad* brake = nullptr;
    // The pads must exist before the reverse bar is made, because the bar becomes a child of the
    // brake pad.
    if (input) {
        input->create_pads(root);
        input->create_joystick(root);
        brake = input->pad("brake");
    }

    // The bar's position below is relative to this parent: inside the brake pad when there is one,
    // otherwise (22, 194) from the root's corner.
    reverse_bar_ = (brake ? static_cast<Control&>(*brake) : root).emplace_child<ProgressBar>("ReverseBar");
    reverse_bar_->set_min(0);
    reverse_bar_->set_max(1);
    reverse_bar_->set_step(0);
    reverse_bar_->show_percentage = false;
    reverse_bar_->mouse_filter = MouseFilter::Ignore;
    reverse_bar_->fill = meter_style(Color::hex("#F6C945"));
    reverse_bar_->background = meter_style(Color::hex("#65707C"));
    reverse_bar_->set_position({22, 194});
    reverse_bar_->set_size({200, 6});
    reverse_bar_->hide();

    countdown_label_ = label_at(root, "", {}, 22);
    countdown_label_->set_name("CountdownLabel");
    countdown_label_->set_font(title_font());
    countdown_label_->set_font_size(58);
    countdown_label_->set_anchors(0.5f, 0, 0.5f, 0);
    countdown_label_->set_offsets(-65, 270, 65, 355);
    countdown_label_->horizontal_alignment = HorizontalAlignment::Center;
    countdown_label_->shadow_color = INK;
    countdown_label_->shadow_offset = {3, 3};

    recovery_label_ = label_at(root, "", {}, 22);
    recovery_label_->set_name("RecoveryLabel");
    recovery_label_->set_anchors(0.5f, 1, 0.5f, 1);
    recovery_label_->set_offsets(-210, -202, 210, -160);
    recovery_label_->horizontal_alignment = HorizontalAlignment::Center;
    recovery_label_->shadow_color = INK;
    recovery_label_->shadow_offset = {2, 2};
    // "GO !" and the recovery notices are French texts, translated whole by their templates.
}

void KingHud::refresh_scores(const ScoreFacts& f) {
    // Comes before the guards, so the boost is refreshed even when there are no score rows.
    // Without an input it is left alone.
    if (boost_ && input_) boost_->show_boost(f.boost_used, f.boost_active, f.boost_known);
    if (!built() || f.score_rows <= 0) return;

    const std::pair<int, int> header{f.round_number, f.rounds};
    // The key starts at (-1, -1), which no real round matches, so the first refresh writes the
    // text.
    if (header != score_header_key_) {
        score_header_key_ = header;
        char text[64];
        std::snprintf(text, sizeof text, "MANCHE %d / %d", f.round_number, f.rounds);
        scores_label_->set_text(text);
    }

    // A non-finite time counts as 0, and a negative one is raised to 0.
    const double remaining = std::isfinite(f.remaining) ? std::max(0.0, f.remaining) : 0.0;
    // A round that ended on time may keep a residue of summed steps (1e-12 s): it reads 00:00.
    const int s = whole(std::ceil(remaining - CLOCK_TOLERANCE));
    const std::pair<int, int> clock{s, f.overtime ? 1 : 0};
    if (clock != score_clock_key_) {
        // Compares with the old key, so it must run before the key is stored below. The stored
        // flag starts at -1, so the first refresh sets the size and caption too, whether or not it
        // is overtime.
        if (clock.second != score_clock_key_.second) {
            round_clock_->set_font_size(52);
            clock_title_->set_text(hud_theme::translate(f.overtime ? "PROLONGATION" : "TEMPS RESTANT"));
        }
        score_clock_key_ = clock;
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
        round_clock_->set_text(text);
    }
    // Runs on each refresh, outside the key check, and receives the unrounded time, so it can
    // follow changes within a second.
    final_seconds::update(*round_clock_, remaining, f.countdown <= 0.0 && f.phase == MatchPhase::Racing, f.overtime);
    refresh_compact_hud(f.card);
}

// With no values the three lines show a dash, which keeps an unknown counter distinct from a real
// 0.
void KingHud::refresh_compact_hud(const std::optional<std::array<double, 3>>& values) {
    if (!built()) return;
    const bool en = hud_theme::english();
    const std::string dash = "—";
    hud_defenses_->set_text(std::string(en ? "DEFENCES · " : "DÉFENSES · ") +
                            (values ? std::to_string(whole((*values)[0])) : dash));
    hud_attempts_->set_text(std::string(en ? "ATTEMPTS · " : "TENTATIVES · ") +
                            (values ? std::to_string(whole((*values)[1])) : dash));
    hud_occupied_->set_text(std::string(en ? "RAMP TOTAL · " : "CUMUL RAMPE · ") +
                            (values ? compact_hud::number((*values)[2]) + " s" : dash));
}

void KingHud::set_hud_speed(double metres_per_second, bool reversing) {
    if (!built()) return;
    // The sign is dropped, since the reverse tag tells the direction, and a non-finite speed reads
    // as 0. 1.5 m/s is 5.4 km/h and shows as "05 km/h".
    const double kmh = std::isfinite(metres_per_second) ? std::abs(metres_per_second) * 3.6 : 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d km/h", whole(std::floor(kmh)));
    hud_->set_text(text);
    hud_reverse_->set_text(reversing ? (hud_theme::english() ? "REVERSE" : "RECUL") : "");
}

void KingHud::present_driving(const ScoreFacts& scores, const DrivingFacts& d) {
    if (!built()) return;
    message_->hide();
    refresh_scores(scores);
    set_hud_speed(d.speed, d.reversing);

    // The share of the ramp reached, limited to 0 to 1: a hold of 0.325 s out of 0.65 fills half
    // the bar. At 0 the bar is hidden.
    const double reverse = std::isfinite(d.reverse_hold) ? std::clamp(d.reverse_hold / REVERSE_RAMP, 0.0, 1.0) : 0.0;
    reverse_bar_->set_value(reverse);
    reverse_bar_->set_visible(reverse > 0.0);

    std::string notice;
    // Delays up to 0.15 s show nothing. An idle time of 1.2 s leaves 1.8 s and reads 2; from 3 s
    // on, the notice says the space is occupied.
    if (d.idle_time >= 3.0) notice = "Redressement : espace occupé";
    else if (d.idle_time > 0.15) notice = format("Redressement dans %.0f…", std::ceil(3.0 - d.idle_time));
    // Assigned last, so being off the track replaces an idle notice. After 0.5 s outside it reads
    // 2, and past 2 s it stays at 0.
    if (d.outside_time > 0.0) notice = format("Retour sur la piste dans %.0f…", std::ceil(std::max(0.0, 2.0 - d.outside_time)));
    recovery_label_->set_text(notice);

    threat_->set_text("");
    threat_->font_color = d.truck_warning ? Color::hex("#FFC077") : Color::hex("#C5D9DC");

    if (input_) input_->show_held_pads();
}

void KingHud::present_countdown(double countdown) {
    if (!built()) return;
    // Rounds up, so 2.1 s shows 3, and zero or less shows the start text. That text remains until
    // clear_countdown_display empties the label.
    countdown_label_->set_text(countdown > 0.0 ? std::to_string(whole(std::ceil(countdown))) : "GO !");
    message_->hide();
    hud_->set_text("");
    hud_reverse_->set_text("");
}

void KingHud::set_speed_caption(const std::string& text) {
    // present_countdown blanks this same line and set_hud_speed overwrites it, so a caption has to
    // be set after them to be seen.
    if (hud_) hud_->set_text(text);
}

void KingHud::clear_countdown_display() {
    if (countdown_label_) countdown_label_->set_text("");
}

void KingHud::clear_race_notices() {
    if (threat_) threat_->set_text("");
    if (recovery_label_) recovery_label_->set_text("");
}

std::string KingHud::round_start_text(int round_number, int rounds) {
    char text[64];
    std::snprintf(text, sizeof text, "MANCHE %d SUR %d", round_number, rounds);
    // Round 1 or lower announces a new game; round 2 of 3 gives "SUITE DE LA PARTIE · MANCHE 2 SUR
    // 3".
    return std::string(round_number <= 1 ? "NOUVELLE PARTIE · " : "SUITE DE LA PARTIE · ") + text;
}

// Returns nothing on any mismatch, which the card then shows as dashes.
std::optional<std::array<double, 3>> KingHud::guest_card(const Record& facts, int slot, int round_number) {
    if (!facts.is_object() || slot < 0) return std::nullopt;
    const auto round = facts.find("round");
    const auto values = facts.find("values");
    if (round == facts.end() || values == facts.end() || !round->is_number_integer()) return std::nullopt;
    // Counters for another round are refused, so those of round 1 do not appear on the card once
    // round 2 has begun.
    if (round->get<long long>() != round_number || !values->is_array()) return std::nullopt;
    // The row is read below without checks of its own, so this validation and the slot's upper
    // bound must both pass first.
    if (!hud_facts::valid_king(*values, static_cast<int>(values->size()))) return std::nullopt;
    if (slot >= static_cast<int>(values->size())) return std::nullopt;
    const Record& row = (*values)[static_cast<std::size_t>(slot)];
    return std::array<double, 3>{row[0].get<double>(), row[1].get<double>(), row[2].get<double>()};
}

}  // namespace velkstra::game
