/*
 * Lets the player switch log capture on and off, then send, share or erase the report, through the
 * global CrashTrace node and its uploader. Each button handler acts on the trace and calls
 * redraw(), which derives the texts and enabled buttons from current state; changes in the trace
 * or the upload lead there too. Sharing through the native bridge finishes later, so process()
 * polls for its outcome while pending_ is set, even after the page has been closed. The page,
 * trace and uploader are remembered by id, so a freed one resolves to null.
 */
#include "game/diagnostic_screens/report_dialog.hpp"

#include "engine/core/os.hpp"
#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/os/file_manager.hpp"
#include "engine/os/native_recorder.hpp"
#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "game/diagnostic_screens/dialog_page.hpp"
#include "game/diagnostics/crash_trace.hpp"
#include "game/diagnostics/report_upload.hpp"
#include "game/services/age_access.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {
namespace {

std::unique_ptr<Label> paragraph(const std::string& text, const char* name = "Paragraph") {
    auto label = ui_style::label(text, 18, false, ui_style::MUTED);
    label->set_name(name);
    label->set_autowrap(true);
    return label;
}

}  // namespace

ReportDialog::ReportDialog() : Node("ReportDialog") {
    set_process_mode(ProcessMode::Always);
    // Both are callables, asked again on each redraw, so a change in the age gate shows up while
    // the page is open. open() also gives network_allowed to the uploader, so a replacement has to
    // be set before that.
    network_allowed = [] { return age_access::allows("network"); };
    gate_notice = [] { return age_access::notice(); };
}

ReportDialog::~ReportDialog() = default;

// Null outside a tree, or when no global node of that name and type exists; the page still opens
// then, with its actions disabled.
CrashTrace* ReportDialog::trace() const {
    if (!tree()) return nullptr;
    return dynamic_cast<CrashTrace*>(tree()->global(CrashTrace::NODE_NAME));
}

bool ReportDialog::is_open() const { return Object::from_id(layer_) != nullptr; }

void ReportDialog::open() {
    if (is_open() || !tree()) return;
    dialog_page::Page page = dialog_page::make(LAYER_NAME, ui_style::PAPER);
    VBoxContainer* column = page.column;
    column->add(ui_style::label("CAPTURE DE LOGS", 30, true));
    column->add(paragraph("Pour aider au diagnostic, active la capture de logs, rejoue la situation à analyser, puis reviens "
                          "ici pour envoyer ou partager le rapport. Tu peux le faire même si le jeu ne se ferme pas."));
    column->add(paragraph("Le rapport contient les étapes du jeu, les erreurs techniques, l’état de la mémoire et les "
                          "informations du téléphone. L’envoi au serveur Velkstra est manuel ; le rapport y est conservé 7 "
                          "jours. Aucun compte requis."));
    status_ = column->add(paragraph("", "DiagnosticStatus"));
    toggle_ = column->add(dialog_page::button("DiagnosticToggle", "ACTIVER LA CAPTURE"));
    upload_ = column->add(dialog_page::button("DiagnosticUpload", "ENVOYER AU SERVEUR", true));
    delivery_ = column->add(paragraph("", "DiagnosticDelivery"));
    share_ = column->add(dialog_page::button("DiagnosticShare", os::has_feature("android") ? "PARTAGER LE FICHIER" : "ENREGISTRER LE RAPPORT ZIP"));
    erase_ = column->add(dialog_page::button("DiagnosticErase", "EFFACER LES RAPPORTS LOCAUX"));
    result_ = column->add(paragraph("", "DiagnosticResult"));
    column->add(paragraph("Trois sessions conservées, 5 minutes maximum par session. La capture reste activée au "
                          "redémarrage. Si le jeu se ferme, relance-le pour récupérer le rapport ; Android peut ne pas "
                          "fournir la cause exacte de l’arrêt."));
    Button* back = column->add(dialog_page::button("DiagnosticBack", "RETOUR AUX RÉGLAGES"));

    toggle_->pressed.connect(this, [this] { toggle_capture(); });
    upload_->pressed.connect(this, [this] { upload(); });
    share_->pressed.connect(this, [this] { share(); });
    erase_->pressed.connect(this, [this] { erase(); });
    // Closing inside the press would free the button in its own signal: after the event.
    back->pressed.connect(this, [this] { tree()->call_deferred(this, [this] { close(); }); });

    // The column is filled and connected before the layer enters the tree. layer_ must be set
    // before the redraw() below, which returns early while is_open() is false.
    CanvasLayer* raw = static_cast<CanvasLayer*>(tree()->root()->add_child(std::move(page.layer)));
    layer_ = raw->instance_id();
    if (CrashTrace* t = trace()) {
        trace_id_ = t->instance_id();
        // Connected here and disconnected in close(), so reopening the page does not stack up
        // several redraws for one change.
        t->changed.connect(this, [this] { redraw(); });
        ReportUpload* u = t->uploader();
        u->network_allowed = network_allowed;
        upload_id_ = u->instance_id();
        u->changed.connect(this, [this] { redraw(); });
    }
    // Claims the back action while the page is up, and closes it after the event, as the back
    // button does.
    if (Input* input = tree()->find_service<Input>())
        input->back_claim.connect(this, [this](bool& claimed) {
            if (!is_open()) return;
            claimed = true;
            tree()->call_deferred(this, [this] { close(); });
        });
    // Needed only while a share is pending; otherwise process() returns on its first line.
    set_process(true);
    redraw();
}

// The signals are disconnected first, so none reaches a page whose labels are gone. Every object
// is resolved or tested before use, which also makes a call on a closed dialog harmless.
void ReportDialog::close() {
    if (auto* t = dynamic_cast<CrashTrace*>(Object::from_id(trace_id_))) {
        t->changed.disconnect_all(this);
        if (auto* u = dynamic_cast<ReportUpload*>(Object::from_id(upload_id_))) u->changed.disconnect_all(this);
    }
    if (tree())
        if (Input* input = tree()->find_service<Input>()) input->back_claim.disconnect_all(this);
    if (auto* layer = dynamic_cast<Node*>(Object::from_id(layer_))) {
        // queue_free() removes the layer later, so it is hidden now to disappear at once.
        if (auto* control = dynamic_cast<CanvasLayer*>(layer)) control->visible = false;
        layer->queue_free();
    }
    layer_ = {};
    status_ = delivery_ = result_ = nullptr;
    toggle_ = upload_ = share_ = erase_ = nullptr;
    // A share still in progress keeps polling so that pending_ gets cleared; otherwise a reopened
    // page would stay busy.
    if (!pending_) set_process(false);
}

// The layer hangs under the root and would outlive this node if it were not closed here.
void ReportDialog::exit_tree() {
    if (is_open()) close();
}

void ReportDialog::set_result(const std::string& text) {
    // Does nothing on a closed page, where result_ is null. An empty text hides the label, so it
    // takes no room in the column.
    if (result_) {
        result_->set_text(text);
        result_->set_visible(!text.empty());
    }
}

void ReportDialog::toggle_capture() {
    CrashTrace* t = trace();
    if (!t) return;
    // The new setting is the opposite of the trace's current state, not of the button's text.
    // Success clears an earlier message, and redraw() then shows the new state.
    set_result(ok(t->set_enabled(!t->active)) ? "" : "Enregistrement impossible. Vérifie l’espace disponible.");
    redraw();
}

void ReportDialog::upload() {
    // Only starts the upload; its progress arrives through the uploader's `changed` signal and is
    // shown by redraw().
    if (CrashTrace* t = trace()) t->uploader()->begin();
    redraw();
}

void ReportDialog::share() {
    CrashTrace* t = trace();
    if (!t) return;
    // There are three outcomes: a failure is reported at once, a native bridge means waiting for
    // the share menu, and without one the ZIP is already saved and its place is opened.
    const Status shared = t->share_report(true);
    if (!ok(shared)) {
        set_result(shared == Status::Unavailable ? "Le partage n’est pas disponible dans cette version de l’application."
                                                 : "Impossible de préparer le rapport. Vérifie l’espace disponible et réessaie.");
    } else if (t->native_bridge()) {
        // Both timers restart with each share, so an earlier attempt does not shorten the time
        // limit of this one. The redraw() below then disables the buttons.
        pending_ = true;
        poll_ = 0.0;
        waited_ = 0.0;
        set_process(true);
        set_result("Préparation du rapport…");
    } else {
        set_result("Rapport ZIP enregistré sur cet appareil.");
        // Skipped in headless runs, which have no desktop to show a file manager on.
        if (!os::has_feature("headless")) file_manager::open_at(files::user_path(CrashTrace::ARCHIVE_FILE));
    }
    redraw();
}

void ReportDialog::erase() {
    CrashTrace* t = trace();
    if (!t) return;
    set_result(ok(t->clear_reports()) ? "Rapports locaux effacés. Capture désactivée." : "Impossible d’effacer les rapports. Réessaie.");
    redraw();
}

void ReportDialog::process(double delta) {
    if (!pending_) return;
    waited_ += delta;
    poll_ += delta;
    std::string outcome;
    // Tested on every frame and before the poll, so the wait ends even if the bridge keeps
    // answering "preparing" or gives nothing readable.
    if (waited_ >= SHARE_LIMIT_S) {
        // The share menu never came: the report stays here and the player may try again.
        outcome = "failed";
    } else {
        if (poll_ + 1e-9 < SHARE_POLL_S) return;
        poll_ = 0.0;
        CrashTrace* t = trace();
        const auto plugin = t ? t->native_bridge() : nullptr;
        // With the bridge gone no answer can come, so the share fails now and does not wait for
        // the time limit.
        if (!plugin) {
            outcome = "failed";
        } else {
            const auto state = records::parse_json(plugin->getDiagnosticReportState(), 1u << 16);
            // An unreadable answer is treated like "preparing": pending_ stays set and the next
            // poll asks again.
            if (!state || !state->is_object() || records::get_text(*state, "state") == "preparing") return;
            outcome = records::get_text(*state, "state");
        }
    }
    // Cleared before redraw(), which would otherwise still count the share as busy and leave the
    // buttons disabled.
    pending_ = false;
    // The player closed the page during the wait: the outcome is dropped, and the processing that
    // close() left on stops here.
    if (!is_open()) {
        set_process(false);
        return;
    }
    // Only "chooser_opened" counts as success; any other finished state, even an empty one, is
    // shown as a failure.
    set_result(outcome == "chooser_opened" ? "Menu de partage ouvert. Choisis où envoyer le rapport."
                                           : "Le partage a échoué. Le rapport reste sur cet appareil ; réessaie.");
    redraw();
}

void ReportDialog::redraw() {
    if (!is_open()) return;
    CrashTrace* t = trace();
    // Taken from the id stored by open(), so it is null when no trace was found then.
    ReportUpload* u = t ? dynamic_cast<ReportUpload*>(Object::from_id(upload_id_)) : nullptr;
    const bool active = t && t->active;
    const std::string reason = t ? t->stop_reason : "";
    std::string status = "Capture de logs désactivée.";
    if (active) status = "Capture en cours · rapport conservé sur cet appareil.";
    else if (reason == "time_limit" || reason == "byte_limit")
        status = "Capture arrêtée · limite atteinte. Tu peux envoyer ou partager le rapport.";
    // Comes last so that a storage error overrides every other status, including that of a running
    // capture.
    if (reason == "storage_error") status = "Enregistrement impossible. Vérifie l’espace disponible.";
    status_->set_text(status);

    // A pending share or a running upload locks all four actions, so the report cannot be erased,
    // or the capture toggled, from this page while it is on its way out.
    const bool busy = pending_ || (u && u->running());
    const bool has_report = t && t->has_report();
    const bool network = network_allowed();
    toggle_->set_text(active ? "ARRÊTER LA CAPTURE" : "ACTIVER LA CAPTURE");
    ui_style::selected_button(*toggle_, active);
    toggle_->set_disabled(busy || !t);
    upload_->set_text(u && u->state == "failed" ? "RÉESSAYER L’ENVOI" : "ENVOYER AU SERVEUR");
    // Sending also needs the network gate, whereas sharing does not, so a report can still be
    // passed on as a file when the gate is shut.
    upload_->set_disabled(busy || !has_report || !network);
    share_->set_disabled(busy || !has_report);
    erase_->set_disabled(busy || !has_report);

    std::string delivery;
    // The gate's notice takes precedence over any upload state, since it explains why the send
    // button is disabled.
    if (!network) delivery = gate_notice();
    else if (u) {
        if (u->state == "received") delivery = "Rapport reçu par le serveur. Référence : " + u->reference;
        else if (u->state == "preparing") delivery = "Préparation du rapport…";
        else if (u->state == "uploading") delivery = "Envoi au serveur…";
        else if (u->state == "failed")
            delivery = u->failure == "limited"
                           ? "Envoi temporairement limité. Réessaie plus tard ou partage le fichier."
                           : "Réception non confirmée. Le rapport reste sur cet appareil ; réessaie ou partage le fichier.";
    }
    delivery_->set_text(delivery);
    delivery_->set_visible(!delivery.empty());
    // Hides the result label on a freshly opened page, before set_result() has been called.
    if (result_ && result_->text().empty()) result_->set_visible(false);
}

std::string ReportDialog::status_text() const { return status_ ? status_->text() : ""; }
std::string ReportDialog::delivery_text() const { return delivery_ ? delivery_->text() : ""; }
std::string ReportDialog::result_text() const { return result_ ? result_->text() : ""; }

}  // namespace velkstra::game
