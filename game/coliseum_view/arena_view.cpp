/*
 * Connects one arena match to its player: controls in; camera, name labels, shields, sound and
 * results out. On first entry it builds the HUD, puts its input source in slot 0 and listens to
 * the match's signals and the input service. Input events update tap counters, touches and the
 * mouse, which local_input() turns into a slot's input when the match reads it. Each frame places
 * the shields, moves the camera and refreshes the labels on a timer. Results are previewed while
 * the battle goes on and committed once it is decided.
 */
#include "game/coliseum_view/arena_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/core/translation.hpp"
#include "game/audio/audio_settings.hpp"
#include "game/camera/camera_clearance.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/coliseum/coliseum_progression.hpp"
#include "game/launch/launch_context.hpp"
#include "game/launch/public_match.hpp"
#include "game/coliseum_view/arena_dress.hpp"
#include "game/coliseum_view/coliseum_audio.hpp"
#include "game/coliseum_view/coliseum_hud.hpp"
#include "game/coliseum_view/destruction_effects.hpp"
#include "game/coliseum_view/label_sight.hpp"
#include "game/coliseum_view/shield_fx.hpp"
#include "game/language/language.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/touch/drive_pad.hpp"
#include "game/touch/steering_joystick.hpp"
#include "game/vehicles/vehicle_body.hpp"

namespace velkstra::game {

namespace cfg = coliseum_config;

namespace {

struct KeySet {
    const char* control;
    std::vector<Key> keys;
};
// The control names are also the keys of the pads map, so held("gas") covers both. These are
// physical keys, and each control takes several to suit different layouts.
const KeySet KEYS[] = {
    {"gas", {Key::W, Key::Z, Key::Up}},
    {"brake", {Key::S, Key::Down}},
    {"left", {Key::A, Key::Q, Key::Left}},
    {"right", {Key::D, Key::Right}},
};

// The signed turn between two angles by the short way, so the camera does not swing right round at
// the half turn: from 3.0 to -3.0 the difference is -6.0, which becomes about +0.28.
double shortest_angle(double from, double to) {
    double d = std::fmod(to - from, 2.0 * M_PI);
    if (d > M_PI) d -= 2.0 * M_PI;
    if (d < -M_PI) d += 2.0 * M_PI;
    return d;
}

}  // namespace

ArenaView::ArenaView(ArenaMatch& s) : Node("ColiseumView"), scene(&s) {
    // The clock and the way out are replaceable members; handle_input and the exits test them
    // before use.
    now = [] { return static_cast<double>(clock::monotonic_usec()) / 1e6; };
    leave = [this](const std::string& target) {
        if (tree()) coliseum_launch::back(*tree(), target);
    };
    audio_settings = files::user_path(audio_settings::FILE_NAME);
    // The round's looks go with the match; a second view over the same round shares them.
    dress_ = ArenaDress::of(s);
    // The match owns the dress it is given here; the view keeps a plain pointer.
    if (!dress_) dress_ = s.add(std::make_unique<ArenaDress>(s));
}

ArenaView::~ArenaView() = default;

// The weekly connection is made again on each entry, since exit_tree drops it. The rest is done
// once: an existing HUD means the signals are already connected, and connecting them again would
// run each handler twice.
void ArenaView::enter_tree() {
    if (!weekly_service_) {
        if (coliseum_launch::WeeklyService* weekly = coliseum_launch::weekly_service()) {
            weekly_service_ = weekly;
            weekly_connection_ = weekly->changed.connect(this, [this] { update_weekly_report(); });
        }
    }
    if (hud) return;
    auto made = std::make_unique<ColiseumHud>();
    // Both pointers are set before the HUD is added to the tree, so it never runs there without
    // them.
    made->scene = scene;
    made->view = this;
    // The pads and keys drive slot 0 (a room's adapter may put its own seat source there after).
    scene->set_input_source(0, make_input_source());
    scene->round_started.connect(this, [this] { round_started(); });
    scene->finished.connect(this, [this](int) { round_finished(); });
    scene->car_out.connect(this, [this](int slot) { burst(slot); });
    Input& input = tree()->service<Input>();
    input.input.connect(this, [this](InputEvent& event) { handle_input(event); });
    input.focus_changed.connect(this, [this](bool focused) {
        if (!focused) focus_lost();
    });
    input.pause_changed.connect(this, [this](bool paused) {
        if (paused) focus_lost();
    });
    input.back_requested.connect(this, [this] { back_request(); });
    hud = add(std::move(made));
    set_process(true);
    // A scene that started before the view (launched from the menus, --coliseum-auto) shows its race at once.
    if (!scene->menu_open()) round_started();
}

void ArenaView::exit_tree() {
    // The service outlives the arena: an unowned stale connection would fire into nothing.
    if (weekly_service_ && weekly_service_ == coliseum_launch::weekly_service()) weekly_service_->changed.disconnect(weekly_connection_);
    // Cleared so that the next enter_tree connects again, to whatever service there is by then.
    weekly_service_ = nullptr;
    weekly_result_view.reset();
}

bool ArenaView::menu_open() const { return scene->menu_open(); }
double ArenaView::countdown() const { return scene->countdown(); }
// The controls read the arena's menu as a countdown: nothing drives until the round races.
MatchPhase ArenaView::phase() const { return scene->phase() == MatchPhase::Idle ? MatchPhase::Countdown : scene->phase(); }
// Gives null for a control with no pad; callers must allow for it.
DrivePad* ArenaView::pad(std::string_view kind) const {
    const auto it = pads.find(std::string(kind));
    return it == pads.end() ? nullptr : it->second;
}
void ArenaView::clear_pointers() {
    touches.clear();
    touch_pads.clear();
    mouse_down = false;
    mouse_pad.clear();
}

// Prepares the view for a new round, from the signal or straight from enter_tree when the race is
// already on. Inputs are cleared first, so a finger still down from the last round does not drive
// the new one.
void ArenaView::round_started() {
    clear_inputs();
    shield_taps.new_round();
    // Clearing the taps leaves this counter alone, so it is put back to zero here, once a round.
    boost_taps.sequence = 0;
    result_preview = Record::object();
    elimination_handled = false;
    // Makes the next camera update jump to the car instead of gliding over from the old place.
    camera_reset_ = true;
    label_wait_ = 0.0;
    if (audio) {
        // The old node is freed later, so the pointer is dropped at once and replaced below if
        // sound is wanted.
        audio->queue_free();
        audio = nullptr;
    }
    if (audible) {
        auto made = std::make_unique<ColiseumAudio>(*scene);
        made->settings_path = audio_settings;
        audio = add(std::move(made));
    }
    // The bursts live under the match and not under the view, so it is the match that is asked to
    // retire them.
    if (bursts_) scene->retire(bursts_);
    bursts_ = nullptr;
    bursts_ = scene->add(std::make_unique<DestructionEffects>("ColiseumBursts"));
    if (hud) hud->show_race();
    // Labels must exist before the refresh, which finds them by name and skips a car without one.
    add_labels();
    refresh_labels();
}

void ArenaView::burst(int slot) {
    // The signal can come before the first burst node exists; that cue, like a slot out of range,
    // is dropped.
    if (!bursts_ || slot < 0 || slot >= static_cast<int>(scene->cars().size())) return;
    bursts_->burst(scene->cars()[static_cast<std::size_t>(slot)]->global_transform().origin + Vector3(0, 0.6f, 0), slot);
}

// Each car is updated every frame, including those with no shield: a time of 0 is how a dead,
// removed or unshielded car is reported to the effect. The floor height is asked for only when a
// shield is up, since it is not needed otherwise.
void ArenaView::place_shields(double delta) {
    const Combat& combat = scene->combat();
    const std::size_t n = std::min(scene->cars().size(), combat.shields.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool alive = combat.is_alive(static_cast<int>(i)) && !scene->removed()[i];
        const double seconds = alive && combat.shields[i].active() ? combat.shields[i].remaining : 0.0;
        const double floor = seconds > 0.0 ? scene->floor_height(scene->cars()[i]->global_transform().origin) : 0.0;
        shield_fx::update(*scene->cars()[i], seconds, floor, delta);
    }
}

void ArenaView::add_labels() {
    const std::vector<VehicleBody*>& cars = scene->cars();
    for (std::size_t i = 0; i < cars.size(); ++i) {
        // Makes the call repeatable: cars that kept their label from an earlier round do not get a
        // second one.
        if (cars[i]->find_child("CarLabel", false)) continue;
        auto* label = cars[i]->emplace_child<Label3D>("CarLabel");
        // The bare name is a first text; refresh_labels adds the health to it.
        label->text = i < scene->roster().size() ? scene->roster()[i] : std::string();
        label->font = "fonts/BarlowCondensed-ExtraBold.ttf";
        label->font_size = i == 0 ? 42 : 56;
        label->pixel_size = LABEL_PIXEL_SIZE;
        label->billboard = BillboardMode::Enabled;
        label->set_position(Vector3(0, 2.7f, 0));
    }
}

// The labels get a last refresh so that they show the final health. The results panel opens here
// only for offline rounds with no online roster.
void ArenaView::round_finished() {
    refresh_labels();
    clear_inputs();
    // Out of the finishing step: the results build rows and may commit the round.
    if (tree() && hud && scene->online_roster().empty() && !scene->setup().online)
        tree()->call_deferred(this, [this] {
            // Tested again because this runs later than the check above.
            if (hud) hud->show_results();
        });
}

// The gate for boost and shield taps. It reads the match's own phase, not phase(), and looks for
// an empty health list before asking about slot 0, so it can be called before a round is set up.
bool ArenaView::input_allowed() const {
    return !scene->menu_open() && !scene->paused() && !personal_pause && scene->countdown() <= 0.0 && scene->phase() == MatchPhase::Racing &&
           !scene->combat().health.empty() && scene->combat().is_alive(0);
}

// Outside the tree, without an input service or for an unknown control, the answer is simply no.
bool ArenaView::key_held(const std::string& key) const {
    const SceneTree* t = tree();
    if (!t) return false;
    const Input* input = t->find_service<Input>();
    if (!input) return false;
    for (const KeySet& k : KEYS)
        if (key == k.control)
            for (Key code : k.keys)
                if (input->is_physical_key_pressed(code)) return true;
    return false;
}

// Keys count first, whatever the pads do. A pad then counts only while visible, and only for a
// finger or mouse press that began on it.
bool ArenaView::held(const std::string& key) const {
    if (key_held(key)) return true;
    const DrivePad* p = pad(key);
    if (!p || !p->is_visible_in_tree()) return false;
    const SteeringJoystick* stick = hud ? hud->joystick : nullptr;
    // Goes by the pad recorded at the press, so a finger that slides off the gas still holds it
    // until lifted. A finger the joystick has claimed does not press a pad as well.
    for (const auto& [finger, name] : touch_pads)
        if (name == key && touches.count(finger) && !(stick && stick->owns_touch(finger))) return true;
    return mouse_down && mouse_pad == key && !(stick && stick->owns_touch(SteeringJoystick::MOUSE));
}

namespace {

// Slot 0's input while the view is in the tree; nothing after, and the slot's bot drives.
class ViewInput : public InputSource {
public:
    explicit ViewInput(ArenaView& view) : view_(&view) {}
    // The match may keep this source longer than the view lives, so the view is reached through a
    // handle and tested at each reading. No value differs from an empty input: the first hands the
    // slot to its bot, the second leaves the player's car without commands.
    std::optional<SlotInput> read(std::uint64_t) override {
        const ArenaView* view = view_.get();
        if (!view || !view->is_inside_tree()) return std::nullopt;
        return view->local_input();
    }

private:
    Handle<ArenaView> view_;
};

}  // namespace

std::unique_ptr<InputSource> ArenaView::make_input_source() { return std::make_unique<ViewInput>(*this); }

// Builds the input from the present state of keys, pads and joystick. While paused or in the menu
// it returns the default input, tap counters included.
SlotInput ArenaView::local_input() const {
    SlotInput input;
    if (scene->paused() || scene->menu_open()) return input;
    DriveInput& c = input.drive;
    const SteeringJoystick* stick = hud ? hud->joystick : nullptr;
    // In mode 0 the joystick's analogue axis steers. Otherwise the pads or keys give +1 for left
    // and -1 for right, and both together cancel to 0.
    if (stick && stick->mode == 0) {
        c.steer = stick->axis;
    } else {
        c.steer = (held("left") ? 1.0 : 0.0) - (held("right") ? 1.0 : 0.0);
    }
    // Steering keys override the joystick and the pads. Right is tested last, so with both keys
    // held the car goes right.
    if (const Input* input = tree() ? tree()->find_service<Input>() : nullptr) {
        if (input->is_physical_key_pressed(Key::Left) || input->is_physical_key_pressed(Key::Q) ||
            input->is_physical_key_pressed(Key::A))
            c.steer = 1.0;
        if (input->is_physical_key_pressed(Key::Right) || input->is_physical_key_pressed(Key::D)) c.steer = -1.0;
    }
    c.gas = held("gas");
    c.brake = held("brake");
    // Taps travel as counters and not as flags: reading the same tap twice gives the same number,
    // and a new tap gives another.
    input.boost_serial = boost_taps.sequence;
    input.shield_serial = shield_taps.sequence;
    return input;
}

// Forgets every held or half-made input. Needed wherever events may have been missed, as at a
// pause or a loss of focus, since a release that never arrives would leave a pad pressed.
void ArenaView::clear_inputs() {
    boost_taps.taps.reset();
    shield_taps.clear();
    clear_pointers();
    if (hud && hud->joystick) hud->joystick->reset();
    for (auto& [name, p] : pads) p->pressed = false;
}

std::string ArenaView::pad_at(Vector2 point, int pointer) const {
    const SteeringJoystick* stick = hud ? hud->joystick : nullptr;
    // The joystick has first claim on its own pointer; an empty name means that no pad is pressed.
    if (stick && stick->owns_touch(pointer)) return {};
    for (const auto& [name, p] : pads)
        if (p->is_visible_in_tree() && p->contains_screen_point(point)) return name;
    return {};
}

void ArenaView::handle_input(InputEvent& event) {
    const bool allowed = input_allowed();
    const double t = now ? now() : 0.0;
    // The tap counters see each event before any early return below, with a flag that says whether
    // a tap may count at this moment.
    boost_taps.handle(event, pad("gas"), allowed, t);
    shield_taps.handle(event, pad("brake"), allowed, t);
    // Stands before the pause test that follows, or Escape could not end a pause. Repeats from a
    // held key are ignored, since they would flick the pause on and off.
    if (event.type == InputEventType::Key && event.key == Key::Escape && event.pressed && !event.echo) {
        toggle_pause();
        event.handled = true;
        return;
    }
    // Releases that arrive from here on are not recorded, which is why toggle_pause clears the
    // pointers.
    if (scene->menu_open() || scene->paused() || scene->countdown() > 0.0 || scene->phase() == MatchPhase::Finished) return;
    // The joystick goes before the pads, so that it already owns a new finger when pad_at() asks.
    if (hud && hud->joystick) hud->joystick->handle(event);
    switch (event.type) {
        case InputEventType::ScreenTouch:
            if (event.pressed && !event.canceled) {
                touches[event.index] = event.position;
                touch_pads[event.index] = pad_at(event.position, event.index);
            } else {
                touches.erase(event.index);
                touch_pads.erase(event.index);
            }
            break;
        case InputEventType::ScreenDrag:
            // Moves the stored position but not the pad: the finger keeps the control it was put
            // down on.
            if (touches.count(event.index)) touches[event.index] = event.position;
            break;
        case InputEventType::MouseButton:
            // Mouse events made from touches are skipped, as the touch itself has already been
            // counted.
            if (event.button == MouseButton::Left && !event.emulated) {
                mouse_down = event.pressed;
                mouse_position = event.position;
                mouse_pad = event.pressed ? pad_at(event.position, SteeringJoystick::MOUSE) : std::string();
            }
            break;
        case InputEventType::MouseMotion:
            if (!event.emulated) mouse_position = event.position;
            break;
        default: break;
    }
}

// In a room the pause belongs to this player alone; elsewhere it is the match's.
bool ArenaView::paused_now() const { return room_pause ? personal_pause : scene->paused(); }

void ArenaView::toggle_pause() {
    if (scene->menu_open() || scene->phase() == MatchPhase::Finished) return;
    if (room_pause) {
        clear_inputs();
        // Passes on the wanted state; personal_pause is not changed here, so it is for the
        // callback to set it.
        room_pause(!personal_pause);
        return;
    }
    // Flipped before the loop below, which reads the new state.
    scene->set_paused(!scene->paused());
    clear_inputs();
    if (scene->weekly_ticket().is_null()) {
        // Frozen while paused; back on the move only when the race itself runs.
        const bool running = scene->phase() == MatchPhase::Racing && scene->countdown() <= 0.0;
        for (std::size_t i = 0; i < scene->cars().size(); ++i) {
            const bool alive = scene->combat().is_alive(static_cast<int>(i)) && !scene->removed()[i];
            // A pause lifted during the countdown leaves the cars frozen, because the race is not
            // running yet. Dead and removed cars stay frozen too.
            scene->cars()[i]->set_freeze_enabled(scene->paused() || !running || !alive);
        }
    }
    if (hud) hud->show_pause(scene->paused());
}

void ArenaView::focus_lost() {
    clear_inputs();
    // A toggle would resume a match that is already paused, so it is called only when the match
    // runs. Coming back into focus does not resume by itself.
    if (!scene->menu_open() && !paused_now() && scene->phase() != MatchPhase::Finished) toggle_pause();
}

void ArenaView::back_request() {
    // The open language picker answers the back request itself.
    if (Language::picker_open(tree())) return;
    // The same toggle as Escape: a second back request resumes the race.
    if (!scene->menu_open()) toggle_pause();
}

// The label that ties a result to its place in the series. The one human is the local player, so a
// round of 8 cars gives 7 bots.
Record ArenaView::career(bool complete) const {
    const int count = scene->count();
    const Record context = {{"track", scene->surface()},      {"ruleset", std::string(cfg::RULES_VERSION)},
                            {"difficulty", scene->difficulty()}, {"vehicle", scene->selected_model()},
                            {"humans", 1},                  {"bots", count - 1}};
    return career_result::stamp(scene->series().id, std::to_string(scene->series().number), complete, context);
}

// The player's result as it stands now, decided or not. It counts as resolved as soon as the
// player is out, while the career part is complete only when the battle is decided and the series
// has no further round. Every list is tested for being empty, so a match without a set-up round
// yields zeros.
Record ArenaView::colosseum_result() const {
    const Combat& c = scene->combat();
    const Record profile = scene->preparation() ? scene->preparation()->profile : Record::object();
    const bool decided = c.decided();
    const std::vector<int> order = c.standings();
    // The place in the standings, counted from 0; places 0, 1 and 2 earn the distinction.
    const auto rank = std::find(order.begin(), order.end(), 0);
    const double hp = c.health.empty() ? 0.0 : std::max(0.0, c.health[0]);
    Record victims = Record::array();
    if (!c.credited_victims.empty())
        for (int v : c.credited_victims[0]) victims.push_back(v);
    return {
        {"mode", "coliseum"},
        {"profile_id", records::get_text(profile, "profile_id", "")},
        {"event_id", scene->match_id()},
        {"resolved", decided || !c.is_alive(0)},
        {"abandoned", false},
        {"vehicle", scene->selected_model()},
        {"count", scene->count()},
        {"surface", scene->surface()},
        {"won", c.winner == 0},
        {"distance", scene->distances().empty() ? 0.0 : scene->distances()[0]},
        {"damage", c.dealt.empty() ? 0.0 : c.dealt[0]},
        {"eliminations", c.kills.empty() ? 0 : c.kills[0]},
        {"credited_victims", victims},
        {"health_ratio", hp / std::max(1.0, cfg::health_of(scene->selected_model()))},
        {"distinction", rank != order.end() && (rank - order.begin()) < 3},
        {"_season", scene->season_binding()},
        {"finish_reason", c.finish_reason},
        {"rules_version", std::string(cfg::RULES_VERSION)},
        {"assists", c.assists.empty() ? 0 : c.assists[0]},
        {"survival", c.survived.empty() ? 0.0 : c.survived[0]},
        {"health", hp},
        {"draw", c.is_draw(0)},
        {"_career", career(decided && !scene->series().has_next())},
    };
}

// The result of leaving early. Unlike colosseum_result() it can never be a win or a draw, its
// career part is not complete, and it counts as abandoned if the player's car was still alive.
Record ArenaView::exit_result() const {
    const Combat& c = scene->combat();
    const Record profile = scene->preparation() ? scene->preparation()->profile : Record::object();
    return {
        {"mode", "coliseum"},
        {"profile_id", records::get_text(profile, "profile_id", "")},
        {"event_id", scene->match_id()},
        {"resolved", true},
        {"abandoned", c.is_alive(0)},
        {"won", false},
        {"draw", false},
        {"vehicle", scene->selected_model()},
        {"count", scene->count()},
        {"damage", c.dealt.empty() ? 0.0 : c.dealt[0]},
        {"eliminations", c.kills.empty() ? 0 : c.kills[0]},
        {"assists", c.assists.empty() ? 0 : c.assists[0]},
        {"distance", scene->distances().empty() ? 0.0 : scene->distances()[0]},
        {"survival", c.survived.empty() ? 0.0 : c.survived[0]},
        {"health", c.health.empty() ? 0.0 : std::max(0.0, c.health[0])},
        {"_career", career(false)},
        {"_season", scene->season_binding()},
    };
}

// What the results page shows. A weekly run takes the service's report, or a pending one with the
// present progress. Otherwise an undecided battle gives a preview that writes nothing, and a
// decided one is committed.
Record ArenaView::personal_result() {
    if (!scene->preparation()) return Record::object();
    const Record ledger = scene->preparation()->ledger;
    if (!scene->weekly_ticket().is_null()) {
        const Record report = weekly_report();
        if (!report.is_null()) return report;
        return {{"persisted", false}, {"pending", true}, {"after", experience::progress_of(ledger).to_record()}};
    }
    // A stored report is returned as it is, so asking again does not commit the round twice. One
    // that was not persisted fails this test, and the next call tries the commit again.
    if (result_preview.is_object() && result_preview.value("persisted", false) == true) return result_preview;
    const Record result = colosseum_result();
    const std::string profile_id = records::get_text(result, "profile_id", "");
    Record report = coliseum_progression::evaluate(ledger, result, profile_id);
    if (scene->combat().decided()) {
        report = shared_writer::commit(RoundResult::from_payload(profile_id, "coliseum", scene->match_id(), result, "solo"));
        ++commits;
        const achievements::LedgerRead read = achievements::read(profile_id);
        // The match takes the ledger as read back after the commit, so the progress worked out on
        // the next line includes the gain.
        if (read.readable && read.ledger.is_object()) scene->take_ledger(read.ledger);
        if (!report.contains("after")) report["after"] = experience::progress_of(scene->preparation()->ledger).to_record();
        result_preview = report;
    } else if (!report.contains("after")) {
        report["after"] = experience::progress_of(ledger).to_record();
    }
    return report;
}

void ArenaView::record_statistics_exit() {
    // Writes only for a normal round begun from the menus that has run for some time and is still
    // undecided; a decided one is committed by personal_result().
    if (!scene->launched_from_menus() || !scene->weekly_ticket().is_null() || !(scene->elapsed() > 0.0) || scene->combat().decided()) return;
    const Record result = exit_result();
    shared_writer::commit(RoundResult::from_payload(records::get_text(result, "profile_id", ""), "coliseum", scene->match_id(), result));
    ++commits;
}

// Three ways out: a room handles its own leaving, a match launched from the menus goes back to
// their modes page, and any other returns to the arena's own menu with the view still in place.
void ArenaView::return_menu() {
    if (room_leave) {
        room_leave();
        return;
    }
    if (scene->launched_from_menus()) {
        // Comes before leaving, because the result is read from the live match.
        record_statistics_exit();
        // Leaving to the menu ends a public fallback: the next search sends no return token.
        if (SceneTree* t = tree()) public_match::clear(*t);
        if (leave) leave("modes");
        return;
    }
    scene->return_to_menu();
    clear_inputs();
    if (audio) {
        audio->queue_free();
        audio = nullptr;
    }
    if (hud) hud->show_menu();
}

// The next step after a round: a weekly run goes to its page, the last round of a public fallback
// goes to the online page, and anything else starts the next round here. Calls before the round is
// decided and finished do nothing, weekly runs aside.
void ArenaView::continue_series() {
    SceneTree* t = tree();
    if (!scene->weekly_ticket().is_null()) {
        // The weekly page starts the new attempt: a ticket is the server's to hand out.
        if (t) launch_context(*t).weekly_replay = true;
        if (leave) leave("weekly");
        return;
    }
    if (!scene->combat().decided() || scene->phase() != MatchPhase::Finished) return;
    if (t && !scene->series().has_next()) {
        auto context = public_match::context(*t);
        if (context && context->local && context->mode == "coliseum") {
            // The public fallback is played out: the online page reopens its search.
            context->local = false;
            context->resume = true;
            public_match::store(*t, *context);
            if (leave) leave("online");
            return;
        }
    }
    scene->continue_series();
}

// A null record means there is no report to show yet, whether for want of a service, a
// preparation, a ticket or an answer; callers test for null.
Record ArenaView::weekly_report() const {
    coliseum_launch::WeeklyService* weekly = coliseum_launch::weekly_service();
    if (!weekly || !scene->preparation()) return Record();
    const Record ticket = scene->weekly_ticket();
    if (ticket.is_null()) return Record();
    Record report = weekly->report(ticket);
    // An empty object counts as no answer.
    if (!report.is_object() || report.empty()) return Record();
    // The level bar needs the progress after the gain; a report without it reads the ledger's.
    if (!report.contains("after") || !report["after"].is_object())
        report["after"] = experience::progress_of(scene->preparation()->ledger).to_record();
    return report;
}

// Runs each time the weekly service reports a change, so a late answer can fill in a results page
// that is already open.
void ArenaView::update_weekly_report() {
    // The overlay is recognised by its instance id, so another one opened since is not taken for
    // the results page.
    if (!weekly_result_view || !hud || !hud->overlay || hud->overlay->instance_id() != weekly_result_view->overlay) {
        weekly_result_view.reset();  // its overlay is gone: nothing left to redraw
        return;
    }
    if (!weekly_result_view->xp_box) return;
    const Record report = weekly_report();
    if (report.is_null()) return;
    coliseum_results_panel::update_report(*hud, *weekly_result_view, report);
    ++weekly_redraws;
}

// Writes each label's text, then fades and scales the labels by what the camera sees. The lists
// share the car's slot as their index, so a car without a label keeps its empty place and the
// others do not shift.
void ArenaView::refresh_labels() {
    std::vector<Label3D*> labels(scene->cars().size(), nullptr);
    std::vector<label_sight::Car> sight(scene->cars().size());
    for (std::size_t i = 0; i < scene->cars().size(); ++i) {
        if (!scene->cars()[i]) continue;
        auto* label = dynamic_cast<Label3D*>(scene->cars()[i]->find_child("CarLabel", false));
        if (!label) continue;
        labels[i] = label;
        const double hp = i < scene->combat().health.size() ? scene->combat().health[i] : 0.0;
        const std::string name = i < scene->roster().size() ? scene->roster()[i] : std::string();
        // Rounded up so that a living car never reads 0: health 0.2 shows 1. The tiny subtraction
        // stops 40.0000000001 from showing 41.
        label->text = name + " · " + std::to_string(static_cast<long long>(std::ceil(std::max(0.0, hp) - 1e-9)));
        // The text's extent in metres, roughly: condensed glyphs half as wide as high, with the outline.
        const float em = static_cast<float>(label->font_size) * LABEL_PIXEL_SIZE;
        sight[i] = {label->global_position(), Vector2(0.45f * em * static_cast<float>(label->text.size()), 1.25f * em), hp > 0.0};
    }
    // Without a camera (a test's scene) every living car keeps its name.
    Camera3D* camera = dress_ ? dress_->camera() : nullptr;
    // Full opacity and normal size are the defaults, kept when there is no camera or the menu is
    // open.
    std::vector<float> shown(labels.size(), 1.0f), scales(labels.size(), 1.0f);
    if (camera && !scene->menu_open())
        shown = label_sight::opacities(sight, scene->spectated(), *camera, camera->viewport_size, &scales);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!labels[i]) continue;
        // Always worked out from the constant, so the scale of one refresh does not pile up on the
        // last.
        labels[i]->pixel_size = LABEL_PIXEL_SIZE * scales[i];
        Color colour = i == 0 ? PLAYER_LABEL : Color(1, 1, 1, 1);
        colour.a = shown[i];
        labels[i]->modulate = colour;
        // A label faded to nothing is hidden outright, as is that of a dead car.
        labels[i]->set_visible(sight[i].alive && shown[i] > 0.0f);
    }
}

void ArenaView::next_spectator() {
    const std::vector<int> alive = scene->combat().alive();
    if (alive.empty()) return;
    // Finds the next higher living slot, which needs the list in rising order. With 1, 4 and 6
    // alive, 4 leads to 6, and 6 wraps round to 1. If the watched car is dead, the first living
    // one is taken.
    const auto it = std::upper_bound(alive.begin(), alive.end(), scene->spectated());
    const bool current_alive = scene->combat().is_alive(scene->spectated());
    scene->set_spectated(!current_alive ? alive.front() : (it == alive.end() ? alive.front() : *it));
    // The camera cuts to the new car instead of flying across the arena.
    camera_reset_ = true;
}

void ArenaView::update_camera(double delta) {
    Camera3D* camera = dress_->camera();
    if (!camera) return;
    if (scene->menu_open()) {
        // Behind the menu the camera circles at radius 117 and height 75.
        menu_angle_ += MENU_TURN * delta;
        const Vector3 at(static_cast<float>(std::sin(menu_angle_ + 0.5) * 117.0), 75.0f,
                         static_cast<float>(std::cos(menu_angle_ + 0.5) * 117.0));
        camera->set_global_transform(Transform3D::looking_at(at, Vector3(-22, 5, 0)));
        // Keeps the reset pending, so the first race frame starts behind the car and not from the
        // menu's orbit.
        camera_reset_ = true;
        return;
    }
    const int slot = scene->spectated();
    if (slot < 0 || slot >= static_cast<int>(scene->cars().size()) || !scene->cars()[slot]) return;
    const Transform3D pose = scene->cars()[slot]->global_transform();
    const Vector3 back = pose.basis.z();
    // The direction of the car's back, since forward is -z; the camera is placed along it.
    const double yaw = std::atan2(back.x, back.z);
    if (camera_reset_) {
        camera_heading_ = yaw;
    } else if (!scene->paused()) {
        // Exponential easing gives the same turn at any frame rate: a step of 0.1 s covers about
        // 21 percent of the gap, and two steps of 0.05 s cover as much. It stands still while the
        // match is paused.
        camera_heading_ += shortest_angle(camera_heading_, yaw) * (1.0 - std::exp(-2.4 * delta));
    }
    const Vector3 b(static_cast<float>(std::sin(camera_heading_)), 0.0f, static_cast<float>(std::cos(camera_heading_)));
    Vector3 wanted = pose.origin + b * 12.0f + Vector3(0, 7.5f, 0);
    // Keeps the camera inside an ellipse of 50 by 42, a little within the 52 by 44 the radar uses.
    // Beyond it q exceeds 1 and x and z are divided by it: (60, 0) gives q = 1.2 and comes back to
    // (50, 0).
    const double q = std::sqrt(std::pow(wanted.x / 50.0, 2) + std::pow(wanted.z / 42.0, 2));
    if (q > 1.0) {
        wanted.x = static_cast<float>(wanted.x / q);
        wanted.z = static_cast<float>(wanted.z / q);
    }
    // Looks 2.6 ahead of the car and 1.2 up, while the camera itself sits 12 behind and 7.5 above.
    const Vector3 focus = pose.origin - b * 2.6f + Vector3(0, 1.2f, 0);
    Vector3 position = wanted;
    if (!camera_reset_) {
        const Vector3 current = camera->global_transform().origin;
        position = current + (wanted - current) * static_cast<float>(1.0 - std::exp(-5.0 * delta));
    }
    // Done after the easing, because the eased point may lie behind an obstacle even when the
    // wanted one does not. The watched car is left out, as the line starts just above it.
    if (PhysicsWorld* world = scene->physics())
        position = camera_clearance::clip(*world, pose.origin + Vector3(0, 1.5f, 0), position, {scene->cars()[slot]->instance_id()});
    camera_reset_ = false;
    // With the camera almost on its focus there is no sure direction to look in, so the old
    // orientation is kept and only the place moves.
    if ((focus - position).length() > 0.1f) {
        camera->set_global_transform(Transform3D::looking_at(position, focus));
    } else {
        Transform3D t = camera->global_transform();
        t.origin = position;
        camera->set_global_transform(t);
    }
}

// The camera moves before the labels are refreshed, since their opacity depends on what it sees.
void ArenaView::process(double delta) {
    clock_ += delta;
    // The bursts are told of the pause every frame, so they stop and resume with the match.
    if (bursts_) bursts_->paused = scene->paused();
    place_shields(delta);
    update_camera(delta);
    if (scene->menu_open()) return;
    // The player's car first seen out: a preview (the battle goes on) or the commit (decided).
    if (!elimination_handled && !scene->combat().health.empty() && !scene->combat().is_alive(0)) {
        // Set before the call, so the result is worked out here once a round.
        elimination_handled = true;
        personal_result();
    }
    // Labels are renewed on a timer and not on each frame, because every refresh rebuilds their
    // texts and tests their sight. round_started() and round_finished() refresh them at once,
    // without waiting for it.
    label_wait_ += delta;
    if (label_wait_ >= LABEL_PERIOD) {
        label_wait_ = 0.0;
        refresh_labels();
    }
}

}  // namespace velkstra::game
