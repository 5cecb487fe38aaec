// A trailer on its own for the deck tests: the deck top, the raised side curbs, the ramp and the
// road as analytic surfaces in the trailer frame, plus boxes standing in for other bodies (a car
// lying on the deck). The trailer is turned and moved so that frame mistakes show.
#pragma once

#include <cmath>
#include <vector>

#include "engine/math/mathf.hpp"
#include "game/trailer/deck_geometry.hpp"
#include "game/trailer/deck_scene.hpp"
#include "game/trailer/ramp_entry.hpp"

namespace velkstra::game::test_fixture {

struct Blocker {
    Vector3 center;  // trailer frame
    Vector3 half;
    bool trailer = false;
};

class FakeDeck : public DeckScene {
public:
    Transform3D trailer{Basis::from_yaw(0.7), Vector3(12.0f, 0.3f, -5.0f)};
    Vector3 surface_velocity;  // the trailer's, uniform
    std::vector<Blocker> blockers;

    Transform3D trailer_transform() const override { return trailer; }
    Vector3 support_velocity(const Vector3&) const override { return surface_velocity; }

    std::optional<DeckRayHit> cast_ray(const Vector3& from, const Vector3& direction, double reach,
                                       std::uint64_t) const override {
        const Transform3D inv = trailer.inverse();
        const Vector3 o = inv.xform(from);
        const Vector3 dir = inv.basis.xform(direction);
        if (dir.y > -0.999f) return std::nullopt;  // the deck tests only cast straight down
        double best = reach + 1e-9;
        std::optional<DeckRayHit> hit;
        auto consider = [&](double surface_y, bool is_trailer, Vector3 normal) {
            const double t = o.y - surface_y;
            if (t < 0.0 || t > best) return;
            best = t;
            hit = DeckRayHit{is_trailer, trailer.xform(Vector3(o.x, static_cast<float>(surface_y), o.z)),
                             trailer.basis.xform(normal).normalized()};
        };
        const double ax = std::abs(o.x);
        if (ax <= 1.7 && std::abs(o.z) <= 2.2) {
            if (ax < 1.4) consider(deck_geometry::DECK_TOP, true, Vector3::up());
            else if (ax < 1.645) consider(deck_geometry::DECK_TOP + 0.18 * (ax - 1.4) / 0.245, true, Vector3(-0.6f, 0.8f, 0));
            else consider(deck_geometry::DECK_TOP + 0.18, true, Vector3::up());
        } else if (o.z > 2.2 && o.z <= 5.2 && ax < ramp_entry::half_width(2.65, (o.z - 2.2) / 3.0)) {
            consider(deck_geometry::ramp_height_at((o.z - 2.2) / 3.0), true, Vector3(0, 0.95f, 0.3f));
        } else {
            consider(0.0, false, Vector3::up());
        }
        for (const Blocker& b : blockers)
            if (std::abs(o.x - b.center.x) <= b.half.x && std::abs(o.z - b.center.z) <= b.half.z && o.y >= b.center.y - b.half.y)
                consider(b.center.y + b.half.y, b.trailer, Vector3::up());
        return hit;
    }

    // A car at trailer coordinates (x, y, z), turned `yaw` from the trailer's axis, upside down
    // when `flipped`.
    DeckCar car(float x, float y, float z, double yaw = 0.0, bool flipped = false, const Record* meta = nullptr) const {
        Basis local = Basis::from_yaw(yaw);
        if (flipped) local = Basis(Vector3(0, 0, 1), static_cast<float>(math::PI)) * local;
        DeckCar c;
        c.body_id = 7;
        c.pose = trailer * Transform3D(local, Vector3(x, y, z));
        c.meta = meta;
        return c;
    }
};

}  // namespace velkstra::game::test_fixture
