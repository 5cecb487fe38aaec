// The text of 3D labels (name tags over cars and trucks): the UI's fonts rasterize each label
// into an image the renderer puts on a quad. `attach_ui` installs it, so any program that shows
// a UI also shows its labels.
#pragma once

#include "engine/render/image.hpp"
#include "engine/render/label_3d.hpp"

namespace velkstra {

// White text coverage over an outline of `outline_size` pixels (its diameter) in the label's
// `outline_modulate`; empty when the text is empty or no font can be loaded.
Image rasterize_label(const Label3D& label);
void install_label_rasterizer();

}  // namespace velkstra
