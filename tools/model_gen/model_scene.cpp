/*
 * Builds triangle lists for simple shapes, collects them in an indexed scene and serialises that
 * scene as a binary glTF string. The shape functions wind their corners counter-clockwise seen
 * from outside and hand them to a PrimitiveBuilder, where quads become triangles and triangles
 * become shared vertices plus indices. Finished primitives go into meshes, meshes into nodes, and
 * each of them refers to the others by position in the Scene's vectors. Those positions become the
 * glTF indices unchanged, so the vectors only grow. A material has to be registered before a
 * builder can be given its index.
 */
#include "tools/model_gen/model_scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace velkstra::model_gen {
namespace {

constexpr double PI = 3.14159265358979323846;

// Whole number of steps nearest to v, so nearly equal floats get the same key: 1.234567 at step
// 1e-5 gives 123457.
long quantize(float v, double step) { return std::lround(static_cast<double>(v) / step); }

// Five decimals. Applied to JSON numbers and vertex floats alike, so that tiny arithmetic
// differences do not reach the file.
double rounded(double v) { return std::round(v * 1e5) / 1e5; }

// The sRGB curve from display to linear light, as glTF factors and vertex colours are linear.
// Input outside 0 to 1 is clamped first; 0.5 gives about 0.214, while 0 and 1 stay as they are.
double to_linear(float display) {
    const double c = std::clamp(static_cast<double>(display), 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Points towards the viewer who sees a, b, c counter-clockwise, so the corner order alone decides
// which way a face looks.
Vector3 face_normal(const Vector3& a, const Vector3& b, const Vector3& c) { return (b - a).cross(c - a).normalized(); }

}  // namespace

// Returns the index of a matching vertex or appends a new one. An explicit colour beats the
// shading function, and white stands in for neither. Colours are stored only when one of the two
// exists, so a builder without shading must give a colour to all its triangles or to none, or
// colors would no longer run parallel to positions.
std::uint32_t PrimitiveBuilder::vertex(const Vector3& p, const Vector3& n, std::optional<Color> color) {
    const Color shade = color ? *color : shading_ ? shading_(p) : Color(1, 1, 1, 1);
    // The normal is part of the key, so triangles meeting at an edge with different normals keep
    // separate vertices and the facet stays sharp. Colour is packed as one number, alpha left out:
    // (1, 0.5, 0) gives 255 * 65536 + 128 * 256 + 0.
    const auto key = std::make_tuple(quantize(p.x, 1e-5), quantize(p.y, 1e-5), quantize(p.z, 1e-5), quantize(n.x, 1e-3),
                                     quantize(n.y, 1e-3), quantize(n.z, 1e-3),
                                     std::lround(shade.r * 255) * 65536 + std::lround(shade.g * 255) * 256 + std::lround(shade.b * 255));
    // The first vertex stored under a key stands for later ones, which may differ from it by less
    // than a step.
    if (auto it = seen_.find(key); it != seen_.end()) return it->second;
    const auto index = static_cast<std::uint32_t>(out_.positions.size());
    out_.positions.push_back(p);
    out_.normals.push_back(n);
    if (color || shading_) out_.colors.push_back(shade);
    seen_.emplace(key, index);
    return index;
}

void PrimitiveBuilder::triangle(const Vector3& a, const Vector3& b, const Vector3& c) { triangle(a, b, c, face_normal(a, b, c)); }

void PrimitiveBuilder::triangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& normal, std::optional<Color> color) {
    // The cross product's length is twice the area. Collapsed triangles, such as half of a quad
    // with two equal corners, are dropped before they add a vertex.
    if ((b - a).cross(c - a).length() < 1e-9f) return;
    out_.indices.push_back(vertex(a, normal, color));
    out_.indices.push_back(vertex(b, normal, color));
    out_.indices.push_back(vertex(c, normal, color));
}

void PrimitiveBuilder::quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, std::optional<Color> color) {
    // Each half takes its own normal: a quad that is not quite flat stays wound as it faces.
    triangle(a, b, c, face_normal(a, b, c), color);
    // Shares the diagonal a-c with the first half. When both normals round to the same key,
    // vertices a and c are reused and the quad costs 4 vertices and 6 indices.
    triangle(a, c, d, face_normal(a, c, d), color);
}

// Names are unique: registering a known name returns the existing index and ignores the new
// definition, so callers may register repeatedly.
int Scene::material(const MaterialDef& def) {
    if (const int i = material_index(def.name); i >= 0) return i;
    materials_.push_back(def);
    return static_cast<int>(materials_.size()) - 1;
}

// Linear search, -1 when the name is unknown. Builders store the result unchecked and write_glb
// writes it as it is, so register the material before looking it up.
int Scene::material_index(const std::string& name) const {
    for (std::size_t i = 0; i < materials_.size(); ++i)
        if (materials_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Appends without looking for duplicates; sharing a mesh means passing the same index to several
// nodes.
int Scene::mesh(MeshDef mesh) {
    meshes_.push_back(std::move(mesh));
    return static_cast<int>(meshes_.size()) - 1;
}

// The node starts outside the tree: it has to be passed to attach or add_root afterwards to be
// reached from the scene. A mesh of -1 makes a bare pivot.
int Scene::node(std::string name, Vector3 translation, int mesh) {
    nodes_.push_back({std::move(name), translation, mesh, {}});
    return static_cast<int>(nodes_.size()) - 1;
}

// `size` is the full extent, centred on the transform's origin. Normals are computed from the
// transformed corners, so a rotation needs no extra step, but a mirroring transform would turn the
// faces inwards.
void add_box(PrimitiveBuilder& out, const Transform3D& t, const Vector3& size) {
    const Vector3 h = size * 0.5f;
    // Takes signs, not lengths: p(1, -1, 1) is the corner at +x, -y, +z.
    const auto p = [&](float x, float y, float z) { return t.xform(Vector3(x * h.x, y * h.y, z * h.z)); };
    out.quad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1));      // +x
    out.quad(p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), p(-1, -1, -1));  // -x
    out.quad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1));      // +y
    out.quad(p(-1, -1, 1), p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1));  // -y
    out.quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1));      // +z
    out.quad(p(1, -1, -1), p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1));  // -z
}

// `pick` chooses the builder for each facet from its normal and centroid, which lets one hull
// spread over several materials; a null result leaves the facet out. An empty hull adds nothing.
void add_hull(const Hull& hull, const std::function<PrimitiveBuilder*(const Vector3&, const Vector3&)>& pick) {
    for (std::size_t i = 0; i < hull.triangles.size(); ++i) {
        const auto& t = hull.triangles[i];
        const Vector3& a = hull.points[static_cast<std::size_t>(t[0])];
        const Vector3& b = hull.points[static_cast<std::size_t>(t[1])];
        const Vector3& c = hull.points[static_cast<std::size_t>(t[2])];
        if (PrimitiveBuilder* out = pick(hull.normals[i], (a + b + c) / 3.0f)) out->triangle(a, b, c, hull.normals[i]);
    }
}

// The points a and b must differ, since the axis comes from their difference.
void add_rod(PrimitiveBuilder& out, const Vector3& a, const Vector3& b, float radius, int sides) {
    const Vector3 axis = (b - a).normalized();
    // The helper must not be parallel to the axis, or the cross product below vanishes. A vertical
    // rod has |axis.y| = 1 and so takes the x axis instead.
    const Vector3 helper = std::abs(axis.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    const Vector3 u = axis.cross(helper).normalized();
    // u, w and axis form a right-handed set, so k counts counter-clockwise seen from b's end; the
    // windings below depend on that.
    const Vector3 w = axis.cross(u).normalized();
    const auto ring = [&](const Vector3& c, int k) {
        const double ang = 2 * PI * k / sides;
        return c + u * static_cast<float>(radius * std::cos(ang)) + w * static_cast<float>(radius * std::sin(ang));
    };
    // With 8 sides each step turns 45 degrees. At the last k, k + 1 reaches the full turn and
    // lands on the first corner again, closing the prism.
    for (int k = 0; k < sides; ++k) {
        out.quad(ring(a, k), ring(a, k + 1), ring(b, k + 1), ring(b, k));
        out.triangle(a, ring(a, k + 1), ring(a, k));
        out.triangle(b, ring(b, k), ring(b, k + 1));
    }
}

void add_wheel(PrimitiveBuilder& tyre, PrimitiveBuilder& rim, float radius, float width, int sides) {
    const float half = width / 2;
    const float inner = radius * 0.64f;
    // The rim face is set back in proportion to the width: a 0.32 wide wheel has half 0.16 and its
    // rim at 0.125.
    const float rim_face = half - 0.035f * width / 0.32f;
    // The angle runs from +y towards +z, counter-clockwise seen from +x.
    const auto at = [&](float x, float r, int k) {
        const double ang = 2 * PI * k / sides;
        return Vector3(x, static_cast<float>(r * std::cos(ang)), static_cast<float>(r * std::sin(ang)));
    };
    for (int k = 0; k < sides; ++k) {
        // Tread.
        tyre.quad(at(-half, radius, k), at(-half, radius, k + 1), at(half, radius, k + 1), at(half, radius, k));
        for (const float side : {-1.0f, 1.0f}) {
            // Side wall from the tread in to the rim, then the rim's lip down to its face.
            const float x = side * half;
            // The two faces mirror each other, so one of them has to list its corners in the
            // opposite order to keep facing outwards.
            if (side > 0) {
                tyre.quad(at(x, radius, k), at(x, radius, k + 1), at(x, inner, k + 1), at(x, inner, k));
                tyre.quad(at(x, inner, k), at(x, inner, k + 1), at(side * rim_face, inner, k + 1), at(side * rim_face, inner, k));
            } else {
                tyre.quad(at(x, radius, k + 1), at(x, radius, k), at(x, inner, k), at(x, inner, k + 1));
                tyre.quad(at(x, inner, k + 1), at(x, inner, k), at(side * rim_face, inner, k), at(side * rim_face, inner, k + 1));
            }
            // Sectors change shade every two steps: with 16 sides, k = 0, 1 are light and 2, 3
            // dark, eight sectors in all. A side count that is a multiple of 4 keeps the
            // alternation unbroken where the circle closes.
            const Color shade = (k / 2) % 2 == 0 ? Color(1, 1, 1, 1) : Color(0.55f, 0.57f, 0.6f, 1);
            const Vector3 centre(side * rim_face, 0, 0);
            const Vector3 n(side, 0, 0);
            if (side > 0) rim.triangle(centre, at(side * rim_face, inner, k), at(side * rim_face, inner, k + 1), n, shade);
            else rim.triangle(centre, at(side * rim_face, inner, k + 1), at(side * rim_face, inner, k), n, shade);
        }
    }
}

// Fills the binary buffer first, gathering views and accessors on the way, then the JSON that
// describes it, then joins both behind the header.
std::string write_glb(const Scene& scene) {
    using Json = nlohmann::ordered_json;
    std::string bin;
    Json views = Json::array();
    Json accessors = Json::array();
    // Appends one block and returns its view index. Padding goes in before the offset is read, so
    // each block starts on a multiple of 4: after 6 bytes of indices the next block starts at 8.
    // byteLength leaves the padding out.
    const auto push_bytes = [&](const void* data, std::size_t size, int target) {
        while (bin.size() % 4) bin.push_back('\0');
        Json view = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}};
        if (target) view["target"] = target;
        bin.append(static_cast<const char*>(data), size);
        views.push_back(view);
        return static_cast<int>(views.size()) - 1;
    };
    const auto vec3_accessor = [&](const std::vector<Vector3>& values, bool bounds) {
        std::vector<float> flat;
        // Inverted start values, so the first vertex sets both corners.
        Vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
        for (const Vector3& v : values) {
            for (const float c : {v.x, v.y, v.z}) flat.push_back(static_cast<float>(rounded(c)));
            low = Vector3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
            high = Vector3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
        }
        Json a = {{"bufferView", push_bytes(flat.data(), flat.size() * 4, 34962)},
                  {"componentType", 5126},
                  {"count", values.size()},
                  {"type", "VEC3"}};
        // glTF requires min and max on positions. Rounding keeps order, so the rounded extremes
        // match the extremes of the rounded vertices.
        if (bounds) {
            a["min"] = {rounded(low.x), rounded(low.y), rounded(low.z)};
            a["max"] = {rounded(high.x), rounded(high.y), rounded(high.z)};
        }
        accessors.push_back(a);
        return static_cast<int>(accessors.size()) - 1;
    };

    Json meshes = Json::array();
    for (const MeshDef& mesh : scene.meshes()) {
        Json prims = Json::array();
        for (const Primitive& p : mesh.primitives) {
            Json attributes = {{"POSITION", vec3_accessor(p.positions, true)}, {"NORMAL", vec3_accessor(p.normals, false)}};
            if (!p.colors.empty()) {
                // Four bytes per vertex, alpha fixed at full. A shade of 0.7 becomes about 0.448
                // linear and is stored as 114.
                std::vector<std::uint8_t> bytes;
                for (const Color& c : p.colors)
                    for (const float ch : {c.r, c.g, c.b, 1.0f}) bytes.push_back(static_cast<std::uint8_t>(std::lround(to_linear(ch) * 255)));
                accessors.push_back({{"bufferView", push_bytes(bytes.data(), bytes.size(), 34962)},
                                     {"componentType", 5121},
                                     {"normalized", true},
                                     {"count", p.colors.size()},
                                     {"type", "VEC4"}});
                attributes["COLOR_0"] = static_cast<int>(accessors.size()) - 1;
            }
            // Narrowed to 16 bits, so a primitive must stay under 65,536 vertices.
            std::vector<std::uint16_t> indices(p.indices.begin(), p.indices.end());
            accessors.push_back({{"bufferView", push_bytes(indices.data(), indices.size() * 2, 34963)},
                                 {"componentType", 5123},
                                 {"count", indices.size()},
                                 {"type", "SCALAR"}});
            prims.push_back({{"attributes", attributes}, {"indices", static_cast<int>(accessors.size()) - 1}, {"material", p.material}});
        }
        meshes.push_back({{"name", mesh.name}, {"primitives", prims}});
    }

    Json materials = Json::array();
    for (const MaterialDef& m : scene.materials()) {
        Json mat = {{"name", m.name},
                    {"pbrMetallicRoughness",
                     {{"baseColorFactor", {rounded(to_linear(m.color.r)), rounded(to_linear(m.color.g)), rounded(to_linear(m.color.b)), 1.0}},
                      {"metallicFactor", rounded(m.metallic)},
                      {"roughnessFactor", rounded(m.roughness)}}}};
        // Black emission is glTF's default and is left out, as are a zero translation and an
        // absent mesh below.
        if (m.emission.r > 0 || m.emission.g > 0 || m.emission.b > 0)
            mat["emissiveFactor"] = {rounded(to_linear(m.emission.r)), rounded(to_linear(m.emission.g)), rounded(to_linear(m.emission.b))};
        if (m.double_sided) mat["doubleSided"] = true;
        materials.push_back(mat);
    }

    Json nodes = Json::array();
    for (const NodeDef& n : scene.nodes()) {
        Json node = {{"name", n.name}};
        if (n.translation != Vector3())
            node["translation"] = {rounded(n.translation.x), rounded(n.translation.y), rounded(n.translation.z)};
        if (n.mesh >= 0) node["mesh"] = n.mesh;
        if (!n.children.empty()) node["children"] = n.children;
        nodes.push_back(node);
    }

    while (bin.size() % 4) bin.push_back('\0');
    // The extra braces make `scenes` and `buffers` arrays holding one object. The buffer length is
    // read after the final padding.
    Json doc = {{"asset", {{"version", "2.0"}, {"generator", "velkstra model_gen"}}},
                {"scene", 0},
                {"scenes", {{{"nodes", scene.roots()}}}},
                {"nodes", nodes},
                {"meshes", meshes},
                {"materials", materials},
                {"accessors", accessors},
                {"bufferViews", views},
                {"buffers", {{{"byteLength", bin.size()}}}}};
    // ordered_json keeps insertion order, so the text is the same on each run. Chunks must end on
    // a multiple of 4; spaces are used here because they are valid after JSON.
    std::string json = doc.dump();
    while (json.size() % 4) json.push_back(' ');

    std::string out;
    const auto u32 = [&](std::uint32_t v) {
        char b[4];
        std::memcpy(b, &v, 4);  // glb is little-endian, as is every machine we build on
        out.append(b, 4);
    };
    out.append("glTF", 4);
    u32(2);
    // Total length counts the 12-byte header and 8 bytes before each chunk: 1000 of JSON and 2000
    // of data give 3028.
    u32(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    u32(static_cast<std::uint32_t>(json.size()));
    out.append("JSON", 4);
    out += json;
    u32(static_cast<std::uint32_t>(bin.size()));
    // The explicit length keeps the terminating zero byte, which belongs to the chunk's type.
    out.append("BIN\0", 4);
    out += bin;
    return out;
}

}  // namespace velkstra::model_gen
