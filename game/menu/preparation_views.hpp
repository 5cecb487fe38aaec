// The start-preparation checklist on screen: the step icon (`PrepStepIcon`: done, active with a
// spinner turning once a second, error, or a plain ring), the step list (`PrepStepList`: one row
// per step with its icon, a title with the state's suffix and, for an active or failed step, its
// detail line) and the full-screen preparation panel (`PrepLoadingPanel`) a room shows while a
// round loads, with its cancel button leaving the room.
//
// The list keeps its row widgets while the number of rows and the compactness stay the same and
// only rewrites them; its owner sets `compact`, `language` and `reduced_motion` before `refresh`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Button;
class CanvasLayer;
class Label;
class PanelContainer;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class ProgressModel;
class RoomSession;

class PrepStepIcon : public Control {
public:
    PrepStepIcon();
    std::string state = "pending";
    double angle = 0.0;
    bool reduced_motion = false;

protected:
    void process(double delta) override;
    void draw() override;
};

class PrepStepList : public Control {
public:
    struct Row {
        PrepStepIcon* icon = nullptr;
        Label* title = nullptr;
        Label* detail = nullptr;
    };

    PrepStepList();
    ~PrepStepList() override;

    ProgressModel* model = nullptr;
    std::string language = "fr";
    bool reduced_motion = false;
    bool compact = false;
    std::vector<Row> rows;

    void bind(ProgressModel* bound, const std::string& locale = "fr");
    void refresh();
    // The title a row shows: its label and the state's suffix.
    static std::string title_of(const std::string& label, const std::string& state, bool english);

private:
    void build(std::size_t count);
    VBoxContainer* column_ = nullptr;
    bool built_compact_ = false;
    int connection_ = -1;
};

class PrepLoadingPanel : public Control {
public:
    static constexpr int LAYER = 14;

    PrepLoadingPanel();
    RoomSession* session = nullptr;
    // The active pilot's motion preference (reduced motion is its opposite); unset, motion on.
    std::function<bool()> motion;

    PrepStepList* list = nullptr;
    Button* cancel = nullptr;
    PanelContainer* card = nullptr;

    void refresh();
    void lay_out();
    void show_panel(bool value);
    bool showing() const { return shown_; }

protected:
    void enter_tree() override;

private:
    void build();
    CanvasLayer* layer_ = nullptr;
    Control* root_ = nullptr;
    bool shown_ = false;
};

}  // namespace velkstra::game
