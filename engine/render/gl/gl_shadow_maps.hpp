// GlShadowMaps: the sun's shadow map of the GL backend's scene pass. The casters' depth from the
// sun goes into one square depth texture. The main view also keeps its still casters in a depth
// map of their own, drawn again only when the light's frame or the set of still casters changes
// and copied in each frame before the moving casters are drawn over it; moving casters with a
// CPU copy of their surface are moved on the CPU and drawn in one call.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "engine/math/vector3.hpp"
#include "engine/render/gl/gl_draw_item.hpp"
#include "engine/render/gl/gl_programs.hpp"
#include "engine/render/projection.hpp"

namespace velkstra::gl {

class GlShadowMaps {
public:
    // What the maps borrow from the scene pass that owns them.
    class Drawer {
    public:
        // One item with `program` bound, counted in the frame's draws.
        virtual void issue(const DrawItem& item, Program& program) = 0;
        virtual void set_material_uniforms(Program& program, const Material& material) = 0;
        // Runs of one surface and material merged into instanced draws.
        virtual void batch_same_surfaces(std::vector<DrawItem>& items) = 0;
        // What casters without a cut-out are drawn with, so they batch by surface alone.
        virtual Material* plain_material() = 0;
        // A draw the maps issued themselves, counted in the frame's draws.
        virtual void count_draw(std::uint64_t triangles) = 0;

    protected:
        ~Drawer() = default;
    };

    GlShadowMaps() = default;
    GlShadowMaps(const GlShadowMaps&) = delete;
    GlShadowMaps& operator=(const GlShadowMaps&) = delete;
    // Both with the context current.
    void init();
    ~GlShadowMaps();

    // Side of the square map in texels (clamped); the still casters' copy follows on first use.
    void resize(int size);
    int size() const { return size_; }
    GLuint texture() const { return texture_; }

    // The casters' depth from the sun into `framebuffer` (the shadow map unless told otherwise),
    // cleared first unless `clear` is false (drawing over a copied still map). False when the
    // depth program does not build: the view then draws without shadows.
    bool draw(std::vector<DrawItem>& items, GlPrograms& programs, Drawer& drawer, GLuint framebuffer = 0, bool clear = true);
    // The main view's shadow map: the still casters' map (redrawn only when its key changes)
    // copied in, then the moving casters drawn over it. False as draw() is.
    bool draw_cached(const std::vector<DrawItem>& opaque, GlPrograms& programs, Drawer& drawer);

    // The light's frame for this view, set with the lighting: what the map sees and the sphere
    // whose casters can reach the covered square.
    Mat4 view_projection;
    Vector3 centre;
    float reach = 0.0f;

private:
    static void make_depth_target(int size, GLuint& texture, GLuint& framebuffer);
    // For a depth pass only the surface and its pose matter (cut-outs aside, which need their
    // material's texture): casters sharing a surface are drawn as one instanced call whatever
    // their materials, e.g. the same wheel on every car of a model.
    void batch_for_depth(std::vector<DrawItem>& items, Drawer& drawer);
    // Takes out of `items` the plain casters whose triangles can be streamed (not instanced, no
    // cut-out, a CPU copy of their surface) and fills `streamed_` with their world positions.
    void stream_casters(std::vector<DrawItem>& items);
    void draw_streamed(Program& p, Drawer& drawer);

    int size_ = 2048;
    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
    GLuint still_framebuffer_ = 0;
    GLuint still_texture_ = 0;
    int still_size_ = 0;
    bool still_valid_ = false;
    std::uint64_t still_key_ = 0;
    GLuint streamed_vao_ = 0, streamed_buffer_ = 0;
    std::vector<float> streamed_;
};

}  // namespace velkstra::gl
