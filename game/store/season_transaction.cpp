/*
 * Carries a round's XP into the season records of a ledger and answers what that XP unlocks.
 * `capture` stamps the running season at the start of a round, and `credit` later checks that
 * stamp with `valid_binding` and the ledger with `valid` before it writes. `eligible` and `track`
 * read the catalogue and tie items to a season through their offer name. No state is kept here:
 * the caller owns the ledger, and only `credit` and `prepare_legacy` change it.
 */
#include "game/store/season_transaction.hpp"

#include <algorithm>
#include <string>

#include "game/core/numbers.hpp"
#include "game/cosmetics/catalog_v2.hpp"

namespace velkstra::game::season_transaction {

namespace {

constexpr std::int64_t MAX_STARTED_AT = 1000000000000;

// Bounds are inclusive; a value that isn't a whole number gives nothing, just like one out of
// range.
std::optional<std::int64_t> whole_in(const Record& v, std::int64_t low, std::int64_t high) {
    const auto n = numbers::whole(v);
    if (!n || *n < low || *n > high) return std::nullopt;
    return n;
}

std::optional<std::int64_t> whole_field(const Record& record, const char* key) {
    if (!record.contains(key)) return std::nullopt;
    return whole_in(record[key], 0, MAX_XP);
}

// Null and `{}` both mean that no season ran when the round started.
bool is_empty_binding(const Record& binding) { return binding.is_null() || (binding.is_object() && binding.empty()); }

Record refused(const char* reason) { return Record{{"ok", false}, {"reason", reason}}; }

// The season id of a season offer: "season1_free" -> "season1"; "" for any other offer.
std::string season_of(std::string_view offer) {
    for (std::string_view suffix : {std::string_view("_free"), std::string_view("_premium")}) {
        if (offer.starts_with("season") && offer.ends_with(suffix)) return std::string(offer.substr(0, offer.size() - suffix.size()));
    }
    // An empty result marks an item outside any season; `eligible` and `track` both depend on it.
    return {};
}

}  // namespace

Record capture(double now, const Rules& rules) {
    const Record policy = rules ? *rules : season_config::policy();
    // The time is resolved once, so the check and `started_at` use the same instant even when
    // `now` is negative. The cast drops fractions: 1500.9 is stored as 1500.
    const double t = season_config::resolve_now(now);
    if (!season_config::active(policy, t)) return Record::object();
    return Record{{"id", policy.value("id", Record())},
                  {"revision", policy.value("revision", Record())},
                  {"started_at", static_cast<std::int64_t>(t)}};
}

bool valid_binding(const Record& binding, const Record& rules) {
    if (!binding.is_object() || !rules.is_object() || rules.empty()) return false;
    if (rules.value("enabled", Record(false)) != Record(true)) return false;
    if (!binding.contains("id") || !binding["id"].is_string() || !rules.contains("id") || binding["id"] != rules["id"]) return false;
    const auto revision = numbers::whole(binding.value("revision", Record()));
    const auto rule_revision = numbers::whole(rules.value("revision", Record()));
    // Revisions are compared as whole numbers, and a missing one on either side fails instead of
    // matching as two nulls.
    if (!revision || !rule_revision || *revision != *rule_revision) return false;
    const auto started_at = whole_in(binding.value("started_at", Record()), 1, MAX_STARTED_AT);
    const auto starts = numbers::whole(rules.value("starts_at", Record()));
    const auto ends = numbers::whole(rules.value("ends_at", Record()));
    if (!started_at || !starts || !ends || *starts <= 0) return false;
    // The start counts and the end doesn't: for a season from 1000 to 2000, 1000 and 1999 pass
    // while 2000 fails.
    return *starts <= *started_at && *started_at < *ends;
}

std::int64_t xp(const Record& ledger, std::string_view id) {
    if (!ledger.is_object() || !ledger.contains("seasons") || !ledger["seasons"].is_object()) return 0;
    const Record& seasons = ledger["seasons"];
    const auto entry = seasons.find(std::string(id));
    if (entry == seasons.end() || !entry->is_object()) return 0;
    return whole_field(*entry, "xp").value_or(0);
}

bool valid(const Record& ledger) {
    // A ledger that isn't an object also passes here, which is why `credit` tests for that itself.
    if (!ledger.is_object() || !ledger.contains("seasons")) return true;
    const Record& seasons = ledger["seasons"];
    if (!seasons.is_object() || seasons.size() > MAX_SEASON_RECORDS) return false;
    for (const auto& [id, entry] : seasons.items()) {
        if (!season_config::known(id) || !entry.is_object()) return false;
        const auto total = whole_field(entry, "xp");
        if (!total) return false;
        // An older record with `xp` alone is accepted as it is. Once either part exists, a missing
        // one counts as 0: xp 70 with only `local_xp` 70 passes, with only `local_xp` 50 it fails.
        if (!entry.contains("local_xp") && !entry.contains("online_xp")) continue;
        const auto local = entry.contains("local_xp") ? whole_field(entry, "local_xp") : std::optional<std::int64_t>(0);
        const auto online = entry.contains("online_xp") ? whole_field(entry, "online_xp") : std::optional<std::int64_t>(0);
        if (!local || !online || *total != *local + *online) return false;
    }
    return true;
}

Record credit(Record& ledger, const Record& binding, const Record& gain_value, const Rules& rules) {
    // Must precede the object check below, which would refuse a null binding. The ledger isn't
    // even looked at in this case.
    if (is_empty_binding(binding)) return Record{{"ok", true}, {"gain", 0}};
    if (!binding.is_object() || !ledger.is_object()) return refused("season_binding");
    const std::string id = binding.contains("id") && binding["id"].is_string() ? binding["id"].get<std::string>() : "";
    const Record policy = rules ? *rules : season_config::policy(id);
    const auto gain = whole_in(gain_value, 0, MAX_XP);
    // All checks finish before the first write, so a refusal leaves the ledger as it was.
    if (!valid_binding(binding, policy) || !gain || !valid(ledger)) return refused("season_binding");

    const std::int64_t before = xp(ledger, id);
    // Subtracting from the limit avoids forming an oversized sum. With 99999990 already held, a
    // gain of 20 is refused because only 10 more fits.
    if (before > MAX_XP - *gain) return refused("season_capacity");

    if (!ledger.contains("seasons")) ledger["seasons"] = Record::object();
    Record entry = ledger["seasons"].contains(id) ? ledger["seasons"][id] : Record{{"xp", 0}};
    const std::int64_t online = whole_field(entry, "online_xp").value_or(0);
    // A record without the split is migrated here: xp 500 alone counts as local 500 and online 0,
    // and a gain of 40 stores local 540, online 0 and xp 540. Writing all three together keeps the
    // sum that `valid` demands.
    const std::int64_t local = entry.contains("local_xp") ? whole_field(entry, "local_xp").value_or(0) : before - online;
    entry["local_xp"] = local + *gain;
    entry["online_xp"] = online;
    entry["xp"] = before + *gain;
    ledger["seasons"][id] = entry;
    return Record{{"ok", true}, {"id", id}, {"gain", *gain}, {"before", before}, {"after", before + *gain}};
}

bool eligible(const Record& ledger, std::string_view kind, std::string_view id, const Rules& rules, double now) {
    const auto* item = catalog_v2::find(id);
    // The kind must match as well as the id, so an id asked for under the wrong kind is not
    // eligible.
    if (!item || item->deferred || item->kind != kind || !item->ready() || !item->seasonal_offer()) return false;
    const std::string season = season_of(item->offer);
    if (season.empty()) return false;
    const Record policy = rules ? *rules : season_config::policy(season);
    if (!valid(ledger) || !season_config::started(policy, now)) return false;
    return xp(ledger, season) >= item->season_xp;
}

bool prepare_legacy(Record& ledger, const Record& owned, const Rules& rules, double now) {
    const Record policy = rules ? *rules : season_config::policy();
    if (!ledger.is_object() || !season_config::started(policy, now)) return false;
    // The capture happens once: cosmetics gained after it, during the season, must not be added as
    // if they were owned before.
    if (ledger.value("season_legacy_captured", Record(false)) == Record(true)) return false;
    if (!ledger.contains("retained_cosmetics") || !ledger["retained_cosmetics"].is_object())
        ledger["retained_cosmetics"] = Record::object();
    if (owned.is_array()) {
        for (const auto& key : owned)
            if (key.is_string() && !key.get<std::string>().empty()) ledger["retained_cosmetics"][key.get<std::string>()] = true;
    }
    // Set even when `owned` is empty or not a list, so a later call with a fuller list adds
    // nothing.
    ledger["season_legacy_captured"] = true;
    return true;
}

std::vector<Record> track(std::string_view id) {
    // `season_of` answers "" for ordinary offers, so an empty id would otherwise match all of
    // those items.
    if (id.empty()) return {};
    std::vector<const catalog_v2::CatalogueItem*> items;
    for (const auto& item : catalog_v2::ITEMS)
        if (!item.deferred && season_of(item.offer) == id) items.push_back(&item);
    // Items with equal thresholds keep their catalogue order, and `season_progress::view` needs
    // the ascending order. Sorting pointers leaves the catalogue itself untouched.
    std::stable_sort(items.begin(), items.end(), [](const auto* a, const auto* b) { return a->season_xp < b->season_xp; });
    std::vector<Record> out;
    out.reserve(items.size());
    for (const auto* item : items) out.push_back(item->to_record());
    return out;
}

}  // namespace velkstra::game::season_transaction
