// AccountMenuPage: the account page ("MON COMPTE") until the account page itself is built: it says
// so, and under its note holds the admin account's entry to the performance lab, which exists
// only while the signed-in account is the admin's (checked at each visit; the entry then
// follows the account on its own).
#pragma once

#include "game/menu/menu_page.hpp"

namespace velkstra::game {

class AdminEntry;

class AccountMenuPage : public PendingPage {
public:
    AccountMenuPage() : PendingPage("AccountPage", "MON COMPTE") {}
    void refresh() override;
    AdminEntry* admin_entry() const;
};

}  // namespace velkstra::game
