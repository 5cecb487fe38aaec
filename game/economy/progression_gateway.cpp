/*
 * Thin calls over the receipt builder and the journal: prepare hands back a receipt without
 * storing it, while commit has the journal build its own, so commit does not need prepare first.
 */
#include "game/economy/progression_gateway.hpp"

#include <algorithm>

#include "game/economy/fugitive_receipt.hpp"
#include "game/economy/transaction_journal.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game::progression_gateway {

Record prepare(const FugitifMatch& game, int slot) {
    Record made = fugitive_receipt::from_match(game, slot);
    if (made["ok"] != true) return made;
    const std::string profile = records::get_text(made["receipt"]["envelope"], "profile_id");
    const std::vector<std::string> ids = profiles::ids();
    // Exact text match against the ids listed now, after the receipt was built.
    if (std::find(ids.begin(), ids.end(), profile) == ids.end())
        return Record{{"ok", false}, {"reason", "profile_removed"}};
    return made;
}

Record commit(const FugitifMatch* game, int slot) { return TransactionJournal::live_commit(game, slot); }

Record confirmation(const Record& transaction) { return TransactionJournal::confirmation(transaction); }

}  // namespace velkstra::game::progression_gateway
