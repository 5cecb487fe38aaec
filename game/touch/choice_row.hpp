// A grid of selectable buttons: one is marked selected ("  ✓" after its text); a press selects it
// and reports its index. The smallest form of the UI kit's choice grid that the steering settings
// need.
#pragma once

#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

namespace velkstra {
class Button;
}

namespace velkstra::game {

class ChoiceRow : public GridContainer {
public:
    explicit ChoiceRow(std::string name = "ChoiceRow");

    // One button per item (named `name` + index), `height` px high, the first selected.
    void configure(const std::vector<std::string>& items, int columns = 3, float height = 60, int font_size = 22);
    void select(int index);
    int selected() const { return selected_; }
    Button* button(int index) const;

    Signal<int> item_selected;

private:
    std::vector<std::string> items_;
    std::vector<ObjectId> buttons_;
    int selected_ = 0;
};

}  // namespace velkstra::game
