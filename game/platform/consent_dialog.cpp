/*
 * Asks, in French or English, for consent to collect a technical summary and passes the answer to
 * a QualityConsent. Entering the tree queues `show_choice`, which builds the overlay; its buttons
 * call `apply_choice`, which stores the answer, announces the result and closes the overlay or
 * keeps it with a notice. `overlay_` also serves as the sign that the dialog is up, and `close`
 * clears it together with `notice_`.
 */
#include "game/platform/consent_dialog.hpp"

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

// Both constants fill these fields by position, so a field added or moved here must change in
// both. `show_choice` joins exactly three paragraphs, and a missing one would be a null pointer
// there.
struct Texts {
    const char* title;
    const char* paragraphs[3];
    const char* refuse;
    const char* accept;
    const char* unsaved;
};

constexpr Texts FRENCH = {
    "Aider à améliorer Velkstra",
    {"Avec votre accord, Velkstra recueille un résumé technique de vos courses : mode de jeu, circuit, véhicule, "
     "durée, fin de partie et performances de l’application. Ces données servent à améliorer la qualité et la "
     "fiabilité du jeu.",
     "Elles ne contiennent ni nom ni e-mail. Un identifiant technique de pilote permet de mesurer l’activité et les "
     "retours dans le temps. Elles sont réservées à l’équipe Velkstra, sans partage commercial, revente ni publicité.",
     "Les résumés sont conservés 90 jours, puis seuls les totaux agrégés restent. Vous pouvez refuser sans limiter le "
     "jeu et changer d’avis dans les réglages."},
    "Refuser",
    "Accepter",
    "Choix non enregistré. Aucune donnée ne sera envoyée.",
};

// Makes the same statements as FRENCH, such as the 90 days, so a change of substance belongs in
// both.
constexpr Texts ENGLISH = {
    "Help improve Velkstra",
    {"With your agreement, Velkstra collects a technical summary of your races: game mode, track, vehicle, duration, "
     "how the game ended and app performance. This data helps improve the quality and reliability of the game.",
     "It contains no name or email address. A technical pilot identifier measures activity and returns over time. The "
     "data is reserved for the Velkstra team, with no commercial sharing, resale or advertising.",
     "Summaries are kept for 90 days, then only aggregate totals remain. Refusing does not limit the game. You can "
     "change your choice in settings."},
    "Refuse",
    "Accept",
    "Choice could not be saved. No data will be sent.",
};

std::unique_ptr<Label> text_label(const std::string& value, int size) {
    auto l = ui_style::label(value, size, false, ui_style::PAPER);
    l->set_autowrap(true);
    // The text is already in the language picked by `english`; translating it again could mix in
    // the locale's language.
    l->auto_translate = false;
    return l;
}

}  // namespace

ConsentDialog::ConsentDialog(bool has_display, QualityConsent consent)
    : CanvasLayer("QualityConsentDialog", LAYER), has_display_(has_display), consent_(std::move(consent)) {}

void ConsentDialog::enter_tree() {
    // Only the automatic question stops here. `show_choice` does not look at the stored decision,
    // so a direct call can ask again.
    if (!has_display_ || consent_.decision() != QualityConsent::UNKNOWN) return;
    // `english` is read when the deferred call runs, so it can still be set just after the node is
    // added.
    tree()->call_deferred(this, [this] { show_choice(); });
}

void ConsentDialog::show_choice() {
    if (overlay_) return;
    // `apply_choice` reads `english` again for its notice, so changing it while the overlay is up
    // would mix two languages.
    const Texts& t = english ? ENGLISH : FRENCH;
    auto* overlay = emplace_child<ColorRect>("ConsentOverlay", Color(0.025f, 0.03f, 0.045f, 0.96f));
    overlay->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    overlay_ = overlay;
    auto* margin = overlay->emplace_child<MarginContainer>("ConsentMargin");
    margin->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    margin->set_margin_all(24);
    auto* scroll = margin->emplace_child<TouchScroll>("ConsentScroll");
    auto* column = scroll->emplace_child<VBoxContainer>("ConsentColumn");
    column->separation = 16;
    column->size_flags_horizontal = size_flags::ExpandFill;
    column->add(text_label(t.title, 28));
    column->add(text_label(std::string(t.paragraphs[0]) + "\n\n" + t.paragraphs[1] + "\n\n" + t.paragraphs[2], 20));
    auto line = text_label("", 20);
    line->set_name("ConsentNotice");
    notice_ = column->add(std::move(line));
    auto* row = column->emplace_child<HBoxContainer>("ConsentButtons");
    row->separation = 16;
    // Refuse comes first in the row. The flag also picks the button's style and is captured by
    // value, so each handler keeps its own answer.
    for (const bool accept : {false, true}) {
        auto b = ui_style::button(accept ? t.accept : t.refuse, accept);
        b->set_name(accept ? "ConsentAccept" : "ConsentRefuse");
        b->auto_translate = false;
        b->set_custom_minimum_size({140, 60});
        b->size_flags_horizontal = size_flags::ExpandFill;
        row->add(std::move(b))->pressed.connect(this, [this, accept] { apply_choice(accept); });
    }
}

void ConsentDialog::apply_choice(bool accepted) {
    const Status saved = consent_.choose(accepted);
    // Sent before the save result is tested, so listeners also hear of a failed save. They get
    // `permitted()`, not the button pressed.
    decision_changed.emit(consent_.permitted());
    // Only a failed acceptance stays open; a refusal closes the dialog even when it could not be
    // saved.
    if (!ok(saved) && accepted) {
        // `notice_` is null when this is called with no overlay up.
        if (notice_) notice_->set_text((english ? ENGLISH : FRENCH).unsaved);
        return;
    }
    close();
}

void ConsentDialog::close() {
    if (!overlay_) return;
    // This can run inside the pressed signal of a button under the overlay, so the overlay is
    // queued for deletion, not destroyed on the spot.
    overlay_->queue_free();
    overlay_->hide();
    overlay_ = nullptr;
    notice_ = nullptr;
}

}  // namespace velkstra::game
