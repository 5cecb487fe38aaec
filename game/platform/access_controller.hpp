// The global node "AgeAccess": decides when the age screen is shown. Once a language is chosen
// and the first choice between guest and Google sign-in has been made, it restores the active
// pilot's declaration, or shows the screen when there is none and the player has not skipped it in
// this run; it resumes an interrupted Google profile recovery instead of asking; it closes any
// open screen on every change of the gate and asks again where still needed; it tells the gate
// when the application leaves or regains the foreground; and it opens the screen when a page asks
// to change the age.
//
// Invariants: no age screen before a language is chosen; at most one screen at a time, and never
// one that outlives a change of pilot, band, recovery or foreground.
#pragma once

#include <functional>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/object.hpp"

namespace velkstra::game {

class AgeScreen;

class AccessController : public Node {
public:
    static constexpr const char* NODE_NAME = "AgeAccess";

    // "none" (no first choice yet), "guest" or "google": the login choice of the sign-in screens.
    using LoginChoice = std::function<std::string()>;
    explicit AccessController(LoginChoice login_choice = {});
    ~AccessController() override;

    void show_age_screen();
    void request_age_screen();
    void age_access_changed();
    // The application was paused (false) or resumed (true).
    void set_foreground(bool value);

    AgeScreen* screen() const;
    // Opens the privacy policy; given to every screen this node opens.
    std::function<std::string()> open_policy;

protected:
    void enter_tree() override;
    void exit_tree() override;

private:
    void advance();
    void close_screen();
    void on_language_selected();
    bool language_chosen() const;

    LoginChoice login_choice_;
    Handle<AgeScreen> screen_;
    int observer_ = -1;
    bool edit_after_language_ = false;
};

}  // namespace velkstra::game
