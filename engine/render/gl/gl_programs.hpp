// GlPrograms: compiles and caches the GL programs the backend draws with, from the GLSL ES 3.00
// files under assets/shaders/. A material program is scene.vert + scene.frag with the material's
// surface file spliced in at the "//@material" line; include lines are expanded first
// (ShaderIncludes). Failures are logged once per program and answered with 0, so the caller
// draws with its fallback.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

namespace velkstra::gl {

class Program {
public:
    GLuint id = 0;
    GLint uniform(const char* name);

private:
    std::unordered_map<std::string, GLint> locations_;
};

class GlPrograms {
public:
    ~GlPrograms();
    // `material` is "standard" or a ShaderMaterial's shader name; null when it does not build.
    // `omni_lights`: the variant that adds omni lights (a view without any draws without their
    // loop, which costs a software rasterizer most of the shader's compile).
    Program* material_program(const std::string& material, bool alpha_scissor, bool omni_lights = false);
    Program* depth_program();
    // The shadow-map pass of an alpha-scissor material: runs its surface to cut the same holes.
    Program* shadow_cutout_program(const std::string& material);
    Program* sky_program();
    Program* canvas_program();
    // canvas.vert with "<effect>.frag"; null for a refused name or a shader that does not build.
    Program* canvas_effect_program(const std::string& effect);

private:
    Program* build(const std::string& key, const std::string& vertex_file, const std::string& fragment_file,
                   const std::string& material_file, const std::string& defines);
    std::unordered_map<std::string, Program> programs_;
    std::unordered_map<std::string, bool> failed_;
};

}  // namespace velkstra::gl
