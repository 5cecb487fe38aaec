/*
 * Turns meshes, images and per-node instance data into GL objects and hands out what is needed to
 * draw with them. A lookup for one of these creates its map entry on first request and uploads
 * again when the stored revision differs; render targets are compared by size and sample count
 * instead. texture() stamps entries with the frame number and time last given to frame_drawn(),
 * and sweep() reads those stamps. Construction, destruction and uploads need the GL context to be
 * current.
 */
#include "engine/render/gl/gl_resources.hpp"

#include <algorithm>

#include "engine/core/object.hpp"

namespace velkstra::gl {
namespace {

constexpr int FLOATS_PER_VERTEX = 12;  // position 3, normal 3, colour 4, uv 2

// Nearest filtering matters here: the default minifying filter expects mipmaps, and a texture
// without them would be incomplete and sample as black.
GLuint make_pixel_texture(const std::uint8_t rgba[4]) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

// Looks the object up by id, not through a stored pointer, so it can be asked about destroyed
// objects.
bool object_alive(std::uint64_t id) { return Object::from_id(ObjectId{id}) != nullptr; }

}  // namespace

GlResources::GlResources() {
    const std::uint8_t white[4] = {255, 255, 255, 255};
    const std::uint8_t clear[4] = {0, 0, 0, 0};
    white_ = make_pixel_texture(white);
    clear_ = make_pixel_texture(clear);
}

GlResources::~GlResources() {
    for (auto& [id, e] : meshes_) free_mesh(e);
    for (auto& [id, e] : textures_) glDeleteTextures(1, &e.id);
    for (auto& [id, e] : buffers_) glDeleteBuffers(1, &e.id);
    for (auto& [id, t] : targets_) free_target(t);
    glDeleteTextures(1, &white_);
    glDeleteTextures(1, &clear_);
}

// Clearing the list afterwards lets mesh() append the new surfaces from index 0 and keeps deleted
// names from being used again.
void GlResources::free_mesh(MeshEntry& e) {
    for (GpuSurface& s : e.surfaces) {
        glDeleteVertexArrays(1, &s.vao);
        glDeleteBuffers(1, &s.vertex_buffer);
        if (s.index_buffer) glDeleteBuffers(1, &s.index_buffer);
    }
    e.surfaces.clear();
}

// The returned list belongs to the map entry. Adding other meshes leaves the reference valid, but
// a later call for the same mesh with a new revision refills the list and sweep() may erase it, so
// pointers into it must not be kept across either.
const std::vector<GpuSurface>& GlResources::mesh(const Mesh& mesh) {
    MeshEntry& e = meshes_[mesh.instance_id().value];
    if (e.revision == mesh.revision()) return e.surfaces;
    free_mesh(e);
    e.revision = mesh.revision();
    std::vector<float> interleaved;
    for (int i = 0; i < mesh.surface_count(); ++i) {
        const SurfaceArrays& a = *mesh.surface_arrays(i);
        const std::size_t n = a.vertices.size();
        interleaved.assign(n * FLOATS_PER_VERTEX, 0.0f);
        for (std::size_t v = 0; v < n; ++v) {
            float* out = &interleaved[v * FLOATS_PER_VERTEX];
            const Vector3 p = a.vertices[v];
            // Missing attributes get defaults so that all surfaces share one layout: normal up,
            // colour white, uv zero. An array that is present must hold an entry for each vertex,
            // since it is indexed by v.
            const Vector3 nn = a.normals.empty() ? Vector3::up() : a.normals[v];
            const Color c = a.colors.empty() ? Color(1, 1, 1, 1) : a.colors[v];
            const Vector2 uv = a.uvs.empty() ? Vector2() : a.uvs[v];
            const float values[FLOATS_PER_VERTEX] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, c.r, c.g, c.b, c.a, uv.x, uv.y};
            std::copy(values, values + FLOATS_PER_VERTEX, out);
        }
        GpuSurface s;
        glGenVertexArrays(1, &s.vao);
        glBindVertexArray(s.vao);
        glGenBuffers(1, &s.vertex_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, s.vertex_buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(), GL_STATIC_DRAW);
        const GLsizei stride = FLOATS_PER_VERTEX * sizeof(float);
        const int sizes[4] = {3, 3, 4, 2};
        // Offsets are counted in floats and turned into bytes: 0, 3, 6 and 10 floats give 0, 12,
        // 24 and 40, within a stride of 12 * 4 = 48 bytes. Attribute numbers 0 to 3 must match the
        // shaders' inputs.
        std::size_t offset = 0;
        for (GLuint attr = 0; attr < 4; ++attr) {
            glEnableVertexAttribArray(attr);
            glVertexAttribPointer(attr, sizes[attr], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset * sizeof(float)));
            offset += static_cast<std::size_t>(sizes[attr]);
        }
        if (!a.indices.empty()) {
            glGenBuffers(1, &s.index_buffer);
            // The element buffer binding is stored in the vertex array, so this has to happen
            // while s.vao is bound; drawing then needs the vertex array alone.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.index_buffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(a.indices.size() * sizeof(std::uint32_t)), a.indices.data(), GL_STATIC_DRAW);
            s.indexed = true;
        }
        s.count = static_cast<GLsizei>(a.element_count());
        s.primitive = mesh.surface_get_primitive_type(i) == PrimitiveType::Lines ? GL_LINES : GL_TRIANGLES;
        glBindVertexArray(0);
        e.surfaces.push_back(s);
    }
    return e.surfaces;
}

GLuint GlResources::texture(const Texture2D* texture) {
    if (!texture) return white_;
    if (texture->render_target_id) {
        // find_target() does not create anything: a target that has not been made yet samples as
        // transparent black.
        const RenderTarget* t = find_target(texture->render_target_id);
        return t ? t->color : clear_;
    }
    const Image& image = texture->image();
    if (image.empty()) return white_;
    TextureEntry& e = textures_[texture->instance_id().value];
    // Stamped before the revision check, so a texture that needs no upload still counts as used
    // and sweep() leaves it alone.
    e.used_frame = frame_;
    e.used_usec = now_usec_;
    if (e.id && e.revision == texture->revision()) return e.id;
    if (!e.id) glGenTextures(1, &e.id);
    e.revision = texture->revision();
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels().data());
    const bool mipmaps = texture->filter == Texture2D::Filter::LinearMipmap;
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    const GLint min = texture->filter == Texture2D::Filter::Nearest ? GL_NEAREST : (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    const GLint mag = texture->filter == Texture2D::Filter::Nearest ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = texture->repeat == Texture2D::Repeat::Clamp ? GL_CLAMP_TO_EDGE
                       : texture->repeat == Texture2D::Repeat::Mirror ? GL_MIRRORED_REPEAT
                                                                       : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return e.id;
}

// Leaves the buffer bound to GL_ARRAY_BUFFER whether or not it was refilled. The scratch_ list is
// shared by all owners to reuse its memory, so fill must not call instance_buffer() itself.
GLuint GlResources::instance_buffer(std::uint64_t owner, std::uint64_t revision,
                                    const std::function<void(std::vector<InstanceData>&)>& fill) {
    BufferEntry& e = buffers_[owner];
    if (!e.id) glGenBuffers(1, &e.id);
    glBindBuffer(GL_ARRAY_BUFFER, e.id);
    if (e.revision != revision || revision == 0) {
        scratch_.clear();
        fill(scratch_);
        const std::vector<InstanceData>& data = scratch_;
        const std::size_t bytes = data.size() * sizeof(InstanceData);
        // An instance is 64 bytes. After 100 instances (6400 bytes), 80 overwrite the first 5120
        // bytes in place, while 120 (7680 bytes) allocate again and raise the capacity. Old bytes
        // can remain past the new data, so draws must use the current instance count.
        if (bytes > e.capacity) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data.data(), GL_DYNAMIC_DRAW);
            e.capacity = bytes;
        } else if (bytes > 0) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data.data());
        }
        e.revision = revision;
    }
    return e.id;
}

RenderTarget& GlResources::target(std::uint64_t id, int width, int height, int samples) {
    RenderTarget& t = targets_[id];
    width = std::max(1, width);
    height = std::max(1, height);
    if (samples > 0) {
        if (max_samples_ == 0) glGetIntegerv(GL_MAX_SAMPLES, &max_samples_);
        samples = std::min(samples, std::max(max_samples_, 0));
    }
    samples = std::max(0, samples);
    // Compared after clamping: asking for 16 samples where the limit is 4 stores 4 and matches on
    // the next call, instead of rebuilding each time. A match binds nothing, while a rebuild
    // leaves a framebuffer bound, so callers must bind the one they want.
    if (t.framebuffer && t.width == width && t.height == height && t.samples == samples) return t;
    // Freed before the new size is written, because free_target() resets the whole struct.
    free_target(t);
    t.width = width;
    t.height = height;
    t.samples = samples;
    glGenFramebuffers(1, &t.framebuffer);
    glGenTextures(1, &t.color);
    glGenRenderbuffers(1, &t.depth);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    if (samples > 0) {
        glGenFramebuffers(1, &t.msaa_framebuffer);
        glGenRenderbuffers(1, &t.msaa_color);
        glGenRenderbuffers(1, &t.msaa_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, t.msaa_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msaa_color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.msaa_depth);
    }
    return t;
}

// Copies colour only, so the single-sampled depth buffer receives nothing from a multisampled
// drawing. GL ES requires equal rectangles and matching colour formats to resolve, which target()
// provides by using one size and RGBA8 for both.
void GlResources::resolve(const RenderTarget& t) {
    if (t.samples <= 0) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.msaa_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.framebuffer);
    glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
}

void GlResources::free_target(RenderTarget& t) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    if (t.msaa_framebuffer) glDeleteFramebuffers(1, &t.msaa_framebuffer);
    if (t.msaa_color) glDeleteRenderbuffers(1, &t.msaa_color);
    if (t.msaa_depth) glDeleteRenderbuffers(1, &t.msaa_depth);
    // Zeroed names make a second call do nothing and tell target() that it has to build.
    t = RenderTarget{};
}

const RenderTarget* GlResources::find_target(std::uint64_t id) const {
    const auto it = targets_.find(id);
    return it == targets_.end() ? nullptr : &it->second;
}

std::size_t GlResources::sweep() {
    // Nothing is added during the sweep, so the difference in entries is the number freed; a mesh
    // counts once however many surfaces it has.
    const std::size_t before = meshes_.size() + textures_.size() + buffers_.size() + targets_.size();
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (object_alive(it->first)) {
            ++it;
        } else {
            free_mesh(it->second);
            it = meshes_.erase(it);
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        const TextureEntry& e = it->second;
        // Both limits have to pass. At 60 frames a second, 120 frames take 2 s, so the 4 s decide;
        // at 10 frames a second they take 12 s, so the frame count decides.
        const bool unused = frame_ - e.used_frame >= UNUSED_TEXTURE_FRAMES && now_usec_ - e.used_usec >= UNUSED_TEXTURE_USEC;
        if (!unused && object_alive(it->first)) {
            ++it;
        } else {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        }
    }
    // Instance buffers, like meshes, have no idle limit: they stay as long as their owner exists.
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (object_alive(it->first)) {
            ++it;
        } else {
            glDeleteBuffers(1, &it->second.id);
            it = buffers_.erase(it);
        }
    }
    // The main frame's target has id 0 and is never swept.
    for (auto it = targets_.begin(); it != targets_.end();) {
        if (it->first == 0 || object_alive(it->first)) {
            ++it;
        } else {
            free_target(it->second);
            it = targets_.erase(it);
        }
    }
    return before - (meshes_.size() + textures_.size() + buffers_.size() + targets_.size());
}

}  // namespace velkstra::gl
