/*
 * Makes mesh nodes with cached materials, merges static ones to cut their number, and reads
 * triangles or points back out of meshes. The box, cylinder, quad and rod helpers all build a
 * mesh, take a material from mat() and hang the node through shape(). Because equal settings give
 * the same material object, merge_static_meshes() can group nodes by material pointer. Merge only
 * once the nodes are in their final places, since their transforms are baked into the vertices.
 */
#include "game/world_view/mesh_kit.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/models/solid_kit.hpp"

namespace velkstra::game {

namespace {

// A merged mesh keeps the kind of its members, so merging again never folds a merged box group
// into a merged cylinder group.
class MergedMesh : public Mesh {
public:
    explicit MergedMesh(std::string kind) : kind_(std::move(kind)) {}
    std::string kind() const override { return kind_; }

private:
    std::string kind_;
};

}  // namespace

// Looks the exact settings up in the cache and makes a material only on a miss. The result is
// shared, so changing it would change every node that uses it; duplicate it first, as quad() does.
MaterialRef MeshKit::mat(Color color, double metal, double roughness, bool glow) {
    const MatKey key{color.r, color.g, color.b, color.a, metal, roughness, glow};
    auto found = materials_.find(key);
    if (found != materials_.end()) return found->second;
    auto m = std::make_shared<StandardMaterial3D>(color);
    m->metallic = static_cast<float>(metal);
    m->roughness = static_cast<float>(roughness);
    if (glow) {
        m->emission_enabled = true;
        m->emission = color;
        m->emission_energy_multiplier = 0.6f;
    }
    materials_.emplace(key, m);
    return m;
}

// Works like mat(), with a cache of its own for shader surfaces. The roughness isn't part of the
// key because it follows from metal: 0.78 below 0.1, otherwise 0.54.
MaterialRef MeshKit::textured(Color color, double scale, double grain, double metal) {
    const SurfaceKey key{color.r, color.g, color.b, color.a, scale, grain, metal};
    auto found = surfaces_.find(key);
    if (found != surfaces_.end()) return found->second;
    auto m = std::make_shared<ShaderMaterial>("surface");
    m->set_shader_parameter("base_color", color);
    m->set_shader_parameter("scale", static_cast<float>(scale));
    m->set_shader_parameter("grain", static_cast<float>(grain));
    m->set_shader_parameter("metal", static_cast<float>(metal));
    m->set_shader_parameter("surface_roughness", metal < 0.1 ? 0.78f : 0.54f);
    surfaces_.emplace(key, m);
    return m;
}

// The parent owns the new node and must not be null. Don't keep the returned pointer past
// merge_static_meshes(), which removes the nodes it merges.
MeshInstance3D* MeshKit::shape(Node* parent, MeshRef mesh, const Vector3& position, MaterialRef material) {
    auto* node = parent->emplace_child<MeshInstance3D>("MeshInstance3D", std::move(mesh));
    node->set_position(position);
    node->material_override = std::move(material);
    return node;
}

MeshInstance3D* MeshKit::box(Node* parent, const Vector3& size, const Vector3& position, Color color,
                                  double metal) {
    return shape(parent, std::make_shared<BoxMesh>(size), position, mat(color, metal, metal > 0 ? 0.4 : 0.72));
}

MeshInstance3D* MeshKit::cylinder(Node* parent, double radius, double height, const Vector3& position,
                                       Color color, double metal, int sides) {
    const float r = static_cast<float>(radius);
    // At least three sides are needed for a closed prism, so smaller counts are raised.
    auto mesh = std::make_shared<CylinderMesh>(r, r, static_cast<float>(height), std::max(3, sides));
    return shape(parent, std::move(mesh), position, mat(color, metal));
}

// Splits the quad along p0 to p2, so the corners must be given in order around the edge; swapping
// two would fold the triangles over each other.
MeshInstance3D* MeshKit::quad(Node* parent, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                                   const Vector3& p3, Color color, double metal) {
    SurfaceArrays arrays;
    arrays.vertices = {p0, p1, p2, p0, p2, p3};
    arrays.generate_normals();
    MeshRef mesh = triangle_mesh(std::move(arrays));
    // The copy is needed because turning culling off on the cached material would do so for every
    // other mesh of that colour. Quads therefore never share a material pointer and can only merge
    // when plain colours are folded.
    MaterialRef own = mat(color, metal, 0.28)->duplicate();
    own->cull_mode = CullMode::Disabled;
    return shape(parent, std::move(mesh), Vector3::zero(), std::move(own));
}

// Joins a and b with a cylinder centred on their midpoint: from (0, 0, 0) to (0, 4, 0) it is 4
// long and sits at (0, 2, 0).
void MeshKit::rod(Node* parent, const Vector3& a, const Vector3& b, double radius, Color color) {
    const Vector3 span = b - a;
    const float length = span.length();
    // Written as a negation so that a NaN length is refused too. Coinciding ends have no direction
    // to divide out, and no node is made.
    if (!(length > 1e-6f)) return;
    const Transform3D place(basis_along(span / length), (a + b) * 0.5f);
    const float r = static_cast<float>(radius);
    MeshInstance3D* node = shape(parent, std::make_shared<CylinderMesh>(r, r, length, 10), Vector3::zero(),
                                 mat(color, 0.18));
    node->set_transform(place);
}

namespace {

// A plain colour material: nothing but an opaque albedo colour over the defaults, so that its
// colour can move into the vertices and one shared material draw many such members.
const StandardMaterial3D* plain_colour(const Material* material) {
    const auto* m = dynamic_cast<const StandardMaterial3D*>(material);
    static const StandardMaterial3D defaults;
    if (m == nullptr || m->albedo_texture || m->vertex_color_use_as_albedo || m->emission_enabled || m->unshaded ||
        m->billboard != BillboardMode::Disabled || m->albedo_color.a != 1.0f)
        return nullptr;
    // These settings aren't part of the group key, so they must equal the defaults; otherwise
    // members that differ here would all take the look of the first. Metallic, roughness and
    // culling may vary because the key holds them.
    if (m->render_priority != defaults.render_priority || m->transparency != Transparency::Disabled ||
        m->no_depth_test != defaults.no_depth_test || m->no_shadow_casting != defaults.no_shadow_casting)
        return nullptr;
    return m;
}

}  // namespace

int merge_static_meshes(Node3D* root, bool recursive) { return merge_static_meshes(root, StaticMerge{recursive}); }

// Returns the number of merged meshes made, not of nodes replaced. A null root gives 0.
int merge_static_meshes(Node3D* root, const StaticMerge& how) {
    if (root == nullptr) return 0;
    struct Candidate {
        MeshInstance3D* node;
        MaterialRef material;
    };
    // Grouped by material identity (or, folding plain colours, by what such a material keeps
    // besides its colour), mesh kind and shadow casting, in tree order of first member so
    // the merged meshes come out in a stable order on every peer.
    using Key = std::tuple<const Material*, std::string, bool>;
    std::vector<Key> order;
    std::map<Key, std::vector<Candidate>> groups;
    std::function<void(Node*, bool)> visit = [&](Node* node, bool is_root) {
        if (!is_root) {
            auto* mi = dynamic_cast<MeshInstance3D*>(node);
            // Only a childless node can go, since removing it would take its children along. The
            // single triangle surface lets one material and one vertex list stand for the whole
            // node.
            if (mi != nullptr && mi->mesh && mi->mesh->surface_count() == 1 && mi->child_count() == 0 &&
                mi->mesh->surface_get_primitive_type(0) == PrimitiveType::Triangles) {
                MaterialRef material = mi->get_active_material(0);
                if (material) {
                    const Material* identity = material.get();
                    std::string kind = mi->mesh->kind();
                    // A null identity marks a folded group. A red and a blue box with the same
                    // metallic, roughness and culling get equal keys here, though their materials
                    // differ.
                    if (const StandardMaterial3D* plain = how.fold_plain_colours ? plain_colour(identity) : nullptr) {
                        identity = nullptr;
                        kind += "|plain|" + std::to_string(plain->metallic) + "|" + std::to_string(plain->roughness) + "|" +
                                std::to_string(static_cast<int>(plain->cull_mode));
                    }
                    auto key = std::make_tuple(identity, kind, mi->cast_shadow == ShadowCasting::On);
                    auto& group = groups[key];
                    // Records groups as they are first met, because the map sorts by material
                    // address, which can differ from run to run.
                    if (group.empty()) order.push_back(key);
                    group.push_back({mi, material});
                }
            }
            // Without recursion the walk ends at the root's direct children.
            if (!how.recursive) return;
        }
        for (const auto& child : node->children()) visit(child.get(), false);
    };
    // The walk finishes before any node is removed, so no child list changes while it is being
    // looped over.
    visit(root, true);

    // The merged node sits under root with no transform of its own, so vertices go from world
    // space into root's space. Root's transform must be invertible.
    const Transform3D to_root = root->global_transform().affine_inverse();
    // One vertex-coloured material per folded kind.
    std::map<std::string, MaterialRef> folded;
    int made = 0;
    for (const auto& key : order) {
        auto& group = groups[key];
        // A group of one would gain nothing, so its node stays as it is.
        if (group.size() < 2) continue;
        const bool fold = std::get<0>(key) == nullptr;
        SurfaceArrays merged;
        for (const Candidate& c : group) {
            const SurfaceArrays* arrays = c.node->mesh->surface_arrays(0);
            if (arrays == nullptr) continue;
            const std::size_t base = merged.vertices.size();
            merged.append(*arrays, to_root * c.node->global_transform());
            if (fold) {
                // The member's material ignored its vertex colours: its albedo replaces them.
                merged.colors.resize(merged.vertices.size(), Color(1, 1, 1, 1));
                const Color albedo = static_cast<const StandardMaterial3D&>(*c.material).albedo_color;
                // Only the vertices just appended are painted: with 24 already merged, a member of
                // 10 colours 24 to 33.
                for (std::size_t v = base; v < merged.colors.size(); ++v) merged.colors[v] = albedo;
            }
        }
        MaterialRef material = group.front().material;
        if (fold) {
            // Groups that differ only in shadow casting have the same kind string and so share
            // this material.
            MaterialRef& shared = folded[std::get<1>(key)];
            if (!shared) {
                // The first member's material may come from the kit's cache, so a copy is changed.
                // White albedo leaves the vertex colours as they are.
                auto painted = std::static_pointer_cast<StandardMaterial3D>(material->duplicate());
                painted->albedo_color = Color(1, 1, 1, 1);
                painted->vertex_color_use_as_albedo = true;
                shared = painted;
            }
            material = shared;
        }
        // Cuts the folding suffix, so a kind like "x|plain|..." becomes "x" again. Without a bar,
        // find() gives npos and substr() keeps the whole string.
        const std::string kind = std::get<1>(key).substr(0, std::get<1>(key).find('|'));
        auto mesh = std::make_shared<MergedMesh>(kind);
        // A failed surface skips the group before its members are removed, so they stay visible.
        if (mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(merged), material) < 0) continue;
        const bool shadow = std::get<2>(key);
        for (const Candidate& c : group) c.node->parent()->remove_child(c.node);
        auto* node = root->emplace_child<MeshInstance3D>("MergedMesh", std::move(mesh));
        node->cast_shadow = shadow ? ShadowCasting::On : ShadowCasting::Off;
        ++made;
    }
    return made;
}

// Takes the arrays by value, so a caller that is done with them can move them in.
MeshRef triangle_mesh(SurfaceArrays arrays, MaterialRef material) {
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface_from_arrays(PrimitiveType::Triangles, std::move(arrays), std::move(material));
    return mesh;
}

// Returns transformed corners, three in a row per triangle, for the triangle surfaces only.
std::vector<Vector3> mesh_faces(const Mesh& mesh, const Transform3D& xform) {
    std::vector<Vector3> faces;
    for (int s = 0; s < mesh.surface_count(); ++s) {
        if (mesh.surface_get_primitive_type(s) != PrimitiveType::Triangles) continue;
        const SurfaceArrays* a = mesh.surface_arrays(s);
        if (a == nullptr) continue;
        // Drops an incomplete last triangle: 8 elements give 6 corners.
        const std::size_t count = a->element_count() - a->element_count() % 3;
        for (std::size_t i = 0; i < count; ++i) {
            // Without indices the vertices are already in triangle order, so the position itself
            // is the index.
            const std::size_t v = a->indices.empty() ? i : a->indices[i];
            faces.push_back(xform.xform(a->vertices[v]));
        }
    }
    return faces;
}

// Unlike mesh_faces(), this takes surfaces of any primitive type and lists each stored vertex
// once, ignoring the indices, so the result has no triangle order.
std::vector<Vector3> mesh_points(const Mesh& mesh, const Transform3D& xform) {
    std::vector<Vector3> points;
    for (int s = 0; s < mesh.surface_count(); ++s) {
        const SurfaceArrays* a = mesh.surface_arrays(s);
        if (a == nullptr) continue;
        for (const Vector3& v : a->vertices) points.push_back(xform.xform(v));
    }
    return points;
}

}  // namespace velkstra::game
