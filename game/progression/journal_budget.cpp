/*
 * Counts the journal entries first, so an overfull ledger is refused without building its
 * canonical text; both limits are inclusive.
 */
#include "game/progression/journal_budget.hpp"

namespace velkstra::game::journal_budget {

bool accepts(const Record& ledger) {
    if (ledger.is_object() && ledger.contains("local_events")) {
        const Record& events = ledger["local_events"];
        if (!events.is_object() || events.size() > MAX_EVENTS) return false;
    }
    return records::canonical_json(ledger).size() <= MAX_BYTES;
}

}  // namespace velkstra::game::journal_budget
