/*
 * Dresses the plateau by filling three geometry batches, then turns them into meshes under the
 * holder node. Four helpers append to the shared batches, taking sizes and positions from the
 * promontoire constants, and the finish calls have to come after them. The banners are the
 * exception: they use their own shader materials, so they go straight to the holder as nodes.
 * Colours travel with the vertices, which lets stones of different shades share one mesh.
 */
#include "game/coliseum_view/promontoire_details.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/node3d.hpp"
#include "engine/math/basis.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/coliseum_view/geometry_batch.hpp"
#include "game/coliseum/promontoire.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::promontoire_details {

namespace {

using namespace promontoire;

const Color SAND = Color::hex("#B49B75");
const Color LIGHT = Color::hex("#D1BB92");
const Color GOLD = Color::hex("#BE913F");
const Color RED = Color::hex("#651B26");
const Color BASE = Color::hex("#927B5A");
const Color POLE = Color::hex("#574536");
const Vector3 UP(0, 1, 0);

// A plateau side: its start on the ground, its unit direction, its outward normal and length.
struct Side {
    Vector3 start, along, out;
    double length = 0.0;
    bool diagonal = false;
    // Places a piece on the side: `s` metres from the start, `y` up, `inward` behind the face, so
    // a negative value stands it in front. Local x runs along the wall, y up and z outward, so the
    // sizes in sides() read as length, height, thickness.
    Transform3D at(double s, double y, double inward) const {
        const Vector3 p = start + along * static_cast<float>(s) - out * static_cast<float>(inward) + UP * static_cast<float>(y);
        return Transform3D(Basis::from_columns(along, UP, out), p);
    }
};

Side side(int i) {
    const auto ring = polygon();
    Vector3 a = ring[i], b = ring[(i + 1) % ring.size()];
    const Vector3 mid = (a + b) * 0.5f;
    // Swaps the ends when needed so that along × UP points away from the centre, whichever way
    // round the polygon is listed. With along = +x the outward normal is +z, so the midpoint must
    // lie at positive z.
    if ((b - a).cross(UP).dot(mid) < 0.0f) std::swap(a, b);
    Side s;
    s.start = a;
    s.length = (b - a).length();
    s.along = (b - a).normalized();
    s.out = s.along.cross(UP).normalized();
    s.diagonal = std::abs(mid.x) > 1.0f && std::abs(mid.z) > 1.0f;
    return s;
}

// Grouped by finish rather than by part: `metal` also takes the standards' stone pedestals, so a
// change to its material shows there too.
struct Batches {
    GeometryBatch ashlar, inlays, metal;
};

void sides(Batches& b) {
    for (int i = 0; i < 8; ++i) {
        const Side s = side(i);
        for (int course = 0; course < 6; ++course) {
            // Odd courses start 1 m before the side, which staggers the joints: their first block
            // is cut to 0–1.15 m, where an even course has 0–2.15 m. Remnants shorter than 0.15 m
            // are left out.
            for (double from = course % 2 ? -1.0 : 0.0; from < s.length; from += 2.15) {
                const double lo = std::max(0.0, from), hi = std::min(s.length, from + 2.15);
                if (hi - lo < 0.15) continue;
                const double centre = (lo + hi) / 2.0;
                if (!s.diagonal && std::abs(centre - s.length / 2.0) < RAMP_HALF_WIDTH + 0.5) continue;  // behind the ramp
                // The shade comes from the position, not from a random draw, so a rebuild gives
                // the same wall. Side 1, course 2, centre 1.075: 7 + 6 + 2 = 15, modulo 5 is 0,
                // the plain sand colour.
                const int shade = (7 * i + 3 * course + static_cast<int>(std::floor(2 * centre))) % 5;
                b.ashlar.block(s.at(centre, 0.38 + 0.55 * course, 0.1), v3(hi - lo - 0.02, 0.505, 0.35),
                               SAND.lightened(0.018f * static_cast<float>(shade)), 0.05f);
            }
        }
        if (!s.diagonal) continue;
        // Rounding up keeps the blocks at 1.6 m or less while they fill the side exactly: 7 m
        // would give 5 blocks of 1.4 m.
        const int blocks = static_cast<int>(std::ceil(s.length / 1.6));
        const double each = s.length / blocks;
        for (int k = 0; k < blocks; ++k) {
            const double c = each * (k + 0.5);
            b.ashlar.block(s.at(c, 3.43 + 0.16, 0.25), v3(each - 0.03, 0.32, 0.62), LIGHT, 0.05f);
            b.ashlar.block(s.at(c, 0.16, 0.25), v3(each - 0.03, 0.3, 0.65), BASE, 0.05f);
        }
        b.inlays.box(s.at(s.length / 2, HEIGHT + 0.012, 0.55), v3(s.length - 0.6, 0.02, 0.15), GOLD);
        for (int k = 0; k < 12; ++k)
            b.inlays.box(s.at(s.length * (k + 0.5) / 12.0, HEIGHT + 0.012, 0.96), v3(0.48, 0.02, 0.25), RED);
        // The shield is layered outward along local z: the stone's front is at 0.1, the red plate
        // spans 0.10–0.14 and the gold bar 0.135–0.165, so no layer shares a front face with the
        // one behind it.
        const Transform3D plaque = s.at(s.length / 2, 1.75, -0.15);
        b.ashlar.block(plaque, v3(1.5, 1.85, 0.2), LIGHT);
        b.metal.box(plaque.translated_local(v3(0, 0, 0.12)), v3(0.88, 1.25, 0.04), RED);
        b.metal.box(plaque.translated_local(v3(0, 0, 0.15)), v3(0.2, 0.7, 0.03), GOLD);
    }
}

// The slope's height at `along` metres from the centre on a ramp.
double slope(double along) { return HEIGHT * std::clamp((RAMP_END - along) / (RAMP_END - HALF), 0.0, 1.0); }

void ramps(Batches& b) {
    for (int r = 0; r < RAMPS; ++r) {
        const Vector3 d = DIRECTIONS[r];
        const Vector3 across = d.cross(UP);
        auto on = [&](double along, double cross, double lift) {
            return d * static_cast<float>(along) + across * static_cast<float>(cross) + UP * static_cast<float>(slope(along) + lift);
        };
        for (int edge : {-1, 1}) {
            for (auto [inside, width, color] : {std::tuple{0.28, 0.48, LIGHT}, std::tuple{0.28 + 0.48 + 0.38, 0.09, GOLD}}) {
                const double c0 = edge * (RAMP_HALF_WIDTH - inside), c1 = edge * (RAMP_HALF_WIDTH - inside - width);
                Vector3 p[4] = {on(HALF, c0, 0.02), on(RAMP_END, c0, 0.02), on(RAMP_END, c1, 0.02), on(HALF, c1, 0.02)};
                b.inlays.quad(p[0], p[1], p[2], p[3], color);
                // The same corners in reverse order: mirroring the band from edge 1 to edge -1
                // flips its winding, and with both quads either edge has a face turned upward.
                b.inlays.quad(p[3], p[2], p[1], p[0], color);
            }
            // Side walls: 5 courses × 8 sections under the edge, each no higher than the slope.
            const double section = (RAMP_END - HALF) / 8.0;
            for (int course = 0; course < 5; ++course)
                for (int k = 0; k < 8; ++k) {
                    const double bottom = 0.1 + 0.57 * course;
                    // The top is limited by the slope at the section's outer, lower end, less 0.08
                    // m, so no stone pokes through the ramp. In the last section that slope is 0,
                    // the height comes out negative in every course, and nothing is placed.
                    const double height = std::min(0.52, slope(HALF + section * (k + 1)) - 0.08 - bottom);
                    if (height < 0.15) continue;
                    const Vector3 centre = d * static_cast<float>(HALF + section * (k + 0.5)) +
                                           across * static_cast<float>(edge * (RAMP_HALF_WIDTH + 0.05)) +
                                           UP * static_cast<float>(bottom + height / 2);
                    b.ashlar.block(Transform3D(Basis::from_columns(d, UP, across), centre), v3(section - 0.04, height, 0.3),
                                   SAND.lightened(0.018f * static_cast<float>((course + k) % 4)));
                }
        }
        for (int k = 0; k < 8; ++k) {
            const double cross = -RAMP_HALF_WIDTH + (k + 0.5) * (2 * RAMP_HALF_WIDTH / 8.0);
            const Vector3 centre = d * static_cast<float>(RAMP_END + 0.3 + 0.53) + across * static_cast<float>(cross) + UP * 0.01f;
            b.inlays.box(Transform3D(Basis::from_columns(across, UP, d), centre), v3(0.56, 0.02, 1.06), k % 2 ? LIGHT : SAND);
        }
    }
}

void standards(Batches& b, Node3D& holder) {
    for (int i = 0; i < 4; ++i) {
        const Vector3 foot = standard_position(i);
        const Transform3D at = Transform3D::from_origin(foot);
        b.metal.cylinder(at, 0.57, 0.26, LIGHT, 8);
        // The pieces stack by their base heights: 0.26 + 0.62 = 0.88, then 0.88 + 0.22 = 1.1,
        // where the pole starts. Changing one height means moving what stands on it.
        b.metal.cylinder(at.translated_local(v3(0, 0.26, 0)), 0.44, 0.62, SAND, 8);
        b.metal.cylinder(at.translated_local(v3(0, 0.88, 0)), 0.57, 0.22, LIGHT, 8);
        b.metal.cylinder(at.translated_local(v3(0, 1.1, 0)), 0.095, 4.8, POLE);
        for (double y : {1.2, 3.1, 5.55, 5.88}) b.metal.cylinder(at.translated_local(v3(0, y, 0)), 0.14, 0.08, GOLD);
        b.metal.cylinder(at.translated_local(v3(0, 5.98, 0)), 0.12, 0.3, GOLD, 8);

        // The banner: 16 × 8 cells, narrowing towards mid-height, hanging from 5.55 m.
        SurfaceArrays cloth;
        constexpr int CU = 16, CV = 8;
        for (int j = 0; j <= CV; ++j)
            for (int k = 0; k <= CU; ++k) {
                const double u = static_cast<double>(k) / CU, v = static_cast<double>(j) / CV;
                const double width = 3.65 - 0.32 * std::sin(M_PI * v);
                cloth.vertices.push_back(v3((u - 0.5) * width, -2.55 * v, 0));
                cloth.normals.push_back(v3(0, 0, 1));
                cloth.uvs.emplace_back(static_cast<float>(u), static_cast<float>(v));
            }
        for (int j = 0; j < CV; ++j)
            for (int k = 0; k < CU; ++k) {
                const auto p = static_cast<std::uint32_t>(j * (CU + 1) + k), row = static_cast<std::uint32_t>(CU + 1);
                // Vertices lie in rows of 17, so the one below a vertex is 17 further on. Cell j =
                // 1, k = 2 has p = 19 and gives triangles 19, 36, 20 and 20, 36, 37.
                cloth.indices.insert(cloth.indices.end(), {p, p + row, p + 1, p + 1, p + row, p + row + 1});
            }
        // One material per banner, since the phase differs; a shared one would leave all four with
        // the last value set.
        auto flag = std::make_shared<ShaderMaterial>("coliseum/promontoire_flag");
        flag->set_shader_parameter("phase", static_cast<float>(1.4 * i));
        flag->cull_mode = CullMode::Disabled;
        auto mesh = std::make_shared<Mesh>();
        mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(cloth), flag);
        auto* banner = holder.add(std::make_unique<MeshInstance3D>("StandardCloth" + std::to_string(i), mesh));
        banner->set_transform(Transform3D(Basis::from_yaw(-0.28), foot + v3(0, 5.55, 0.12)));
    }
}

void centre(Batches& b) {
    const double y = HEIGHT + 0.027;
    // The width is taken inward from `outer`: 4.5 with 0.14 covers 4.36 to 4.5 m.
    auto ring = [&](double outer, double width, Color color) {
        constexpr int N = 96;
        for (int i = 0; i < N; ++i) {
            const double a0 = 2 * M_PI * i / N, a1 = 2 * M_PI * (i + 1) / N;
            auto p = [&](double a, double r) { return v3(std::cos(a) * r, y, std::sin(a) * r); };
            b.inlays.quad(p(a0, outer - width), p(a1, outer - width), p(a1, outer), p(a0, outer), color);
            b.inlays.quad(p(a0, outer), p(a1, outer), p(a1, outer - width), p(a0, outer - width), color);
        }
    };
    ring(4.5, 0.14, GOLD);
    ring(4.25, 0.055, RED);
    ring(3.65, 0.055, GOLD);
    for (int i = 0; i < 32; ++i) {
        const double a = 2 * M_PI * i / 32;
        b.inlays.box(Transform3D(Basis::from_yaw(-a), v3(std::cos(a) * 3.97, y, std::sin(a) * 3.97)), v3(0.26, 0.012, 0.24),
                     i % 2 ? GOLD : RED);
    }
    // The monogram: strips 0.27 m wide, each letter 1.4 m wide and 2.5 m deep.
    auto strip = [&](double x0, double z0, double x1, double z1) {
        // The ends are centre-line points and must differ, or there is no direction to normalise.
        // The box is 0.27 m longer than the line, half a width at either end, so strips meeting at
        // a corner fill it.
        const Vector3 a = v3(x0, y + 0.004, z0), c = v3(x1, y + 0.004, z1);
        const Vector3 mid = (a + c) * 0.5f;
        const Vector3 dir = (c - a).normalized();
        b.inlays.box(Transform3D(Basis::from_columns(dir.cross(UP).normalized() * -1.0f, UP, dir), mid),
                     v3(0.27, 0.012, (c - a).length() + 0.27), RED);
    };
    // Left edges of the two letters, their width, and half a strip's width. Insetting a centre
    // line by t puts the strip's outer edge on the letter's bounds: -1.35 + 0.135 - 0.135 = -1.35.
    const double q = -1.35, z = 0.5, w = 1.4, t = 0.135;
    strip(q + t, -1.25 + t, q + w - t, -1.25 + t);  // Q: a ring of four strips and a tail
    strip(q + t, 1.25 - t - 0.4, q + w - t, 1.25 - t - 0.4);
    strip(q + t, -1.25 + t, q + t, 1.25 - t - 0.4);
    strip(q + w - t, -1.25 + t, q + w - t, 1.25 - t - 0.4);
    strip(q + w * 0.55, 0.45, q + w - t, 1.25 - t);
    strip(z + t, -1.25 + t, z + w - t, -1.25 + t);  // Z: top, diagonal, bottom
    strip(z + w - t, -1.25 + t, z + t, 1.25 - t);
    strip(z + t, 1.25 - t, z + w - t, 1.25 - t);
}

MaterialRef vertex_colored(double metallic, double roughness) {
    auto m = std::make_shared<StandardMaterial3D>();
    // Without this flag the colours stored in the batches would not reach the surface, and the
    // stones would lose their shades.
    m->vertex_color_use_as_albedo = true;
    m->metallic = static_cast<float>(metallic);
    m->roughness = static_cast<float>(roughness);
    m->cull_mode = CullMode::Disabled;
    return m;
}

}  // namespace

void build(Node3D& holder) {
    Batches b;
    sides(b);
    ramps(b);
    standards(b, holder);
    centre(b);
    b.ashlar.finish(holder, "AshlarAndCoping", vertex_colored(0.0, 0.94));
    b.inlays.finish(holder, "PavingInlays", vertex_colored(0.0, 0.94));
    b.metal.finish(holder, "StandardsAndShields", vertex_colored(0.28, 0.65));
}

}  // namespace velkstra::game::promontoire_details
