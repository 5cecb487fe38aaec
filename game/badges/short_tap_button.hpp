// ShortTapButton: a button whose only activation is `short_tapped`, raised for a tap released
// inside it within MAX_MS and MAX_MOVE px of its press, or for the accept action of a keyboard or
// controller. Its ordinary `pressed` never fires. Mouse clicks the system emulates from a touch
// are ignored for MAX_MS after the button last saw a touch, so one touch never acts twice.
//
// Invariants: at most one press is followed (the mouse, or one touch index); losing the focus or
// a change of visibility disarms it and forgets the touch. A disabled button ignores every event.
#pragma once

#include <cstdint>

#include "engine/core/signal.hpp"
#include "engine/ui/button.hpp"

namespace velkstra::game {

class ShortTapButton : public Button {
public:
    static constexpr float MAX_MOVE = 12.0f;
    static constexpr std::int64_t MAX_MS = 600;

    explicit ShortTapButton(std::string name = "ShortTapButton", std::string text = {});

    Signal<> short_tapped;
    bool armed() const { return armed_; }

protected:
    void gui_input(InputEvent& event) override;
    void focus_changed(bool focused) override;
    void visibility_notification() override;

private:
    void finish(Vector2 at, bool inside);
    void disarm();

    Vector2 press_at_;
    std::int64_t press_ms_ = 0;
    bool armed_ = false;
    int touch_ = -1;
    std::int64_t ignore_mouse_until_ = 0;
};

}  // namespace velkstra::game
