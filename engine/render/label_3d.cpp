/*
 * Builds the key for a label's look and holds the one rasterizer shared by the whole program.
 */
#include "engine/render/label_3d.hpp"

namespace velkstra {
namespace {

LabelRasterizer& rasterizer_slot() {
    static LabelRasterizer slot;
    return slot;
}

}  // namespace

// The separators keep neighbouring numbers apart: sizes 3 and 21 differ from 32 and 1.
std::string Label3D::look_key() const {
    return text + '\x1f' + font + '\x1f' + std::to_string(font_size) + '\x1f' + std::to_string(outline_size) + '\x1f' +
           outline_modulate.to_hex(true);
}

void set_label_rasterizer(LabelRasterizer rasterizer) { rasterizer_slot() = std::move(rasterizer); }
const LabelRasterizer& label_rasterizer() { return rasterizer_slot(); }

}  // namespace velkstra
