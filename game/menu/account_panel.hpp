// AccountPanel: "SAUVEGARDES DES PILOTES", opened over the garage from the pilots page. Sign in
// with Google, save the active pilot to the cloud, list the account's cloud pilots and restore a
// copy of one, settle a restored copy's statistics conflict, read the pilot's recent online XP.
//
// A full-screen layer (shade, centred card that scrolls vertically). One action at a time: while
// `busy` every action, restore and resolution button is disabled and "RETOUR" is ignored.
// Restore and resolution buttons remember the account that showed them and work only while that
// account is signed in. A session change clears the results and reads the active pilot again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/ui/control.hpp"

namespace velkstra {
class Button;
class Label;
class PanelContainer;
class VBoxContainer;
class FlowContainer;
}  // namespace velkstra

namespace velkstra::game {

class AccountService;

class AccountPanel : public Control {
public:
    AccountPanel();
    // Builds the card and starts listening to `service`; called once, after the members are set.
    void open(AccountService* service);
    // The account service the panel acts through, while it lives.
    AccountService* service() const;

    std::function<void()> refresh_owner;  // the owner page's pilot list refresh, on closing
    std::string profile_id;
    bool busy = false;

    Label* status = nullptr;
    Button* google = nullptr;
    Button* save = nullptr;
    Button* find = nullptr;
    Button* history = nullptr;
    Button* back = nullptr;
    VBoxContainer* results = nullptr;
    PanelContainer* card = nullptr;

    struct RestoreButton {
        Button* button = nullptr;
        std::string account;
        std::string pilot;
    };
    struct ResolutionButton {
        Button* button = nullptr;
        std::string account;
        std::string pilot;
        std::string profile;
        std::string choice;
    };
    std::vector<RestoreButton> restores;
    std::vector<ResolutionButton> resolutions;

    // The actions (the buttons' presses).
    void save_pressed();
    void find_pressed();
    void history_pressed();
    void restore_pressed(std::size_t index);
    void resolve_pressed(std::size_t index);
    void back_pressed();
    void google_pressed();

    // "%s · %s · +%d XP" for one history row.
    static std::string history_line(const Record& row);

protected:
    void process(double delta) override;

private:
    bool start();
    void finish(const std::string& text);
    void refresh_sign_in();
    void session_changed();
    void clear_results();
    void show_choice(const std::string& account, const std::string& pilot, const std::string& profile);
    void list_page(std::string cursor, int page, std::string account);
    void history_page(std::string cursor, int page, std::string pilot, std::shared_ptr<Record> rows);
    void lay_out();
    ObjectId service_;
    float keyboard_ = 0;  // the on-screen keyboard's height in layout units (none on a desktop)
    bool closing_ = false;
};

}  // namespace velkstra::game
