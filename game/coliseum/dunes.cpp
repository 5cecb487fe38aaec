/*
 * Turns a horizontal position into a sand height and bakes that function into one collision mesh.
 * height_at blends the ridge profiles of HILLS, carves a winding valley, adds a faint swell and
 * fades the result out at the rim. relief samples it on rings around the origin and shares
 * vertices by exact position; build then unrolls the indexed grid into plain triangles for the
 * ground body.
 */
#include "game/coliseum/dunes.hpp"

#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/coliseum/coliseum_config.hpp"

namespace velkstra::game::dunes {

namespace {

// along and across are half-extents in a frame turned by rotation, in radians; bend curves the
// crest line into a parabola.
struct Ridge {
    double cx, cz, along, across, height, rotation, bend;
};

constexpr std::array<Ridge, 7> HILLS = {{
    {-23, -13, 18, 9, 2.5, -0.18, -0.32},
    {-4, -18, 21, 9.5, 4.6, -0.24, 0.24},
    {17, -12, 18, 10, 3.9, 0.22, -0.28},
    {-14, 5, 19, 10.5, 4.4, 0.12, 0.33},
    {7, 3, 18, 11.5, 2.8, -0.3, -0.22},
    {24, 11, 17, 8, 2.4, 0.5, 0.3},
    {-1, 19, 24, 10.5, 7.0, -0.15, 0.52},
}};

double smooth(double e0, double e1, double x) { return coliseum_config::smoothstep(e0, e1, x); }

}  // namespace

double height_at(const Vector3& point) {
    const double px = point.x;
    const double pz = point.z;
    const double edge = std::hypot(px / RELIEF_X, pz / RELIEF_Z);
    // Negated so that a NaN position also returns 0.
    if (!(edge < 1.0)) return 0.0;
    double sum = 0.0;
    for (const Ridge& r : HILLS) {
        const double dx = px - r.cx;
        const double dz = pz - r.cz;
        const double c = std::cos(-r.rotation);
        const double s = std::sin(-r.rotation);
        double qx = (dx * c - dz * s) / r.along;
        double qy = (dx * s + dz * c) / r.across;
        qy -= r.bend * qx * qx;
        // Makes the flanks unequal: the divisor nears 1.18 for positive qy, stretching that side,
        // and 0.82 for negative qy, steepening it.
        qy /= 1.0 + 0.18 * std::tanh(3.0 * qy);
        const double cross = (std::sqrt(qy * qy + 0.18 * 0.18) - 0.18) / 0.82;
        const double a = std::cos(M_PI / 2.0 * std::min(1.0, std::abs(qx)));
        // Past the flank cross exceeds 1, and without the clamp the fractional power of a negative
        // number would be NaN.
        const double ridge = r.height * a * a * std::pow(std::max(0.0, 1.0 - cross), 1.65);
        // Cubes under a cube root let the taller ridge dominate an overlap: two of 4 give
        // cbrt(128), about 5.04, not 8.
        sum += ridge * ridge * ridge;
    }
    double height = std::cbrt(sum);
    const double valley = 0.88 * std::exp(-std::pow((px + 3.0 * std::sin(0.12 * pz)) / 9.5, 2.0)) * smooth(4, 12, pz) *
                          (1.0 - smooth(25, 31, pz));
    height = height * (1.0 - valley) + 0.22 + 0.08 * std::sin(0.13 * px + 0.07 * pz);
    return height * (1.0 - smooth(0.8, 1.0, edge));
}

Relief relief() {
    Relief out;
    std::map<std::tuple<float, float, float>, std::uint32_t> index;
    auto vertex = [&](int ring, int segment) {
        const double radius = static_cast<double>(ring) / RINGS;
        const double angle = 2.0 * M_PI * (segment % SEGMENTS) / SEGMENTS;
        Vector3 p(static_cast<float>(std::cos(angle) * radius * coliseum_config::RADIUS_X), 0.0f,
                  static_cast<float>(std::sin(angle) * radius * coliseum_config::RADIUS_Z));
        if (ring == 0) p = Vector3();
        p.y = static_cast<float>(height_at(p));
        // Exact float keys are enough here, because a repeated ring and segment recomputes
        // identical values.
        const auto key = std::make_tuple(p.x, p.y, p.z);
        auto [it, fresh] = index.try_emplace(key, static_cast<std::uint32_t>(out.vertices.size()));
        if (fresh) out.vertices.push_back(p);
        return it->second;
    };
    for (int r = 0; r < RINGS; ++r) {
        for (int j = 0; j < SEGMENTS; ++j) {
            const int k = (j + 1) % SEGMENTS;
            const std::uint32_t q[4] = {vertex(r, j), vertex(r + 1, j), vertex(r + 1, k), vertex(r, k)};
            // Counter-clockwise seen from above: the quad runs outward then around toward +angle,
            // which seen from +y is clockwise, so each triangle is wound (0, 2, 1).
            out.indices.insert(out.indices.end(), {q[0], q[2], q[1]});
            // At ring 0 q[0] and q[3] are both the centre, so this triangle would have no area.
            if (r > 0) out.indices.insert(out.indices.end(), {q[0], q[3], q[2]});
        }
    }
    return out;
}

void build(StaticBody3D& ground) {
    const Relief grid = relief();
    std::vector<Vector3> faces;
    faces.reserve(grid.indices.size());
    for (std::uint32_t i : grid.indices) faces.push_back(grid.vertices[i]);
    ground.add(std::make_unique<CollisionShape3D>("DuneCollider0", ConcavePolygonShape3D::make(std::move(faces))));
}

}  // namespace velkstra::game::dunes
