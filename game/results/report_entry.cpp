/*
 * Walks up the node tree to learn whether a match is online, and builds the button that uses the
 * answer twice: once for its visibility, and again when the deferred press runs. What a press
 * opens is held in one function shared by the whole program.
 */
#include "game/results/report_entry.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/control.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/results/result_text.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game::report_entry {

namespace {
std::function<void(Node&)>& opener() {
    static std::function<void(Node&)> open;
    return open;
}
}  // namespace

bool online(const Node& source) {
    for (const Node* n = &source; n; n = n->parent())
        if (const auto* scene = dynamic_cast<const ObservedScene*>(n); scene && scene->observed_network_global_mode()) return true;
    return false;
}

Button* attach(Node& source, Control& parent) {
    std::unique_ptr<Button> made = ui_style::button(result_text::txt("SIGNALER", "REPORT"), false, 17);
    made->set_name("ReportEncounter");
    made->auto_translate = false;
    made->set_custom_minimum_size({0, 44});
    Button* button = parent.add(std::move(made));
    // Decided once, here: source must already hang under its scene, or the walk finds no online
    // scene and the button starts hidden.
    button->set_visible(online(source));
    button->pressed.connect(button, [button, &source] {
        SceneTree* tree = button->tree();
        if (!tree) return;
        tree->call_deferred(button, [&source] {
            // The match may have ended its online session since the entry was shown.
            if (online(source) && opener()) opener()(source);
        });
    });
    return button;
}

void install(std::function<void(Node& source)> open) { opener() = std::move(open); }

}  // namespace velkstra::game::report_entry
