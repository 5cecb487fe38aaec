// The single ledger writer: the only way a round played alone or in a local room enters a
// pilot's experience ledger, for all three modes.
//
// One commit records the round in the statistics, evaluates it with the mode's evaluator
// (career rule for King and abandoned rounds, the Coliseum evaluator, the Fugitif simulator),
// credits season XP, stores the journal entry (LedgerEvent {id, mode, source, payload, ordinal,
// at}) under `local_events` and saves the ledger. A result id is credited once: an identical
// re-commit is a duplicate worth 0 XP, a re-commit with other content is refused.
//
// Commit report: the evaluator's report without its ledger, plus season, enabled, source,
// event_id, status ("committed", "duplicate", "io_error"), persisted, live_credited,
// statistics_saved and, on a failed save, reason "disk". A refusal answers {persisted false,
// gain 0, reason, statistics_saved}. Reasons: invalid_binding, event_conflict, capacity,
// generation, season_binding, season_capacity, invalid_result, the Fugitif check's words,
// invalid_slot, and disk (the ledger could not be read or written).
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/progression/round_result.hpp"

namespace velkstra::game::shared_writer {

inline constexpr std::size_t MAX_EVENTS = 8192;

Record commit(const RoundResult& round);
// The same from a round already in its journal form (the King's records build theirs so).
Record commit(std::string_view profile, std::string_view mode, std::string_view id, const Record& payload,
              std::string_view source = "solo");
// Applies one journal entry to a copy of `ledger` without saving: {ok true, ledger, ...report}
// or {ok false, reason}. Everything it needs travels in the entry, so a replay on another copy
// of the ledger gives the same result.
Record apply_event(const Record& ledger, const Record& event, std::string_view profile);
// The mode's evaluator: its report with ok, duplicate and the new ledger.
Record calculate(const Record& ledger, std::string_view mode, std::string_view id, const Record& payload,
                 std::string_view profile);
// A Coliseum ("coliseum") or Fugitif ("fugitif") round of a local room, for the pilot at `slot`
// of the host's final message {facts [...], result}. The host's numbers are clamped to one
// round's generous bounds before they can unlock anything.
Record local_result(std::string_view profile, std::string_view mode, std::string_view id, const Record& slot,
                    const Record& message, const Record& options, const Record& career = Record::object(),
                    const Record& season = Record::object());
bool prepare_season_legacy(Record& ledger, double now = -1);

}  // namespace velkstra::game::shared_writer
