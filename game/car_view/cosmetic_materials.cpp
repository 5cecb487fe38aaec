/*
 * Remembers the materials a mesh had at its first dressing, in one table keyed by instance id, so
 * that restore can put them back before each new dressing. Callers get references into that table,
 * which hold only while the mesh lives.
 */
#include "game/car_view/cosmetic_materials.hpp"

#include <unordered_map>

#include "engine/core/node3d.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"

namespace velkstra::game::cosmetic_materials {

namespace {
std::unordered_map<ObjectId, std::vector<MaterialRef>>& table() {
    static std::unordered_map<ObjectId, std::vector<MaterialRef>> remembered;
    return remembered;
}

void forget_freed() {
    std::erase_if(table(), [](const auto& entry) { return Object::from_id(entry.first) == nullptr; });
}
}  // namespace

const std::vector<MaterialRef>& originals(MeshInstance3D& mesh) {
    auto& remembered = table();
    if (const auto it = remembered.find(mesh.instance_id()); it != remembered.end()) return it->second;
    // Swept only when a new mesh arrives, so repeated lookups stay cheap and entries of freed
    // meshes do not pile up.
    forget_freed();
    std::vector<MaterialRef> list;
    Record names = Record::array();
    const int count = mesh.mesh ? mesh.mesh->surface_count() : 0;
    for (int s = 0; s < count; ++s) {
        // Null entries are kept so that list index and surface index stay equal, which restore
        // relies on.
        list.push_back(mesh.get_active_material(s));
        names.push_back(list.back() ? list.back()->name : std::string());
    }
    mesh.set_meta("cosmetic_original_materials", names);
    return remembered.emplace(mesh.instance_id(), std::move(list)).first->second;
}

const std::vector<MaterialRef>& restore(MeshInstance3D& mesh) {
    const std::vector<MaterialRef>& list = originals(mesh);
    for (std::size_t s = 0; s < list.size(); ++s) mesh.set_surface_override_material(static_cast<int>(s), list[s]);
    return list;
}

std::size_t remembered_count() {
    forget_freed();
    return table().size();
}

void each_mesh(Node& node, const std::function<void(MeshInstance3D&)>& visit) {
    if (auto* mesh = dynamic_cast<MeshInstance3D*>(&node)) visit(*mesh);
    for (const auto& child : node.children()) each_mesh(*child, visit);
}

Transform3D to_visual(const Node3D& mesh, const Node3D& visual) {
    Transform3D t = mesh.transform();
    // Parents multiply from the left: a mesh M under A under the visual gives A * M. Nodes without
    // a transform are passed over.
    for (const Node* n = mesh.parent(); n && n != &visual; n = n->parent())
        if (const auto* n3 = dynamic_cast<const Node3D*>(n)) t = n3->transform() * t;
    return t;
}

}  // namespace velkstra::game::cosmetic_materials
