// ImpactEvent: one damaging happening of a Coliseum step — a car-to-car hit, a wall hit or
// scrape, a promontoire fall or a Titan roll-over. The combat state makes and applies them; the
// arena emits them to whoever listens (HUD feed, audio, a room's snapshot).
//
// Record form: {"a", "b", "damage_a", "damage_b", "speed"} and, only when true,
// "environment": true with "kind" ("boundary_hit", "boundary_scrape", "promontoire_fall"), or
// "titan_roll": true. Car-to-car events have `a` the lower slot; environment events have b = -1.
#pragma once

#include <string>

#include "engine/core/record.hpp"

namespace velkstra::game {

struct ImpactEvent {
    int a = -1;
    int b = -1;
    double damage_a = 0.0;
    double damage_b = 0.0;
    double speed = 0.0;
    bool environment = false;
    std::string kind;  // environment events only
    bool titan_roll = false;

    static ImpactEvent environmental(int slot, double damage, double speed, std::string kind) {
        ImpactEvent e;
        e.a = slot;
        e.damage_a = damage;
        e.speed = speed;
        e.environment = true;
        e.kind = std::move(kind);
        return e;
    }

    Record to_record() const {
        Record r = {{"a", a}, {"b", b}, {"damage_a", damage_a}, {"damage_b", damage_b}, {"speed", speed}};
        if (environment) {
            r["environment"] = true;
            r["kind"] = kind;
        }
        if (titan_roll) r["titan_roll"] = true;
        return r;
    }
};

}  // namespace velkstra::game
