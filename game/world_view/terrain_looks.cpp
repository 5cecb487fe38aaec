// The quarry's and the moon base's meshes over the colliders terrain_world lays.
#include <cmath>
#include <numbers>

#include "engine/core/files.hpp"
#include "engine/core/random.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world_view/prop_meshes.hpp"
#include "game/world_view/mesh_kit.hpp"
#include "game/world_view/scenery.hpp"
#include "game/world/terrain_world.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"
#include "game/world_view/drawn_world.hpp"
#include "game/world_view/world_paints.hpp"

namespace velkstra::game {

namespace quarry_road {
// Builds a new dirt material on each call, so parameters set on one result leave the others alone.
// The ground_detail texture is bound only when stable_filter is true; with false the shader is
// told so by the flag and gets no texture from here.
MaterialRef create(double patch_contrast, bool stable_filter) {
    auto m = std::make_shared<ShaderMaterial>("dirt");
    m->set_shader_parameter("base_color", Color::hex("#80603D"));
    m->set_shader_parameter("patch_contrast", static_cast<float>(patch_contrast));
    m->set_shader_parameter("stable_filter", stable_filter);
    if (stable_filter) {
        TextureRef detail = Texture2D::load(files::asset_path("quarry_ground_detail.png"));
        if (!detail) {
            // Without the file a fixed grain of our own stands in, the same on every device.
            Image grain(64, 64, Color(1, 1, 1, 1));
            // The constant seed, with pixels filled row by row from one generator, makes the grain
            // repeatable. Changing the seed or the loop order changes the pattern.
            RandomGenerator rng(64064);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    // With randf between 0 and 1, v runs from 0.55 to 1, so the grain darkens the
                    // ground by less than half.
                    const float v = static_cast<float>(0.55 + 0.45 * rng.randf());
                    // Green and blue are slightly lower than red, which keeps the grain warm: v =
                    // 1 gives (1, 0.96, 0.9).
                    grain.set_pixel(x, y, Color(v, v * 0.96f, v * 0.9f, 1));
                }
            detail = std::make_shared<Texture2D>(std::move(grain));
        }
        m->set_shader_parameter("ground_detail", detail);
    }
    return m;
}
}  // namespace quarry_road

namespace {

constexpr double PI = std::numbers::pi;

// Returns a separate material per call. paints relies on this when it sets "track" on the road's
// material without touching the soil's.
std::shared_ptr<ShaderMaterial> regolith(Color base) {
    auto m = std::make_shared<ShaderMaterial>("regolith");
    m->set_shader_parameter("base_color", base);
    return m;
}

// Draws the terrain pieces through one borrowed MeshKit. paints has to run before the other
// methods, since it sets the materials, the moon flag and the sign builder's arena that they read.
// Most methods then add meshes under host.arena or under the body they are handed, and the slab
// mesh is the one shape kept between calls.
class DrawnTerrain : public TerrainLooks {
public:
    explicit DrawnTerrain(MeshKit& kit) : kit_(kit) {}

    void paints(WorldHost& host) override {
        // Drops the mesh kept from an earlier world; the next cliff_slab call builds it again.
        slab = nullptr;
        moon = host.track_id == Circuit::MOON_BASE;
        signs.factory = &kit_;
        // Refreshed for each world, because the container calls in quarry_yard pass no parent of
        // their own.
        signs.arena = host.arena;
        auto soil_shader = regolith(Color::hex(moon ? "#4A4D55" : "#604830"));
        soil_paint = soil_shader;
        // The crater paint is a copy so that vertex_tint is switched on for craters alone. Set on
        // soil_shader itself, it would also apply to the ground and skirt, whose arrays are given
        // no such greys.
        auto crater = std::static_pointer_cast<ShaderMaterial>(soil_shader->duplicate());
        crater->set_shader_parameter("vertex_tint", true);
        crater_paint = crater;
        if (moon) {
            rock_paint = std::make_shared<ShaderMaterial>("lunar_rock");
            auto road_shader = regolith(Color::hex("#70747D"));
            road_shader->set_shader_parameter("track", 1.0f);
            road_paint = road_shader;
        } else {
            rock_paint = kit_.textured(Color::hex("#796650"), 6.0, 0.1);
            road_paint = quarry_road::create();
        }
    }

    void quarry_floor(WorldHost& host) override {
        // The box is 1 m thick and centred at -0.5, so its top face lies at y = 0. The kit may
        // return null, hence the test; the override then replaces the plain colour with the soil
        // shader.
        if (MeshInstance3D* floor = kit_.box(host.ground, v3(650, 1, 500), v3(0, -0.5, 0), Color::hex("#806346")))
            floor->material_override = soil_paint;
    }

    void lunar_ground(WorldHost& host, const RouteMesh& grid) override {
        kit_.shape(host.arena, props::faceted_mesh(grid, soil_paint), Vector3::zero(), soil_paint);
    }

    // Continues the ground outward from a 460 by 390 m rectangle to twice that size, in ten rings
    // that follow ground_y, then lays a flat plane below for the distance.
    void lunar_skirt(WorldHost& host) override {
        const Circuit& c = *host.circuit;
        std::vector<Vector3> border;
        // The four loops walk the rectangle in 5 m steps. Each stops one step before its far
        // corner, which the next loop supplies, so no corner appears twice: 78 + 92 + 78 + 92 =
        // 340 points.
        for (int z = -195; z <= 190; z += 5) border.push_back(v3(-230, 0, z));
        for (int x = -230; x <= 225; x += 5) border.push_back(v3(x, 0, 195));
        for (int z = 195; z >= -190; z -= 5) border.push_back(v3(230, 0, z));
        for (int x = 230; x >= -225; x -= 5) border.push_back(v3(x, 0, -195));
        SurfaceArrays skirt;
        // Takes its point by value and replaces y with the ground height, so the border itself
        // stays at y = 0 and can be scaled again for the next ring. The texture coordinates are
        // world x and z, in metres.
        auto put = [&](Vector3 p) {
            p.y = static_cast<float>(terrain_world::ground_y(c, p));
            skirt.vertices.push_back(p);
            skirt.uvs.emplace_back(p.x, p.z);
        };
        const std::size_t n = border.size();
        for (int r = 0; r < 10; ++r)
            for (std::size_t i = 0; i < n; ++i) {
                // The modulo joins the last border point to the first; without it the ring would
                // have a gap at the starting corner.
                const Vector3 e0 = border[i], e1 = border[(i + 1) % n];
                // Inner and outer scale of ring r, measured from the origin. Ring 0 spans 1.0 to
                // 1.1 and ring 9 spans 1.9 to 2.0, so the side at x = 230 ends at x = 460.
                const float s0 = 1 + 0.1f * r, s1 = 1.1f + 0.1f * r;
                const Vector3 pa = e0 * s0, pb = e1 * s0, pc = e0 * s1, pd = e1 * s1;
                // The border runs clockwise seen from above; these wind counter-clockwise.
                put(pa), put(pc), put(pb);
                put(pb), put(pc), put(pd);
            }
        skirt.generate_normals();
        MeshKit& f = kit_;
        f.shape(host.arena, triangle_mesh(std::move(skirt), soil_paint), Vector3::zero(), soil_paint);
        // Reaches 800 m from the centre each way, well past the skirt's outer edge at 460 and 390
        // m.
        f.shape(host.arena, std::make_shared<PlaneMesh>(Vector2(1600, 1600)), v3(0, -2.03, 0), soil_paint);
    }

    void soil(WorldHost& host, const RouteMesh& mesh) override {
        kit_.shape(host.arena, props::route_mesh(mesh, soil_paint), Vector3::zero(), soil_paint);
    }

    void road(WorldHost& host) override {
        const double w = host.circuit->half_width;
        kit_.shape(host.arena, props::route_mesh(host.circuit->ribbon(-w, w, 0.028), road_paint), Vector3::zero(),
                           road_paint);
    }

    void rock(WorldHost& host, Node3D* parent, const RouteMesh& shape, const Vector3& at) override {
        kit_.shape(parent, props::faceted_mesh(shape, rock_paint), at, rock_paint);
    }

    void cliff_slab(WorldHost& host, const Vector3& at) override {
        // Built on first use and shared by later slabs, which differ only in position.
        if (!slab) slab = props::frustum_mesh(14, 11, 5, 8);
        kit_.shape(host.arena, slab, at, rock_paint);
    }

    void conveyor_leg(WorldHost& host, Node3D& body, const Vector3& at) override {
        kit_.box(&body, v3(0.3, 5.3, 0.3), at, LEG, 0.2);
    }

    void conveyor_brace(WorldHost& host, Node3D& body, int sx) override {
        // sx picks the side: -1 puts the brace at x = -6, +1 at x = 6. It leans across the
        // conveyor and ends at y = 5, the underside of the frame.
        kit_.rod(&body, v3(6 * sx, 1, -1.8), v3(6 * sx, 5, 1.8), 0.09, LEG);
    }

    void conveyor_frame(WorldHost& host, Node3D& body) override {
        kit_.box(&body, v3(18, 0.6, 2.4), v3(0, 5.3, 0), Color::hex("#D4AE55"), 0.3);
    }

    void conveyor_belt(WorldHost& host, Node3D& body) override {
        MeshKit& f = kit_;
        // The frame's top is at 5.3 + 0.3 = 5.6, and the belt fills 5.6 to 5.7, so it rests on the
        // frame. Moving one means moving the other.
        f.box(&body, v3(18, 0.1, 1.9), v3(0, 5.65, 0), Color::hex("#3B4145"));
        // Seventeen bars, 1 m apart. They rise to 5.85, above the belt, and at 2.0 m wide stick
        // out 0.05 m past it on both sides.
        for (int x = -8; x <= 8; ++x) f.box(&body, v3(0.09, 0.2, 2.0), v3(x, 5.75, 0), Color::hex("#7D827D"), 0.4);
        for (int sz : {-1, 1}) f.rod(&body, v3(-9, 6.3, 1.25 * sz), v3(9, 6.3, 1.25 * sz), 0.055, Color::hex("#E8C36A"));
    }

    void quarry_yard(WorldHost& host) override {
        excavator(host, v3(49, 0, 62));
        signs.container(v3(-35, 0, -64), Color::hex("#6A827B"), 0, "CARRIÈRE / 02");
        signs.container(v3(-27, 0, -64), Color::hex("#A56E46"), 0, "ATELIER");
    }

    void quarry_lamps(WorldHost& host) override {
        MeshKit& f = kit_;
        // These are ground positions: the Vector2's y is used as world z. The 12 m pole is centred
        // at y = 6 so that it stands on y = 0 with the lamp at its top.
        for (Vector2 p : {Vector2(-52, 62), Vector2(65, -62), Vector2(10, -65)}) {
            f.cylinder(host.arena, 0.12, 12, v3(p.x, 6, p.y), Color::hex("#67767A"), 0.4, 8);
            f.box(host.arena, v3(3, 0.35, 0.9), v3(p.x, 12, p.y), Color::hex("#FFEFCA"));
        }
        signs.signboard(host.arena, v3(25, 2.2, 20), "SOL MEUBLE / RALENTI", 7, PI);
    }

    void island(WorldHost& host, Node3D& body, const std::vector<Vector3>& triangles) override {
        SurfaceArrays a;
        // The points are taken three by three as triangles, with no index list, so their order
        // sets which way the faces look.
        a.vertices = triangles;
        for (const Vector3& v : a.vertices) a.uvs.emplace_back(v.x, v.z);
        a.generate_normals();
        kit_.shape(&body, triangle_mesh(std::move(a), rock_paint), Vector3::zero(), rock_paint);
    }

    // Builds a crater as eight concentric rings over the ground height. R gives each ring's
    // distance as a share of radius, H its height, and G its grey. For radius 10 the crest, ring
    // 4, lies about 8.6 m out and 0.84 * 0.12 * 10 = 1.008 m up, while the outer ring at 13.5 m is
    // only 0.03 m up and so blends into the ground. The three tables must stay the same length as
    // the ring loops.
    void crater(WorldHost& host, const Vector3& at, double radius) override {
        static constexpr double R[8] = {0, 0.3, 0.62, 0.78, 0.86, 0.98, 1.15, 1.35};
        static constexpr double H[8] = {0.055, 0.07, 0.16, 0.58, 0.84, 0.44, 0.13, 0.025};
        static constexpr double G[8] = {0.62, 0.65, 0.74, 0.9, 1.03, 1.0, 0.98, 1.0};
        const Circuit& c = *host.circuit;
        // Larger craters get more segments, so their outline stays round: radius 8 uses 32, radius
        // 9 uses 56.
        const int n = radius < 9 ? 32 : 56;
        SurfaceArrays a;
        for (int q = 0; q < 8; ++q)
            for (int m = 0; m < n; ++m) {
                const double phi = 2 * PI * m / n;
                // Makes the outline uneven by at most 7 percent. The whole-number factors 5 and 9
                // bring the waves back to their start after a full turn, so there is no step at
                // the seam. At a given angle all rings are scaled alike and cannot cross. at.x
                // shifts one wave, which varies the shape between craters.
                const double rho = radius * R[q] * (1 + 0.045 * std::sin(5 * phi + at.x) + 0.025 * std::cos(9 * phi));
                Vector3 p = at + v3(rho * std::cos(phi), 0, rho * std::sin(phi));
                // Replaces whatever height came with at; each vertex follows the ground beneath
                // it, so a crater on a slope tilts with it.
                p.y = static_cast<float>(terrain_world::surface_y(c, p) + H[q] * 0.12 * radius);
                a.vertices.push_back(p);
                a.uvs.emplace_back(p.x, p.z);
                const float g = static_cast<float>(G[q]);
                a.colors.emplace_back(g, g, g, 1.0f);
            }
        // The wrap closes each ring without a duplicate column: with n = 32, idx(2, 32) is 64, the
        // same vertex as idx(2, 0).
        auto idx = [n](int q, int m) { return static_cast<std::uint32_t>(q * n + (m % n)); };
        for (int q = 0; q < 7; ++q)
            for (int m = 0; m < n; ++m) {
                // Both triangles wind counter-clockwise seen from above, like the skirt's. Ring 0
                // has radius 0, so there this first triangle has no area and the second one alone
                // forms the fan round the centre.
                a.indices.insert(a.indices.end(), {idx(q, m), idx(q, m + 1), idx(q + 1, m)});
                a.indices.insert(a.indices.end(), {idx(q, m + 1), idx(q + 1, m + 1), idx(q + 1, m)});
            }
        a.generate_normals();
        kit_.shape(host.arena, triangle_mesh(std::move(a), crater_paint), Vector3::zero(), crater_paint);
    }

    void support(WorldHost& host, Node3D& root, const Vector3& size, const Vector3& centre) override {
        kit_.box(&root, size, centre, Color::hex("#B2BAC9"), 0.4);
    }

    void habitat_hull(WorldHost& host, Node3D& r, double z) override {
        kit_.box(&r, v3(15, 4.5, 5), v3(0, 2.4, z), HULL);
    }

    void habitat_trim(WorldHost& host, Node3D& body, double z) override {
        MeshKit& f = kit_;
        Node3D* r = &body;
        const Color orange = Color::hex("#FF6B35"), glass = Color::hex("#1D2A3A");
        // The hull's front is at z + 2.5; the panes reach z + 2.55, so they stand just proud of it
        // instead of sharing its plane.
        for (int k = 0; k < 5; ++k) f.box(r, v3(1.6, 1.1, 0.06), v3(-5 + 2.5 * k, 2.8, z + 2.52), glass);
        for (int s : {-1, 1}) f.box(r, v3(0.3, 4.3, 4.8), v3(7.6 * s, 2.4, z), orange);
        for (int k = 0; k < 7; ++k) f.box(r, v3(0.12, 4.6, 5.1), v3(-6 + 2 * k, 2.4, z), lightened(HULL, 0.2));
        for (int s : {-1, 1}) {
            // The hull's roof is at 2.4 + 2.25 = 4.65. This box starts there and ends at 5.45,
            // where the three fins begin.
            f.box(r, v3(2.2, 0.8, 1.6), v3(3.5 * s, 5.05, z), HULL);
            for (int k = 0; k < 3; ++k) f.box(r, v3(0.05, 0.5, 1.4), v3(3.5 * s - 0.6 + 0.6 * k, 5.7, z), Color::hex("#8E96A3"));
        }
        f.rod(r, v3(-7, 1.3, z + 2.65), v3(7, 1.3, z + 2.65), 0.04, Color::hex("#8E96A3"));
    }

    void habitat_tube(WorldHost& host, Node3D& r) override {
        MeshKit& f = kit_;
        auto* tube = f.cylinder(&r, 1.15, 5, Vector3::zero(), HULL, 0, 20);
        // The cylinder is made upright at the origin, then turned a quarter about x to lie along
        // z. The transform replaces the whole placement, so the position has to be given here as
        // well.
        tube->set_transform(Transform3D(Basis(Vector3::right(), PI / 2), v3(0, 1.9, 0)));
        for (int k = 0; k < 5; ++k) {
            auto* seal = f.cylinder(&r, 1.22, 0.12, Vector3::zero(), Color::hex("#8E96A3"), 0.3, 20);
            seal->set_transform(Transform3D(Basis(Vector3::right(), PI / 2), v3(0, 1.9, -2 + k)));
        }
    }

    void solar_panel(WorldHost& host, Node3D& r, const Transform3D& place) override {
        MeshKit& f = kit_;
        auto* panel = f.box(&r, v3(5.5, 0.16, 7), Vector3::zero(), Color::hex("#233F6C"));
        panel->set_transform(place);
        for (int k = 0; k < 6; ++k) {
            auto* stripe = f.box(&r, v3(5.4, 0.02, 0.06), Vector3::zero(), Color::hex("#6F8FC4"));
            // The offset is rotated by the panel's basis before it is added, so the stripes stay
            // on a tilted panel. 0.09 is half the panel's thickness, 0.08, plus half the stripe's,
            // 0.01.
            stripe->set_transform(Transform3D(place.basis, place.origin + place.basis.xform(v3(0, 0.09, -3 + 1.2 * k))));
        }
    }

    void habitat_dish(WorldHost& host, Node3D& r) override {
        MeshKit& f = kit_;
        // A height of 1.1 against a radius of 2.6 flattens the sphere into a dish shape.
        auto* dish = f.shape(&r, std::make_shared<SphereMesh>(2.6f, 1.1f, 24, 8), Vector3::zero(), f.mat(HULL, 0.2));
        dish->set_transform(Transform3D(Basis(Vector3::back(), 0.4f), v3(-12, 10, 0)));
    }

    void habitat_sign(WorldHost&, Node3D& r) override { signs.signboard(&r, v3(0, 4.1, 9.6), "BASE SÉLÈNE / 04", 9, 0); }

    void sky(WorldHost& host, const std::vector<Vector3>& places) override {
        MeshKit& f = kit_;
        f.shape(host.arena, std::make_shared<SphereMesh>(34.0f, 68.0f, 48, 24), v3(-280, 150, -340),
                std::make_shared<ShaderMaterial>("earth"));
        // The stars share one mesh and one node, with a transform per place, instead of a node
        // each.
        auto stars = std::make_shared<MultiMesh>();
        stars->mesh = std::make_shared<SphereMesh>(0.45f, 0.9f, 4, 2);
        stars->set_instance_count(static_cast<int>(places.size()));
        for (std::size_t s = 0; s < places.size(); ++s) stars->set_instance_transform(static_cast<int>(s), Transform3D::from_origin(places[s]));
        // Works on a copy, so that unshaded does not reach other users of the kit's material.
        auto star_paint = std::static_pointer_cast<StandardMaterial3D>(f.mat(Color::hex("#BFCCE5"))->duplicate());
        star_paint->unshaded = true;
        auto* star_node = host.arena->emplace_child<MultiMeshInstance3D>("Stars");
        star_node->multimesh = stars;
        star_node->material_override = star_paint;
        star_node->cast_shadow = ShadowCasting::Off;
    }

    void pebbles(WorldHost& host, const std::vector<Pebble>& scatter) override {
        auto pebbles = std::make_shared<MultiMesh>();
        pebbles->mesh = std::make_shared<SphereMesh>(1.0f, 1.25f, 7, 4);
        pebbles->use_colors = true;
        // Room for a fixed 600 pebbles; scatter must not hold more, as its index is used directly
        // as the instance number. visible_instance_count below hides the unused rest.
        pebbles->set_instance_count(600);
        const Color base = Color::hex("#81858B");
        for (std::size_t i = 0; i < scatter.size(); ++i) {
            const int n = static_cast<int>(i);
            const float g = scatter[i].shade;
            pebbles->set_instance_transform(n, scatter[i].transform);
            // Shade scales the base colour and leaves alpha at 1: a shade of 0.5 gives half the
            // brightness.
            pebbles->set_instance_color(n, Color(base.r * g, base.g * g, base.b * g, 1));
        }
        pebbles->visible_instance_count = static_cast<int>(scatter.size());
        // White, so that the instance colours show unchanged. The copy keeps the vertex colour
        // setting off the kit's own white material.
        auto pebble_paint = std::static_pointer_cast<StandardMaterial3D>(kit_.mat(Color(1, 1, 1))->duplicate());
        pebble_paint->vertex_color_use_as_albedo = true;
        pebble_paint->roughness = 0.96f;
        auto* node = host.arena->emplace_child<MultiMeshInstance3D>("LunarPebbles");
        node->multimesh = pebbles;
        node->material_override = pebble_paint;
    }

    void rover_body(WorldHost& host, Node3D& rover) override {
        kit_.box(&rover, v3(3.2, 1.1, 4.8), v3(0, 1.6, 0), Color::hex("#BCC5D0"));
    }

    void rover_gear(WorldHost& host, Node3D& body) override {
        MeshKit& f = kit_;
        Node3D* rover = &body;
        const Color dark = Color::hex("#2E3236");
        for (int sx : {-1, 1})
            for (double z : {-1.8, 0.0, 1.8}) {
                auto* wheel = f.cylinder(rover, 0.75, 0.45, Vector3::zero(), dark, 0, 14);
                // Turns the cylinder about z so its axle runs along x. With radius 0.75 and centre
                // at 0.8, the wheel clears y = 0 by 0.05 m.
                wheel->set_transform(Transform3D(Basis(Vector3::back(), PI / 2), v3(1.9 * sx, 0.8, z)));
                // Runs from the wheel's centre to a point inside the body box, which starts at y =
                // 1.05 and is 1.6 m wide to each side.
                f.rod(rover, v3(1.9 * sx, 0.8, z), v3(1.3 * sx, 1.4, z), 0.08, Color::hex("#8E96A3"));
            }
        // The mast: 3.6 m high, centred 3.8 m up, under the camera head.
        f.rod(rover, v3(0, 2.0, -1.2), v3(0, 5.6, -1.2), 0.07, Color::hex("#8E96A3"));
        f.box(rover, v3(0.6, 0.4, 0.4), v3(0, 5.6, -1.2), dark);
    }

    void tank(WorldHost& host, Node3D& tank) override {
        MeshKit& f = kit_;
        f.cylinder(&tank, 1.6, 6, v3(0, 3, 0), Color::hex("#8F9CA9"), 0, 20);
        for (double h : {1.0, 3.0, 5.0}) f.cylinder(&tank, 1.65, 0.15, v3(0, h, 0), Color::hex("#6C7784"), 0.3, 20);
    }

    void beacon(WorldHost& host, const Vector3& o) override {
        MeshKit& f = kit_;
        MaterialRef beacon_paint = f.mat(Color::hex(moon ? "#8BDCE4" : "#F6C945"), 0, 0.5, true);
        f.cylinder(host.arena, 0.1, 1.1, o + v3(0, 0.55, 0), Color::hex("#657080"), 0.2, 8);
        // The block spans 1.02 to 1.22 above o, so it covers the end of the 1.1 m post.
        f.shape(host.arena, std::make_shared<BoxMesh>(v3(0.2, 0.2, 0.2)), o + v3(0, 1.12, 0), beacon_paint);
    }

    void start_marks(WorldHost& host) override {
        signs.start_line(host, 0.012, 0.05);
        signs.grid_lines(host);
    }

    void welcome_sign(WorldHost& host, const Vector3& centre, double yaw) override {
        signs.signboard(host.arena, centre, moon ? "BASE SÉLÈNE" : "LA CARRIÈRE", 8, yaw);
    }

private:
    inline static const Color LEG = Color::hex("#596666");
    inline static const Color HULL = Color::hex("#CDD1D9");

    // Assembles the digger under its own node, so the part positions are local and the yaw and
    // place are set once for the whole machine.
    void excavator(WorldHost& host, const Vector3& at) {
        MeshKit& f = kit_;
        auto* r = host.arena->emplace_child<Node3D>("Excavator");
        r->set_transform(yawed(-0.5, at));
        const Color dark = Color::hex("#2E3236"), yellow = Color::hex("#E0B54D");
        for (int s : {-1, 1}) {
            f.box(r, v3(1.0, 1.2, 5.5), v3(1.6 * s, 0.6, 0), dark);
            // Twelve cleats, 0.455 m apart, run from z = -2.5 to about 2.5, within the 5.5 m
            // track. They are sunk slightly into its top at y = 1.2.
            for (int k = 0; k < 12; ++k) f.box(r, v3(1.05, 0.08, 0.3), v3(1.6 * s, 1.22, -2.5 + 0.455 * k), Color::hex("#4A4F55"));
        }
        f.box(r, v3(3.7, 1.6, 4.2), v3(0, 2.0, 0.3), yellow);
        f.box(r, v3(1.7, 2.0, 2.2), v3(-0.8, 3.8, -0.6), Color::hex("#536D76"));
        f.rod(r, v3(1, 2.5, -1.5), v3(1, 7, -4), 0.38, yellow);
        // Starts where the previous rod ends, at (1, 7, -4), forming the elbow; move both points
        // together. Its lower end stops at y = 3, just over the bucket box, whose top is at 2.95.
        f.rod(r, v3(1, 7, -4), v3(1, 3, -7), 0.38, yellow);
        f.rod(r, v3(1.45, 3.2, -2), v3(1.45, 6.5, -4), 0.12, dark);
        f.rod(r, v3(1.45, 6.5, -4.4), v3(1.45, 3.6, -6.6), 0.12, dark);
        f.box(r, v3(2.5, 1.7, 1.8), v3(1, 2.1, -7), dark);
    }

    bool moon = false;
    Scenery signs;
    MaterialRef soil_paint, crater_paint, rock_paint, road_paint;
    MeshRef slab;
    // Borrowed, not owned: the kit has to outlive this object, and signs keeps a pointer to the
    // same kit.
    MeshKit& kit_;
};

}  // namespace

// The caller owns the result but must keep the kit alive for as long as it is used. paints still
// has to be called before anything is drawn.
std::unique_ptr<TerrainLooks> drawn_terrain(MeshKit& kit) { return std::make_unique<DrawnTerrain>(kit); }

}  // namespace velkstra::game
