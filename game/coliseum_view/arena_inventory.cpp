/*
 * Adds up what a node subtree would draw in one recursive walk, then writes the sums out as a
 * Record. One tally lives for the length of a measurement: the walk fills its counters, detail
 * rows and list of materials, with two helpers giving each mesh's triangle count and bounds. The
 * scene is read through const references. Visibility is not looked at, so a hidden node weighs as
 * much as a shown one.
 */
#include "game/coliseum_view/arena_inventory.hpp"

#include <cstdio>
#include <set>

#include "engine/core/node.hpp"
#include "engine/core/utf8.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"

namespace velkstra::game::arena_inventory {

namespace {

// Surfaces without arrays, or made of another primitive than plain triangles, add nothing. The
// division drops a remainder: 7 elements make 2 triangles.
long long triangles_of(const Mesh& mesh) {
    long long out = 0;
    for (int i = 0; i < mesh.surface_count(); ++i) {
        const SurfaceArrays* arrays = mesh.surface_arrays(i);
        if (arrays && mesh.surface_get_primitive_type(i) == PrimitiveType::Triangles)
            out += static_cast<long long>(arrays->element_count() / 3);
    }
    return out;
}

std::string aabb_text(const Mesh& mesh) {
    AABB box;
    // Tells the first real surface from the rest, so that the default box never enters the union
    // and stretches the bounds.
    bool first = true;
    for (int i = 0; i < mesh.surface_count(); ++i) {
        const SurfaceArrays* arrays = mesh.surface_arrays(i);
        if (!arrays || arrays->vertices.empty()) continue;
        box = first ? arrays->aabb() : box.merged(arrays->aabb());
        first = false;
    }
    // snprintf cuts the text at the buffer's size rather than writing past it. A mesh with no
    // vertices prints the default box.
    char text[160];
    std::snprintf(text, sizeof text, "[P: (%.3f, %.3f, %.3f), S: (%.3f, %.3f, %.3f)]", box.position.x, box.position.y,
                  box.position.z, box.size.x, box.size.y, box.size.z);
    return text;
}

// The counters and rows of one walk; it starts at zero and is used for a single root.
struct Tally {
    Record out = Record::object();
    Record mesh_details = Record::array();
    Record multimesh_details = Record::array();
    std::vector<MaterialRef> materials;
    std::set<const Material*> seen;
    long long meshes = 0, triangles = 0, surfaces = 0, shadows = 0, labels = 0, characters = 0;
    long long multimeshes = 0, instances = 0, multimesh_triangles = 0;

    void visit(const Node& node) {
        // A mesh instance with no mesh fails this test and falls through to the ones below; its
        // children are walked all the same.
        if (const auto* mi = dynamic_cast<const MeshInstance3D*>(&node); mi && mi->mesh) {
            const long long t = triangles_of(*mi->mesh);
            ++meshes;
            triangles += t;
            surfaces += mi->mesh->surface_count();
            const bool casts = mi->cast_shadow != ShadowCasting::Off;
            if (casts) ++shadows;
            mesh_details.push_back({{"name", node.name()},
                                    {"triangles", t},
                                    {"aabb", aabb_text(*mi->mesh)},
                                    {"surfaces", mi->mesh->surface_count()},
                                    {"shadow", casts ? 1 : 0}});
            for (int i = 0; i < mi->mesh->surface_count(); ++i) {
                // An override hides the surfaces' own materials, so a mesh of three surfaces under
                // one override gives one entry. Sameness goes by address: two equal materials
                // built apart count as two. The vector keeps the order of first meeting, which the
                // set of pointers would lose.
                const MaterialRef material = mi->material_override ? mi->material_override : mi->mesh->surface_get_material(i);
                if (material && seen.insert(material.get()).second) materials.push_back(material);
            }
        } else if (const auto* label = dynamic_cast<const Label3D*>(&node)) {
            ++labels;
            characters += static_cast<long long>(utf8::length(label->text));
        } else if (const auto* mm = dynamic_cast<const MultiMeshInstance3D*>(&node); mm && mm->multimesh) {
            const MultiMesh& multi = *mm->multimesh;
            // A negative visible count stands for all instances: with 1800 set, -1 gives 1800 and
            // 500 gives 500.
            const long long count = multi.visible_instance_count >= 0 ? multi.visible_instance_count : multi.instance_count();
            const long long each = multi.mesh ? triangles_of(*multi.mesh) : 0;
            ++multimeshes;
            instances += count;
            // Kept apart from the plain meshes' triangles, so the whole weight is the sum of both
            // totals.
            multimesh_triangles += count * each;
            multimesh_details.push_back({{"instances", count},
                                         {"triangles_each", each},
                                         {"triangles", count * each},
                                         {"shadow", mm->cast_shadow != ShadowCasting::Off ? 1 : 0}});
        }
        for (const auto& child : node.children()) visit(*child);
    }
};

}  // namespace

// A null root skips the walk, which leaves zeros and empty lists under the same keys.
Record measure(const Node* root) {
    Tally t;
    if (root) t.visit(*root);
    Record materials = Record::array();
    for (const MaterialRef& m : t.materials) {
        const auto* shader = dynamic_cast<const ShaderMaterial*>(m.get());
        const auto* standard = dynamic_cast<const StandardMaterial3D*>(m.get());
        // The double_sided entry is a null record for anything but a standard material, which is
        // not the same answer as false.
        materials.push_back({{"class", shader ? "ShaderMaterial" : (standard ? "StandardMaterial3D" : "Material")},
                             {"shader", shader ? shader->shader : std::string()},
                             {"double_sided", standard ? Record(standard->cull_mode == CullMode::Disabled) : Record()}});
    }
    // The material entries come from mesh instances; those of multimeshes are not gathered.
    return {{"meshes", t.meshes},
            {"triangles", t.triangles},
            {"surfaces", t.surfaces},
            {"shadow_casting_meshes", t.shadows},
            {"labels", t.labels},
            {"label_characters", t.characters},
            {"multimeshes", t.multimeshes},
            {"instances", t.instances},
            {"multimesh_triangles", t.multimesh_triangles},
            {"mesh_details", t.mesh_details},
            {"multimesh_details", t.multimesh_details},
            {"unique_mesh_materials", static_cast<long long>(t.materials.size())},
            {"mesh_materials", materials}};
}

}  // namespace velkstra::game::arena_inventory
