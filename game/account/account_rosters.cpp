/*
 * Swaps the device's pilot roster between accounts, keeping the rosters not in use in a map keyed
 * by account inside the index file. A switch parks the current roster, picks or builds the next
 * one on a loaded copy of the index, and commits both with one save, so a failed save leaves the
 * stored selection as it was. The age access module is moved along with the active pilot and moved
 * back if that save fails. A pilot generated here is recorded with hashes of its files, which
 * later decide whether it may be dropped from the roster.
 */
#include "game/account/account_rosters.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/achievements.hpp"
#include "game/core/pilot_id.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/statistics_storage.hpp"
#include "game/services/age_access.hpp"

namespace velkstra::game::profiles {
namespace {

// An unreadable file gives empty text instead of an error, so a file that was unreadable at both
// moments compares as unchanged in discard_placeholder().
std::string file_hash(const std::string& name) {
    const auto read = files::read_file(files::user_path(name));
    return read.ok() ? hash::sha256_hex(read.bytes) : std::string();
}

// Anything but an array yields an empty list, and entries that are not text or do not name a pilot
// are dropped with the order kept.
Record id_list(const Record& value) {
    Record out = Record::array();
    if (!value.is_array()) return out;
    for (const auto& v : value)
        if (v.is_string() && pilot_id::names_pilot(v.get<std::string>())) out.push_back(v);
    return out;
}

}  // namespace

// An empty or non-text value also counts as "local", so callers never get an empty owner.
std::string owner() {
    const Record value = registry().get_value("pilots", "owner", "local");
    return value.is_string() && !value.get<std::string>().empty() ? value.get<std::string>() : std::string("local");
}

Status switch_account(std::string_view account_view, bool adopt_guest, bool defer_creation) {
    const std::string account(account_view);
    if (account.empty()) return Status::InvalidParameter;
    const std::string previous_owner = owner();
    if (account == previous_owner) return Status::Ok;
    // An index that cannot be read ends the switch here, before a save could replace its rosters
    // with incomplete ones.
    auto loaded = load_config(INDEX);
    if (!loaded.readable()) return Status::CantRead;
    ConfigFile r = loaded.loaded() ? std::move(loaded.config) : registry();

    // The current roster is parked under its owner first; the branches below may still take that
    // entry away again.
    Record rosters = r.get_record("accounts", "rosters");
    const Record current_placeholder = r.get_record("pilots", "placeholder");
    Record current{{"ids", Record::array()},
                   {"active", active()},
                   {"placeholder", current_placeholder},
                   {"empty_intentional", r.get_value("pilots", "empty_intentional", false) == Record(true)}};
    for (const auto& id : ids()) current["ids"].push_back(id);
    rosters[previous_owner] = current;

    Record target;
    const Record saved = rosters.contains(account) ? rosters[account] : Record();
    // A saved roster comes back as it was, even emptied on purpose: no pilot is invented for it.
    if (saved.is_object() && !saved.empty()) {
        target = saved;
        target["ids"] = id_list(records::get_list(saved, "ids"));
        // A saved roster without a valid active pilot comes back with PENDING as its selection.
        if (!pilot_id::valid(records::get_text(saved, "active"))) target["active"] = std::string(PENDING);
    } else if (adopt_guest && (previous_owner == "local" || previous_owner.starts_with("guest:"))) {
        // The guest's roster moves instead of being copied: if it holds A and B, the new account
        // gets A and B and the old owner's entry goes, so no pilot is listed under two owners.
        target = current;
        rosters.erase(previous_owner);
    } else if (defer_creation) {
        // The account starts with no pilot and PENDING as selection, which leaves the choice to
        // the roster sync.
        target = Record{{"ids", Record::array()}, {"active", std::string(PENDING)}, {"placeholder", Record::object()}};
    } else {
        const std::string id = pilot_id::draw();
        const std::string name = generated_name();
        ConfigFile file;
        file.set_value("driver", "name", name);
        file.set_value("identity", "automatic_name", name);
        const Status written = save_config(file, profile_path(id));
        if (!ok(written)) return written;
        // This call comes before the marker is built, because the ledger's hash below must
        // describe the file as creation leaves it.
        achievements::data(id);
        target = Record{{"ids", Record::array({id})},
                        {"active", id},
                        {"placeholder", Record{{"id", id},
                                               {"hash", file_hash(profile_path(id))},
                                               {"ledger_hash", file_hash(achievements::path(id))}}}};
    }
    // The active roster lives under `pilots`, so its parked entry is removed; a stale copy would
    // otherwise stay beside it.
    rosters.erase(account);

    r.set_value("accounts", "rosters", rosters);
    r.set_value("pilots", "owner", account);
    r.set_value("pilots", "ids", target["ids"]);
    const std::string next_active = records::get_text(target, "active", PENDING);
    r.set_value("pilots", "active", next_active);
    r.set_value("pilots", "placeholder", target.contains("placeholder") && target["placeholder"].is_object()
                                             ? target["placeholder"]
                                             : Record::object());
    r.set_value("pilots", "empty_intentional", target.value("empty_intentional", Record(false)) == Record(true));

    // The module is switched before the save and put back if the save fails. roster_committed() is
    // called only once the new roster is stored.
    const std::string previous_active = active();
    age_access::select_profile(next_active);
    const Status s = save_config(r, INDEX);
    if (!ok(s)) {
        age_access::select_profile(previous_active);
        return s;
    }
    age_access::roster_committed();
    return s;
}

void discard_placeholder() {
    auto loaded = load_config(INDEX);
    if (!loaded.loaded()) return;
    ConfigFile r = std::move(loaded.config);
    const Record marker = r.get_record("pilots", "placeholder");
    const std::string id = records::get_text(marker, "id");
    auto list = ids();
    // At least two pilots are needed, so one remains to become active after the removal.
    if (id.empty() || list.size() < 2 || std::find(list.begin(), list.end(), id) == list.end()) return;
    if (file_hash(profile_path(id)) != records::get_text(marker, "hash") ||
        file_hash(achievements::path(id)) != records::get_text(marker, "ledger_hash"))
        return;
    // A cloud binding or a statistics file shows the pilot has been used, even when both hashes
    // still match.
    if (cloud_binding::exists(id) || files::exists(files::user_path(player_statistics::path(id)))) return;
    const bool was_active = active() == id;
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
    Record stored = Record::array();
    for (const auto& v : list) stored.push_back(v);
    r.set_value("pilots", "ids", stored);
    r.set_value("pilots", "placeholder", Record::object());
    if (was_active) r.set_value("pilots", "active", list.front());
    // The age access module follows the stored selection only once it is stored, so the two
    // never disagree after a failed save.
    if (ok(save_config(r, INDEX)) && was_active) age_access::select_profile(list.front());
}

}  // namespace velkstra::game::profiles
