// GPU copies of the scene's shared resources, keyed by the resource's ObjectId and re-uploaded
// when its revision grows: mesh surfaces (one interleaved buffer + VAO each), textures, per-node
// instance buffers, and render targets (the main frame and each SubViewport's). Entries whose
// object is gone are swept regularly.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/render/mesh.hpp"
#include "engine/render/texture.hpp"

namespace velkstra::gl {

struct GpuSurface {
    GLuint vao = 0;
    GLuint vertex_buffer = 0;
    GLuint index_buffer = 0;
    GLsizei count = 0;
    bool indexed = false;
    GLenum primitive = GL_TRIANGLES;
};

struct RenderTarget {
    int width = 0;
    int height = 0;
    int samples = 0;
    GLuint framebuffer = 0;
    GLuint color = 0;  // texture
    GLuint depth = 0;  // renderbuffer
    // With samples: drawing goes to these, then resolves into `color`.
    GLuint msaa_framebuffer = 0;
    GLuint msaa_color = 0;
    GLuint msaa_depth = 0;
    GLuint draw_framebuffer() const { return samples > 0 ? msaa_framebuffer : framebuffer; }
};

// Per-instance data as scene.vert reads it: three rows of the transform, then the colour.
struct InstanceData {
    float rows[12];
    float color[4];
};

class GlResources {
public:
    GlResources();
    ~GlResources();

    // The surfaces of `mesh` on the GPU (uploaded or refreshed as needed).
    const std::vector<GpuSurface>& mesh(const Mesh& mesh);
    // The GL texture to bind for `texture`; a render target's colour for SubViewport textures,
    // a white texture for null.
    GLuint texture(const Texture2D* texture);
    GLuint white_texture() const { return white_; }
    // A buffer of per-instance data for `owner`, re-filled through `fill` when `revision`
    // differs from the last fill (revision 0: every time).
    GLuint instance_buffer(std::uint64_t owner, std::uint64_t revision, const std::function<void(std::vector<InstanceData>&)>& fill);

    // Created or resized on demand; colour RGBA8 texture + 24-bit depth, drawn through a
    // multisampled framebuffer when `samples` > 0 (see resolve).
    RenderTarget& target(std::uint64_t id, int width, int height, int samples = 0);
    // Copies the multisampled drawing into the target's texture (nothing without samples).
    static void resolve(const RenderTarget& target);
    const RenderTarget* find_target(std::uint64_t id) const;

    // Frees the GPU copies of resources that no longer exist, and those of textures no drawn
    // frame used for a while (a cache of pictures keeps them alive; drawn again, they are
    // uploaded again); how many it freed.
    std::size_t sweep();
    // Counts drawn frames and their time, for the textures' last use.
    void frame_drawn(std::uint64_t now_usec) {
        ++frame_;
        now_usec_ = now_usec;
    }
    // A texture no frame used for this many drawn frames and this long lets go of its GPU copy.
    static constexpr std::uint64_t UNUSED_TEXTURE_FRAMES = 120;
    static constexpr std::uint64_t UNUSED_TEXTURE_USEC = 4'000'000;

    std::size_t mesh_count() const { return meshes_.size(); }
    std::size_t texture_count() const { return textures_.size(); }

private:
    struct MeshEntry {
        std::uint64_t revision = 0;
        std::vector<GpuSurface> surfaces;
    };
    struct TextureEntry {
        std::uint64_t revision = 0;
        GLuint id = 0;
        std::uint64_t used_frame = 0;
        std::uint64_t used_usec = 0;
    };
    struct BufferEntry {
        std::uint64_t revision = 0;
        GLuint id = 0;
        std::size_t capacity = 0;
    };
    void free_mesh(MeshEntry& e);
    static void free_target(RenderTarget& t);
    int max_samples_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t now_usec_ = 0;

    std::unordered_map<std::uint64_t, MeshEntry> meshes_;
    std::unordered_map<std::uint64_t, TextureEntry> textures_;
    std::unordered_map<std::uint64_t, BufferEntry> buffers_;
    std::unordered_map<std::uint64_t, RenderTarget> targets_;
    std::vector<InstanceData> scratch_;
    GLuint white_ = 0;
    GLuint clear_ = 0;
};

}  // namespace velkstra::gl
