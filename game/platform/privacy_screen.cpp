#include "game/platform/privacy_screen.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

PrivacyScreen::PrivacyScreen() : CanvasLayer(NODE_NAME, LAYER) {
    auto* root = emplace_child<ColorRect>("PrivacyRoot", ui_style::PAPER);
    root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* margin = root->emplace_child<MarginContainer>("PrivacyMargin");
    margin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margin->set_margin_all(24);
    auto* scroll = margin->emplace_child<TouchScroll>("PrivacyScroll");
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    auto* stack = scroll->emplace_child<VBoxContainer>("PrivacyStack");
    stack->separation = 12;
    stack->size_flags_horizontal = size_flags::ExpandFill;

    auto* header = stack->emplace_child<HBoxContainer>("PrivacyHeader");
    header->separation = 16;
    auto back = ui_style::button("RETOUR", false, 20);
    back->set_name("PrivacyBack");
    header->add(std::move(back));
    auto* heading = header->add(ui_style::label("MON COMPTE", 28, true));
    heading->size_flags_horizontal = size_flags::ExpandFill;
    heading->size_flags_vertical = size_flags::ShrinkCenter;
    auto shut = ui_style::button("FERMER", false, 20);
    shut->set_name("PrivacyClose");
    header->add(std::move(shut));
    stack->emplace_child<Separator>("PrivacySeparator");
    stack->add(ui_style::label("CONFIDENTIALITÉ ET SÉCURITÉ", 40, true));
    auto note = ui_style::label("Cette page arrive bientôt.", 20, false, ui_style::MUTED);
    note->set_name("PrivacyNote");
    stack->add(std::move(note));

    // Closing inside a press would free the button in its own signal: after the event.
    for (const char* name : {"PrivacyBack", "PrivacyClose"})
        if (auto* b = find_child_as<Button>(name)) b->pressed.connect(this, [this] {
                if (tree()) tree()->call_deferred(this, [this] { close(); });
            });
}

PrivacyScreen* PrivacyScreen::open(Node& parent) {
    SceneTree* tree = parent.tree();
    if (!tree) return nullptr;
    if (auto* shown = tree->root()->find_child_as<PrivacyScreen>(NODE_NAME, false); shown && !shown->is_queued_for_deletion())
        return shown;
    return tree->root()->add(std::make_unique<PrivacyScreen>());
}

void PrivacyScreen::enter_tree() {
    // The back request closes this screen and goes no further.
    if (Input* input = tree()->find_service<Input>())
        input->back_claim.connect(this, [this](bool& claimed) {
            if (is_queued_for_deletion()) return;
            claimed = true;
            tree()->call_deferred(this, [this] { close(); });
        });
}

void PrivacyScreen::exit_tree() {
    if (Input* input = tree() ? tree()->find_service<Input>() : nullptr) input->back_claim.disconnect_all(this);
}

void PrivacyScreen::close() {
    if (is_queued_for_deletion()) return;
    visible = false;
    queue_free();
}

}  // namespace velkstra::game
