// AccountMenuPage: the account page ("MON COMPTE"). It is a view over the garage's account
// service and keeps nothing of its own but the reader's place: every refresh builds the content
// anew from the service's state (sign-in section, pilots, age and privacy actions, the admin
// entry, the local activity journal). The scroll offset survives a rebuild while the shown
// account stays the same and returns to the top when another account is shown.
//
// The two sections stand side by side from 900 px of width and are stacked below that; a resize
// across that width rebuilds the content.
#pragma once

#include <functional>
#include <string>

#include "engine/core/record.hpp"
#include "game/menu/menu_page.hpp"

namespace velkstra {
class Button;
class Control;
class TouchScroll;
class VBoxContainer;
}  // namespace velkstra

namespace velkstra::game {

class AccountService;
class AdminEntry;

class AccountMenuPage : public MenuPage {
public:
    AccountMenuPage();
    void setup(GarageMenu& garage) override;
    void refresh() override;
    AdminEntry* admin_entry() const;

    // "Connexion Google · 2026-01-05 00:00:00 UTC": the journal line of one activity entry.
    static std::string activity_line(const Record& entry);
    // The last five entries of a journal, oldest first.
    static Record last_entries(const Record& entries);

    TouchScroll* scroll = nullptr;
    Control* content = nullptr;
    std::string account_id;

protected:
    void process(double delta) override;

private:
    void build(VBoxContainer& page);
    void sign_in_section(VBoxContainer& section, bool locked);
    void pilots_section(VBoxContainer& section);
    void journal(VBoxContainer& page);
    Button* button(Control& parent, const std::string& name, const std::string& caption, std::function<void()> action,
                   bool disabled);
    void age_action(Control& parent, bool locked);
    void confirm_switch();
    void confirm_logout();
    void open_confirmation(const std::string& title, const std::string& text, const std::string& confirm,
                           std::function<void()> action);
    AccountService* service() const;
    bool stacked_ = false;
};

}  // namespace velkstra::game
