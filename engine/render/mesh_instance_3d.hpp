// MeshInstance3D: draws a shared Mesh at this node's pose. The material a surface draws with is
// its active material: the instance's override, else its per-surface override, else the mesh's.
#pragma once

#include <vector>

#include "engine/render/geometry_instance_3d.hpp"
#include "engine/render/mesh.hpp"

namespace velkstra {

class MeshInstance3D : public GeometryInstance3D {
public:
    explicit MeshInstance3D(std::string name = "MeshInstance3D") : GeometryInstance3D(std::move(name)) {}
    MeshInstance3D(std::string name, MeshRef mesh) : GeometryInstance3D(std::move(name)), mesh(std::move(mesh)) {}

    MeshRef mesh;

    void set_surface_override_material(int surface, MaterialRef material);
    MaterialRef get_surface_override_material(int surface) const;
    MaterialRef get_active_material(int surface) const;
    int get_surface_override_material_count() const { return static_cast<int>(surface_overrides_.size()); }

private:
    std::vector<MaterialRef> surface_overrides_;
};

}  // namespace velkstra
