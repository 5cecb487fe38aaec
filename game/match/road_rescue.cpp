/*
 * Works on car bodies against poses sampled from a route. While a car drives, remember stores its
 * distance along the route; pose_behind later searches backwards from that distance, or from the
 * nearest point when none was stored. pose_behind only proposes a pose and leaves the body alone,
 * whereas lift_from_road moves the body itself.
 */
#include "game/match/road_rescue.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game::road_rescue {

void settle(RigidBody3D& body) {
    body.set_linear_velocity(Vector3());
    body.set_angular_velocity(Vector3());
    body.set_sleeping(false);
    if (auto* vehicle = dynamic_cast<VehicleBody*>(&body)) vehicle->contact_samples.clear();
}

void remember(MatchCar& car, const Circuit& route, bool road_contact, bool on_trailer) {
    if (!car.body || !road_contact || on_trailer) return;
    // The y part of the car's unit up axis is the cosine of its tilt, so 0.6 accepts up to about
    // 53 degrees. A refused call leaves the earlier station in place.
    if (car.body->global_transform().basis.y().normalized().y < 0.6f) return;
    const RouteProjection p = route.drive_nearest(car.body->global_position());
    if (p.gap <= route.half_width + 0.5) car.road_station = p.distance;
}

std::optional<Transform3D> pose_behind(const Circuit& route, PhysicsWorld* world, const RigidBody3D& body,
                                       std::optional<double> station) {
    const Vector3 position = body.global_position();
    const double from = station ? *station : route.nearest(position).distance;
    const bool branch = route.drive_nearest(position).branch;
    const Record& meta = body.meta();
    const double half_width = vehicle_metas::real(meta, vehicle_metas::HALF_WIDTH, 1.1);
    const double half_length = vehicle_metas::real(meta, vehicle_metas::HALF_LENGTH, 1.7);
    const double roof = vehicle_metas::real(meta, vehicle_metas::ROOF_HEIGHT, 1.0);
    ShapeQuery query;
    // With the centre offset used below, the box runs from 0.52 under the pose's origin to 0.02
    // above the roof: for a roof of 1.0 it is 1.54 high and centred 0.25 up.
    query.shape = BoxShape3D::make(Vector3(float(2 * half_width + 0.12), float(roof + 0.54), float(2 * half_length + 0.12)));
    query.exclude.push_back(body.instance_id());
    // From station 100 the first row is tried at 98 and the tenth at 57.5.
    for (int k = 0; k < 10; ++k) {
        for (double offset : {0.0, -2.7, 2.7}) {
            Transform3D pose = route.drive_sample(from - 2.0 - 4.5 * k, offset, branch);
            const Vector3 up = pose.basis.y().normalized();
            // Raised by 0.55, the query box's underside stays 0.03 above the sampled road point,
            // so a flat road does not count as an obstacle.
            pose.origin += up * 0.55f;
            if (!world) return pose;
            query.transform = Transform3D(pose.basis, pose.origin + up * float((roof - 0.5) / 2.0));
            if (world->intersect_shape(query, 1).empty()) return pose;
        }
    }
    return std::nullopt;
}

bool lift_from_road(const Circuit& route, RigidBody3D& body) {
    const Vector3 position = body.global_position();
    const RouteProjection p = route.nearest(position);
    if (p.gap > route.half_width) return false;
    const Transform3D road = route.sample(p.distance);
    const Vector3 n = road.basis.y().normalized();
    const double depth = (position - road.origin).dot(n);
    if (depth >= -0.15) return false;
    const Record& meta = body.meta();
    const double w = vehicle_metas::real(meta, vehicle_metas::HALF_WIDTH, 1.0);
    const double l = vehicle_metas::real(meta, vehicle_metas::HALF_LENGTH, 1.7);
    const double r = vehicle_metas::real(meta, vehicle_metas::ROOF_HEIGHT, 1.0);
    const double middle = (r - 0.52) / 2.0;
    const double half_height = (r + 0.52) / 2.0;
    const Basis axes = body.global_transform().basis.orthonormalized();
    // Half the car box's reach along the road normal, whatever the car's attitude. Level with a
    // roof of 1.0 it is 0.76, and needed becomes 0.76 - 0.24 + 0.035 = 0.555; upside down the
    // middle term changes sign and needed is 1.035.
    const double extent = std::abs(axes.x().dot(n)) * w + std::abs(axes.z().dot(n)) * l + std::abs(axes.y().dot(n)) * half_height;
    const double needed = extent - axes.y().dot(n) * middle + 0.035;
    // The lift is vertical while depth is measured along the normal, hence the division; the floor
    // of 0.5 keeps a steep road from more than doubling it. At depth -0.2 on flat road the car
    // rises 0.755.
    const double lift = (needed - depth) / std::max(0.5, double(n.y));
    body.set_global_position(position + Vector3::up() * float(lift));
    Vector3 velocity = body.linear_velocity();
    if (velocity.y < 0.0f) velocity.y = 0.0f;
    body.set_linear_velocity(velocity);
    body.set_sleeping(false);
    // What it touched while sunk into the road is not a contact of the lifted car.
    if (auto* vehicle = dynamic_cast<VehicleBody*>(&body)) vehicle->contact_samples.clear();
    return true;
}

Vector3 clear_of_others(const std::vector<RigidBody3D*>& cars, const RigidBody3D* self, Vector3 position,
                        const Vector3& rearward, float radius, float shift) {
    // Each shift may bring the position near a different car, so the whole list is checked again,
    // for at most eight shifts.
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool crowded = false;
        for (const RigidBody3D* other : cars)
            if (other != self && other->global_position().distance_to(position) < radius) crowded = true;
        if (!crowded) break;
        position += rearward * shift;
    }
    return position;
}

}  // namespace velkstra::game::road_rescue
