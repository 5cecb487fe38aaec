/*
 * Draws what the cars' wheels do to the ground: spray, landing and takeoff bursts, and tyre marks.
 * enter_tree() builds the shared meshes, textures and mark buffer, and configure() then gives each
 * competitor its two emitters; before the build, the public actions return without effect. step()
 * gathers time up to a sampling interval, casts four wheel rays per car, feeds the contacts to the
 * car's history and turns the resulting state into emitter settings and mark strips. Per-car state
 * is keyed by instance id, and the last mark anchors by id and wheel side, so both must be dropped
 * when a car jumps or leaves.
 */
#include "game/world_view/surface_effects.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_query.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "engine/render/texture.hpp"
#include "game/vehicles/game_scene.hpp"
#include "game/tracks/circuit.hpp"
#include "game/vehicles/contact_impact.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game {

namespace {

// Unknown and empty materials fall through to white. Only earth has a separate, lighter tone for
// compact mode.
Color spray_color(const std::string& m, bool compact) {
    if (m == "earth") return Color::hex(compact ? "#D1A16E" : "#A66B35");
    if (m == "sand") return Color::hex("#BC813C");
    if (m == "snow") return Color::hex("#E9F8FF");
    if (m == "ice") return Color(1, 1, 1);
    if (m == "gravel") return Color::hex("#A4A398");
    if (m == "regolith") return Color::hex("#9AA5B8");
    return Color(1, 1, 1);
}

Color mark_color(const std::string& m) {
    if (m == "earth") return Color::hex("#58402D");
    if (m == "sand") return Color::hex("#856235");
    if (m == "snow") return Color::hex("#537B92");
    if (m == "ice") return Color::hex("#46849B");
    if (m == "gravel") return Color::hex("#68675E");
    if (m == "regolith") return Color::hex("#59616E");
    return Color(0.3f, 0.3f, 0.3f);
}

// A missing key, a value that is not a number and a non-finite number all give the fallback, so
// callers can clamp the result without meeting NaN.
double meta_number(const Node& n, const char* key, double fallback) {
    if (!n.has_meta(key)) return fallback;
    const Record& r = n.get_meta(key);
    if (!r.is_number()) return fallback;
    const double v = r.get<double>();
    return std::isfinite(v) ? v : fallback;
}

// How often the car was reset; 0 for a body that is no car.
long long reset_epoch_of(const Node& body) {
    const auto* car = dynamic_cast<const VehicleBody*>(&body);
    return car ? car->play.resets : 0;
}

// The base colour is white and vertex colour acts as albedo, so one material can serve every
// ground colour that tint() puts in an emitter's ramp.
std::shared_ptr<StandardMaterial3D> particle_paint(TextureRef texture) {
    auto m = std::make_shared<StandardMaterial3D>(Color(1, 1, 1));
    m->unshaded = true;
    m->transparency = Transparency::Alpha;
    m->vertex_color_use_as_albedo = true;
    m->billboard = BillboardMode::Enabled;
    m->albedo_texture = std::move(texture);
    return m;
}

TextureRef puff_texture() {
    Image img(32, 32, Color(1, 1, 1, 0));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double r = std::hypot(x + 0.5 - 16, y + 0.5 - 16) / 16;
            // Alpha falls slowly from 0.96 to 0.84 over the inner 35% of the radius, then linearly
            // to 0 at the rim; at r = 0.675 it is 0.42. The image corners lie beyond r = 1 and
            // stay clear.
            double a = r < 0.35 ? lerp(0.96, 0.84, r / 0.35) : (r < 1 ? lerp(0.84, 0.0, (r - 0.35) / 0.65) : 0.0);
            img.set_pixel(x, y, Color(1, 1, 1, static_cast<float>(a)));
        }
    return std::make_shared<Texture2D>(std::move(img));
}

TextureRef crystal_texture() {
    static constexpr double FLECKS[8][4] = {{0.13, 0.55, 0.052, 0.68}, {0.27, 0.25, 0.044, 0.86}, {0.45, 0.66, 0.067, 0.9},
                                            {0.62, 0.36, 0.049, 0.77}, {0.8, 0.56, 0.054, 0.64},  {0.33, 0.85, 0.037, 0.52},
                                            {0.83, 0.19, 0.038, 0.48}, {0.54, 0.1, 0.03, 0.46}};
    Image img(48, 48, Color(0.9f, 0.97f, 1.0f, 0));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const double u = (x + 0.5) / 48, v = (y + 0.5) / 48;
            double best = 0;
            // Each row holds a fleck's centre in u and v, its radius and its peak alpha.
            // Overlapping flecks take the larger alpha instead of adding up, so the first fleck's
            // centre stays at 0.68 unless another is brighter there.
            for (const auto& f : FLECKS) {
                const double d = std::hypot(u - f[0], v - f[1]) / f[2];
                const double core = 1 - smoothstep(0.18, 0.78, d), halo = 1 - smoothstep(0.55, 1.45, d);
                best = std::max(best, std::clamp((0.82 * core + 0.18 * halo) * f[3], 0.0, 1.0));
            }
            img.set_pixel(x, y, Color(0.9f, 0.97f, 1.0f, best > 0.01 ? static_cast<float>(best) : 0.0f));
        }
    return std::make_shared<Texture2D>(std::move(img));
}

TextureRef mark_texture() {
    Image img(16, 32, Color(1, 1, 1, 0));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            // The sine fades the mark toward both long edges, and the min term fades four rows at
            // each end: row 0 has factor 0.25, row 3 has 1. The peak alpha is about 0.7.
            const double a = std::sin(3.14159265358979 * (x + 0.5) / 16) * std::min(1.0, std::min(y + 1.0, 32.0 - y) / 4) * 0.7;
            img.set_pixel(x, y, Color(1, 1, 1, static_cast<float>(a)));
        }
    return std::make_shared<Texture2D>(std::move(img));
}

// Blend toward a target by a fraction of the gap.
double toward(double from, double to, double f) { return from + (to - from) * f; }

}  // namespace

DrawnSurfaceEffects::DrawnSurfaceEffects(std::string name) : SurfaceEffects(std::move(name)) {
    // Car bodies carry their impact cue; other bodies show no sparks.
    impact_cues = [](const RigidBody3D& body) -> std::optional<ImpactCue> {
        const auto* car = dynamic_cast<const VehicleBody*>(&body);
        if (car == nullptr) return std::nullopt;
        const ContactImpact& c = car->impact_state;
        return ImpactCue{c.serial, c.remaining, c.point, c.power};
    };
}

// Entering the tree again keeps the resources and child nodes built the first time.
void DrawnSurfaceEffects::enter_tree() {
    if (!built_) build_resources();
}

void DrawnSurfaceEffects::build_resources() {
    built_ = true;
    auto strip = std::make_shared<Mesh>();
    SurfaceArrays a;
    // The strip is 0.27 wide and exactly 1 long in z, so the z column of an instance's basis sets
    // the drawn length directly; draw_track() depends on this.
    a.vertices = {{-0.135f, 0, -0.5f}, {0.135f, 0, -0.5f}, {0.135f, 0, 0.5f}, {-0.135f, 0, 0.5f}};
    a.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    a.normals.assign(4, Vector3::up());
    a.indices = {0, 2, 1, 0, 3, 2};
    strip->add_surface_from_arrays(PrimitiveType::Triangles, std::move(a));
    auto mark_paint = std::make_shared<StandardMaterial3D>(Color(1, 1, 1));
    mark_paint->vertex_color_use_as_albedo = true;
    mark_paint->roughness = 1.0f;
    mark_paint->transparency = Transparency::Alpha;
    mark_paint->cull_mode = CullMode::Disabled;
    mark_paint->albedo_texture = mark_texture();
    auto marks = std::make_shared<MultiMesh>();
    marks->mesh = strip;
    marks->use_colors = true;
    // Storage for MAX_MARKS instances is set up once. Later only the visible count grows, so
    // laying a mark does not resize the buffer.
    marks->set_instance_count(MAX_MARKS);
    marks->visible_instance_count = 0;
    mark_node_ = emplace_child<MultiMeshInstance3D>("TyreMarks");
    mark_node_->multimesh = marks;
    mark_node_->material_override = mark_paint;
    mark_node_->cast_shadow = ShadowCasting::Off;
    // Mark transforms are written in world space, so this node must not take on its parent's
    // transform.
    mark_node_->set_top_level(true);

    puff_ = std::make_shared<QuadMesh>(Vector2(1, 1));
    // The paint belongs to the mesh, so when tint() swaps an emitter between puff_ and crystal_
    // the texture changes with it.
    puff_->surface_set_material(0, particle_paint(puff_texture()));
    crystal_ = std::make_shared<QuadMesh>(Vector2(0.42f, 0.64f));
    crystal_->surface_set_material(0, particle_paint(crystal_texture()));
    impacts_ = emplace_child<ImpactFeedback>();
}

const MultiMesh* DrawnSurfaceEffects::marks() const { return mark_node_ ? mark_node_->multimesh.get() : nullptr; }

CPUParticles3D* DrawnSurfaceEffects::spray_of(ObjectId car) const {
    auto it = cars_.find(car.value);
    return it == cars_.end() ? nullptr : it->second.spray;
}
CPUParticles3D* DrawnSurfaceEffects::burst_of(ObjectId car) const {
    auto it = cars_.find(car.value);
    return it == cars_.end() ? nullptr : it->second.burst;
}
// The pointer leads into the car's entry in cars_, so it must not be kept across configure(),
// which clears the map.
const surface_feedback::History* DrawnSurfaceEffects::history_of(ObjectId car) const {
    auto it = cars_.find(car.value);
    return it == cars_.end() ? nullptr : &it->second.history;
}

// Reads compact_, paused_ and puff_, so these must be set before the call. Emitters start switched
// off: the spray is turned on by step(), the burst is fired by restart().
CPUParticles3D* DrawnSurfaceEffects::make_emitter(int amount, bool burst) {
    auto* e = emplace_child<CPUParticles3D>(burst ? "SurfaceBurst" : "SurfaceSpray");
    e->set_top_level(true);
    e->set_amount(amount);
    e->lifetime = compact_ ? 0.85f : (burst ? 1.0f : 1.3f);
    e->one_shot = burst;
    e->explosiveness = burst ? 0.95f : 0.0f;
    e->direction = Vector3(0, 0.35f, 1).normalized();
    e->spread = burst ? 75.0f : 35.0f;
    e->initial_velocity_min = 0.4f;
    e->initial_velocity_max = 2.4f;
    e->scale_amount_min = 0.35f;
    e->scale_amount_max = 1.0f;
    e->scale_amount_curve = Curve{{0.0f, 0.42f}, {0.3f, 0.85f}, {1.0f, 1.0f}};
    e->emission_box_extents = Vector3(0.8f, 0.04f, 0.1f);
    e->mesh = puff_;
    e->cast_shadow = ShadowCasting::Off;
    e->speed_scale = paused_ ? 0.0f : 1.0f;
    e->set_emitting(false);
    return e;
}

void DrawnSurfaceEffects::tint(CPUParticles3D* e, std::string& tinted, const std::string& material, bool burst) {
    // step() eases spread, lifetime and scale from their current values. Without this early return
    // the defaults below would overwrite them at each sample, and the easing would make no
    // headway.
    if (tinted == material) return;
    tinted = material;
    const Color c = spray_color(material, compact_);
    // A particle starts faint, peaks at 8% of its life and fades to nothing at the end, so it
    // neither pops in nor out.
    e->color_ramp = Gradient{{0.0f, c.with_alpha(0.18f)}, {0.08f, c.with_alpha(compact_ ? 0.9f : 0.98f)},
                             {0.55f, c.with_alpha(0.65f)}, {1.0f, c.with_alpha(0.0f)}};
    if (material == "ice") {
        e->mesh = crystal_;
        // Ice crystals fall, whereas the puffs of other materials drift slightly upward.
        e->gravity = Vector3(0, -4.6f, 0);
        e->lifetime = compact_ ? 0.52f : 0.7f;
        // The lower minimum leaves room for the ice cap of 0.39 on the maximum in step(); the
        // compact puff minimum of 0.5 would lie above it.
        e->scale_amount_min = 0.12f;
        e->angular_velocity_min = -95.0f;
        e->angular_velocity_max = 95.0f;
        e->spread = burst ? 55.0f : 46.0f;
    } else {
        e->mesh = puff_;
        e->gravity = Vector3(0, 0.35f, 0);
        e->lifetime = compact_ ? 0.85f : (burst ? 1.0f : 1.3f);
        e->scale_amount_min = compact_ ? 0.5f : 0.35f;
        e->angular_velocity_min = -25.0f;
        e->angular_velocity_max = 25.0f;
        e->spread = burst ? 75.0f : 35.0f;
    }
    e->angle_min = 0.0f;
    e->angle_max = 360.0f;
}

void DrawnSurfaceEffects::configure(const GameScene& scene, bool compact) {
    if (!built_) return;
    // Must come before make_emitter(), which picks lifetimes by this flag.
    compact_ = compact;
    for (auto& [id, car] : cars_) {
        remove_child(car.spray);
        remove_child(car.burst);
    }
    cars_.clear();
    const std::vector<RigidBody3D*> bodies = scene.competitors();
    const int budget = compact ? COMPACT_BUDGET : PARTICLE_BUDGET;
    // The budget is shared among the cars, with a ceiling per car; the inner max avoids dividing
    // by zero when there are no competitors. A total of 40 splits into 13 burst and 27 spray
    // particles, a compact 28 into 9 and 19. The minimums below can lift a very small share: a
    // total of 2 becomes 3 + 1.
    const int total = std::min(compact ? 28 : 40, budget / std::max<int>(1, static_cast<int>(bodies.size())));
    const int burst_amount = std::max(3, total / 3);
    const int spray_amount = std::max(1, total - burst_amount);
    for (RigidBody3D* body : bodies) {
        if (body == nullptr) continue;
        Car car;
        car.spray = make_emitter(spray_amount, false);
        car.burst = make_emitter(burst_amount, true);
        // Storing the present count keeps earlier resets from being taken for a new one at the
        // first step.
        car.reset_epoch = reset_epoch_of(*body);
        cars_[body->instance_id().value] = std::move(car);
    }
    // New cars start with empty histories, and the ring of marks and both timers start over with
    // them.
    clear_marks();
}

std::vector<DrawnSurfaceEffects::Sample> DrawnSurfaceEffects::sample_contacts(const GameScene& scene, RigidBody3D& car,
                                                                    const std::vector<ObjectId>& excluded) const {
    std::vector<Sample> out;
    PhysicsWorld* world = scene.physics();
    if (world == nullptr) return out;
    // Keys another subsystem wrote: kept to sizes a car can have.
    const double axle = std::clamp(meta_number(car, "fx_axle", 0.85 * meta_number(car, "axle", 0.87)), 0.0, 4.0);
    // Used as a distance either way from the car's origin, so the default puts rays at z = -1.05
    // and 1.05. The fx_ key wins over the plain one, and the constant serves when neither is
    // usable.
    const double base = std::clamp(meta_number(car, "fx_wheelbase", meta_number(car, "wheelbase", 1.05)), 0.0, 6.0);
    const double origin = std::clamp(meta_number(car, "fx_ray_origin", 0.12), -2.0, 3.0);
    const double length = std::clamp(meta_number(car, "fx_ray_length", 0.72), 0.05, 5.0);
    const Transform3D t = car.global_transform();
    const Circuit* circuit = scene.circuit();
    for (double z : {-base, base}) {
        for (int side : {-1, 1}) {
            RayQuery q;
            q.from = t.xform(v3(side * axle, origin, z));
            // The start point turns with the car, but the ray runs straight down in world space.
            // With the defaults an upright car is probed from 0.12 above its origin to 0.6 below
            // it.
            q.to = q.from - v3(0, length, 0);
            q.collision_mask = 1;
            // Leaves out all competitors, so a ray that starts inside a car body reaches the
            // ground beneath it.
            q.exclude = excluded;
            const RayResult hit = world->intersect_ray(q);
            // Only the scene's ground counts, and only where it is less than about 57° steep;
            // walls, props and empty air give no sample.
            if (!hit || hit.collider.get() != scene.ground() || hit.normal.y < 0.55f) continue;
            Sample s;
            s.position = hit.position;
            s.normal = hit.normal;
            // Positive z is the back of the car; step() takes -z as forward.
            s.rear = z > 0;
            s.side = side;
            // The material can be empty. Such a sample still counts as ground contact but not as
            // loose ground.
            s.material = surface_feedback::material_at(scene.track_id(), circuit ? circuit->surface_at(hit.position)
                                                                                   : scene.surface_at(hit.position));
            out.push_back(std::move(s));
        }
    }
    return out;
}

// Stops spray for a car that is far away, hidden, tipped over or gone. A burst already in the air
// is left to finish, and dropping the anchors keeps the next mark from bridging the gap.
void DrawnSurfaceEffects::quiet(ObjectId id, Car& car) {
    car.spray->set_emitting(false);
    car.history.reset();
    erase_tracks(id);
}

void DrawnSurfaceEffects::erase_tracks(ObjectId car) {
    last_marks_.erase({car.value, -1});
    last_marks_.erase({car.value, 1});
}

void DrawnSurfaceEffects::step(const GameScene& scene, double delta, const MotionSource& motion_of) {
    using namespace surface_feedback;
    // Written as !(delta > 0) so that NaN is refused along with zero and negative steps; isfinite
    // catches infinity.
    if (!built_ || paused_ || !(delta > 0) || !std::isfinite(delta)) return;
    const std::vector<RigidBody3D*> bodies = scene.competitors();
    // Impact feedback runs with each call's own delta, ahead of the sampling throttle.
    impacts_->step(bodies, delta, impact_cues);
    sample_timer_ += delta;
    if (sample_timer_ < SAMPLE_INTERVAL - 1e-9) return;
    // The whole gathered time is passed on, so the easing below depends on elapsed time and not on
    // the frame rate. The small tolerance above absorbs rounding in the sum.
    const double dt = sample_timer_;
    sample_timer_ = 0;
    mark_timer_ += dt;
    // Marks can be laid only on a sampling tick: if samples came every 0.05 s, every second one
    // would lay marks, 0.10 s apart.
    const bool lay_marks = mark_timer_ >= 0.09 - 1e-9;
    if (lay_marks) mark_timer_ = 0;

    std::vector<ObjectId> excluded;
    for (RigidBody3D* b : bodies)
        if (b) excluded.push_back(b->instance_id());
    Camera3D* cam = camera.get();
    std::vector<std::uint64_t> stepped;

    for (RigidBody3D* body : bodies) {
        if (body == nullptr) continue;
        auto found = cars_.find(body->instance_id().value);
        // A body that joined after the last configure() has no emitters and is passed over.
        if (found == cars_.end()) continue;
        const ObjectId id = body->instance_id();
        Car& car = found->second;
        const BodyMotion motion = motion_of ? motion_of(*body) : BodyMotion{body->linear_velocity(), body->angular_velocity()};
        stepped.push_back(id.value);
        const Transform3D t = body->global_transform();
        // An up axis below 0.7 means a tilt of more than about 46°, where the wheel rays no longer
        // tell where the tyres are.
        if (!body->is_visible_in_tree() || t.basis.y().normalized().y < 0.7f) {
            quiet(id, car);
            continue;
        }
        // With no camera the distance is 0, so effects run at full strength.
        const double distance = cam ? cam->global_position().distance_to(t.origin) : 0.0;
        if (distance > 85.0) {
            quiet(id, car);
            continue;
        }
        const std::vector<Sample> samples = sample_contacts(scene, *body, excluded);
        // Holds pointers into samples, which must therefore stay unchanged for the rest of this
        // pass.
        std::vector<const Sample*> loose;
        for (const Sample& s : samples)
            if (!s.material.empty()) loose.push_back(&s);
        // Done at each sample, not just on mark ticks. Otherwise a wheel that left loose ground
        // and returned between two ticks would get a strip across the part it skipped.
        for (int side : {-1, 1}) {
            const bool has = std::any_of(loose.begin(), loose.end(), [&](const Sample* s) { return s->rear && s->side == side; });
            if (!has) last_marks_.erase({id.value, side});
        }
        // The first loose sample decides, in ray order: front before rear, side -1 before side 1.
        std::string kind = loose.empty() ? "" : loose.front()->material;
        double snow_share = -1.0;
        if (scene.track_id() == Circuit::GLACIER && !loose.empty()) {
            int snow = 0;
            for (const Sample* s : loose) snow += s->material == "snow";
            snow_share = static_cast<double>(snow) / loose.size();
            // The band between 0.45 and 0.55 stops flicker on mixed ground. Three snow wheels of
            // four (0.75) give snow and one of four gives ice, while two of four (0.5) keep the
            // previous snow or ice.
            if (snow_share > 0.55) kind = "snow";
            else if (snow_share < 0.45) kind = "ice";
            else if (car.history.previous_material == "snow" || car.history.previous_material == "ice")
                kind = car.history.previous_material;
        }
        bool recovered = false;
        const long long epoch = reset_epoch_of(*body);
        // A reset moves the car without driving it, so the old history would read the jump as
        // motion. The check comes after the quiet cases, so a reset during one of them is noticed
        // once the car is drawn again.
        if (epoch != car.reset_epoch) {
            car.reset_epoch = epoch;
            car.history.reset();
            car.has_contact = false;
            recovered = true;
        }
        Input input;
        if (const auto* driven = dynamic_cast<const VehicleBody*>(body); driven && driven->play.pedals) {
            input.gas = driven->play.pedals->gas;
            input.brake = driven->play.pedals->brake;
        }
        // Contact means any ground sample, loose or not; kind is empty when the wheels touch only
        // firm ground.
        Motion state = car.history.update(t.origin, motion.linear, t.basis, !samples.empty(), kind, input, dt);
        state.reset = state.reset || recovered;
        History& h = car.history;
        if (snow_share >= 0) {
            // The first value is taken as it is, so the mix does not fade in from 0. Later ones
            // close part of the gap: with dt = 0.05, 30% of it.
            if (!h.visual_seeded || state.reset) h.visual_snow_mix = snow_share;
            else h.visual_snow_mix = toward(h.visual_snow_mix, snow_share, std::clamp(6 * dt, 0.0, 1.0));
            h.visual_seeded = true;
        } else {
            h.visual_snow_mix = 0;
            h.visual_seeded = false;
        }
        if (state.reset) {
            erase_tracks(id);
            // restart() also sets an emitter going, as the burst below relies on, so emission has
            // to be switched off after it.
            car.spray->restart();
            car.spray->set_emitting(false);
            car.burst->restart();
            car.burst->set_emitting(false);
        }
        Vector3 point = t.origin, normal = Vector3::up();
        if (!loose.empty()) {
            Vector3 sum, nsum;
            for (const Sample* s : loose) sum += s->position, nsum += s->normal;
            point = sum / static_cast<float>(loose.size());
            // With no loose contact, the last known contact stands in. A takeoff burst thus
            // appears where the wheels left the ground, not at the car's origin.
            normal = nsum.normalized();
        } else if (car.has_contact) {
            point = car.contact_point;
            normal = car.contact_normal;
        }
        // Full strength up to 25 m, a quarter at 85 m; halfway, at 55 m, it is 0.625.
        const double close = lerp(1.0, 0.25, smoothstep(25, 85, distance));
        const double yaw_rate = motion.angular.dot(normal);
        const Profile spray = spray_profile(kind, state, yaw_rate, scene.track_id() == Circuit::GLACIER ? h.visual_snow_mix : -1.0);
        h.visual_amount = toward(h.visual_amount, spray.amount, std::clamp(8 * dt, 0.0, 1.0));
        h.visual_side = toward(h.visual_side, spray.side, std::clamp(7 * dt, 0.0, 1.0));
        h.visual_corner = toward(h.visual_corner, spray.corner, std::clamp(7 * dt, 0.0, 1.0));

        if (h.visual_amount > 0.025 && !loose.empty()) {
            CPUParticles3D* e = car.spray;
            tint(e, car.spray_tint, kind, false);
            Vector3 at = point;
            double weight = 0;
            Vector3 weighted;
            for (const Sample* s : loose) {
                if (!s->rear) continue;
                // Moves the spray toward the working rear wheel. With side and corner both at 1
                // the weights are 1.78 and 0.22, which puts the point 78% of the way from the
                // middle to that wheel. The floor of 0.2 keeps the weight sum positive.
                const double w = std::max(0.2, 1 + s->side * h.visual_side * 0.78 * h.visual_corner);
                weighted += s->position * static_cast<float>(w);
                weight += w;
            }
            if (weight > 0) at = weighted / static_cast<float>(weight);
            e->set_transform(Transform3D(Basis(), at + normal * 0.15f));
            auto flatten = [&](Vector3 v) { return (v - normal * v.dot(normal)).normalized(); };
            Vector3 trail = flatten(t.basis.z());
            // Spray leaves behind the car; when it rolls backward faster than 0.8 the trail flips
            // to the front.
            if (motion.linear.dot(-t.basis.z().normalized()) < -0.8f) trail = -trail;
            const Vector3 right = flatten(t.basis.x());
            e->direction = (trail + right * static_cast<float>(h.visual_side * (0.15 + 0.9 * h.visual_corner)) +
                            normal * static_cast<float>(spray.lift))
                               .normalized();
            e->spread = static_cast<float>(toward(e->spread, spray.spread, std::clamp(7 * dt, 0.0, 1.0)));
            double life = spray.lifetime;
            if (compact_) life = std::min(life, 0.85);
            if (kind == "ice") life = std::min(life, compact_ ? 0.52 : 0.7);
            e->lifetime = static_cast<float>(toward(e->lifetime, life, std::clamp(5 * dt, 0.0, 1.0)));
            e->initial_velocity_min = static_cast<float>(spray.min_velocity);
            e->initial_velocity_max = static_cast<float>(spray.max_velocity);
            double wanted = spray.scale;
            if (kind == "ice") {
                // Cuts the present maximum at once. Easing down from a larger puff size would show
                // oversized crystals for a while.
                e->scale_amount_max = std::min(e->scale_amount_max, 0.39f);
                wanted = std::min(wanted, 0.39);
            }
            // The maximum is kept at or above the minimum, both for the target and for the eased
            // result.
            const double target = std::max<double>(e->scale_amount_min, wanted);
            e->scale_amount_max = static_cast<float>(std::max<double>(
                e->scale_amount_min, toward(e->scale_amount_max, target, std::clamp(8 * dt, 0.0, 1.0))));
            e->color = Color(1, 1, 1, static_cast<float>(spray.opacity * (0.45 + 0.55 * h.visual_amount) * close));
            if (!e->is_emitting()) e->set_emitting(true);
        } else {
            car.spray->set_emitting(false);
        }

        if ((state.burst == "landing" || state.burst == "takeoff") && distance < 65.0) {
            CPUParticles3D* e = car.burst;
            // Uses the state's material because kind is empty when no wheel is on loose ground, as
            // can happen at takeoff.
            tint(e, car.burst_tint, state.material, true);
            e->set_transform(Transform3D(Basis(), point + normal * 0.1f));
            e->direction = (normal + t.basis.x().normalized() * static_cast<float>(h.visual_side * 0.3) +
                            t.basis.z().normalized() * 0.18f)
                               .normalized();
            e->spread = static_cast<float>(std::clamp(65 + 15 * h.visual_corner, 65.0, 80.0));
            // Distance weakens the burst too: full power at 55 m gives p = 0.625 and a top speed
            // of about 4.2.
            const double p = state.power * close;
            e->initial_velocity_min = 1.2f;
            e->initial_velocity_max = static_cast<float>(lerp(2.0, 5.5, p));
            const std::string& m = state.material;
            e->scale_amount_max = static_cast<float>(m == "ice" ? lerp(0.18, 0.37, p)
                                                     : m == "snow" ? lerp(0.45, 1.65, p)
                                                                   : lerp(1.0, compact_ ? 3.0 : 2.8, p));
            e->color = Color(1, 1, 1, static_cast<float>(std::clamp(0.55 + 0.45 * p, 0.55, 1.0)));
            // Comes after all settings, since this call fires the one-shot burst.
            e->restart();
        }

        if (loose.empty()) {
            // Cleared after the burst has read the side and corner values, so the next contact
            // builds its spray up from nothing.
            h.visual_amount = h.visual_side = h.visual_corner = 0;
        } else {
            // Kept for a later sample without loose contact, which takes its burst point from
            // here.
            car.has_contact = true;
            car.contact_point = point;
            car.contact_normal = normal;
        }

        if (samples.empty() || kind.empty() || state.reset) {
            // Anchors go on each such sample, even when no marks are due, so that no strip spans a
            // jump, firm ground or a reset.
            erase_tracks(id);
        } else if (lay_marks && motion.linear.length() > 0.65f) {
            for (const Sample& s : samples) {
                if (!s.rear) continue;
                if (s.material.empty()) last_marks_.erase({id.value, s.side});
                else draw_track(id, s);
            }
        }
    }
    // A car no longer among the competitors keeps its entry until configure(), so its spray must
    // be stopped here.
    for (auto& [key, car] : cars_)
        if (std::find(stepped.begin(), stepped.end(), key) == stepped.end()) quiet(ObjectId{key}, car);
}

void DrawnSurfaceEffects::draw_track(ObjectId car, const Sample& hit) {
    if (!built_) return;
    const auto key = std::make_pair(car.value, hit.side);
    // Lifted slightly along the normal so the strip does not lie in the plane of the ground.
    const Vector3 at = hit.position + hit.normal * 0.018f;
    auto found = last_marks_.find(key);
    std::optional<Anchor> previous;
    if (found != last_marks_.end()) previous = found->second;
    // The anchor moves before any test below can return. A first contact, a change of material or
    // a rejected segment therefore draws nothing, and the next strip starts from here.
    last_marks_[key] = Anchor{at, hit.normal, hit.material};
    if (!previous || previous->material != hit.material) return;
    const Vector3 segment = at - previous->at;
    const float length = segment.length();
    // Shorter steps are not worth a strip and longer ones are jumps. At the 0.65 speed threshold,
    // 0.09 s covers about 0.059, already above the lower limit.
    if (length < 0.04f || length > 3.0f) return;
    const Vector3 up = (hit.normal + previous->normal).normalized();
    // Removing the part along the averaged normal makes the strip's long axis square to its up
    // axis.
    Vector3 back = -(segment - up * segment.dot(up));
    // A segment along the normal leaves no direction on the ground.
    if (back.length_squared() < 1e-12f) return;
    back = back.normalized();
    if (back.length_squared() < 0.5f) return;
    const Vector3 x = up.cross(back).normalized();
    // The extra 0.04 extends the strip 0.02 past both anchors, so neighbouring strips overlap: a
    // 0.5 segment is drawn 0.54 long.
    const Basis basis = Basis::from_columns(x, up, back * (length + 0.04f));
    write_mark(Transform3D(basis, (at + previous->at) * 0.5f), mark_color(hit.material));
}

// The buffer is a ring. Once MAX_MARKS strips exist the cursor is back at the oldest, which the
// next call overwrites, and the visible count stays at the limit.
void DrawnSurfaceEffects::write_mark(const Transform3D& t, const Color& c) {
    MultiMesh& mm = *mark_node_->multimesh;
    mm.set_instance_transform(cursor_, t);
    mm.set_instance_color(cursor_, c);
    cursor_ = (cursor_ + 1) % MAX_MARKS;
    mark_count_ = std::min(MAX_MARKS, mark_count_ + 1);
    mm.visible_instance_count = mark_count_;
}

void DrawnSurfaceEffects::clear_marks() {
    if (!built_) return;
    impacts_->clear();
    cursor_ = mark_count_ = 0;
    mark_timer_ = sample_timer_ = 0;
    last_marks_.clear();
    // Hides the old strips without touching their stored transforms; write_mark() overwrites them
    // from slot 0.
    mark_node_->multimesh->visible_instance_count = 0;
    for (auto& [id, car] : cars_) {
        car.has_contact = false;
        car.history.reset();
        for (CPUParticles3D* e : {car.spray, car.burst}) {
            e->restart();
            e->set_emitting(false);
            // Matches the emitters to the current pause state, which this method leaves as it is.
            e->speed_scale = paused_ ? 0.0f : 1.0f;
        }
    }
}

// Ends new effects but leaves laid marks in view, along with the ring position, unlike
// clear_marks(). Pause is lifted so that particles already in the air play out instead of hanging
// still.
void DrawnSurfaceEffects::stop_emitting() {
    if (!built_) return;
    impacts_->clear();
    set_paused(false);
    for (auto& [id, car] : cars_) {
        car.spray->set_emitting(false);
        car.burst->set_emitting(false);
        car.history.reset();
    }
    // Without anchors, a later step() starts fresh strips instead of joining up with these.
    last_marks_.clear();
}

// A speed scale of 0 freezes live particles where they are, and step() returns early while paused_
// is set, so no sampling time builds up.
void DrawnSurfaceEffects::set_paused(bool paused) {
    if (!built_) return;
    paused_ = paused;
    impacts_->set_paused(paused);
    for (auto& [id, car] : cars_) {
        car.spray->speed_scale = paused ? 0.0f : 1.0f;
        car.burst->speed_scale = paused ? 0.0f : 1.0f;
    }
}

}  // namespace velkstra::game
