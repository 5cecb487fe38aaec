/*
 * Duplicates materials, looks up shader parameters and checks shader names. Each duplicate makes a
 * new object of its own kind, fills the shared fields through copy_common_to and then adds its
 * own.
 */
#include "engine/render/material.hpp"

namespace velkstra {

// A field added to Material must be added here too, or duplicates will quietly get its default.
void Material::copy_common_to(Material& copy) const {
    copy.name = name;
    copy.render_priority = render_priority;
    copy.transparency = transparency;
    copy.alpha_scissor_threshold = alpha_scissor_threshold;
    copy.cull_mode = cull_mode;
    copy.no_depth_test = no_depth_test;
    copy.no_shadow_casting = no_shadow_casting;
}

std::shared_ptr<Material> StandardMaterial3D::duplicate() const {
    auto copy = std::make_shared<StandardMaterial3D>();
    // Object is not copyable (its id is unique), so the looks are copied field by field.
    copy_common_to(*copy);
    copy->albedo_color = albedo_color;
    copy->albedo_texture = albedo_texture;
    copy->vertex_color_use_as_albedo = vertex_color_use_as_albedo;
    copy->emission_enabled = emission_enabled;
    copy->emission = emission;
    copy->emission_energy_multiplier = emission_energy_multiplier;
    copy->roughness = roughness;
    copy->metallic = metallic;
    copy->unshaded = unshaded;
    copy->billboard = billboard;
    copy->uv1_scale = uv1_scale;
    copy->uv1_offset = uv1_offset;
    return copy;
}

std::shared_ptr<Material> ShaderMaterial::duplicate() const {
    auto copy = std::make_shared<ShaderMaterial>(shader);
    copy_common_to(*copy);
    // The map is copied, so setting a parameter on the duplicate leaves the original's as it was.
    copy->parameters_ = parameters_;
    return copy;
}

std::optional<ShaderValue> ShaderMaterial::get_shader_parameter(const std::string& name) const {
    const auto it = parameters_.find(name);
    // Lets callers tell a parameter that was never set from one holding false or 0.
    if (it == parameters_.end()) return std::nullopt;
    return it->second;
}

bool is_valid_shader_name(const std::string& name) {
    if (name.empty() || name.size() > 128 || name.front() == '/' || name.back() == '/') return false;
    char previous = '/';
    for (const char c : name) {
        // The dot is not in the set, which is what keeps ".." out.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '/';
        if (!ok) return false;
        // Rejects empty parts: "a/b" passes, "a//b" fails at the second slash.
        if (c == '/' && previous == '/') return false;
        previous = c;
    }
    return true;
}

}  // namespace velkstra
