/*
 * Draws the match's state and turns touches, mouse and keys into the truck's input. Events pass
 * through handle_input(), which records which pointer holds which pad in `touches` and feeds pedal
 * presses to the double-tap detector; controls() later combines those pads with the joystick and
 * the polled keys whenever the input source is read. In the other direction, refresh() copies the
 * match into the widgets each frame until a result appears, then hands over to the results panel
 * once. Widgets are made in build(), on the first tree entry, so `scene`, `series` and the other
 * settings it reads must be set before that.
 */
#include "game/fugitif_view/fugitif_hud.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/core/translation.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif_view/defense_taps.hpp"
#include "game/fugitif_view/fugitif_results.hpp"
#include "game/fugitif_view/fugitif_texts.hpp"
#include "game/fugitif_view/rear_views.hpp"
#include "game/hud/boost_hud.hpp"
#include "game/hud/compact_hud.hpp"
#include "game/hud/final_seconds.hpp"
#include "game/hud/hud_frame.hpp"
#include "game/hud/race_clock.hpp"
#include "game/match/solo_series.hpp"
#include "game/results/round_end_data.hpp"
#include "game/results/round_end_transition.hpp"
#include "game/style/ui_style.hpp"
#include "game/touch/drive_pad.hpp"
#include "game/touch/steering_joystick.hpp"

namespace velkstra::game {
namespace {

namespace cfg = fugitif_config;
constexpr const char* PAD_KINDS[4] = {"left", "right", "gas", "brake"};
const Color ENERGY_FILL = Color::hex("#F6C945");
const Color CAPTURE_FILL = Color::hex("#FF6458");
const Color BAR_TRACK = Color::hex("#D8D1C2");
const Color ENERGY_TINT = Color::hex("#FF8A58");

// Automatic translation is off because callers set text already in the right language, and the
// mouse is ignored so the label never takes a press.
Label* hud_label(Control& parent, const std::string& name, int size, const Color& colour = ui_style::PAPER) {
    Label* l = parent.add(ui_style::label("", size, true, colour));
    l->set_name(name);
    l->auto_translate = false;
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

// The scale is 0 to 100: energy is written as it is, while a capture hold is scaled to fit in
// refresh().
ProgressBar* bar(Control& parent, const std::string& name, const Color& fill) {
    ProgressBar* b = parent.add(ui_style::meter(fill, BAR_TRACK, 9));
    b->set_name(name);
    b->set_min(0);
    b->set_max(100);
    b->show_percentage = false;
    b->mouse_filter = MouseFilter::Ignore;
    return b;
}

// An unknown defence costs 0 here, so the caller must pass a valid kind for the number to mean
// anything.
double cost_of(std::string_view kind) {
    const auto d = cfg::defense(kind);
    return d ? d->cost : 0.0;
}

// A null control is skipped, which lets layout() index `pads` by name even when an entry has no
// pad.
void place(Control* c, float x, float y, float w, float h) {
    if (!c) return;
    c->set_position({x, y});
    c->set_size({w, h});
}

}  // namespace

FugitifHud::FugitifHud() : CanvasLayer("FugitifHud", 2) { set_process(true); }
FugitifHud::~FugitifHud() = default;

// Seconds, as the double-tap detector is fed; the default divides monotonic microseconds by 1e6.
double FugitifHud::now() const { return clock ? clock() : static_cast<double>(clock::monotonic_usec()) / 1e6; }

bool FugitifHud::menu_open() const { return scene && scene->menu_open(); }
double FugitifHud::countdown() const { return scene ? scene->countdown() : 0.0; }
// The order matters: a result wins over a countdown still running, and a paused or waiting round
// without a countdown reports Racing.
MatchPhase FugitifHud::phase() const {
    if (!scene) return MatchPhase::Idle;
    if (!scene->result().empty() || scene->phase() == MatchPhase::Finished) return MatchPhase::Finished;
    if (scene->countdown() > 0.0) return MatchPhase::Countdown;
    return MatchPhase::Racing;
}
// Uses find because operator[] would insert an empty entry for an unknown kind; such a kind gives
// null.
DrivePad* FugitifHud::pad(std::string_view kind) const {
    const auto it = pads.find(std::string(kind));
    return it == pads.end() ? nullptr : it->second;
}
// Lighter than clear_input(): the joystick, the double-tap detector and the pads' pressed look are
// left as they are.
void FugitifHud::clear_pointers() {
    touches.clear();
    mouse_down = false;
}

// Not the exact opposite of racing(): an open menu freezes the input while racing() can stay true,
// so the final seconds keep running behind the menu.
bool FugitifHud::frozen_input() const {
    return !scene || scene->menu_open() || scene->paused() || scene->waiting() || scene->countdown() > 0.0 || !scene->result().empty();
}

bool FugitifHud::racing() const {
    return scene && !scene->paused() && scene->countdown() <= 0.0 && !scene->waiting() && scene->result().empty();
}

namespace {

// Holds the HUD by handle, since the source may be read after the HUD is gone; it then yields a
// neutral SlotInput.
class HudInput : public InputSource {
public:
    explicit HudInput(FugitifHud& hud) : hud_(&hud) {}
    std::optional<SlotInput> read(std::uint64_t) override {
        const FugitifHud* hud = hud_.get();
        return hud ? hud->input() : SlotInput{};
    }

private:
    Handle<FugitifHud> hud_;
};

}  // namespace

std::unique_ptr<InputSource> FugitifHud::make_input_source() {
    return std::make_unique<HudInput>(*this);
}

// The two serials are running totals, not pulses, so they stay in the sample even while controls()
// returns neutral for a frozen round.
SlotInput FugitifHud::input() const {
    SlotInput out;
    out.drive = controls();
    out.brake_defense_serial = brake_defense_taps;
    out.boost_defense_serial = boost_defense_taps;
    return out;
}

DriveInput FugitifHud::controls() const {
    DriveInput c;
    if (frozen_input()) return c;
    Input* input = tree() ? tree()->find_service<Input>() : nullptr;
    auto key = [input](Key k) { return input && input->is_physical_key_pressed(k); };
    // Left is positive. Sources add up before the clamp: joystick 0.6 with the left key gives 1.6,
    // cut to 1.0, while joystick 0.6 with the right key gives -0.4. Left and right pads together
    // cancel out.
    double steer = steering_joystick ? steering_joystick->axis : 0.0;
    if (held("left") || key(Key::A) || key(Key::Q) || key(Key::Left)) steer += 1.0;
    if (held("right") || key(Key::D) || key(Key::Right)) steer -= 1.0;
    c.steer = std::clamp(steer, -1.0, 1.0);
    // Keys are polled by physical position, and both letters of the QWERTY and AZERTY layouts are
    // accepted.
    c.gas = held("gas") || key(Key::W) || key(Key::Z) || key(Key::Up);
    c.brake = held("brake") || key(Key::S) || key(Key::Down);
    return c;
}

// Searches by pad rather than by pointer because two fingers may rest on one pad: lifting one
// leaves it held by the other.
bool FugitifHud::held(std::string_view kind) const {
    return std::any_of(touches.begin(), touches.end(), [kind](const auto& t) { return t.second == kind; });
}

void FugitifHud::clear_input() {
    touches.clear();
    mouse_down = false;
    // Without this reset, a tap before a pause and one just after it could pair up as a double
    // tap. The request totals are left alone, since they only ever count up.
    pedal_taps_.reset();
    if (steering_joystick) steering_joystick->reset();
    // Released here as well as in refresh(), which returns before its own pad update once a result
    // exists.
    for (auto& [kind, p] : pads) p->pressed = false;
}

void FugitifHud::toggle_pause() {
    if (!scene || !scene->result().empty()) return;
    // A hook replaces the request entirely: the scene is not asked as well. Neither happens once
    // the round has a result.
    if (pause_hook) {
        pause_hook();
        return;
    }
    // A duel's pause is the peer's too: its session asks or applies it.
    scene->request_pause(!scene->paused());
}

// A new message replaces the current one and restarts its full time; refresh() counts that time
// down.
void FugitifHud::show_feedback(const std::string& text) {
    feedback_text_ = text;
    feedback_time_ = FEEDBACK_SECONDS;
}

void FugitifHud::defense_feedback(int slot, const std::string& action) {
    // The signal fires for every truck's defence, but only the local one's is worth a message.
    if (!scene || slot != scene->local_slot()) return;
    show_feedback(fugitif_texts::defense_started(static_cast<int>(std::lround(cost_of(action))), translation::english()));
}

void FugitifHud::enter_tree() {
    // Once: a node added while its parent enters can be told of the entry twice.
    if (built_) return;
    build();
    // Connected after build(), so the pads and joystick the handler uses already exist when the
    // first event arrives.
    if (Input* input = tree() ? tree()->find_service<Input>() : nullptr)
        input->input.connect(this, [this](InputEvent& event) { handle_input(event); });
}

void FugitifHud::build() {
    // Set before any child is added, so a repeated tree entry during the build returns at once.
    built_ = true;
    const bool en = translation::english();
    // The HUD keeps its 1280 x 720 proportions on a low screen (a phone held sideways).
    root = add(std::make_unique<HudFrame>("FugitifRoot"));

    auto views = std::make_unique<RearViews>();
    views->scene = scene;
    rear_views = root->add(std::move(views));

    // The number of slots is fixed here. With no scene a single one is made, so the HUD can still
    // be built and laid out.
    const int count = scene ? scene->rig_count() : 1;
    for (int i = 0; i < count; ++i) {
        SlotParts parts;
        parts.card = root->emplace_child<Panel>("FugitifPilotCard" + std::to_string(i));
        parts.card->style = ui_style::panel(ui_style::INK, Color::hex("#65707C"), 14);
        parts.card->mouse_filter = MouseFilter::Ignore;
        parts.name = hud_label(*parts.card, "FugitifPilotName" + std::to_string(i), 24);
        place(parts.name, 14, 14, 310, 32);
        if (scene) parts.name->set_text(records::get_text(scene->pilots().public_pilot(i), "name"));
        // The counter, captions and bars hang on root, not on the card, because layout() hides the
        // local card while that slot's energy and capture bars stay in use elsewhere.
        parts.counter = hud_label(*root, "FugitifCounter" + std::to_string(i), 19);
        parts.energy_caption = hud_label(*root, "FugitifEnergyCaption" + std::to_string(i), 14);
        parts.capture_caption = hud_label(*root, "FugitifCaptureCaption" + std::to_string(i), 14);
        parts.energy = bar(*root, "FugitifEnergyBar" + std::to_string(i), ENERGY_FILL);
        parts.capture = bar(*root, "FugitifCaptureBar" + std::to_string(i), CAPTURE_FILL);
        slots_.push_back(parts);
    }

    local_panel_ = compact_hud::panel(*root);
    distance_label = compact_hud::label(*local_panel_, "Distance", {12, 6}, 132, 24);
    speed_label = compact_hud::label(*local_panel_, "Speed", {148, 6}, 120, 24);
    energy_label = compact_hud::label(*local_panel_, "Energy", {12, 44}, 256, 19, "shield");
    defenses_label = compact_hud::label(*local_panel_, "Defenses", {12, 88}, 124, 19, "defenses");
    boost = local_panel_->emplace_child<BoostHud>();
    boost->caption = en ? "SPECIAL" : "SPÉCIAL";
    compact_hud::boost(*boost, {140, 88});

    const race_clock::Parts clock_parts = race_clock::create(*root, en ? "TIME REMAINING" : "TEMPS RESTANT");
    clock_panel_ = clock_parts.panel;
    clock_label = clock_parts.clock;
    round_label = clock_parts.round;
    if (round_label) {
        // Without a solo series the line starts as round 1 of 1; a duel hides it.
        const int number = series ? series->number : 1, total = series ? series->total : 1;
        round_label->set_text(fugitif_texts::round_line(number, total, en));
        round_label->set_visible(!(scene && scene->duel()));
    }

    notice = hud_label(*root, "FugitifNotice", 26);
    notice->horizontal_alignment = HorizontalAlignment::Center;
    notice->outline_size = 6;
    notice->outline_color = ui_style::INK;
    start_panel = root->emplace_child<Panel>("TruckStartSignal");
    start_panel->style = ui_style::panel(Color(0.125f, 0.16f, 0.21f, 0.86f), ui_style::ORANGE, 18);
    start_panel->mouse_filter = MouseFilter::Ignore;
    start_title = hud_label(*start_panel, "TruckStartTitle", 52, Color(1, 1, 1));
    start_title->horizontal_alignment = HorizontalAlignment::Center;
    place(start_title, 0, 2, 520, 62);
    start_hint = hud_label(*start_panel, "TruckStartHint", 19, Color(1, 1, 1));
    start_hint->horizontal_alignment = HorizontalAlignment::Center;
    place(start_hint, 0, 66, 520, 30);
    start_panel->hide();

    for (const char* kind : PAD_KINDS) {
        auto p = std::make_unique<DrivePad>(kind);
        p->set_name(std::string("FugitifPad_") + kind);
        p->mouse_filter = MouseFilter::Ignore;
        pads[kind] = root->add(std::move(p));
    }
    auto joystick = std::make_unique<SteeringJoystick>();
    joystick->scene = this;
    joystick->uses_pilot_file = uses_pilot_file;
    steering_joystick = root->add(std::move(joystick));
    steering_joystick->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // Evaluated at each call, so a change of steering mode is followed. In mode 1 the arrow pads
    // steer instead and the region is an empty rectangle.
    rear_views->joystick_region = [this] { return steering_joystick->mode == 0 ? steering_joystick->region() : Rect2(); };
    feedback = hud_label(*root, "FugitifFeedback", 18);
    feedback->horizontal_alignment = HorizontalAlignment::Center;
    feedback->outline_size = 5;
    feedback->outline_color = ui_style::INK;

    if (scene) scene->defense_started.connect(this, [this](int slot, const std::string& kind) { defense_feedback(slot, kind); });
    auto pause = ui_style::button("Ⅱ", false, 30);
    pause->set_name("FugitifPause");
    pause_button = root->add(std::move(pause));
    pause_button->pressed.connect(this, [this] { toggle_pause(); });

    auto results = std::make_unique<FugitifResults>();
    // A layer of its own at 4, above the HUD's 2 and outside root, so root can be hidden at the
    // round's end while the results stay visible.
    auto* layer = add(std::make_unique<CanvasLayer>("FugitifResultsLayer", 4));
    result_panel = layer->add(std::move(results));
    result_panel->next_requested.connect(this, [this] {
        if (scene) scene->request_restart();
    });
    result_panel->menu_requested.connect(this, [this] {
        if (scene) scene->request_result_leave();
    });
    // The signal covers later size changes; the direct call places everything the first time.
    root->resized.connect(this, [this] { layout(); });
    layout();
}

void FugitifHud::layout() {
    if (!root) return;
    const Vector2 s = root->size();
    const float w = s.x, h = s.y;
    const int local = scene ? scene->local_slot() : 0;
    // Remembered so refresh() can lay everything out again when the match's local slot changes.
    layout_slot_ = local;
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
        SlotParts& p = slots_[static_cast<std::size_t>(i)];
        const bool mine = i == local;
        // On a 1280 wide root the other pilot's card spans 830 to 1168, stopping 12 short of the
        // pause button at 1180.
        const float x = mine ? 22.0f : w - 450.0f;
        place(p.card, x, 18, 338, 208);
        p.card->set_visible(!mine);
        place(p.counter, x + 14, 109, 310, 24);
        p.counter->set_visible(!mine);
        place(p.energy_caption, x + 14, 135, 142, 22);
        place(p.capture_caption, x + 14, 161, 142, 22);
        p.energy_caption->set_visible(!mine);
        p.capture_caption->set_visible(!mine);
        if (mine) {
            place(p.energy, 34, 93, 256, 6);
            place(p.capture, w / 2 - 110, 198, 220, 7);
            p.energy->z_index = 2;
        } else {
            place(p.energy, x + 156, 143, 166, 9);
            place(p.capture, x + 156, 169, 166, 9);
        }
    }
    place(notice, w / 2 - 210, 166, 420, 60);
    // Under the clock and its round line, above the truck the chase camera shows from 0.38 of the
    // height down: lower, the signal covered the cab.
    place(start_panel, w / 2 - 260, 162, 520, 100);
    // Both pedals end 40 above the bottom edge and leave 8 between them: at width 1280 the brake
    // spans 798 to 1022 and the gas 1030 to 1254.
    place(pads["gas"], w - 250, h - 282, 224, 242);
    place(pads["brake"], w - 482, h - 232, 224, 192);
    place(pads["left"], 24, h - 232, 136, 170);
    place(pads["right"], 168, h - 232, 136, 170);
    place(feedback, w - 482, h - 268, 456, 28);
    place(pause_button, w - 100, 20, 78, 52);
    if (rear_views) rear_views->layout();
}

int FugitifHud::local_defense_count() const { return scene ? scene->defense_count(scene->local_slot()) : -1; }

void FugitifHud::process(double delta) { refresh(delta); }

// Gathers plain facts so the shared round-end code needs no match; without a scene the default
// facts are used.
Record FugitifHud::round_summary() const {
    round_end_data::FugitiveFacts facts;
    if (!scene) return round_end_data::fugitive(facts);
    const FugitifMatch& m = *scene;
    facts.result = m.result();
    facts.rigs = m.rig_count();
    for (int slot = 0; slot < facts.rigs; ++slot) facts.public_pilots.push_back(m.pilots().public_pilot(slot));
    facts.local_slot = m.local_slot();
    facts.duel = m.duel();
    // In a solo series both numbers come from the series. Otherwise the match gives the round
    // number and the room the total, raised to at least 1 when the room count is unset.
    facts.series_number = series ? series->number : m.round_number();
    facts.series_total = series ? series->total : std::max(1, room_rounds);
    facts.session_id = m.session_id();
    facts.result_revision = m.result_revision();
    Record out = round_end_data::fugitive(facts);
    // A round_end_id set from outside overrides the id the shared code produced.
    if (!round_end_id.empty()) out["id"] = round_end_id;
    return out;
}

void FugitifHud::refresh(double delta) {
    if (!scene || !root) return;
    const bool en = translation::english();
    FugitifMatch& m = *scene;
    // Comes before the result check, so the clock still shows its last value on the frame that
    // ends the round.
    if (clock_label) {
        clock_label->set_text(fugitif_texts::clock(m.remaining_seconds()));
        final_seconds::update(*clock_label, m.remaining_seconds(), racing());
    }
    if (!m.result().empty()) {
        // The result stays set for many frames; this latch makes the hand-over happen once instead
        // of restarting the announcement each time.
        if (!result_shown_) {
            result_shown_ = true;
            clear_input();
            if (result_panel) result_panel->display_fugitive(m, series);
            // The announcement fades the race picture out and the results in; without one (a
            // round already announced) the race picture gives way to the results at once.
            if (!announcement) announcement = emplace_child<RoundEndTransition>();
            if (!result_panel || !announcement->play(round_summary(), root, result_panel)) root->hide();
        }
        return;
    }
    // The message time stands still during a pause, so a hint is not lost behind it.
    if (!m.paused()) feedback_time_ = std::max(0.0, feedback_time_ - delta);
    if (m.local_slot() != layout_slot_) layout();

    // A local slot of -1 becomes 0 for the readouts, and the inner max keeps the upper bound from
    // falling below the lower when there are no rigs.
    const int local = std::clamp(m.local_slot(), 0, std::max(0, m.rig_count() - 1));
    fugitif_texts::RoundFacts facts;
    facts.waiting = m.waiting();
    facts.countdown = m.countdown();
    facts.paused = m.paused();
    facts.menu_open = m.menu_open();
    facts.finished = !m.result().empty();
    facts.elapsed = m.elapsed();
    facts.head_start = m.head_start_remaining();
    // The clamp keeps the index within the first two holds whatever the slot.
    facts.local_hold = m.max_holds()[static_cast<std::size_t>(std::clamp(local, 0, 1))];
    notice->set_text(fugitif_texts::notice(facts, en));
    const fugitif_texts::StartSignal signal = fugitif_texts::start_signal(facts, en);
    start_panel->set_visible(signal.shown);
    // The start signal takes the place of the notice, so the notice set just above is blanked to
    // avoid saying both.
    if (signal.shown) {
        start_title->set_text(signal.title);
        start_title->font_color = signal.title_color;
        start_hint->set_text(signal.hint);
        notice->set_text("");
    }

    for (int i = 0; i < static_cast<int>(slots_.size()) && i < m.rig_count(); ++i) {
        const TruckRig& rig = *m.rigs()[static_cast<std::size_t>(i)];
        SlotParts& p = slots_[static_cast<std::size_t>(i)];
        const double speed = rig.tractor ? rig.tractor->linear_velocity().length() : 0.0;
        const double hold = m.max_holds()[static_cast<std::size_t>(std::clamp(i, 0, 1))];
        p.counter->set_text(fugitif_texts::counter_line(i == local, rig.distance, speed, en));
        p.energy_caption->set_text(fugitif_texts::energy_caption(rig.resources.energy, en));
        p.capture_caption->set_text(fugitif_texts::capture_caption(hold));
        p.energy->set_value(rig.resources.energy);
        // Twenty points per unit of hold: 2.5 gives a half-full bar and 5 fills it.
        p.capture->set_value(hold * 20.0);
        // The other truck's bar always shows; the local one appears only while a pursuer's hold is
        // building in a racing round.
        p.capture->set_visible(i != local || (hold > 0.01 && racing()));
        if (i == local) {
            distance_label->set_text(std::to_string(std::llround(rig.distance)) + " m");
            // Metres per second to km/h: 25 becomes 90.
            speed_label->set_text(std::to_string(std::llround(speed * 3.6)) + " km/h");
            energy_label->set_text(fugitif_texts::energy_line(rig.resources.energy, en));
            defenses_label->set_text(fugitif_texts::defenses_line(local_defense_count(), en));
            // The third argument follows the rule decide() uses: the authority can always boost, a
            // guest only if its gauge says the host supports it.
            boost->show_boost(rig.resources.boost_used, rig.boost_active(), m.authority() || rig.resources.boost_supported,
                              rig.resources.energy >= cost_of("boost"));
            // Tinted only while a message is up and a defence is running, so a hint alone leaves
            // the bar its normal colour.
            p.energy->self_modulate = feedback_time_ > 0.0 && !rig.resources.action.empty() ? ENERGY_TINT : Color(1, 1, 1);
        }
    }

    // Wider than racing(): the pads also show while waiting or counting down, although
    // frozen_input() ignores them then.
    const bool driving = !m.paused() && m.result().empty();
    const bool arrows = steering_joystick && steering_joystick->mode == 1;
    if (steering_joystick) steering_joystick->set_visible(driving);
    pads["gas"]->set_visible(driving);
    pads["brake"]->set_visible(driving);
    // Hiding the arrows also disables them, since press() skips pads that are not visible.
    pads["left"]->set_visible(driving && arrows);
    pads["right"]->set_visible(driving && arrows);
    feedback->set_text(feedback_time_ > 0.0 ? feedback_text_ : "");
    for (auto& [kind, p] : pads) p->pressed = held(kind);
}

void FugitifHud::handle_input(InputEvent& event) {
    // Tested before the frozen check; otherwise Escape could pause the round but never resume it.
    if (event.type == InputEventType::Key && event.pressed && !event.echo && event.key == Key::Escape) {
        toggle_pause();
        event.handled = true;
        return;
    }
    // Any event in a frozen round drops what was held, so a finger kept down through a pause must
    // be lifted and pressed again to count.
    if (frozen_input()) {
        clear_input();
        return;
    }
    // The joystick sees the event first, so owns_touch() below already knows whether it claimed
    // this pointer.
    if (steering_joystick) steering_joystick->handle(event);
    // Key repeats are skipped, as a held key would otherwise look like a second press. Keys never
    // enter `touches`: controls() polls them, and only the tap detector needs the events.
    if (event.type == InputEventType::Key && !event.echo) {
        // The pedal keys double-tap as the pads do, read by position like the driving keys.
        const Key place = event.physical_key != Key::None ? event.physical_key : event.key;
        const char* kind = place == Key::W || place == Key::Z || place == Key::Up ? "gas"
                           : place == Key::S || place == Key::Down              ? "brake"
                                                                                : nullptr;
        if (!kind) return;
        // One id per key, so releasing W is not mistaken for releasing Up when both are down.
        const int id = KEY_TAP - static_cast<int>(place);
        if (event.pressed) tap_pedal(kind, id);
        else pedal_taps_.release(id);
        return;
    }
    if (event.type == InputEventType::ScreenTouch) {
        if (!event.pressed) {
            // Erased whether or not the pointer held a pad; an unknown index does nothing.
            touches.erase(event.index);
            pedal_taps_.release(event.index, event.canceled);
        } else if (!steering_joystick || !steering_joystick->owns_touch(event.index)) {
            press(event.position, event.index);
        }
    } else if (event.type == InputEventType::MouseButton && event.button == MouseButton::Left && !event.emulated) {
        if (!event.pressed) {
            mouse_down = false;
            touches.erase(MOUSE);
            pedal_taps_.release(MOUSE);
        } else if (touches.empty() && (!steering_joystick || !steering_joystick->owns_touch(MOUSE))) {
            mouse_down = true;
            press(event.position, MOUSE);
        }
    }
}

// The pad is chosen at the press and kept until release: sliding onto another pad does not switch.
// The first visible pad containing the point wins, and a miss records nothing.
void FugitifHud::press(Vector2 point, int id) {
    for (const char* kind : PAD_KINDS) {
        DrivePad* p = pads[kind];
        if (!p || !p->is_visible_in_tree() || !p->global_rect().has_point(point)) continue;
        touches[id] = kind;
        tap_pedal(kind, id);
        return;
    }
}

// Reached only past handle_input()'s frozen check, which is what guarantees a scene here.
void FugitifHud::tap_pedal(const char* kind, int id) {
    // Must run on every press, since the detector has to see the first tap to recognise the
    // second. One tap returns here and works only as a pedal.
    if (!pedal_taps_.press(kind, id, now())) return;
    const std::string_view action = defense_taps::action_for(kind);
    const int local = scene->local_slot();
    // Without a rig of its own, the client has no gauge to judge the request by.
    if (local < 0 || local >= scene->rig_count()) return;
    const Resources& gauge = scene->rigs()[static_cast<std::size_t>(local)]->resources;
    const bool en = translation::english();
    const defense_taps::Decision decision = defense_taps::decide(action, gauge, scene->authority());
    if (decision.hint == defense_taps::Hint::Unsupported) show_feedback(fugitif_texts::boost_unsupported(en));
    if (decision.hint == defense_taps::Hint::BoostUsed) show_feedback(fugitif_texts::boost_used(en));
    if (decision.hint == defense_taps::Hint::Waiting) show_feedback(fugitif_texts::energy_wait(decision.wait, en));
    // Counted only while the round races: the match refuses a defence asked before (it would
    // otherwise fire at the first racing step).
    if (!decision.queue || frozen_input()) return;
    // Two quick gas taps raise the total by one, from 0 to 1, and input() carries the new total
    // with the next sample.
    if (action == "boost") ++boost_defense_taps;
    else ++brake_defense_taps;
}

}  // namespace velkstra::game
