/*
 * Renders the depth map used for the sun's shadows. draw_cached() splits the casters into still
 * and moving ones: the still ones live in a second depth map, redrawn when a key over them and the
 * light's view changes; that map is copied into the main one and the moving casters are drawn on
 * top. draw() does the GL work for both passes. It reads view_projection, and draw_cached() also
 * reads centre and reach, so these must describe the light beforehand.
 */
#include "engine/render/gl/gl_shadow_maps.hpp"

#include <algorithm>

namespace velkstra::gl {

void GlShadowMaps::init() { resize(size_); }

GlShadowMaps::~GlShadowMaps() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
}

// Zero names are created; existing ones get new storage and keep their ids. With comparison on, a
// lookup passes where the reference depth is at most the stored one, and GL ES needs that mode to
// filter this depth format linearly.
void GlShadowMaps::make_depth_target(int size, GLuint& texture, GLuint& framebuffer) {
    if (!texture) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!framebuffer) glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
}

void GlShadowMaps::resize(int size) {
    size_ = std::clamp(size, 256, 8192);
    make_depth_target(size_, texture_, framebuffer_);
    // The still casters' copy is made on first use, at this size.
    still_valid_ = false;
    // Zero lies outside the clamped range, so draw_cached() sees a mismatch and allocates again.
    still_size_ = 0;
}

// Solid surfaces need no material of their own for depth, so all but cut-outs share one plain
// material and more of them can be batched. Items are changed in place, which is why draw_cached()
// passes its own copies.
void GlShadowMaps::batch_for_depth(std::vector<DrawItem>& items, Drawer& drawer) {
    for (DrawItem& item : items)
        if (item.material->transparency != Transparency::AlphaScissor) item.material = drawer.plain_material();
    std::stable_sort(items.begin(), items.end(), same_order);
    for (DrawItem& item : items) item.shadow_only = false;
    drawer.batch_same_surfaces(items);
}

// Gathers plain triangles as world-space corners for draw_streamed() to send in one draw call.
// Instanced items, lines, cut-outs and items without arrays stay in the list for separate drawing.
// casts_shadow is not looked at, so callers filter first.
void GlShadowMaps::stream_casters(std::vector<DrawItem>& items) {
    streamed_.clear();
    std::vector<DrawItem> rest;
    for (const DrawItem& item : items) {
        const SurfaceArrays* a = item.arrays;
        if (item.instance_buffer || !a || item.surface->primitive != GL_TRIANGLES ||
            item.material->transparency == Transparency::AlphaScissor) {
            rest.push_back(item);
            continue;
        }
        const std::size_t n = a->vertices.size();
        // Leftover corners that make no full triangle are dropped: 8 unindexed vertices give 6
        // corners. A triangle with an index past the vertices is skipped whole.
        const std::size_t corners = a->indices.empty() ? n - n % 3 : a->indices.size() - a->indices.size() % 3;
        for (std::size_t k = 0; k < corners; k += 3) {
            std::size_t v[3];
            for (int c = 0; c < 3; ++c) v[c] = a->indices.empty() ? k + c : a->indices[k + c];
            if (v[0] >= n || v[1] >= n || v[2] >= n) continue;
            for (const std::size_t i : v) {
                const Vector3 p = item.model.xform(a->vertices[i]);
                streamed_.insert(streamed_.end(), {p.x, p.y, p.z});
            }
        }
    }
    items.swap(rest);
}

void GlShadowMaps::draw_streamed(Program& p, Drawer& drawer) {
    if (streamed_.empty()) return;
    if (!streamed_vao_) {
        glGenVertexArrays(1, &streamed_vao_);
        glGenBuffers(1, &streamed_buffer_);
        glBindVertexArray(streamed_vao_);
        glBindBuffer(GL_ARRAY_BUFFER, streamed_buffer_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    }
    glBindVertexArray(streamed_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, streamed_buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamed_.size() * sizeof(float)), streamed_.data(), GL_STREAM_DRAW);
    glUniformMatrix4fv(p.uniform("u_model"), 1, GL_FALSE, Mat4::from_transform(Transform3D()).data());
    // Only attribute 0 has an array here; the rest take constants: normal up, white, uv zero, an
    // identity instance transform in 4 to 6 and a white instance colour. Constants belong to the
    // context, not the vertex array, so they are set on each draw.
    glVertexAttrib3f(1, 0, 1, 0);
    glVertexAttrib4f(2, 1, 1, 1, 1);
    glVertexAttrib2f(3, 0, 0);
    glVertexAttrib4f(4, 1, 0, 0, 0);
    glVertexAttrib4f(5, 0, 1, 0, 0);
    glVertexAttrib4f(6, 0, 0, 1, 0);
    glVertexAttrib4f(7, 1, 1, 1, 1);
    const GLsizei count = static_cast<GLsizei>(streamed_.size() / 3);
    glDrawArrays(GL_TRIANGLES, 0, count);
    drawer.count_draw(static_cast<std::uint64_t>(count / 3));
}

bool GlShadowMaps::draw(std::vector<DrawItem>& items, GlPrograms& programs, Drawer& drawer, GLuint framebuffer, bool clear) {
    Program* p = programs.depth_program();
    if (!p) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer ? framebuffer : framebuffer_);
    glViewport(0, 0, size_, size_);
    // glClear obeys the depth mask, so depth writing has to be on before it.
    glDepthMask(GL_TRUE);
    if (clear) glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, more on steep slopes, to keep lit surfaces from
    // shadowing themselves. This is context state, so it is disabled at the end.
    glPolygonOffset(1.5f, 4.0f);
    glUseProgram(p->id);
    glUniformMatrix4fv(p->uniform("u_view_projection"), 1, GL_FALSE, view_projection.data());
    draw_streamed(*p, drawer);
    streamed_.clear();
    std::vector<const DrawItem*> cutouts;
    for (const DrawItem& item : items) {
        if (!item.casts_shadow || (item.instance_buffer && item.instance_count <= 0)) continue;
        if (item.material->transparency == Transparency::AlphaScissor) {
            cutouts.push_back(&item);
            continue;
        }
        drawer.issue(item, *p);
    }
    // Cut-out surfaces shadow only where they are drawn.
    Material* last_material = nullptr;
    GLuint bound = p->id;
    for (const DrawItem* item : cutouts) {
        Program* cp = programs.shadow_cutout_program(program_name(*item->material));
        if (!cp) cp = p;
        if (cp->id != bound) {
            glUseProgram(cp->id);
            bound = cp->id;
            glUniformMatrix4fv(cp->uniform("u_view_projection"), 1, GL_FALSE, view_projection.data());
            // Uniforms belong to a program, so after a switch the material has to be set again
            // even if it is the same one.
            last_material = nullptr;
        }
        if (cp != p && item->material != last_material) {
            drawer.set_material_uniforms(*cp, *item->material);
            last_material = item->material;
        }
        drawer.issue(*item, *cp);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return true;
}

bool GlShadowMaps::draw_cached(const std::vector<DrawItem>& opaque, GlPrograms& programs, Drawer& drawer) {
    std::vector<DrawItem> still, moving;
    std::uint64_t sum = 0, mix = 0;
    const auto hash_bytes = [](std::uint64_t h, const void* data, std::size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
        return h;
    };
    for (const DrawItem& item : opaque) {
        if (!item.casts_shadow || (item.instance_buffer && item.instance_count <= 0)) continue;
        // With reach 50 and radius 2, a caster 51 away stays and one 52 away is dropped. A
        // negative radius bypasses this test.
        if (item.radius >= 0.0f && item.centre.distance_to(centre) >= reach + item.radius) continue;
        if (item.moving) {
            moving.push_back(item);
            continue;
        }
        still.push_back(item);
        // Order-free: the same casters give the same key whatever the view gathered first.
        std::uint64_t h = 14695981039346656037ull;
        h = hash_bytes(h, &item.surface, sizeof(item.surface));
        h = hash_bytes(h, &item.material, sizeof(item.material));
        h = hash_bytes(h, &item.instance_buffer, sizeof(item.instance_buffer));
        h = hash_bytes(h, &item.instance_count, sizeof(item.instance_count));
        const Mat4 m = Mat4::from_transform(item.model);
        h = hash_bytes(h, m.data(), 16 * sizeof(float));
        // Sums and xors ignore order. Two identical casters cancel out in mix but still add 2h to
        // sum, and the caster count goes into the key below.
        sum += h;
        mix ^= h * 0x9E3779B97F4A7C15ull;
    }
    std::uint64_t key = hash_bytes(sum ^ (mix << 1), view_projection.data(), 16 * sizeof(float));
    key = hash_bytes(key, &size_, sizeof(size_));
    const std::size_t still_count = still.size();
    key = hash_bytes(key, &still_count, sizeof(still_count));
    if (still_size_ != size_) {
        make_depth_target(size_, still_texture_, still_framebuffer_);
        still_size_ = size_;
        still_valid_ = false;
    }
    if (!still_valid_ || key != still_key_) {
        // Batching changes the materials in the list, so the key is computed before it. The key is
        // stored only after a successful draw, so a failed one is tried again on the next call.
        batch_for_depth(still, drawer);
        if (!draw(still, programs, drawer, still_framebuffer_)) return false;
        still_key_ = key;
        still_valid_ = true;
    }
    // Depth blits need matching depth formats and GL_NEAREST; both maps come from
    // make_depth_target() at size_. The copy replaces the whole map, so the moving pass below must
    // not clear it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, still_framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    glBlitFramebuffer(0, 0, size_, size_, 0, 0, size_, size_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    // Has to follow the still pass: draw() draws whatever is in streamed_ and empties it, so
    // filling it earlier would put moving triangles into the cached map.
    stream_casters(moving);
    batch_for_depth(moving, drawer);
    return draw(moving, programs, drawer, framebuffer_, false);
}

}  // namespace velkstra::gl
