/*
 * Builds what a rendering match shows and keeps it in step with the round. Entering the tree runs
 * the build once: it dresses the bodies, creates the lights, camera, HUD, pause panel, recorder,
 * audio and effects, and connects them to the match's signals. From then on each frame updates the
 * effects and then the camera, while pause, focus and back events arrive through handlers that
 * route them to the room, the match or the HUD. The series, the clock and the room's pause hook
 * are read during the build, so setting them later does not fully take effect.
 */
#include "game/fugitif_view/fugitif_presentation.hpp"

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/math/mathf.hpp"
#include "engine/os/native_recorder.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/core/translation.hpp"
#include "game/camera/camera_clearance.hpp"
#include "game/diagnostics/round_recorder.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/fugitif_track.hpp"
#include "game/fugitif/truck_input.hpp"
#include "game/fugitif_view/fugitif_audio.hpp"
#include "game/fugitif_view/fugitif_hud.hpp"
#include "game/fugitif_view/fugitif_looks.hpp"
#include "game/fugitif_view/fugitif_round_views.hpp"
#include "game/fugitif_view/fugitif_texts.hpp"
#include "game/language/language.hpp"
#include "game/screens/pause_panel.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/world_view/world_paints.hpp"
#include "game/world_view/surface_effects.hpp"

namespace velkstra::game {
namespace {
constexpr unsigned WORLD_LAYER = 1;
}

// Only a reference is kept, so the match must outlive this node.
FugitifPresentation::FugitifPresentation(FugitifMatch& match) : Node3D("FugitifPresentation"), match_(match) { set_process(true); }
FugitifPresentation::~FugitifPresentation() = default;

Color FugitifPresentation::background(int track) {
    // Out-of-range courses take the nearest end of the table: -1 gives the first colour and 9 the
    // sixth.
    static const char* colours[6] = {"#8EB6CB", "#B3AC96", "#D8BD91", "#060B1C", "#B2D1DF", "#CFD8B7"};
    return Color::hex(colours[std::clamp(track, 0, 5)]);
}

DriveInput FugitifPresentation::second_keyboard() const {
    DriveInput c;
    Input* input = tree() ? tree()->find_service<Input>() : nullptr;
    if (!input) return c;
    c.gas = input->is_physical_key_pressed(Key::I);
    c.brake = input->is_physical_key_pressed(Key::K);
    // Left is positive: J alone gives 1, L alone gives -1, and both together cancel to 0.
    c.steer = (input->is_physical_key_pressed(Key::J) ? 1.0 : 0.0) - (input->is_physical_key_pressed(Key::L) ? 1.0 : 0.0);
    return c;
}

void FugitifPresentation::enter_tree() {
    // Entering the tree again must neither build a second set of children nor connect the input
    // signals twice.
    if (built_) return;
    build();
    if (Input* input = tree() ? tree()->find_service<Input>() : nullptr) {
        input->focus_changed.connect(this, [this](bool focused) {
            if (!focused) focus_lost();
        });
        // A system pause is handled as a loss of focus. Its end is ignored, so the round does not
        // resume by itself.
        input->pause_changed.connect(this, [this](bool paused) {
            if (paused) focus_lost();
        });
        input->back_requested.connect(this, [this] { back_requested(); });
    }
}

// The match leaves with its presentation: a recording stops with it.
void FugitifPresentation::exit_tree() {
    if (recorder) recorder->leave_match();
}

void FugitifPresentation::build() {
    built_ = true;
    // The match built its bodies collision-only; the view dresses them.
    fugitif_looks::dress(match_);
    auto* environment = emplace_child<WorldEnvironment>("FugitifEnvironment");
    Environment& env = *environment->environment;
    env.background_mode = BackgroundMode::Color;
    env.background_color = background(match_.track_id());
    env.ambient_light_color = Color::hex("#D7E6F3");
    env.ambient_light_energy = 0.65f;
    auto* sun = emplace_child<DirectionalLight3D>("FugitifSun");
    sun->set_rotation(Vector3(float(math::deg_to_rad(-55.0)), float(math::deg_to_rad(-28.0)), 0.0f));
    sun->light_energy = 1.25f;
    sun->shadow_enabled = true;
    // Runs after the default lighting is written, so the values it sets are not overwritten.
    if (match_.track_id() == 2) canyon_visuals::configure_lighting(env, *sun);
    camera = emplace_child<Camera3D>("FugitifCamera");
    camera->fov = FOV;
    camera->far = FAR;
    camera->make_current();

    // The fields are filled before the HUD is added, because adding it may bring it into the tree
    // at once. The tree then owns it and hud is a plain pointer.
    auto made_hud = std::make_unique<FugitifHud>();
    made_hud->scene = &match_;
    made_hud->series = series;
    made_hud->uses_pilot_file = uses_pilot_file;
    made_hud->clock = clock;
    hud = add(std::move(made_hud));

    auto* layer = emplace_child<CanvasLayer>("FugitifPauseLayer", 8);
    pause_panel = layer->add(std::make_unique<PausePanel>());
    pause_panel->set_key_help(PausePanel::KeyHelp::Fugitif);
    pause_panel->resume_requested.connect(this, [this] {
        // The room hook is tested when the button is pressed; with one, the request goes to the
        // room and the match's own pause is left alone.
        if (room_pause) room_pause(false);
        else request_pause(false);
    });
    pause_panel->quit_requested.connect(this, [this] {
        if (room_leave) room_leave();
        else match_.request_leave();
    });
    // Asks for the opposite of the pause now shown. The flag changes in show_personal_pause, not
    // here, so a second press before that call repeats the same request.
    if (room_pause && hud) hud->pause_hook = [this] { room_pause(!personal_pause); };
    match_.pause_changed.connect(this, [this](bool paused) { on_pause(paused); });

    // The round recorder, after the game UI. While it asks for the permission to film, a solo
    // round's countdown waits.
    recorded_ = std::make_unique<FugitifRecordedRound>(match_, pause_panel);
    recorder = add(std::make_unique<RoundRecorder>());
    recorder->setup(*recorded_, recorder_backend);
    // The match may call this after the presentation is gone, so the id is looked up first and the
    // members are read only if it still resolves; otherwise nothing holds the countdown.
    match_.set_countdown_hold([this, self = instance_id()] {
        return Object::from_id(self) && recorder && recorder->blocks_countdown();
    });
    match_.finished.connect(this, [this](const Record&) { recorder->finish_round(); });
    match_.leave_requested.connect(this, [this] { recorder->leave_match(); });

    audio = add(std::make_unique<FugitifAudio>(match_));

    effects_scene_ = std::make_unique<FugitifEffectsScene>(match_);
    auto made_effects = std::make_unique<DrawnSurfaceEffects>();
    made_effects->camera = camera;
    effects = add(std::move(made_effects));
    effects->configure(*effects_scene_);

    // When false, no input source is set here and the trucks keep whatever the match already has.
    if (player_drives) {
        // The HUD drives the local truck, defences included; a same-device duel's second truck
        // the second keyboard. A networked duel's other truck is its session's.
        if (hud) match_.set_input_source(match_.local_slot(), hud->make_input_source());
        // The local slot must not be 1, or the second keyboard would replace the HUD's source set
        // just above.
        if (match_.duel() && !match_.network() && match_.local_slot() != 1) {
            // The driver belongs to the match and may outlast this node; the handle then yields
            // null and the truck gets a neutral command.
            const Handle<FugitifPresentation> self(this);
            match_.set_input_source(1, std::make_unique<TruckDriver>([self] {
                const FugitifPresentation* shown = self.get();
                return shown ? shown->second_keyboard() : DriveInput{};
            }));
        }
    }
    // The match has built its round by now: the recorder starts following it.
    recorder->begin_round();
}

// Input is cleared on pause and on resume alike, so a pedal held across the change does not carry
// over.
void FugitifPresentation::on_pause(bool paused) {
    if (hud) hud->clear_input();
    if (recorder) recorder->pause_changed(paused);
    if (!pause_panel) return;
    if (paused) {
        // While the host waits for its gone guest, resuming would run the round without it.
        const bool waiting = match_.waiting_for_peer();
        pause_panel->open(!waiting, waiting ? fugitif_texts::opponent_reconnecting(translation::english()) : "");
    } else {
        pause_panel->close();
    }
}

// Touches only the HUD's input and the panel; the match's own pause state is not changed here.
void FugitifPresentation::show_personal_pause(bool value) {
    personal_pause = value;
    if (hud) hud->clear_input();
    if (!pause_panel) return;
    if (value) pause_panel->open(true, "");
    else pause_panel->close();
}

void FugitifPresentation::focus_lost() {
    // Comes before every early return, so held pads are released even when no pause follows.
    if (hud) hud->clear_input();
    // The system's permission dialog takes the focus: neither pause nor stop for it.
    if (recorder && recorder->requesting) return;
    if (room_pause) {
        // A round that has its result, or a pause already showing, sends the room no request.
        if (match_.result().empty() && !personal_pause) room_pause(true);
        return;
    }
    // The same guard for the match's own pause. The recorder is stopped afterwards whether or not
    // a pause was needed.
    if (match_.result().empty() && !match_.paused()) request_pause(true);
    if (recorder) recorder->stop_now();
}

void FugitifPresentation::request_pause(bool value) {
    match_.request_pause(value);
}

void FugitifPresentation::back_requested() {
    // While the language picker is open, the back press must not also toggle the pause behind it.
    if (Language::picker_open(tree())) return;
    if (hud) hud->toggle_pause();
}

Vector3 FugitifPresentation::camera_target(int slot) const {
    // An unknown slot or a rig lacking either body yields the origin; update_camera checks both
    // beforehand, so it does not steer towards that point.
    if (slot < 0 || slot >= match_.rig_count()) return Vector3();
    const TruckRig& rig = *match_.rigs()[static_cast<std::size_t>(slot)];
    if (!rig.tractor || !rig.trailer) return Vector3();
    const Vector3 a = rig.tractor->global_position(), b = rig.trailer->global_position();
    // The aim point lies 58% of the way from tractor to trailer, raised by 1.2. With the tractor
    // at the origin and the trailer at z 10, it is (0, 1.2, 5.8).
    const Vector3 centre = a + (b - a) * 0.58f + Vector3(0, 1.2f, 0);
    Vector3 behind = rig.tractor->global_transform().basis.z();
    // Dropping the height keeps the camera from rising or sinking as the tractor pitches. If the
    // tractor points almost straight up or down, nearly nothing is left to normalise, so a fixed
    // direction is used.
    behind.y = 0;
    behind = behind.length() > 1e-4f ? behind.normalized() : Vector3(0, 0, 1);
    // Continuing the example, with the tractor's z axis along world z, the wanted position is (0,
    // 13.2, 23.8).
    Vector3 wanted = centre + behind * 18.0f + Vector3(0, 12.0f, 0);
    if (PhysicsWorld* world = match_.physics()) {
        const RayResult hit = world->intersect_ray(centre, wanted, WORLD_LAYER);
        // Stops 0.7 off the surface along its normal, so the camera does not sit in the wall.
        if (hit.hit) wanted = hit.position + hit.normal * 0.7f;
    }
    return wanted;
}

void FugitifPresentation::update_camera(double delta) {
    if (!camera || match_.rigs().empty()) return;
    // The rig list is known not to be empty here, so the upper bound is at least 0 and the clamp
    // is valid.
    const int slot = std::clamp(match_.local_slot(), 0, match_.rig_count() - 1);
    const TruckRig& rig = *match_.rigs()[static_cast<std::size_t>(slot)];
    if (!rig.tractor || !rig.trailer) return;
    const Vector3 a = rig.tractor->global_position(), b = rig.trailer->global_position();
    // The same aim point as in camera_target; change both together, or the camera will look at one
    // point and follow another.
    const Vector3 centre = a + (b - a) * 0.58f + Vector3(0, 1.2f, 0);
    const Vector3 wanted = camera_target(slot);
    Vector3 at = camera->global_position();
    // A camera within 1 unit of the origin counts as not yet placed and jumps to its target.
    // Otherwise it closes a share of the gap that depends on elapsed time, not frame count: about
    // 8% at 1/60 s.
    if (at.length() <= 1.0f) at = wanted;
    else at = at + (wanted - at) * float(1.0 - std::exp(-5.0 * delta));
    // Applied to the smoothed position, because the ray in camera_target checks only the wanted
    // one and the point in between may be blocked.
    if (match_.track_id() == 1 && match_.circuit() && match_.circuit()->quarry_scenery_update)
        if (PhysicsWorld* world = match_.physics()) at = camera_clearance::clip(*world, a + Vector3(0, 1.5f, 0), at, {}, 0.5f);
    camera->set_global_position(at);
    camera->look_at(centre, Vector3::up());
}

void FugitifPresentation::update_effects(double delta) {
    if (!effects || !effects_scene_) return;
    if (!match_.result().empty() || match_.phase() == MatchPhase::Finished) {
        // Emission is stopped once. The flag is not cleared again, so this presentation's effects
        // stay stopped.
        if (!effects_stopped_) effects->stop_emitting();
        effects_stopped_ = true;
        return;
    }
    const bool held = match_.paused() || match_.waiting() || match_.countdown() > 0.0;
    // The pause state is passed on before the early return and only when it changes, so the
    // effects freeze during a hold and resume on the first frame after it.
    if (effects->paused() != held) effects->set_paused(held);
    if (held) return;
    // Pedal states are not replicated: a peer's stale ones must not lay marks.
    if (!match_.authority())
        for (RigidBody3D* body : effects_scene_->competitors())
            if (auto* car = dynamic_cast<VehicleBody*>(body)) car->play.pedals.reset();
    effects->step(*effects_scene_, delta);
}

void FugitifPresentation::process(double delta) {
    update_effects(delta);
    update_camera(delta);
}

}  // namespace velkstra::game
