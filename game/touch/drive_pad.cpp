/*
 * Draws one driving pad and runs its press animation. process hands the frame time to animate,
 * which moves depression towards the state of pressed; draw turns depression into the pedal's
 * shift, squeeze and tint, or the arrow's size and opacity. The pedal picture is picked at the
 * first draw and then kept, so kind must be settled by then.
 */
#include "game/touch/drive_pad.hpp"

#include <algorithm>

#include "engine/core/files.hpp"
#include "game/touch/pedal_art.hpp"

namespace velkstra::game {

DrivePad::DrivePad(std::string kind_) : Control("DrivePad"), kind(std::move(kind_)) {
    // Pads never take input: the scene decides what a finger holds.
    mouse_filter = MouseFilter::Ignore;
}

Rect2 DrivePad::crop() const {
    if (kind == "gas") return Rect2({222, 88}, {861, 1099});
    return Rect2({134, 245}, {1043, 886});
}

Rect2 DrivePad::pedal_rect() const {
    const Rect2 c = crop();
    const Vector2 pad = size();
    // Fits the crop with a 2 px gap, keeping its proportions. For gas on a 200 × 200 pad the
    // height is limited to 196 and the width becomes about 153.6.
    const float h = std::min(pad.y - 4.0f, (pad.x - 4.0f) * c.size.y / c.size.x);
    const float w = h * c.size.x / c.size.y;
    Rect2 r({(pad.x - w) / 2.0f, pad.y - 2.0f - h}, {w, h});
    const float d = static_cast<float>(depression);
    // Fully pressed, the pedal narrows evenly from both sides; its top drops by 7.5 % of the
    // height and its foot rises by 2 %.
    r.position += Vector2{0.035f * w, 0.075f * h} * d;
    r.size -= Vector2{0.07f * w, 0.095f * h} * d;
    return r;
}

std::vector<Vector2> DrivePad::arrow_points() const {
    static const Vector2 shape[] = {{0.18f, 0.5f}, {0.51f, 0.17f}, {0.51f, 0.37f}, {0.83f, 0.37f},
                                    {0.83f, 0.63f}, {0.51f, 0.63f}, {0.51f, 0.83f}};
    const Vector2 pad = size();
    const Vector2 centre = pad * 0.5f;
    const float s = 1.0f - 0.06f * static_cast<float>(depression);
    std::vector<Vector2> points;
    for (Vector2 p : shape) {
        if (kind == "right") p.x = 1.0f - p.x;
        const Vector2 at{p.x * pad.x, p.y * pad.y};
        points.push_back(centre + (at - centre) * s);
    }
    return points;
}

void DrivePad::animate(double delta) {
    const double target = pressed ? 1.0 : 0.0;
    // Full travel takes 1/14 s, about 0.07 s. A negative delta counts as zero, and the min and max
    // below stop at the target.
    const double step = 14.0 * std::max(0.0, delta);
    if (depression < target) depression = std::min(target, depression + step);
    else depression = std::max(target, depression - step);
}

void DrivePad::draw() {
    const float d = static_cast<float>(depression);
    if (is_pedal()) {
        if (!art_loaded_) {
            // Set before loading, so a failed load is not repeated at every draw.
            art_loaded_ = true;
            const char* file = kind == "gas" ? "controls/art/pedal_accelerator.png" : "controls/art/pedal_brake_reverse.png";
            art_ = Texture2D::load(files::asset_path(file));
            art_source_ = crop();
            if (!art_) {
                // Without the authored art the painted pedal, which is the crop alone, stands in.
                art_ = pedal_art::texture(kind, crop().size);
                if (art_) art_source_ = Rect2({0, 0}, {float(art_->width()), float(art_->height())});
            }
        }
        const Color tint = Color(1, 1, 1).lerp(Color(0.78f, 0.8f, 0.84f), d);
        if (art_) draw_texture_rect(art_, pedal_rect(), tint, art_source_);
        return;
    }
    draw_colored_polygon(arrow_points(), Color(1, 1, 1, 0.62f + (0.96f - 0.62f) * d));
}

}  // namespace velkstra::game
