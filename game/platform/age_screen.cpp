/*
 * Builds a form that asks for an age range and hands the answer to the age gate. The constructor
 * notes the gate's profile in `expected_` and creates the controls; `select` stores a range and
 * enables the confirm button, and `confirm` declares it. `confirm` and `secondary` compare the
 * gate's profile with `expected_` before they write, and close without writing when it has
 * changed. `close` is the common way out, and it works once per screen.
 */
#include "game/platform/age_screen.hpp"

#include <algorithm>

#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/ui/ui_root.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/core/pilot_id.hpp"
#include "game/platform/safety_service.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/age_access.hpp"
#include "game/services/age_ranges.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

AgeScreen::AgeScreen(std::function<std::string()> open_policy)
    : CanvasLayer(NODE_NAME, LAYER), expected_(age_access::profile()), open_policy_(std::move(open_policy)) {
    set_process(true);
    const bool onboarding = expected_ == pilot_id::PENDING;
    // Both conditions are needed: an edit with no stored declaration has nothing to go back to, so
    // it offers to continue without an answer, and `secondary` then skips instead of cancelling.
    change_ = age_access::editing() && age_access::declaration(expected_).has_value();

    auto* paper = emplace_child<ColorRect>("Paper", ui_style::PAPER);
    paper->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* scroll = paper->emplace_child<TouchScroll>("AgeScroll");
    scroll->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* margin = scroll->emplace_child<MarginContainer>("AgeMargin");
    margin->set_margin_all(18);
    margin->size_flags_horizontal = size_flags::ExpandFill;
    auto* centre = margin->emplace_child<CenterContainer>("AgeCentre");
    centre->size_flags_horizontal = size_flags::ExpandFill;
    auto* form = centre->emplace_child<VBoxContainer>("AgeForm");
    form->separation = 8;
    form_ = form;

    form->add(ui_style::label("QUI JOUE ?", 34, true));
    if (!onboarding) {
        auto* card = form->emplace_child<PanelContainer>("AgePilotCard");
        card->set_style(ui_style::panel(Color(1, 1, 1), ui_style::LINE));
        auto* column = card->emplace_child<VBoxContainer>("AgePilotColumn");
        column->add(ui_style::label("PILOTE ACTIF", 16, true));
        auto name = ui_style::label(profiles::title(expected_), 26, true);
        name->set_name("AgePilotName");
        // Without this, a name that happened to match a translatable text would be shown
        // translated.
        name->auto_translate = false;
        column->add(std::move(name));
    }
    auto question = ui_style::label(onboarding ? "Quel âge a la personne qui joue ?"
                                               : "Quel âge a la personne qui joue avec ce pilote ?",
                                    22);
    question->set_autowrap(true);
    form->add(std::move(question));
    auto explanation = ui_style::label(
        onboarding ? "Ce choix sera appliqué au pilote sélectionné. Tu peux le modifier dans Mon pilote."
                   : "La tranche d’âge est enregistrée pour ce pilote et sauvegardée avec son compte lorsqu’il est "
                     "connecté. Tu peux la modifier dans Mon pilote.",
        17, false, ui_style::MUTED);
    explanation->set_autowrap(true);
    form->add(std::move(explanation));

    grid_ = form->emplace_child<GridContainer>("AgeRanges");
    grid_->h_separation = 8;
    grid_->v_separation = 8;
    for (const auto& range : age_ranges::offered()) {
        auto b = ui_style::button(std::string(range.label), false, 21);
        // `select` finds the chosen button by this same prefix and id, so the two places must
        // change together.
        b->set_name("AgeRange_" + std::string(range.id));
        b->set_custom_minimum_size({0, 46});
        b->size_flags_horizontal = size_flags::ExpandFill;
        Button* added = grid_->add(std::move(b));
        // The handler runs long after this loop has ended, so it captures its own copy of the id.
        const std::string id(range.id);
        added->pressed.connect(this, [this, id] { select(id); });
        ranges_.push_back(added);
    }

    auto ok = ui_style::button("CONTINUER", true, 23);
    ok->set_name("AgeConfirm");
    ok->set_custom_minimum_size({0, 52});
    // Nothing is selected yet; `select` enables the button and no method here disables it again.
    ok->set_disabled(true);
    confirm_ = form->add(std::move(ok));
    confirm_->pressed.connect(this, [this] { confirm(); });
    // The label follows `change_`, the same flag that `secondary` tests, so the text and the
    // action agree.
    auto other = ui_style::button(change_ ? "ANNULER" : "CONTINUER SANS RENSEIGNER", false, 18);
    other->set_name("AgeSecondary");
    other->set_custom_minimum_size({0, 48});
    secondary_ = form->add(std::move(other));
    secondary_->pressed.connect(this, [this] { secondary(); });
    auto line = ui_style::label("", 16, false, ui_style::MUTED);
    line->set_name("AgeMessage");
    line->set_autowrap(true);
    message_ = form->add(std::move(line));
    // The question is back because the answer kept on this device could not be read.
    if (!change_ && age_access::file_damaged()) message_->set_text(DAMAGED);
    auto policy = ui_style::button("CONFIDENTIALITÉ ET SÉCURITÉ", false, 16);
    policy->set_name("AgePrivacy");
    policy->set_custom_minimum_size({0, 44});
    form->add(std::move(policy))->pressed.connect(this, [this] { privacy(); });
}

void AgeScreen::enter_tree() {
    // The first layout must already be the final one: a tap in the screen's first frame is
    // judged again at the frame's end, after `process` would otherwise have widened the form
    // and moved the buttons out from under it.
    if (UiRoot* ui = tree()->find_service<UiRoot>()) set_viewport_size(ui->viewport_size());
    fit();
}

void AgeScreen::process(double) { fit(); }

// For example, a canvas 400 wide gives a form of 352 with two columns, 548 gives exactly 500 and
// three columns, and 800 gives 752, cut to 680. At 280 the result of 232 is raised to 240.
void AgeScreen::fit() {
    // The form is the screen less 48 wide, between 240 and 680; three columns from 500 on.
    const float width = std::clamp(canvas_size().x - 48.0f, 240.0f, 680.0f);
    // `process` calls this again and again, so the size is set only when the width has really
    // changed.
    if (form_->custom_minimum_size().x != width) form_->set_custom_minimum_size({width, 0});
    grid_->columns = width >= 500.0f ? 3 : 2;
}

void AgeScreen::select(const std::string& range) {
    selected_ = range;
    // Goes over all the buttons, not just the new one, so that the previous choice loses its mark.
    for (Button* b : ranges_) ui_style::selected_button(*b, b->name() == "AgeRange_" + range);
    confirm_->set_disabled(false);
}

void AgeScreen::confirm() {
    if (age_access::profile() != expected_) {
        close();
        return;
    }
    // `confirm` is public and can be called without the button, so the disabled state alone does
    // not rule out an empty choice.
    if (selected_.empty()) return;
    // On failure `selected_` is kept and the button stays enabled, so the player can press again
    // without choosing anew.
    if (ok(age_access::declare_range(selected_))) {
        close();
        return;
    }
    message_->set_text("Impossible d’enregistrer ce choix. Le solo reste accessible.");
}

void AgeScreen::secondary() {
    // If the gate has moved to another pilot, cancelling or skipping would act on that one, so the
    // screen only closes.
    if (age_access::profile() == expected_) {
        if (change_) age_access::cancel_edit();
        else age_access::skip_declaration();
    }
    close();
}

void AgeScreen::privacy() {
    if (open_policy_) {
        // The answer replaces the line even when it is empty, which clears an earlier message.
        message_->set_text(open_policy_());
        return;
    }
    // A service for the moment: it opens the page and says when the browser could not.
    SafetyService opener;
    opener.open_policy(false);
    message_->set_text(opener.message);
}

void AgeScreen::close() {
    // More than one path can close the same screen, such as `confirm` here and `close_screen` in
    // AccessController. The first call wins, so `closed` is emitted once.
    if (is_queued_for_deletion()) return;
    // Deletion is only queued below, so the controls are hidden now to take the form out of view
    // at once. The cast skips children that are not a Control.
    for (auto& child : children())
        if (auto* c = dynamic_cast<Control*>(child.get())) c->hide();
    queue_free();
    // Listeners run when the screen is already queued for deletion, so they should not keep a
    // pointer to it.
    closed.emit();
}

}  // namespace velkstra::game
