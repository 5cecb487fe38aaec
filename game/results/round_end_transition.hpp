// RoundEndTransition: the full-screen announcement of a round's outcome (layer 80, above the HUD
// and the results screen, below the pilot detail popup). For 3.5 s it names the outcome of a
// RoundEndSummary while the race HUD fades out (first 0.25 s) and, in the last 0.25 s, the
// results screen fades in under it. A skip (the `ViewResults` button, a touch on it, Enter or
// Space) is allowed from 1 s and jumps to that last quarter second. It runs while the game is
// paused, completes at once when the application goes to the background, and cancels when it
// leaves the tree or the results screen does.
//
// States: idle → running (play) → revealing (from 3.25 s or a skip) → idle (complete at 3.5 s,
// or cancel). A round is announced once per summary id (`last_id`), even after its announcement
// has ended; an empty id announces every time.
//
// Invariants: every item whose opacity the announcement changed gets its captured colour back on
// completion and on cancel; it never keeps a pointer to a node that may be freed (handles only).
// Texts are shown as given, never translated nor used as a format.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/math/color.hpp"
#include "engine/ui/canvas_layer.hpp"

namespace velkstra {
class Button;
class Control;
class HBoxContainer;
class Label;
class TextureRect;
class VBoxContainer;
struct InputEvent;
}  // namespace velkstra

namespace velkstra::game {

class RoundEndTransition : public CanvasLayer {
public:
    static constexpr int LAYER = 80;
    static constexpr double DURATION = 3.5;
    static constexpr double FADE = 0.25;
    static constexpr double SKIP_AFTER = 1.0;

    RoundEndTransition();

    // Starts the announcement over `hud` (faded out) and `results` (faded in); false when nothing
    // starts.
    bool play(const Record& summary, Node* hud, Node* results);
    void cancel();
    // A skip request: only while running, from SKIP_AFTER and not yet revealing.
    void skip();
    // One frame of `delta` seconds (the per-frame update; tests call it directly).
    void advance(double delta);

    std::string last_id;
    bool running() const { return running_; }
    bool revealing() const { return revealing_; }
    double elapsed() const { return elapsed_; }
    // The announcement's opacity (its root's).
    float opacity() const;

    Control* root = nullptr;
    Label* eyebrow = nullptr;
    Label* heading = nullptr;
    HBoxContainer* pilot_line = nullptr;
    TextureRect* avatar = nullptr;
    Label* names = nullptr;
    Label* subtitle = nullptr;
    Label* reason = nullptr;
    Button* view_results = nullptr;

protected:
    void ready() override;
    void process(double delta) override;
    void exit_tree() override;

private:
    struct Item {
        ObjectId id;
        Color colour;
    };
    void fill(const Record& summary);
    void lay_out();
    void complete();
    void restore_items();
    void forget();
    void set_items(std::vector<Item>& items, float factor);
    void on_input(InputEvent& event);
    static std::vector<Item> capture(Node* node);

    std::vector<Item> hud_items_;
    std::vector<Item> result_items_;
    ObjectId hud_;
    ObjectId results_;
    double elapsed_ = 0.0;
    bool running_ = false;
    bool revealing_ = false;
    Vector2 laid_out_for_;
    std::string heading_text_;
};

}  // namespace velkstra::game
