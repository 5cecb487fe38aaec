/*
 * Resolves which material each surface of an instance is drawn with, leaving the shared mesh
 * untouched.
 */
#include "engine/render/mesh_instance_3d.hpp"

namespace velkstra {

void MeshInstance3D::set_surface_override_material(int surface, MaterialRef material) {
    // The limit bounds the resize below: setting surface 3 on an empty list makes four entries,
    // the first three null.
    if (surface < 0 || surface > 4096) return;
    if (static_cast<std::size_t>(surface) >= surface_overrides_.size()) surface_overrides_.resize(static_cast<std::size_t>(surface) + 1);
    surface_overrides_[static_cast<std::size_t>(surface)] = std::move(material);
}

MaterialRef MeshInstance3D::get_surface_override_material(int surface) const {
    if (surface < 0 || static_cast<std::size_t>(surface) >= surface_overrides_.size()) return nullptr;
    return surface_overrides_[static_cast<std::size_t>(surface)];
}

MaterialRef MeshInstance3D::get_active_material(int surface) const {
    if (material_override) return material_override;
    // A null entry counts as no override and falls through to the mesh's material.
    if (MaterialRef m = get_surface_override_material(surface)) return m;
    return mesh ? mesh->surface_get_material(surface) : nullptr;
}

}  // namespace velkstra
