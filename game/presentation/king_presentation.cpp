/*
 * Builds the HUD, screens, feedback and chase camera around a round engine and keeps them in step
 * with it. set_up() creates the parts and subscribes to the engine's signals, which drive one-off
 * changes such as a countdown or a result. process() then polls the engine each frame and fills
 * plain structs (feedback, holds, slipstream) for the view objects to draw. Input travels the
 * other way, through the source from make_input_source(). Room and weekly behaviour comes in
 * through optional callbacks, with the scene's own behaviour as the fallback, and a follower seat
 * decides whose car is shown.
 */
#include "game/presentation/king_presentation.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/ui_root.hpp"
#include "game/camera/driving_feedback.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/diagnostics/round_recorder.hpp"
#include "game/hud/compact_hud.hpp"
#include "game/hud/hold_indicators.hpp"
#include "game/hud/hud_frame.hpp"
#include "game/results/king_roster.hpp"
#include "game/results/round_end_data.hpp"
#include "game/results/round_end_transition.hpp"
#include "game/hud/slipstream_indicator.hpp"
#include "game/round/hold_state.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/round/king_round.hpp"
#include "game/screens/reference_art.hpp"
#include "game/touch/drive_pad.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game {

namespace {
// Missing or non-numeric metadata reads as 0.0, so a car without a model entry is listed as model
// 0 in results_context().
double meta_number(const Node& node, std::string_view key) {
    const Record v = node.get_meta(key, Record(0.0));
    return v.is_number() ? v.get<double>() : 0.0;
}

// The container spans the whole parent, so it ignores the mouse; otherwise its empty area would
// take presses meant for the HUD on the layer below.
Control* full_screen(Node& parent, const std::string& name) {
    auto* c = parent.emplace_child<Control>(name);
    c->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    c->mouse_filter = MouseFilter::Ignore;
    return c;
}
}  // namespace

KingPresentation::KingPresentation(KingRound& scene, ObservedScene* observed)
    : Node("KingPresentation"), scene_(scene), observed_(observed) {}
KingPresentation::~KingPresentation() = default;

void KingPresentation::set_up(Camera3D& camera) {
    // The node must already be in a scene tree, since the input service is fetched through it.
    Input& events = tree()->service<Input>();
    input_ = std::make_unique<PlayerInput>(*this, events);
    // The diagnostic run leaves the pilot's files alone.
    const bool pilot_files = !scene_.diagnostic();
    input_->uses_pilot_file = pilot_files;
    input_->connect(this);

    auto* hud_layer = emplace_child<CanvasLayer>("GameLayer", 1);
    // The HUD keeps its 1280 x 720 proportions on a low screen (a phone held sideways).
    game_ui_ = hud_layer->emplace_child<HudFrame>("GameUI");
    // input_ has to exist by now: the HUD, and later the match flow, are given its raw pointer.
    hud_.build_ui(*game_ui_, input_.get());
    hud_.pause_pressed.connect(this, [this] { pause_game(); });
    // Looked up by name once build_ui() has made the controls; if nothing by that name is a
    // Button, the decoration is skipped.
    if (auto* pause = dynamic_cast<Button*>(game_ui_->find_control("PauseButton"))) reference_art::decorate(*pause, "pause");
    holds_ = game_ui_->emplace_child<HoldIndicators>();
    holds_->setup();
    slipstream_ = game_ui_->emplace_child<SlipstreamIndicator>();
    slipstream_->setup();

    auto* screen_layer = emplace_child<CanvasLayer>("ScreensLayer", 10);
    Control* screens = full_screen(*screen_layer, "Screens");
    // Comes after input_ and game_ui_, which it receives. garage_factory is consulted only here,
    // so assigning it later changes nothing.
    flow_ = std::make_unique<MatchFlow>(*this, *screens, *game_ui_, input_.get(), garage_factory ? garage_factory() : nullptr);
    flow_->garage().start_requested.connect(this, [this](Record profile) {
        // Carried out at the end of the frame, once the screen that asked is done with it.
        tree()->call_deferred(this, [this, profile] { scene_.start_game(profile); });
    });

    // The round-end announcement: one for the scene, above the HUD and the screens.
    announcement_ = emplace_child<RoundEndTransition>();
    // The summary is passed as a callback, so it is worked out when asked for and reflects the
    // round just closed, not the state at set-up.
    flow_->set_announcement(announcement_, [this] { return round_summary(); });

    feedback_ = emplace_child<DrivingFeedback>();
    feedback_->uses_pilot_file = pilot_files;
    feedback_->reload_preferences();
    // Capturing the local reference binds to the Input service itself and not to this stack frame,
    // so the callback stays valid after set_up() returns, for as long as the service lives.
    feedback_->vibrate = [&events](int ms, float amplitude) { events.vibrate(ms, amplitude); };

    camera_ = std::make_unique<RaceCamera>(camera);

    // The view follows the round's events; the round never calls it.
    scene_.start_prepared.connect(this, [this] { prepare_start(); });
    scene_.race_shown.connect(this, [this] { show_race(); });
    scene_.race_notices_cleared.connect(this, [this] { clear_race_notices(); });
    scene_.camera_snapped.connect(this, [this](double seconds) { update_camera(seconds); });
    scene_.scores_refreshed.connect(this, [this] { refresh_scores(); });
    scene_.countdown_presented.connect(this, [this] { present_countdown(); });
    scene_.countdown_cleared.connect(this, [this] { clear_countdown_display(); });
    scene_.driving_presented.connect(this, [this](bool on_deck) { present_driving(on_deck); });
    scene_.result_presented.connect(this, [this] { present_result(); });
    scene_.menu_presented.connect(this, [this] { present_menu(); });

    // The round recorder, after the game UI; it follows the rounds and holds a countdown while
    // the player is asked for the permission to film.
    if (ObservedScene* observed = observed_) {
        recorder_ = add(std::make_unique<RoundRecorder>());
        recorder_->setup(*observed);
        // The countdown hold is installed only along with a recorder, so a scene without one never
        // waits for a filming permission.
        scene_.set_countdown_hold([this] { return recorder_ && recorder_->blocks_countdown(); });
        scene_.start_prepared.connect(this, [this] { recorder_->begin_round(); });
        scene_.round_reset.connect(this, [this] { recorder_->begin_round(); });
        scene_.round_finished.connect(this, [this] { recorder_->finish_round(); });
        scene_.match_abandoned.connect(this, [this] { recorder_->leave_match(); });
    }
}

// Without an observed scene recorder_ stays null: this answers false, and the forwarding calls
// below do nothing.
bool KingPresentation::recorder_requesting() const { return recorder_ && recorder_->requesting; }

void KingPresentation::recorder_stop_now() {
    if (recorder_) recorder_->stop_now();
}

void KingPresentation::recorder_pause_changed(bool paused) {
    if (recorder_) recorder_->pause_changed(paused);
}

void KingPresentation::recorder_leave_match() {
    if (recorder_) recorder_->leave_match();
}

// --- facts read from the round engine ---

const VehicleDrive& KingPresentation::followed_drive() const {
    RigidBody3D* car = followed_car();
    const MatchCar* own = car ? scene_.match_car(car) : nullptr;
    // Falls back to the scene's player_drive() when no car is followed or the car has no MatchCar,
    // so there is a drive to refer to in either case.
    return own ? own->drive : scene_.player_drive();
}

// Gathers the round's state afresh on each call. refresh_scores() and present_driving() both use
// it, so the HUD gets the same set of facts from either path.
ScoreFacts KingPresentation::score_facts() const {
    ScoreFacts f;
    // This phone's own car: a room guest's seat, not slot 0.
    const VehicleDrive& drive = followed_drive();
    f.boost_used = drive.round_boost.used;
    f.boost_active = drive.round_boost.remaining > 0.0;
    // A guest learns boost states from its host, so they count as unknown until the first ones
    // have arrived; outside a guest's round they are known from the start.
    f.boost_known = !scene_.is_room_guest() || scene_.remote_boosts_known();
    f.score_rows = static_cast<int>(scene_.round_score().drivers.size());
    f.round_number = scene_.match_info().round_number;
    f.rounds = scene_.match_info().target_wins;
    f.remaining = scene_.round_score().remaining();
    f.overtime = scene_.round_score().overtime;
    f.countdown = scene_.countdown();
    f.phase = scene_.match_info().phase;
    // The card is this phone's own seat (a room guest's is not slot 0).
    const std::size_t seat = static_cast<std::size_t>(std::max(0, followed_seat ? followed_seat() : 0));
    if (seat < scene_.round_score().drivers.size()) {
        const DriverRow& row = scene_.round_score().drivers[seat];
        f.card = std::array<double, 3>{static_cast<double>(row.defenses), static_cast<double>(row.attempts), row.occupied};
    }
    return f;
}

// Seat 0 or below means the scene's own car; a positive seat indexes the competitors. With four
// cars, seat 3 gives cars[3], while seat 4 is out of range and falls back to the scene's car. The
// result can be null, so callers test it.
RigidBody3D* KingPresentation::followed_car() const {
    const int seat = followed_seat ? followed_seat() : 0;
    if (seat <= 0) return scene_.car();
    const auto cars = scene_.competitors();
    return static_cast<std::size_t>(seat) < cars.size() ? cars[static_cast<std::size_t>(seat)] : scene_.car();
}

CameraFacts KingPresentation::camera_facts() const {
    CameraFacts f;
    // With no followed car the transform keeps its default; update_camera() returns before asking
    // in that case.
    if (RigidBody3D* followed = followed_car()) f.car = followed->global_transform();
    f.track_id = scene_.track_id();
    f.physics = scene_.physics();
    if (scene_.trailer_body()) f.see_through.push_back(scene_.trailer_body()->instance_id());
    if (scene_.truck_body()) f.see_through.push_back(scene_.truck_body()->instance_id());
    // Every competitor goes into the list, the followed car included, beside the trailer and truck
    // when those exist.
    for (RigidBody3D* body : scene_.competitors()) f.see_through.push_back(body->instance_id());
    f.quarry_clearance = scene_.circuit() && scene_.circuit()->quarry_scenery_update;
    return f;
}

// --- hooks ---

void KingPresentation::update_camera(double delta) {
    if (!camera_ || !followed_car()) return;
    // The scene keeps the heading as a yaw (the car reset turns it with the car).
    camera_->heading = yaw_forward(scene_.camera_heading());
    camera_->update(delta, camera_facts());
    // Writing the yaw back keeps the turn made by this update. Without it the next call would
    // start again from the old heading.
    scene_.set_camera_heading(yaw_of(camera_->heading));
}

void KingPresentation::refresh_scores() {
    hud_.refresh_scores(score_facts());
    // There is no roster until refresh_pilot_identity() has made one. It is available only while
    // the menu is closed and the match is not finished.
    if (roster_) roster_->set_available(!scene_.menu_open() && scene_.match_info().phase != MatchPhase::Finished);
}

void KingPresentation::refresh_pilot_identity() {
    if (!game_ui_) return;
    // This can run again for a later round, so the old roster is removed and its pointer cleared
    // before a new one is built; otherwise two would sit on the same UI.
    if (roster_) {
        game_ui_->remove_child(roster_);
        roster_ = nullptr;
    }
    const Record pilots = pilot_roster ? pilot_roster() : Record::array();
    roster_ = KingRoster::configure(*game_ui_, pilots, compact_hud::PARTICIPANTS_TOP, &scene_,
                                    std::max(0, followed_seat ? followed_seat() : 0));
    roster_->reconnecting = seat_reconnecting;
    // The new roster has not been through refresh_scores(), so the same availability rule is
    // applied here at once.
    roster_->set_available(!scene_.menu_open() && scene_.match_info().phase != MatchPhase::Finished);
}

Record KingPresentation::round_summary() const {
    round_end_data::KingFacts facts;
    facts.match = &scene_.match_info();
    facts.pilot_roster = pilot_roster ? pilot_roster() : Record::array();
    facts.driver_names = scene_.driver_names();
    facts.progression_match_id = scene_.progression_match_id();
    // An empty object means no room, and the network fields then keep their defaults. In a room, a
    // missing session, epoch or slot falls back to the default given with it.
    if (const Record room = room_round ? room_round() : Record::object(); room.is_object() && !room.empty()) {
        facts.in_network_match = true;
        facts.session_id = room.value("session", "");
        facts.epoch = room.value("epoch", 0LL);
        facts.local_slot = room.value("slot", 0);
    }
    return round_end_data::king(facts);
}

void KingPresentation::present_countdown() {
    // The HUD draws its countdown first, and a guest's caption is written after it. At zero or
    // below the caption is left alone.
    hud_.present_countdown(scene_.countdown());
    // A guest's speed line tells which round is about to start while its host counts down.
    if (scene_.is_room_guest() && scene_.countdown() > 0.0) {
        const MatchState& match = scene_.match_info();
        hud_.set_speed_caption(KingHud::round_start_text(match.round_number, match.target_wins));
    }
}

void KingPresentation::clear_countdown_display() { hud_.clear_countdown_display(); }

void KingPresentation::present_driving(bool) {
    DrivingFacts d;
    if (RigidBody3D* own_car = followed_car()) {
        // A length has no sign: a car rolling backwards at 3 still reads 3, which is why the
        // reverse state is passed separately below.
        d.speed = own_car->linear_velocity().length();
        // The speed needs only the body, but the recovery times live in the MatchCar; without one
        // they keep their defaults.
        if (const MatchCar* own = scene_.match_car(own_car)) {
            d.idle_time = own->recovery.idle_time;
            d.outside_time = own->recovery.outside_time;
        }
    }
    d.reversing = followed_drive().reverse_engaged;
    d.reverse_hold = followed_drive().reverse_hold;
    d.truck_warning = scene_.truck_director().stage == TruckStage::Warning;
    hud_.present_driving(score_facts(), d);
}

void KingPresentation::show_race() {
    // boost_serial() counts requests per round, so the boost input is told of the new round before
    // the race view appears.
    boost_input_.new_round();
    flow_->show_race();
}

void KingPresentation::boost_taps(const InputEvent& event, const DrivePad* gas, bool allowed, double now) {
    // Taps enter boost_input_ here, and its sequence leaves again as the boost serial in the
    // player's input source.
    boost_input_.handle(event, gas, allowed, now);
}
void KingPresentation::clear_race_notices() { hud_.clear_race_notices(); }
void KingPresentation::present_result() { flow_->present_result(); }
void KingPresentation::present_menu() { flow_->present_menu(); }
void KingPresentation::prepare_start() { flow_->prepare_start(); }

bool KingPresentation::held(const std::string& key) const {
    if (!input_) return false;
    // Whatever input_ reports as held counts straight away, whatever the round's state. Only the
    // key fallback below is gated: the menu must be closed, the countdown over and the phase
    // Racing, so through it a gas key pressed during the countdown counts once the countdown ends.
    if (input_->held(key)) return true;
    // The pedal keys count while the pads would.
    if (scene_.menu_open() || scene_.countdown() > 0.0 || scene_.match_info().phase != MatchPhase::Racing) return false;
    if (key == "gas") return input_->gas_key_down();
    if (key == "brake") return input_->brake_key_down();
    return false;
}

double KingPresentation::read_steering() const { return input_ ? input_->read_steering() : 0.0; }

namespace {

// The player's pads and keys while the presentation lives; nothing after (a round's slot then
// goes to its bot, a room guest sends idle pedals).
class PlayerDriveSource : public InputSource {
public:
    explicit PlayerDriveSource(KingPresentation& presentation) : presentation_(&presentation) {}
    std::optional<SlotInput> read(std::uint64_t) override {
        const KingPresentation* presentation = presentation_.get();
        // An empty result differs from an idle one: it says there is no reading at all, where idle
        // pedals would still be an input.
        if (!presentation) return std::nullopt;
        SlotInput input;
        input.drive.gas = presentation->held("gas");
        input.drive.brake = presentation->held("brake");
        input.drive.steer = DriveInput::clean_steer(presentation->read_steering());
        // A running count and not a pressed flag, so two requests between reads are not merged:
        // the reader sees 3 become 5.
        input.boost_serial = presentation->boost_serial();
        return input;
    }

private:
    // A handle, because the source can outlive the presentation; a raw pointer would dangle where
    // read() now finds null.
    Handle<KingPresentation> presentation_;
};

}  // namespace

// The caller owns the source, and the source does not keep the presentation alive.
std::unique_ptr<InputSource> KingPresentation::make_input_source() { return std::make_unique<PlayerDriveSource>(*this); }

// --- every frame ---

void KingPresentation::process(double delta) {
    // input_ is created in set_up(), so frames before that do nothing.
    if (!input_) return;
    // Under an opaque menu nothing of this shows: the frame that opened the menu put the camera,
    // the hold badges and the slipstream at rest, and the first frame after it catches up.
    if (scene_.menu_open()) {
        // An open menu alone does not end the frame; only a UiRoot reporting the view as covered
        // does. Otherwise the camera holds still, while the badges and slipstream are still
        // updated with menu_open set.
        const SceneTree* t = tree();
        const UiRoot* ui = t ? t->find_service<UiRoot>() : nullptr;
        if (ui && ui->view_covered()) return;
    }
    const bool racing = !scene_.menu_open() && scene_.countdown() <= 0.0 && scene_.match_info().phase == MatchPhase::Racing;
    // Looser than racing on purpose of the condition itself: the camera also follows during the
    // countdown, and stops for the menu or a finished match.
    if (!scene_.menu_open() && scene_.match_info().phase != MatchPhase::Finished) update_camera(delta);

    FeedbackFacts feedback;
    feedback.camera = camera_ ? &camera_->camera() : nullptr;
    // The feel of this phone's own car: a room guest's seat, not slot 0.
    RigidBody3D* own_car = followed_car();
    feedback.has_car = own_car != nullptr;
    feedback.stopped = !racing;
    feedback.android = os::has_feature("android");
    if (own_car) {
        feedback.speed = own_car->linear_velocity().length();
        // Dividing by mass turns an impulse into a change of speed, so 3000 on a mass of 1500
        // gives 2. The lower bound keeps a zero mass from dividing by zero. The loop keeps the
        // strongest contact and does not add them up.
        const double mass = std::max(0.001f, own_car->mass());
        for (const BodyContact& contact : own_car->contacts())
            feedback.impulse = std::max(feedback.impulse, contact.impulse.length() / mass);
    }
    // Called even with no car or no race running; has_car and stopped carry that to the feedback
    // node.
    feedback_->frame(delta, feedback);

    HoldFrame frame;
    frame.menu_open = scene_.menu_open();
    frame.countdown = scene_.countdown();
    frame.racing = scene_.match_info().phase == MatchPhase::Racing;
    frame.round_number = scene_.match_info().round_number;
    const auto cars = scene_.competitors();
    const auto names = scene_.driver_names();
    // The smaller of the two sizes keeps the index valid in both lists: four cars with three score
    // rows show three.
    const std::size_t count = std::min(cars.size(), scene_.round_score().drivers.size());
    std::vector<const DeckHold*> trackers;
    for (std::size_t i = 0; i < count; ++i) {
        const RigidBody3D& body = *cars[i];
        const Transform3D pose = body.global_transform();
        HoldCar car;
        car.position = pose.origin;
        car.velocity = body.linear_velocity();
        // Forward is the car's local -Z axis and right its +X axis.
        car.forward = -pose.basis.z();
        car.right = pose.basis.x();
        car.hold = scene_.round_score().drivers[i].hold;
        // Names may be fewer than cars; the rest get an empty name.
        car.name = i < names.size() ? names[i] : "";
        frame.cars.push_back(car);
        const MatchCar* held = scene_.match_car(&body);
        // A car without a MatchCar still adds a null entry. Skipping it would shift later trackers
        // onto the wrong cars, since trackers, holds and frame.cars share one index.
        trackers.push_back(held ? &held->hold : nullptr);
    }
    frame.local_slot = static_cast<int>(std::max(0, followed_seat ? followed_seat() : 0));
    std::vector<double> holds;
    for (const HoldCar& c : frame.cars) holds.push_back(c.hold);
    // A room guest's trackers never step: its badges show the host's states.
    frame.states = HoldIndicators::hold_states(scene_.is_room_guest(), scene_.remote_hold_states(), holds,
                                               hold_state::local_states(trackers, scene_.round_score()));
    holds_->update(frame, delta);

    SlipstreamFrame slip;
    slip.menu_open = scene_.menu_open();
    slip.countdown = scene_.countdown();
    // An unset option counts as switched off.
    slip.enabled = scene_.slipstream_enabled().value_or(false);
    slip.camera = camera_ ? &camera_->camera() : nullptr;
    // The cast gives null both for no car and for a body that is not a VehicleBody; position,
    // boost and charge then keep their defaults.
    if (const auto* own = dynamic_cast<const VehicleBody*>(own_car)) {
        slip.car_position = own->global_position();
        slip.boost = own->play.slipstream_boost;
        slip.charge = own->play.slipstream_charge;
    }
    // A pad that is missing or hidden adds no rectangle, so the list holds between zero and two.
    for (const char* key : {"gas", "brake"})
        if (DrivePad* pad = input_->pad(key); pad && pad->is_visible_in_tree()) {
            // In the indicator's own pixels: the HUD may be drawn scaled.
            const Rect2 on_screen = pad->global_rect();
            // Both corners are converted and then subtracted, which scales the size along with the
            // position. At a HUD scale of 2 with no offset, a pad from 200 to 300 becomes 100 to
            // 150, a width of 50.
            const Vector2 from = slipstream_->to_local(on_screen.position);
            slip.pads.push_back(Rect2(from, slipstream_->to_local(on_screen.position + on_screen.size) - from));
        }
    slipstream_->refresh(slip);

    // A room guest's recovery line is its host's (drawn with each snapshot), but while the link
    // to the host stalls it says so instead.
    if (Label* line = hud_.recovery_label(); line && scene_.is_room_guest()) {
        const Record notice = scene_.get_meta(KingSnapshot::NETWORK_NOTICE_META, Record(""));
        const std::string text = notice.is_string() ? notice.get<std::string>() : std::string();
        // showing_notice_ remembers that the text on the line came from here. When the notice
        // ends, the line is cleared once, on the first frame without it; later frames leave it
        // alone, so the host's recovery text is not wiped.
        if (!text.empty()) line->set_text(text);
        else if (showing_notice_) line->set_text("");
        showing_notice_ = !text.empty();
    }
}

// --- host answers ---

bool KingPresentation::menu_open() const { return scene_.menu_open(); }
double KingPresentation::countdown() const { return scene_.countdown(); }
MatchPhase KingPresentation::phase() const { return scene_.match_info().phase; }
bool KingPresentation::session_started() const { return scene_.session_started(); }

bool KingPresentation::crash_report_showing() const {
    // The crash report dialog answers the back request itself.
    return tree() && tree()->root()->find_child("CrashReportDialog", false) != nullptr;
}

bool KingPresentation::garage_name_field_focused() const {
    // Null before set_up() or when the garage has no name field, and the answer is then false.
    const LineEdit* field = flow_ ? flow_->garage().name_input : nullptr;
    // The field is on no page shown; a page that edits the name gives it the focus.
    return field && field->has_focus();
}

void KingPresentation::release_garage_name_field() {
    // The keyboard is hidden whether or not a name field exists, as the two steps are guarded
    // separately.
    if (tree()) tree()->service<Input>().hide_virtual_keyboard();
    if (LineEdit* field = flow_ ? flow_->garage().name_input : nullptr) field->release_focus();
}

void KingPresentation::end_program() {
    // A screen that keeps the system's back for itself (the truck garage) switches this off.
    if (tree() && tree()->service<Input>().quit_on_go_back) tree()->quit(0);
}
// Microseconds to seconds: 2500000 gives 2.5. The clock is monotonic, so a change of the system
// time cannot disturb intervals; only differences between two readings mean anything.
double KingPresentation::now() const { return static_cast<double>(clock::monotonic_usec()) / 1e6; }
void KingPresentation::set_menu_open(bool open) { scene_.set_menu_open(open); }
void KingPresentation::set_session_started(bool started) { scene_.set_session_started(started); }
void KingPresentation::freeze_participants(bool frozen) { scene_.freeze_participants(frozen); }
bool KingPresentation::match_complete() const { return scene_.match_info().is_complete(); }
Record KingPresentation::driver_profile() const { return scene_.active_profile(); }

ResultView KingPresentation::result_view() const {
    ResultView v;
    // A pointer to the round's live match state, so the view must not outlive the scene.
    v.match = &scene_.match_info();
    v.names = scene_.driver_names();
    // Limited to the shorter list, so an index below count is valid for both competitors and
    // scores.
    v.count = static_cast<int>(std::min(scene_.competitors().size(), scene_.match_info().scores.size()));
    return v;
}

Record KingPresentation::results_context() const {
    Record models = Record::array();
    // One model per car in competitor order, with any fraction cut off by the cast to int.
    for (RigidBody3D* body : scene_.competitors()) models.push_back(static_cast<int>(meta_number(*body, vehicle_metas::MODEL)));
    const Record room = room_round ? room_round() : Record::object();
    // Outside a room the record is empty and the local seat is 0.
    const int local_slot = room.is_object() ? room.value("slot", 0) : 0;
    return Record{{"local_slot", local_slot},
                  {"models", models},
                  {"track", scene_.circuit() ? scene_.circuit()->title : std::string()},
                  {"match_id", scene_.progression_match_id()},
                  {"global_test", records::get_bool(room, "global_test")},
                  {"pilots", pilot_roster ? pilot_roster() : Record::array()}};
}

Record KingPresentation::record_progression() { return record_round ? record_round() : Record::object(); }
bool KingPresentation::weekly_attempt() const { return scene_.weekly_challenge_active(); }

void KingPresentation::next_round() {
    // The next press has one taker, tried in order: the weekly challenge, then an open room, then
    // local_next, then the scene. An unset callback passes it on, and local_next returning false
    // does the same.
    if (scene_.weekly_challenge_active() && weekly_next) return weekly_next();
    if (session_active() && room_next) room_next();
    else if (!(local_next && local_next())) scene_.next_round();
}
void KingPresentation::quit_match() {
    // Either the room or the scene handles the quit, never both; an open room with no room_quit
    // set falls back to the scene.
    if (session_active() && room_quit) room_quit();
    else scene_.quit_match();
}

}  // namespace velkstra::game
