// Materials: how a surface looks. Two kinds: StandardMaterial3D (the engine's own lit material,
// set by fields) and ShaderMaterial (a GLSL ES 3.00 surface shader file under assets/shaders/
// with named parameters). Materials are shared resources: equal looks should share one instance
// (the caller's cache decides), and a material that must differ for one object is duplicated.
//
// Colours are display colours (as authored, sRGB); the backend lights in linear space.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/core/object.hpp"
#include "engine/math/color.hpp"
#include "engine/math/transform3d.hpp"
#include "engine/math/vector2.hpp"
#include "engine/math/vector3.hpp"
#include "engine/render/texture.hpp"

namespace velkstra {

enum class Transparency { Disabled, Alpha, AlphaScissor };
enum class CullMode { Back, Front, Disabled };
enum class BillboardMode { Disabled, Enabled, FixedY };

class Material : public Object {
public:
    ~Material() override = default;
    virtual std::shared_ptr<Material> duplicate() const = 0;

    std::string name;
    // Higher draws later among transparent surfaces (and among opaque ones of equal depth order).
    int render_priority = 0;
    Transparency transparency = Transparency::Disabled;
    float alpha_scissor_threshold = 0.5f;
    CullMode cull_mode = CullMode::Back;
    bool no_depth_test = false;
    // Surfaces with this material are left out of the shadow map.
    bool no_shadow_casting = false;

    bool is_transparent() const { return transparency == Transparency::Alpha; }

protected:
    // Copies the fields every material has (Object is not copyable: its id is unique).
    void copy_common_to(Material& copy) const;
};

using MaterialRef = std::shared_ptr<Material>;

class StandardMaterial3D : public Material {
public:
    StandardMaterial3D() = default;
    explicit StandardMaterial3D(Color albedo) : albedo_color(albedo) {}
    std::shared_ptr<Material> duplicate() const override;

    Color albedo_color{1, 1, 1, 1};
    TextureRef albedo_texture;
    // The vertex colours multiply the albedo.
    bool vertex_color_use_as_albedo = false;
    bool emission_enabled = false;
    Color emission{0, 0, 0, 1};
    float emission_energy_multiplier = 1.0f;
    float roughness = 1.0f;
    float metallic = 0.0f;
    bool unshaded = false;
    BillboardMode billboard = BillboardMode::Disabled;
    Vector3 uv1_scale{1, 1, 1};
    Vector3 uv1_offset{0, 0, 0};
};

// A Transform3D arrives as a mat4 uniform. Array uniforms take one parameter per element,
// named "<name>[<index>]".
using ShaderValue = std::variant<bool, int, float, Vector2, Vector3, Color, TextureRef, Transform3D>;

// A shader file `assets/shaders/<shader>.glsl` holds uniforms named after its parameters and a
// function `void surface(inout SurfaceData s)` that the engine's lighting calls (see the header
// comment of assets/shaders/scene.frag for what SurfaceData holds).
class ShaderMaterial : public Material {
public:
    ShaderMaterial() = default;
    explicit ShaderMaterial(std::string shader_name) : shader(std::move(shader_name)) {}
    std::shared_ptr<Material> duplicate() const override;

    // "surface" for assets/shaders/surface.glsl; subfolders allowed ("fugitif/docks_gravel").
    std::string shader;

    void set_shader_parameter(const std::string& name, ShaderValue value) { parameters_[name] = std::move(value); }
    std::optional<ShaderValue> get_shader_parameter(const std::string& name) const;
    const std::map<std::string, ShaderValue>& parameters() const { return parameters_; }

private:
    std::map<std::string, ShaderValue> parameters_;
};

// A shader name is safe to turn into a file path: letters, digits, '_', '-' and single '/'
// between parts, never "..", never absolute.
bool is_valid_shader_name(const std::string& name);

}  // namespace velkstra
