/*
 * Keeps a profile's statistics ledger in step with one server copy, and replaces the ledger with
 * that copy on a restore. Both entry points take a lease on the profile, put the account context
 * into a shared Flow and start on the next frame. Reply callbacks then pass the Flow along until
 * flow->done frees the lease and reports. A plain sync goes through run, list_backups, listed and,
 * with something new to send, upload; a restore ends in restore_private. Choices rest on the
 * version and digest in the ledger's backup record. Resolving a conflict archives both copies and
 * lists the server again before applying anything.
 */
#include "game/account/statistics_backup.hpp"

#include <filesystem>
#include <map>

#include "engine/core/clock.hpp"
#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/object.hpp"
#include "engine/core/random.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/online_config.hpp"
#include "game/core/numbers.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/server_statistics.hpp"
#include "game/progression/statistics_storage.hpp"

namespace velkstra::game::statistics_backup {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t LOCK_MS = 45000;
// Seconds for which a plain sync takes a stored "local" state as its answer: checked at 1000, a
// call at 1299 returns at once and one at 1300 asks the server. A restore ignores this wait.
constexpr std::int64_t LOCAL_RETRY_S = 300;

// A non-object, an absent key and a value of another type all read as empty text, so callers can
// compare server data without checking types first. An absent key can't be told from an empty
// string here.
std::string text_of(const Record& r, const char* key) {
    if (!r.is_object()) return {};
    const auto v = r.value(key, Record());
    return v.is_string() ? v.get<std::string>() : std::string();
}
Record failure(std::string_view reason) { return Record{{"ok", false}, {"reason", std::string(reason)}}; }
// Wall-clock seconds, because checked_at is stored in the ledger and compared in later runs; the
// leases use the monotonic clock instead.
std::int64_t now_s() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The owner is kept as an id, not a pointer, so the entry can outlive its service and still be
// tested.
struct Lock {
    ObjectId owner;
    std::uint64_t deadline = 0;
    std::string token;
};
// One table for the whole process, so two services working on the same profile exclude each other
// too.
std::map<std::string, Lock>& locks() {
    static std::map<std::string, Lock> table;
    return table;
}
// Returns the new lease's token, or an empty string while another flow holds the profile. A lease
// taken at 10000 ms has its deadline at 55000: a call at 55000 is still refused, one at 55001
// takes over.
std::string take_lock(const AccountService& service, const std::string& profile) {
    auto& table = locks();
    if (auto it = table.find(profile); it != table.end()) {
        if (Object::from_id(it->second.owner) && clock::monotonic_msec() <= it->second.deadline) return {};
        table.erase(it);
    }
    auto token = random::secure_hex(8);
    table[profile] = Lock{service.instance_id(), clock::monotonic_msec() + LOCK_MS, token};
    return token;
}
// Erases only the lease that carries this token. A flow that finishes after its lease was taken
// over therefore leaves the new holder's entry in place.
void release(const std::string& profile, const std::string& token) {
    auto& table = locks();
    if (auto it = table.find(profile); it != table.end() && it->second.token == token) table.erase(it);
}

// The type is tested first, since get on a value that is no string would fail.
bool hex64(const Record& v) {
    return v.is_string() && player_statistics::is_hash(v.get<std::string>());
}

// An absent or malformed record reads as an empty object, which the flow treats like a ledger that
// was never backed up: no version, no digest, no state.
Record record_of(const Record& ledger) {
    return ledger.contains("backup") && ledger["backup"].is_object() ? ledger["backup"] : Record::object();
}

// Records a state in the backup record and saves the summary directly.
Record status(const std::string& profile, const std::string& state, const Record& extra = Record::object()) {
    // The ledger is read afresh here because it may have changed while a request was under way;
    // writing back an older copy would lose that change.
    Record ledger = player_statistics::data(profile);
    if (ledger.value("storage_error", Record(false)) == Record(true)) return failure("disk");
    // Starting from the stored record keeps version, digest and resolution when only the state
    // changes, so a failed sync does not forget which server version was last seen.
    Record backup = record_of(ledger);
    backup["state"] = state;
    backup["checked_at"] = now_s();
    // Applied after the state and the time, so an entry in extra wins over both.
    for (const auto& [k, v] : extra.items()) backup[k] = v;
    ledger["backup"] = backup;
    // The ok flag says whether the record was saved, not whether the sync went well: a stored
    // conflict gives ok true with state "conflict".
    return Record{{"ok", ok(player_statistics::save(profile, ledger))}, {"state", state}};
}

// Settles the record after the server is known to hold the content with digest sent. The ledger
// may have changed during the request: if A was sent and the snapshot now gives B, version and
// digest A are stored with state "dirty", and the next sync finds A against B and uploads.
Record confirm(const std::string& profile, const std::string& pilot, const std::string& version, const std::string& sent) {
    const Record now = backup_snapshot(profile, pilot);
    const Record extra{{"version", version}, {"digest", sent}};
    if (now.empty()) return status(profile, "error", extra);
    return status(profile, digest(now) == sent ? "synced" : "dirty", extra);
}

// The flow's account context, checked after every request.
struct Flow {
    // Looked up again through current() after each wait, because the service may be gone when a
    // reply arrives.
    ObjectId service;
    std::string profile;
    std::string pilot;
    std::string uid;
    // The service's generation at the start; together with uid it tells a new session from the old
    // one even when the same user is signed in.
    std::int64_t stamp = 0;
    bool restore = false;
    // Every path must end in one call of this, since the wrapper set by locked_flow also frees the
    // lease. A path that drops it leaves the profile busy until the deadline passes or the service
    // is gone.
    AccountService::RpcDone done;

    // Gives the service while the starting context still holds, else null. Callers test it at the
    // top of each reply callback, before they touch the ledger or send the next request.
    AccountService* current() const {
        auto* s = dynamic_cast<AccountService*>(Object::from_id(service));
        if (!(access_gate().allows("cloud") || access_gate().allows("profile_recovery"))) return nullptr;
        if (!s || !s->session || s->session->user_id != uid || s->generation != stamp) return nullptr;
        // The binding is read anew each time, so linking the profile to another account or pilot
        // during a request stops the flow as well.
        const auto binding = cloud_binding::state(profile);
        if (text_of(binding, "account") != uid || text_of(binding, "pilot") != pilot) return nullptr;
        return s;
    }
};

// Declared early because run hands over to it when a restore finds a recorded choice.
void resolution_flow(std::shared_ptr<Flow> flow, std::string choice);

// Sends the snapshot along with the version this ledger last saw, which is empty for a first
// backup. The reply is turned into a stored state, so the next sync can start from the record.
void upload(std::shared_ptr<Flow> flow, Record ledger, Record backup, std::string known) {
    // Taken from exactly the content being sent; confirm later compares the ledger with this value
    // and not with a newer snapshot.
    const std::string sent = digest(backup);
    const auto device = text_of(ledger, "backup_device");
    // Sixteen random bytes in hex make the 32 characters expected here; anything else is replaced.
    // The new id is saved before it is sent, so later uploads carry the same one. Snapshots leave
    // this key out, so the digest above stays right.
    if (device.size() != 32 || device.find_first_not_of("0123456789abcdef") != std::string::npos) {
        ledger["backup_device"] = random::secure_hex(16);
        if (!ok(player_statistics::save(flow->profile, ledger))) return flow->done(failure("disk"));
    }
    const Record request{{"action", "statistics_backup"}, {"pilot", flow->pilot}, {"version", known},
                         {"device", text_of(ledger, "backup_device")}, {"statistics", backup}};
    flow->current()->call_rpc("qz_pilot_social", request, [flow, sent](Record reply) {
        if (!flow->current()) return flow->done(failure("account_changed"));
        const auto value = reply.value("value", Record());
        // The outer ok belongs to the call and the inner one to the action, and both must be true.
        // The null default makes an absent or wrongly typed inner flag fail the comparison.
        if (reply.value("ok", false) != true || !value.is_object() || value.value("ok", Record()) != Record(true)) {
            // With an object as value the reason is read from inside it, otherwise from the reply
            // itself.
            const auto reason = value.is_object() ? text_of(value, "reason") : text_of(reply, "reason");
            if (reason == "backup_conflict") return flow->done(status(flow->profile, "conflict"));
            if (reason == "backup_too_large") return flow->done(status(flow->profile, "capacity"));
            return flow->done(status(flow->profile, "error"));
        }
        const auto version = value.value("backup_version", Record());
        // The version is stored and sent back as it came, so it must be text of at most 256
        // characters and belong to the pilot that was asked for.
        if (text_of(value, "pilot") != flow->pilot || !version.is_string() || version.get<std::string>().size() > 256)
            return flow->done(status(flow->profile, "error"));
        flow->done(confirm(flow->profile, flow->pilot, version.get<std::string>(), sent));
    });
}

// Decides what to do with the server's list. For a plain sync with known version v1: v1 and an
// equal digest only confirm, v1 and another digest upload, v2 with equal content adopts v2, and v2
// with other content is a conflict.
void listed(std::shared_ptr<Flow> flow, std::string baseline, Record reply) {
    if (!flow->current()) return flow->done(failure("account_changed"));
    const auto value = reply.value("value", Record());
    // The order of the tests matters: value must be an object before its members are read, and
    // backups must be an array before its size counts. More than one row is refused, so row 0 is
    // the whole answer.
    if (reply.value("ok", false) != true || !value.is_object() || value.value("ok", Record()) != Record(true) ||
        value.value("version", Record()) != Record(1) || text_of(value, "graph") != "pilot-v1" ||
        text_of(value, "pilot") != flow->pilot || !value.value("backups", Record()).is_array() || value["backups"].size() > 1)
        return flow->done(status(flow->profile, "error"));
    const bool has_row = !value["backups"].empty();
    const Record row = has_row ? value["backups"][0] : Record::object();
    if (flow->restore) {
        // Nothing to restore is a normal outcome: the local ledger stays and no_backup tells the
        // caller why.
        if (!has_row) {
            Record out = status(flow->profile, "local");
            out["no_backup"] = true;
            return flow->done(out);
        }
        const Record now = backup_snapshot(flow->profile, flow->pilot);
        if (now.empty()) return flow->done(failure("disk"));
        // The baseline was taken before the first request. A different digest means that the
        // ledger gained or lost something since, which a restore would overwrite, so the player
        // has to choose.
        if (digest(now) != baseline) {
            // The stored flag outlives this flow: run refuses syncs and restores with
            // local_conflict until a choice has been applied.
            const Record saved = status(flow->profile, "conflict", Record{{"restore_conflict", true}});
            return flow->done(Record{{"ok", false}, {"reason", saved.value("ok", false) == true ? "local_changed" : "disk"},
                                     {"state", "conflict"}});
        }
        // The row goes on with only its place in the list checked; restore_private checks its
        // content before it writes.
        return flow->done(restore_private(flow->profile, flow->pilot, row));
    }
    Record ledger = player_statistics::data(flow->profile);
    const Record backup = backup_snapshot(flow->profile, flow->pilot);
    if (backup.empty()) return flow->done(status(flow->profile, "error"));
    // Measured on the serialized text, and a size of exactly BACKUP_LIMIT still passes.
    if (backup.dump().size() > BACKUP_LIMIT) return flow->done(status(flow->profile, "capacity"));
    const std::string local = digest(backup);
    const Record record = record_of(ledger);
    const std::string known = text_of(record, "version");
    if (has_row) {
        if (!row.is_object() || !row.value("version", Record()).is_string()) return flow->done(status(flow->profile, "error"));
        const std::string theirs = row["version"].get<std::string>();
        if (theirs != known) {
            // Equal content under an unknown version is no conflict. This happens when an upload
            // reached the server but its reply was lost, and taking over the server's version is
            // enough.
            if (row.value("statistics", Record()).is_object() && digest(row["statistics"]) == local)
                return flow->done(confirm(flow->profile, flow->pilot, theirs, local));
            return flow->done(status(flow->profile, "conflict"));
        }
        if (text_of(record, "digest") == local) return flow->done(confirm(flow->profile, flow->pilot, known, local));
    } else if (!known.empty()) {
        // A version was seen before but the server now lists no backup. That counts as a conflict
        // instead of starting over with an upload.
        return flow->done(status(flow->profile, "conflict"));
    }
    upload(flow, ledger, backup, known);
}

// The baseline is carried through only for a restore; a plain sync passes an empty string that
// listed doesn't read.
void list_backups(std::shared_ptr<Flow> flow, std::string baseline) {
    flow->current()->call_rpc("qz_pilot_social", Record{{"action", "statistics_backups"}, {"pilot", flow->pilot}},
                              [flow, baseline](Record reply) { listed(flow, baseline, std::move(reply)); });
}

// First step on the frame after the call. It fills in the session part of the Flow, handles states
// left by earlier flows, then asks the server what it supports.
void run(std::shared_ptr<Flow> flow) {
    auto* s = dynamic_cast<AccountService*>(Object::from_id(flow->service));
    if (!s || !s->session) return flow->done(failure("auth"));
    // Both must be set before the first current(), which compares the session with them.
    flow->uid = s->session->user_id;
    flow->stamp = s->generation;
    if (!flow->current()) return flow->done(failure("pilot_identity"));
    const Record ledger = player_statistics::data(flow->profile);
    if (ledger.value("storage_error", Record(false)) == Record(true)) return flow->done(failure("disk"));
    const Record record = record_of(ledger);
    if (record.value("restore_conflict", Record()) == Record(true))
        return flow->done(Record{{"ok", false}, {"reason", "local_conflict"}, {"state", "conflict"}});
    // A choice was already applied, so the restore is answered from its archive through
    // resolution_flow and does not replace the ledger a second time.
    if (flow->restore && record.contains("resolution")) {
        const auto choice = text_of(record.value("resolution", Record()), "choice");
        if (choice != "local" && choice != "remote") return flow->done(failure("invalid_archive"));
        return resolution_flow(flow, choice);
    }
    std::string baseline;
    // The digest is taken before any request goes out, so that listed can notice every change made
    // to the ledger's content in the meantime.
    if (flow->restore) {
        const Record now = backup_snapshot(flow->profile, flow->pilot);
        if (now.empty()) return flow->done(failure("disk"));
        baseline = digest(now);
    }
    if (!flow->restore && text_of(record, "state") == "local" &&
        now_s() - numbers::int_or(record.value("checked_at", Record(0)), 0) < LOCAL_RETRY_S)
        return flow->done(Record{{"ok", true}, {"state", "local"}});
    const Record probe{{"action", access_gate().recovering() ? "restore_info" : "capabilities"},
                       {"build", std::string(online_config::MODES_BUILD)},
                       {"client_features", Record::array({"pilot_social_v1"})},
                       {"social_version", 1}};
    s->call_rpc("qz_online", probe, [flow, baseline](Record reply) {
        if (!flow->current()) return flow->done(failure("account_changed"));
        const auto social = reply.value("value", Record::object()).value("social", Record());
        // Without the backup feature the state becomes "local", which also starts the
        // LOCAL_RETRY_S wait for plain syncs.
        if (reply.value("ok", false) != true || !social.is_object() || social.value("statistics_backup", Record()) != Record(true))
            return flow->done(status(flow->profile, "local"));
        // A restore skips the server statistics and goes straight to the list.
        if (flow->restore || social.value("statistics", Record()) != Record(true)) return list_backups(flow, baseline);
        flow->current()->call_rpc("qz_pilot_social", Record{{"action", "statistics"}, {"pilot", flow->pilot}},
                                  [flow, baseline](Record reply) {
                                      if (!flow->current()) return flow->done(failure("account_changed"));
                                      const auto value = reply.value("value", Record());
                                      // The cached snapshot is a side gain: if the reply is
                                      // unusable or caching fails, the backup still goes on to the
                                      // list.
                                      if (reply.value("ok", false) == true && value.is_object() &&
                                          value.value("ok", Record()) == Record(true) && text_of(value, "pilot") == flow->pilot &&
                                          value.value("statistics", Record()).is_object())
                                          (void)player_statistics::cache_server_snapshot(flow->profile, flow->pilot,
                                                                                         value["statistics"]);
                                      list_backups(flow, baseline);
                                  });
    });
}

// --- the conflict resolution ---

Record archive_check(const std::shared_ptr<Flow>& flow, const Record& record, const std::string& choice) {
    // Answers a repeated request for a choice that was already applied. Nothing is written; the
    // ledger's resolution entry and the archive it names must agree on account, pilot and choice.
    const Record resolution = record.value("resolution", Record());
    if (!resolution.is_object() || text_of(resolution, "choice") != choice || text_of(resolution, "account") != flow->uid ||
        text_of(resolution, "pilot") != flow->pilot)
        return failure("no_conflict");
    const auto path = text_of(resolution, "archive");
    // Tested before the file is opened, as the path comes out of stored data.
    if (!archive_path_inside(flow->profile, path)) return failure("invalid_archive");
    const auto loaded = profiles::load_config(path);
    if (!loaded.loaded()) return failure("invalid_archive");
    const Record value = loaded.config.get_value("conflict", "value");
    // The digest in the ledger ties the entry to the archive's content, so an edited or swapped
    // file is refused even when its names match.
    if (!value.is_object() || text_of(value, "schema") != ARCHIVE_SCHEMA || text_of(value, "account") != flow->uid ||
        text_of(value, "pilot") != flow->pilot || text_of(value, "profile") != flow->profile ||
        text_of(value, "choice") != choice || records::canonical_sha256(value) != text_of(resolution, "digest"))
        return failure("invalid_archive");
    // Shaped like the result of apply_choice, so a caller can treat the first answer and a
    // repeated one alike.
    return Record{{"ok", true}, {"resolution", choice}, {"state", text_of(record, "state").empty() ? "local" : text_of(record, "state")},
                  {"archive", path}, {"archive_digest", text_of(resolution, "digest")}, {"already_resolved", true}};
}

// Runs only after the archive was read back and both copies proved unchanged. The resolution entry
// is saved in the same write as the choice, so archive_check can answer later calls.
void apply_choice(std::shared_ptr<Flow> flow, std::string choice, Record row, std::string path, Record archive) {
    const std::string archive_digest = records::canonical_sha256(archive);
    const Record resolution{{"choice", choice}, {"account", flow->uid}, {"pilot", flow->pilot}, {"archive", path},
                            {"digest", archive_digest}};
    Record result;
    if (choice == "remote") {
        // The restored ledger gets a new backup record without restore_conflict, so the flag goes
        // away together with the old ledger.
        result = restore_private(flow->profile, flow->pilot, row, resolution);
    } else {
        Record ledger = player_statistics::data(flow->profile);
        Record backup = record_of(ledger);
        // The local ledger stays; only the record changes. Flag, version and digest must change
        // together: with the server's version and digest stored, the next sync sees a known
        // version with other content and uploads the local copy instead of reporting the conflict
        // again.
        backup.erase("restore_conflict");
        backup["state"] = "dirty";
        backup["version"] = row["version"];
        backup["digest"] = digest(row["statistics"]);
        backup["resolution"] = resolution;
        backup["checked_at"] = now_s();
        ledger["backup"] = backup;
        const bool saved = ok(player_statistics::save(flow->profile, ledger));
        result = Record{{"ok", saved}, {"state", "dirty"}};
        if (!saved) result["reason"] = "disk";
    }
    // Set on failure too, so the caller can name the archive that was already written.
    result["archive"] = path;
    result["archive_digest"] = archive_digest;
    if (result.value("ok", false) == true) result["resolution"] = choice;
    flow->done(result);
}

// Signs in, archives both copies, and applies the choice only if neither side changed meanwhile.
// The server is listed twice: the first row goes into the archive, and the second must match it
// after the file is on disk.
void resolution_flow(std::shared_ptr<Flow> flow, std::string choice) {
    auto* s = dynamic_cast<AccountService*>(Object::from_id(flow->service));
    if (!s) return flow->done(failure("auth"));
    s->authenticate([flow, choice](bool ready) {
        if (!ready) return flow->done(failure("auth"));
        if (!flow->current()) return flow->done(failure("account_changed"));
        const Record ledger = player_statistics::data(flow->profile);
        if (ledger.value("storage_error", Record(false)) == Record(true)) return flow->done(failure("disk"));
        const Record record = record_of(ledger);
        // With no open conflict there is nothing to choose, so the request can only be a repeat of
        // an applied choice.
        if (record.value("restore_conflict", Record()) != Record(true)) return flow->done(archive_check(flow, record, choice));
        const Record local = backup_snapshot(flow->profile, flow->pilot);
        if (local.empty()) return flow->done(failure("disk"));
        const std::string first = digest(local);
        const Record list{{"action", "statistics_backups"}, {"pilot", flow->pilot}};
        flow->current()->call_rpc("qz_pilot_social", list, [flow, choice, local, first, list](Record reply) {
            if (!flow->current()) return flow->done(failure("account_changed"));
            // A snapshot that fails now is an empty object, whose digest differs from first, so a
            // storage error stops the flow here too.
            if (digest(backup_snapshot(flow->profile, flow->pilot)) != first) return flow->done(failure("local_changed"));
            const Record row = conflict_row(reply, flow->pilot);
            if (row.empty()) return flow->done(failure("invalid_backup"));
            const std::string row_digest = digest(row["statistics"]);
            // Both copies go to an archive that is read back before anything is applied.
            const std::string folder = player_statistics::directory(flow->profile) + "/conflicts";
            std::error_code ec;
            fs::create_directories(files::user_path(folder), ec);
            if (ec) return flow->done(failure("disk"));
            // A random name per attempt keeps a new archive from replacing an earlier one.
            const std::string path = folder + "/" + random::secure_hex(16) + ".cfg";
            const Record archive{{"schema", std::string(ARCHIVE_SCHEMA)}, {"account", flow->uid}, {"pilot", flow->pilot},
                                 {"profile", flow->profile}, {"choice", choice}, {"local", local}, {"remote", row},
                                 {"at", now_s()}};
            ConfigFile file;
            file.set_value("conflict", "value", archive);
            if (!ok(profiles::save_config(file, path))) return flow->done(failure("disk"));
            const auto back = profiles::load_config(path);
            // Compares the whole archive in canonical form and not just whether the file loads,
            // since after this step the losing copy may exist nowhere else.
            if (!back.loaded() || records::canonical_json(back.config.get_value("conflict", "value")) != records::canonical_json(archive))
                return flow->done(failure("disk"));
            flow->current()->call_rpc("qz_pilot_social", list, [flow, choice, first, row, row_digest, path, archive](Record again) {
                // Carries the archive path, because the file is on disk by now although nothing
                // was applied. It captures by reference and must not outlive this callback.
                auto refused = [&](const char* reason) { return Record{{"ok", false}, {"reason", reason}, {"archive", path}}; };
                if (!flow->current()) return flow->done(refused("account_changed"));
                if (digest(backup_snapshot(flow->profile, flow->pilot)) != first) return flow->done(refused("local_changed"));
                const Record now = conflict_row(again, flow->pilot);
                // The emptiness test comes first, as an empty row has no statistics to read.
                // Version and content must both match, so the copy that is applied is the one in
                // the archive.
                if (now.empty() || text_of(now, "version") != text_of(row, "version") || digest(now["statistics"]) != row_digest)
                    return flow->done(refused("backup_conflict"));
                apply_choice(flow, choice, row, path, archive);
            });
        });
    });
}

// Returns null with busy set while another flow holds the profile; done is then not called, and
// the caller has to report it.
std::shared_ptr<Flow> locked_flow(AccountService& service, const std::string& profile, const std::string& pilot,
                                  AccountService::RpcDone done, bool& busy) {
    const auto token = take_lock(service, profile);
    busy = token.empty();
    if (busy) return nullptr;
    auto flow = std::make_shared<Flow>();
    flow->service = service.instance_id();
    flow->profile = profile;
    flow->pilot = pilot;
    flow->done = [profile, token, done](Record result) {
        // Freed before the callback runs, so that the callback can start another flow for the same
        // profile.
        release(profile, token);
        if (done) done(std::move(result));
    };
    return flow;
}

}  // namespace

// Works on the canonical form, so the same content gives the same digest on both sides of a
// comparison.
std::string digest(const Record& backup) { return records::canonical_sha256(backup); }

// An empty object stands for a ledger or dedup index that can't be read; callers must test for it
// before they upload or compare.
Record backup_snapshot(const std::string& profile, const std::string& pilot) {
    Record ledger = player_statistics::data(profile);
    if (ledger.value("storage_error", Record(false)) == Record(true)) return Record::object();
    const Record index = player_statistics::dedup(profile);
    if (index.contains("error")) return Record::object();
    // These keys describe this device's bookkeeping. Left in, each status() call would change the
    // digest through checked_at, and no ledger would ever count as synced.
    for (const char* key : {"backup", "backup_device", "read_error", "write_error", "storage_error"}) ledger.erase(key);
    // The pilot's id replaces the ids stored here and in the recent events, so the content doesn't
    // depend on the local profile name. restore_private puts the profile back into the events.
    ledger["pilot_id"] = pilot;
    if (ledger.contains("recent") && ledger["recent"].is_array())
        for (auto& row : ledger["recent"])
            if (row.is_object() && row.contains("event") && row["event"].is_object()) row["event"]["pilot_id"] = pilot;
    ledger["_dedup"] = index;
    return ledger;
}

bool archive_path_inside(const std::string& profile, const std::string& path) {
    const std::string dir = player_statistics::directory(profile);
    if (dir.empty() || path.empty() || path.size() > 512) return false;
    // weakly_canonical resolves links and dot parts even if the last parts don't exist, so a path
    // ending in "conflicts/../x.cfg" gives the parent folder and fails the comparison. Only files
    // directly in the folder pass.
    const fs::path root = fs::weakly_canonical(files::user_path(dir) / "conflicts");
    const fs::path target = fs::weakly_canonical(files::user_path(path));
    if (target.parent_path() != root) return false;
    // The text itself must also begin with the folder, so another spelling that resolves to the
    // same place is refused.
    return path.rfind(dir + "/conflicts/", 0) == 0;
}

// Stricter than listed: exactly one row, and its statistics, recent, legacy and dedup parts must
// all pass before the row is archived or offered as a choice.
Record conflict_row(const Record& reply, const std::string& pilot) {
    const Record none = Record::object();
    const auto value = reply.value("value", Record());
    if (reply.value("ok", false) != true || !value.is_object() || value.value("ok", Record()) != Record(true) ||
        value.value("version", Record()) != Record(1) || text_of(value, "graph") != "pilot-v1" || text_of(value, "pilot") != pilot)
        return none;
    const auto rows = value.value("backups", Record());
    if (!rows.is_array() || rows.size() != 1) return none;
    const Record& row = rows[0];
    if (!row.is_object() || text_of(row, "version").empty() || !row.value("statistics", Record()).is_object()) return none;
    const Record& stats = row["statistics"];
    if (player_statistics::public_snapshot(stats, pilot, true).empty() || !stats.value("_dedup", Record()).is_object() ||
        !player_statistics::valid_recent(stats.value("recent", Record())) ||
        !player_statistics::valid_legacy(stats.value("legacy", Record())))
        return none;
    for (const auto& [k, v] : stats["_dedup"].items())
        if (!player_statistics::is_hash(k) || !hex64(v)) return none;
    return row;
}

// Checks the whole row before the first write, so an invalid backup leaves the stored ledger as it
// was.
Record restore_private(const std::string& profile, const std::string& pilot, const Record& row, const Record& resolution) {
    const Record invalid = failure("invalid_backup");
    if (!row.is_object() || !row.value("statistics", Record()).is_object() || !row.value("version", Record()).is_string())
        return invalid;
    const Record& stats = row["statistics"];
    const Record cleaned = player_statistics::public_snapshot(stats, pilot, true);
    const Record index = stats.value("_dedup", Record());
    if (cleaned.empty() || !index.is_object()) return invalid;
    Record entries = Record::array();
    for (const auto& [k, v] : index.items()) {
        if (!player_statistics::is_hash(k) || !hex64(v)) return invalid;
        // The index is turned from a map into a list of pairs, the form that goes into the
        // transaction below.
        entries.push_back(Record{{"digest", k}, {"fingerprint", v}});
    }
    // Only the keys of a statistics ledger, buckets under the key their content gives.
    Record ledger = player_statistics::fresh(profile);
    for (const auto& [unused, bucket] : cleaned["contexts"].items()) {
        const auto key = player_statistics::bucket_key(text_of(bucket, "mode"), text_of(bucket, "source"),
                                                       text_of(bucket, "variant"), bucket["context"]);
        // Two buckets with equal mode, source, variant and context compute the same key even if
        // the server filed them under different ones. The backup is refused, as keeping either
        // would lose the other's numbers.
        if (ledger["contexts"].contains(key)) return invalid;
        ledger["contexts"][key] = bucket;
    }
    Record recent = stats.value("recent", Record());
    const Record legacy = stats.value("legacy", Record());
    if (!player_statistics::valid_recent(recent) || !stats.contains("legacy") || !player_statistics::valid_legacy(legacy))
        return invalid;
    // Reverses the id change of backup_snapshot. valid_recent has to pass first, because the loop
    // writes into each event without looking.
    for (auto& r : recent) r["event"]["pilot_id"] = profile;
    ledger["recent"] = recent;
    ledger["legacy"] = legacy;
    ledger["imported"] = true;
    ledger["cloud_pilot"] = pilot;
    // Optional keys: a bad value is dropped and the restore goes on, unlike the parts above.
    for (const char* key : {"revision", "cloud_seq", "snapshot_seq"})
        if (stats.contains(key) && player_statistics::number(stats[key])) ledger[key] = stats[key];
    if (stats.value("updated_at", Record()).is_string() && stats["updated_at"].get<std::string>().size() <= 64)
        ledger["updated_at"] = stats["updated_at"];
    if (stats.value("partial_filters", Record()) == Record(true)) ledger["partial_filters"] = true;
    // No digest is stored, so the next plain sync that finds the same server version uploads once
    // and then records one.
    Record backup{{"state", "synced"}, {"version", row["version"]}, {"checked_at", now_s()}};
    if (resolution.is_object() && !resolution.empty()) backup["resolution"] = resolution;
    ledger["backup"] = backup;
    // Snapshots don't carry a device id, so the restored ledger gets a new one.
    ledger["backup_device"] = random::secure_hex(16);
    if (player_statistics::directory(profile).empty()) return failure("disk");
    std::error_code ec;
    fs::create_directories(files::user_path(player_statistics::directory(profile)), ec);
    ConfigFile log;
    // Ledger and dedup entries go into one file, so recover receives both together and not one
    // without the other.
    log.set_value("transaction", "value", Record{{"entries", entries}, {"ledger", ledger}});
    if (ec || !ok(profiles::save_config(log, player_statistics::directory(profile) + "/pending.cfg")) ||
        !ok(player_statistics::recover(profile)))
        return failure("disk");
    return Record{{"ok", true}, {"state", "synced"}};
}

void sync_backup(AccountService& service, const std::string& profile, const std::string& pilot, bool restore,
                 AccountService::RpcDone done) {
    // Refusals are also delivered on the next frame, so done does not run inside the call that
    // started it.
    auto later = [&service, done](Record r) { service.next_frame([done, r] { done(r); }); };
    // The recovery permission alone opens only the restore direction; uploading needs "cloud".
    if (!(access_gate().allows("cloud") || (restore && access_gate().allows("profile_recovery"))))
        return later(failure("age_restricted"));
    bool busy = false;
    auto flow = locked_flow(service, profile, pilot, done, busy);
    if (busy) return later(failure("busy"));
    flow->restore = restore;
    service.next_frame([flow] { run(flow); });
}

void resolve_restore_conflict(AccountService& service, const std::string& profile, const std::string& pilot,
                              const std::string& choice, AccountService::RpcDone done) {
    auto later = [&service, done](Record r) { service.next_frame([done, r] { done(r); }); };
    if (!access_gate().allows("cloud")) return later(failure("age_restricted"));
    // Checked before the lease is taken, so a refused call doesn't block the profile.
    if (choice != "local" && choice != "remote") return later(failure("invalid_choice"));
    bool busy = false;
    auto flow = locked_flow(service, profile, pilot, done, busy);
    if (busy) return later(failure("busy"));
    service.next_frame([flow, choice] {
        auto* s = dynamic_cast<AccountService*>(Object::from_id(flow->service));
        if (!s || !s->session) return flow->done(failure("auth"));
        // Same order as in run: the session values first, then current(), which compares against
        // them.
        flow->uid = s->session->user_id;
        flow->stamp = s->generation;
        if (!flow->current()) return flow->done(failure("pilot_identity"));
        resolution_flow(flow, choice);
    });
}

}  // namespace velkstra::game::statistics_backup
