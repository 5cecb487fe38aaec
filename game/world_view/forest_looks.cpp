// The forest's meshes over the colliders forest_world lays.
#include <cmath>
#include <map>
#include <numbers>

#include "engine/physics/collision_object3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world_view/prop_meshes.hpp"
#include "game/world_view/mesh_kit.hpp"
#include "game/world_view/scenery.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra::game {

namespace {

constexpr double PI = std::numbers::pi;
const Color BARK = Color::hex("#564331");
const Color LEAVES[4] = {Color::hex("#244D32"), Color::hex("#365A32"), Color::hex("#526B35"), Color::hex("#264B3D")};

// Builds n flat blades around the y axis, one per step of 360/n degrees, each from three
// triangles: two make a strip 2w wide from the foot to m, the third closes it at the tip. A grass
// blade climbs to 0.45 halfway and 0.65 at the tip; a fern frond peaks at 0.5 and droops to 0.36.
MeshRef tuft(bool fern) {
    const int n = fern ? 7 : 5;
    const float length = fern ? 0.95f : 0.55f, w = fern ? 0.18f : 0.055f;
    SurfaceArrays a;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * PI * k / n;
        const Vector3 u = v3(std::cos(t), 0, std::sin(t)), v = v3(-std::sin(t), 0, std::cos(t));
        const Vector3 tip = fern ? u * 0.95f + v3(0, 0.36, 0) : u * 0.55f + v3(0, 0.65, 0);
        const Vector3 m = u * (length / 2) + v3(0, fern ? 0.5 : 0.45, 0);
        const Vector3 wv = v * w;
        // Vertices are repeated instead of indexed, nine to a blade: 45 for grass, 63 for fern.
        a.vertices.insert(a.vertices.end(), {wv, m + wv, -wv, -wv, m + wv, m - wv, m - wv, m + wv, tip});
    }
    a.generate_normals();
    return triangle_mesh(std::move(a));
}

// The Scenery borrows the kit and the host's arena by pointer, so a fresh one is built for each
// sign.
Scenery signs_of(MeshKit& kit, WorldHost& host) {
    Scenery signs;
    signs.factory = &kit;
    signs.arena = host.arena;
    return signs;
}

// Draws the forest through a borrowed kit. floor() must come first: it makes the three paints that
// road(), shoulders() and branch_road() read. It makes new ones at every call, while nodes built
// earlier hold on to theirs.
class DrawnForest : public ForestLooks {
public:
    explicit DrawnForest(MeshKit& kit) : kit_(kit) {}

    void floor(WorldHost& host) override {
        auto floor_shader = std::make_shared<ShaderMaterial>("forest_floor");
        floor_paint = floor_shader;
        // The verge needs its own copy, because setting the parameter on floor_shader would change
        // the whole floor as well.
        auto verge = std::static_pointer_cast<ShaderMaterial>(floor_shader->duplicate());
        verge->set_shader_parameter("verge", true);
        verge_paint = verge;
        auto road_shader = std::make_shared<ShaderMaterial>("dirt");
        road_shader->set_shader_parameter("base_color", Color::hex("#80603D"));
        road_paint = road_shader;
        // The box is 1 thick and centred at -0.5, so its top lies at y = 0. The colour passed here
        // gives way to the shader override.
        if (MeshInstance3D* floor = kit_.box(host.ground, v3(1300, 1, 1200), v3(0, -0.5, 0), Color::hex("#3E4A2E")))
            floor->material_override = floor_paint;
    }

    void road(WorldHost& host) override {
        const Circuit& c = *host.circuit;
        MeshKit& f = kit_;
        // The verge ribbon runs to 10.7 on both sides and the road ribbon to 8.8, which leaves a
        // strip of 1.9 along each edge.
        f.shape(host.arena, props::route_mesh(c.ribbon(-10.7, 10.7, 0.018), verge_paint), Vector3::zero(), verge_paint);
        f.shape(host.arena, props::route_mesh(c.ribbon(-8.8, 8.8, 0.029), road_paint), Vector3::zero(), road_paint);
    }

    void shoulders(WorldHost& host, const RouteMesh& m) override {
        kit_.shape(host.arena, props::route_mesh(m, floor_paint), Vector3::zero(), floor_paint);
    }

    void branch_road(WorldHost& host, const RouteMesh& ribbon) override {
        kit_.shape(host.arena, props::route_mesh(ribbon, road_paint), Vector3::zero(), road_paint);
    }

    void tree(WorldHost& host, Node3D& root, double h, int species, bool physical) override {
        MeshKit& f = kit_;
        Node3D* r = &root;
        // Centred at half its own height, 0.33h, the trunk has its foot at y = 0.
        f.cylinder(r, 0.3, 0.66 * h, v3(0, 0.33 * h, 0), species == 2 ? Color::hex("#ADA78A") : BARK, 0, 7);
        f.cylinder(r, 0.44, 0.36, v3(0, 0.18, 0), Color::hex("#645139"), 0, 7);
        if (species == 0) {
            // Three overlapping cones, each 0.46h tall, shrink upwards. For h = 10 their centres
            // lie at 4.6, 6.4 and 8.2 and their base radii are 3.2, 2.65 and 2.1, so the tip
            // reaches 10.5, a little above h.
            for (int k = 0; k < 3; ++k) {
                auto mesh = std::make_shared<CylinderMesh>(0.08f, static_cast<float>(h * (0.32 - 0.055 * k)),
                                                           static_cast<float>(0.46 * h), 7);
                f.shape(r, mesh, v3(0, h * (0.46 + 0.18 * k), 0), f.mat(LEAVES[k % 2]));
            }
        } else {
            // A tree that isn't physical gets fewer and coarser crowns. The angle still steps by a
            // fifth of a turn, so its two crowns sit at 0 and 72 degrees, not opposite each other.
            const int branches = physical ? 5 : 2;
            for (int b = 0; b < branches; ++b) {
                const double ang = 2 * PI * b / 5;
                // Each crown sits 0.045h above the one before: for h = 10 the heights run from 6.4
                // to 8.2, all 1.2 out from the trunk.
                const Vector3 crown = v3(0.12 * h * std::cos(ang), 0.64 * h + 0.045 * h * b, 0.12 * h * std::sin(ang));
                f.rod(r, v3(0, 0.43 * h, 0), crown, 0.14, BARK);
                auto sphere = std::make_shared<SphereMesh>(static_cast<float>(0.31 * h), static_cast<float>(0.49 * h),
                                                           physical ? 7 : 5, physical ? 3 : 2);
                // species shifts the colour cycle and must not be negative, or the index could
                // fall below 0.
                f.shape(r, sphere, crown, f.mat(LEAVES[(b + species) % 4]));
            }
        }
    }

    void fern(WorldHost& host, Node3D& root) override {
        const double heights[3] = {0.22, 0.30, 0.38};
        for (int k = 0; k < 3; ++k) {
            auto* leaf = kit_.box(&root, v3(1.1, 0.035, 0.22), Vector3::zero(), LEAVES[2]);
            // Steps of 60 degrees fill the whole circle, since each leaf is centred on the stem
            // and sticks out both ways.
            leaf->set_transform(Transform3D(Basis::from_euler(v3(0.12, k * PI / 3, 0.22)), v3(0, heights[k], 0)));
        }
    }

    void log_pile(WorldHost& host, Node3D& root) override {
        MeshKit& f = kit_;
        // A quarter turn about x lays the cylinder, built along y, down along z.
        const Basis along(Vector3::right(), static_cast<float>(PI / 2));
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 3 - row; ++k) {
                // Row 0 puts three logs at x = -0.8, 0 and 0.8; row 1 shifts by half a step and
                // rests two at -0.4 and 0.4, over the gaps and 0.7 higher.
                const Vector3 centre = v3((k - 1 + 0.5 * row) * 0.8, 0.42 + 0.7 * row, 0);
                auto* log = f.shape(&root, std::make_shared<CylinderMesh>(0.38f, 0.43f, 4.2f, 9), Vector3::zero(), f.mat(BARK));
                log->set_transform(Transform3D(along, centre));
                // A log is 4.2 long, so its ends lie at z = -2.1 and 2.1. The cut discs are
                // centred there and stand out by 0.015.
                for (double z : {-2.1, 2.1}) {
                    auto* disc = f.cylinder(&root, 0.34, 0.03, Vector3::zero(), Color::hex("#C19D66"), 0, 9);
                    disc->set_transform(Transform3D(along, centre + v3(0, 0, z)));
                }
            }
    }

    void sponsor_board(WorldHost& host, Node3D& root, int index) override {
        MeshKit& f = kit_;
        for (double x : {-2.6, 2.6}) f.box(&root, v3(0.26, 3.6, 0.26), v3(x, 1.8, 0), BARK);
        signs_of(kit_, host).signboard(&root, v3(0, 3.0, 0), index % 2 == 0 ? "VELKSTRA" : "VOTRE MARQUE ICI", 6.5, 0);
        // The underside of this rail, 3.68 less half of 0.16, meets the post tops at 3.6.
        f.box(&root, v3(6.8, 0.16, 0.44), v3(0, 3.68, 0), Color::hex("#7B934F"));
    }

    void route_marker(WorldHost& host, Node3D& root) override {
        kit_.box(&root, v3(0.13, 0.8, 0.13), v3(0, 0.4, 0), Color::hex("#D8C69A"));
        // The band is 0.02 wider than the post, which keeps its faces in front of the post's.
        kit_.box(&root, v3(0.15, 0.2, 0.15), v3(0, 0.69, 0), Color::hex("#CE7740"));
    }

    void gate_post(WorldHost& host, Node3D& root, int side) override {
        // side multiplies the offset, so 1 and -1 give mirrored posts.
        kit_.box(&root, v3(0.55, 7.5, 0.7), v3(12 * side, 3.75, 0), BARK);
    }

    void gate_post_band(WorldHost& host, Node3D& root, int side) override {
        kit_.box(&root, v3(0.67, 1.4, 0.82), v3(12 * side, 1.3, 0), Color::hex("#C89244"));
    }

    void gate_beam(WorldHost& host, Node3D& root) override {
        // At 25 long, the beam passes the outer faces of the posts, at 12.275, by 0.225 at each
        // end.
        kit_.box(&root, v3(25, 0.7, 0.8), v3(0, 7.1, 0), BARK);
    }

    void gate_sign(WorldHost& host, Node3D& root) override {
        signs_of(kit_, host).signboard(&root, v3(0, 7.05, 0.48), "LA FORÊT / VELKSTRA", 10.5, 0);
    }

    // Draws each batch as one multimesh node placed at its 64-unit tile. batch.kind indexes the
    // mesh table and must be 0 for grass, 1 for fern or 2 for the flattened sphere. One paint
    // serves all batches, with the tint coming from the instance colours.
    void undergrowth(WorldHost& host, const std::vector<TuftBatch>& batches) override {
        const MeshRef meshes[3] = {tuft(false), tuft(true), std::make_shared<SphereMesh>(0.9f, 1.2f, 7, 3)};
        auto paint = std::make_shared<StandardMaterial3D>(Color(1, 1, 1));
        paint->vertex_color_use_as_albedo = true;
        // Blades are single sheets of triangles, so with culling on they would vanish when seen
        // from behind.
        paint->cull_mode = CullMode::Disabled;
        paint->roughness = 1.0f;
        for (const TuftBatch& batch : batches) {
            const Vector3 origin = v3(64.0 * batch.tile_x, 0, 64.0 * batch.tile_z);
            const auto& items = batch.items;
            auto mm = std::make_shared<MultiMesh>();
            mm->mesh = meshes[batch.kind];
            mm->use_colors = true;
            mm->set_instance_count(static_cast<int>(items.size()));
            for (std::size_t k = 0; k < items.size(); ++k) {
                // Transforms are stored relative to the tile, because the node's position adds the
                // origin back: in tile 1 a plant at x = 70 is stored as 6. Without the subtraction
                // it would be drawn at 134.
                mm->set_instance_transform(static_cast<int>(k),
                                           Transform3D(items[k].transform.basis, items[k].transform.origin - origin));
                mm->set_instance_color(static_cast<int>(k), items[k].colour);
            }
            auto* node = host.arena->emplace_child<MultiMeshInstance3D>("ForestUnderstory");
            node->set_position(origin);
            node->multimesh = mm;
            node->material_override = paint;
            node->cast_shadow = ShadowCasting::Off;
            node->visibility_range_end = 135.0f;
        }
    }

    void start_marks(WorldHost& host) override { Scenery{&kit_}.start_marks(host); }

private:
    MaterialRef floor_paint, verge_paint, road_paint;
    MeshKit& kit_;
};

}  // namespace

// The result keeps a reference to the kit, which must outlive it.
std::unique_ptr<ForestLooks> drawn_forest(MeshKit& kit) { return std::make_unique<DrawnForest>(kit); }

}  // namespace velkstra::game
