#include "game/progression/ledger_merge.hpp"

#include <algorithm>
#include <vector>

#include "game/core/numbers.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/journal_budget.hpp"
#include "game/progression/ledger_json.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/store/season_transaction.hpp"

namespace velkstra::game::ledger_merge {
namespace {

Record refused(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }

bool generational(const Record& ledger) { return ledger.is_object() && ledger.contains("generation"); }

std::int64_t ordinal_of(const Record& event) {
    if (!event.is_object() || !event.contains("ordinal")) return 0;
    return numbers::int_or(event["ordinal"], 0);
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
    // Generation ledgers are not merged in this build: the generation career is switched off,
    // so no such ledger can be validated here and none is ever rewritten on a guess.
    if (generational(base) || generational(local) || generational(remote)) return refused("generation");
    if (!base.is_object() || base.empty() || !local.is_object() || !local.contains("local_events") ||
        !local["local_events"].is_object())
        return refused("untracked_changes");

    Record check = base;
    Record merged = remote.is_object() ? remote : Record::object();
    const Record base_events = records::get_record(base, "local_events");

    // Replay in the order the device committed its events; ties keep the journal's key order.
    std::vector<std::pair<std::string, Record>> events;
    for (const auto& [id, event] : local["local_events"].items()) events.emplace_back(id, event);
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return ordinal_of(a.second) < ordinal_of(b.second); });

    for (const auto& [id, event] : events) {
        if (base_events.contains(id)) continue;
        if (!event.is_object()) return refused("invalid_event");
        const Record on_base = shared_writer::apply_event(check, event, profile);
        if (on_base.value("ok", Record(false)) != Record(true)) return refused("invalid_event");
        check = on_base["ledger"];
        const Record on_remote = shared_writer::apply_event(merged, event, profile);
        if (on_remote.value("ok", Record(false)) != Record(true)) return refused("event_conflict");
        merged = on_remote["ledger"];
    }
    shared_writer::prepare_season_legacy(check);
    if (!ledger_json::same(check, local)) return refused("untracked_changes");
    shared_writer::prepare_season_legacy(merged);

    // Cosmetics kept from before the season on this device stay kept.
    const Record kept = records::get_record(check, "retained_cosmetics");
    if (!kept.empty()) {
        if (!merged.contains("retained_cosmetics") || !merged["retained_cosmetics"].is_object())
            merged["retained_cosmetics"] = Record::object();
        for (const auto& [key, value] : kept.items()) merged["retained_cosmetics"][key] = value;
    }
    return Record{{"ok", true}, {"ledger", merged}};
}

Status apply_ledger(std::string_view profile, const Record& ledger) {
    if (!ledger.is_object() || !season_transaction::valid(ledger)) return Status::InvalidData;
    if (!journal_budget::accepts(ledger)) return Status::Unavailable;
    const auto read = achievements::read(profile);
    if (!read.readable) return Status::CantRead;
    if (generational(read.file.get_value("progress", "data")) || generational(ledger)) return Status::InvalidData;
    return achievements::save(profile, ledger, read.file);
}

}  // namespace velkstra::game::ledger_merge
