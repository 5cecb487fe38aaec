/*
 * Dresses a match for the screen by listening to its signals: the world gets its looks once, each
 * round gets new car models and surface effects, and each step moves wheels and particles.
 * `enter_tree` repeats the first two jobs for a match that was already running. `world_dressed_`
 * and `effects_` record what has been done, so the handlers can run in either situation. The
 * camera is made in the constructor because the effects need it in every round.
 */
#include "game/coliseum_view/arena_dress.hpp"

#include <memory>
#include <string>

#include "engine/render/camera_3d.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum_view/arena_looks.hpp"
#include "game/car_view/pilot_dress.hpp"
#include "game/world_view/mesh_kit.hpp"
#include "game/world_view/surface_effects.hpp"

namespace velkstra::game {

ArenaDress::ArenaDress(ArenaMatch& match) : Node(NAME), match_(match) {
    match_.world_built.connect(this, [this] { dress_world(); });
    match_.surface_changed.connect(this, [this] {
        // Before the world is dressed there is no floor visual to update, so an early change is
        // skipped.
        if (world_dressed_) arena_looks::update_surface(match_.world(), floor_visual_);
    });
    match_.round_started.connect(this, [this] { dress_round(); });
    match_.stepped.connect(this, [this](double dt) { after_step(dt); });
    match_.finished.connect(this, [this](int) {
        // The effects node stays after the finish; the next round retires it.
        if (effects_) effects_->stop_emitting();
    });
    auto camera = std::make_unique<Camera3D>("ArenaCamera");
    camera->fov = 62.0f;
    camera->far = 350.0f;
    // `looking_at` takes a direction, so the camera's own position is subtracted from the target
    // (0, 4, 0).
    camera->set_transform(Transform3D(Basis::looking_at((Vector3(0, 4, 0) - Vector3(86, 91, 102)).normalized()), Vector3(86, 91, 102)));
    camera_ = match_.add(std::move(camera));
}

// The lookup works by name, so it depends on the constructor giving the node the same NAME.
ArenaDress* ArenaDress::of(const ArenaMatch& match) { return match.find_child_as<ArenaDress>(NAME, false); }

void ArenaDress::enter_tree() {
    set_process(true);
    dress_world();
    // A dress added to a round already under way: that round's cars and effects now.
    if (!effects_ && !match_.cars().empty()) dress_round();
}

void ArenaDress::dress_world() {
    // While the arena or its ground is missing this returns without setting the flag, so a later
    // call can still do the work.
    if (world_dressed_ || !match_.arena() || !match_.world().ground) return;
    world_dressed_ = true;
    floor_visual_ = arena_looks::build(match_.world());
}

void ArenaDress::dress_round() {
    // The previous round's effects are handed back before new ones are added; otherwise two sets
    // would run together.
    if (effects_) match_.retire(effects_);
    effects_ = nullptr;
    MeshKit kit;
    for (std::size_t i = 0; i < match_.cars().size(); ++i) {
        VehicleBody& body = *match_.cars()[i];
        const VehicleDrive& drive = *match_.drives[i];
        // The paint, roster and model lists may be shorter than the car list; such cars get white,
        // an empty card and model 0.
        const std::string paint = i < match_.paints().size() ? match_.paints()[i] : std::string("#FFFFFF");
        const Record card = i < match_.pilot_roster().size() ? match_.pilot_roster()[i] : Record::object();
        const int model = i < match_.models_used().size() ? match_.models_used()[i] : 0;
        // The car's own model in its pilot's looks; the pivots it brings are the ones the wheels turn.
        VehicleParts parts = pilot_dress::build(body, VehicleParts{drive.wheels, drive.fronts}, model, Color::hex(paint), card);
        if (!parts.wheels.empty()) {
            // The wheel pivots pass to the match here, and `parts` must not be used afterwards.
            match_.fit_wheels(static_cast<int>(i), std::move(parts));
        } else {
            // A damaged model file: a box in the car's paint keeps the car visible.
            const double hw = vehicle_metas::real(body.meta(), vehicle_metas::HALF_WIDTH, 1.0);
            const double hl = vehicle_metas::real(body.meta(), vehicle_metas::HALF_LENGTH, 1.7);
            const double roof = vehicle_metas::real(body.meta(), vehicle_metas::ROOF_HEIGHT, 1.0);
            auto* box = body.add(std::make_unique<MeshInstance3D>(
                "StandInLook", std::make_shared<BoxMesh>(Vector3(float(2 * hw), float(roof + 0.2), float(2 * hl)))));
            box->material_override = kit.mat(Color::hex(paint));
            // The box reaches from 0.2 below the body's origin up to the roof: a roof at 1.0 gives
            // a height of 1.2 centred at 0.4.
            box->set_position(Vector3(0, float((roof - 0.2) / 2), 0));
        }
    }
    // Configured once in the tree: the effects build their resources on entering it.
    effects_ = match_.add(std::make_unique<DrawnSurfaceEffects>("SurfaceEffects"));
    effects_->camera = camera_;
    effects_->configure(match_, true);
}

void ArenaDress::after_step(double dt) {
    const auto& cars = match_.cars();
    const auto& removed = match_.removed();
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (!removed[i]) match_.animate_car(static_cast<int>(i));
    if (!effects_) return;
    effects_->step(match_, dt);
    // Sprays of removed cars are switched off after the effects have stepped, so that whatever the
    // step did, they end up off.
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (removed[i])
            if (CPUParticles3D* spray = effects_->spray_of(cars[i]->instance_id())) spray->set_emitting(false);
}

void ArenaDress::process(double) {
    // The effects freeze with the match only when it has no weekly ticket; with one they keep
    // running through a pause.
    if (effects_) effects_->set_paused(match_.paused() && match_.weekly_ticket().is_null());
}

}  // namespace velkstra::game
