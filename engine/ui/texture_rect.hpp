// TextureRect: shows a texture in its rectangle. Stretch modes: Scale (fill, distorting), Tile,
// Keep (natural size at the top-left), KeepCentered, KeepAspect (fit inside, at the top-left),
// KeepAspectCentered (fit inside, centred), KeepAspectCovered (cover, cropped, centred).
// `ignore_texture_size` drops the texture's size from the minimum size (a logo that scales).
// `material` holds a canvas shader material for the renderer; the draw list has no material
// slot yet, so it is kept here and not drawn (see the renderer).
#pragma once

#include <memory>

#include "engine/core/object.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {

class TextureRect : public Control {
public:
    enum class Stretch { Scale, Tile, Keep, KeepCentered, KeepAspect, KeepAspectCentered, KeepAspectCovered };
    explicit TextureRect(std::string name = "TextureRect") : Control(std::move(name)) { mouse_filter = MouseFilter::Pass; }

    TextureRef texture;
    Stretch stretch_mode = Stretch::Scale;
    bool ignore_texture_size = false;
    bool flip_h = false;
    bool flip_v = false;
    Rect2 region;  // part of the texture in pixels; empty: all of it
    std::shared_ptr<Object> material;

    void set_texture(TextureRef t) { texture = std::move(t); update_minimum_size(); }
    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override;
    std::uint64_t look_inputs() const override {
        return (MinimumInputs() << static_cast<const void*>(texture.get()) << stretch_mode << flip_h << flip_v << static_cast<const void*>(material.get())).value();
    }
    // Where the texture lands and which part of it is shown (in texture pixels).
    void draw_geometry(Rect2& dest, Rect2& source) const;

protected:
    void draw() override;
};

}  // namespace velkstra
