// AdminEntry: the block "AdminPerformanceEntry" of the account page that leads the admin account
// to the performance lab (title "DIAGNOSTIC ADMINISTRATEUR", button "LABORATOIRE DE DIAGNOSTIC").
// Only the admin account gets one; it re-checks the account every 0.5 s, hiding itself (and
// closing its dialog) while the check fails and showing itself again when it passes.
#pragma once

#include "engine/ui/container.hpp"

namespace velkstra::game {

class AccountSource;
class LabDialog;

class AdminEntry : public VBoxContainer {
public:
    static constexpr const char* NODE_NAME = "AdminPerformanceEntry";
    static constexpr double RECHECK_SECONDS = 0.5;

    explicit AdminEntry(const AccountSource& account);
    ~AdminEntry() override;

    // Called by the account page when it builds its footer: the block, or null for any account
    // but the admin's.
    static AdminEntry* attach(Node& parent, const AccountSource& account);

    LabDialog* dialog() const { return dialog_; }

protected:
    void process(double delta) override;

private:
    const AccountSource& account_;
    LabDialog* dialog_ = nullptr;
    double recheck_ = 0.0;
};

}  // namespace velkstra::game
