// Primitive meshes, centred on their origin, one surface each, rebuilt when a parameter changes
// through its setter. Their `kind()` keeps a box apart from a cylinder when static meshes merge.
#pragma once

#include "engine/render/mesh.hpp"

namespace velkstra {

class BoxMesh : public Mesh {
public:
    explicit BoxMesh(Vector3 size = {1, 1, 1});
    std::string kind() const override { return "box"; }
    Vector3 size() const { return size_; }
    void set_size(Vector3 size);

private:
    void rebuild();
    Vector3 size_;
};

// Along y; a cone when one radius is 0.
class CylinderMesh : public Mesh {
public:
    CylinderMesh(float top_radius = 0.5f, float bottom_radius = 0.5f, float height = 2.0f, int radial_segments = 64,
                 int rings = 1, bool cap_top = true, bool cap_bottom = true);
    std::string kind() const override { return "cylinder"; }
    float top_radius() const { return top_radius_; }
    float bottom_radius() const { return bottom_radius_; }
    float height() const { return height_; }
    int radial_segments() const { return radial_segments_; }
    void set_shape(float top_radius, float bottom_radius, float height, int radial_segments);

private:
    void rebuild();
    float top_radius_, bottom_radius_, height_;
    int radial_segments_, rings_;
    bool cap_top_, cap_bottom_;
};

class SphereMesh : public Mesh {
public:
    SphereMesh(float radius = 0.5f, float height = 1.0f, int radial_segments = 64, int rings = 32);
    std::string kind() const override { return "sphere"; }
    float radius() const { return radius_; }
    float height() const { return height_; }

private:
    void rebuild();
    float radius_, height_;
    int radial_segments_, rings_;
};

// Along y; `height` is the whole length including both caps (at least 2 × radius).
class CapsuleMesh : public Mesh {
public:
    CapsuleMesh(float radius = 0.5f, float height = 2.0f, int radial_segments = 32, int rings = 8);
    std::string kind() const override { return "capsule"; }
    float radius() const { return radius_; }
    float height() const { return height_; }

private:
    void rebuild();
    float radius_, height_;
    int radial_segments_, rings_;
};

// Flat in x/z facing +y.
class PlaneMesh : public Mesh {
public:
    explicit PlaneMesh(Vector2 size = {2, 2}, int subdivide_width = 0, int subdivide_depth = 0);
    std::string kind() const override { return "plane"; }
    Vector2 size() const { return size_; }

private:
    void rebuild();
    Vector2 size_;
    int subdivide_width_, subdivide_depth_;
};

// Flat in x/y facing +z (billboards, particles, labels).
class QuadMesh : public Mesh {
public:
    explicit QuadMesh(Vector2 size = {1, 1});
    std::string kind() const override { return "quad"; }
    Vector2 size() const { return size_; }

private:
    void rebuild();
    Vector2 size_;
};

// A triangular prism: the triangle in x/y with its apex at x = (left_to_right - 0.5) × width on
// top, extruded along z.
class PrismMesh : public Mesh {
public:
    explicit PrismMesh(Vector3 size = {1, 1, 1}, float left_to_right = 0.5f);
    std::string kind() const override { return "prism"; }
    Vector3 size() const { return size_; }

private:
    void rebuild();
    Vector3 size_;
    float left_to_right_;
};

}  // namespace velkstra
