// The required-update notice: a shade over the menu and a card saying the application must be
// updated ("MISE À JOUR REQUISE"), the short text when a connected page was refused, the long one
// at start-up, and an "OK" button that has the focus and dismisses it. Its texts are already in
// the player's language and are not translated again.
//
// Invariants: at most one notice per menu (`attach` does nothing while a child named
// `RequiredUpdateNotice` exists); layer 120, above every menu layer; the card is as wide as the
// shade less 48, between 240 and 720.
#pragma once

#include "engine/ui/canvas_layer.hpp"

namespace velkstra {
class Control;
}

namespace velkstra::game {

class UpdateNotice : public CanvasLayer {
public:
    static constexpr int LAYER = 120;

    explicit UpdateNotice(bool startup = false);
    // Adds a notice under `target` unless one is there; the new notice, or null.
    static UpdateNotice* attach(Node& target, bool startup = false);
    // Also what the menu's back action calls.
    void dismiss();
    bool startup() const { return startup_; }

protected:
    void process(double delta) override;

private:
    bool startup_;
    Control* shade_ = nullptr;
    Control* card_ = nullptr;
};

}  // namespace velkstra::game
