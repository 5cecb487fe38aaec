/*
 * Builds the arena's visible geometry, crowd and lights over a world that already has its
 * colliders. The build makes walls and stands first and merges them, then adds the floor disc,
 * decor and crowd, so these stay nodes of their own. It then runs the same surface update that
 * later floor changes use, which gives the disc its material and adds relief meshes that are not
 * there yet. The geometry helpers append to shared vertex and index arrays, and normals are
 * generated once an array is complete.
 */
#include "game/coliseum_view/arena_looks.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/core/random.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/coliseum_view/arena_decor.hpp"
#include "game/coliseum/coliseum_world.hpp"
#include "game/coliseum/dunes.hpp"
#include "game/coliseum/promontoire.hpp"
#include "game/coliseum/promontoire_build.hpp"
#include "game/coliseum_view/promontoire_details.hpp"
#include "game/world_view/mesh_kit.hpp"
#include "game/world_view/world_paints.hpp"

namespace velkstra::game::arena_looks {

namespace {

using promontoire_build::ramp_points;
using namespace promontoire;

const Vector3 UP(0, 1, 0);

// One stand row: 128 segments of a flat tread between two ellipses and a riser facing the field.
void add_row(SurfaceArrays& out, double inner, double outer, double y, double height) {
    for (int i = 0; i < coliseum_world::WALL_BOXES; ++i) {
        // The end angle is not wrapped: the last segment runs to a full turn, where the ellipse
        // meets its start.
        const double a0 = 2.0 * M_PI * i / coliseum_world::WALL_BOXES;
        const double a1 = 2.0 * M_PI * (i + 1) / coliseum_world::WALL_BOXES;
        const Vector3 up(0, static_cast<float>(y), 0);
        const Vector3 i0 = coliseum_world::ellipse(a0, inner) + up, i1 = coliseum_world::ellipse(a1, inner) + up;
        const Vector3 o0 = coliseum_world::ellipse(a0, outer) + up, o1 = coliseum_world::ellipse(a1, outer) + up;
        const Vector3 drop(0, static_cast<float>(height), 0);
        // Indices count from here because many rows are appended to the same arrays. From base,
        // the six vertices are inner start, outer start, outer end, inner end, then the two inner
        // points lowered by the riser's height.
        const auto base = static_cast<std::uint32_t>(out.vertices.size());
        out.vertices.insert(out.vertices.end(), {i0, o0, o1, i1, i0 - drop, i1 - drop});
        out.indices.insert(out.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        out.indices.insert(out.indices.end(), {base + 4, base + 5, base + 3, base + 4, base + 3, base});
    }
}

bool in_aisle(double angle, int row) {
    const double step = M_PI / 4.0;
    const double nearest = std::round(angle / step) * step;
    if (std::abs(angle - nearest) < 0.055) return true;
    return row > 8 && std::abs(angle - 1.5 * M_PI) < 0.15;
}

void build_stands(const ArenaWorldHost& host) {
    Node3D& arena = *host.arena;
    SurfaceArrays light, dark;
    for (int r = 0; r < 16; ++r) {
        // Rows start 1.15 apart but are 1.18 deep, and rise by 0.7 with a riser of 0.72. The small
        // overlaps, 0.03 and 0.02, leave no slit between one row and the next.
        const double o = 2.1 + 1.15 * r;
        // Rows 0, 3, 6, 9, 12 and 15 are light, the other ten dark; each shade ends up as one
        // mesh.
        add_row(r % 3 == 0 ? light : dark, o, o + 1.18, 3.2 + 0.7 * r, 0.72);
    }
    for (auto [arrays, color] : {std::pair{&light, "#D4BE96"}, std::pair{&dark, "#C2A982"}}) {
        // Must come before the arrays are moved into the mesh below.
        arrays->generate_normals();
        auto material = std::make_shared<StandardMaterial3D>(Color::hex(color));
        material->cull_mode = CullMode::Disabled;
        auto mesh = std::make_shared<Mesh>();
        mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(*arrays), material);
        arena.add(std::make_unique<MeshInstance3D>("Stands", mesh));
    }
    auto* outer = arena.add(std::make_unique<MeshInstance3D>("OuterGround", std::make_shared<BoxMesh>(Vector3(350, 2, 350))));
    // The box is 2 high, so its top lies at -0.1, under the floor disc at 0.025; at the same
    // height the two would flicker through each other.
    outer->set_position(Vector3(0, -1.1f, 0));
    outer->material_override = std::make_shared<StandardMaterial3D>(Color::hex("#B6A283"));
}

// The crowd: the same on every device for the same seed.
void build_crowd(const ArenaWorldHost& host) {
    Node3D& arena = *host.arena;
    auto multi = std::make_shared<MultiMesh>();
    multi->mesh = std::make_shared<CapsuleMesh>(0.23f, 0.9f, 4, 1);
    multi->use_colors = true;
    multi->set_instance_count(1800);
    static const char* PALETTE[] = {"#8E4B40", "#DFD1B3", "#4B6363", "#B6986B", "#615353"};
    // The draws must keep their number and order, row first and then angle, or the whole crowd
    // moves for the same seed. Colours go by index and take nothing from the generator.
    RandomGenerator rng(230927);
    for (int i = 0; i < 1800; ++i) {
        const int row = rng.randi_range(3, 15);
        // A seat in an aisle draws a new angle and keeps its row. The loop ends quickly, since the
        // aisles cover about 14 percent of the turn, or 17 above row 8.
        double angle = 2.0 * M_PI * rng.randf();
        while (in_aisle(angle, row)) angle = 2.0 * M_PI * rng.randf();
        // Places each figure about mid-tread: 0.6 beyond the row's inner edge and 0.55 above its
        // tread, from the same 1.15 and 0.7 steps as the stands. Change one and the other must
        // follow. Rows 3 to 15 stay inside the 16 built.
        Vector3 at = coliseum_world::ellipse(angle, 2.7 + 1.15 * row);
        at.y = static_cast<float>(3.75 + 0.7 * row);
        multi->set_instance_transform(i, Transform3D::from_origin(at));
        multi->set_instance_color(i, Color::hex(PALETTE[i % 5]));
    }
    auto* crowd = arena.emplace_child<MultiMeshInstance3D>("Crowd");
    crowd->multimesh = multi;
    crowd->cast_shadow = ShadowCasting::Off;
    auto crowd_material = std::make_shared<StandardMaterial3D>();
    // Without this the material would ignore the instance colours set above.
    crowd_material->vertex_color_use_as_albedo = true;
    crowd->material_override = crowd_material;
}

void build_lighting(const ArenaWorldHost& host) {
    Node3D& arena = *host.arena;
    // The environment and the sun hang beside the arena when it has a parent, and under it when it
    // is the root. In the first case they do not go with the arena if it is removed alone.
    Node& scene = arena.parent() ? *arena.parent() : static_cast<Node&>(arena);
    auto* environment = scene.emplace_child<WorldEnvironment>("ArenaEnvironment");
    Environment& e = *environment->environment;
    e.background_mode = BackgroundMode::Color;
    e.background_color = Color::hex("#B5CECD");
    e.ambient_light_color = Color::hex("#D5DFE5");
    e.ambient_light_energy = 0.32f;
    e.tonemap_mode = ToneMapper::Linear;
    auto* sun = scene.emplace_child<DirectionalLight3D>("ArenaSun");
    // Rotations are in radians: -52 degrees becomes about -0.908.
    const float deg = static_cast<float>(M_PI / 180.0);
    sun->set_rotation(Vector3(-52 * deg, -36 * deg, 0));
    sun->light_color = Color::hex("#FFF3DF");
    sun->light_energy = 0.78f;
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 180.0f;
}

// Fans triangles out from the first point: four points give (0, 1, 2) and (0, 2, 3). The polygon
// must be convex, or at least wholly in view of its first point, and its winding sets the facing.
// Fewer than three points add vertices but no triangle.
void add_fan(SurfaceArrays& arrays, const std::vector<Vector3>& polygon) {
    const auto base = static_cast<std::uint32_t>(arrays.vertices.size());
    for (const Vector3& p : polygon) {
        arrays.vertices.push_back(p);
        // One texture coordinate per vertex, from the position seen from above, so paving runs on
        // unbroken from the plateau to the ramps.
        arrays.uvs.emplace_back(p.x, p.z);
    }
    for (std::uint32_t i = 1; i + 1 < polygon.size(); ++i) arrays.indices.insert(arrays.indices.end(), {base, base + i, base + i + 1});
}

// Takes the arrays by value so that callers can move theirs in; normals are made here, and callers
// need not supply any.
MeshInstance3D* add_mesh(Node& parent, const std::string& name, SurfaceArrays arrays, MaterialRef material) {
    arrays.generate_normals();
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(arrays), material);
    return parent.add(std::make_unique<MeshInstance3D>(name, mesh));
}

// The relief's grid drawn as it collides: texture coordinates are world x and z, smooth normals.
SurfaceArrays dune_arrays() {
    dunes::Relief grid = dunes::relief();
    SurfaceArrays arrays;
    arrays.uvs.reserve(grid.vertices.size());
    // Must read the grid's vertices before the next line moves them out.
    for (const Vector3& p : grid.vertices) arrays.uvs.emplace_back(p.x, p.z);
    arrays.vertices = std::move(grid.vertices);
    arrays.indices = std::move(grid.indices);
    arrays.generate_normals();
    return arrays;
}

void dress_dunes(StaticBody3D& ground) {
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface_from_arrays(PrimitiveType::Triangles, dune_arrays(), floor_material("dune"));
    // The name is what update_surface looks for to know that the dunes are already drawn.
    auto* holder = ground.emplace_child<Node3D>("DuneRelief");
    holder->add(std::make_unique<MeshInstance3D>("DuneMesh", mesh));
}

void dress_promontoire(Node3D& holder) {
    // Faces seen from outside: the top fan follows the rim clockwise from above.
    SurfaceArrays top;
    std::vector<Vector3> rim;
    for (const Vector3& p : polygon()) rim.push_back(p + UP * static_cast<float>(HEIGHT));
    // The rim is turned round so that the fan faces up.
    std::vector<Vector3> reversed(rim.rbegin(), rim.rend());
    add_fan(top, reversed);
    SurfaceArrays sides;
    const auto ring = polygon();
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vector3 a = ring[i];
        // The modulo joins the last corner back to the first; without it one side would stay open.
        const Vector3 b = ring[(i + 1) % ring.size()];
        add_fan(sides, {a, b, b + UP * static_cast<float>(HEIGHT), a + UP * static_cast<float>(HEIGHT)});
    }
    for (int i = 0; i < RAMPS; ++i) {
        const auto p = ramp_points(i);
        // The deck goes into the plateau's own arrays, so both share one mesh and one paving; the
        // two triangles close the ramp's flanks in stone.
        add_fan(top, {p[4], p[5], p[3], p[2]});
        add_fan(sides, {p[0], p[2], p[4]});
        add_fan(sides, {p[1], p[5], p[3]});
    }
    // Both drawn from either side: the ramps' side fans are wound either way.
    auto paving = std::make_shared<ShaderMaterial>("coliseum/promontoire_paving");
    paving->cull_mode = CullMode::Disabled;
    add_mesh(holder, "PlateauTop", std::move(top), paving);
    auto stone = std::make_shared<StandardMaterial3D>(Color::hex("#675540"));
    stone->roughness = 1.0f;
    stone->cull_mode = CullMode::Disabled;
    add_mesh(holder, "PlateauSides", std::move(sides), stone);
    promontoire_details::build(holder);
}

}  // namespace

// Each call makes its own material, so a parameter set on one sand floor does not reach another. A
// name that is not matched, such as "promontoire", gets the quarry road.
MaterialRef floor_material(std::string_view surface) {
    if (surface == "dune") {
        auto sand = std::make_shared<ShaderMaterial>("coliseum/sahara_sand");
        sand->set_shader_parameter("base_color", Color::hex("#C79958"));
        return sand;
    }
    if (surface == "glacier") {
        auto snow = std::make_shared<ShaderMaterial>("snow");
        snow->set_shader_parameter("track", true);
        return snow;
    }
    return quarry_road::create(0.18, true);
}

// A fan around the centre: one middle vertex and 128 on the rim, 129 in all, for 128 triangles.
SurfaceArrays floor_mesh() {
    SurfaceArrays out;
    out.vertices.push_back(Vector3());
    out.uvs.emplace_back(0.0f, 0.0f);
    for (int i = 0; i < coliseum_world::WALL_BOXES; ++i) {
        const Vector3 p = coliseum_world::ellipse(2.0 * M_PI * i / coliseum_world::WALL_BOXES, 0.0);
        out.vertices.push_back(p);
        out.uvs.emplace_back(p.x, p.z);
    }
    for (int i = 0; i < coliseum_world::WALL_BOXES; ++i) {
        const auto a = static_cast<std::uint32_t>(1 + i);
        // Rim vertices are numbered from 1. At i = 127 the modulo brings b back to 1 and closes
        // the disc.
        const auto b = static_cast<std::uint32_t>(1 + (i + 1) % coliseum_world::WALL_BOXES);
        out.indices.insert(out.indices.end(), {0u, b, a});  // facing up
    }
    out.generate_normals();
    return out;
}

MeshInstance3D* build(const ArenaWorldHost& host) {
    Node3D& arena = *host.arena;
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface_from_arrays(PrimitiveType::Triangles, floor_mesh(), floor_material(host.surface));
    auto disc_node = std::make_unique<MeshInstance3D>("ArenaSurface", mesh);
    disc_node->set_position(Vector3(0, 0.025f, 0));
    disc_node->cast_shadow = ShadowCasting::Off;
    MeshKit kit;
    auto* wall_looks = arena.emplace_child<Node3D>("ArenaWallLooks");
    for (int i = 0; i < coliseum_world::WALL_BOXES; ++i) {
        Vector3 size;
        // The call also fills in size, which the box and the lip below need.
        const Transform3D pose = coliseum_world::wall_pose(i, size);
        auto* box = wall_looks->add(std::make_unique<MeshInstance3D>("WallLook", std::make_shared<BoxMesh>(size)));
        box->set_transform(pose);
        box->material_override = kit.mat(Color::hex("#9A8262"));
        auto* lip = wall_looks->add(std::make_unique<MeshInstance3D>(
            "WallLip", std::make_shared<BoxMesh>(Vector3(1.8f, 0.25f, size.z))));
        // The lip takes the wall's orientation and length and sits 1.75 above the centre of its
        // box.
        lip->set_transform(Transform3D(pose.basis, pose.origin + Vector3(0, 1.75f, 0)));
        lip->material_override = kit.mat(Color::hex("#D1BB92"));
    }
    build_stands(host);
    // One mesh per material for the wall, lips, stands and outer ground; the floor disc stays a
    // node of its own, next to the ground, so that update_surface can change it.
    merge_static_meshes(&arena);
    auto* disc = static_cast<MeshInstance3D*>(arena.add(std::move(disc_node)));
    arena.move_child(disc, 1);
    // Added after the merge, so the decor and the crowd keep their own nodes.
    arena_decor::build(arena);
    build_crowd(host);
    update_surface(host, disc);
    build_lighting(host);
    return disc;
}

// Can be called again for the same surface: each relief is looked up before it is drawn, so no
// second copy appears. A world without ground returns before the disc is touched. Looks of a
// former relief are not taken away here.
void update_surface(const ArenaWorldHost& host, MeshInstance3D* floor_visual) {
    if (!host.ground) return;
    if (floor_visual) {
        floor_visual->material_override = floor_material(host.surface);
        // The dune mesh takes the disc's place, so the flat floor is hidden under it.
        floor_visual->set_visible(host.surface != "dune");
    }
    if (host.surface == "dune") {
        if (!host.ground->find_child("DuneRelief", false)) dress_dunes(*host.ground);
    } else if (host.surface == "promontoire") {
        // The holder is looked up and not made here; without one there is nothing to dress. Having
        // no children is the sign that it has not been dressed yet.
        auto* holder = host.ground->find_child_as<Node3D>("Promontoire", false);
        if (holder && holder->child_count() == 0) dress_promontoire(*holder);
    }
}

}  // namespace velkstra::game::arena_looks
