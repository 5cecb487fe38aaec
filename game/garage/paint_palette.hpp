// PaintPalette: the caption "CARROSSERIE · <paint>" and two rows of round paint swatches: the ten
// base paints (free, picked at once) and the other paints (marked "+"), which are picked only when
// the pilot owns them; otherwise the palette asks its owner to show that paint in the store.
//
// Invariants: `selected` is always a cleaned paint id; only base swatches show the choice (a
// check and a 3 px ink border); a press on an unowned paint emits `preview_requested` only and
// changes nothing; a press on the paint already selected emits `paint_selected` again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

namespace velkstra {
class Button;
class Label;
}  // namespace velkstra

namespace velkstra::game {

class PaintPalette : public VBoxContainer {
public:
    explicit PaintPalette(std::string name = "PaintPalette");
    void select(const std::string& value);
    // A press on the swatch of paint `id`, as the player's would.
    void press(const std::string& id);

    std::string selected = "orange";
    std::vector<Button*> buttons;
    Label* caption = nullptr;
    // The ledger of the pilot being edited; without it, the active pilot's.
    std::function<Record()> access_data;
    Signal<std::string> paint_selected;
    Signal<std::string> preview_requested;

protected:
    void enter_tree() override;

private:
    void build();
    bool built_ = false;
};

}  // namespace velkstra::game
