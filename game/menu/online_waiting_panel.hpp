// OnlineWaitingPanel: the screen an online player sees from the moment a search starts until the
// match begins, and again when the search failed: what is searched for (the settings caption),
// the five steps of the online preparation, the seats of the coming match, rotating tips and the
// buttons to start, retry, cancel or go back. It keeps no state of the search: every refresh reads
// its session (a WaitingSession). It stands on its own display layer (15), over an opaque backdrop.
//
// Hand-over from the garage menu (`present_from`): the panel shows one layer below the menu,
// then, two frames later, closes the menu and takes layer 15; hiding the panel meanwhile (or a
// newer hand-over) leaves the menu open.
//
// A friends group's launch shows the group (its leader and how many are together, the members'
// seats until the server's, the vehicle the group's rules chose in place of the player's) and
// offers only Back, which the group service answers: the leader cancels the group's search, a
// member leaves the group; the panel stays until the service lets the search go.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/record.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Button;
class CanvasLayer;
class HBoxContainer;
class Label;
class PanelContainer;
class TouchScroll;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class GarageMenu;
class OnlineFriends;
class PilotList;
class PrepStepList;
class TipStrip;
class WaitingSession;

class OnlineWaitingPanel : public Control {
public:
    static constexpr int LAYER = 15;
    static constexpr float COMPACT_HEIGHT = 620.0f;

    OnlineWaitingPanel();
    ~OnlineWaitingPanel() override;

    // --- set before the panel enters the tree ---
    WaitingSession* session = nullptr;
    GarageMenu* garage = nullptr;
    /// The player's motion preference (reduced motion is its opposite); unset: motion on.
    std::function<bool()> motion;
    /// The profile the garage menu reopens with after Back (the scene's active profile).
    std::function<Record()> active_profile;
    /// Asks the main scene for a multiplayer action ("private_online").
    std::function<void(const std::string&)> request;

    void present_from(GarageMenu& menu);
    void refresh();
    void show_panel(bool shown);
    bool showing() const { return shown_; }
    Record requested_settings() const;
    void layout();
    void back();
    /// Hides the panel and reopens the garage menu on `page` with the scene's active profile.
    void return_to_garage(const std::string& page = "online");

    std::int64_t attempt = -1;
    bool compact = false;
    std::int64_t presentation_generation = 0;

    CanvasLayer* layer = nullptr;
    PanelContainer* card = nullptr;
    Label* heading = nullptr;
    Label* caption = nullptr;
    Label* connection_title = nullptr;
    PrepStepList* checklist = nullptr;
    PilotList* pilots = nullptr;
    Label* error = nullptr;
    TipStrip* tip = nullptr;
    Label* footer = nullptr;
    Button* play = nullptr;
    Button* friends = nullptr;
    Button* back_button = nullptr;

protected:
    void enter_tree() override;
    void process(double delta) override;

private:
    void build();
    // The friends group service, where the program made one; its changes redraw the panel.
    OnlineFriends* group_service();
    Control* root_ = nullptr;
    VBoxContainer* column_ = nullptr;
    HBoxContainer* top_ = nullptr;  // the heading, and on a short screen the caption beside it
    HBoxContainer* columns_ = nullptr;
    HBoxContainer* actions_ = nullptr;
    TouchScroll* scroll_ = nullptr;
    bool shown_ = false;
    int handover_frames_ = -1;
    std::int64_t handover_generation_ = 0;
    std::string drawn_locale_;
    Handle<OnlineFriends> followed_group_;
};

}  // namespace velkstra::game
