// The home ticker: scrolls the server's short announcement (remote configuration) across the home
// screen, from the right edge to the left at 50 units a second, then rests 15 s with the text
// hidden before the next pass. It asks for the text every 0.5 s, not every frame, and is hidden
// while there is none.
//
// Invariants: never takes touches or focus; the text is the server's own (never translated);
// a frame moves the text at most 5 units.
#pragma once

#include <string>

#include "engine/ui/control.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {
class Label;
}

namespace velkstra::game {

class HomeBanner : public Control {
public:
    static constexpr float SPEED = 50.0f;
    static constexpr double PAUSE_S = 15.0;
    static constexpr double POLL_S = 0.5;
    static constexpr float INSET = 16.0f;

    HomeBanner();
    // The home page's surface style and the body font.
    void setup(StyleBoxRef style, FontRef font);
    void refresh_message();
    void fit_line();

    const std::string& text() const { return text_; }
    float offset() const { return offset_; }
    double pause() const { return pause_; }
    Control* inner() const { return inner_; }
    Label* line() const { return line_; }

protected:
    void process(double delta) override;
    void draw() override;

private:
    void position_line();

    StyleBoxRef style_;
    FontRef font_;
    Control* inner_ = nullptr;
    Label* line_ = nullptr;
    std::string text_;
    float offset_ = 0.0f;
    float period_ = 0.0f;
    float text_width_ = 1.0f;
    double pause_ = 0.0;
    double poll_ = 0.0;
};

}  // namespace velkstra::game
