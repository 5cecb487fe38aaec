// A model as the generator builds it before writing: materials, meshes of primitives and a node
// tree, plus the small set of shapes every vehicle is dressed with. Positions are metres in the
// frame of the node that holds the mesh. Triangles are flat-shaded: a vertex is shared only by
// triangles of one plane, so facets read clearly in the cartoon look.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/math/color.hpp"
#include "engine/math/transform3d.hpp"
#include "tools/model_gen/convex_hull.hpp"

namespace velkstra::model_gen {

struct MaterialDef {
    std::string name;
    Color color;  // display colour as authored (#RRGGBB)
    float metallic = 0.0f;
    float roughness = 0.7f;
    Color emission{0, 0, 0, 1};
    bool double_sided = false;
};

struct Primitive {
    int material = 0;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Color> colors;  // empty, or one shading colour per vertex
    std::vector<std::uint32_t> indices;
};

struct MeshDef {
    std::string name;
    std::vector<Primitive> primitives;
};

struct NodeDef {
    std::string name;
    Vector3 translation;
    int mesh = -1;
    std::vector<int> children;
};

// Vertex shading by position; empty means no vertex colours on that primitive.
using Shading = std::function<Color(const Vector3&)>;

class PrimitiveBuilder {
public:
    PrimitiveBuilder(int material, Shading shading = {}) : shading_(std::move(shading)) { out_.material = material; }

    void triangle(const Vector3& a, const Vector3& b, const Vector3& c);
    void triangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& normal, std::optional<Color> color = {});
    // Two triangles a b c and a c d.
    void quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, std::optional<Color> color = {});
    bool empty() const { return out_.indices.empty(); }
    Primitive take() { return std::move(out_); }

private:
    std::uint32_t vertex(const Vector3& p, const Vector3& n, std::optional<Color> color);
    Primitive out_;
    Shading shading_;
    std::map<std::tuple<long, long, long, long, long, long, long>, std::uint32_t> seen_;
};

class Scene {
public:
    int material(const MaterialDef& def);
    int material_index(const std::string& name) const;
    int mesh(MeshDef mesh);
    int node(std::string name, Vector3 translation = {}, int mesh = -1);
    void attach(int parent, int child) { nodes_[static_cast<std::size_t>(parent)].children.push_back(child); }
    void add_root(int node) { roots_.push_back(node); }

    const std::vector<MaterialDef>& materials() const { return materials_; }
    const std::vector<MeshDef>& meshes() const { return meshes_; }
    const std::vector<NodeDef>& nodes() const { return nodes_; }
    const std::vector<int>& roots() const { return roots_; }

private:
    std::vector<MaterialDef> materials_;
    std::vector<MeshDef> meshes_;
    std::vector<NodeDef> nodes_;
    std::vector<int> roots_;
};

// Shapes. Every position is in the frame of the primitive's node.
void add_box(PrimitiveBuilder& out, const Transform3D& t, const Vector3& size);
void add_hull(const Hull& hull, const std::function<PrimitiveBuilder*(const Vector3& normal, const Vector3& centroid)>& pick);
// A prism of `sides` around the segment a-b, capped at both ends.
void add_rod(PrimitiveBuilder& out, const Vector3& a, const Vector3& b, float radius, int sides = 8);
// A wheel centred on the origin, axis along x: the tyre's tread and side walls in `tyre`, a
// spoked rim on both faces in `rim` (sectors alternately light and dark, so rolling shows).
void add_wheel(PrimitiveBuilder& tyre, PrimitiveBuilder& rim, float radius, float width, int sides = 16);

// The glTF 2.0 binary container (.glb) of a scene: one buffer, one view per accessor. Numbers
// are rounded to 10 µm so that the output is the same on every run.
std::string write_glb(const Scene& scene);

}  // namespace velkstra::model_gen
