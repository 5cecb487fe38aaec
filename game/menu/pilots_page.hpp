// PilotsPages: the pilots module of the garage menu. It registers two pages: "achievements" (the
// badge browser, hosted by BadgeMenuPage) and "profiles", the pilots of this device ("MES
// PILOTES"), where the player creates, renames, deletes and switches pilots and opens the backups.
//
// Every pilot change is refused while `blocked()`: a match can be resumed or a room or online
// session is not closed (the menu's `identity_change_blocked`). Creation also waits for the
// account's capacity: signed in, the account's server list is asked once per visit ({"action":
// "list"} of `qz_online`); 3 pilots there, or a further page, refuse a new one. A reply that a
// newer request, a sign-out or another account overtook is dropped by its stamp.
//
// Dialogs outlive nothing: a dialog closed while its request runs makes the page ignore the
// outcome, and every outcome checks again that the pilot it was for is still the active one.
#pragma once

#include <functional>

#include <cstdint>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/node.hpp"

namespace velkstra {
class Button;
class Label;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class AccountService;
class BadgeMenuPage;
class GarageMenu;
class MenuPage;
class PilotDeleteDialog;
class PilotNameDialog;

class PilotsPages : public Node {
public:
    PilotsPages() : Node("PilotsPages") {}
    void setup(GarageMenu& garage);
    void refresh_profiles();
    void refresh_badges();
    // Back and the menu's popup closing: the delete dialog first (kept while it submits), then
    // the name dialog; true when one was open.
    bool close_name_dialog();
    bool blocked() const;

    void refresh_creation_controls();
    void refresh_account_capacity();
    void create_pressed();
    void rename_pressed();
    void delete_pressed();
    void backups_pressed();
    // Makes `id` the active pilot, reloads the match profile for it and reopens the menu here.
    void switch_to(const std::string& id);

    BadgeMenuPage* badges = nullptr;
    MenuPage* page = nullptr;
    VBoxContainer* list = nullptr;
    Label* count = nullptr;
    Label* status = nullptr;
    Button* create = nullptr;
    Button* backups = nullptr;
    Button* rename = nullptr;
    Button* remove = nullptr;

    std::string filter = "Toutes";
    bool account_full = false;
    bool checking_capacity = false;
    std::string capacity_account;
    std::int64_t capacity_request = 0;
    // A failure that must outlast the menu's reload (a deletion that left files behind).
    std::string notice;

    PilotNameDialog* name_dialog() const;
    PilotDeleteDialog* delete_dialog() const;

private:
    // The name dialog over the menu, valid while `expected` stays the active pilot on this page;
    // `prepare` sets its texts before it is built.
    PilotNameDialog* open_name_dialog(const std::string& expected, const std::function<void(PilotNameDialog&)>& prepare);
    void account_changed();
    bool roster_full() const;
    std::string account_id() const;
    GarageMenu* garage_ = nullptr;
    // The saves panel's account service: the page's own, made at the first opening and kept.
    Handle<AccountService> saves_account_;
    Handle<PilotNameDialog> name_dialog_;
    Handle<PilotDeleteDialog> delete_dialog_;
    bool changed_connected_ = false;
};

}  // namespace velkstra::game
