// MultiMesh: one mesh drawn many times in one call, each instance with its own transform (in the
// owning node's frame) and, when `use_colors`, its own colour (multiplied into the albedo).
// `visible_instance_count` < 0 draws all of them. Written in place each frame by effects (tyre
// marks), so setters never allocate once the count is set.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/render/geometry_instance_3d.hpp"
#include "engine/render/mesh.hpp"

namespace velkstra {

class MultiMesh : public Object {
public:
    MeshRef mesh;
    bool use_colors = false;

    int instance_count() const { return static_cast<int>(transforms_.size()); }
    // Resizing resets every instance to the identity transform and white.
    void set_instance_count(int count);
    int visible_instance_count = -1;
    int drawn_instance_count() const;

    void set_instance_transform(int i, const Transform3D& t);
    Transform3D get_instance_transform(int i) const;
    void set_instance_color(int i, const Color& c);
    Color get_instance_color(int i) const;

    const std::vector<Transform3D>& transforms() const { return transforms_; }
    const std::vector<Color>& colors() const { return colors_; }
    std::uint64_t revision() const { return revision_; }

private:
    std::vector<Transform3D> transforms_;
    std::vector<Color> colors_;
    std::uint64_t revision_ = 1;
};

using MultiMeshRef = std::shared_ptr<MultiMesh>;

class MultiMeshInstance3D : public GeometryInstance3D {
public:
    explicit MultiMeshInstance3D(std::string name = "MultiMeshInstance3D") : GeometryInstance3D(std::move(name)) {}
    MultiMeshRef multimesh;
};

}  // namespace velkstra
