#include "game/menu/account_menu_page.hpp"

#include "game/diagnostic_screens/admin_entry.hpp"
#include "game/menu/garage_menu.hpp"

namespace velkstra::game {

AdminEntry* AccountMenuPage::admin_entry() const {
    Node* column = find_child("PendingColumn", false);
    return column ? column->find_child_as<AdminEntry>(AdminEntry::NODE_NAME, false) : nullptr;
}

void AccountMenuPage::refresh() {
    if (!garage_ || !garage_->store_account || admin_entry()) return;
    if (Node* column = find_child("PendingColumn", false)) AdminEntry::attach(*column, *garage_->store_account);
}

}  // namespace velkstra::game
