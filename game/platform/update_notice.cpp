/*
 * Builds a full-screen shade with a centred card and keeps both as raw pointers, owned by the node
 * tree. `attach` is the guarded way in: it refuses a second notice and gives the button the focus.
 * The button and the back action both end in `dismiss`, which hides first and frees later.
 */
#include "game/platform/update_notice.hpp"

#include <algorithm>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/core/translation.hpp"
#include "game/services/online_requirement.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

UpdateNotice::UpdateNotice(bool startup) : CanvasLayer(online_requirement::NOTICE_NAME, LAYER), startup_(startup) {
    set_process(true);
    auto* shade = emplace_child<ColorRect>("Shade", Color(0.08f, 0.12f, 0.16f, 0.82f));
    shade->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    shade_ = shade;
    auto* centre = shade->emplace_child<CenterContainer>("Centre");
    centre->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // This container covers the whole shade, so it has to let the pointer through for the shade
    // beneath to receive it.
    centre->mouse_filter = MouseFilter::Ignore;
    auto* card = centre->emplace_child<PanelContainer>("Card");
    card->set_style(ui_style::panel(ui_style::PAPER, ui_style::ORANGE, 20));
    card_ = card;
    auto* column = card->emplace_child<VBoxContainer>("Column");
    column->separation = 16;

    const bool english = translation::english();
    auto title = ui_style::label(english ? "UPDATE REQUIRED" : "MISE À JOUR REQUISE", 30, true);
    title->set_name("Title");
    title->set_autowrap(true);
    title->auto_translate = false;
    column->add(std::move(title));
    auto message = ui_style::label(startup ? online_requirement::startup_notice() : online_requirement::notice(), 21,
                                   false, ui_style::MUTED);
    message->set_name("Message");
    message->set_autowrap(true);
    message->auto_translate = false;
    column->add(std::move(message));
    auto ok = ui_style::button("OK", true, 22);
    ok->set_name("Ok");
    ok->auto_translate = false;
    ok->set_custom_minimum_size({0, 48});
    ok->focus_mode = FocusMode::All;
    Button* ok_button = column->add(std::move(ok));
    ok_button->pressed.connect(this, [this] { dismiss(); });
}

// The test goes by child name, so a dismissed notice still counts until its deferred deletion has
// happened. The focus is taken only after the notice has been added to the target.
UpdateNotice* UpdateNotice::attach(Node& target, bool startup) {
    for (const auto& child : target.children())
        if (child->name() == online_requirement::NOTICE_NAME) return nullptr;
    auto* notice = target.add(std::make_unique<UpdateNotice>(startup));
    if (auto* ok = notice->card_->find_control("Ok")) ok->grab_focus();
    return notice;
}

void UpdateNotice::enter_tree() {
    if (Input* input = tree()->find_service<Input>())
        input->back_claim.connect(this, [this](bool& claimed) {
            // The claim is shared by all listeners through the reference: one that finds it
            // already true leaves the action alone. A notice waiting for deletion does not claim,
            // so a second back press is left to what lies below.
            if (claimed || is_queued_for_deletion()) return;
            claimed = true;
            dismiss();
        });
}

void UpdateNotice::dismiss() {
    // Hidden at once because `queue_free` only schedules the deletion.
    if (shade_) shade_->hide();
    queue_free();
}

// For example, a shade 600 wide gives a card of 552, one of 1000 is held at 720 and one of 250 at
// 240.
void UpdateNotice::process(double) {
    // The card follows the shade's width; its height is what its content needs.
    const float width = std::clamp(shade_->size().x - 48.0f, 240.0f, 720.0f);
    // Set only when it differs, so an unchanged screen does not ask for a new layout every frame.
    if (card_->custom_minimum_size().x != width) card_->set_custom_minimum_size({width, 0});
}

}  // namespace velkstra::game
