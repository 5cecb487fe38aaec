// TouchChoices: an inline grid of buttons of which one is selected (the settings page's feel,
// steering and volume groups). A press selects its button and announces it; `select` never
// announces.
//
// Invariants: `buttons` and `captions` are in index order and as long as each other; `selected`
// is clamped into them (0 when empty). Writing `set_disabled` covers the buttons present then.
#pragma once

#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

namespace velkstra {
class Button;
}

namespace velkstra::game {

class TouchChoices : public GridContainer {
public:
    explicit TouchChoices(std::string name = "TouchChoices");
    // Appends one button per item (a caller refilling the grid frees the old ones first).
    void configure(const std::vector<std::string>& items, int count = 3, float height = 60.0f, int font_size = 22);
    void select(int index);
    void set_disabled(bool value);
    bool disabled() const { return disabled_; }

    int selected = 0;
    std::vector<Button*> buttons;
    std::vector<std::string> captions;
    Signal<int> item_selected;

private:
    bool disabled_ = false;
};

}  // namespace velkstra::game
