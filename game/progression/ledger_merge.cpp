#include "game/progression/ledger_merge.hpp"

#include <algorithm>
#include <vector>

#include "game/core/numbers.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/career_generation.hpp"
#include "game/progression/performance.hpp"
#include "game/progression/journal_budget.hpp"
#include "game/progression/ledger_json.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/store/season_transaction.hpp"

namespace velkstra::game::ledger_merge {
namespace {

Record refused(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }

bool generational(const Record& ledger) { return ledger.is_object() && ledger.contains("generation"); }

std::string career_pilot(const Record& ledger) { return records::get_text(records::get_record(ledger, "career"), "pilot_id"); }

std::int64_t ordinal_of(const Record& event) {
    if (!event.is_object() || !event.contains("ordinal")) return 0;
    return numbers::int_or(event["ordinal"], 0);
}

// `events` applied in order onto `merged`, its season legacy prepared, and the cosmetics `kept`
// from before the season on this device kept; false when an event does not apply.
bool apply_onto(Record& merged, const std::vector<std::pair<std::string, Record>>& events, const Record& kept,
                std::string_view profile) {
    for (const auto& [id, event] : events) {
        const Record applied = shared_writer::apply_event(merged, event, profile);
        if (applied.value("ok", Record(false)) != Record(true)) return false;
        merged = applied["ledger"];
    }
    shared_writer::prepare_season_legacy(merged);
    if (!kept.empty()) {
        if (!merged.contains("retained_cosmetics") || !merged["retained_cosmetics"].is_object())
            merged["retained_cosmetics"] = Record::object();
        for (const auto& [key, value] : kept.items()) merged["retained_cosmetics"][key] = value;
    }
    return true;
}

}  // namespace

std::string ledger_hash(const Record& ledger) { return records::canonical_sha256(ledger); }

Decision decide(const Record& base, const std::string& base_hash, const Record& local, const Record& remote) {
    if (ledger_json::same(local, remote)) return Decision::Nothing;
    const bool known = base.is_object() && !base.empty();
    auto is_base = [&](const Record& ledger) {
        if (known) return ledger_json::same(ledger, base);
        return !base_hash.empty() && ledger_hash(ledger) == base_hash;
    };
    const bool local_moved = !is_base(local);
    const bool remote_moved = !is_base(remote);
    if (local_moved && remote_moved) return Decision::Merge;
    if (!local_moved && remote_moved) return Decision::TakeRemote;
    return Decision::KeepLocal;
}

Record merge_local(const Record& base, const Record& local, const Record& remote, std::string_view profile) {
    // Generation ledgers merge only among well-formed careers of one career pilot: a receipt
    // recognises a round that both sides hold, and nothing of another career is ever replayed.
    if (generational(local) || generational(remote)) {
        if (!career_generation::valid(base) || !career_generation::valid(local) || !career_generation::valid(remote))
            return refused("generation");
        const std::string pilot = career_pilot(local);
        if (career_pilot(base) != pilot || career_pilot(remote) != pilot) return refused("pilot_identity");
    }
    if (!base.is_object() || base.empty() || !local.is_object() || !local.contains("local_events") ||
        !local["local_events"].is_object())
        return refused("untracked_changes");

    Record merged = remote.is_object() ? remote : Record::object();
    const Record base_events = records::get_record(base, "local_events");

    // The device's new events, in the journal's own order (the order they entered this ledger)
    // and by ordinal (the order the device committed them; ties keep the journal's order).
    std::vector<std::pair<std::string, Record>> journal;
    for (const auto& [id, event] : local["local_events"].items())
        if (!base_events.contains(id)) journal.emplace_back(id, event);
    for (const auto& [id, event] : journal)
        if (!event.is_object()) return refused("invalid_event");
    auto by_ordinal = journal;
    std::stable_sort(by_ordinal.begin(), by_ordinal.end(),
                     [](const auto& a, const auto& b) { return ordinal_of(a.second) < ordinal_of(b.second); });

    // The base plus the new events must give the local ledger, else it changed outside its
    // journal. A local ledger that already took in the server's events (a merge or a server
    // copy written before a sync was cut short) is explained in its journal's order instead.
    auto replay = [&](const std::vector<std::pair<std::string, Record>>& order, Record& out) {
        out = base;
        for (const auto& [id, event] : order) {
            const Record applied = shared_writer::apply_event(out, event, profile);
            if (applied.value("ok", Record(false)) != Record(true)) return false;
            out = applied["ledger"];
        }
        shared_writer::prepare_season_legacy(out);
        return true;
    };
    Record check;
    if (!replay(by_ordinal, check)) return refused("invalid_event");
    if (!ledger_json::same(check, local)) {
        Record again;
        if (!replay(journal, again) || !ledger_json::same(again, local)) return refused("untracked_changes");
        check = std::move(again);
    }
    if (!apply_onto(merged, by_ordinal, records::get_record(check, "retained_cosmetics"), profile)) return refused("event_conflict");
    return Record{{"ok", true}, {"ledger", merged}};
}

namespace {

// The events of `local`'s journal that `target`'s journal lacks, by ordinal (ties keep the
// journal's order); entries that are not records are left out.
std::vector<std::pair<std::string, Record>> missing_events(const Record& local, const Record& target) {
    std::vector<std::pair<std::string, Record>> out;
    const Record held = records::get_record(target, "local_events");
    const Record journal = records::get_record(local, "local_events");
    for (const auto& [id, event] : journal.items())
        if (!held.contains(id) && event.is_object()) out.emplace_back(id, event);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return ordinal_of(a.second) < ordinal_of(b.second); });
    return out;
}

Status write_ledger(std::string_view profile, const Record& ledger, bool over_damaged) {
    if (!ledger.is_object() || !season_transaction::valid(ledger)) return Status::InvalidData;
    if (!journal_budget::accepts(ledger)) return Status::Unavailable;
    const auto read = achievements::read(profile);
    if (!read.readable && !over_damaged) return Status::CantRead;
    const Record stored = read.file.get_value("progress", "data");
    if ((generational(stored) || generational(ledger)) && !career_generation::valid(ledger)) return Status::InvalidData;
    // A stored career is replaced only by the same career pilot's.
    if (performance::is_current(stored) && career_pilot(stored) != career_pilot(ledger)) return Status::Unauthorized;
    return achievements::save(profile, ledger, read.readable ? read.file : ConfigFile());
}

}  // namespace

Record recover_onto(const Record& local, const Record& remote, std::string_view profile) {
    if (generational(local) || generational(remote)) {
        if (!career_generation::valid(remote)) return refused("generation");
        if (generational(local) && career_pilot(local) != career_pilot(remote)) return refused("pilot_identity");
    }
    Record merged = remote.is_object() ? remote : Record::object();
    const auto events = missing_events(local, merged);
    if (!apply_onto(merged, events, records::get_record(local, "retained_cosmetics"), profile)) return refused("event_conflict");
    return Record{{"ok", true}, {"ledger", merged}, {"replayed", static_cast<std::int64_t>(events.size())}};
}

Status apply_ledger(std::string_view profile, const Record& ledger) { return write_ledger(profile, ledger, false); }

Status repair_ledger(std::string_view profile, const Record& ledger) { return write_ledger(profile, ledger, true); }

}  // namespace velkstra::game::ledger_merge
