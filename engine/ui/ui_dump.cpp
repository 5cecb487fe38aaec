/*
 * Walks the node tree and builds a nested JSON record of the controls on show. add_children and
 * control_record call each other: the first lists the controls below a node, the second describes
 * one control and has the first fill in its children. Layers and plain nodes add no level of their
 * own, and write turns the finished record into a file.
 */
#include "engine/ui/ui_dump.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/base_button.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"

namespace velkstra::ui_dump {

namespace {

// The class name without its namespaces ("velkstra::game::PausePanel" gives "PausePanel").
std::string class_name(const Control& control) {
    // typeid on a reference to a polymorphic object gives its actual class, not Control.
    const char* mangled = typeid(control).name();
    int status = 0;
    // The demangled name is allocated with malloc and must be freed here. On failure the mangled
    // name is used, and free accepts the null pointer.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    const std::size_t cut = name.rfind("::");
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

// The casts also match derived classes. A BaseButton that is not a Button has no text here and
// gives an empty string.
std::string shown_text(const Control& control) {
    if (const auto* l = dynamic_cast<const Label*>(&control)) return l->displayed_text();
    if (const auto* b = dynamic_cast<const Button*>(&control)) return b->displayed_text();
    if (const auto* e = dynamic_cast<const LineEdit*>(&control)) return e->text();
    return {};
}

void add_children(const Node& node, Record& out);

// A layer nested under a hidden control is still shown (its visibility is its own): its
// controls are listed where the hidden control would have been.
void add_nested_layers(const Node& node, Record& out) {
    for (const auto& child : node.children()) {
        if (const auto* layer = dynamic_cast<const CanvasLayer*>(child.get())) {
            if (layer->visible) add_children(*layer, out);
            continue;
        }
        // Controls met on this descent are not recorded, even when their own flag says visible;
        // only what lies in a visible layer is.
        add_nested_layers(*child, out);
    }
}

void add_children(const Node& node, Record& out) {
    for (const auto& child : node.children()) {
        if (const auto* layer = dynamic_cast<const CanvasLayer*>(child.get())) {
            // The layer's controls go into the same array, so they appear beside the siblings of
            // the layer. A hidden layer is skipped whole, nested layers included.
            if (layer->visible) add_children(*layer, out);
            continue;
        }
        if (const auto* c = dynamic_cast<const Control*>(child.get())) {
            if (c->is_visible()) out.push_back(control_record(*c));
            else add_nested_layers(*c, out);
            continue;
        }
        // Given control A, a plain node in it and button B in that node, B is listed directly as a
        // child of A.
        add_children(*child, out);  // a plain node between controls (a scene, a holder)
    }
}

}  // namespace

// Visibility is tested by add_children, not here, so a hidden control passed in directly is still
// described.
Record control_record(const Control& control) {
    const Rect2 r = control.global_rect();
    // Null for anything but a button, which makes both "disabled" and "pressed" false below.
    const auto* button = dynamic_cast<const BaseButton*>(&control);
    Record children = Record::array();
    add_children(control, children);
    return Record{{"name", control.name()},
                  {"class", class_name(control)},
                  {"text", shown_text(control)},
                  {"tooltip", control.tooltip()},
                  {"disabled", button && button->disabled()},
                  {"pressed", button && button->button_pressed()},
                  {"rect", Record::array({r.position.x, r.position.y, r.size.x, r.size.y})},
                  {"children", std::move(children)}};
}

Record tree_record(const SceneTree& tree) {
    Record controls = Record::array();
    // Listing starts below the root, so the root node itself gets no entry.
    add_children(*tree.root(), controls);
    return Record{{"controls", std::move(controls)}};
}

bool write(const SceneTree& tree, const std::filesystem::path& path) {
    // Invalid UTF-8 in a name or text is replaced with U+FFFD instead of making dump throw, and
    // valid non-ASCII text is written unescaped.
    const std::string text = tree_record(tree).dump(2, ' ', false, Record::error_handler_t::replace) + "\n";
    return files::write_file_replacing(path, text);
}

}  // namespace velkstra::ui_dump
