/*
 * Turns shader files into linked GL programs on demand and remembers each outcome under a string
 * key. The public methods choose the key, the files and the defines; build answers from its caches
 * or reads the files, expands includes, splices in the material, compiles and links. A key that
 * failed is remembered too, so a broken shader costs one attempt and later requests get null at
 * once. Building and destruction both issue GL calls and need the context current.
 */
#include "engine/render/gl/gl_programs.hpp"

#include <optional>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/render/gl/shader_includes.hpp"
#include "engine/render/material.hpp"

namespace velkstra::gl {
namespace {

// GLSL requires the version directive before anything else, so this text leads the source and the
// defines follow it.
constexpr const char* PRELUDE = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
constexpr std::uintmax_t MAX_SHADER_BYTES = 1u << 20;

// Reader given to ShaderIncludes for included files. It logs nothing itself; read_shader reports a
// failed expansion through includes.error().
std::optional<std::string> read_quietly(const std::string& file) {
    const files::ReadResult r = files::read_file(files::asset_path("shaders/" + file), MAX_SHADER_BYTES);
    if (!r.ok()) return std::nullopt;
    return r.bytes;
}

// The file with its include lines expanded through `includes` (one per program, so a helper two
// of its files include is placed once).
std::optional<std::string> read_shader(const std::string& file, ShaderIncludes& includes) {
    const files::ReadResult r = files::read_file(files::asset_path("shaders/" + file), MAX_SHADER_BYTES);
    if (!r.ok()) {
        log::error(std::string("shader file shaders/") + file + ": " + files::read_status_word(r.status));
        return std::nullopt;
    }
    std::optional<std::string> text = includes.expand(file, r.bytes);
    if (!text) log::error("shader file " + includes.error());
    return text;
}

// Returns 0 on failure, after logging the driver's message, cut to fit the buffer. On success the
// caller owns the shader and must delete it.
GLuint compile(GLenum type, const std::string& source, const std::string& label) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        log::error("shader " + label + " does not compile: " + info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLint Program::uniform(const char* name) {
    const auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    const GLint loc = glGetUniformLocation(id, name);
    // A missing uniform's -1 is cached as well. GL ignores writes to location -1, so callers may
    // set uniforms that a given shader does not declare.
    locations_.emplace(name, loc);
    return loc;
}

GlPrograms::~GlPrograms() {
    for (auto& [key, p] : programs_)
        if (p.id) glDeleteProgram(p.id);
}

Program* GlPrograms::build(const std::string& key, const std::string& vertex_file, const std::string& fragment_file,
                           const std::string& material_file, const std::string& defines) {
    // The key alone decides a hit, so it must reflect whatever changes the result, the defines
    // included.
    if (const auto it = programs_.find(key); it != programs_.end()) return &it->second;
    if (failed_.count(key)) return nullptr;
    auto fail = [&]() -> Program* {
        failed_[key] = true;
        return nullptr;
    };
    ShaderIncludes vertex_includes(read_quietly), fragment_includes(read_quietly);
    const auto vs_text = read_shader(vertex_file, vertex_includes);
    auto fs_text = read_shader(fragment_file, fragment_includes);
    if (!vs_text || !fs_text) return fail();
    if (!material_file.empty()) {
        // Expanded through the same includes object as the fragment file, after it, because both
        // end up in one source.
        const auto material = read_shader(material_file, fragment_includes);
        if (!material) return fail();
        const std::size_t at = fs_text->find("//@material");
        if (at == std::string::npos) return fail();
        // 11 is the length of "//@material"; only the first marker is replaced.
        fs_text->replace(at, 11, *material);
    }
    const GLuint vs = compile(GL_VERTEX_SHADER, PRELUDE + defines + *vs_text, vertex_file);
    // The #line directive makes the driver count lines from the start of the assembled fragment
    // text, leaving out the prelude and defines. The label is the key, since the text may come
    // from two files.
    const GLuint fs = compile(GL_FRAGMENT_SHADER, PRELUDE + defines + "#line 1\n" + *fs_text, key);
    // Checked only after both stages were compiled, so one attempt logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return fail();
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetProgramInfoLog(program, sizeof info, nullptr, info);
        log::error("shader program " + key + " does not link: " + info);
        glDeleteProgram(program);
        return fail();
    }
    // Only linked programs enter this map. unordered_map keeps its elements in place when it
    // grows, so pointers already returned stay valid; GlCanvas::draw relies on this, holding the
    // canvas program while effects are built.
    Program& p = programs_[key];
    p.id = program;
    return &p;
}

Program* GlPrograms::material_program(const std::string& material, bool alpha_scissor, bool omni_lights) {
    // The name becomes part of a file path, so it is checked before use. The "refused:" entry in
    // failed_ limits the log to one line per name.
    if (!is_valid_shader_name(material)) {
        if (!failed_.count("refused:" + material)) {
            failed_["refused:" + material] = true;
            log::error("shader name refused: \"" + material + "\"");
        }
        return nullptr;
    }
    // Key and defines must vary together: "standard" with both options gives
    // "material:standard:scissor:omni", and each combination is a separate program.
    const std::string key = "material:" + material + (alpha_scissor ? ":scissor" : "") + (omni_lights ? ":omni" : "");
    const std::string defines = std::string(alpha_scissor ? "#define ALPHA_SCISSOR\n" : "") + (omni_lights ? "#define OMNI_LIGHTS\n" : "");
    return build(key, "scene.vert", "scene.frag", material + ".glsl", defines);
}

Program* GlPrograms::shadow_cutout_program(const std::string& material) {
    if (!is_valid_shader_name(material)) return nullptr;
    // Same files as the scissor variant of material_program but with SHADOW_PASS defined, so the
    // "shadow:" prefix keeps the two apart in the cache.
    return build("shadow:" + material + ":scissor", "scene.vert", "scene.frag", material + ".glsl",
                 "#define ALPHA_SCISSOR\n#define SHADOW_PASS\n");
}

// An empty material file makes build skip the splice, so these fixed programs need no marker in
// their fragment files.
Program* GlPrograms::depth_program() { return build("depth", "scene.vert", "depth.frag", "", ""); }
Program* GlPrograms::sky_program() { return build("sky", "sky.vert", "sky.frag", "", ""); }
Program* GlPrograms::canvas_program() { return build("canvas", "canvas.vert", "canvas.frag", "", ""); }
Program* GlPrograms::canvas_effect_program(const std::string& effect) {
    if (!is_valid_shader_name(effect)) return nullptr;
    // The prefix keeps an effect's key from matching a fixed one such as "canvas" or "sky".
    return build("canvas_effect:" + effect, "canvas.vert", effect + ".frag", "", "");
}

}  // namespace velkstra::gl
