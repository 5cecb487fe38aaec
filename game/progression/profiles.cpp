/*
 * Keeps the roster of pilots in one registry file, with each pilot's own files beside it, and
 * creates, selects and deletes pilots. Queries reach the disk through load_registry, which reuses
 * its last parse while the file stamps and the name revision stand; later changes go through
 * modify_registry, which runs a callback on a copy and saves it. The process-wide `fresh` flag
 * picks the defaults that stand in for an absent registry, so prepare_installation has to run
 * before the first query. Deletion commits to the registry first and removes files afterwards,
 * which lets sweep_removed finish a deletion that was cut short.
 */
#include "game/progression/profiles.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <system_error>

#include "engine/core/files.hpp"
#include "game/core/pilot_id.hpp"
#include "game/progression/pilot_names.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/statistics_storage.hpp"
#include "game/core/text.hpp"
#include "game/services/age_access.hpp"

namespace velkstra::game::profiles {
namespace {

namespace fs = std::filesystem;

// Raised by prepare_installation when it finds no pilot here; an absent registry then reads as an
// empty roster instead of the legacy pilot. A later start that finds "pilots.cfg" with content
// leaves it false.
bool fresh = false;

// The registry as last read, kept while neither the file nor its backup changed on disk (their
// identity, size and change time) and no save of it happened in this process: queries run many
// times a frame, and a large registry would be parsed each time.
struct FileStamp {
    // Stays false when stat fails, with the other fields at zero. Two failed stats therefore
    // compare equal, so the absence of a file can be cached too.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtime = 0, ctime = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const fs::path& p) {
    struct stat st {};
    FileStamp out;
    if (::stat(p.c_str(), &st) != 0) return out;
    out.exists = true;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.size = st.st_size;
    // Seconds and nanoseconds become one count: 5 s and 20 ns give 5000000020. The cast comes
    // before the product so that it is computed in 64 bits.
    out.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The change time also moves when a writer puts the old modification time back, which size and
    // mtime alone would miss.
    out.ctime = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return out;
}

struct CachedRegistry {
    fs::path path;
    FileStamp main, backup;
    // The name_revision() at the time of the read. A different value forces a new parse even when
    // a save left stamps that look the same.
    std::uint64_t revision = 0;
    LoadedConfig loaded;
};
std::optional<CachedRegistry> cached;

// The reference points into `cached` or a static, and the next call may replace either. Copy what
// is needed before calling anything that reads the registry again.
const LoadedConfig& load_registry() {
    static LoadedConfig uncached;
    const fs::path path = files::user_path(INDEX);
    fs::path bak = path;
    bak += ".bak";
    // Stamped before the parse and compared again after it. Stamping only afterwards could tie old
    // content to the stamp of a newer file, and the cache would then serve it for good.
    const FileStamp main = stamp_of(path), backup = stamp_of(bak);
    // The path is compared as well, so an entry read from one user folder is not served for
    // another.
    if (cached && cached->path == path && cached->main == main && cached->backup == backup &&
        cached->revision == name_revision())
        return cached->loaded;
    LoadedConfig loaded = load_config(INDEX);
    // A file changed while it was read is not kept: the next query reads it again.
    if (stamp_of(path) == main && stamp_of(bak) == backup) {
        cached = CachedRegistry{path, main, backup, name_revision(), std::move(loaded)};
        return cached->loaded;
    }
    cached.reset();
    // A static holds the result that was not cached, so the returned reference outlives the call.
    uncached = std::move(loaded);
    return uncached;
}

// Any record of a pilot on this device (legacy or listed), other than the pending pilot's.
bool any_pilot_files() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(files::user_data_dir(), ec)) {
        const std::string name = entry.path().filename().string();
        // This test has to come first: "pilot_pending.cfg" also starts with "pilot_" and would
        // otherwise count as a real pilot.
        if (name.starts_with("pilot_pending.") || name.starts_with("achievements_pending.")) continue;
        if (name.starts_with("profile.cfg") || name.starts_with("pilot_") || name.starts_with("achievements_"))
            return true;
    }
    return false;
}

ConfigFile default_registry() {
    ConfigFile r;
    if (fresh) {
        r.set_value("pilots", "ids", Record::array());
        r.set_value("pilots", "active", std::string(PENDING));
    } else {
        // Without the flag, an absent registry stands for the single legacy pilot, whose file is
        // "profile.cfg".
        r.set_value("pilots", "ids", Record::array({"legacy"}));
        r.set_value("pilots", "active", "legacy");
    }
    return r;
}

// Valid, distinct, never "pending".
std::vector<std::string> clean_ids(const Record& value) {
    // The first occurrence keeps its place, so valid ids a, b, a give a, b. A value that is not an
    // array gives an empty list.
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const auto& v : value) {
        if (!v.is_string()) continue;
        const std::string id = v.get<std::string>();
        if (!pilot_id::names_pilot(id)) continue;
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    return out;
}

// A missing `ids` key means the legacy pilot alone, while a key that holds an empty or malformed
// value means no pilots. Emptying the roster must therefore write an empty list, not erase the
// key.
std::vector<std::string> ids_of(const ConfigFile& r) {
    if (!r.has_section_key("pilots", "ids")) return {"legacy"};
    return clean_ids(r.get_value("pilots", "ids"));
}

Record to_list(const std::vector<std::string>& v) {
    Record out = Record::array();
    for (const auto& s : v) out.push_back(s);
    return out;
}

// Read-modify-write of the registry: an absent registry starts from this installation's
// defaults, an unreadable one is refused and left as it is.
Status modify_registry(const std::function<Status(ConfigFile&)>& change) {
    // A copy, so the callback edits neither the cached registry nor a reference that another read
    // could replace.
    LoadedConfig loaded = load_registry();
    if (!loaded.readable()) return Status::CantRead;
    ConfigFile r = loaded.loaded() ? std::move(loaded.config) : default_registry();
    const Status s = change(r);
    // A refusal by the callback, such as Unavailable for a full roster, stops here with nothing
    // written.
    if (!ok(s)) return s;
    return save_config(r, INDEX);
}

// Deletes every file of a pilot; true when none is left.
bool delete_pilot_files(std::string_view id) {
    bool all = true;
    // remove_path stands to the left of && so that each file is still tried after an earlier one
    // failed.
    for (const auto& name : pilot_files(id)) all = remove_path(files::user_path(name)) && all;
    const std::string dir = player_statistics::directory(id);
    // The check keeps an empty name out of user_path, where it could stand for the whole user
    // folder.
    if (!dir.empty()) all = remove_path(files::user_path(dir)) && all;
    return all;
}

// Looks at the same files and directory that delete_pilot_files removes. Keep the two in step, or
// the sweep will miss leftovers or retry for nothing.
bool pilot_has_leftovers(std::string_view id) {
    for (const auto& name : pilot_files(id))
        if (files::exists(files::user_path(name))) return true;
    const std::string dir = player_statistics::directory(id);
    return !dir.empty() && files::exists(files::user_path(dir));
}

}  // namespace

Status update_registry(const std::function<Status(ConfigFile&)>& change) { return modify_registry(change); }

bool fresh_installation() { return fresh; }

void reset_state() {
    fresh = false;
    cached.reset();
    forget_held();
}

std::vector<std::string> pilot_files(std::string_view id) {
    std::vector<std::string> out;
    // profile_path answers an empty id with the active pilot's file, so an id that names no pilot
    // must stop here, before deletion can use the list.
    if (!pilot_id::names_pilot(id)) return out;
    for (const std::string& base : {profile_path(id), pilot_id::file_name("achievements_", id, ".cfg"),
                                   pilot_id::file_name("cloud_", id, ".cfg")}) {
        if (base.empty()) continue;
        // Names are listed whether or not the file exists: "pilot_x.cfg" also gives
        // "pilot_x.cfg.bak", "pilot_x.cfg.tmp" and so on. damaged_copies may return some of the
        // same names, hence the duplicate test.
        for (const char* suffix : {"", ".bak", ".tmp", ".damaged", ".bak.tmp", ".damaged.tmp"}) out.push_back(base + suffix);
        for (auto& copy : damaged_copies(base))
            if (std::find(out.begin(), out.end(), copy) == out.end()) out.push_back(std::move(copy));
    }
    return out;
}

Status sweep_removed() {
    const LoadedConfig loaded = load_registry();
    // An absent registry leaves nothing to sweep. An unreadable one is an error, since without its
    // rosters no one can tell which ids must keep their files.
    if (!loaded.loaded()) return loaded.readable() ? Status::Ok : Status::CantRead;
    const ConfigFile& r = loaded.config;
    // Collects the current roster and those of the saved accounts. An id found both here and in
    // `removed` keeps its files.
    std::vector<std::string> kept = ids_of(r);
    const Record rosters = r.get_record("accounts", "rosters");
    for (const auto& [account, roster] : rosters.items()) {
        for (const auto& id : clean_ids(records::get_list(roster, "ids"))) kept.push_back(id);
    }
    Status result = Status::Ok;
    for (const auto& id : clean_ids(r.get_value("pilots", "removed"))) {
        if (std::find(kept.begin(), kept.end(), id) != kept.end()) continue;
        // Ids stay in `removed` after their files are gone, so most passes over an old id should
        // end here without a deletion.
        if (!pilot_has_leftovers(id)) continue;
        // A failure is remembered, and the loop goes on with the remaining ids.
        if (!delete_pilot_files(id)) result = Status::CantWrite;
    }
    return result;
}

Status prepare_installation() {
    // The status is dropped on purpose of control flow: leftovers do not stop the start, and the
    // next one tries them again.
    sweep_removed();
    // A registry cut to nothing with no backup is a new installation only when no pilot has a
    // file here; otherwise it stays unreadable, so no phantom pilot replaces the real roster.
    const fs::path index = files::user_path(INDEX);
    fs::path index_bak = index;
    index_bak += ".bak";
    const auto index_read = files::read_file(index, 1);
    const bool index_empty = index_read.ok() && index_read.bytes.empty() && !files::exists(index_bak);
    // The search is skipped for an empty index with no pilot files, because it would find that
    // same "pilots.cfg" and return before the new registry is written.
    if (!(index_empty && !any_pilot_files())) {
        for (const char* name : {"pilots.cfg", "profile.cfg", "achievements_legacy.cfg"}) {
            const fs::path p = files::user_path(name);
            fs::path bak = p;
            bak += ".bak";
            if (files::exists(p) || files::exists(bak)) return Status::Ok;
        }
    }
    // Raised before the save, so queries in this process see an empty roster even if the save
    // fails.
    fresh = true;
    cached.reset();
    ConfigFile r;
    r.set_value("pilots", "ids", Record::array());
    r.set_value("pilots", "active", std::string(PENDING));
    return save_config(r, INDEX);
}

namespace {
// The registry as stored, else the in-memory one a query reads; valid until the next call.
const ConfigFile& query_registry() {
    // Refilled on each call that needs it, since `fresh` may have changed in between.
    static ConfigFile fallback;
    const LoadedConfig& loaded = load_registry();
    if (loaded.loaded()) return loaded.config;
    if (!loaded.readable()) {
        fallback.clear();
        fallback.set_value("pilots", "ids", Record::array());
        fallback.set_value("pilots", "active", std::string(PENDING));
    } else {
        fallback = default_registry();
    }
    return fallback;
}
}  // namespace

ConfigFile registry() { return query_registry(); }

bool registry_unreadable() { return !load_registry().readable(); }

std::vector<std::string> ids() { return ids_of(query_registry()); }

bool listed(std::string_view id) {
    const auto all = ids();
    return std::find(all.begin(), all.end(), id) != all.end();
}

// A stored "pending" stands even when pilots are listed. Any other value must be in the roster,
// else the first pilot is taken: with ids a, b and stored c the answer is a, and with no ids it is
// "pending".
std::string active() {
    const ConfigFile& r = query_registry();
    const std::vector<std::string> list = ids_of(r);
    const Record stored = r.get_value("pilots", "active", "legacy");
    const std::string value = stored.is_string() ? stored.get<std::string>() : std::string();
    if (value == PENDING || std::find(list.begin(), list.end(), value) != list.end()) return value;
    return list.empty() ? std::string(PENDING) : list.front();
}

std::string profile_path(std::string_view id) {
    const std::string chosen = id.empty() ? active() : std::string(id);
    if (!pilot_id::valid(chosen)) return {};
    if (chosen == pilot_id::LEGACY) return "profile.cfg";
    return pilot_id::file_name("pilot_", chosen, ".cfg");
}

std::string title(std::string_view id) {
    const std::string path = profile_path(id);
    if (path.empty()) return std::string(DEFAULT_NAME);
    // Main file, else its backup: a damaged pilot file does not show the default name.
    const auto loaded = load_config(path);
    const Record name = loaded.config.get_value("driver", "name", std::string(DEFAULT_NAME));
    // The cut is applied on reading too, so a longer name written by other code still fits the
    // limit.
    return text::left(name.is_string() ? name.get<std::string>() : std::string(DEFAULT_NAME), NAME_LIMIT);
}

bool can_create() { return static_cast<int>(ids().size()) < MAX_PILOTS; }

std::string create(std::string_view pilot_name) {
    if (registry_unreadable() || !can_create()) return {};
    // Trimmed and cut before name_error, so the check judges exactly the text that is stored.
    const std::string name = text::left(text::trim_control(pilot_name), NAME_LIMIT);
    if (!name_error(name).empty()) return {};
    const std::string id = pilot_id::draw();
    ConfigFile file;
    file.set_value("driver", "name", name);
    file.set_value("identity", "name_chosen", true);
    // The pilot file is written before the id is listed; in the other order, a failed write would
    // leave a listed pilot without a name.
    if (!ok(save_config(file, profile_path(id)))) return {};
    const Status saved = modify_registry([&](ConfigFile& r) {
        auto list = ids_of(r);
        // Counted again on the config about to be saved, because can_create looked at an earlier
        // read.
        if (static_cast<int>(list.size()) >= MAX_PILOTS) return Status::Unavailable;
        list.push_back(id);
        r.set_value("pilots", "ids", to_list(list));
        return Status::Ok;
    });
    return ok(saved) ? id : std::string();
}

std::string create_default() {
    if (registry_unreadable()) return {};
    const auto list = ids();
    if (!list.empty()) return list.front();
    const std::string id = create(generated_name());
    if (id.empty()) return {};
    // Read back from the file, so `automatic_name` matches the stored name after trimming and
    // cutting, not the raw generated one.
    const std::string automatic = title(id);
    // create marks the name as chosen, which is right for a typed name; this second write turns
    // the mark off for a generated one.
    const Status s = update_config(profile_path(id), [&](ConfigFile& file) {
        file.set_value("identity", "name_chosen", false);
        file.set_value("identity", "automatic_name", automatic);
        return Status::Ok;
    });
    return ok(s) ? id : std::string();
}

Status select(std::string_view id) {
    if (!pilot_id::names_pilot(id) || !listed(id)) return Status::InvalidParameter;
    // Taken before the change, as the pilot to go back to if the save fails.
    const std::string previous = active();
    // age_access switches ahead of the registry, and a failed save switches it back so that both
    // name the same pilot.
    age_access::select_profile(id);
    const Status s = modify_registry([&](ConfigFile& r) {
        r.set_value("pilots", "active", std::string(id));
        return Status::Ok;
    });
    if (!ok(s)) age_access::select_profile(previous);
    return s;
}

Status finish_onboarding(std::string_view id) {
    if (!pilot_id::names_pilot(id) || !listed(id)) return Status::InvalidParameter;
    // Has to come before select, after which active() no longer answers "pending". If the
    // inheritance fails, "pending" stays active and the step can be repeated.
    if (active() == PENDING) {
        const Status inherited = age_access::inherit_onboarding(id);
        if (!ok(inherited)) return inherited;
    }
    return select(id);
}

Status remove_local(std::string_view id_view, bool* leftovers) {
    const std::string id(id_view);
    if (leftovers) *leftovers = false;
    if (!pilot_id::names_pilot(id) || !listed(id)) return Status::InvalidParameter;
    bool was_active = false;
    std::string next_active;
    // Uses the resolved pilot, not the raw stored text. With ids a, b and a stored c, a counts as
    // active, so deleting a writes b as the new active pilot.
    const std::string stored_active = active();
    const Status saved = modify_registry([&](ConfigFile& r) {
        auto list = ids_of(r);
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
        was_active = stored_active == id;
        next_active = list.empty() ? std::string(PENDING) : list.front();
        r.set_value("pilots", "ids", to_list(list));
        if (was_active) r.set_value("pilots", "active", next_active);
        r.set_value("pilots", "empty_intentional", list.empty());
        Record removed = r.get_value("pilots", "removed", Record::array());
        if (!removed.is_array()) removed = Record::array();
        // Recorded in the same save that unlists the pilot. If the process stops before the files
        // are deleted, sweep_removed finds the id here.
        removed.push_back(id);
        r.set_value("pilots", "removed", removed);
        Record rosters = r.get_record("accounts", "rosters");
        // The saved rosters of other accounts drop the id too; one that still listed it would make
        // sweep_removed keep the files.
        for (auto& [account, roster] : rosters.items()) {
            if (!roster.is_object()) continue;
            auto roster_ids = clean_ids(records::get_list(roster, "ids"));
            if (std::find(roster_ids.begin(), roster_ids.end(), id) == roster_ids.end()) continue;
            roster_ids.erase(std::remove(roster_ids.begin(), roster_ids.end(), id), roster_ids.end());
            roster["ids"] = to_list(roster_ids);
            if (records::get_text(roster, "active") == id)
                roster["active"] = roster_ids.empty() ? std::string(PENDING) : roster_ids.front();
            roster["empty_intentional"] = roster_ids.empty();
        }
        if (r.has_section_key("accounts", "rosters")) r.set_value("accounts", "rosters", rosters);
        return Status::Ok;
    });
    if (!ok(saved)) return saved;

    // The backup lists the same pilots, so no fallback read brings the deleted pilot back.
    const auto bytes = files::read_file(files::user_path(INDEX));
    fs::path bak = files::user_path(INDEX);
    bak += ".bak";
    if (bytes.ok()) files::write_file_replacing(bak, bytes.bytes);

    age_access::forget(id);
    if (was_active) {
        // Losing the last pilot puts "pending" back in use, so what age_access holds for it is
        // dropped before it is selected.
        if (next_active == PENDING) age_access::forget(PENDING);
        age_access::select_profile(next_active);
        age_access::roster_committed();
    }
    // Comes last, when the registry no longer lists the pilot, so a failure here only sets
    // `leftovers` and does not undo the removal.
    const bool all_removed = delete_pilot_files(id);
    if (leftovers) *leftovers = !all_removed;
    return Status::Ok;
}

}  // namespace velkstra::game::profiles
