// glTF 2.0 scenes (.gltf with embedded or neighbouring buffers, or .glb) loaded into a node tree:
// one Node3D root named after the file, then the file's default scene with every node's name
// and local transform kept; nodes with a mesh become MeshInstance3D. Meshes keep their names and
// are shared between the nodes that use them; each primitive becomes a surface; materials become
// StandardMaterial3D keeping their names (base colour and texture, metallic, roughness,
// emission, alpha mode, double-sided). Colours are converted from glTF's linear values to the
// display colours the engine's materials hold.
//
// A file is outside input: buffers and images may only be embedded or lie in the file's own
// folder, every accessor is checked against its buffer, and the node graph is walked with a
// depth limit, so a damaged file gives {ok false, reason} and never a crash.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/node3d.hpp"

namespace velkstra {

struct GltfResult {
    bool ok = false;
    // "absent", "too_large", "unreadable", "invalid_data"
    std::string reason;
    // The parser's message, for logs.
    std::string detail;
    std::unique_ptr<Node3D> root;
};

GltfResult load_gltf_scene(const std::filesystem::path& path);

}  // namespace velkstra
