// CanvasDrawList: the 2D drawing of one canvas layer as a list of commands, built by the UI
// (controls, custom drawing, text) and drawn by the render backend in order. Coordinates are
// pixels of the canvas, y down. Data only: nothing here touches GL.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/color.hpp"
#include "engine/math/rect2.hpp"
#include "engine/render/texture.hpp"

namespace velkstra {

struct CanvasVertex {
    Vector2 position;
    Vector2 uv;
    Color color;
};

// One batch of triangles (3 indices each), optionally textured. Every 2D shape is lowered to
// triangles when it is added, so the backend has a single path.
struct CanvasCommand {
    enum class Kind { Triangles, PushClip, PopClip };
    Kind kind = Kind::Triangles;
    std::vector<CanvasVertex> vertices;
    std::vector<std::uint32_t> indices;
    TextureRef texture;            // null: untextured
    bool texture_is_alpha = false;  // font atlas: use the texture's red channel as coverage
    Rect2 clip;                    // PushClip: intersected with the current clip
    // An effect command draws its quad with the canvas program of that name (a fragment shader
    // under assets/shaders, "<effect>.frag"); empty: the plain canvas program. Effects never merge.
    std::string effect;
    std::array<float, 4> effect_params{0, 0, 0, 0};
    Rect2 effect_rect;             // the quad's bounds in canvas pixels
    bool reads_backdrop = false;   // the effect samples what was drawn before it (u_backdrop)
};

class CanvasDrawList {
public:
    CanvasDrawList() { transform_stack_.emplace_back(); }
    void clear() { commands_.clear(); transform_stack_.assign(1, Transform2D()); }
    const std::vector<CanvasCommand>& commands() const { return commands_; }
    bool empty() const { return commands_.empty(); }

    // Transform applied to everything added after it (controls draw in their own frame).
    void push_transform(const Transform2D& t);
    void pop_transform();
    const Transform2D& transform() const { return transform_stack_.back(); }

    void push_clip(const Rect2& rect);  // rect in the current transform's frame (axis-aligned only)
    void pop_clip();

    void add_rect(const Rect2& rect, const Color& color);
    void add_rect_outline(const Rect2& rect, const Color& color, float width);
    void add_line(Vector2 a, Vector2 b, const Color& color, float width = 1.0f);
    void add_polyline(const std::vector<Vector2>& points, const Color& color, float width = 1.0f, bool closed = false);
    // Convex or simple concave polygon (ear clipping); one colour or one per point.
    void add_polygon(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                     const std::vector<Vector2>& uvs = {}, TextureRef texture = nullptr);
    void add_circle(Vector2 center, float radius, const Color& color, int segments = 32);
    void add_arc(Vector2 center, float radius, float start_angle, float end_angle, const Color& color, float width,
                 int segments = 32);
    // `source` in texture pixels; an empty source means the whole texture.
    void add_texture_rect(const TextureRef& texture, const Rect2& rect, const Color& modulate = Color(1, 1, 1),
                          Rect2 source = Rect2(), bool alpha_only = false);
    // A quad drawn by a canvas effect (see CanvasCommand); `texture` may be null. A backend
    // without the effect draws the quad as add_texture_rect would (or a plain rectangle).
    void add_effect_rect(const std::string& effect, const Rect2& rect, const std::array<float, 4>& params,
                         bool reads_backdrop, const TextureRef& texture = nullptr, const Color& modulate = Color(1, 1, 1),
                         Rect2 source = Rect2());
    // Raw triangles in the current transform's frame.
    void add_triangles(std::vector<CanvasVertex> vertices, std::vector<std::uint32_t> indices, TextureRef texture = nullptr,
                       bool alpha_only = false);

private:
    std::vector<CanvasCommand> commands_;
    std::vector<Transform2D> transform_stack_;
};

}  // namespace velkstra
