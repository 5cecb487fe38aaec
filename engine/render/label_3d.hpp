// Label3D: text in the 3D world (a "\n" starts a new line), drawn as a quad of `pixel_size`
// metres per text pixel, centred on the node, facing the camera when `billboard` is on.
//
// Text shaping belongs to the UI's font module; the renderer asks the label rasterizer set with
// `set_label_rasterizer` for an image of the label (text coverage with its outline) and caches it
// until the label's look changes. Without a rasterizer a label draws nothing.
#pragma once

#include <functional>
#include <string>

#include "engine/render/geometry_instance_3d.hpp"
#include "engine/render/image.hpp"

namespace velkstra {

class Label3D : public GeometryInstance3D {
public:
    explicit Label3D(std::string name = "Label3D") : GeometryInstance3D(std::move(name)) { cast_shadow = ShadowCasting::Off; }

    std::string text;
    // A font file under the assets (e.g. "fonts/BarlowCondensed-ExtraBold.ttf"); empty: the body face.
    std::string font;
    int font_size = 32;
    float pixel_size = 0.005f;
    int outline_size = 12;
    Color modulate{1, 1, 1, 1};
    Color outline_modulate{0, 0, 0, 1};
    BillboardMode billboard = BillboardMode::Disabled;
    bool no_depth_test = false;

    // Identifies what the rasterized image depends on (the renderer re-rasterizes on change).
    std::string look_key() const;
};

// Image of a label: white text coverage in alpha over the outline in `outline_modulate`, before
// `modulate` (the renderer multiplies that in). An empty image draws nothing.
using LabelRasterizer = std::function<Image(const Label3D&)>;
void set_label_rasterizer(LabelRasterizer rasterizer);
const LabelRasterizer& label_rasterizer();

}  // namespace velkstra
