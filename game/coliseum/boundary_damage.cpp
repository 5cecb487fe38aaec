/*
 * Turns wall contacts into environmental impact events. wall_direction reduces a contact to a
 * horizontal direction into the wall, and step prices the strongest such contact of each living
 * car as a hit or a scrape. The locks map carries over between calls, so one instance must see the
 * steps in order. Health is read here but not changed.
 */
#include "game/coliseum/boundary_damage.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "game/coliseum/coliseum_config.hpp"

namespace velkstra::game {

namespace cfg = coliseum_config;

Vector3 BoundaryDamage::wall_direction(const ArenaContact& contact) {
    if (contact.other == ContactOther::boundary) {
        const Vector3& p = contact.point;
        if (!p.is_finite()) return {};
        // Dividing each coordinate by its squared radius gives the ellipse's outward normal, which
        // off the axes differs from the direction away from the centre when the radii differ.
        const Vector3 n(static_cast<float>(p.x / (cfg::RADIUS_X * cfg::RADIUS_X)), 0.0f,
                        static_cast<float>(p.z / (cfg::RADIUS_Z * cfg::RADIUS_Z)));
        return n.normalized();
    }
    if (contact.other != ContactOther::promontoire_wall) return {};
    if (!contact.has_normal || !contact.normal.is_finite() || contact.normal.length_squared() <= 0.0f) return {};
    const Vector3 n = contact.normal.normalized();
    // A face leaning more than about 11.5 degrees from vertical is a top or slope, not a wall.
    if (std::abs(n.y) > 0.2f) return {};
    return Vector3(-n.x, 0.0f, -n.z).normalized();
}

std::vector<ImpactEvent> BoundaryDamage::step(const std::vector<ArenaCar>& cars, const std::vector<Vector3>& previous,
                                              const std::vector<double>& health, double dt) {
    std::vector<ImpactEvent> events;
    std::set<int> touching;
    const int n = static_cast<int>(std::min({cars.size(), previous.size(), health.size()}));
    for (int slot = 0; slot < n; ++slot) {
        if (!(health[slot] > 0.0)) continue;
        const ArenaCar& car = cars[slot];
        // Starting below zero lets a wall contact with no impulse still count as touching, which
        // keeps the car's lock from ageing.
        double strongest = -1.0;
        Vector3 normal;
        for (const ArenaContact& c : car.contacts) {
            const Vector3 direction = wall_direction(c);
            if (direction.length_squared() <= 0.0f) continue;
            const Vector3 flat(c.impulse.x, 0.0f, c.impulse.z);
            const double magnitude = flat.is_finite() ? flat.length() : 0.0;
            if (magnitude > strongest) {
                strongest = magnitude;
                normal = direction;
            }
        }
        if (strongest < 0.0) continue;
        touching.insert(slot);
        Vector3 v = previous[slot];
        if (!v.is_finite()) v = {};
        v.y = 0.0f;
        // An impulse of 6000 on a mass of 1200 allows at most 9 of closing speed; an unusable mass
        // allows none.
        const double impulse_bound = car.mass > 0.0 && std::isfinite(car.mass) ? strongest / car.mass * 1.8 : 0.0;
        const double closing = std::min(std::max(0.0, static_cast<double>(v.dot(normal))), impulse_bound);
        double damage = 0.0;
        std::string kind;
        if (!locks.contains(slot) && closing > cfg::IMPACT_THRESHOLD) {
            const double zone = cfg::zone_multiplier(car.to_local_direction(normal), car.model);
            // With a zone of 1, a closing speed 10 over the threshold costs 16.5, and 16 over is
            // cut from 26.4 to 26.
            damage = std::min(HIT_CAP, (closing - cfg::IMPACT_THRESHOLD) * 1.65 * zone);
            locks[slot] = 0.0;
            kind = "boundary_hit";
        } else {
            const double sliding = v.slide(normal).length();
            // The cap is per second: sliding at 11.5 costs 1.8 a second, or 0.03 in a step of
            // 1/60.
            damage = std::min(SCRAPE_CAP, std::max(0.0, sliding - SCRAPE_THRESHOLD) * SCRAPE_RATE) * dt;
            kind = "boundary_scrape";
        }
        if (damage > 0.0) events.push_back(ImpactEvent::environmental(slot, damage, closing, kind));
    }
    // Dead cars never enter touching, so their locks run out too.
    for (auto it = locks.begin(); it != locks.end();) {
        if (touching.contains(it->first)) {
            it->second = 0.0;
        } else {
            it->second += dt;
        }
        // The tolerance absorbs rounding in the summed steps, which could otherwise hold a lock
        // one step longer.
        if (it->second >= cfg::SEPARATION_TIME - 1e-9) {
            it = locks.erase(it);
        } else {
            ++it;
        }
    }
    return events;
}

}  // namespace velkstra::game
