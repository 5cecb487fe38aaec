/*
 * Resolves a pilot card into one look, then walks the meshes of the tractor and trailer models and
 * replaces the surface materials that take part in it. Reading the card settles the fallbacks
 * first, so the later steps work on cleaned values. Each surface gets a role from its material
 * name, and the role decides between a paint material, which can carry a decal, and an overlay
 * material. Replacements are set as overrides per surface, once the mesh has its model materials
 * back.
 */
#include "game/fugitif_view/truck_cosmetics.hpp"

#include <functional>
#include <string>

#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/cosmetics/cosmetic_art.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/marking.hpp"
#include "game/cosmetics/sticker_catalog.hpp"
#include "game/car_view/cosmetic_materials.hpp"
#include "game/car_view/sticker_placement.hpp"
#include "game/car_view/cartoon_models.hpp"

namespace velkstra::game::truck_cosmetics {
namespace {

using cosmetic_materials::each_mesh;
using cosmetic_materials::to_visual;

// Both boxes must be in the same space. Limits are inclusive, so boxes that only touch, such as 0
// to 1 and 1 to 2 on one axis, still meet.
bool boxes_meet(const AABB& a, const Vector3& lo, const Vector3& hi) {
    const Vector3 a_end = a.end();
    return a.position.x <= hi.x && a_end.x >= lo.x && a.position.y <= hi.y && a_end.y >= lo.y && a.position.z <= hi.z &&
           a_end.z >= lo.z;
}

// A value of the wrong type counts as missing and is not converted: a number under "livery" yields
// the fallback.
std::string text(const Record& card, const char* key, const char* fallback) {
    return card.is_object() && card.contains(key) && card[key].is_string() ? card[key].get<std::string>() : std::string(fallback);
}

// A null result means there is nothing to draw, and read_look then keeps a sticker marking from
// showing.
TextureRef sticker_art(const std::string& sticker) {
    if (sticker == "none") return nullptr;
    if (sticker_catalog::is_reserved(sticker)) return sticker_catalog::texture(sticker);
    // Only the cleaned basic ids ("lightning", "flame") reach this path.
    return cosmetic_art::load("assets/progression/stickers/" + sticker + ".png");
}

enum class Role { None, Paint, Headboard, Decal };

// Headboard and Decal can only come from the trailer. The headboard test also asks for the node's
// name, so another trailer mesh using the same material keeps its own look.
Role role_of(const MeshInstance3D& mesh, const std::string& material, bool trailer) {
    if (material == "Cabine_graphite" || material == "Accent_orange") return Role::Paint;
    if (trailer && material == "Acier_sombre" && mesh.name() == "Acier_sombre") return Role::Headboard;
    if (trailer && (material == "Marquage_securite" || material == "Signature_Velkstra")) return Role::Decal;
    return Role::None;
}

struct Look {
    Color paint;
    // -1 with a wrap, 0 plain, 1 stripes, 2 checks.
    int pattern = 0;
    // Non-null only when wrap_texture is set too, so testing this pointer is enough before using
    // either.
    const LiveryDesign* wrap = nullptr;
    TextureRef wrap_texture;
    std::string marking;  // cleaned mode
    std::string sticker;  // effective sticker
    TextureRef art;
    bool shows = false;
    int number = 1;
};

Look read_look(const Record& pilot) {
    Look look;
    // Anything but an object becomes an empty card, which gives orange paint, no pattern, no
    // sticker and number 1.
    const Record card = pilot.is_object() ? pilot : Record::object();
    look.paint = car_paint::color(card.is_object() && card.contains("paint") ? card["paint"] : Record("orange"));
    const std::string livery_id = text(card, "livery", "plain");
    if (livery_catalog::is_reserved(livery_id)) {
        look.wrap = livery_catalog::find(livery_id);
        look.wrap_texture = look.wrap ? livery_catalog::texture(livery_id) : nullptr;
    }
    if (look.wrap && look.wrap_texture) {
        look.pattern = -1;
    } else {
        // A reserved livery whose design or texture cannot be found also ends here, and its id
        // goes through the basic cleaning like any other.
        look.wrap = nullptr;
        const std::string basic = marking::clean_basic("livery", Record(livery_id));
        look.pattern = basic == "stripes" ? 1 : basic == "checks" ? 2 : 0;
    }
    const std::string raw_sticker = text(card, "sticker", "none");
    const std::string sticker = sticker_catalog::is_reserved(raw_sticker) ? raw_sticker
                                                                          : marking::clean_basic("sticker", Record(raw_sticker));
    // The order matters: the marking is cleaned against the cleaned sticker, and the effective
    // sticker then depends on the cleaned marking.
    look.marking = marking::clean(card.is_object() && card.contains("marking") ? card["marking"] : Record(""), sticker);
    look.sticker = marking::effective_sticker(Record(look.marking), sticker);
    look.art = sticker_art(look.sticker);
    // A number needs no picture, while a sticker counts only if its art was loaded.
    look.shows = look.marking == "number" || (look.marking == "sticker" && look.art != nullptr);
    look.number = car_number::clean(card.is_object() && card.contains("number") ? card["number"] : Record(1), 1);
    return look;
}

// With `paint_surface` false, as for the headboard, the surface keeps its own colour and gets
// neither pattern nor wrap; the material is swapped only so that it can carry the decal.
std::shared_ptr<ShaderMaterial> paint_material(const StandardMaterial3D& own, const Look& look, const Transform3D& to_car,
                                               bool paint_surface) {
    auto m = std::make_shared<ShaderMaterial>(std::string(PAINT_SHADER));
    m->name = own.name;
    m->cull_mode = own.cull_mode;
    m->set_shader_parameter("paint", paint_surface ? look.paint : own.albedo_color);
    m->set_shader_parameter("use_vertex_shading", own.vertex_color_use_as_albedo);
    // Places the surface in the space of the whole body model, which the meshes share, instead of
    // its own.
    m->set_shader_parameter("to_car", to_car);
    m->set_shader_parameter("pattern", paint_surface ? look.pattern : 0);
    m->set_shader_parameter("has_wrap", paint_surface && look.wrap != nullptr);
    m->set_shader_parameter("roughness", own.roughness);
    m->set_shader_parameter("metallic", own.metallic);
    if (look.wrap) {
        m->set_shader_parameter("wrap_texture", look.wrap_texture);
        // A design scale of 2 reaches the shader as 1.4.
        m->set_shader_parameter("wrap_scale", static_cast<float>(0.7 * look.wrap->scale));
        m->set_shader_parameter("wrap_roughness", static_cast<float>(look.wrap->roughness));
        m->set_shader_parameter("wrap_metallic", static_cast<float>(look.wrap->metallic));
    }
    return m;
}

std::shared_ptr<ShaderMaterial> overlay_material(const StandardMaterial3D& own, const Transform3D& to_car, const StickerPanel& panel) {
    auto m = std::make_shared<ShaderMaterial>(std::string(OVERLAY_SHADER));
    m->name = own.name;
    m->cull_mode = own.cull_mode;
    m->set_shader_parameter("to_car", to_car);
    // The panel is stored as centre and full size: centre 1 with size 2 on an axis gives the range
    // 0 to 2.
    m->set_shader_parameter("panel_min", panel.center - panel.box * 0.5f);
    m->set_shader_parameter("panel_max", panel.center + panel.box * 0.5f);
    m->set_shader_parameter("base_color", own.albedo_color);
    m->set_shader_parameter("has_texture", own.albedo_texture != nullptr);
    if (own.albedo_texture) m->set_shader_parameter("base_texture", own.albedo_texture);
    m->set_shader_parameter("use_vertex_color", own.vertex_color_use_as_albedo);
    m->set_shader_parameter("original_roughness", own.roughness);
    m->set_shader_parameter("original_metallic", own.metallic);
    return m;
}

void dress(Node3D& visual, const Look& look, bool trailer) {
    // The number is only ever painted on the trailer.
    const std::string part_marking = !trailer && look.marking == "number" ? std::string("none") : look.marking;
    const std::vector<StickerPanel> headboard = sticker_placement::panels("trailer");
    each_mesh(visual, [&](MeshInstance3D& mesh) {
        // Must come before roles are read. A surface dressed earlier holds a ShaderMaterial, which
        // the cast below would skip, so the old look would stay.
        const std::vector<MaterialRef> own = cosmetic_materials::restore(mesh);
        const Transform3D to_car = to_visual(mesh, visual);
        for (std::size_t s = 0; s < own.size(); ++s) {
            const auto standard = std::dynamic_pointer_cast<StandardMaterial3D>(own[s]);
            if (!standard) continue;
            const Role role = role_of(mesh, standard->name, trailer);
            if (role == Role::None) continue;
            // With no marking to show, these surfaces keep the model materials just restored.
            if ((role == Role::Headboard || role == Role::Decal) && part_marking == "none") continue;
            if (role == Role::Decal) {
                if (!look.shows || headboard.empty() || !mesh.mesh) continue;
                const StickerPanel& panel = headboard.front();
                // The panel is given in the visual's space, so the mesh box is brought there
                // first. The test covers the whole mesh, not the single surface.
                if (boxes_meet(mesh.mesh->aabb().transformed(to_car), panel.center - panel.box * 0.5f, panel.center + panel.box * 0.5f))
                    mesh.set_surface_override_material(static_cast<int>(s), overlay_material(*standard, to_car, panel));
                continue;
            }
            auto paint = paint_material(*standard, look, to_car, role == Role::Paint);
            // Names the panel set that receives the decal. The trailer's painted accents get no
            // name, which keeps the marking to the headboard.
            const std::string key = !trailer ? "tractor" : role == Role::Headboard ? "trailer" : "";
            sticker_placement::configure(*paint, key, look.sticker, look.art, part_marking, look.number);
            mesh.set_surface_override_material(static_cast<int>(s), paint);
        }
    });
}

}  // namespace

void apply(Node3D* tractor, Node3D* trailer, const Record& pilot) {
    // Read once, so tractor and trailer share the same resolved look.
    const Look look = read_look(pilot);
    if (tractor)
        if (auto* visual = tractor->find_child_as<Node3D>(cartoon_models::TRACTOR_ROOT, false)) dress(*visual, look, false);
    if (trailer)
        if (auto* visual = trailer->find_child_as<Node3D>(cartoon_models::TRAILER_ROOT, false)) dress(*visual, look, true);
}

}  // namespace velkstra::game::truck_cosmetics
