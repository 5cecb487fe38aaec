// DrawItem: one surface the GL backend's scene pass draws (or casts a shadow with), as gathered
// from the scene, and the order that lets items of one material and surface batch.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "engine/math/transform3d.hpp"
#include "engine/math/vector3.hpp"
#include "engine/render/gl/gl_resources.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace velkstra::gl {

struct DrawItem {
    const GpuSurface* surface = nullptr;
    Transform3D model;
    Material* material = nullptr;
    GLuint instance_buffer = 0;
    int instance_count = 0;  // 0: a plain draw
    float depth = 0.0f;
    bool casts_shadow = true;
    bool shadow_only = false;  // outside the view but able to cast a shadow into it
    bool moving = true;        // its pose (or instances) changed since the last frame
    const SurfaceArrays* arrays = nullptr;  // the surface's CPU copy, when the mesh keeps one
    Vector3 centre;            // bounding sphere in world space; radius < 0: unbounded
    float radius = -1.0f;
    std::uint64_t program_key = 0;
};

// Items of one material and surface side by side (so they batch), in an order that is the same on
// every run: by creation, never by address, or coplanar faces would trade places from run to run.
inline bool same_order(const DrawItem& a, const DrawItem& b) {
    const std::uint64_t ma = a.material ? a.material->instance_id().value : 0, mb = b.material ? b.material->instance_id().value : 0;
    if (ma != mb) return ma < mb;
    const GLuint sa = a.surface ? a.surface->vao : 0, sb = b.surface ? b.surface->vao : 0;
    return sa < sb;
}

// The program family a material draws with: its shader's name, or the standard one.
inline std::string program_name(const Material& m) {
    if (const auto* s = dynamic_cast<const ShaderMaterial*>(&m)) return s->shader;
    return "standard";
}

}  // namespace velkstra::gl
