#include "game/store/season_transaction.hpp"

namespace velkstra::game::season_transaction {

Record credit(Record&, const Record& binding, std::int64_t gain) {
    if (binding.is_object() && binding.empty()) return Record{{"ok", true}, {"gain", 0}};
    if (gain < 0 || gain > MAX_SEASON_XP) return Record{{"ok", false}, {"reason", "season_binding"}};
    return Record{{"ok", false}, {"reason", "season_binding"}};
}

bool prepare_legacy(Record&, const Record&, const Record&, double) { return false; }

Record capture() { return Record::object(); }

}  // namespace velkstra::game::season_transaction
