// FriendsOverlay: the screen on which a player gathers a group of friends for online play and
// follows it, a layer (depth 40) "OnlineFriendsOverlay" on the scene root over the menu. It holds
// no group data of its own: it draws the friends groups service, sends every action through it
// and redraws on its `changed` — rebuilding the body only when what it shows changed, so a poll
// that changes nothing keeps a scrolled list where it was. Names are shown as the service cleaned
// them, never translated.
#pragma once

#include <functional>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/ui/canvas_layer.hpp"

namespace velkstra {
class Button;
class Control;
class HBoxContainer;
class Label;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class AccountService;
class OnlineFriends;

class FriendsOverlay : public CanvasLayer {
public:
    static constexpr const char* NODE_NAME = "OnlineFriendsOverlay";
    static constexpr int LAYER = 40;

    // What the overlay asks of the page that opened it.
    struct Page {
        Control* control = nullptr;            // the page; the overlay closes when it leaves the tree
        AccountService* account = nullptr;     // for the privacy screen's reports
        std::function<void()> open_group_garage;
        std::function<void()> edit_group_settings;
    };

    FriendsOverlay();
    void setup(Page page, OnlineFriends& service);
    void close();
    void refresh();
    static std::string settings_caption(const std::string& mode, const Record& options);

    std::string selected_friend;
    bool invite_view = false;
    std::string render_signature;
    OnlineFriends* service = nullptr;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    void lay_out();
    void build_friends();
    void build_group();
    void identity_row(VBoxContainer& parent, const Record& profile, const std::string& detail, const std::string& name);
    Button* action(Control& parent, const std::string& name, const std::string& caption, bool available, bool accent = false,
                   std::function<void()> run = {});
    void send(const std::string& action, Record extra = Record::object());
    void report(const std::string& uid, const std::string& name);
    void enable_buttons();

    Page page_;
    Handle<Control> page_control_;
    Control* card_ = nullptr;
    Label* title_ = nullptr;
    Label* subtitle_ = nullptr;
    Label* status_ = nullptr;
    HBoxContainer* body_ = nullptr;
    Button* close_ = nullptr;
    float last_width_ = 0, last_height_ = 0;
    unsigned locale_revision_ = 0;
};

}  // namespace velkstra::game
