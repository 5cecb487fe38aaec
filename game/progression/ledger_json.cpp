/*
 * Serialises both records in full on every call, whatever their size.
 */
#include "game/progression/ledger_json.hpp"

namespace velkstra::game::ledger_json {

bool same(const Record& a, const Record& b) { return records::canonical_json(a) == records::canonical_json(b); }

}  // namespace velkstra::game::ledger_json
