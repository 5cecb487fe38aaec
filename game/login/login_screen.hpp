// The login screen: the first-run layer ("LoginChoice", depth 60, runs while paused) in which
// the player chooses how to play (with Google, or as a guest on this device), then follows the
// sign-in, the roster loading or the creation of the first pilot, shows failures with a retry,
// and removes itself as soon as a login choice is stored and a pilot is active.
//
// It does no sign-in work of its own: it calls the account service it is handed (`service`),
// the age gate and the pilot registry, and redraws on every `changed` of the service. The phase
// is recomputed from scratch on every refresh (`view()`) from the screen's own members and the
// service's state; nothing else is stored.
//
// Whoever opens it (the garage menu) sets `service` before adding it to the tree, and may hand
// in the age screen and the privacy screen through the two hooks; without them the screen goes
// on as if the age screen had been answered, and the privacy link does nothing.
#pragma once

#include <functional>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/color.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Button;
class Control;
class Label;
}  // namespace velkstra

namespace velkstra::game {

class AccountService;

// The status row's glyph, tinted orange: the activity glyph (an open ring) while the screen
// works, turned by `angle`, and the error glyph (a disc holding an exclamation mark), upright.
class LoginStatusIcon : public Control {
public:
    static constexpr float SIZE = 42.0f;
    LoginStatusIcon();
    bool error = false;
    float angle = 0.0f;
    Color tint;

protected:
    void draw() override;
};

class LoginScreen : public CanvasLayer {
public:
    static constexpr const char* NODE_NAME = "LoginChoice";
    static constexpr int DEPTH = 60;
    static constexpr const char* DAMAGED =
        "Ton choix de connexion enregistré sur cet appareil n’a pas pu être relu. Choisis de nouveau comment jouer.";

    LoginScreen();

    // What the screen shows, computed from its members and the service.
    struct View {
        std::string phase;  // "choice", "connecting", "loading", "creating", "error"
        std::string stage;
        std::string title;
        std::string message;
        bool choice_visible = false;
        bool progress_visible = false;
        bool google_disabled = false;
        bool guest_disabled = false;
        bool create_visible = false;
        bool create_disabled = false;
        bool retry_visible = false;
        bool back_visible = false;
        bool error_icon = false;
        bool damaged_notice = false;  // the kept login choice could not be read
    };

    Handle<AccountService> service;
    std::string phase = "choice";
    std::string operation = "google";
    bool choosing = false;
    std::string local_error;
    bool creating_local = false;

    // Shows the age screen for the active pilot; answers whether one opened.
    std::function<bool()> show_age_screen;
    // Whether that age screen is still open.
    std::function<bool()> age_screen_open;
    // Opens the privacy and safety screen.
    std::function<void()> open_privacy;

    // Emitted when the screen closes itself (the login is settled).
    Signal<> settled;

    // The controls' actions (the buttons call them; tests and scripts may too).
    void continue_with(const std::string& method);
    void retry();
    void back_to_choice();
    void create();

    View view() const;
    // Recomputes the view, applies it to the controls, and closes the screen once settled.
    void refresh();

    // The layout rules: compact at most 540 high, two columns from 880 wide.
    struct Layout {
        bool compact = false;
        bool two_columns = false;
        int title_size = 54;
        int status_size = 29;
        int margin = 32;
    };
    static Layout layout_for(float width, float height);

    // Whether the login screen must open: the stored login choice is "none" or no pilot is active.
    static bool needed();
    // What the garage menu calls after its start and after every `changed` of its account
    // service: opens the screen under `parent` with that service unless one is open or none is
    // needed; answers the open screen (null when none).
    static LoginScreen* open_if_needed(Node* parent, AccountService* service);

protected:
    void ready() override;
    void process(double delta) override;

private:
    void build();
    void apply_layout();
    void finish_choice();
    void after_age(std::function<void()> next);
    void close();

    Control* root_ = nullptr;
    Control* illustration_ = nullptr;
    Control* choice_group_ = nullptr;
    Control* progress_group_ = nullptr;
    Control* filler_ = nullptr;
    LoginStatusIcon* status_icon_ = nullptr;
    Label* title_ = nullptr;
    Label* status_title_ = nullptr;
    Label* message_line_ = nullptr;
    Label* damaged_line_ = nullptr;
    Label* assurance_ = nullptr;
    Button* google_ = nullptr;
    Button* guest_ = nullptr;
    Button* retry_ = nullptr;
    Button* back_ = nullptr;
    Button* create_ = nullptr;
    std::function<void()> waiting_age_;
    bool auto_create_queued_ = false;
    bool closing_ = false;
    float icon_angle_ = 0;
};

}  // namespace velkstra::game
