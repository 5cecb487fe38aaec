// The canyon's meshes over the colliders canyon_world lays, and its distant landscape: the
// terraced skin drawn over each mesa collider, and beyond the playable world twenty great buttes
// and two monumental arches in one mesh, a ring of clouds, sagebrush along the road and three
// large advertising spaces. No generator: every device shows the same canyon.
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/physics/collision_object3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/canyon_world.hpp"
#include "game/world_view/prop_meshes.hpp"
#include "game/world_view/mesh_kit.hpp"
#include "game/world_view/scenery.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"
#include "game/world_view/drawn_world.hpp"
#include "game/world_view/world_paints.hpp"

namespace velkstra::game {

namespace {

constexpr double PI = std::numbers::pi;
// Ring heights as fractions of a butte's height, paired entry by entry with WIDTHS for rings 0 to
// 15. Close pairs make the terraces: from 0.205 to 0.24 the width falls from 1.035 to 0.86, a
// shelf, while from 0.26 to 0.43 it barely changes, a cliff.
constexpr std::array<double, 16> LEVELS = {0.0,  0.035, 0.19, 0.205, 0.24, 0.26,  0.43, 0.455,
                                           0.49, 0.52,  0.69, 0.71,  0.75, 0.78, 0.965, 1.0};
constexpr std::array<double, 16> WIDTHS = {1.13, 1.05, 1.01, 1.035, 0.86, 0.88, 0.84, 0.86,
                                           0.71, 0.73, 0.69, 0.71,  0.57, 0.59, 0.55, 0.51};
constexpr int SECTORS = 28;
constexpr std::array<double, 13> SKIN_LEVELS = {0.0, 0.07, 0.18, 0.2, 0.34, 0.36, 0.52, 0.54, 0.71, 0.73, 0.91, 0.94, 1.0};

// Restores the sign that rock_vertex strips with std::abs before its fractional power; a negative
// base there would give NaN.
double sgn(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// Gives each face its own three vertices and one normal, so the rock shades flat and needs no
// index list. The normal follows (q - p) x (r - p), so callers must order the corners to turn it
// outwards.
void triangle(SurfaceArrays& b, const Vector3& p, const Vector3& q, const Vector3& r, const Color& tint) {
    const Vector3 n = (q - p).cross(r - p).normalized();
    b.vertices.insert(b.vertices.end(), {p, q, r});
    b.normals.insert(b.normals.end(), {n, n, n});
    b.colors.insert(b.colors.end(), {tint, tint, tint});
}

// A point on the mesa skin, measured from an origin at half height. Equal arguments give the equal
// point, which is how neighbouring bands meet without cracks, and sector n wraps to 0 to close the
// seam. The seed s shifts the waves and picks the depth.
Vector3 skin_vertex(double t, int ring, int sector, int n, double r, double H, int s) {
    const double a = PI / 2 + 2 * PI * (sector % n) / n;
    // The warp bends a ring up and down, but sin(PI * t) fades it out at t = 0 and t = 1, so foot
    // and rim keep their levels.
    const double tp = t + 0.025 * std::sin(3 * a + s + 0.4 * ring) * std::sin(PI * t);
    const double e = 1 + 0.055 * std::sin(3 * a + s) + 0.035 * std::cos(5 * a - s);
    // Grooves start 2 above the foot and reach full depth at 4, leaving the lowest part at its
    // full width. Depth is capped at 0.7 however large r grows, and odd rings take only 12 percent
    // of it.
    const double inset = std::min(0.055 * r, 0.7) * smoothstep(2.0, 4.0, tp * H) * (ring % 2 == 0 ? 1.0 : 0.12) *
                         (0.5 + 0.5 * std::sin(3 * a + s));
    const double q = r * (1.14 + (0.77 - 1.14) * tp) - inset;
    const double x = q * e * std::cos(a) + 0.045 * r * std::sin(3 * tp + s);
    const double y = (tp - 0.5) * H + 0.018 * H * std::sin(PI * tp) * std::sin(2 * a + s) -
                     0.045 * H * std::pow(tp, 4) * (0.5 + 0.5 * std::sin(3 * a + s));
    const double z = q * e * std::sin(a) * (0.72 + 0.15 * (s % 3));
    return v3(x, y, z);
}

// A point on a butte whose origin is the centre of its foot, unlike skin_vertex. ring indexes
// LEVELS and WIDTHS unchecked, so it must lie in 0 to 15; sector may equal SECTORS, which wraps to
// 0 and shuts the seam.
Vector3 rock_vertex(const Vector3& at, const Vector3& size, int s, int ring, int sector) {
    const double a = 2 * PI * (sector % SECTORS) / SECTORS;
    const double level = LEVELS[static_cast<std::size_t>(ring)];
    const double t = level + 0.018 * std::sin(2.7 * ring + s) * std::sin(PI * level);
    const double outline = 1 + 0.09 * std::sin(3 * a + s) + 0.055 * std::cos(7 * a + 0.7 * s);
    const double w = WIDTHS[static_cast<std::size_t>(ring)] * outline;
    // A power below 1 swells the circle towards a rounded square: at 45 degrees 0.707 becomes
    // about 0.78, while the axis directions stay at 1.
    const double cx = sgn(std::cos(a)) * std::pow(std::abs(std::cos(a)), 0.73);
    const double sz = sgn(std::sin(a)) * std::pow(std::abs(std::sin(a)), 0.73);
    const double crest = 0.028 * std::sin(2 * a + s) + 0.012 * std::cos(5 * a + s);
    // The 0.09 * t term leans the butte towards +x as it rises, and crest is scaled by t, so the
    // foot stays level while the rim undulates.
    return at + v3(cx * size.x * w + 0.09 * t * size.x, size.y * (t + crest * t), sz * size.z * w);
}

void butte(SurfaceArrays& b, const Vector3& at, const Vector3& size, int s) {
    // Adding 5 before the second modulo keeps the blend weight between 0 and 4/7 even for a
    // negative s; s = 8 gives 3/7.
    const Color tint = Color::hex("#CB7854").lerp(Color::hex("#E7A16B"), static_cast<float>(((s % 5) + 5) % 5) / 7.0f);
    for (int ring = 0; ring < 15; ++ring)
        for (int j = 0; j < SECTORS; ++j) {
            const Vector3 a = rock_vertex(at, size, s, ring, j), bb = rock_vertex(at, size, s, ring, j + 1);
            const Vector3 c = rock_vertex(at, size, s, ring + 1, j), d = rock_vertex(at, size, s, ring + 1, j + 1);
            triangle(b, a, c, bb, tint);
            triangle(b, bb, c, d, tint);
        }
    // The cap is a fan from the summit's centre, with j + 1 ahead of j so that it faces up. No
    // underside is built, so the foot has to sit below the ground.
    for (int j = 0; j < SECTORS; ++j)
        triangle(b, at + v3(0, size.y, 0), rock_vertex(at, size, s, 15, j + 1), rock_vertex(at, size, s, 15, j), tint);
}

// A point on the arch's tube: f runs along the arch from 0 to PI and c runs around its
// cross-section. The yaw comes last, so the shaping is done in the arch's own axes.
Vector3 arch_vertex(const Vector3& at, const Basis& B, double f, double c, int s) {
    const Vector3 centre = v3(62 * std::cos(f), 3 + 48 * std::sin(f), 0);
    // The normal of an ellipse with half-axes 62 and 48 takes them swapped, (48 cos f, 62 sin f);
    // the direction of the centre itself would skew the cross-section against the path.
    const Vector3 radial = v3(48 * std::cos(f), 62 * std::sin(f), 0).normalized();
    const double thickness = 12 + 2.5 * std::sin(3 * f + s) + 1.5 * std::cos(7 * f);
    Vector3 p = centre + radial * static_cast<float>(thickness * std::cos(c)) +
                v3(0, 0, (14 + 2 * std::sin(4 * f)) * std::sin(c));
    p.y += static_cast<float>(1.1 * std::sin(8 * f + s));
    return at + B.xform(p);
}

void arch(SurfaceArrays& b, const Vector3& at, double yaw, int s) {
    const Basis B = Basis::from_yaw(yaw);
    const Color tint = Color::hex("#DE965F");
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 12; ++j) {
            const double f0 = PI * i / 30, f1 = PI * (i + 1) / 30, c0 = 2 * PI * j / 12, c1 = 2 * PI * (j + 1) / 12;
            const Vector3 a = arch_vertex(at, B, f0, c0, s), bb = arch_vertex(at, B, f1, c0, s);
            const Vector3 c = arch_vertex(at, B, f0, c1, s), d = arch_vertex(at, B, f1, c1, s);
            triangle(b, a, bb, c, tint);
            triangle(b, bb, d, c, tint);
        }
    // The tube has no end caps: its feet end near y = 3, below the tops of these piers, which rise
    // from -12 to about 10. Only the piers' offsets turn with yaw.
    butte(b, at + B.xform(v3(-62, -12, 0)), v3(18, 22, 18), s - 1);
    butte(b, at + B.xform(v3(62, -12, 0)), v3(18, 22, 18), s + 1);
}

void build_clouds(WorldHost& host) {
    const SphereMesh sphere(0.5f, 1.0f, 12, 5);
    const SurfaceArrays* unit = sphere.surface_arrays(0);
    SurfaceArrays out;
    for (int i = 0; i < 11; ++i) {
        const double h = 2 * PI * i / 11 + 0.24;
        const Vector3 centre = v3(480 * std::cos(h), 112 + 22 * (i % 3), 480 * std::sin(h));
        // This yaw points local z away from the world's centre and local x along the ring, so the
        // row of puffs shows its long side to the middle.
        const Basis Q = Basis::from_yaw(PI / 2 - h);
        for (int j = 0; j < 4; ++j) {
            const Vector3 size = v3(52 + 14 * (j % 2), 33 + 11 * (j % 3), 40);
            const Vector3 puff = centre + Q.xform(v3((j - 1.5) * 18, (j == 1 || j == 2) ? 5 : 0, 7 * (j % 2)));
            const std::size_t count = unit->element_count();
            for (std::size_t e = 0; e < count; ++e) {
                // Indices are unrolled into plain corners, so the output needs none and puffs can
                // be appended without an offset.
                const std::uint32_t k = unit->indices.empty() ? static_cast<std::uint32_t>(e) : unit->indices[e];
                const Vector3 v = unit->vertices[k];
                out.vertices.push_back(puff + Q.xform(v3(v.x * size.x, v.y * size.y, v.z * size.z)));
                // On a sphere about the origin the position doubles as the normal. Dividing by
                // size, not multiplying, keeps it square to the stretched surface.
                out.normals.push_back(Q.xform(v3(v.x / size.x, v.y / size.y, v.z / size.z).normalized()));
            }
        }
    }
    auto* node = host.arena->emplace_child<MeshInstance3D>(
        "CanyonClouds", triangle_mesh(std::move(out), std::make_shared<ShaderMaterial>("canyon_clouds")));
    node->cast_shadow = ShadowCasting::Off;
}

void build_vegetation(WorldHost& host) {
    const Circuit& c = *host.circuit;
    const SphereMesh sphere(0.5f, 1.0f, 8, 3);
    const SurfaceArrays* unit = sphere.surface_arrays(0);
    SurfaceArrays out;
    const double L = c.length;
    for (int i = 0; i < 90; ++i) {
        const int side = i % 2 == 0 ? -1 : 1;
        const Transform3D pose = c.sample((i + 0.37) * L / 90, side * (19.0 + 2.7 * (i % 7)));
        // A spot clear of its own stretch can still land beside another stretch of the circuit, so
        // the gap is measured again and spots nearer than 17 are dropped.
        if (c.nearest(pose.origin).gap < 17.0) continue;
        for (int j = 0; j < 3; ++j) {
            // The 2.1 radian step puts the three blobs at roughly thirds of a circle. The height
            // is fixed at 0.28 and ignores the pose's own.
            const Vector3 centre = v3(pose.origin.x + 0.55 * std::sin(2.1 * j), 0.28, pose.origin.z + 0.55 * std::cos(2.1 * j));
            const Vector3 size = v3(1.4, 1.0 + 0.2 * ((i + j) % 3), 1.2);
            const Color colour = Color::hex(j % 2 == 0 ? "#405629" : "#626035");
            // Read before this blob's vertices go in, so its indices, which count from 0, can be
            // shifted to its own part of the shared arrays.
            const std::uint32_t base = static_cast<std::uint32_t>(out.vertices.size());
            for (std::size_t k = 0; k < unit->vertices.size(); ++k) {
                const Vector3 v = unit->vertices[k];
                const Vector3 n = unit->normals.empty() ? v : unit->normals[k];
                const float swell = static_cast<float>(1 + 0.16 * std::sin(2.4 * k + i));
                out.vertices.push_back(centre + v3(v.x * size.x, v.y * size.y, v.z * size.z) * swell);
                out.normals.push_back(v3(n.x / size.x, n.y / size.y, n.z / size.z).normalized());
                out.colors.push_back(colour);
            }
            if (unit->indices.empty()) {
                for (std::size_t k = 0; k < unit->vertices.size(); ++k) out.indices.push_back(base + static_cast<std::uint32_t>(k));
            } else {
                for (std::uint32_t k : unit->indices) out.indices.push_back(base + k);
            }
        }
    }
    auto paint = std::make_shared<StandardMaterial3D>(Color(1, 1, 1));
    paint->vertex_color_use_as_albedo = true;
    paint->roughness = 1.0f;
    auto* node = host.arena->emplace_child<MeshInstance3D>("CanyonSagebrush", triangle_mesh(std::move(out), paint));
    node->cast_shadow = ShadowCasting::Off;
}

}  // namespace

namespace canyon_visuals {

MaterialRef sand_material() {
    auto m = std::make_shared<ShaderMaterial>("canyon_ground");
    m->set_shader_parameter("base_color", Color::hex("#8A7858"));
    m->set_shader_parameter("bank_color", Color::hex("#805B40"));
    return m;
}

MaterialRef rock_material(Color color) {
    auto m = std::make_shared<ShaderMaterial>("canyon_rock");
    m->set_shader_parameter("base_color", color);
    return m;
}

MaterialRef road_material() {
    auto m = std::make_shared<ShaderMaterial>("canyon_road");
    m->set_shader_parameter("asphalt_color", Color::hex("#343D45"));
    m->set_shader_parameter("dust_color", Color::hex("#8A7858"));
    return m;
}

void configure_lighting(Environment& e, DirectionalLight3D& sun) {
    e.background_mode = BackgroundMode::Sky;
    e.sky = ProceduralSky{};
    e.sky.sky_curve = 0.15f;
    e.sky.sky_top_color = Color::hex("#2586DF");
    e.sky.sky_horizon_color = Color::hex("#5EA9E3");
    e.sky.ground_bottom_color = Color::hex("#9C8165");
    // Copied after sky_horizon_color is set, so both halves of the sky meet in one colour; moved
    // higher up it would copy the default.
    e.sky.ground_horizon_color = e.sky.sky_horizon_color;
    e.ambient_light_color = Color::hex("#B0C6EB");
    e.ambient_light_energy = 0.36f;
    e.tonemap_mode = ToneMapper::Filmic;
    e.fog_enabled = true;
    e.fog_sky_affect = 0.0f;
    e.fog_light_color = Color::hex("#B5C7EA");
    e.fog_light_energy = 0.65f;
    e.fog_density = 0.0003f;
    const float deg = static_cast<float>(std::numbers::pi / 180.0);
    sun.set_rotation(v3(-48 * deg, -32 * deg, 0));
    sun.light_energy = 0.9f;
    sun.light_color = Color::hex("#FFF3E4");
    sun.shadow_enabled = true;
    sun.shadow_max_distance = 75.0f;
}

MaterialRef landscape_material() { return std::make_shared<ShaderMaterial>("canyon_landscape"); }

MeshRef mesa_skin(double r, double H, int s) {
    // Non-negative seeds give 12 to 15 sides and a tint up to 0.6 of the way to the second colour.
    // No material is attached here; mesa supplies it.
    const int n = 12 + (s % 4);
    const Color tint = Color::hex("#CA8555").lerp(Color::hex("#B96B48"), static_cast<float>(s % 4) / 5.0f);
    SurfaceArrays b;
    for (int k = 0; k < 12; ++k)
        for (int j = 0; j < n; ++j) {
            const double t0 = SKIN_LEVELS[static_cast<std::size_t>(k)], t1 = SKIN_LEVELS[static_cast<std::size_t>(k + 1)];
            const Vector3 a = skin_vertex(t0, k, j, n, r, H, s), bb = skin_vertex(t0, k, j + 1, n, r, H, s);
            const Vector3 c = skin_vertex(t1, k + 1, j, n, r, H, s), d = skin_vertex(t1, k + 1, j + 1, n, r, H, s);
            triangle(b, a, c, bb, tint);
            triangle(b, bb, c, d, tint);
        }
    for (int j = 0; j < n; ++j)
        triangle(b, v3(0, H / 2, 0), skin_vertex(1.0, 12, j + 1, n, r, H, s), skin_vertex(1.0, 12, j, n, r, H, s), tint);
    return triangle_mesh(std::move(b));
}

}  // namespace canyon_visuals

namespace {

// Read by index in paints, so rocks[k] carries entry k; arch_block uses entry 1 and rock takes the
// index from its caller.
const Color ROCK_COLORS[4] = {Color::hex("#BD6744"), Color::hex("#A65B46"), Color::hex("#CE8554"), Color::hex("#D59665")};

// Draws the canyon piece by piece as the CanyonLooks calls arrive. paints has to run first: until
// then the shared materials are empty and signs has not been given its factory and arena. The kit
// is held by reference and must outlive the object.
class DrawnCanyon : public CanyonLooks {
public:
    explicit DrawnCanyon(MeshKit& kit) : kit_(kit) {}

    void paints(WorldHost& host) override {
        sand = canyon_visuals::sand_material();
        for (int k = 0; k < 4; ++k) rocks[k] = canyon_visuals::rock_material(ROCK_COLORS[k]);
        sculpted = canyon_visuals::landscape_material();
        signs.factory = &kit_;
        signs.arena = host.arena;
    }

    void floor(WorldHost& host) override {
        // The top face lies at -1.08 + 1 = -0.08, under the road's ribbons.
        if (MeshInstance3D* floor = kit_.box(host.ground, v3(1000, 2, 1000), v3(0, -1.08, 0), Color::hex("#8A7858")))
            floor->material_override = sand;
    }

    void embankments(WorldHost& host, const RouteMesh& m) override {
        kit_.shape(host.arena, props::route_mesh(m, sand), Vector3::zero(), sand);
    }

    void shoulder(WorldHost& host, const RouteMesh& m) override {
        kit_.shape(host.arena, props::route_mesh(m, sand), Vector3::zero(), sand);
    }

    void road(WorldHost& host) override {
        MeshKit& f = kit_;
        const Circuit& c = *host.circuit;
        MaterialRef road = canyon_visuals::road_material();
        // Lifts keep the layers apart: asphalt at 0.025, edge lines at 0.04, dashes at 0.05. At
        // equal heights they would flicker against each other.
        f.shape(host.arena, props::route_mesh(c.ribbon(-8, 8, 0.025), road), Vector3::zero(), road);
        MaterialRef line = f.mat(Color::hex("#E7E1D2"));
        for (double lane : {-7.5, 7.5})
            f.shape(host.arena, props::route_mesh(c.ribbon(lane - 0.06, lane + 0.06, 0.04), line), Vector3::zero(), line);
    }

    void sand_zone(WorldHost& host, const RouteMesh& m) override {
        MaterialRef zone = canyon_visuals::sand_material();
        kit_.shape(host.arena, props::route_mesh(m, zone), Vector3::zero(), zone);
    }

    void dashes(WorldHost& host) override {
        const Circuit& c = *host.circuit;
        const double L = c.length;
        // Rounds the number of 3-unit steps up, then shrinks the step so that a whole number fits
        // the lap: L = 1000 gives 334 steps of about 2.994. With i += 3, a 2.6 dash then lies
        // about every 8.98.
        const double pitch = L / std::ceil(L / 3);
        const int dashes = static_cast<int>(std::ceil(L / pitch));
        for (int i = 0; i < dashes; i += 3) {
            const Transform3D p = c.sample(i * pitch);
            auto* dash = kit_.box(host.arena, v3(0.13, 0.012, 2.6), Vector3::zero(), Color::hex("#E7E1D2"));
            // Lifts along the road's own up axis, not the world's, so a dash stays 0.05 off the
            // surface on banked or sloping parts.
            dash->set_transform(Transform3D(p.basis, p.origin + p.basis.y() * 0.05f));
        }
    }

    void mesa(WorldHost& host, const Transform3D& place, double r, double H, int s) override {
        // The skin has its origin at half height, so place has to be the mesa's middle and not its
        // foot.
        MeshInstance3D* visual = kit_.shape(host.arena, canyon_visuals::mesa_skin(r, H, s), Vector3::zero(), sculpted);
        visual->set_transform(place);
    }

    void arch_block(WorldHost& host, const Transform3D& place) override {
        MeshInstance3D* block = kit_.shape(host.arena, std::make_shared<BoxMesh>(v3(4, 3, 6)), Vector3::zero(), rocks[1]);
        block->set_transform(place);
    }

    void lookout_rails(WorldHost& host, const Vector3& P) override {
        const Color rail = Color::hex("#655145");
        for (double z : {-3.5, 3.5}) {
            kit_.box(host.arena, v3(10, 0.14, 0.18), P + v3(0, 3, z), rail);
            for (double x : {-4.5, 0.0, 4.5}) kit_.box(host.arena, v3(0.16, 1.1, 0.16), P + v3(x, 2.6, z), rail);
        }
    }

    void dune(WorldHost& host, const Transform3D& place) override {
        MeshInstance3D* dune = kit_.shape(host.arena, std::make_shared<SphereMesh>(1.0f, 2.0f, 24, 8), Vector3::zero(), sand);
        dune->set_transform(place);
    }

    void cactus_trunk(WorldHost& host, Node3D& root, double h) override {
        kit_.cylinder(&root, 0.2, h, v3(0, h / 2, 0), CACTUS, 0, 7);
    }

    void cactus_arms(WorldHost& host, Node3D& root, double h) override {
        for (int side : {-1, 1}) {
            // For h = 4 the lower arm leaves the trunk at 1.92 and its upright runs to 3.0; the
            // other goes from 2.6 to 3.68. Both tips stay under the trunk's top, since 0.65 + 0.27
            // is below 1.
            const double y = (side < 0 ? 0.48 : 0.65) * h;
            kit_.rod(&root, v3(0, y, 0), v3(0.66 * side, y, 0), 0.15, CACTUS);
            kit_.cylinder(&root, 0.15, 0.27 * h, v3(0.66 * side, y + 0.135 * h, 0), CACTUS, 0, 7);
        }
    }

    void dry_bush(WorldHost& host, const Vector3& p) override {
        for (int k = 0; k < 5; ++k) {
            const double b = 2 * PI * k / 5;
            kit_.rod(host.arena, p, p + v3(0.45 * std::cos(b), 0.35 + 0.22 * (k % 2), 0.45 * std::sin(b)), 0.035,
                             Color::hex("#887044"));
        }
    }

    void rock(WorldHost& host, const Transform3D& place, double Q, int paint) override {
        // A height of 1.3 Q against a width of 2 Q flattens the stone, and 6 by 3 segments leave
        // it coarse. paint indexes rocks unchecked and must be 0 to 3.
        MeshInstance3D* rock = kit_.shape(
            host.arena, std::make_shared<SphereMesh>(static_cast<float>(Q), static_cast<float>(1.3 * Q), 6, 3), Vector3::zero(), rocks[paint]);
        rock->set_transform(place);
    }

    void billboard_post(WorldHost& host, Node3D& root, double x) override {
        kit_.box(&root, v3(0.3, 5.3, 0.3), v3(x, 2.65, 0), Color::hex("#2A2F36"));
    }

    void billboard_board(WorldHost& host, Node3D& root) override {
        kit_.box(&root, v3(11, 4, 0.35), v3(0, 6, 0), Color::hex("#1A1F26"));
    }

    void billboard_face(WorldHost& host, Node3D& node, int i) override {
        // i picks a row unchecked, so it must be 0 to 5.
        static const char* TEXTS[6][2] = {{"VELKSTRA", "FIVE SECONDS • ONE CROWN"}, {"CANYON MOTOR CLUB", "FULL THROTTLE"},
                                          {"BISON POWER", "HEAVY METAL • BIG IMPACT"}, {"VELKSTRA", "WELCOME TO THE DUEL"},
                                          {"DESERT DRIVE", "NO LIMITS • CANYON"},    {"VELKSTRA", "MONTE. RÉSISTE. GAGNE."}};
        MeshKit& f = kit_;
        Node3D* root = &node;
        const Color accent = Color::hex(i % 2 == 0 ? "#E79B52" : "#C6A373");
        MaterialRef glow = f.mat(accent, 0, 0.65, true);
        for (double x : {-5.35, 5.35}) f.shape(root, std::make_shared<BoxMesh>(v3(0.14, 3.8, 0.16)), v3(x, 6, 0.26), glow);
        for (double y : {4.18, 7.82}) f.shape(root, std::make_shared<BoxMesh>(v3(10.8, 0.14, 0.16)), v3(0, y, 0.26), glow);
        auto bulb = std::make_shared<SphereMesh>(0.075f, 0.15f, 6, 3);
        for (double y : {4.45, 7.55})
            for (int k = 0; k < 20; ++k) f.shape(root, bulb, v3(-4.9 + 0.516 * k, y, 0.27), glow);
        // Both sides carry the same text, the back one turned by PI so that it reads from behind.
        // The board's faces lie at 0.175 and -0.175, so 0.29 and -0.22 put the labels just outside
        // them.
        for (int face : {1, -1}) {
            const Basis turn = Basis::from_yaw(face > 0 ? 0 : PI);
            auto* title = root->emplace_child<Label3D>("BillboardTitle");
            title->text = TEXTS[i][0];
            title->font = Scenery::FONT;
            title->font_size = 100;
            title->pixel_size = 0.01f;
            title->modulate = accent;
            title->outline_size = 4;
            title->set_transform(Transform3D(turn, v3(0, 6.5, face > 0 ? 0.29 : -0.22)));
            auto* sub = root->emplace_child<Label3D>("BillboardSubtitle");
            sub->text = TEXTS[i][1];
            sub->font_size = 45;
            sub->pixel_size = 0.009f;
            sub->set_transform(Transform3D(turn, v3(0, 5.3, face > 0 ? 0.29 : -0.22)));
        }
    }

    void grounded_sign(WorldHost&, Node3D& sign, const char* text, double w) override { signs.signboard_face(sign, text, w); }

    void sign_post(WorldHost& host, Node3D& sign, const Vector3& size, const Vector3& at) override {
        kit_.box(&sign, size, at, Color::hex("#4A3B31"));
    }

    void start_line(WorldHost& host) override { signs.start_line(host, 0.014, 0.06); }

    void grid_lines(WorldHost& host) override { signs.grid_lines(host); }

    void backdrop(WorldHost& host) override {
        SurfaceArrays b;
        for (int g : {-1, 1}) {
            // Rows of five on the two x sides, then on the two z sides. A foot at -2 hides the
            // open underside below the floor, and the seed ranges 0-4, 7-11, 13-17 and 19-23 do
            // not overlap, so no two of the twenty share a seed.
            for (int i = 0; i < 5; ++i)
                butte(b, v3(g * (432 + 57 * (i % 2)), -2, -300 + 148 * i), v3(104, 62 + 19 * (i % 3), 92), g < 0 ? i : i + 7);
            for (int i = 0; i < 5; ++i)
                butte(b, v3(-315 + 151 * i, -2, g * (430 + 51 * (i % 2))), v3(93, 58 + 19 * (i % 3), 104),
                      g < 0 ? i + 13 : i + 19);
        }
        arch(b, v3(291, 0, -56), PI / 2, 3);
        arch(b, v3(-66, 0, 286), 0, 8);
        auto* backdrop = host.arena->emplace_child<MeshInstance3D>("CanyonBackdrop",
                                                                   triangle_mesh(std::move(b), canyon_visuals::landscape_material()));
        backdrop->cast_shadow = ShadowCasting::Off;
        build_clouds(host);
        build_vegetation(host);
    }

    void ad_space(WorldHost& host, Node3D& node, int n, const char* title, const char* caption, const Color& colour) override {
        MeshKit& f = kit_;
        Node3D* root = &node;
        char material_name[32];
        // n = 1 gives Ad_canyon_large_01. The prefix takes 16 characters and an int at most 11, so
        // 32 is enough.
        std::snprintf(material_name, sizeof material_name, "Ad_canyon_large_%02d", n);
        for (double x : {-11.7, 11.7}) f.box(root, v3(0.75, 9.5, 0.75), v3(x, 4.75, 0), Color::hex("#4A3B31"));
        auto* panel = f.box(root, v3(37, 13, 0.6), v3(0, 16, 0), Color::hex("#1E2630"));
        panel->set_name("AdvertisingPanel");
        panel->set_meta("advertising_material", material_name);
        for (double y : {9.65, 22.35}) f.box(root, v3(36.7, 0.22, 0.7), v3(0, y, 0), colour);
        for (int face : {1, -1}) {
            // Only the title takes the space's colour; the caption keeps the label's own.
            auto label = [&](const char* text, int size, double pixel, double y, double z, bool tinted) {
                auto* l = root->emplace_child<Label3D>("AdText");
                l->text = text;
                l->font = Scenery::FONT;
                l->font_size = size;
                l->pixel_size = static_cast<float>(pixel);
                l->outline_size = 0;
                if (tinted) l->modulate = colour;
                // z * face moves the label to the other side and the yaw turns it to be read from
                // there; 0.34 clears the panel's face at 0.3.
                l->set_transform(Transform3D(Basis::from_yaw(face > 0 ? 0 : PI), v3(0, y, z * face)));
            };
            label(title, 160, 0.0255, 18.0, 0.34, true);
            label(caption, 90, 0.0225, 14.4, 0.35, false);
        }
        // Has to come last, once the posts, panel, strips and labels hang under root; no pointer
        // to them is used afterwards.
        merge_static_meshes(root);
    }

private:
    inline static const Color CACTUS = Color::hex("#687047");
    Scenery signs;
    MaterialRef sand, sculpted;
    MaterialRef rocks[4];
    MeshKit& kit_;
};

}  // namespace

std::unique_ptr<CanyonLooks> drawn_canyon(MeshKit& kit) { return std::make_unique<DrawnCanyon>(kit); }

}  // namespace velkstra::game
