/*
 * Answers the questions of the shared deck and car code for one rig, mixing a snapshot with live
 * reads. The setup call stores the match and rig and takes the first snapshot; each refresh then
 * copies the clock, trailer motion, phase and speed, while poses, contacts and rays are read when
 * asked. The deck tests reduce a body to a DeckCar and pass it to deck_occupancy together with
 * this context. Until a match, rig or trailer is there, the answers that need it fall back to
 * neutral values such as false, null or zero.
 */
#include "game/fugitif/deck_context.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/trailer/deck_occupancy.hpp"

namespace velkstra::game {

// Only the addresses are kept, so the match and the rig must outlive this context.
void DeckContext::setup(FugitifMatch& owner, TruckRig& owner_rig) {
    match = &owner;
    rig = &owner_rig;
    refresh();
}

// Without a trailer nothing is copied and the previous snapshot stays as it was. Callers between
// two refreshes all see the same values, even if the trailer's velocity has changed since.
void DeckContext::refresh() {
    if (!match || !rig || !rig->trailer) return;
    elapsed_seconds = match->elapsed();
    trailer_linear_velocity = rig->trailer->linear_velocity();
    trailer_yaw = rig->trailer->angular_velocity().y;
    stage = rig->resources.phase;
    rig_speed = rig->speed;
}

DeckCar DeckContext::deck_car(const RigidBody3D& body) const {
    DeckCar c;
    c.body_id = body.instance_id().value;
    c.pose = body.global_transform().orthonormalized();
    c.velocity = body.linear_velocity();
    c.meta = &body.meta();
    if (rig && rig->trailer) {
        // Contact is decided by instance id over the body's contact rows, and one matching row is
        // enough.
        const ObjectId trailer_id = rig->trailer->instance_id();
        for (const BodyContact& contact : body.contacts())
            if (contact.other.id() == trailer_id) {
                c.touching_trailer = true;
                break;
            }
    }
    return c;
}

bool DeckContext::has_deck_support(const RigidBody3D& body) const {
    return rig && rig->trailer && deck_occupancy::has_deck_support(*this, deck_car(body));
}

bool DeckContext::has_deck_occupation(const RigidBody3D& body) const {
    return rig && rig->trailer && deck_occupancy::has_deck_occupation(*this, deck_car(body));
}

// Casts up to four rays, one near each wheel corner, along the trailer's own down direction rather
// than the world's, so a tilted deck is still probed squarely. The first ray that meets the deck
// or ramp from above settles it. With the fallback sizes of 0.9 and 1.0 the corners lie at x =
// ±0.765 and z = ±1.0 in the body's frame.
bool DeckContext::has_boarding_support(const RigidBody3D& body) const {
    if (!rig || !rig->trailer || !match) return false;
    PhysicsWorld* world = physics();
    if (!world) return false;
    const Transform3D trailer_pose = trailer_transform();
    const Vector3 down = -trailer_pose.basis.y().normalized();
    const Vector3 up = -down;
    // Built at the first ray cast: most bodies are nowhere near the deck and cast none.
    std::vector<ObjectId> skip;
    bool skip_built = false;
    const double axle = vehicle_metas::real(body.meta(), vehicle_metas::AXLE, 0.9);
    const double wheelbase = vehicle_metas::real(body.meta(), vehicle_metas::WHEELBASE, 1.0);
    const Transform3D pose = body.global_transform().orthonormalized();
    for (double z : {-wheelbase, wheelbase})
        for (double x : {-0.85 * axle, 0.85 * axle}) {
            // The ray starts 0.12 above the body's origin plane and runs 0.78, so for a car
            // parallel to the deck it ends 0.66 below that plane.
            const Vector3 from = pose.xform(Vector3(float(x), 0.12f, float(z)));
            const Vector3 to = from + down * 0.78f;
            // A ray that passes beside the deck and its ramp cannot meet them there: not cast.
            const Vector3 a = trailer_pose.xform_inv(from), b = trailer_pose.xform_inv(to);
            constexpr double SLACK = 0.1;
            // Both ray ends are compared in trailer space, and a ray is dropped only when both lie
            // beyond the same side. The wider of deck and ramp sets the sideways limit; along z
            // the ramp extends the positive end only, so with a half length of 2.2 the other limit
            // is -2.3.
            const double reach_x = std::max(DECK_WIDTH, fugitif_config::RAMP_WIDTH) / 2 + SLACK;
            if (std::min(a.x, b.x) > reach_x || std::max(a.x, b.x) < -reach_x ||
                std::max(a.z, b.z) < -DECK_LENGTH / 2 - SLACK || std::min(a.z, b.z) > DECK_LENGTH / 2 + RAMP_LENGTH + SLACK)
                continue;
            // Every competitor is skipped, so a car between the wheel and the deck cannot hide the
            // deck. The list is filled once per call and reused for the remaining corners.
            if (!skip_built) {
                for (RigidBody3D* pursuer : match->competitors()) skip.push_back(pursuer->instance_id());
                skip_built = true;
            }
            const RayResult hit = world->intersect_ray(from, to, ALL_LAYERS, skip);
            // A ray stopped by something else, such as the ground, says nothing for the deck, so
            // the next corner is tried.
            if (!hit || hit.collider.id() != rig->trailer->instance_id()) continue;
            const Vector3 local = trailer_pose.xform_inv(hit.position);
            if (local.z < -DECK_LENGTH / 2 || local.z > DECK_LENGTH / 2 + RAMP_LENGTH) continue;
            // Past the end of the deck the hit is on the ramp, which has its own width, so the
            // sideways limit changes there.
            const double half = local.z > DECK_LENGTH / 2 ? fugitif_config::RAMP_WIDTH / 2 : DECK_WIDTH / 2;
            // A dot product above 0.45 admits surfaces up to about 63 degrees from the deck's up
            // direction, which keeps out hits on the trailer's upright sides.
            if (std::abs(local.x) <= half && hit.normal.dot(up) > 0.45f) return true;
        }
    return false;
}

const std::vector<RigidBody3D*>& DeckContext::competitors() const {
    // The match's pursuers, as FugitifMatch::competitors lists them.
    return keep_competitors(competitors_, [this](auto&& emit) {
        if (match)
            for (VehicleBody* body : match->pursuer_bodies()) emit(body);
    });
}
const CollisionObject3D* DeckContext::ground() const { return match ? match->ground() : nullptr; }
int DeckContext::track_id() const { return match ? match->track_id() : 0; }
PhysicsWorld* DeckContext::physics() const { return match ? match->physics() : nullptr; }
const Circuit* DeckContext::circuit() const { return match ? match->circuit() : nullptr; }
SurfaceSample DeckContext::surface_at(const Vector3& point) const {
    return match && match->circuit() ? match->circuit()->surface_at(point) : SurfaceSample{};
}
const CollisionObject3D* DeckContext::trailer() const { return rig ? rig->trailer : nullptr; }
const CollisionObject3D* DeckContext::truck() const { return rig ? rig->tractor : nullptr; }
Vector3 DeckContext::support_velocity(const Vector3& point) const {
    return rig && rig->trailer ? TruckRig::point_velocity(*rig->trailer, point) : Vector3();
}
double DeckContext::countdown() const { return match ? match->countdown() : 0.0; }
bool DeckContext::menu_open() const { return match && match->paused(); }
int DeckContext::difficulty() const { return match ? match->difficulty() : 1; }

bool DeckContext::vehicle_on_deck(const RigidBody3D& body) const {
    return rig && rig->trailer && deck_occupancy::vehicle_on_deck(*this, deck_car(body));
}

// An empty answer means that no tracker exists for this body, which differs from a tracker
// standing at zero seconds. The lookup uses find so that asking never creates an entry.
std::optional<double> DeckContext::deck_hold_seconds(const RigidBody3D& body) const {
    const auto it = deck_holds.find(body.instance_id().value);
    if (it == deck_holds.end()) return std::nullopt;
    return it->second.seconds;
}

std::optional<Transform3D> DeckContext::road_rescue_pose(const RigidBody3D&) const {
    // The match puts a lost pursuer back itself (reset_bot); the shared recovery leaves it.
    return std::nullopt;
}

double DeckContext::path_distance() const {
    if (!match || !match->circuit() || !rig || !rig->trailer) return 0.0;
    return match->circuit()->nearest(rig->trailer->global_position()).distance;
}

std::vector<Rect2> DeckContext::nav_obstacles() const { return match ? match->nav().obstacles : std::vector<Rect2>{}; }

// Without a match there is no navigation to consult, so the target itself is returned and the
// course is a straight line.
Vector3 DeckContext::route_target(const Vector3& from, const Vector3& to) const {
    return match ? match->nav().navigation_target(from, to) : to;
}

TruckView DeckContext::truck_view() const {
    TruckView view;
    // Any phase other than the two named ones, including the initial "idle", reads as Calm.
    view.stage = stage == "warning" ? TruckStage::Warning : stage == "active" ? TruckStage::Active : TruckStage::Calm;
    view.speed = rig_speed;
    return view;
}

bool DeckContext::outside_world(const Vector3& point) const { return match && match->outside_world(point); }

void DeckContext::remember_road_position(const RigidBody3D& body, const BotDrive& drive) {
    if (match && drive.road_contact()) match->remember_safe_position(body);
}

Transform3D DeckContext::trailer_transform() const {
    if (!rig || !rig->trailer) return Transform3D();
    const Transform3D pose = rig->trailer->global_transform();
    // Compared bit for bit, so the answer is exactly the one worked out afresh.
    if (!trailer_pose_known_ || std::memcmp(&pose, &trailer_pose_in_, sizeof(Transform3D)) != 0) {
        // The raw pose is the cache key. Comparing against the orthonormalized result instead
        // could miss on every call whenever the two differ by rounding.
        trailer_pose_in_ = pose;
        trailer_pose_out_ = pose.orthonormalized();
        trailer_pose_known_ = true;
    }
    return trailer_pose_out_;
}

// The direction is scaled as given, not normalized, so reach is a distance only for a unit vector:
// (0, -1, 0) with reach 0.5 ends 0.5 below the start. An exclude of 0 means that no body is
// skipped.
std::optional<DeckRayHit> DeckContext::cast_ray(const Vector3& from, const Vector3& direction, double reach,
                                                std::uint64_t exclude) const {
    PhysicsWorld* world = physics();
    if (!world) return std::nullopt;
    std::vector<ObjectId> skip;
    if (exclude) skip.push_back(ObjectId{exclude});
    const RayResult hit = world->intersect_ray(from, from + direction * float(reach), ALL_LAYERS, skip);
    if (!hit) return std::nullopt;
    DeckRayHit out;
    out.trailer = rig && hit.collider.get() == rig->trailer;
    out.position = hit.position;
    out.normal = hit.normal;
    return out;
}

}  // namespace velkstra::game
