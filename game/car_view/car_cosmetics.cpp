/*
 * Repaints a car model from a livery, a sticker and a marking. apply cleans the ids, settles the
 * number's visibility, then visits each mesh: factory materials come back first, and paint
 * surfaces then receive a newly made shader material. The visual's "sticker_vehicle" key selects
 * both the authored bands and the decal placement, and the race number is read from the body's
 * label. install registers the default look as the model builder's dresser.
 */
#include "game/car_view/car_cosmetics.hpp"

#include <functional>
#include <string>

#include "engine/render/label_3d.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/catalog/car_number.hpp"
#include "game/cosmetics/cosmetic_art.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/marking.hpp"
#include "game/cosmetics/sticker_catalog.hpp"
#include "game/car_view/authored_livery.hpp"
#include "game/car_view/cosmetic_materials.hpp"
#include "game/car_view/sticker_placement.hpp"
#include "game/car_view/cartoon_models.hpp"

namespace velkstra::game::car_cosmetics {

namespace {

using cosmetic_materials::each_mesh;
using cosmetic_materials::to_visual;

// Only the procedural liveries have an index. A wrap livery gets -1 and is announced through
// has_wrap instead.
int pattern_index(std::string_view livery) {
    if (livery == "plain") return 0;
    if (livery == "stripes") return 1;
    if (livery == "checks") return 2;
    return -1;
}

// Null means there is no art to draw. The last path is built from the id itself, so the id must
// have been cleaned before.
TextureRef sticker_art(std::string_view sticker) {
    if (sticker == "none") return nullptr;
    if (sticker_catalog::is_reserved(sticker)) return sticker_catalog::texture(sticker);
    // Only the cleaned basic ids reach this path.
    return cosmetic_art::load("assets/progression/stickers/" + std::string(sticker) + ".png");
}

}  // namespace

void apply_number(Node3D& body, Node3D& visual, std::string_view mode) {
    const Record key = visual.get_meta("sticker_vehicle", Record(""));
    // An empty or non-string key counts as no key, which lets the floating label show.
    const bool has_key = key.is_string() && !key.get<std::string>().empty();
    if (auto* label = body.find_child_as<Label3D>("RaceNumber", false)) label->set_visible(mode == "number" && !has_key);
    // Walks the whole subtree, since a plate may sit at any depth; it is a std::function so that
    // it can call itself.
    std::function<void(Node&)> hide_plates = [&](Node& n) {
        if (n.name() == "Plaque_numero")
            if (auto* n3 = dynamic_cast<Node3D*>(&n)) n3->hide();
        for (const auto& c : n.children()) hide_plates(*c);
    };
    hide_plates(visual);
}

// The unnamed flag has no effect here.
void apply(Node3D& body, std::string_view livery_in, std::string_view sticker_in, bool, std::string_view marking_in) {
    const std::string livery = marking::car_livery(Record(std::string(livery_in)));
    const std::string raw_sticker = marking::car_sticker(Record(std::string(sticker_in)));
    const Record marking_value = marking_in.empty() ? Record() : Record(std::string(marking_in));
    // The order matters: the cleaned sticker helps settle the marking, and the marking then
    // decides which sticker is really used. An empty marking is passed as an empty record, not as
    // an empty string.
    const std::string mode = marking::clean(marking_value, raw_sticker);
    const std::string sticker = marking::effective_sticker(Record(mode), raw_sticker);

    auto* visual = body.find_child_as<Node3D>(cartoon_models::VISUAL_ROOT, false);
    if (!visual) return;
    // Done before the meshes are visited, so plates are hidden even on a car that keeps its
    // factory paint.
    apply_number(body, *visual, mode);
    const Record key_meta = visual->get_meta("sticker_vehicle", Record(""));
    const std::string key = key_meta.is_string() ? key_meta.get<std::string>() : std::string();
    const TextureRef art = sticker_art(sticker);
    const auto* label = body.find_child_as<Label3D>("RaceNumber", false);
    // The label serves as the store of the number even while hidden, so its text must be set
    // before dressing. Without a label the number is 1.
    const int number = car_number::clean(label ? Record(label->text) : Record(1));
    const LiveryDesign* wrap = livery_catalog::find(livery);
    const TextureRef wrap_texture = wrap ? livery_catalog::texture(livery) : nullptr;

    visual->set_meta("marking_mode", mode);
    visual->set_meta("marking_number", number);
    each_mesh(*visual, [&](MeshInstance3D& mesh) {
        // Comes before every early return, so a car going back to plain loses its earlier paint.
        // Each index in the list is also the surface index used for the override below.
        const std::vector<MaterialRef> factory = cosmetic_materials::restore(mesh);
        if (livery == "plain" && mode == "none") return;
        if (mesh.name() == "Plaque_numero") return;
        // Turbo and manta take the decal only on "Capot_personnalisable", neon only on
        // "Toit_personnalisable"; with any other key every mesh may carry it.
        const bool decal_here = !((key == "turbo" || key == "manta") && mesh.name() != "Capot_personnalisable") &&
                                !(key == "neon" && mesh.name() != "Toit_personnalisable");
        for (std::size_t s = 0; s < factory.size(); ++s) {
            const auto standard = std::dynamic_pointer_cast<StandardMaterial3D>(factory[s]);
            // Surfaces with another kind of material, or another name, keep their factory look.
            if (!standard) continue;
            const bool body_paint = standard->name == cartoon_models::PAINT_MATERIAL;
            const bool livery_panel = standard->name == "Livree";
            if (!body_paint && !livery_panel) continue;
            // The shader follows the factory cull mode, so panels visible from both sides stay
            // that way.
            const bool two_sided = standard->cull_mode == CullMode::Disabled;
            auto paint = std::make_shared<ShaderMaterial>(std::string(two_sided ? PAINT_TWO_SIDED_SHADER : PAINT_SHADER));
            paint->name = standard->name;
            paint->cull_mode = standard->cull_mode;
            paint->set_shader_parameter("paint", standard->albedo_color);
            paint->set_shader_parameter("use_vertex_shading", standard->vertex_color_use_as_albedo);
            paint->set_shader_parameter("panel_overlay", livery_panel);
            paint->set_shader_parameter("to_car", to_visual(mesh, *visual));
            // Livery panels always get pattern 0 and no wrap flag; their change of look goes
            // through the authored bands.
            paint->set_shader_parameter("pattern", body_paint ? pattern_index(livery) : 0);
            paint->set_shader_parameter("has_wrap", body_paint && wrap != nullptr && wrap_texture != nullptr);
            paint->set_shader_parameter("roughness", standard->roughness);
            paint->set_shader_parameter("metallic", standard->metallic);
            if (wrap && wrap_texture) {
                paint->set_shader_parameter("wrap_texture", wrap_texture);
                paint->set_shader_parameter("wrap_scale", static_cast<float>(wrap->scale));
                paint->set_shader_parameter("wrap_roughness", static_cast<float>(wrap->roughness));
                paint->set_shader_parameter("wrap_metallic", static_cast<float>(wrap->metallic));
            }
            authored_livery::configure(*paint, key, livery_panel && livery != "plain");
            sticker_placement::configure(*paint, key, sticker, art, mode, number);
            // Has to follow the configure call, which would otherwise set the decal again.
            if (!decal_here) sticker_placement::disable(*paint);
            // Each surface has a material of its own because transform, colour and panel flag
            // differ; the factory material is only read, never altered.
            mesh.set_surface_override_material(static_cast<int>(s), paint);
        }
    });
}

void install() {
    cartoon_models::set_dresser([](Node3D& body) { apply(body, "plain", "none", false, "number"); });
}

}  // namespace velkstra::game::car_cosmetics
