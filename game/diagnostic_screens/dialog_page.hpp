// dialog_page: the full-screen page the diagnostic dialogs are drawn on, so they stay alike and
// change together: a layer at 120 that runs while the game is paused, a coloured background, 24 px
// margins around a vertical-only touch scroll holding one column (12 px apart) that the dialog
// fills; and the dialog's 48 px tall buttons.
//
// Invariant: the column belongs to the returned layer, which is not yet in any tree; the caller
// fills the column and then adds the layer.
#pragma once

#include <memory>
#include <string>

#include "engine/math/color.hpp"

namespace velkstra {
class Button;
class CanvasLayer;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game::dialog_page {

struct Page {
    std::unique_ptr<CanvasLayer> layer;
    VBoxContainer* column = nullptr;
};

Page make(const char* layer_name, Color background);

std::unique_ptr<Button> button(const char* name, const std::string& text, bool accent = false);

}  // namespace velkstra::game::dialog_page
