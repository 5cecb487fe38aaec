// PrivacyScreen: the privacy and safety screen, a full-screen layer "PrivacySafety" (level 70) on
// the scene root that runs its own safety service for the account it is given. Pages: `home`,
// `data`, `rules`, `blocks`, `recent`, `report` (about one player) and `delete` (the account
// deletion request). A deletion is confirmed only for the account signed in when the deletion
// page was entered, with the acknowledgement ticked and a prepared token; a report page opened
// for one account falls back to the home page when the account changes. At most one stands on
// the root; "FERMER" closes it, "RETOUR" and the back key return to the page's parent and close it
// from the home page (and a report opened for a player).
#pragma once

#include <functional>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/ui/canvas_layer.hpp"

namespace velkstra {
class Button;
class Control;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class AccountService;
class SafetyService;

class PrivacyScreen : public CanvasLayer {
public:
    static constexpr const char* NODE_NAME = "PrivacySafety";
    static constexpr int LAYER = 70;

    PrivacyScreen();
    // Adds the screen to the root of `parent`'s tree (the one already there, if any) for
    // `account`; `player` {uid, name} is the target of the "report" page.
    static PrivacyScreen* open(Node& parent, AccountService* account, const Record& player = Record::object(),
                               const std::string& initial = "home");
    static std::string txt(const std::string& fr, const std::string& en);
    void close();
    void navigate(const std::string& next);
    void back();
    void report_player(const Record& player);
    void render();

    SafetyService* service = nullptr;
    std::string mode = "home";
    Record target = Record::object();
    bool acknowledged = false;
    std::string confirmation_uid;
    std::string reason = "name";
    bool report_from_recent = false;
    std::string report_uid;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    void setup(AccountService* account, const Record& player, const std::string& initial);
    void build_home(VBoxContainer& stack);
    void build_delete(VBoxContainer& stack);
    void build_report(VBoxContainer& stack);
    void build_rules(VBoxContainer& stack);
    void build_data(VBoxContainer& stack);
    void build_blocks(VBoxContainer& stack);
    void build_recent(VBoxContainer& stack);
    Control* grid(VBoxContainer& stack);
    Button* button(Control& parent, const std::string& name, const std::string& text, bool accent, int size,
                   std::function<void()> action, bool disabled = false);
    VBoxContainer* stack_ = nullptr;
    Handle<AccountService> account_;
    bool account_node_ = false;
    int columns_ = 0;
    bool render_pending_ = false;
};

}  // namespace velkstra::game
