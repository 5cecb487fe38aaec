// Hand-made cars for the rule tests: a car at a point, facing a direction, with contacts.
#pragma once

#include "engine/math/basis.hpp"
#include "game/coliseum/arena_car.hpp"

namespace velkstra::game::test {

inline ArenaCar car_at(int slot, int model, Vector3 position, Vector3 forward = Vector3(0, 0, -1), double mass = 1000.0) {
    ArenaCar car;
    car.slot = slot;
    car.model = model;
    car.mass = mass;
    car.position = position;
    car.center_of_mass = position;
    car.basis = Basis::looking_at(forward.normalized());
    return car;
}

inline ArenaContact car_contact(int other_slot, Vector3 impulse) {
    ArenaContact c;
    c.other = ContactOther::car;
    c.other_slot = other_slot;
    c.impulse = impulse;
    c.has_normal = false;
    return c;
}

}  // namespace velkstra::game::test
