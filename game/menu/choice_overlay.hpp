// ChoiceOverlay: the full-screen picker layer the setup widgets open over their host: a dimming
// shade that closes it when pressed and, centred on it, the widget's own paper panel. Built once
// by its widget, then only shown and hidden.
//
// Invariants: the overlay covers its host (full rect); `closed` fires for a press on the shade
// only, never for presses inside the panel.
#pragma once

#include <functional>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class PanelContainer;
}

namespace velkstra::game {

class ChoiceOverlay : public Control {
public:
    explicit ChoiceOverlay(std::string name = "ChoiceOverlay");
    // The panel that holds the widget's column (paper, radius 20).
    Control* panel = nullptr;
    // Panel width: min(max_width, overlay width - 48), at least min_width; centred both ways.
    float max_width = 820.0f;
    float min_width = 0.0f;
    // Shows the overlay above the host's other children and places the panel.
    void open();
    void place();
    Signal<> shade_pressed;

protected:
    void gui_input(InputEvent& event) override;
};

}  // namespace velkstra::game
