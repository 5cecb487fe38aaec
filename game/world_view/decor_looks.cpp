// The decor kit's models over the footprints decor_kit lays: the glTF file when there, else a
// model built in code.
#include <filesystem>
#include <memory>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/render/geometry_instance_3d.hpp"
#include "engine/render/gltf_loader.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/decor_kit.hpp"
#include "game/world/world_math.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra::game {

namespace decor_kit {

namespace {

// Body, accent and trim colours of the code-built models, per track.
struct Look {
    Color body, accent, trim;
};
// Entry n belongs to track n, because built_model indexes this by track id; renumbering the tracks
// means reordering these.
const std::array<Look, KIT_TRACKS> LOOKS = {{
    {Color::hex("#3E6E8C"), Color::hex("#F2B53A"), Color::hex("#2A3440")},
    {Color::hex("#C98A3C"), Color::hex("#FF6B35"), Color::hex("#4A4038")},
    {Color::hex("#B8643E"), Color::hex("#E79B52"), Color::hex("#6B4A33")},
    {Color::hex("#C9CED8"), Color::hex("#8BDCE4"), Color::hex("#4A4F5C")},
    {Color::hex("#CFE6EE"), Color::hex("#3296BC"), Color::hex("#243F53")},
}};

// In built_model only the ad face passes a name, the item's material name; the body, accent and
// trim materials stay unnamed.
MaterialRef material(const Color& c, const std::string& name = {}) {
    auto m = std::make_shared<StandardMaterial3D>(c);
    m->roughness = 0.7f;
    m->name = name;
    return m;
}

// at is the mesh's centre in the parent's space, so a piece that stands on the ground needs half
// its height as y. The material goes on as an override, letting several pieces share one.
void piece(Node3D* parent, MeshRef mesh, const Vector3& at, const MaterialRef& m) {
    auto* node = parent->emplace_child<MeshInstance3D>("Piece", std::move(mesh));
    node->set_position(at);
    node->material_override = m;
}

void box(Node3D* parent, const Vector3& size, const Vector3& at, const MaterialRef& m) {
    piece(parent, std::make_shared<BoxMesh>(size), at, m);
}

// A model built from the footprint: origin on the ground at the footprint's centre.
std::unique_ptr<Node3D> built_model(int track, int index) {
    // track and index are used unchecked here; load_model has already limited them.
    const Row& r = row(track);
    const Item& item = r.items[static_cast<std::size_t>(index)];
    const Look& look = LOOKS[static_cast<std::size_t>(track)];
    auto root = std::make_unique<Node3D>(item.model);
    const MaterialRef body = material(look.body), accent = material(look.accent), trim = material(look.trim);
    const MaterialRef ad = material(Color::hex("#F4F0E5"), item.material);
    const Vector3 s = item.size;
    switch (index) {
        case 0:
            piece(root.get(), std::make_shared<CylinderMesh>(s.x * 0.35f, s.x * 0.5f, s.y, 10), v3(0, s.y / 2, 0),
                  accent);
            break;
        case 1:
            // The tall part spans -0.475 to 0.075 of the width and the lower one 0.1 to 0.5, so
            // both stay inside the footprint: for s.x = 4, -1.9 to 0.3 and 0.4 to 2.
            box(root.get(), v3(s.x * 0.55, s.y, s.z), v3(-s.x * 0.2, s.y / 2, 0), body);
            box(root.get(), v3(s.x * 0.4, s.y * 0.7, s.z * 0.8), v3(s.x * 0.3, s.y * 0.35, 0), accent);
            break;
        case 2:
            box(root.get(), v3(s.x, s.y * 0.65, s.z), v3(0, s.y * 0.325, 0), body);
            box(root.get(), v3(s.x * 0.7, s.y * 0.35, s.z * 0.7), v3(0, s.y * 0.825, 0), trim);
            // Half the body's depth plus 0.03, with a panel 0.05 thick, leaves 0.005 between panel
            // and body, so their faces do not flicker.
            box(root.get(), v3(s.x * 0.8, s.y * 0.4, 0.05), v3(0, s.y * 0.35, s.z / 2 + 0.03), ad);
            break;
        case 3:
            box(root.get(), v3(s.x * 0.7, s.y * 0.85, s.z * 0.7), v3(0, s.y * 0.425, 0), body);
            box(root.get(), v3(s.x, s.y * 0.15, s.z), v3(0, s.y * 0.925, 0), accent);
            box(root.get(), v3(s.x * 0.6, s.y * 0.3, 0.05), v3(0, s.y * 0.5, s.z * 0.35 + 0.03), ad);
            break;
        case 4:
            for (int side : {-1, 1}) {
                box(root.get(), v3(0.52, 0.14, 0.72), v3(1.35 * side, 0.07, 0), trim);
                box(root.get(), v3(0.16, 2.3, 0.16), v3(1.35 * side, 1.15, 0), trim);
            }
            // Only the width follows the footprint; the heights are fixed. The board starts at
            // 2.1, so the 2.3 posts run 0.2 into it.
            box(root.get(), v3(s.x, 1.6, 0.16), v3(0, 2.9, 0), body);
            box(root.get(), v3(s.x * 0.94, 1.4, 0.04), v3(0, 2.9, 0.1), ad);
            break;
        default:
            if (track == Circuit::QUARRY) {
                for (int side : {-1, 1}) {
                    box(root.get(), v3(0.78, 0.16, 1.12), v3(3.35 * side, 0.08, 0), trim);
                    box(root.get(), v3(0.64, 3.56, 0.16), v3(3.35 * side, 1.855, 0), accent);
                }
                // 7.34 is 2 x 3.35 + 0.64, the distance between the posts' outer edges, and the
                // beam's top, 3.34 + 0.295, meets theirs at 3.635.
                box(root.get(), v3(7.34, 0.59, 0.16), v3(0, 3.34, 0), accent);
                box(root.get(), v3(4.1, 1.15, 0.3), v3(0, 3.185, 0), ad);
            } else {
                const double f = r.foot_offset;
                for (int side : {-1, 1}) box(root.get(), s, v3(f * side, s.y / 2, 0), body);
                // The legs stand at f on either side, so 2 * f + s.x reaches their outer edges: f
                // = 5 and s.x = 1 give 11. The beam fills the top 16 percent of the height.
                box(root.get(), v3(2 * f + s.x, s.y * 0.16, s.z * 0.8), v3(0, s.y * 0.92, 0), trim);
                box(root.get(), v3(f * 0.9, s.y * 0.14, 0.06), v3(0, s.y * 0.92, s.z * 0.4 + 0.04), ad);
            }
            break;
    }
    return root;
}

// Visits the whole tree; nodes that are not geometry are passed over, but their children are still
// reached.
void set_shadows(Node* node, bool enabled) {
    if (auto* g = dynamic_cast<GeometryInstance3D*>(node))
        g->cast_shadow = enabled ? ShadowCasting::On : ShadowCasting::Off;
    for (const auto& c : node->children()) set_shadows(c.get(), enabled);
}

// The item's model as a fresh node tree: the glTF file when present, else built in code; null
// (with the error logged) when the file is there but unreadable.
std::unique_ptr<Node3D> load_model(int track_id, int index) {
    if (track_id < 0 || track_id >= KIT_TRACKS || index < 0 || index > 5) return nullptr;
    const Item& item = row(track_id).items[static_cast<std::size_t>(index)];
    const std::string relative = model_path(item.model);
    const std::filesystem::path path = files::asset_path(relative);
    std::error_code ec;
    // With the error_code overload a failed lookup does not throw but counts as absent, so the
    // built model steps in.
    if (!std::filesystem::exists(path, ec)) return built_model(track_id, index);
    GltfResult loaded = load_gltf_scene(path);
    if (!loaded.ok || !loaded.root) {
        log::error("Missing scenery: " + path.string());
        return nullptr;
    }
    return std::move(loaded.root);
}

}  // namespace

}  // namespace decor_kit

namespace {

class DrawnDecor : public DecorLooks {
public:
    // Replaces whatever model was held, with null on failure, and reports whether place_model has
    // something to place.
    bool read_model(int track, int index) override {
        model_ = decor_kit::load_model(track, index);
        return model_ != nullptr;
    }

    void place_model(Node3D& root, int index, bool arch, const Vector3& scale) override {
        if (!model_) return;
        // Must come before the add, which empties model_. A second call without a new read_model
        // therefore places nothing.
        decor_kit::set_shadows(model_.get(), index == 2 || index == 3 || index == 5);
        Node3D* instance = root.add(std::move(model_));
        if (arch) instance->set_scale(scale);
    }

private:
    std::unique_ptr<Node3D> model_;
};

}  // namespace

std::unique_ptr<DecorLooks> drawn_decor() { return std::make_unique<DrawnDecor>(); }

}  // namespace velkstra::game
