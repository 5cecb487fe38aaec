/*
 * Replays recorded 2D commands as indexed triangles into a render target, one draw call per
 * non-empty command and in recorded order, so later commands cover earlier ones. init must run
 * before draw, since it creates the vertex array and the two buffers that draw refills for each
 * command. The canvas program is the resting state of the loop: an effect replaces it for a single
 * command and it is put back right after. The backdrop texture is created by the first effect that
 * needs it and kept for later ones.
 */
#include "engine/render/gl/gl_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace velkstra::gl {

void GlCanvas::init() {
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vertices_);
    glGenBuffers(1, &indices_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    // The vertex array records this element buffer binding and the attribute layout below, so draw
    // gets both back by binding vao_. The GL_ARRAY_BUFFER binding is not recorded, which is why
    // draw binds vertices_ again for its uploads.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    const GLsizei stride = sizeof(CanvasVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(CanvasVertex, color)));
    glBindVertexArray(0);
}

GlCanvas::~GlCanvas() {
    // The zero checks skip GL calls for objects that were never created: the backdrop exists only
    // once an effect has read it, the rest only after init.
    if (backdrop_) glDeleteTextures(1, &backdrop_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vertices_) glDeleteBuffers(1, &vertices_);
    if (indices_) glDeleteBuffers(1, &indices_);
}

// Switches to an effect's program with its uniforms; the backdrop copy is taken first when the
// effect reads it (texture unit 1).
void GlCanvas::begin_effect(Program& effect, const CanvasCommand& c, const RenderTarget& target) {
    glUseProgram(effect.id);
    glUniform2f(effect.uniform("u_screen_size"), static_cast<float>(target.width), static_cast<float>(target.height));
    glUniform1i(effect.uniform("u_texture"), 0);
    glUniform1i(effect.uniform("u_has_texture"), c.texture ? 1 : 0);
    glUniform4f(effect.uniform("u_params"), c.effect_params[0], c.effect_params[1], c.effect_params[2], c.effect_params[3]);
    glUniform4f(effect.uniform("u_rect"), c.effect_rect.position.x, c.effect_rect.position.y, c.effect_rect.size.x,
                c.effect_rect.size.y);
    if (c.reads_backdrop) {
        if (!backdrop_) glGenTextures(1, &backdrop_);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, backdrop_);
        // Storage is allocated again only when the target's size changes; otherwise the copy below
        // overwrites the old pixels in place.
        if (backdrop_width_ != target.width || backdrop_height_ != target.height) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target.width, target.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            backdrop_width_ = target.width;
            backdrop_height_ = target.height;
        }
        // Copies from the framebuffer draw has bound, so the effect sees what this pass has drawn
        // so far, earlier commands included. Sampling the target itself while drawing into it
        // would be an undefined feedback loop.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, target.width, target.height);
        glUniform1i(effect.uniform("u_backdrop"), 1);
    }
    // Back to unit 0, because draw binds the command's own texture next and would otherwise
    // replace the backdrop on unit 1.
    glActiveTexture(GL_TEXTURE0);
}

GlCanvas::Drawn GlCanvas::draw(GlPrograms& programs, GlResources& resources, const std::vector<const CanvasDrawList*>& lists,
                               const RenderTarget& target) {
    Drawn drawn;
    // Both early returns come before any GL state is touched.
    if (lists.empty()) return drawn;
    Program* p = programs.canvas_program();
    if (!p) return drawn;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Colour uses straight alpha, while alpha accumulates as coverage: 0.5 drawn over 0.5 gives
    // 0.5 + 0.5 × 0.5 = 0.75. Using the colour factors for alpha too would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(p->id);
    glUniform2f(p->uniform("u_screen_size"), static_cast<float>(target.width), static_cast<float>(target.height));
    glUniform1i(p->uniform("u_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    const Rect2 full(0, 0, static_cast<float>(target.width), static_cast<float>(target.height));
    for (const CanvasDrawList* list : lists) {
        // The bottom entry is the whole target and stays for the entire list, so back() is valid
        // even after surplus pops. A clip left open at the end of one list does not reach the
        // next.
        std::vector<Rect2> clips{full};
        glDisable(GL_SCISSOR_TEST);
        for (const CanvasCommand& c : list->commands()) {
            if (c.kind == CanvasCommand::Kind::PushClip || c.kind == CanvasCommand::Kind::PopClip) {
                // Each push is cut to the clip around it, so a nested clip can only shrink the
                // visible area.
                if (c.kind == CanvasCommand::Kind::PushClip) clips.push_back(clips.back().intersection(c.clip));
                else if (clips.size() > 1) clips.pop_back();
                const Rect2& r = clips.back();
                if (clips.size() == 1) {
                    glDisable(GL_SCISSOR_TEST);
                } else {
                    glEnable(GL_SCISSOR_TEST);
                    // glScissor rejects a negative size, so it is raised to zero, which lets
                    // nothing through.
                    glScissor(static_cast<GLint>(std::floor(r.position.x)), static_cast<GLint>(std::floor(r.position.y)),
                              static_cast<GLsizei>(std::max(0.0f, std::ceil(r.size.x))), static_cast<GLsizei>(std::max(0.0f, std::ceil(r.size.y))));
                }
                continue;
            }
            if (c.vertices.empty() || c.indices.empty()) continue;
            // An effect whose program is unavailable leaves this null, and the command is drawn
            // with the plain canvas program instead.
            Program* effect = c.effect.empty() ? nullptr : programs.canvas_effect_program(c.effect);
            if (effect) begin_effect(*effect, c, target);
            glBindTexture(GL_TEXTURE_2D, resources.texture(c.texture.get()));
            // glUniform writes to the program in use, so the location has to come from that same
            // program.
            glUniform1i((effect ? effect : p)->uniform("u_alpha_only"), c.texture_is_alpha ? 1 : 0);
            // Respecifying the whole store lets the driver hand out fresh memory instead of
            // waiting for the previous draw to finish with the old contents.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.vertices.size() * sizeof(CanvasVertex)), c.vertices.data(), GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.indices.size() * sizeof(std::uint32_t)), c.indices.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indices.size()), GL_UNSIGNED_INT, nullptr);
            ++drawn.draw_calls;
            drawn.triangles += c.indices.size() / 3;
            if (effect) {
                glUseProgram(p->id);
                glUniform2f(p->uniform("u_screen_size"), static_cast<float>(target.width), static_cast<float>(target.height));
                glUniform1i(p->uniform("u_texture"), 0);
                glActiveTexture(GL_TEXTURE0);
            }
        }
    }
    glDisable(GL_SCISSOR_TEST);
    // The depth mask has to be on again before a later depth clear, as glClear obeys it. Depth
    // testing and face culling remain off on return.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return drawn;
}

}  // namespace velkstra::gl
