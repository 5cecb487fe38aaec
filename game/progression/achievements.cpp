/*
 * Loads a pilot's experience ledger, brings old content up to date and saves it, and works out
 * what a King round does to it. `read` loads the file, runs either the generation preparation or
 * the older migrations in memory, and saves only a changed ledger whose main file was whole.
 * `king` and `evaluate` calculate on a ledger passed in and save nothing themselves, while
 * `record` hands the round to the shared writer and translates its report.
 */
#include "game/progression/achievements.hpp"

#include "engine/core/log.hpp"
#include "game/progression/career_generation.hpp"
#include "game/progression/career_v2.hpp"
#include "game/progression/experience.hpp"
#include "game/core/numbers.hpp"
#include "game/core/pilot_id.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/weekly/rewards_data.hpp"

namespace velkstra::game::achievements {
namespace {

// `read` and `migrated` both put an empty object under each of these keys that is missing or holds
// another type, so the two results have the same shape when compared.
constexpr const char* OLDER_MAPS[] = {"stats",      "unlocked",  "seen", "vehicle_play", "vehicle_win",
                                      "track_play", "track_win", "pairs", "records"};

std::string chosen(std::string_view id) { return id.empty() ? profiles::active() : std::string(id); }

}  // namespace

std::string path(std::string_view id) { return pilot_id::file_name("achievements_", chosen(id), ".cfg"); }

LedgerRead read(std::string_view id_view) { return read(id_view, career_generation::ENABLED); }

LedgerRead read(std::string_view id_view, bool generation_switch) {
    LedgerRead out;
    const std::string id = chosen(id_view);
    const std::string name = path(id);
    bool changed = false;
    // An invalid id has no file name: nothing is loaded, `readable` keeps its default true, and
    // `writable` below turns false, so the caller gets an empty ledger that is not saved.
    if (!name.empty()) {
        auto loaded = profiles::load_config(name, LEDGER_MAX_BYTES);
        out.readable = loaded.readable();
        out.from_backup = loaded.source == profiles::LoadSource::Backup;
        if (loaded.loaded()) {
            out.file = std::move(loaded.config);
            const Record data = out.file.get_value("progress", "data");
            if (data.is_object()) out.ledger = data;
        }
    }
    Record& ledger = out.ledger;
    // Writes only over a main file that read whole (or none at all), like the migrations below.
    const bool writable = out.readable && !out.from_backup && !name.empty() && id != pilot_id::PENDING;
    // An unreadable file skips the preparation even with the switch on and takes the migrations
    // below, in memory only.
    if (generation_switch && out.readable) {
        const Record prepared = career_generation::prepare_automatic(ledger, id);
        if (prepared.value("ok", Record(false)) != Record(true)) {
            log::error("Career generation refused: " + records::get_text(prepared, "reason"));
            return out;
        }
        ledger = prepared["ledger"];
        // `save` stands last in the condition, so it runs only for a changed ledger that may be
        // written. If it fails, the caller still gets the prepared ledger.
        if (prepared.value("changed", Record(false)) == Record(true) && writable && !ok(save(id, ledger, out.file)))
            log::error("Career generation could not be saved");
        return out;
    }
    // Filling in a missing map does not set `changed`, so this alone causes no write.
    for (const char* key : OLDER_MAPS)
        if (!ledger.contains(key) || !ledger[key].is_object()) ledger[key] = Record::object();
    // The call stands left of `||` so that it runs whatever `changed` already holds; the other way
    // round, a first change would skip the next migration.
    changed = experience::migrate(ledger) || changed;
    changed = shared_writer::prepare_season_legacy(ledger) || changed;
    // A ledger that could not be read is left on disk as it is, never overwritten by this one; one
    // read from its backup is not written either (a read never writes over what it fell back
    // from): the migration runs again on each read until the next commit saves it.
    if (changed && writable) {
        const Status s = save(id, ledger, out.file);
        (void)s;  // a failed migration save runs again on the next read
    }
    return out;
}

Record data(std::string_view id) { return read(id).ledger; }

// Repeats the steps `read` takes with the switch off, in the same order. A step added to one
// belongs in the other too, or the comparison would show differences that are only missing
// migrations.
Record migrated(Record ledger) {
    if (!ledger.is_object()) ledger = Record::object();
    for (const char* key : OLDER_MAPS)
        if (!ledger.contains(key) || !ledger[key].is_object()) ledger[key] = Record::object();
    experience::migrate(ledger);
    shared_writer::prepare_season_legacy(ledger);
    return ledger;
}

// Sets just `schema` and `data` in the file passed in, so its other sections go through. An id
// without a valid file name gives InvalidParameter and writes nothing.
Status save(std::string_view id, const Record& ledger, ConfigFile file) {
    const std::string name = path(id);
    if (name.empty()) return Status::InvalidParameter;
    file.set_value("progress", "schema", 2);
    file.set_value("progress", "data", ledger);
    return profiles::save_config(file, name);
}

Record catalog() {
    Record all = career_v2::catalog();
    for (const auto& badge : rewards_data::badges()) all.push_back(badge);
    return all;
}

// The prefixes are tested first, then the names that stand for a map's size; any other key is
// looked up in `stats`. A missing or non-finite value gives 0.
double metric(const Record& ledger, std::string_view key) {
    // Counts the keys of the map, not the sum of its values: {"0": 7, "3": 1} gives 2.
    auto count_of = [&](const char* map) {
        const Record m = records::get_record(ledger, map);
        return static_cast<double>(m.size());
    };
    if (key.starts_with("weekly.")) {
        const Record weekly = records::get_record(ledger, "weekly");
        const std::string sub(key.substr(7));
        return weekly.contains(sub) ? numbers::finite(weekly[sub]).value_or(0.0) : 0.0;
    }
    if (key.starts_with("v2.")) return career_v2::metric(ledger, key);
    if (key == "vehicles_played") return count_of("vehicle_play");
    if (key == "vehicles_won") return count_of("vehicle_win");
    if (key == "tracks_played") return count_of("track_play");
    if (key == "tracks_won") return count_of("track_win");
    if (key == "combinations") return count_of("pairs");
    const Record stats = records::get_record(ledger, "stats");
    const std::string k(key);
    return stats.contains(k) ? numbers::finite(stats[k]).value_or(0.0) : 0.0;
}

Record king(const Record& ledger, std::string_view id, const Record& result) {
    Record facts = result.is_object() ? result : Record::object();
    // These three facts are derived here and replace what the result carried under the same names.
    // With rounds 1, round_wins 0 and parties 1, the round is resolved and completed but not won.
    facts["resolved"] = records::get_int(facts, "rounds") > 0;
    facts["won"] = records::get_int(facts, "round_wins") > 0;
    facts["completed"] = records::get_int(facts, "parties") > 0;
    // A missing vehicle counts as 0, one that is not an integer as -1.
    const bool trial = game::vehicle_trials::reward_trial(records::as_integer(facts.value("vehicle", Record(0))).value_or(-1), ledger);
    return career_v2::calculate(ledger, "ramp", id, facts, trial);
}

Record evaluate(const Record& ledger, std::string_view id, const Record& result) {
    Record xp = king(ledger, id, result);
    Record out{{"ledger", xp["ledger"]},
               {"new", xp["new"]},
               {"error", "ok"},
               {"duplicate", xp["duplicate"]},
               {"trial", xp["trial"]}};
    // The ledger was already put in `out`; it is taken out of `xp` so that the answer does not
    // carry it twice.
    xp.erase("ledger");
    out["xp"] = std::move(xp);
    return out;
}

Record record(std::string_view id, const Record& result, std::string_view profile_id, std::string_view source) {
    const std::string profile = profile_id.empty() ? profiles::active() : std::string(profile_id);
    Record report = shared_writer::commit(profile, "ramp", id, result, source);
    const bool duplicate = records::get_text(report, "status") == "duplicate";
    const bool persisted = report.value("persisted", Record(false)) == Record(true);
    // Refused before anything was written: the ledger on disk could not be read.
    const bool unreadable = !persisted && records::get_text(report, "reason") == "disk" && !report.contains("status");
    // A duplicate is no error, although nothing new was saved. The reason "disk" gives "disk" only
    // when the report has no `status`; with one, a failed write is "cant_create".
    return Record{{"trial", report.value("trial", Record(false))},
                  {"new", report.contains("new") && report["new"].is_array() ? report["new"] : Record::array()},
                  {"error", persisted || duplicate ? "ok" : unreadable ? "disk" : "cant_create"},
                  {"duplicate", duplicate},
                  {"xp", report}};
}

}  // namespace velkstra::game::achievements
