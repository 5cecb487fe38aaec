/*
 * Builds the admin block with its lab dialog as a child, and keeps both in step with the account.
 * attach() decides whether the block exists at all; process() then repeats the same check for as
 * long as it lives.
 */
#include "game/diagnostic_screens/admin_entry.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/diagnostic_screens/lab_dialog.hpp"
#include "game/diagnostics/admin_access.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

// The account is kept by reference, here and in the dialog, so it must outlive both.
AdminEntry::AdminEntry(const AccountSource& account) : VBoxContainer(NODE_NAME), account_(account) {
    add(ui_style::label("DIAGNOSTIC ADMINISTRATEUR", 20, true));
    auto button = ui_style::button("LABORATOIRE DE DIAGNOSTIC");
    button->set_name("AdminPerformanceLab");
    button->set_custom_minimum_size({0.0f, 48.0f});
    Button* raw = add(std::move(button));
    dialog_ = add(std::make_unique<LabDialog>(account));
    raw->pressed.connect(this, [this] { dialog_->open(); });
    set_process(true);
}

AdminEntry::~AdminEntry() = default;

AdminEntry* AdminEntry::attach(Node& parent, const AccountSource& account) {
    const auto session = account.verified_session();
    if (!admin_access::allowed(session.get())) return nullptr;
    return parent.add(std::make_unique<AdminEntry>(account));
}

void AdminEntry::process(double delta) {
    recheck_ += delta;
    // The small margin lets a sum of frame times that rounds to just under 0.5 count as due.
    if (recheck_ + 1e-9 < RECHECK_SECONDS) return;
    recheck_ = 0.0;
    const auto session = account_.verified_session();
    const bool allowed = admin_access::allowed(session.get());
    // The dialog's layer hangs under the root, so hiding this block would not hide it; it has to
    // be closed.
    if (!allowed && dialog_->is_open()) dialog_->close();
    set_visible(allowed);
}

}  // namespace velkstra::game
