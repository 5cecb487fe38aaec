// OptionButton: a button showing the selected one of its items; activating it opens the list of
// items on a pop-up layer above everything (layer 128), under the button where there is room.
// Choosing an item selects it, closes the list and raises item_selected(index); a press on the
// shade around the list closes it without a choice. The list's buttons are named "Item0", "Item1"...
#pragma once

#include <string>
#include <vector>

#include "engine/ui/button.hpp"

namespace velkstra {

class CanvasLayer;

class OptionButton : public Button {
public:
    static constexpr int POPUP_LAYER = 128;
    explicit OptionButton(std::string name = "OptionButton");

    void add_item(const std::string& text, int id = -1);
    void clear_items();
    int item_count() const { return static_cast<int>(items_.size()); }
    std::string item_text(int index) const;
    int item_id(int index) const;
    void set_item_disabled(int index, bool disabled);

    int selected() const { return selected_; }
    int selected_id() const { return item_id(selected_); }
    // Selects without raising item_selected (-1 clears the selection).
    void select(int index);

    void show_popup();
    void close_popup();
    bool is_popup_open() const;
    CanvasLayer* popup() const;
    // The style of the list's panel and items (null: the button's own styles).
    StyleBoxRef popup_style;

    Signal<int> item_selected;

protected:
    bool on_activated() override {
        show_popup();
        return true;
    }

private:
    void choose(int index);
    struct Item {
        std::string text;
        int id;
        bool disabled;
    };
    std::vector<Item> items_;
    int selected_ = -1;
    ObjectId popup_;
};

}  // namespace velkstra
