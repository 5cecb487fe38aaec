#include "game/world/props.hpp"

#include <algorithm>

#include "game/tracks/circuit.hpp"

namespace velkstra::game::props {

void strip_quad(RouteMesh& m, int side, const Vector3& inner0, const Vector3& inner1, const Vector3& outer0,
                const Vector3& outer1) {
    const auto a = m.add_vertex(inner0, {inner0.x, inner0.z}), b = m.add_vertex(inner1, {inner1.x, inner1.z});
    const auto c = m.add_vertex(outer0, {outer0.x, outer0.z}), d = m.add_vertex(outer1, {outer1.x, outer1.z});
    // Outward is to the right of the road's travel on the right side and to its left on the
    // left, so the two sides take mirrored corner orders to turn both up.
    if (side > 0) {
        m.add_triangle(a, c, b);
        m.add_triangle(b, c, d);
    } else {
        m.add_triangle(a, b, c);
        m.add_triangle(b, d, c);
    }
}

void shoulder_strips(RouteMesh& m, const Circuit& c, double inner, double outer, float y, bool raised_only) {
    const std::size_t n = c.points.size();
    for (int s : {-1, 1}) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            if (raised_only && std::max(c.points[i].y, c.points[j].y) < 0.0001f) continue;
            const Vector3 a = c.sample(c.lengths[i], s * inner).origin + Vector3(0, y, 0);
            const Vector3 b = c.sample(c.lengths[j], s * inner).origin + Vector3(0, y, 0);
            Vector3 cc = c.sample(c.lengths[i], s * outer).origin;
            Vector3 d = c.sample(c.lengths[j], s * outer).origin;
            cc.y = d.y = y;
            strip_quad(m, s, a, b, cc, d);
        }
    }
}

}  // namespace velkstra::game::props
