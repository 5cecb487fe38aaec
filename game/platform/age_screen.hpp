// The age screen "AgeChoice": asks, by age range, how old the person who plays the gate's pilot
// is. Nine range buttons, "CONTINUER" (enabled once a range is picked), "ANNULER" when changing a
// stored declaration or "CONTINUER SANS RENSEIGNER" otherwise, a message line and the privacy
// button. Every action first checks that the gate's pilot is still the one the screen was made
// for, so a screen left open across a pilot switch never declares for the wrong pilot.
//
// Invariants: layer 90; French texts translated at display, the pilot's name never; a failed
// declaration keeps the screen open with its message.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/canvas_layer.hpp"

namespace velkstra {
class Button;
class Control;
class GridContainer;
class Label;
}  // namespace velkstra

namespace velkstra::game {

class AgeScreen : public CanvasLayer {
public:
    static constexpr const char* NODE_NAME = "AgeChoice";
    static constexpr int LAYER = 90;
    // Shown when the declarations file and its backup could not be read.
    static constexpr const char* DAMAGED =
        "L’âge enregistré sur cet appareil n’a pas pu être relu. Indique-le de nouveau ; le fichier endommagé est conservé.";

    // `open_policy` opens the privacy policy in the browser and answers the text to show when
    // that failed ("" on success); absent, the safety service opens it.
    explicit AgeScreen(std::function<std::string()> open_policy = {});

    void select(const std::string& range);
    void confirm();
    void secondary();  // "ANNULER" or "CONTINUER SANS RENSEIGNER"
    void privacy();
    void close();

    const std::string& selected() const { return selected_; }
    const std::string& expected_profile() const { return expected_; }
    Label* message() const { return message_; }
    Button* confirm_button() const { return confirm_; }
    Button* secondary_button() const { return secondary_; }

    Signal<> closed;

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    // Sizes the form for the screen (also before the first frame, so a tap in that frame lands
    // where the form stays).
    void fit();

    std::string expected_;
    std::string selected_;
    bool change_ = false;
    std::function<std::string()> open_policy_;
    Control* form_ = nullptr;
    GridContainer* grid_ = nullptr;
    std::vector<Button*> ranges_;
    Button* confirm_ = nullptr;
    Button* secondary_ = nullptr;
    Label* message_ = nullptr;
};

}  // namespace velkstra::game
