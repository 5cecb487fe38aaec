/*
 * Stores a pilot's statistics as a summary, a set of index files that remember which rounds were
 * counted, and a short-lived log of the write in progress. commit_batch checks new events against
 * the index and the recent rounds, applies them to a copy of the ledger and writes the result to
 * the log. recover then carries the log into the index and the summary and removes it, so a write
 * that was cut short is finished by the next call. data is the way in for readers: it runs recover
 * first, then read, then the one-time import.
 */
#include "game/progression/statistics_storage.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/log.hpp"
#include "game/progression/local_statistics.hpp"
#include "game/core/pilot_id.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game::player_statistics {
namespace {

namespace fs = std::filesystem;

// Pilots whose data call is still running. A nested call for the same pilot goes straight to read
// instead of starting recovery and import again. The set has no lock, so calls to data must not
// run in parallel.
std::set<std::string> reading;

// 8 MiB per index file. A line takes 130 bytes (two hashes of 64, a space and a line break), which
// leaves room for about 64,500 rounds in one file.
constexpr std::size_t INDEX_MAX_BYTES = 8u << 20;

// The first two hex digits choose the file, which spreads the rounds over up to 256 of them: a
// digest starting with "a3" goes to ids-a3.txt. The callers make sure beforehand that the pilot
// has a directory.
std::string index_name(std::string_view profile, std::string_view digest) {
    return directory(profile) + "/ids-" + std::string(digest.substr(0, 2)) + ".txt";
}

// Runs of spaces give no empty pieces, so callers can rely on the number of pieces to judge a
// line.
std::vector<std::string> split_spaces(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

// The views point into `text`, which must outlive them and stay unchanged while they are used.
// Blank lines are dropped, a carriage return at the end is cut, and a last line without a line
// break still counts.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) out.push_back(line);
        pos = end + 1;
    }
    return out;
}

// A summary or backup file is taken only when it holds a valid ledger of this pilot.
bool take(const fs::path& file, std::string_view profile, Record& out) {
    // `out` is written after the last check, so a rejected file leaves the caller's record alone
    // and read can go on to the backup.
    ConfigFile cfg;
    if (!cfg.load(file, profiles::CONFIG_MAX_BYTES).ok) return false;
    const Record ledger = cfg.get_value("statistics", "data");
    // The pilot id inside the file must match too, so a summary copied over from another pilot's
    // directory is not taken.
    if (!is_current(ledger) || ledger["pilot_id"] != std::string(profile)) return false;
    if (public_snapshot(ledger, profile, true).empty()) return false;
    if (!valid_recent(ledger["recent"])) return false;
    if (!valid_legacy(ledger.contains("legacy") ? ledger["legacy"] : Record::object())) return false;
    out = ledger;
    return true;
}

// These marks describe how one read or recovery went. Stored in the summary, storage_error would
// make data treat a readable file as damaged on later reads.
Record stripped(const Record& ledger) {
    Record out = ledger;
    for (const char* key : {"storage_error", "read_error", "write_error"}) out.erase(key);
    return out;
}

bool set_aside_damaged_log(const fs::path& log, std::string_view reason) {
    std::error_code ec;
    fs::path aside = log;
    aside += ".damaged." + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    // Suffixes add up when names are taken: first "-1", then "-1-2".
    for (int n = 1; files::exists(aside) && n < 100; ++n) aside += "-" + std::to_string(n);
    fs::rename(log, aside, ec);
    if (ec) return false;
    // A rename changes the folder's entries, so it is the folder that gets synced.
    files::sync_path(log.parent_path());
    log::warning("Statistics log " + log.filename().string() + " set aside as " + aside.filename().string() + ": " +
                 std::string(reason));
    // A few copies at most.
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(log.parent_path(), ec))
        if (entry.path().filename().string().starts_with("pending.cfg.damaged.")) copies.push_back(entry.path());
    // The names carry the time in milliseconds with the same number of digits, so sorting by name
    // puts the oldest copy first, and that one is removed first. A failed removal does not change
    // the result, as the log is already out of the way.
    std::sort(copies.begin(), copies.end());
    while (copies.size() > profiles::DAMAGED_KEPT) {
        fs::remove(copies.front(), ec);
        copies.erase(copies.begin());
    }
    return true;
}

// The summary keeps the latest rounds: a round found there is indexed whatever the index says,
// so an index file cut to nothing does not let a replayed round count twice.
std::string recent_status(const Record& ledger, std::string_view id, std::string_view print) {
    if (!ledger.is_object() || !ledger.contains("recent") || !ledger["recent"].is_array()) return "new";
    for (const auto& row : ledger["recent"]) {
        if (!row.is_object() || !row.contains("event") || !row["event"].is_object()) continue;
        const Record& event = row["event"];
        if (records::get_text(event, "id") != id) continue;
        return fingerprint(event) == print ? "duplicate" : "conflict";
    }
    return "new";
}

// One warning per file and fault in a process: the summary is read on every screen refresh.
void warn_once(const std::string& name, std::string_view what) {
    static std::set<std::string> told;
    std::string line = "Statistics file " + name + " " + std::string(what);
    if (told.insert(line).second) log::warning(line);
}

Record failure(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }

}  // namespace

// Hashing the name gives a folder name of fixed length whatever characters the pilot's name holds.
// An empty answer means there is no such pilot, and callers test for it before they touch the
// disk.
std::string directory(std::string_view profile) {
    if (!pilot_id::names_pilot(profile)) return {};
    return "player_statistics/" + hash::sha256_hex(profile);
}

std::string path(std::string_view profile) {
    const std::string dir = directory(profile);
    return dir.empty() ? std::string() : dir + "/summary.cfg";
}

// Capital hex digits are refused, so a digest has a single spelling and plain text comparison is
// enough.
bool is_hash(std::string_view value) {
    if (value.size() != 64) return false;
    for (char c : value)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string event_digest(const Record& event) { return hash::sha256_hex(records::get_text(event, "id")); }

// Time and pilot id are left out, so the same round sent again later is a duplicate, while a
// changed payload under the same id becomes a conflict.
std::string fingerprint(const Record& event) {
    Record copy = event;
    copy.erase("at");
    copy.erase("pilot_id");
    return records::canonical_sha256(copy);
}

Record read(std::string_view profile) {
    const std::string name = path(profile);
    Record ledger;
    if (!name.empty()) {
        const fs::path main = files::user_path(name);
        fs::path bak = main;
        bak += ".bak";
        if (take(main, profile, ledger)) return ledger;
        if (take(bak, profile, ledger)) {
            if (files::exists(main)) warn_once(name, "read from its backup");
            return ledger;
        }
        Record out = fresh(profile);
        // No file at all means a new pilot and gives a plain fresh ledger. A file that exists but
        // cannot be taken gives a marked one, so data does not start an import over it.
        if (files::exists(main) || files::exists(bak)) {
            out["storage_error"] = true;
            out["read_error"] = "summary";
            warn_once(name, "unreadable, statistics writes refused");
        }
        return out;
    }
    return fresh(profile);
}

Status save(std::string_view profile, const Record& ledger, std::string_view target) {
    const std::string dir = directory(profile);
    if (dir.empty()) return Status::InvalidParameter;
    std::error_code ec;
    fs::create_directories(files::user_path(dir), ec);
    if (ec) return Status::CantCreate;
    ConfigFile cfg;
    cfg.set_value("statistics", "data", stripped(ledger));
    return profiles::save_config(cfg, target.empty() ? path(profile) : std::string(target));
}

// Answers "new", "duplicate", "conflict" or "disk". A missing index file is normal, as files
// appear with their first round; any other failed read is "disk", because calling the round new
// could count it twice.
std::string indexed(std::string_view profile, std::string_view digest, std::string_view print) {
    if (!is_hash(digest) || directory(profile).empty()) return "disk";
    const auto read = files::read_file(files::user_path(index_name(profile, digest)), INDEX_MAX_BYTES);
    if (read.status == files::ReadStatus::Absent) return "new";
    if (!read.ok()) return "disk";
    for (const auto line : lines_of(read.bytes)) {
        const auto pieces = split_spaces(line);
        // A malformed line met before the digest is found stops the search, since the entry looked
        // for may be the damaged one.
        if (pieces.size() != 2 || pieces[0].size() != 64 || pieces[1].size() != 64) return "disk";
        if (pieces[0] == digest) return pieces[1] == print ? "duplicate" : "conflict";
    }
    return "new";
}

Status append_many(std::string_view profile, const Record& entries) {
    if (!entries.is_array() || directory(profile).empty()) return Status::FileCorrupt;
    // The whole list is checked before the first file is touched, so a bad entry cannot leave half
    // the list written.
    for (const auto& e : entries) {
        if (!e.is_object()) return Status::FileCorrupt;
        const std::string d = records::get_text(e, "digest"), f = records::get_text(e, "fingerprint");
        if (d.size() != 64 || f.size() != 64 || !is_hash(d))
            return Status::FileCorrupt;
    }
    std::vector<std::string> order;
    // Grouping by file means an index file is read and rewritten once per call, however many of
    // the entries belong to it.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> groups;
    for (const auto& e : entries) {
        const std::string d = e["digest"].get<std::string>();
        const std::string file = index_name(profile, d);
        if (!groups.count(file)) order.push_back(file);
        groups[file].emplace_back(d, e["fingerprint"].get<std::string>());
    }
    for (const auto& file : order) {
        const fs::path p = files::user_path(file);
        const auto read = files::read_file(p, INDEX_MAX_BYTES);
        std::string text;
        if (read.ok()) text = read.bytes;
        else if (read.status != files::ReadStatus::Absent) return Status::CantOpen;
        std::map<std::string, std::string> known;
        for (const auto line : lines_of(text)) {
            const auto pieces = split_spaces(line);
            if (pieces.size() != 2 || pieces[0].size() != 64 || pieces[1].size() != 64) return Status::FileCorrupt;
            known[pieces[0]] = pieces[1];
        }
        std::string additions;
        for (const auto& [d, f] : groups[file]) {
            const auto it = known.find(d);
            if (it != known.end()) {
                if (it->second != f) return Status::InvalidData;
                // Known rounds with the same fingerprint are skipped, which lets recover replay a
                // log whose entries were already partly or fully written.
                continue;
            }
            // Remembered at once, so a digest that occurs twice in the list is added once.
            known[d] = f;
            additions += d + " " + f + "\n";
        }
        if (additions.empty()) continue;
        // Without this line break the next digest would join the last fingerprint, and the line
        // would split into three pieces and read as corrupt.
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (!files::write_file_replacing(p, text + additions)) return Status::CantWrite;
    }
    return Status::Ok;
}

Status recover(std::string_view profile) {
    const std::string dir = directory(profile);
    if (dir.empty()) return Status::InvalidParameter;
    const fs::path log = files::user_path(dir + "/pending.cfg");
    if (!files::exists(log)) return Status::Ok;
    ConfigFile cfg;
    const ConfigStatus parsed = cfg.load(log, profiles::CONFIG_MAX_BYTES);
    const Record value = cfg.get_value("transaction", "value");
    // Validity is tested first and the pilot id after it, so a log is replayed only if it parsed,
    // holds a current ledger of this pilot and has a list of entries.
    const bool whole = parsed.ok && value.is_object() && value.contains("ledger") && is_current(value["ledger"]) &&
                       value["ledger"]["pilot_id"] == std::string(profile) && value.contains("entries") &&
                       value["entries"].is_array();
    if (!whole) {
        // A log that no longer reads (its write was cut, or the disk damaged it) can never be
        // replayed; kept aside, it no longer blocks every later write, and the summary and the
        // index stand as they were before that write.
        return set_aside_damaged_log(log, parsed.ok ? "incomplete" : parsed.reason) ? Status::Ok : Status::CantWrite;
    }
    // Index first, summary second, log last. If the run stops in between, the log is still there
    // and the next call repeats both steps. The log holds the finished ledger, not the changes, so
    // saving it twice counts nothing twice.
    const Status appended = append_many(profile, value["entries"]);
    if (!ok(appended)) return appended;
    const Status saved = save(profile, value["ledger"]);
    if (!ok(saved)) return saved;
    std::error_code ec;
    fs::remove(log, ec);
    return ec ? Status::CantWrite : Status::Ok;
}

Record commit_batch(std::string_view profile, const Record& events, const Record& base) {
    if (directory(profile).empty()) return failure("identity");
    // The events are applied to this copy, and nothing is written until the whole batch has
    // passed; one conflict or refused event drops the batch.
    Record ledger = stripped(base);
    Record entries = Record::array();
    std::map<std::string, std::string> taken;
    std::size_t added = 0;
    const Record list = events.is_array() ? events : Record::array();
    for (const auto& event : list) {
        const std::string d = event_digest(event);
        const std::string f = fingerprint(event);
        std::string status;
        // Rounds accepted earlier in this batch are not in the index yet, so `taken` is asked
        // first to catch an id that comes twice.
        if (const auto it = taken.find(d); it != taken.end()) status = it->second == f ? "duplicate" : "conflict";
        else status = indexed(profile, d, f);
        if (status == "new") status = recent_status(base, records::get_text(event, "id"), f);
        if (status == "duplicate") continue;
        if (status != "new") return failure(status);
        const Record applied = apply(ledger, event, false);
        if (applied.value("ok", Record(false)) != Record(true)) return applied;
        taken[d] = f;
        entries.push_back(Record{{"digest", d}, {"fingerprint", f}});
        ++added;
    }
    std::error_code ec;
    fs::create_directories(files::user_path(directory(profile)), ec);
    if (ec) return failure("disk");
    ConfigFile log;
    // The log must be on disk before the index or the summary changes, since it is what recover
    // uses to finish the write.
    log.set_value("transaction", "value", Record{{"entries", entries}, {"ledger", ledger}});
    if (!ok(profiles::save_config(log, directory(profile) + "/pending.cfg"))) return failure("disk");
    // A failure here can leave the log in place, so a batch answered with "disk" may still be
    // completed by a later recover.
    if (!ok(recover(profile))) return failure("disk");
    // With three events of which one was known, duplicate is false; it is true when all three
    // were. An empty batch is not a duplicate, though the ledger is still saved.
    return Record{{"ok", true}, {"duplicate", !list.empty() && added == 0}, {"ledger", ledger}};
}

Record commit(std::string_view profile, const Record& event, const Record& base) {
    return commit_batch(profile, Record::array({event}), base);
}

// Joins the index files into one map from digest to fingerprint. One unreadable file or line
// replaces the whole answer with an error, because a partial map would make counted rounds look
// new. The key "error" cannot clash with a digest of 64 characters.
Record dedup(std::string_view profile) {
    Record out = Record::object();
    const std::string dir = directory(profile);
    if (dir.empty()) return out;
    const fs::path p = files::user_path(dir);
    std::error_code ec;
    if (!fs::is_directory(p, ec)) return out;
    for (const auto& entry : fs::directory_iterator(p, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("ids-") || !name.ends_with(".txt")) continue;
        const auto read = files::read_file(entry.path(), INDEX_MAX_BYTES);
        if (!read.ok()) return Record{{"error", "disk"}};
        for (const auto line : lines_of(read.bytes)) {
            const auto pieces = split_spaces(line);
            if (pieces.size() != 2 || !is_hash(pieces[0]) || !is_hash(pieces[1])) return Record{{"error", "corrupt"}};
            out[pieces[0]] = pieces[1];
        }
    }
    return out;
}

Record data(std::string_view profile_view) {
    const std::string profile = profile_view.empty() ? profiles::active() : std::string(profile_view);
    // A pilot who is not listed gets an empty ledger without recovery or import, so asking creates
    // no files.
    if (!pilot_id::names_pilot(profile) || !profiles::listed(profile)) return fresh(profile);
    if (reading.count(profile)) return read(profile);
    reading.insert(profile);
    // Runs before read, so the summary already includes a write that was cut short.
    const Status replayed = recover(profile);
    Record ledger = read(profile);
    // The ledger is still returned for display, but marked, and the import is skipped while a log
    // is waiting.
    if (!ok(replayed)) {
        ledger["storage_error"] = true;
        ledger["write_error"] = "recovery";
        // Each way out after the insert has to take the name off again; a name left behind would
        // make later calls skip recovery.
        reading.erase(profile);
        return ledger;
    }
    if (ledger.value("storage_error", Record(false)) == Record(true)) {
        reading.erase(profile);
        return ledger;
    }
    // Reached only with a readable or fresh ledger, and skipped once the ledger says it was
    // imported.
    if (ledger.value("imported", Record(false)) != Record(true)) ledger = bootstrap(profile, ledger);
    reading.erase(profile);
    return ledger;
}

}  // namespace velkstra::game::player_statistics
