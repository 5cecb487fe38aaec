// The quality consent dialog: a full-screen notice that asks whether the game may collect a
// technical summary of its rounds, with "Refuser" and "Accepter". Switched off in this build:
// nothing adds it to the tree. Added, it asks by itself while no decision is stored (never on a
// headless run). Its language is the opener's choice (`english`), not the locale's.
//
// Invariants: layer 100; one overlay at a time; an acceptance that could not be saved keeps the
// dialog open with its notice and leaves the run refused.
#pragma once

#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "game/services/quality_consent.hpp"

namespace velkstra {
class Control;
class Label;
}  // namespace velkstra

namespace velkstra::game {

class ConsentDialog : public CanvasLayer {
public:
    static constexpr int LAYER = 100;

    explicit ConsentDialog(bool has_display, QualityConsent consent = QualityConsent());

    void show_choice();
    void apply_choice(bool accepted);
    bool shown() const { return overlay_ != nullptr; }
    const QualityConsent& consent() const { return consent_; }
    Label* notice_line() const { return notice_; }

    bool english = false;
    // After every choice, with whether collection is now permitted.
    Signal<bool> decision_changed;

protected:
    void enter_tree() override;

private:
    void close();

    bool has_display_;
    QualityConsent consent_;
    Control* overlay_ = nullptr;
    Label* notice_ = nullptr;
};

}  // namespace velkstra::game
