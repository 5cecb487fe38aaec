// SelectableText: a read-only, wrapping text field. It draws as a wrapping Label but takes the
// pointer and the focus: a press selects the whole text (highlighted), Ctrl+A selects it too and
// Ctrl+C copies the selection to the clipboard; Escape or losing the focus clears it. The text
// is never edited. Inside a TouchScroll it keeps its own presses, as text fields do.
#pragma once

#include "engine/ui/label.hpp"

namespace velkstra {

class SelectableText : public Label {
public:
    explicit SelectableText(std::string name = "SelectableText", std::string text = {});

    bool selected() const { return selected_; }
    void select_all();
    void deselect();
    // The selected text ("" without a selection).
    std::string selection() const { return selected_ ? text() : std::string(); }

    Color selection_color{0.35f, 0.55f, 0.95f, 0.35f};
    std::uint64_t look_inputs() const override { return (MinimumInputs() << Label::look_inputs() << selection_color).value(); }

    bool keeps_own_drag() const override { return true; }

protected:
    void draw() override;
    void gui_input(InputEvent& event) override;
    void focus_changed(bool focused) override;

private:
    bool selected_ = false;
};

}  // namespace velkstra
