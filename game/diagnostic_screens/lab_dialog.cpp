/*
 * Shows and drives the AdminCapture node from a page that is built on each open() and dropped on
 * each close(). The page and the lab node are remembered by object id, so one that has been freed
 * resolves to null. Button presses act on the lab node, and its `changed` signal leads to
 * redraw(), which sets the texts and buttons from its state. Both redraw() and process() close the
 * page once the node is gone or no longer permitted.
 */
#include "game/diagnostic_screens/lab_dialog.hpp"

#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/clipboard.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/selectable_text.hpp"
#include "game/diagnostic_screens/dialog_page.hpp"
#include "game/diagnostics/admin_access.hpp"
#include "game/diagnostics/admin_capture.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

LabDialog::LabDialog(const AccountSource& account) : Node("LabDialog"), account_(account) {
    set_process_mode(ProcessMode::Always);
}

LabDialog::~LabDialog() = default;

// Looked up anew on each call, so callers must test for null and should not keep the pointer.
AdminCapture* LabDialog::lab() const { return dynamic_cast<AdminCapture*>(Object::from_id(lab_)); }

bool LabDialog::is_open() const { return Object::from_id(layer_) != nullptr; }

void LabDialog::open() {
    if (!tree()) return;
    AdminCapture* node = AdminCapture::get_or_create(*tree(), account_);
    // A second open() while the page is up leaves it as it is.
    if (!node || is_open()) return;
    lab_ = node->instance_id();
    dialog_page::Page page = dialog_page::make(LAYER_NAME, ui_style::INK);
    VBoxContainer* column = page.column;
    column->add(ui_style::label("LABORATOIRE DE DIAGNOSTIC", 30, true, ui_style::PAPER));
    auto intro = ui_style::label(
        "Active une mesure, ferme cet écran, puis choisis le mode et le circuit dans les menus habituels. La prochaine "
        "partie lance 10 s de chauffe puis 60 s de capture. King, Coliséeum et Fugitif : solo, local ou en ligne déjà "
        "disponible. Aucun réglage de gameplay n’est changé.",
        18, false, ui_style::PAPER);
    intro->set_autowrap(true);
    column->add(std::move(intro));
    auto state = ui_style::label("", 20, false, ui_style::PAPER);
    state->set_name("LabState");
    state_ = column->add(std::move(state));
    arm_ = column->add(dialog_page::button("LabArm", "ACTIVER POUR LA PROCHAINE PARTIE"));
    disable_ = column->add(dialog_page::button("LabDisable", "DÉSACTIVER / ENREGISTRER"));
    auto panel = std::make_unique<PanelContainer>("LabReportPanel");
    panel->set_style(ui_style::panel());
    panel->set_custom_minimum_size({0.0f, 220.0f});
    // Read-only and selectable, so the report can be copied by hand as well as by the button.
    auto report = std::make_unique<SelectableText>("LabReport");
    report->set_font(ui_style::body());
    report->set_font_size(16);
    report->font_color = ui_style::INK;
    report->set_custom_minimum_size({0.0f, 220.0f});
    report_ = panel->add(std::move(report));
    column->add(std::move(panel));
    copy_ = column->add(dialog_page::button("LabCopy", "COPIER LE RAPPORT JSON"));
    Button* back = column->add(dialog_page::button("LabBack", "RETOUR À MON COMPTE"));

    // The handlers redraw even when the lab node has vanished, because redraw() is what then
    // closes the page.
    arm_->pressed.connect(this, [this] {
        if (AdminCapture* l = lab()) l->arm();
        redraw();
    });
    disable_->pressed.connect(this, [this] {
        if (AdminCapture* l = lab()) l->disable("manual");
        redraw();
    });
    copy_->pressed.connect(this, [this] {
        AdminCapture* l = lab();
        // The permission is checked again at the press, as it may have lapsed since the last
        // redraw.
        if (l && l->permitted() && l->last_report.is_object()) clipboard::set_text(records::canonical_json(l->last_report));
        redraw();
    });
    // Deferred so that close() runs after the press has been delivered, not within it.
    back->pressed.connect(this, [this] { tree()->call_deferred(this, [this] { close(); }); });
    node->changed.connect(this, [this] { redraw(); });
    // layer_ is what is_open() tests, so it must be set before the redraw() below, which does
    // nothing on a closed page.
    layer_ = tree()->root()->add_child(std::move(page.layer))->instance_id();
    set_process(true);
    redraw();
}

// Can be called repeatedly: the ids then resolve to null and the rest only resets fields. Clearing
// layer_ makes is_open() false at once, although the layer itself is freed later.
void LabDialog::close() {
    if (AdminCapture* l = lab()) l->changed.disconnect_all(this);
    if (auto* layer = dynamic_cast<Node*>(Object::from_id(layer_))) layer->queue_free();
    layer_ = {};
    // These point into the layer that is about to be freed; nulling them makes the text getters
    // return "".
    state_ = report_ = nullptr;
    arm_ = disable_ = copy_ = nullptr;
    set_process(false);
}

// The layer is a child of the root, not of this node, so it would stay on screen if the dialog
// left the tree without closing it.
void LabDialog::exit_tree() {
    if (is_open()) close();
}

// Catches a loss of permission, or of the node, that comes without a `changed` signal.
void LabDialog::process(double) {
    if (!is_open()) return;
    AdminCapture* l = lab();
    if (!l || !l->permitted()) close();
}

void LabDialog::redraw() {
    if (!is_open()) return;
    AdminCapture* l = lab();
    if (!l || !l->permitted()) {
        close();
        return;
    }
    state_->set_text(l->state == "armed" ? "Armé — en attente d’une partie"
                                         : (l->state == "capturing" ? "Mesure en cours" : "Diagnostic désactivé"));
    // Arming is possible only from "off" and disabling only from any other state, so exactly one
    // of the two buttons is enabled.
    arm_->set_disabled(l->state != "off");
    disable_->set_disabled(l->state == "off");
    report_->set_text(l->report_text());
    copy_->set_disabled(!l->last_report.is_object() || l->last_report.empty());
}

std::string LabDialog::state_text() const { return state_ ? state_->text() : ""; }
std::string LabDialog::report_text() const { return report_ ? report_->text() : ""; }

}  // namespace velkstra::game
