/*
 * Draws a vehicle's picture plainly or through the grey-out effect. The flag should change through
 * set_greyed, which asks for the redraw; writing the field alone does not.
 */
#include "game/garage/vehicle_art.hpp"

#include "engine/render/canvas.hpp"

namespace velkstra::game {

VehicleArt::VehicleArt(std::string name) : TextureRect(std::move(name)) {
    mouse_filter = MouseFilter::Ignore;
    ignore_texture_size = true;
    stretch_mode = Stretch::KeepAspectCentered;
}

void VehicleArt::set_greyed(bool value) {
    if (greyed == value) return;
    greyed = value;
    queue_redraw();
}

void VehicleArt::draw() {
    if (!greyed || !texture) return TextureRect::draw();
    CanvasDrawList* list = draw_list();
    // Both are filled by draw_geometry; a dest without area leaves nothing to draw.
    Rect2 dest, source;
    draw_geometry(dest, source);
    if (!list || !dest.has_area()) return;
    list->add_effect_rect(GRAY, dest, {1.0f, 0.6f, 0.0f, 0.0f}, false, texture, draw_modulate(), source);
}

}  // namespace velkstra::game
