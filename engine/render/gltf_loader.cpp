/*
 * Loads a glTF model, text or binary, into a tree of nodes under one root named after the file.
 * load_gltf_scene reads the file under a size limit and has tinygltf parse it through callbacks
 * that refuse paths outside the model's folder. A Converter then walks the node graph from the
 * scene's roots, building each mesh and material once per index so that nodes can share them. The
 * first error message is kept while null or false travels back up, and the load ends with a reason
 * and that detail.
 */
#include "engine/render/gltf_loader.hpp"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/files.hpp"
#include "engine/math/quat.hpp"
#include "engine/render/mesh_instance_3d.hpp"

namespace velkstra {
namespace {

// 64 MiB, applied to the model file and to each external file separately.
constexpr std::uintmax_t MAX_FILE_BYTES = 64u << 20;
constexpr int MAX_NODE_DEPTH = 64;
// A node used by several parents is built once per use; this bounds what a hostile graph costs.
constexpr int MAX_NODES_BUILT = 100000;

// Handed to the callbacks as their user pointer, so it has to stay alive while the loader parses.
struct FolderGuard {
    std::filesystem::path folder;
};

// External files must resolve inside the model's folder.
bool inside_folder(const std::filesystem::path& folder, const std::string& file) {
    std::error_code ec;
    // Both paths are resolved before they are compared, so `..` parts and links cannot hide where
    // a file lies. For the folder /m/car, the file /m/car/../x.bin becomes /m/x.bin, whose
    // relative path ../x.bin starts with `..` and is refused.
    const auto base = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    const auto target = std::filesystem::weakly_canonical(std::filesystem::path(file), ec);
    if (ec) return false;
    const auto rel = target.lexically_relative(base);
    return !rel.empty() && *rel.begin() != "..";
}

bool guarded_exists(const std::string& file, void* user) {
    const auto* g = static_cast<FolderGuard*>(user);
    return inside_folder(g->folder, file) && files::exists(file);
}

// Returns the name as it is, so `~` and environment variables in a path are not expanded.
std::string guarded_expand(const std::string& file, void*) { return file; }

// Tests the folder itself, so the outcome does not depend on guarded_exists having been called
// first. Messages are appended to `err`, which may be null.
bool guarded_read(std::vector<unsigned char>* out, std::string* err, const std::string& file, void* user) {
    const auto* g = static_cast<FolderGuard*>(user);
    if (!inside_folder(g->folder, file)) {
        if (err) *err += "refused file outside the model's folder: " + file + "\n";
        return false;
    }
    const files::ReadResult r = files::read_file(file, MAX_FILE_BYTES);
    if (!r.ok()) {
        if (err) *err += "cannot read " + file + "\n";
        return false;
    }
    out->assign(r.bytes.begin(), r.bytes.end());
    return true;
}

bool refuse_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing is not allowed\n";
    return false;
}

// The inverse of the curve in channel_to_linear within 0..1: linear 0.5 gives about 0.735. glTF
// factors and vertex colours are linear, while the engine's colours are display-encoded. Values
// above 1 are clipped.
float to_display(float linear) {
    linear = std::clamp(linear, 0.0f, 1.0f);
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

// Alpha is coverage, not light, so it is clamped but not put through the curve.
Color display_color(double r, double g, double b, double a) {
    return {to_display(static_cast<float>(r)), to_display(static_cast<float>(g)), to_display(static_cast<float>(b)),
            std::clamp(static_cast<float>(a), 0.0f, 1.0f)};
}

// Keeps a reference to the model, which must outlive it. One instance serves a whole load, because
// the caches and the node count run across all roots.
class Converter {
public:
    explicit Converter(const tinygltf::Model& model) : m_(model) {}

    std::string error;

    // Reads accessor `index` as `components` floats per element (normalised integers scaled).
    bool read_floats(int index, int components, std::vector<float>& out) {
        const tinygltf::Accessor* a = accessor(index);
        if (!a) return false;
        const int have = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a->type));
        // The shape must match what is asked for, with one exception: three components may be read
        // as four. The fill value of 1.0 below then remains as the missing alpha.
        if (have < 1 || have > 4 || (have != components && !(components == 4 && have == 3))) return fail("accessor shape");
        const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a->componentType));
        if (size <= 0) return fail("accessor component type");
        const unsigned char* data = nullptr;
        std::size_t stride = 0;
        if (!locate(*a, static_cast<std::size_t>(size * have), data, stride)) return false;
        out.assign(a->count * static_cast<std::size_t>(components), components == 4 ? 1.0f : 0.0f);
        for (std::size_t i = 0; i < a->count; ++i) {
            const unsigned char* e = data + i * stride;
            for (int c = 0; c < have; ++c) {
                float v = 0.0f;
                switch (a->componentType) {
                    // Elements may start at any byte offset, so values are copied out rather than
                    // read through a cast pointer.
                    case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, e + c * 4, 4); break;
                    // Four components are asked for only for colours, whose integers are scaled
                    // even without the normalized flag. Byte 128 then becomes about 0.502, while
                    // an unflagged byte in a two- or three-component read stays 128.
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = static_cast<float>(e[c]) / (a->normalized || components == 4 ? 255.0f : 1.0f); break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                        std::uint16_t s;
                        std::memcpy(&s, e + c * 2, 2);
                        v = static_cast<float>(s) / (a->normalized || components == 4 ? 65535.0f : 1.0f);
                        break;
                    }
                    // Types that have a known size but no conversion here, such as signed bytes,
                    // end up at this point.
                    default: return fail("accessor component type");
                }
                // Float data can hold NaN or infinity, and one such value fails the whole read.
                if (!std::isfinite(v)) return fail("non-finite value");
                out[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] = v;
            }
        }
        return true;
    }

    bool read_indices(int index, std::size_t vertex_count, std::vector<std::uint32_t>& out) {
        const tinygltf::Accessor* a = accessor(index);
        if (!a) return false;
        const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a->componentType));
        if (a->type != TINYGLTF_TYPE_SCALAR || (size != 1 && size != 2 && size != 4)) return fail("index accessor");
        const unsigned char* data = nullptr;
        std::size_t stride = 0;
        if (!locate(*a, static_cast<std::size_t>(size), data, stride)) return false;
        out.resize(a->count);
        for (std::size_t i = 0; i < a->count; ++i) {
            std::uint32_t v = 0;
            if (size == 1) v = data[i * stride];
            else if (size == 2) {
                std::uint16_t s;
                std::memcpy(&s, data + i * stride, 2);
                v = s;
            } else std::memcpy(&v, data + i * stride, 4);
            // An index equal to the count is already too high: with 24 vertices the largest
            // accepted is 23. Once this loop succeeds, no index points past the vertices.
            if (v >= vertex_count) return fail("index out of range");
            out[i] = v;
        }
        return true;
    }

    // An index out of range, including the -1 of a primitive without a material, gives null and
    // records no error. The surface is then built without a material and the load goes on.
    MaterialRef material(int index) {
        if (index < 0 || index >= static_cast<int>(m_.materials.size())) return nullptr;
        if (auto it = materials_.find(index); it != materials_.end()) return it->second;
        const tinygltf::Material& src = m_.materials[static_cast<std::size_t>(index)];
        auto mat = std::make_shared<StandardMaterial3D>();
        mat->name = src.name;
        const auto& pbr = src.pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4)
            mat->albedo_color = display_color(pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2], pbr.baseColorFactor[3]);
        mat->metallic = std::clamp(static_cast<float>(pbr.metallicFactor), 0.0f, 1.0f);
        mat->roughness = std::clamp(static_cast<float>(pbr.roughnessFactor), 0.0f, 1.0f);
        mat->albedo_texture = texture(pbr.baseColorTexture.index);
        // glTF's default emissive factor is black, so emission is switched on only when some
        // channel is above zero.
        if (src.emissiveFactor.size() == 3 && (src.emissiveFactor[0] > 0 || src.emissiveFactor[1] > 0 || src.emissiveFactor[2] > 0)) {
            mat->emission_enabled = true;
            mat->emission = display_color(src.emissiveFactor[0], src.emissiveFactor[1], src.emissiveFactor[2], 1.0);
        }
        // OPAQUE, the glTF default, matches neither branch and leaves the material's own default
        // transparency.
        if (src.alphaMode == "BLEND") {
            mat->transparency = Transparency::Alpha;
        } else if (src.alphaMode == "MASK") {
            mat->transparency = Transparency::AlphaScissor;
            mat->alpha_scissor_threshold = static_cast<float>(src.alphaCutoff);
        }
        if (src.doubleSided) mat->cull_mode = CullMode::Disabled;
        materials_[index] = mat;
        return mat;
    }

    // The caller must have checked the index, since it is used here unchecked. Null means failure,
    // with the cause in `error`; a failed mesh is not cached.
    MeshRef mesh(int index) {
        if (auto it = meshes_.find(index); it != meshes_.end()) return it->second;
        const tinygltf::Mesh& src = m_.meshes[static_cast<std::size_t>(index)];
        auto mesh = std::make_shared<Mesh>();
        mesh->name = src.name;
        for (const tinygltf::Primitive& p : src.primitives) {
            // Mode -1, tinygltf's unset value, is treated as triangles. Points, strips and fans
            // are skipped without failing the mesh, as are primitives without positions.
            if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != TINYGLTF_MODE_LINE && p.mode != -1) continue;
            const auto pos = p.attributes.find("POSITION");
            if (pos == p.attributes.end()) continue;
            SurfaceArrays arrays;
            std::vector<float> f;
            if (!read_floats(pos->second, 3, f)) return nullptr;
            for (std::size_t i = 0; i + 2 < f.size(); i += 3) arrays.vertices.emplace_back(f[i], f[i + 1], f[i + 2]);
            if (const auto n = p.attributes.find("NORMAL"); n != p.attributes.end()) {
                // `f` is reused for every attribute, so the positions must already have been
                // copied out. Sizes are compared in floats: 24 vertices need 72 for normals, 96
                // for colours and 48 for texture coordinates.
                if (!read_floats(n->second, 3, f) || f.size() != arrays.vertices.size() * 3) return fail_null("normal count");
                for (std::size_t i = 0; i + 2 < f.size(); i += 3) arrays.normals.emplace_back(f[i], f[i + 1], f[i + 2]);
            }
            if (const auto c = p.attributes.find("COLOR_0"); c != p.attributes.end()) {
                if (!read_floats(c->second, 4, f) || f.size() != arrays.vertices.size() * 4) return fail_null("colour count");
                for (std::size_t i = 0; i + 3 < f.size(); i += 4) arrays.colors.push_back(display_color(f[i], f[i + 1], f[i + 2], f[i + 3]));
            }
            if (const auto t = p.attributes.find("TEXCOORD_0"); t != p.attributes.end()) {
                if (!read_floats(t->second, 2, f) || f.size() != arrays.vertices.size() * 2) return fail_null("uv count");
                for (std::size_t i = 0; i + 1 < f.size(); i += 2) arrays.uvs.emplace_back(f[i], f[i + 1]);
            }
            // The positions must be read first because their count bounds the indices. A primitive
            // without indices leaves the list empty.
            if (p.indices >= 0 && !read_indices(p.indices, arrays.vertices.size(), arrays.indices)) return nullptr;
            const bool lines = p.mode == TINYGLTF_MODE_LINE;
            // Runs once the indices are in place and before `arrays` is moved into the mesh. Lines
            // are left without normals.
            if (arrays.normals.empty() && !lines) arrays.generate_normals();
            if (mesh->add_surface_from_arrays(lines ? PrimitiveType::Lines : PrimitiveType::Triangles, std::move(arrays), material(p.material)) < 0)
                return fail_null("surface arrays");
        }
        meshes_[index] = mesh;
        return mesh;
    }

    // Builds a node, then its children depth first. A null from any child discards the partly
    // built subtree and travels up to load_gltf_scene.
    std::unique_ptr<Node3D> node(int index, int depth) {
        // The depth limit also stops cycles: a node that lists itself as a child fails on reaching
        // depth 65. `built_` is never reset, so its limit covers all roots together and counts a
        // node again for each use.
        if (index < 0 || index >= static_cast<int>(m_.nodes.size()) || depth > MAX_NODE_DEPTH || ++built_ > MAX_NODES_BUILT) {
            fail("node graph");
            return nullptr;
        }
        const tinygltf::Node& src = m_.nodes[static_cast<std::size_t>(index)];
        std::unique_ptr<Node3D> out;
        // Unnamed nodes are called after their index, so the one at 7 becomes Node7.
        const std::string name = src.name.empty() ? "Node" + std::to_string(index) : src.name;
        if (src.mesh >= 0) {
            if (src.mesh >= static_cast<int>(m_.meshes.size())) {
                fail("mesh index");
                return nullptr;
            }
            MeshRef mesh = this->mesh(src.mesh);
            if (!mesh) return nullptr;
            out = std::make_unique<MeshInstance3D>(name, mesh);
        } else {
            out = std::make_unique<Node3D>(name);
        }
        const Transform3D t = transform_of(src);
        // A transform with a non-finite entry is replaced by the identity instead of failing the
        // load.
        out->set_transform(t.is_finite() ? t : Transform3D());
        for (const int child : src.children) {
            auto c = node(child, depth + 1);
            if (!c) return nullptr;
            out->add_child(std::move(c));
        }
        return out;
    }

private:
    bool fail(const char* what) {
        // Only the first message is kept. When read_floats fails inside mesh(), the later "normal
        // count" would otherwise hide the real cause.
        if (error.empty()) error = what;
        return false;
    }
    MeshRef fail_null(const char* what) {
        fail(what);
        return nullptr;
    }

    const tinygltf::Accessor* accessor(int index) {
        if (index < 0 || index >= static_cast<int>(m_.accessors.size())) {
            fail("accessor index");
            return nullptr;
        }
        return &m_.accessors[static_cast<std::size_t>(index)];
    }

    // Start and stride of an accessor's elements, checked to lie inside its buffer.
    bool locate(const tinygltf::Accessor& a, std::size_t element_bytes, const unsigned char*& data, std::size_t& stride) {
        // An accessor without a buffer view has index -1 and is refused here as well.
        if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m_.bufferViews.size())) return fail("buffer view index");
        const tinygltf::BufferView& view = m_.bufferViews[static_cast<std::size_t>(a.bufferView)];
        if (view.buffer < 0 || view.buffer >= static_cast<int>(m_.buffers.size())) return fail("buffer index");
        const std::vector<unsigned char>& buffer = m_.buffers[static_cast<std::size_t>(view.buffer)].data;
        // A stride of 0 means the elements are tightly packed.
        stride = view.byteStride ? view.byteStride : element_bytes;
        if (stride < element_bytes || a.count > (1u << 26)) return fail("accessor layout");
        const std::size_t begin = view.byteOffset + a.byteOffset;
        // The last element needs only its own bytes, not a full stride: 10 elements of 12 bytes at
        // stride 32 take 32 * 9 + 12 = 300 bytes. Treating an empty accessor apart keeps count - 1
        // from wrapping round.
        const std::size_t needed = a.count == 0 ? 0 : stride * (a.count - 1) + element_bytes;
        // The view has to fit its buffer and the accessor its view, so an accessor cannot run on
        // into a neighbouring view of the same buffer.
        if (view.byteOffset + view.byteLength > buffer.size() || a.byteOffset + needed > view.byteLength) return fail("accessor outside its buffer");
        data = buffer.data() + begin;
        return true;
    }

    // An image that is missing, not 8 bits per channel or not RGB or RGBA gives null and no error,
    // leaving the material untextured. Nothing is cached here: each material naming a texture gets
    // its own Texture2D.
    TextureRef texture(int index) {
        if (index < 0 || index >= static_cast<int>(m_.textures.size())) return nullptr;
        const int source = m_.textures[static_cast<std::size_t>(index)].source;
        if (source < 0 || source >= static_cast<int>(m_.images.size())) return nullptr;
        const tinygltf::Image& img = m_.images[static_cast<std::size_t>(source)];
        if (img.width <= 0 || img.height <= 0 || (img.component != 3 && img.component != 4) || img.bits != 8) return nullptr;
        const std::size_t expected = static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * static_cast<std::size_t>(img.component);
        // The copy below trusts the stated dimensions, so the pixel data must be at least that
        // long: 256 × 256 RGB needs 196608 bytes.
        if (img.image.size() < expected) return nullptr;
        Image image(img.width, img.height);
        auto& px = image.pixels();
        // Widens to four channels: RGB pixel 2 is read from byte 6 and written at byte 8, with
        // alpha 255.
        for (std::size_t i = 0, n = static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height); i < n; ++i) {
            for (std::size_t c = 0; c < 3; ++c) px[i * 4 + c] = img.image[i * static_cast<std::size_t>(img.component) + c];
            px[i * 4 + 3] = img.component == 4 ? img.image[i * 4 + 3] : 255;
        }
        return std::make_shared<Texture2D>(std::move(image));
    }

    static Transform3D transform_of(const tinygltf::Node& n) {
        if (n.matrix.size() == 16) {
            // Column-major 4 × 4.
            Basis b;
            // Row r, column c is entry c * 4 + r, so row 0, column 2 comes from entry 8. The
            // translation is in entries 12 to 14, and the bottom row is not used.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) b.rows[r][c] = static_cast<float>(n.matrix[static_cast<std::size_t>(c * 4 + r)]);
            return {b, Vector3(static_cast<float>(n.matrix[12]), static_cast<float>(n.matrix[13]), static_cast<float>(n.matrix[14]))};
        }
        // Scale is multiplied on the right so that it applies before the rotation, as glTF orders
        // them. Parts the file leaves out have empty vectors and are skipped.
        Basis b;
        if (n.rotation.size() == 4)
            b = Basis(Quat(static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]),
                           static_cast<float>(n.rotation[3]))
                          .normalized());
        if (n.scale.size() == 3)
            b = b * Basis::from_scale(Vector3(static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]), static_cast<float>(n.scale[2])));
        Vector3 t;
        if (n.translation.size() == 3)
            t = Vector3(static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]), static_cast<float>(n.translation[2]));
        return {b, t};
    }

    const tinygltf::Model& m_;
    // Counted in node() over the whole load.
    int built_ = 0;
    std::unordered_map<int, MaterialRef> materials_;
    std::unordered_map<int, MeshRef> meshes_;
};

}  // namespace

// On failure `reason` is absent, too_large, unreadable or invalid_data, and `detail` is filled
// only for the last. `root` is set only on success.
GltfResult load_gltf_scene(const std::filesystem::path& path) {
    GltfResult result;
    const files::ReadResult file = files::read_file(path, MAX_FILE_BYTES);
    if (!file.ok()) {
        result.reason = file.status == files::ReadStatus::Absent ? "absent"
                        : file.status == files::ReadStatus::TooLarge ? "too_large"
                                                                      : "unreadable";
        return result;
    }
    // A bare file name such as car.glb has an empty parent path, so the current folder stands in
    // for it.
    FolderGuard guard{path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path()};
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({&guarded_exists, &guarded_expand, &guarded_read, &refuse_write, &guard});
    tinygltf::Model model;
    std::string err, warn;
    const std::string base = guard.folder.string();
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.bytes.data());
    // The first four bytes decide the format, not the file's extension.
    const bool binary = file.bytes.size() >= 4 && std::memcmp(file.bytes.data(), "glTF", 4) == 0;
    bool parsed = false;
    // A standard exception thrown while parsing is turned into an ordinary failed parse.
    try {
        parsed = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes, static_cast<unsigned int>(file.bytes.size()), base)
                        : loader.LoadASCIIFromString(&model, &err, &warn, file.bytes.data(), static_cast<unsigned int>(file.bytes.size()), base);
    } catch (const std::exception& e) {
        err = e.what();
        parsed = false;
    }
    if (!parsed) {
        result.reason = "invalid_data";
        result.detail = err;
        return result;
    }
    Converter convert(model);
    auto root = std::make_unique<Node3D>(path.stem().string());
    // `defaultScene` is negative when the file names none, and the first scene is then used.
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    std::vector<int> roots;
    if (scene < static_cast<int>(model.scenes.size())) {
        roots = model.scenes[static_cast<std::size_t>(scene)].nodes;
    } else {
        // No scene: every node that is nobody's child is a root.
        std::vector<bool> is_child(model.nodes.size(), false);
        // Child indices out of range are passed over here; node() fails on them when it reaches
        // their parent.
        for (const auto& n : model.nodes)
            for (const int c : n.children)
                if (c >= 0 && c < static_cast<int>(is_child.size())) is_child[static_cast<std::size_t>(c)] = true;
        // If every node is somebody's child, no roots are found and the result is a bare root
        // node.
        for (std::size_t i = 0; i < model.nodes.size(); ++i)
            if (!is_child[i]) roots.push_back(static_cast<int>(i));
    }
    for (const int r : roots) {
        auto n = convert.node(r, 0);
        // One failed root ends the load. The nodes already added are freed with `root`, so the
        // caller gets no partial model.
        if (!n) {
            result.reason = "invalid_data";
            result.detail = convert.error;
            return result;
        }
        root->add_child(std::move(n));
    }
    result.ok = true;
    result.root = std::move(root);
    return result;
}

}  // namespace velkstra
