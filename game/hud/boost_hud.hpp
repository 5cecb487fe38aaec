// The boost status label ("BoostStatus"): says whether the round's one boost is ready, running,
// spent, waiting for energy, or unknown to this client. Redraws only when its inputs change.
#pragma once

#include <optional>
#include <string>

#include "engine/ui/label.hpp"

namespace velkstra::game {

class BoostHud : public Label {
public:
    BoostHud();

    // The word shown for the boost; replaces every "BOOST" of the text.
    std::string caption = "BOOST";
    // Width the text must fit by shrinking its font (18 down to 15 px, else 14); 0: no fitting.
    float compact_text_width = 0.0f;
    // Draws the ink plate behind the text (the default look; off inside the compact card).
    bool plate = true;

    // used: the round's boost is spent; active: it runs; supported: this client knows the true
    // boost state; ready: a mode with a cost has enough energy.
    void show_boost(bool used, bool active, bool supported = true, bool ready = true);

protected:
    void draw() override;

private:
    struct Inputs {
        bool used, active, supported, ready;
        bool english;
        std::string caption;
        float width;
        bool operator==(const Inputs&) const = default;
    };
    std::optional<Inputs> last_;
};

}  // namespace velkstra::game
