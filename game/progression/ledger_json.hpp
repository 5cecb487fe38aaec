// Canonical comparison of two ledgers (or any two records): equal when their canonical JSON
// texts (sorted keys, no spaces, whole reals as integers) are equal, so a ledger that went
// through a file or the network compares equal to the one it was made from.
#pragma once

#include "engine/core/record.hpp"

namespace velkstra::game::ledger_json {

bool same(const Record& a, const Record& b);

}  // namespace velkstra::game::ledger_json
