// The size budget of an experience ledger: at most MAX_EVENTS journal entries and MAX_BYTES of
// canonical text. It bounds what every commit reads, compares, hashes and uploads.
#pragma once

#include <cstddef>

#include "engine/core/record.hpp"

namespace velkstra::game::journal_budget {

inline constexpr std::size_t MAX_EVENTS = 8192;
inline constexpr std::size_t MAX_BYTES = 300000;

bool accepts(const Record& ledger);

}  // namespace velkstra::game::journal_budget
