#include "game/world/docks_ground.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <numbers>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "engine/render/texture.hpp"
#include "game/tracks/circuit.hpp"
#include "game/models/model_kit.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::docks_ground {

namespace {
// The aprons reach 13.5 m from the route; a grid cell (2 m) short of it, every cell is covered.
constexpr double COVERED_GAP = 11.5;
}  // namespace

double height_at(const Vector2& p, double gap) {
    double sum = 0.0;
    for (const Vector2& c : MOUNDS) {
        const double qx = (p.x - c.x) / 4.5, qz = (p.y - c.y) / 2.4;
        const double r = std::sqrt(qx * qx + qz * qz);
        if (r < 1.0) sum += 0.16 * (0.5 + 0.5 * std::cos(std::numbers::pi * r));
    }
    return sum * smoothstep(13.5, 16.0, gap);
}

double looseness(const Circuit& circuit, double x, double z) {
    const double w = circuit.half_width;
    const RouteProjection p = circuit.nearest(Vector3(static_cast<float>(x), 0, static_cast<float>(z)));
    return smoothstep(w, w + 7.0, p.gap);
}

Image mask(const Circuit& circuit) {
    Image image(MASK_WIDTH, MASK_HEIGHT, Color(0, 0, 0, 1));
    auto& px = image.pixels();
    for (int j = 0; j < MASK_HEIGHT; ++j) {
        for (int i = 0; i < MASK_WIDTH; ++i) {
            const double x = (i + 0.5) * 250.0 / MASK_WIDTH - 125.0;
            const double z = (j + 0.5) - 90.0;
            const auto v = static_cast<std::uint8_t>(std::lround(looseness(circuit, x, z) * 255.0));
            const std::size_t at = (static_cast<std::size_t>(j) * MASK_WIDTH + i) * 4;
            px[at] = px[at + 1] = px[at + 2] = v;
            px[at + 3] = 255;
        }
    }
    return image;
}

namespace {

// The main scene marks its embankment aprons "docks_apron", as a key of its own or as the value
// of "mark".
bool is_apron(const Node& n) {
    if (n.has_meta("docks_apron")) return true;
    const Record mark = n.get_meta("mark", Record());
    return mark.is_string() && mark.get<std::string>() == "docks_apron";
}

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
    const auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Vector3 n = (grid[b] - grid[a]).cross(grid[c] - grid[a]);
        if (n.y < 0.0f) std::swap(b, c);
        out.insert(out.end(), {a, b, c});
    };
    if (i1 < 0) {  // all flat
        triangle(at(0, 0), at(nx - 1, 0), at(nx - 1, nz - 1));
        triangle(at(0, 0), at(nx - 1, nz - 1), at(0, nz - 1));
        return out;
    }
    // The block and a ring of cells around it, whose outer vertices are flat.
    i0 = std::max(0, i0 - 1);
    k0 = std::max(0, k0 - 1);
    i1 = std::min(nx - 1, i1 + 1);
    k1 = std::min(nz - 1, k1 + 1);
    for (int k = k0; k < k1; ++k)
        for (int i = i0; i < i1; ++i) {
            triangle(at(i, k), at(i + 1, k), at(i, k + 1));
            triangle(at(i + 1, k), at(i + 1, k + 1), at(i, k + 1));
        }
    // A fan from grid corner `corner` over the block's edge from (ia, ka) to (ib, kb), closed
    // by the next grid corner `next`.
    const auto fan = [&](std::uint32_t corner, std::uint32_t next, int ia, int ka, int ib, int kb) {
        const int steps = std::max(std::abs(ib - ia), std::abs(kb - ka));
        const int di = (ib > ia) - (ib < ia), dk = (kb > ka) - (kb < ka);
        for (int s = 0; s < steps; ++s)
            triangle(corner, at(ia + di * s, ka + dk * s), at(ia + di * (s + 1), ka + dk * (s + 1)));
        triangle(corner, at(ib, kb), next);
    };
    const std::uint32_t a = at(0, 0), b = at(nx - 1, 0), c = at(nx - 1, nz - 1), d = at(0, nz - 1);
    fan(a, b, i0, k0, i1, k0);  // the low-z side
    fan(b, c, i1, k0, i1, k1);  // the high-x side
    fan(c, d, i1, k1, i0, k1);  // the high-z side
    fan(d, a, i0, k1, i0, k0);  // the low-x side
    return out;
}

}  // namespace

void build(WorldHost& host) {
    if (host.models == nullptr || host.arena == nullptr || host.ground == nullptr || host.circuit == nullptr) return;
    const Circuit& circuit = *host.circuit;

    auto gravel = std::make_shared<ShaderMaterial>("docks_gravel");
    // The mask costs a route query per pixel and only paints: unseen, the gravel goes without.
    if (host.draws) {
        auto texture = std::make_shared<Texture2D>(mask(circuit));
        texture->repeat = Texture2D::Repeat::Clamp;
        texture->filter = Texture2D::Filter::Linear;
        gravel->set_shader_parameter("ground_mask", TextureRef(texture));
    }

    // The flat quay floor goes: its box mesh and its wide box collider.
    std::vector<Node*> doomed;
    for (const auto& child : host.ground->children()) {
        if (auto* mi = dynamic_cast<MeshInstance3D*>(child.get());
            mi != nullptr && std::dynamic_pointer_cast<BoxMesh>(mi->mesh))
            doomed.push_back(mi);
        if (auto* cs = dynamic_cast<CollisionShape3D*>(child.get()); cs != nullptr) {
            auto box = std::dynamic_pointer_cast<BoxShape3D>(cs->shape());
            if (box && box->size().x > 200.0f) doomed.push_back(cs);
        }
    }
    for (Node* n : doomed) host.ground->remove_child(n);

    repaint_aprons(host.arena, gravel);

    constexpr int NX = 126, NZ = 91;
    std::vector<Vector3> heights(static_cast<std::size_t>(NX) * NZ);
    // Which grid points lie under the asphalt and the aprons, which cover the flat gravel a
    // centimetre higher out to 13.5 m from the route: a wheel there meets them, never the grid.
    std::vector<char> covered(heights.size(), 0);
    const Rect2& reach = circuit.bounds;
    for (int k = 0; k < NZ; ++k) {
        for (int i = 0; i < NX; ++i) {
            const double x = -125.0 + 2.0 * i, z = -90.0 + 2.0 * k;
            double y = 0.0;
            const bool centre = std::abs(x) < 30.0 && std::abs(z) < 25.0;
            // Far outside the route's bounds no query is needed: nothing covers the gravel there.
            const bool near = x > reach.position.x - COVERED_GAP && x < reach.position.x + reach.size.x + COVERED_GAP &&
                              z > reach.position.y - COVERED_GAP && z < reach.position.y + reach.size.y + COVERED_GAP;
            if (centre || near) {
                const double gap = circuit.nearest(Vector3(static_cast<float>(x), 0, static_cast<float>(z))).gap;
                if (centre) y = height_at(Vector2(static_cast<float>(x), static_cast<float>(z)), gap);
                covered[static_cast<std::size_t>(k) * NX + i] = gap < COVERED_GAP && y == 0.0;
            }
            heights[static_cast<std::size_t>(k) * NX + i] = Vector3(static_cast<float>(x), static_cast<float>(y),
                                                                    static_cast<float>(z));
        }
    }
    SurfaceArrays arrays;
    arrays.vertices = heights;
    for (const Vector3& v : heights) arrays.uvs.emplace_back(v.x, v.z);
    auto at = [](int i, int k) { return static_cast<std::uint32_t>(k * NX + i); };
    for (int k = 0; k + 1 < NZ; ++k) {
        for (int i = 0; i + 1 < NX; ++i) {
            arrays.indices.insert(arrays.indices.end(), {at(i, k), at(i + 1, k), at(i, k + 1)});
            arrays.indices.insert(arrays.indices.end(), {at(i + 1, k), at(i + 1, k + 1), at(i, k + 1)});
        }
    }
    // Wound so that they face up.
    for (std::size_t t = 0; t < arrays.indices.size(); t += 3) std::swap(arrays.indices[t + 1], arrays.indices[t + 2]);
    arrays.generate_normals();
    // The collider leaves out the cells wholly under the road and the aprons: the wheels and the
    // floor pans there would test each triangle twice, the grid's a centimetre below the surface
    // they stand on.
    std::vector<Vector3> collider_faces;
    collider_faces.reserve(arrays.indices.size());
    for (std::size_t t = 0; t + 2 < arrays.indices.size(); t += 3) {
        const std::uint32_t a = arrays.indices[t], b = arrays.indices[t + 1], c = arrays.indices[t + 2];
        if (covered[a] && covered[b] && covered[c]) continue;
        collider_faces.insert(collider_faces.end(), {heights[a], heights[b], heights[c]});
    }
    // The wheels roll on the grid; the eye sees the same ground drawn with far fewer triangles
    // (same vertices, normals and UVs, only the flat part coarser).
    // Unseen, nothing draws it: only the collider is made.
    if (host.draws) {
        SurfaceArrays drawn = std::move(arrays);
        drawn.indices = drawn_indices(heights, NX, NZ);
        MeshInstance3D* visual = host.models->shape(host.ground, triangle_mesh(std::move(drawn), gravel), Vector3::zero(), gravel);
        visual->set_name("DocksGravel");
        // It lies on the ground: a shadow of its own would fall on nothing but itself.
        visual->cast_shadow = ShadowCasting::Off;
    }
    host.ground->emplace_child<CollisionShape3D>("DocksGravelCollider",
                                                 ConcavePolygonShape3D::make(std::move(collider_faces)));
    set_marker(host, "docks_gravel", true);
}

}  // namespace velkstra::game::docks_ground
