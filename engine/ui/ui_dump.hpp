// UiDump: the visible control tree as JSON, for black-box tests of the built program.
//
// Format: {"controls": [control, ...]}, the top controls in tree order (those under the scene and
// under every visible drawing layer), where a control is
//   {"name": text, "class": the widget class ("Button", "Label", "TouchScroll", ...),
//    "text": what a label, button or text field shows (translated; "" for others),
//    "tooltip": text, "disabled": bool (a disabled button), "pressed": bool (a toggled button),
//    "rect": [x, y, w, h] its bounds in logical pixels (the UI root's units: window pixels over
//    its content scale), "children": [control, ...]}.
// Hidden controls, and everything under them or under a hidden layer, are left out.
#pragma once

#include <filesystem>

#include "engine/core/record.hpp"

namespace velkstra {

class Control;
class SceneTree;

namespace ui_dump {

Record tree_record(const SceneTree& tree);
Record control_record(const Control& control);
// Written whole through a temporary file renamed over `path`; false when it cannot be.
bool write(const SceneTree& tree, const std::filesystem::path& path);

}  // namespace ui_dump
}  // namespace velkstra
