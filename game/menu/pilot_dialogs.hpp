// The pilots page's two dialogs, each a full-screen overlay under the menu's root that keeps
// running while the game is paused and frees itself when closed.
//
// PilotNameDialog (create and rename): a card with the caption, the name field (at most 18
// characters, the pilot's name shown as typed, never translated), the confirm and cancel buttons
// and an error line. Confirm (or Enter) emits `confirmed` once with the trimmed text cut to 18,
// then waits in `submitting` until the page closes it or shows an error.
//
// PilotDeleteDialog: "SUPPRIMER CE PILOTE ?" with the pilot's name, what deletion removes and
// that the other pilots stay; "ANNULER" has the focus. While `submitting`, Back keeps it open.
//
// Both close themselves on the first frame where `context_valid` says the dialog no longer makes
// sense (another pilot, another page, a match that can be resumed).
#pragma once

#include <functional>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Button;
class Label;
class LineEdit;
class PanelContainer;
class BoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class PilotNameDialog : public Control {
public:
    PilotNameDialog();
    // Builds the card with the members set so far; called once, before the first frame.
    void build();

    std::string caption = "CRÉER UN PILOTE";
    std::string action = "CRÉER";
    std::string initial_value;
    std::string placeholder = "Nom du pilote";
    int minimum_length = 1;
    std::function<bool()> context_valid;
    bool submitting = false;
    Signal<std::string> confirmed;

    void submit();
    void show_error(const std::string& text);
    void close();
    bool closing() const { return closing_; }
    // The field's text trimmed and cut to 18 characters.
    std::string value() const;

    LineEdit* field = nullptr;
    Button* confirm = nullptr;
    Button* cancel = nullptr;
    Label* error = nullptr;
    Label* title = nullptr;
    PanelContainer* card = nullptr;

protected:
    void process(double delta) override;

private:
    void update_confirm();
    void lay_out();
    BoxContainer* row_ = nullptr;
    Control* column_ = nullptr;
    bool closing_ = false;
};

class PilotDeleteDialog : public Control {
public:
    PilotDeleteDialog();
    void build();

    std::string pilot_name;
    std::function<bool()> context_valid;
    bool submitting = false;
    Signal<> confirmed;

    void submit();
    void show_error(const std::string& text);
    // Back: closes unless a deletion runs; consumed either way.
    void back();
    void close();
    bool closing() const { return closing_; }

    Button* confirm = nullptr;
    Button* cancel = nullptr;
    Label* message = nullptr;
    PanelContainer* card = nullptr;

protected:
    void process(double delta) override;

private:
    void lay_out();
    bool closing_ = false;
};

}  // namespace velkstra::game
