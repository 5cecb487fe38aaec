/*
 * Decides whether a car is on, held by or overturned on the trailer's deck. Every test works in
 * the trailer's frame, so the deck may move or tilt. Cheap checks of height, tilt and position
 * come before rays cast toward the deck from the wheels or the body. The public functions wrap the
 * inner ones, which share one Deck per test.
 */
#include "game/trailer/deck_occupancy.hpp"

#include <cmath>

#include "engine/math/mathf.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game::deck_occupancy {

namespace {

// Returns a reference, so the empty record must be static; a car without metadata then falls back
// on the default values.
const Record& meta_of(const DeckCar& car) {
    static const Record empty = Record::object();
    return car.meta ? *car.meta : empty;
}

std::array<Vector3, 4> wheel_points(const DeckCar& car) {
    const Record& meta = meta_of(car);
    const int model = vehicle_metas::integer(meta, vehicle_metas::MODEL_ID, -1);
    if (model >= 11 && model <= 13) {
        // The middle two points are swapped to match the order below: front left, front right,
        // rear left, rear right. axles_on_deck_top relies on the pairs 0-1 and 2-3 being axles.
        if (const auto p = vehicle_metas::four_points(meta, vehicle_metas::WHEEL_CONTACT_POSITIONS))
            return {(*p)[0], (*p)[2], (*p)[1], (*p)[3]};
    }
    const auto a = static_cast<float>(vehicle_metas::real(meta, vehicle_metas::AXLE, 0.9));
    const auto w = static_cast<float>(vehicle_metas::real(meta, vehicle_metas::WHEELBASE, 1.0));
    return {Vector3(-a, 0, -w), Vector3(a, 0, -w), Vector3(-a, 0, w), Vector3(a, 0, w)};
}

// The tests below read the trailer's frame once per call and hand it down: the same numbers as
// asking the scene afresh at every step of a test.
struct Deck {
    const DeckScene& scene;
    const TrailerFrame& frame;
    deck_geometry::DeckDimensions d;

    explicit Deck(const DeckScene& s) : scene(s), frame(s.trailer_frame()), d(s.deck()) {}
    Vector3 local(const Vector3& world) const { return frame.to_local.xform(world); }
};

double up_alignment(const Deck& deck, const DeckCar& car) { return car.pose.basis.y().normalized().dot(deck.frame.up); }

// With the default deck the origin must satisfy |x| < 1.64 and -1.98 < z < 2.17.
bool center_inside(const Deck& deck, const DeckCar& car) {
    const auto& d = deck.d;
    const Vector3 p = deck.local(car.pose.origin);
    return std::abs(p.x) < d.width / 2 - 0.06 && p.z > -d.length / 2 + 0.22 && p.z < d.length / 2 - 0.03;
}

bool on_deck(const Deck& deck, const DeckCar& car) {
    const auto& d = deck.d;
    const Vector3 p = deck.local(car.pose.origin);
    return p.y >= d.top + 0.1 - 1e-6 && p.y <= d.top + 1.6 + 1e-6 && up_alignment(deck, car) > 0.6 &&
           center_inside(deck, car);
}

// The hit must be on the trailer, within 0.045 m of the deck's height, inside its margins and
// nearly parallel to it. A curb top 0.18 m higher therefore does not count as deck.
bool plateau(const Deck& deck, const DeckCar& car, const Vector3& origin, double reach) {
    const auto& d = deck.d;
    const Vector3 up = deck.frame.up;
    const auto hit = deck.scene.cast_ray(origin, -up, reach, car.body_id);
    if (!hit || !hit->trailer) return false;
    const Vector3 p = deck.local(hit->position);
    return std::abs(p.y - d.top) < 0.045 && std::abs(p.x) < d.width / 2 - 0.2 && std::abs(p.z) < d.length / 2 - 0.12 &&
           hit->normal.dot(up) > 0.98;
}

// The wheel points are read from the car's metadata only once the cheap tests passed; they are
// handed back for a caller that goes on with them.
bool hold_position_valid(const Deck& deck, const DeckCar& car, std::array<Vector3, 4>& wheels) {
    const auto& d = deck.d;
    const Vector3 up = deck.frame.up;
    Vector3 rear = car.pose.basis.z();
    // Flattened into the deck's plane, so pitch does not count as a heading error.
    rear = (rear - up * rear.dot(up)).normalized();
    static const double COS_18 = std::cos(math::deg_to_rad(18.0));
    // The absolute value accepts a car facing either way, within 18 degrees of the trailer's axis.
    if (std::abs(rear.dot(deck.frame.rear)) < COS_18) return false;
    if (!center_inside(deck, car)) return false;
    wheels = wheel_points(car);
    for (const Vector3& w : wheels) {
        // The wheel's own height is dropped, since only its place on the deck matters; the default
        // limits are |x| up to 1.32 and z from -1.95 to 2.02.
        const Vector3 p = deck.local(car.pose.xform(Vector3(w.x, 0, w.z)));
        if (std::abs(p.x) > d.width / 2 - 0.38 || p.z < -d.length / 2 + 0.25 || p.z > d.length / 2 - 0.18) return false;
    }
    return true;
}

}  // namespace

std::array<Vector3, 4> deck_wheel_points(const DeckCar& car) { return wheel_points(car); }

Vector3 trailer_local(const DeckScene& scene, const Vector3& world) {
    return scene.trailer_frame().to_local.xform(world);
}

double up_alignment(const DeckScene& scene, const DeckCar& car) { return up_alignment(Deck(scene), car); }

bool deck_center_inside(const DeckScene& scene, const DeckCar& car) { return center_inside(Deck(scene), car); }

bool vehicle_on_deck(const DeckScene& scene, const DeckCar& car) { return on_deck(Deck(scene), car); }

bool plateau_ray(const DeckScene& scene, const DeckCar& car, const Vector3& origin, double reach) {
    return plateau(Deck(scene), car, origin, reach);
}

bool deck_hold_position_valid(const DeckScene& scene, const DeckCar& car) {
    std::array<Vector3, 4> wheels;
    return hold_position_valid(Deck(scene), car, wheels);
}

// All four wheels need deck beneath them. For a level car each ray starts 0.12 m above the
// origin's height and ends 0.56 m below it.
bool has_deck_support(const DeckScene& scene, const DeckCar& car) {
    const Deck deck(scene);
    std::array<Vector3, 4> wheels;
    if (!hold_position_valid(deck, car, wheels)) return false;
    for (const Vector3& w : wheels)
        if (!plateau(deck, car, car.pose.xform(Vector3(w.x, 0.12f, w.z)), 0.68)) return false;
    return true;
}

bool has_deck_occupation(const DeckScene& scene, const DeckCar& car) {
    return vehicle_on_deck(scene, car) && axles_on_deck_top(scene, car);
}

// Looser than has_deck_support: one wheel per axle is enough and the heading is free. The rays
// start 15 % further in, so a half-track of 0.9 m is tested at 0.765 m.
bool axles_on_deck_top(const DeckScene& scene, const DeckCar& car) {
    const Deck deck(scene);
    const auto wheels = deck_wheel_points(car);
    auto on_top = [&](const Vector3& w) {
        return plateau(deck, car, car.pose.xform(Vector3(0.85f * w.x, 0.12f, w.z)), 0.68);
    };
    return (on_top(wheels[0]) || on_top(wheels[1])) && (on_top(wheels[2]) || on_top(wheels[3]));
}

bool roof_on_deck(const DeckScene& scene, const DeckCar& car) {
    const Deck deck(scene);
    if (up_alignment(deck, car) > -0.6) return false;
    if (!center_inside(deck, car) || !car.touching_trailer) return false;
    // The ray starts 0.05 m above the origin, so for a car lying flat on its roof it reaches 0.10
    // m past the roof.
    const double reach = vehicle_metas::real(meta_of(car), vehicle_metas::ROOF_HEIGHT, 1.0) + 0.15;
    return plateau(deck, car, car.pose.origin + deck.frame.up * 0.05f, reach);
}

// Only the first competitor counts here; an empty list gives false.
bool car_is_on_deck(const DeckScene& scene, const std::vector<DeckCar>& competitors) {
    return !competitors.empty() && vehicle_on_deck(scene, competitors.front());
}

bool anyone_on_deck(const DeckScene& scene, const std::vector<DeckCar>& competitors) {
    const Deck deck(scene);
    for (const DeckCar& car : competitors)
        if (on_deck(deck, car)) return true;
    return false;
}

}  // namespace velkstra::game::deck_occupancy
