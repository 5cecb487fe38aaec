// GlCanvas: the 2D pass of the GL backend. Draws canvas draw lists over a target with no depth
// and alpha blending that keeps the target's alpha meaningful; clip pushes become scissors, and
// an effect that reads what is under it gets a copy of the target's colour first.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "engine/render/canvas.hpp"
#include "engine/render/gl/gl_programs.hpp"
#include "engine/render/gl/gl_resources.hpp"

namespace velkstra::gl {

class GlCanvas {
public:
    GlCanvas() = default;
    GlCanvas(const GlCanvas&) = delete;
    GlCanvas& operator=(const GlCanvas&) = delete;
    // Both with the context current.
    void init();
    ~GlCanvas();

    struct Drawn {
        int draw_calls = 0;
        std::uint64_t triangles = 0;
    };
    // The lists in order, each starting unclipped.
    Drawn draw(GlPrograms& programs, GlResources& resources, const std::vector<const CanvasDrawList*>& lists,
               const RenderTarget& target);

private:
    void begin_effect(Program& effect, const CanvasCommand& c, const RenderTarget& target);

    GLuint vao_ = 0, vertices_ = 0, indices_ = 0;
    GLuint backdrop_ = 0;
    int backdrop_width_ = 0, backdrop_height_ = 0;
};

}  // namespace velkstra::gl
