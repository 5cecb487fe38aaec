// The docks' meshes over the colliders docks_base, docks_ground and docks_scenery lay.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "engine/render/texture.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/docks_ground.hpp"
#include "game/world/docks_scenery.hpp"
#include "game/world_view/prop_meshes.hpp"
#include "game/world_view/mesh_kit.hpp"
#include "game/world_view/scenery.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra::game {

namespace {

constexpr double PI = std::numbers::pi;

using docks_scenery::RUST;
using docks_scenery::STEEL;
using docks_scenery::TRIM;
using docks_scenery::numbered;
const Color DARK = Color::hex("#192A34");
const Color YELLOW = Color::hex("#D29A33");
const Color WOOD = Color::hex("#8A6841");
const Color CREAM = Color::hex("#C7C5AE");
const Color GLASS = Color::hex("#193944");
// The duel's painted lines spell this same hex value out in duel_road, so a change here reaches
// the round's lines, kerbs and grid marks but not the duel's.
const Color CHALK = Color::hex("#F4F0E5");

// A material of its own (not the kit's shared one): the painted lines and kerbs keep the look
// and the draw calls the round has always had.
MaterialRef plain(const Color& color) { return std::make_shared<StandardMaterial3D>(color); }

// Ground surfaces (road, verge, aprons, paint) lie on the ground: a shadow of theirs would fall
// on nothing but themselves, so they cast none and the shadow pass skips them.
MeshInstance3D* ground_surface(MeshInstance3D* mesh) {
    mesh->cast_shadow = ShadowCasting::Off;
    return mesh;
}

// The mesh is built with its material inside, and the returned pointer is non-owning: the parent
// holds the instance. Callers use the pointer only to tag or adjust the mesh afterwards.
MeshInstance3D* add_mesh(Node* parent, const std::string& name, const RouteMesh& mesh, MaterialRef material) {
    return ground_surface(parent->add(std::make_unique<MeshInstance3D>(name, props::route_mesh(mesh, std::move(material)))));
}

// The mask image: pixel (i, j) stands for x = (i + 0.5) × 250 / 256 − 125, z = j + 0.5 − 90;
// its value (in every colour channel) is the looseness times 255.
Image mask(const Circuit& circuit) {
    Image image(docks_ground::MASK_WIDTH, docks_ground::MASK_HEIGHT, Color(0, 0, 0, 1));
    auto& px = image.pixels();
    for (int j = 0; j < docks_ground::MASK_HEIGHT; ++j) {
        for (int i = 0; i < docks_ground::MASK_WIDTH; ++i) {
            // The half-pixel offset samples at pixel centres. With a width of 256, i = 0 gives 0.5
            // × 250 / 256 − 125 ≈ −124.51 and i = 255 gives about 124.51, so the samples sit
            // evenly inside the 250 m floor.
            const double x = (i + 0.5) * 250.0 / docks_ground::MASK_WIDTH - 125.0;
            const double z = (j + 0.5) - 90.0;
            // Looseness has to stay within 0 to 1, since the narrowing to eight bits would wrap
            // anything larger. Rounding goes to the nearest step: 0.5 gives 127.5, which becomes
            // 128.
            const auto v = static_cast<std::uint8_t>(std::lround(docks_ground::looseness(circuit, x, z) * 255.0));
            // Pixels are stored row by row, four bytes each. With a width of 256, pixel (2, 1)
            // starts at byte (1 × 256 + 2) × 4 = 1032.
            const std::size_t at = (static_cast<std::size_t>(j) * docks_ground::MASK_WIDTH + i) * 4;
            px[at] = px[at + 1] = px[at + 2] = v;
            px[at + 3] = 255;
        }
    }
    return image;
}

// The main scene marks its embankment aprons "docks_apron", as a key of its own or as the value
// of "mark".
bool is_apron(const Node& n) {
    // The key's presence is enough here, whatever value it holds. The "mark" form is checked for
    // being a string before it is read, so a mark of another kind simply counts as no apron.
    if (n.has_meta("docks_apron")) return true;
    const Record mark = n.get_meta("mark", Record());
    return mark.is_string() && mark.get<std::string>() == "docks_apron";
}

// Walks the whole subtree below `node`, but never tests `node` itself. Only the instance's
// override is set, so a mesh resource shared with other instances keeps its own material.
void repaint_aprons(Node* node, const MaterialRef& gravel) {
    for (const auto& child : node->children()) {
        auto* mi = dynamic_cast<MeshInstance3D*>(child.get());
        if (mi != nullptr && is_apron(*mi)) mi->material_override = gravel;
        repaint_aprons(child.get(), gravel);
    }
}

// The triangles that draw an `nx` × `nz` height grid whose relief is confined to a block: the
// block's cells as they are, and the flat rest as four fans from the grid's corners to the
// block's edge vertices (no T-junction: every edge vertex of the block is a fan vertex). Each
// triangle faces up.
std::vector<std::uint32_t> drawn_indices(const std::vector<Vector3>& grid, int nx, int nz) {
    // The bounds start inside out, so the first raised vertex sets all four of them, and i1 stays
    // −1 when nothing is raised. The test against zero is exact: a vertex a hair off zero already
    // belongs to the block.
    int i0 = nx, i1 = -1, k0 = nz, k1 = -1;
    for (int k = 0; k < nz; ++k)
        for (int i = 0; i < nx; ++i)
            if (grid[static_cast<std::size_t>(k) * nx + i].y != 0.0f) {
                i0 = std::min(i0, i);
                i1 = std::max(i1, i);
                k0 = std::min(k0, k);
                k1 = std::max(k1, k);
            }
    const auto at = [nx](int i, int k) { return static_cast<std::uint32_t>(k * nx + i); };
    std::vector<std::uint32_t> out;
    // Callers may pass corners in either winding. A negative y in the cross product means the
    // triangle faces down, and swapping two corners turns it over. Triangles with no area seen
    // from above keep the order given.
    const auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Vector3 n = (grid[b] - grid[a]).cross(grid[c] - grid[a]);
        if (n.y < 0.0f) std::swap(b, c);
        out.insert(out.end(), {a, b, c});
    };
    // This case has to return before the block is widened, because the bounds still hold their
    // inverted starting values and would describe no real block.
    if (i1 < 0) {  // all flat
        triangle(at(0, 0), at(nx - 1, 0), at(nx - 1, nz - 1));
        triangle(at(0, 0), at(nx - 1, nz - 1), at(0, nz - 1));
        return out;
    }
    // The block and a ring of cells around it, whose outer vertices are flat.
    i0 = std::max(0, i0 - 1);
    // Widening is clamped to the grid so that relief near the border cannot produce an index
    // outside it. Where the block reaches the border of a flat edge, the fan on that side
    // collapses to triangles of zero area.
    k0 = std::max(0, k0 - 1);
    i1 = std::min(nx - 1, i1 + 1);
    k1 = std::min(nz - 1, k1 + 1);
    // For example, a 10 × 8 grid with one raised vertex at (3, 2) gets the block i 2 to 4, k 1 to
    // 3: 4 cells give 8 triangles and the four fans give 3 each, 20 in all instead of 126.
    for (int k = k0; k < k1; ++k)
        for (int i = i0; i < i1; ++i) {
            triangle(at(i, k), at(i + 1, k), at(i, k + 1));
            triangle(at(i + 1, k), at(i + 1, k + 1), at(i, k + 1));
        }
    // A fan from grid corner `corner` over the block's edge from (ia, ka) to (ib, kb), closed
    // by the next grid corner `next`.
    const auto fan = [&](std::uint32_t corner, std::uint32_t next, int ia, int ka, int ib, int kb) {
        // Each side runs along one axis, so one of the two differences is zero and the larger one
        // is the number of cell edges. The sign expressions give a step of −1, 0 or 1, which lets
        // a side be walked in either direction.
        const int steps = std::max(std::abs(ib - ia), std::abs(kb - ka));
        const int di = (ib > ia) - (ib < ia), dk = (kb > ka) - (kb < ka);
        for (int s = 0; s < steps; ++s)
            triangle(corner, at(ia + di * s, ka + dk * s), at(ia + di * (s + 1), ka + dk * (s + 1)));
        // The last triangle fills the gap between this fan and the next one, which starts at the
        // same block vertex (ib, kb) with `next` as its own corner.
        triangle(corner, at(ib, kb), next);
    };
    const std::uint32_t a = at(0, 0), b = at(nx - 1, 0), c = at(nx - 1, nz - 1), d = at(0, nz - 1);
    // The four calls go round the grid in one direction, each ending where the following one
    // begins. Changing the order of a call's end points or its corners would leave a hole or an
    // overlap in the flat part.
    fan(a, b, i0, k0, i1, k0);  // the low-z side
    fan(b, c, i1, k0, i1, k1);  // the high-x side
    fan(c, d, i1, k1, i0, k1);  // the high-z side
    fan(d, a, i0, k1, i0, k0);  // the low-x side
    return out;
}

// Draws the docks piece by piece as the world builder calls each hook. The hooks that use the
// private helpers call bind first to point them at the current host; the others go straight
// through kit_. Three orders matter: embankments tags its apron before gravel looks for it, the
// flat floor exists before it is cleared, and waterfront makes the water material that basin_water
// reuses.
class DrawnDocks : public DocksLooks {
public:
    explicit DrawnDocks(MeshKit& kit) : kit_(kit) {}

    // The box is 1 m thick and centred half a metre down, so its top face lies at y = 0. Its 250 ×
    // 180 footprint is the area the gravel mask covers.
    void quay_floor(WorldHost& host) override {
        kit_.box(host.ground, Vector3(250, 1, 180), Vector3(0, -0.5f, 0), Color::hex("#6C7854"));
    }

    bool stretches(const Node3D& piece) const override { return dynamic_cast<const MeshInstance3D*>(&piece) != nullptr; }

    // Takes away every mesh that is a direct child of the ground and leaves nodes of other kinds,
    // such as colliders, in place. The meshes are gathered first because removing a child while
    // looping over the child list would upset the loop.
    void clear_quay_floor(WorldHost& host) override {
        std::vector<Node*> drawn;
        for (const auto& child : host.ground->children())
            if (dynamic_cast<MeshInstance3D*>(child.get())) drawn.push_back(child.get());
        for (Node* n : drawn) host.ground->remove_child(n);
    }

    void duel_merge(WorldHost& host) override { merge_static_meshes(host.arena); }

    void road(WorldHost& host, const RouteMesh& verge) override {
        MeshKit& kit = kit_;
        const double hw = host.circuit->half_width;
        add_mesh(host.arena, "Verge", verge, kit.textured(Color::hex("#C3BAA0"), 18, 0.06));
        // The painted ground is layered by small height steps: asphalt at 0.025, edge lines at
        // 0.04, dashes and kerbs centred at 0.045. Surfaces at equal heights would flicker through
        // each other.
        add_mesh(host.arena, "Asphalt", host.circuit->ribbon(-hw, hw, 0.025), kit.textured(Color::hex("#424953"), 18, 0.06));
    }

    void embankments(WorldHost& host, const RouteMesh& mesh) override {
        MeshInstance3D* apron = add_mesh(host.arena, "Embankments", mesh, kit_.textured(Color::hex("#65706B"), 12, 0.05));
        // gravel later finds this mesh by the tag and replaces its grey with the gravel material,
        // so the tag has to be set before that hook runs.
        apron->set_meta("docks_apron", true);
    }

    void markings(WorldHost& host) override {
            const Color& chalk = CHALK;
        const Circuit& route = *host.circuit;
        const double hw = route.half_width;
        // Each line is 0.13 m wide, centred 7.35 m from the middle of the road. Subtracting 0.065
        // for the first edge on both sides keeps the edges in rising order: −7.415 to −7.285 on
        // one side, 7.285 to 7.415 on the other.
        for (double side : {-1.0, 1.0})
            add_mesh(host.arena, "Line", route.ribbon(side * 7.35 - 0.065, side * 7.35 + 0.065, 0.04), plain(chalk));
    
        // Rounding down keeps every station within the lap. A length of 402 gives 100 marks at 0
        // to 396, leaving 6 m to the end instead of 4. A route shorter than 4 m gets none.
        const int marks = static_cast<int>(std::floor(route.length / 4.0));
        const MaterialRef dash_material = plain(Color::hex("#CDD5CB"));
        const MaterialRef curb_chalk = plain(chalk), curb_orange = plain(Color::hex("#FF6B35"));
        // All dashes share one mesh and all kerbs another; the colour comes from each instance's
        // override. Editing one of these meshes would therefore change every mark that uses it.
        auto dash_mesh = std::make_shared<BoxMesh>(Vector3(0.13f, 0.015f, 1.25f));
        auto curb_mesh = std::make_shared<BoxMesh>(Vector3(0.48f, 0.045f, 1.8f));
        Node3D* marking_root = host.arena->add(std::make_unique<Node3D>("RoadMarkings"));
        for (int i = 0; i < marks; ++i) {
            const Transform3D pose = route.sample(4.0 * i);
            const Vector3 up = pose.basis.y();
            auto dash = std::make_unique<MeshInstance3D>("Dash", dash_mesh);
            dash->material_override = dash_material;
            ground_surface(dash.get());
            // The lift follows the pose's own up axis, so the dash stays clear of the asphalt on
            // slopes and banking. Being 0.015 thick, it spans 0.0375 to 0.0525 above the route,
            // over the asphalt's 0.025.
            dash->set_transform(Transform3D(pose.basis, pose.origin + up * 0.045f));
            // The move leaves `dash` empty, so its material, shadow setting and transform all have
            // to be set before this line. The same holds for each kerb below.
            marking_root->add(std::move(dash));
            for (float side : {-1.0f, 1.0f}) {
                auto curb = std::make_unique<MeshInstance3D>("Curb", curb_mesh);
                // Both sides take the same colour at a station, and the colour alternates along
                // the road. With an odd number of marks the last pair and the first pair are both
                // chalk.
                curb->material_override = i % 2 == 0 ? curb_chalk : curb_orange;
                ground_surface(curb.get());
                curb->set_transform(Transform3D(pose.basis, pose.origin + pose.basis.x() * float(side * hw) + up * 0.045f));
                marking_root->add(std::move(curb));
            }
        }
    }

    void fence_rail(WorldHost& host, Node3D& body, const Vector3& size, const Vector3& at) override {
        kit_.box(&body, size, at, Color::hex("#B8C6C6"));
    }

    void fence_caps(WorldHost& host, Node3D& body, int side) override {
        const Color cap = Color::hex("#F6C945");
        // The caps sit 6 m apart from x = −93 to −93 + 6 × 31 = 93. `side` is a sign, −1 or 1,
        // that picks the fence at z = −55 or 55.
        for (int k = 0; k < 32; ++k)
            kit_.box(&body, Vector3(2.3f, 0.05f, 0.73f), Vector3(-93.0f + 6.0f * k, 0.83f, side * 55.0f), cap);
    }

    void grid_marks(WorldHost& host) override {
        const Color& chalk = CHALK;
        Node3D* marks = host.arena->add(std::make_unique<Node3D>("GridMarks"));
        for (int i = 0; i < 6; ++i) {
            const Transform3D pose = host.grid_pose(i, 0.0);
            // The grid pose sits above the road, so the paint is brought down 0.49 along the
            // pose's up axis. The lines are 0.016 thick and reach from 0.498 to 0.482 below the
            // pose.
            const Vector3 centre = pose.origin - pose.basis.y() * 0.49f;
            auto line = [&](const Vector3& size, const Vector3& at) {
                // The box is made at the origin because its final place needs the pose's rotation
                // too; set_transform then replaces position and rotation together.
                MeshInstance3D* m = ground_surface(kit_.box(marks, size, Vector3(), chalk));
                m->set_transform(Transform3D(pose.basis, at));
            };
            line(Vector3(0.1f, 0.016f, 4.0f), centre + pose.basis.x() * 1.22f);
            line(Vector3(0.1f, 0.016f, 4.0f), centre - pose.basis.x() * 1.22f);
            // The bar closes the −z end only, leaving the box open behind. It is 2.55 wide to span
            // both side lines (2 × 1.22 + 0.1 = 2.54) and starts at 2.0, exactly where they end.
            line(Vector3(2.55f, 0.016f, 0.1f), centre - pose.basis.z() * 2.05f);
        }
    }

    void gravel(WorldHost& host, const std::vector<Vector3>& grid, const std::vector<std::uint32_t>& indices, int nx,
                int nz) override {
        auto paint = std::make_shared<ShaderMaterial>("docks_gravel");
        auto texture = std::make_shared<Texture2D>(mask(*host.circuit));
        // Clamping stops the filter from blending one border of the mask with the opposite one,
        // and linear filtering smooths the steps between the mask's roughly one-metre pixels.
        texture->repeat = Texture2D::Repeat::Clamp;
        texture->filter = Texture2D::Filter::Linear;
        paint->set_shader_parameter("ground_mask", TextureRef(texture));
        const MaterialRef gravel = paint;

        // The flat quay floor's mesh goes with its collider.
        std::vector<Node*> doomed;
        // Only box meshes are taken, so ground meshes of other types stay. As in clear_quay_floor,
        // they are listed before any is removed.
        for (const auto& child : host.ground->children())
            if (auto* mi = dynamic_cast<MeshInstance3D*>(child.get());
                mi != nullptr && std::dynamic_pointer_cast<BoxMesh>(mi->mesh))
                doomed.push_back(mi);
        for (Node* n : doomed) host.ground->remove_child(n);

        // Only aprons already under the arena are found; one added after this call would keep its
        // own material.
        repaint_aprons(host.arena, gravel);

        // The wheels roll on the grid; the eye sees the same ground drawn with far fewer
        // triangles (same vertices, normals and UVs, only the flat part coarser).
        SurfaceArrays drawn;
        drawn.vertices = grid;
        // The UVs are the vertex's x and z as they are, in world units and not scaled to 0 to 1.
        for (const Vector3& v : grid) drawn.uvs.emplace_back(v.x, v.z);
        drawn.indices = indices;
        // Normals are worked out from the collider's full triangles, and only then is the coarser
        // index list put in. The other way round, the long fan triangles would tilt the shading at
        // the block's edge, and vertices no drawn triangle uses would get no proper normal.
        drawn.generate_normals();
        drawn.indices = drawn_indices(grid, nx, nz);
        MeshInstance3D* visual = kit_.shape(host.ground, triangle_mesh(std::move(drawn), gravel), Vector3::zero(), gravel);
        visual->set_name("DocksGravel");
        // It lies on the ground: a shadow of its own would fall on nothing but itself.
        visual->cast_shadow = ShadowCasting::Off;
    }

    void waterfront(WorldHost& host) override {
        bind(host);
        // The material has to exist before the first water_plane call. It is kept in the member so
        // that the basin shows the same water.
        water = std::make_shared<ShaderMaterial>("harbour_water");
        water_plane(arena, 4000, 4000, -1.15);
        for (int i = 0; i < 42; ++i) {
            // The quay wall is made of 42 pieces, 6 m apart from x = −123 to 123. Each is 5.9 m
            // long, which leaves a 0.1 m joint, and its top is level with the quay at −1.2 + 1.2 =
            // 0.
            const double x = -123 + 6 * i;
            f->box(arena, v3(5.9, 2.4, 0.8), v3(x, -1.2, -90), TRIM);
            if (i % 2 == 0) {
                bollard(arena, v3(x, 0.03, -89));
                // The wall's outer face is at z = −90 − 0.4 = −90.4, so a tyre centred at −90.48
                // hangs against it.
                tyre(arena, v3(x, -0.3, -90.48), 0.75);
            }
        }
        // Tugs and ships are modelled with their length along z; the quarter turn lays them along
        // x, parallel to the quay.
        tug(v3(-22, -0.9, -99), PI / 2, 1.4, "HarbourTug");
        cargo_ship(v3(38, -0.9, -125), PI / 2);
        f->shape(arena, std::make_shared<BoxMesh>(v3(900, 1, 240)), v3(0, -0.6, -300),
                f->textured(Color::hex("#343F42"), 6, 0.025));
        // Sheds stand 39 m apart from x = −195 to 195, and their heights cycle through 6, 8.5, 11
        // and 13.5. Colours alternate by i, so a given height always comes in the same colour.
        for (int i = 0; i < 11; ++i) shed(v3(-195 + 39 * i, 0, -207), 6 + 2.5 * (i % 4), i % 2 == 0 ? STEEL : TRIM);
    }

    void crane(WorldHost& host, Node3D& root) override {
        bind(host);
        Node3D* r = &root;
        for (int sx : {-1, 1}) {
            for (int sz : {-1, 1}) {
                f->box(r, v3(1.2, 0.5, 1.2), v3(3.0 * sx, 0.25, 2.7 * sz), DARK);
                f->rod(r, v3(3.0 * sx, 0.5, 2.7 * sz), v3(2.2 * sx, 11, 2.0 * sz), 0.28, YELLOW);
            }
            f->rod(r, v3(2.6 * sx, 5.5, -2.35), v3(2.6 * sx, 5.5, 2.35), 0.14, YELLOW);
        }
        // The upper parts are stacked by height: this platform's top is at 11.6, the turntable
        // fills 11.6 to 12.1 and the cabin starts at 12.1. Moving one means moving those above it,
        // as well as the railings that stand at 11.6.
        f->box(r, v3(5.2, 0.6, 4.8), v3(0, 11.3, 0), YELLOW);
        f->cylinder(r, 2.0, 0.5, v3(0, 11.85, 0), DARK, 0.3, 20);
        f->box(r, v3(3.6, 2.6, 4.2), v3(0, 13.4, 0.6), YELLOW);
        f->box(r, v3(1.6, 1.7, 1.6), v3(1.4, 13.0, -1.6), Color::hex("#E2B543"));
        // The glass is 0.02 wider than the cab it wraps, so it stands 0.01 proud on each side.
        // Equal sizes would put two faces in one plane and make them flicker. The tug and the
        // cargo ship use the same trick.
        f->box(r, v3(1.62, 0.7, 1.62), v3(1.4, 13.4, -1.6), GLASS);
        f->box(r, v3(3.0, 2.0, 1.6), v3(0, 13.2, 3.4), DARK);
        const Vector3 base = v3(0, 13, -1.8), tip = v3(0, 23, -18);
        for (int s : {-1, 1}) f->rod(r, base + v3(0.6 * s, 0, 0), tip + v3(0.25 * s, 0, 0), 0.12, YELLOW);
        f->rod(r, base + v3(0, 1.2, 0), tip + v3(0, 0.5, 0), 0.1, YELLOW);
        for (int k = 1; k < 8; ++k) {
            // p lies on the jib's axis and q half a step further along it; two struts rise from
            // either side of p to a point 1.1 above q. At k = 4, p is (0, 18, −9.9) and the struts
            // meet at about (0, 19.73, −10.91).
            const Vector3 p = base.lerp(tip, k / 8.0f), q = base.lerp(tip, (k + 0.5f) / 8.0f);
            f->rod(r, p + v3(-0.5, 0, 0), q + v3(0, 1.1, 0), 0.05, YELLOW);
            f->rod(r, p + v3(0.5, 0, 0), q + v3(0, 1.1, 0), 0.05, YELLOW);
        }
        // The cable drops straight down from the tip to 5.65, the top face of the load below it
        // (5.5 + 0.15). A change to the tip has to be carried over to both z values of −18.
        f->rod(r, tip, v3(0, 5.65, -18), 0.04, DARK);
        f->box(r, v3(3.8, 0.3, 1.6), v3(0, 5.5, -18), DARK);
        railing(r, v3(-2.5, 11.6, -2.3), v3(2.5, 11.6, -2.3));
        railing(r, v3(-2.5, 11.6, 2.3), v3(2.5, 11.6, 2.3));
        for (int k = 0; k < 10; ++k) f->box(r, v3(0.5, 0.05, 0.05), v3(2.9, 0.6 + 1.05 * k, 2.9), TRIM);
    }

    void basin_water(WorldHost& host, Node3D& basin) override {
        bind(host);
        // The surface ends at the walls' inner faces: 10.6 − 0.6 = 10 across and 31.6 − 0.6 = 31
        // along. It uses the material made in waterfront, and until that has run `water` is an
        // empty pointer.
        water_plane(&basin, 62, 20, 0.13);
    }

    void basin_wall(WorldHost& host, Node3D& wall, int s) override {
        bind(host);
        // The top is at 0.75, the height at which basin_side and basin_end_rail stand their
        // railings and bollards. `s` is −1 or 1 and picks the side.
        f->box(&wall, v3(64, 0.75, 1.2), v3(0, 0.375, 10.6 * s), TRIM);
    }

    void basin_side(WorldHost& host, Node3D& basin_root, int s) override {
        bind(host);
        Node3D* basin = &basin_root;
        railing(basin, v3(-31, 0.75, 10.6 * s), v3(31, 0.75, 10.6 * s));
        for (int k = 0; k < 13; ++k) bollard(basin, v3(-29 + 4.8 * k, 0.75, 10.6 * s));
        for (int k = 0; k < 7; ++k) tyre(basin, v3(-27 + 9 * k, 0.35, 9.96 * s), 0.47);
    }

    void basin_end(WorldHost& host, Node3D& end, int s) override {
        bind(host);
        f->box(&end, v3(1.2, 0.75, 20), v3(31.6 * s, 0.375, 0), TRIM);
    }

    void basin_end_rail(WorldHost& host, Node3D& basin, int s) override {
        bind(host);
        railing(&basin, v3(31.6 * s, 0.75, -10), v3(31.6 * s, 0.75, 10));
    }

    void basin_tug(WorldHost& host) override {
        bind(host);
        // The tug is added to the arena and not to the basin node, so this position is in the
        // arena's coordinates and does not follow the basin if that is moved.
        tug(v3(17, 0.2, -2), PI / 2, 0.78, "BasinTug");
    }

    void warehouse(WorldHost& host, Node3D& root, double w, double d, const std::string& title) override {
        bind(host);
        Node3D* r = &root;
        f->box(r, v3(w, 6.4, d), v3(0, 3.2, 0), STEEL);
        const double hw = w / 2, hd = d / 2;
        // Roof: the ridge runs along z, 2 m above the walls.
        f->quad(r, v3(-hw - 0.3, 6.4, -hd - 0.3), v3(-hw - 0.3, 6.4, hd + 0.3), v3(0, 8.4, hd + 0.3),
               v3(0, 8.4, -hd - 0.3), DARK);
        // The corners are listed the opposite way round from the first slope, so that this one
        // also faces outwards and up.
        f->quad(r, v3(hw + 0.3, 6.4, hd + 0.3), v3(hw + 0.3, 6.4, -hd - 0.3), v3(0, 8.4, -hd - 0.3),
               v3(0, 8.4, hd + 0.3), DARK);
        // Adding 0.85 repeatedly gathers rounding error, and the 1e-6 margin keeps the last rib
        // when d is a whole number of steps: d = 17 gives 21 ribs. For other depths the last rib
        // stops short of the far edge. The wall ribs below work the same way with 1.4.
        for (double z = -hd; z <= hd + 1e-6; z += 0.85) {
            f->rod(r, v3(-hw - 0.3, 6.45, z), v3(0, 8.45, z), 0.05, TRIM);
            f->rod(r, v3(hw + 0.3, 6.45, z), v3(0, 8.45, z), 0.05, TRIM);
        }
        for (double x = -hw; x <= hw + 1e-6; x += 1.4) {
            f->box(r, v3(0.18, 6.4, 0.18), v3(x, 3.2, hd + 0.05), TRIM);
            f->box(r, v3(0.18, 6.4, 0.18), v3(x, 3.2, -hd - 0.05), TRIM);
        }
        for (double z = -hd; z <= hd + 1e-6; z += 1.4) {
            f->box(r, v3(0.18, 6.4, 0.18), v3(hw + 0.05, 3.2, z), TRIM);
            f->box(r, v3(0.18, 6.4, 0.18), v3(-hw - 0.05, 3.2, z), TRIM);
        }
        for (int s : {-1, 1}) f->box(r, v3(0.3, 0.3, d + 0.6), v3(s * (hw + 0.3), 6.35, 0), DARK);
        for (int s : {-1, 1}) {
            const double z = s * (hd + 0.02);
            // The gable is a triangle drawn as a quad whose last two corners coincide at the
            // ridge. The two ends need opposite corner orders, or one of them would face into the
            // building.
            if (s > 0)
                f->quad(r, v3(-hw, 6.4, z), v3(hw, 6.4, z), v3(0, 8.4, z), v3(0, 8.4, z), STEEL);
            else
                f->quad(r, v3(hw, 6.4, z), v3(-hw, 6.4, z), v3(0, 8.4, z), v3(0, 8.4, z), STEEL);
            // The five windows keep a fixed spacing whatever the width, reaching 2.8 + 0.45 = 3.25
            // from the centre, so the warehouse has to be at least 6.5 wide for them to fit on the
            // wall.
            for (int k = -2; k <= 2; ++k) f->box(r, v3(0.9, 0.6, 0.06), v3(k * 1.4, 5.6, z + 0.04 * s), GLASS);
        }
        for (int s : {-1, 1}) {
            // Here s picks left or right, and both doors are on the +z front. Their sizes scale
            // with w and reach from 0.15 w to 0.37 w off the centre, so they fit any width without
            // meeting.
            f->box(r, v3(0.22 * w, 4.6, 0.08), v3(0.26 * w * s, 2.3, hd + 0.08), CREAM);
            for (int k = 0; k < 6; ++k)
                f->box(r, v3(0.22 * w, 0.05, 0.1), v3(0.26 * w * s, 0.4 + 0.75 * k, hd + 0.12), TRIM);
        }
        for (int k = -1; k <= 1; ++k) f->cylinder(r, 0.45, 0.8, v3(0, 8.6, k * d * 0.3), TRIM, 0.3, 12);
        // The board's size follows the building up to a cap of 10: a width of 12 gives 8.16, while
        // a width of 20 would give 13.6 and is cut to 10.
        signs.signboard(r, v3(0, 6.9, hd + 0.21), title, std::min(0.68 * w, 10.0), 0);
    }

    void silo(WorldHost& host, Node3D& root, double x, int i) override {
        bind(host);
        Node3D* r = &root;
        f->cylinder(r, 2.1, 7, v3(x, 3.5, 0), TRIM, 0.4, 24);
        for (double h : {0.25, 2.0, 6.7}) f->cylinder(r, 2.16, 0.18, v3(x, h, 0), STEEL, 0.4, 24);
        // The flattened sphere is centred on the cylinder's top, so its lower half is hidden
        // inside and the upper half forms a dome 0.8 high.
        f->shape(r, std::make_shared<SphereMesh>(2.1f, 1.6f, 24, 8), v3(x, 7.0, 0), f->mat(TRIM, 0.4));
        for (int k = 0; k < 12; ++k) f->box(r, v3(0.5, 0.05, 0.05), v3(x + 1.4, 0.5 + 0.55 * k, 1.6), DARK);
        // The index counts from zero and the painted number from one, padded to two digits: i = 0
        // reads "01".
        signs.signboard(r, v3(x, 4.2, 2.16), numbered("%02d", i + 1), 1.3, 0);
    }

    void silo_pipe(WorldHost& host, Node3D& root) override {
        bind(host);
        f->rod(&root, v3(-8, 1.2, 2.8), v3(8, 1.2, 2.8), 0.2, STEEL);
    }

    void freight(WorldHost& host, Node3D& root, const Color& paint, const std::string& code) override {
        bind(host);
        Node3D* r = &root;
        f->box(r, v3(8.0, 2.9, 3.25), v3(0, 1.45, 0), paint, 0.15);
        const Color rib = lightened(paint, 0.065);
        // One box makes the rib on both long sides at once: at 3.31 deep against the body's 3.25,
        // it stands 0.03 out of each. The 21 ribs run from x = −3.8 to 3.8.
        for (int k = 0; k < 21; ++k) f->box(r, v3(0.067, 2.7, 3.31), v3(-3.8 + 0.38 * k, 1.45, 0), rib, 0.15);
        for (double y : {0.06, 2.84}) f->box(r, v3(8.1, 0.12, 3.33), v3(0, y, 0), TRIM);
        for (int sx : {-1, 1})
            for (int sz : {-1, 1}) f->box(r, v3(0.14, 2.9, 0.14), v3(4.0 * sx, 1.45, 1.6 * sz), TRIM);
        for (int sx : {-1, 1})
            for (double z : {-0.8, -0.3, 0.3, 0.8}) f->box(r, v3(0.06, 2.5, 0.06), v3(4.05 * sx, 1.45, z), CREAM);
        signs.signboard(r, v3(0, 1.65, 1.7), code, 3.0, 0);
    }

    void cargo_yard(WorldHost& host, Node3D& root) override {
        bind(host);
        Node3D* r = &root;
        f->box(r, v3(1.35, 1.35, 1.35), v3(-1.2, 0.675, 0), WOOD);
        f->box(r, v3(1.2, 1.2, 1.2), v3(0.3, 0.6, 0), WOOD);
        // The height is the large crate's top, 1.35, plus half of this crate's own 0.95, so it
        // rests exactly on the large one.
        f->box(r, v3(0.95, 0.95, 0.95), v3(-0.5, 1.35 + 0.475, 0.05), WOOD);
        for (int k = 0; k < 3; ++k) f->box(r, v3(1.2, 0.14, 1.0), v3(1.9, 0.07 + 0.16 * k, 0.1), lightened(WOOD, 0.15));
        f->cylinder(r, 0.33, 0.93, v3(-1.9, 0.465, 1.2), RUST, 0, 12);
        f->cylinder(r, 0.33, 0.93, v3(-1.15, 0.465, 1.45), STEEL, 0, 12);
    }

    void forklift(WorldHost& host, Node3D& root) override {
        bind(host);
        Node3D* r = &root;
        f->box(r, v3(1.3, 0.9, 2.0), v3(0, 0.75, 0.2), YELLOW);
        f->box(r, v3(0.6, 0.5, 0.6), v3(0, 1.45, 0.3), DARK);
        f->box(r, v3(1.2, 0.5, 0.6), v3(0, 1.35, 0.95), DARK);
        for (int sx : {-1, 1})
            for (double z : {-0.5, 0.9}) {
                auto* wheel = f->cylinder(r, 0.3, 0.25, Vector3::zero(), DARK, 0, 12);
                // A cylinder stands upright by default; the quarter turn about the forward axis
                // lays its axle along x. The centre's height equals the radius of 0.3, so the
                // wheel touches the ground.
                wheel->set_transform(Transform3D(Basis(Vector3::forward(), PI / 2), v3(0.7 * sx, 0.3, z)));
            }
        for (int sx : {-1, 1}) f->box(r, v3(0.1, 2.4, 0.1), v3(0.4 * sx, 1.2, -0.85), DARK);
        for (int sx : {-1, 1}) f->box(r, v3(0.12, 0.06, 1.1), v3(0.3 * sx, 0.15, -1.4), TRIM);
        f->box(r, v3(1.3, 0.06, 1.4), v3(0, 2.45, 0.3), DARK);
        f->shape(r, std::make_shared<SphereMesh>(0.09f, 0.18f, 8, 4), v3(0, 2.55, 0.6),
                f->mat(Color::hex("#FF8A2A"), 0, 0.65, true));
    }

    void lamp(WorldHost& host, const Vector3& at, double yaw) override {
        bind(host);
        Node3D* r = root("PortLighting", at, yaw);
        f->box(r, v3(0.6, 0.3, 0.6), v3(0, 0.15, 0), DARK);
        f->cylinder(r, 0.11, 9.5, v3(0, 4.75, 0), TRIM, 0.3, 10);
        f->rod(r, v3(0, 9.4, 0), v3(0, 9.4, 1.9), 0.07, TRIM);
        f->box(r, v3(0.6, 0.22, 0.9), v3(0, 9.3, 1.9), DARK);
        f->box(r, v3(0.5, 0.04, 0.8), v3(0, 9.18, 1.9), CREAM);
        // This panel reaches down to 9.15, just below the cream one that ends at 9.16, so it is
        // the face seen from beneath.
        f->shape(r, std::make_shared<BoxMesh>(v3(0.48, 0.02, 0.76)), v3(0, 9.16, 1.9), f->mat(CREAM, 0, 0.65, true));
    }

    void corner_marker(WorldHost& host, double station) override {
        bind(host);
        const Transform3D p = host.circuit->sample(station, 15.2);
        const Vector3 right = p.basis.x();
        // Only the route's x and z are used and the yaw comes from the flattened right vector, so
        // the post stands upright from y = 0 even where the road climbs or banks. The angle turns
        // the post's local z axis along that vector.
        Node3D* r = root("CornerMarker", v3(p.origin.x, 0, p.origin.z), std::atan2(right.x, right.z));
        f->box(r, v3(0.14, 4.2, 0.14), v3(0, 2.1, 0), STEEL, 0.2);
        signs.signboard(r, v3(0, 3.6, 0), "‹ ‹ ‹", 2.3, 0);
    }

    void harbour_signs(WorldHost& host) override {
        bind(host);
        signs.signboard(arena, v3(0, 3.4, 53.8), "MONTE. RÉSISTE. GAGNE.", 12, PI);
        signs.signboard(arena, v3(0, 4.6, -53), "VELKSTRA / LES DOCKS", 13, 0);
    }

    // Works through a temporary Scenery that is given only the kit, so it neither needs bind nor
    // touches `signs`.
    void start_marks(WorldHost& host) override { Scenery{&kit_}.start_marks(host); }

    void duel_gravel(WorldHost& host, const RouteMesh& grid) override {
        MaterialRef gravel = kit_.mat(Color::hex("#8C8577"), 0.0, 0.95);
        kit_.shape(host.ground, props::faceted_mesh(grid, gravel), Vector3::zero(), gravel)->set_name("DocksDuelGravel");
    }

    void duel_road(WorldHost& host, const std::vector<Transform3D>& start_boxes) override {
        const Circuit& circuit = *host.circuit;
        // The duel's road uses fixed offsets and not the circuit's half_width, so a change of road
        // width has to be made in the ribbons and in the kerbs' ±14 below. As in the round, the
        // heights rise from verge to carriageway to lines.
        auto ribbon = [&](const char* name, double inner, double outer, double y, const char* colour) {
            MaterialRef m = kit_.mat(Color::hex(colour), 0.0, 0.9);
            auto* mi = host.arena->add(std::make_unique<MeshInstance3D>(name));
            mi->mesh = props::route_mesh(circuit.ribbon(inner, outer, y), m);
        };
        ribbon("FugitifVerge", -14.8, 14.8, 0.013, "#C3BAA0");
        ribbon("FugitifCarriageway", -14.0, 14.0, 0.025, "#424953");
        ribbon("FugitifEdgeLineLeft", -13.415, -13.285, 0.04, "#F4F0E5");
        ribbon("FugitifEdgeLineRight", 13.285, 13.415, 0.04, "#F4F0E5");
        const int count = int(std::floor(circuit.length / 4.0));
        for (int i = 0; i < count; ++i) {
            const Transform3D pose = circuit.sample(4.0 * i);
            auto* dash = kit_.box(host.arena, v3(0.13, 0.015, 1.25), Vector3(), Color::hex("#CDD5CB"));
            // Passing the offset through the pose measures the lift along the road's own up axis,
            // and for the kerbs it also takes the sideways shift along the road's cross axis.
            dash->set_transform(Transform3D(pose.basis, pose.xform(v3(0, 0.045, 0))));
            for (double side : {-14.0, 14.0}) {
                auto* kerb = kit_.box(host.arena, v3(0.48, 0.045, 1.8), Vector3(), Color::hex(i % 2 ? "#FF6B35" : "#F4F0E5"));
                kerb->set_transform(Transform3D(pose.basis, pose.xform(v3(side, 0.045, 0))));
            }
        }
        for (const Transform3D& pose : start_boxes) {
            for (double side : {-1.22, 1.22}) {
                auto* line = kit_.box(host.arena, v3(0.1, 0.016, 4), Vector3(), Color::hex("#F4F0E5"));
                line->set_transform(Transform3D(pose.basis, pose.xform(v3(side, -0.49, 0))));
            }
            auto* nose = kit_.box(host.arena, v3(2.55, 0.016, 0.1), Vector3(), Color::hex("#F4F0E5"));
            nose->set_transform(Transform3D(pose.basis, pose.xform(v3(0, -0.49, -2.05))));
        }
    }

    void duel_wall(WorldHost& host, Node3D& wall, const Vector3& size, const Vector3& at) override {
        kit_.box(&wall, size, at, Color::hex("#B8C6C6"));
    }

    void duel_wall_caps(WorldHost& host, Node3D& wall, int side) override {
        // The 57 caps run from x = −168 to −168 + 6 × 56 = 168, on the wall that the sign in
        // `side` picks.
        for (int i = 0; i < 57; ++i)
            kit_.box(&wall, v3(2.3, 0.05, 0.73), v3(-168 + 6 * i, 0.83, 124 * side), Color::hex("#F6C945"));
    }

private:
    // Null until bind runs, as is `arena`; the helpers below use both without checking.
    MeshKit* f = nullptr;
    Node3D* arena = nullptr;
    Scenery signs;
    MaterialRef water;

    // Has to come first in every hook that uses `f`, `arena`, `signs` or a helper below. It is
    // repeated on each call, so the object can move on to another host. It leaves `water` alone.
    void bind(WorldHost& host) {
        f = &kit_;
        arena = host.arena;
        signs.factory = &kit_;
        signs.arena = host.arena;
    }

    // Gives a prop its own node, so its parts can be placed in local coordinates and one yaw turns
    // them all. The parent owns the node; the returned pointer is only for filling it.
    Node3D* root(const char* name, const Vector3& at, double yaw, Node* parent = nullptr) {
        auto* r = (parent != nullptr ? parent : arena)->emplace_child<Node3D>(name);
        r->set_transform(yawed(yaw, at));
        return r;
    }

    void water_plane(Node* parent, double sx, double sz, double y) {
        f->shape(parent, std::make_shared<PlaneMesh>(Vector2(static_cast<float>(sx), static_cast<float>(sz))),
                v3(0, y, 0), water);
    }

    void railing(Node* parent, const Vector3& a, const Vector3& b) {
        f->rod(parent, a + v3(0, 0.48, 0), b + v3(0, 0.48, 0), 0.037, YELLOW);
        f->rod(parent, a + v3(0, 1.05, 0), b + v3(0, 1.05, 0), 0.037, YELLOW);
        const double length = (b - a).length();
        // Posts are never more than 2.6 m apart: a 5 m rail gives ceil(1.92) + 1 = 3 posts, 2.5 m
        // apart. The minimum of two also keeps the division by posts − 1 valid when a and b
        // coincide.
        const int posts = std::max(2, static_cast<int>(std::ceil(length / 2.6)) + 1);
        for (int k = 0; k < posts; ++k) {
            const Vector3 p = a.lerp(b, static_cast<float>(k) / (posts - 1));
            f->box(parent, v3(0.12, 1.13, 0.12), p + v3(0, 0.565, 0), YELLOW);
        }
    }

    void bollard(Node* parent, const Vector3& at) {
        f->cylinder(parent, 0.26, 0.12, at + v3(0, 0.06, 0), DARK, 0, 10);
        f->cylinder(parent, 0.16, 0.6, at + v3(0, 0.42, 0), YELLOW, 0, 10);
        f->box(parent, v3(0.5, 0.09, 0.1), at + v3(0, 0.62, 0), YELLOW);
    }

    void tyre(Node* parent, const Vector3& at, double radius, double yaw = 0) {
        auto* t = props::torus(*f, parent, radius, radius * 0.5, DARK);
        // The right-hand rotation applies first: it stands the flat ring up with its hole along z,
        // which suits walls facing ±z. The yaw then turns it, as the tug does with a quarter turn
        // for its side.
        t->set_transform(Transform3D(Basis::from_yaw(yaw) * Basis(Vector3::right(), PI / 2), at));
    }

    void tug(const Vector3& at, double yaw, double scale, const char* name) {
        Node3D* r = root(name, at, yaw);
        // The scale is set after root has set the transform, which would otherwise replace it. It
        // shrinks or grows the parts but not the tug's position.
        r->set_scale(v3(scale, scale, scale));
        f->box(r, v3(4.2, 1.6, 10), v3(0, 0.8, 0), RUST);
        f->box(r, v3(4.3, 0.25, 10.1), v3(0, 1.65, 0), DARK);
        f->box(r, v3(3.0, 2.0, 3.4), v3(0, 2.8, 0.6), CREAM);
        f->box(r, v3(3.05, 0.6, 3.45), v3(0, 3.3, 0.6), GLASS);
        f->cylinder(r, 0.35, 1.8, v3(0, 4.6, 1.6), DARK, 0, 10);
        for (int k = 0; k < 4; ++k) tyre(r, v3(2.15, 1.0, -3 + 2 * k), 0.4, PI / 2);
    }

    void cargo_ship(const Vector3& at, double yaw) {
        Node3D* r = root("CargoShip", at, yaw);
        f->box(r, v3(12, 4, 53), v3(0, 2, 0), DARK);
        f->box(r, v3(12.1, 0.5, 53.1), v3(0, 3.9, 0), RUST);
        f->box(r, v3(10, 7, 7), v3(0, 7.5, 21), CREAM);
        f->box(r, v3(10.1, 1.0, 7.1), v3(0, 10, 21), GLASS);
        f->cylinder(r, 0.9, 4, v3(0, 13, 23), RUST, 0, 12);
        const Color paints[4] = {STEEL, RUST, TRIM, Color::hex("#456B70")};
        for (int k = 0; k < 12; ++k) {
            const double x = (k % 2 == 0) ? -3.1 : 3.1;
            // Whole-number division puts two containers in each row: k = 7 is row 3 on the right,
            // at z = −9.2. Adding the level to the colour index makes the two stacked containers
            // differ, here paints[3] below and paints[0] above.
            const double z = -20 + 3.6 * (k / 2);
            for (int level = 0; level < 2; ++level)
                f->box(r, v3(6.0, 2.6, 3.3), v3(x, 5.3 + 2.65 * level, z), paints[(k + level) % 4]);
        }
        f->rod(r, v3(0, 4, -24), v3(0, 16, -24), 0.2, TRIM);
    }

    void shed(const Vector3& at, double h, Color color) {
        Node3D* r = root("Shed", at, 0);
        f->box(r, v3(23, h, 20), v3(0, h / 2, 0), color);
        f->box(r, v3(23.6, 0.5, 20.6), v3(0, h + 0.25, 0), DARK);
        for (int b = 0; b < 4; ++b) {
            const double x = -8.6 + 5.75 * b;
            // Doors are 4.5 high unless the shed is under 5.7, where h − 1.2 keeps them 0.15 below
            // the windows, whose lower edge is at h − 1.05. The height has to exceed 1.2 for a
            // door to have any size.
            f->box(r, v3(3.6, std::min(4.5, h - 1.2), 0.1), v3(x, std::min(4.5, h - 1.2) / 2, 10.05), DARK);
            f->box(r, v3(3.6, 0.7, 0.1), v3(x, h - 0.7, 10.05), GLASS);
        }
        for (int p = 0; p < 8; ++p) f->box(r, v3(0.3, h, 0.3), v3(-11.3 + 22.6 * p / 7.0, h / 2, 10.15), TRIM);
    }
    // Borrowed, not owned: the kit has to outlive this object, including the one drawn_docks
    // returns.
    MeshKit& kit_;
};

}  // namespace

std::unique_ptr<DocksLooks> drawn_docks(MeshKit& kit) { return std::make_unique<DrawnDocks>(kit); }

}  // namespace velkstra::game
