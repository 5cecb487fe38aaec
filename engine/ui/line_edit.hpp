// LineEdit: a one-line text field. Taking the focus asks the platform for the on-screen
// keyboard (Input::show_virtual_keyboard), losing it hides the keyboard. Typed text is inserted
// at the caret; control characters and line breaks are dropped; max_length (in characters, 0 for
// none) cuts what does not fit. Enter raises text_submitted.
#pragma once

#include <string>

#include "engine/ui/control.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {

class LineEdit : public Control {
public:
    explicit LineEdit(std::string name = "LineEdit");

    const std::string& text() const { return text_; }
    // Sets the text (cut to max_length), caret at the end; raises no signal.
    void set_text(std::string text);
    std::string placeholder_text;
    int max_length = 0;
    bool editable = true;
    bool secret = false;
    void set_max_length(int n);

    int caret_column() const { return caret_; }  // in characters
    void set_caret_column(int column);

    FontRef font;
    int font_size = 16;
    Color font_color{1, 1, 1, 1};
    Color placeholder_color{0.6f, 0.6f, 0.6f, 1};
    Color caret_color{1, 1, 1, 1};
    StyleBoxRef style_normal;
    StyleBoxRef style_focus;

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    // Inserts at the caret as if typed (respects max_length; raises text_changed).
    void insert_text_at_caret(const std::string& text);

    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override;
    std::uint64_t look_inputs() const override {
        return (MinimumInputs() << static_cast<const void*>(font.get()) << font_color << placeholder_color << caret_color << secret << static_cast<const void*>(style_normal.get()) << static_cast<const void*>(style_focus.get()))
            .value();
    }
    bool keeps_own_drag() const override { return true; }

protected:
    void draw() override;
    void gui_input(InputEvent& event) override;
    void focus_changed(bool focused) override;

private:
    void changed();
    std::string text_;
    int caret_ = 0;
};

}  // namespace velkstra
