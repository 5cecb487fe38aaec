#include "game/core/settings_writer.hpp"
#include "game/core/storage_state.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <system_error>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "game/core/pilot_id.hpp"

namespace velkstra::game::profiles {
namespace {

namespace fs = std::filesystem;

FaultHook fault_hook;
std::uint64_t revision = 0;

// Records saved while the data folder refused writes, by full path: readers see them first.
std::map<fs::path, std::string> held;
// The data folders that refused a save this run.
std::set<fs::path> refused_folders;

// A folder that cannot take any file, rather than a write that went wrong inside it.
bool folder_refuses(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENOTDIR || error == ENOENT;
}

// The errno a failing hook left (0 unless it set one), as the failed system call would have.
int injected_error = 0;
// 0, or the errno of the last record write that failed; a write that succeeds clears it.
int last_write_error = 0;

bool fails(WriteStep step, const fs::path& target) {
    if (!fault_hook) return false;
    errno = 0;
    const bool failed = fault_hook(step, target);
    injected_error = failed ? errno : 0;
    return failed;
}

fs::path with_suffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

// Writes, flushes and fsyncs; a torn write (by the hook) stops half way as a crash would.
// `open_error` (when given) gets the errno of a failed open, else 0.
bool write_synced(const fs::path& path, std::string_view bytes, bool torn, const fs::path& target, bool hook,
                  int* open_error = nullptr) {
    if (open_error) *open_error = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (open_error) *open_error = errno;
        note_write(errno);
        return false;
    }
    const std::size_t size = torn ? bytes.size() / 2 : bytes.size();
    std::size_t done = 0;
    int failure = torn ? injected_error : 0;
    bool good = true;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes.data() + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            good = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (torn) good = false;
    if (good && hook && fails(WriteStep::SyncTemporary, target)) {
        failure = injected_error;
        good = false;
    }
    if (good && ::fsync(fd) != 0) {
        failure = errno;
        good = false;
    }
    if (::close(fd) != 0) {
        if (good) failure = errno;
        good = false;
    }
    note_write(good ? 0 : failure);
    return good;
}

bool is_name_file(const fs::path& target) {
    if (target.parent_path() != files::user_data_dir()) return false;
    const std::string base = target.filename().string();
    return base == "pilots.cfg" || base == "profile.cfg" || base.starts_with("pilot_");
}

// The id in "<prefix><id>.cfg" when the name has that form and the id names a pilot.
bool per_pilot(std::string_view base, std::string_view prefix) {
    if (!base.starts_with(prefix) || !base.ends_with(".cfg")) return false;
    const std::string_view id = base.substr(prefix.size(), base.size() - prefix.size() - 4);
    return pilot_id::names_pilot(id);
}

// The pilot registry and pilot files are sealed: their writer puts a first and a last section
// around the record, so a file cut at any line end (which still parses and may keep every key
// readers need) tells itself from a whole one. Files written before the seal have neither.
constexpr std::string_view SEAL_HEAD = "record";
constexpr std::string_view SEAL_TAIL = "record_end";
constexpr std::string_view SEAL_KEY = "sealed";

bool sealed_kind(std::string_view name) {
    const fs::path rel(name);
    if (rel.has_parent_path()) return false;
    const std::string base = rel.filename().string();
    return base == "pilots.cfg" || per_pilot(base, "pilot_");
}

// The record as written: the seal's sections first and last, the record's own in their order.
std::string sealed_text(const ConfigFile& settings) {
    ConfigFile out;
    out.set_value(SEAL_HEAD, SEAL_KEY, true);
    for (const auto& section : settings.sections()) {
        if (section == SEAL_HEAD || section == SEAL_TAIL) continue;
        for (const auto& key : settings.section_keys(section)) out.set_value(section, key, settings.get_value(section, key));
    }
    out.set_value(SEAL_TAIL, SEAL_KEY, true);
    return out.encode_to_text();
}

LoadedConfig try_file(std::string_view name, const fs::path& path, std::size_t max_bytes, LoadSource as) {
    LoadedConfig r;
    const auto kept = held.find(path);
    const auto status = kept != held.end() ? r.config.parse(kept->second, max_bytes) : r.config.load(path, max_bytes);
    if (status.ok && complete(name, r.config)) {
        r.source = as;
        // The seal belongs to the file, not to the record its readers and the cloud see.
        if (sealed_kind(name)) {
            r.config.erase_section(SEAL_HEAD);
            r.config.erase_section(SEAL_TAIL);
        }
    } else {
        r.config.clear();
        r.source = status.reason == "absent" ? LoadSource::Absent : LoadSource::Unreadable;
        r.reason = status.ok ? "incomplete" : status.reason;
    }
    return r;
}

// One warning per file and reason in a process: readers run every frame.
// The warnings given since the last reset of the records' state.
std::set<std::string> told;

void warn_once(std::string_view name, std::string_view what, std::string_view reason) {
    std::string line = "Record file " + std::string(name) + " " + std::string(what) + ": " + std::string(reason);
    if (!told.insert(line).second) return;
    log::warning(line);
}

// UTC date and time to the microsecond: the names of damaged copies sort by age.
std::string utc_stamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char date[32];
    const std::size_t n = std::strftime(date, sizeof date, "%Y%m%dT%H%M%S", &tm);
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, ".%06lldZ", static_cast<long long>(micros));
    return std::string(date, n) + fraction;
}

// A new name for a damaged copy; a counter only when one was kept in the same microsecond.
fs::path new_damaged_path(const fs::path& target) {
    const fs::path stamped = with_suffix(target, (".damaged." + utc_stamp()).c_str());
    fs::path candidate = stamped;
    for (int n = 1; files::exists(candidate) && n < 100; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%02d", n);
        candidate = with_suffix(stamped, suffix);
    }
    return candidate;
}

void trim_damaged(std::string_view name) {
    std::vector<std::string> kept;
    for (const auto& copy : damaged_copies(name))
        if (!copy.ends_with(".tmp")) kept.push_back(copy);
    while (kept.size() > DAMAGED_KEPT) {
        std::error_code ec;
        fs::remove(files::user_path(kept.front()), ec);
        kept.erase(kept.begin());
    }
}

}  // namespace

void set_fault_hook(FaultHook hook) { fault_hook = std::move(hook); }

std::string unsealed_text(std::string_view name, const std::string& bytes) {
    if (!sealed_kind(name)) return bytes;
    ConfigFile file;
    if (!file.parse(bytes, CONFIG_MAX_BYTES).ok || !file.has_section(SEAL_HEAD)) return bytes;
    file.erase_section(SEAL_HEAD);
    file.erase_section(SEAL_TAIL);
    return file.encode_to_text();
}

void warn_lost_content(std::string_view name, std::string_view what) { warn_once(name, "lost content", what); }

bool complete(std::string_view name, const ConfigFile& settings) {
    const fs::path rel(name);
    if (rel.has_parent_path()) return true;
    const std::string base = rel.filename().string();
    if (base == "pilots.cfg")
        return settings.get_value("pilots", "ids").is_array() && settings.get_value("pilots", "active").is_string();
    // A sealed file that lost its last section was cut short, whatever keys it kept.
    if (sealed_kind(base) && settings.has_section(SEAL_HEAD) && !settings.has_section(SEAL_TAIL)) return false;
    if (per_pilot(base, "pilot_"))
        return settings.get_value("driver", "name").is_string();
    if (per_pilot(base, "achievements_")) return settings.get_value("progress", "data").is_object();
    if (base == "age_access.cfg") {
        // Every writer of a declaration writes the policy version, and its range with its date.
        if (settings.has_section("policy") && !settings.get_value("policy", "version").is_number()) return false;
        for (const auto& id : settings.section_keys("declared_ranges"))
            if (!settings.has_section_key("declared_at", id)) return false;
    }
    return true;
}

std::vector<std::string> damaged_copies(std::string_view name) {
    std::vector<std::string> out;
    const fs::path target = files::user_path(name);
    if (target.empty()) return out;
    const std::string prefix = target.filename().string() + ".damaged";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string file = entry.path().filename().string();
        if (!file.starts_with(prefix)) continue;
        const std::string rest = file.substr(prefix.size());
        if (!rest.empty() && rest.front() != '.') continue;
        out.push_back((fs::path(name).parent_path() / file).string());
    }
    // Time stamps sort as text; the older unstamped copy sorts first.
    std::sort(out.begin(), out.end());
    return out;
}

std::uint64_t name_revision() { return revision; }

// Asked every frame by the storage notice: no folder refused, no path to build.
bool held_in_memory() { return !refused_folders.empty() && refused_folders.count(files::user_data_location()) > 0; }

void note_write(int error) { last_write_error = error; }

bool storage_full() { return last_write_error == ENOSPC || last_write_error == EDQUOT; }

bool hold_if_refused(std::string_view name, std::string_view bytes, int error) {
    const fs::path target = files::user_path(name);
    if (target.empty() || !folder_refuses(error)) return false;
    if (refused_folders.insert(files::user_data_location()).second)
        log::warning("the data folder " + files::user_data_location().string() +
                     " cannot be written: nothing of this run will be saved");
    held[target] = std::string(bytes);
    return true;
}

std::optional<std::string> held_text(std::string_view name) {
    const auto kept = held.find(files::user_path(name));
    if (kept == held.end()) return std::nullopt;
    return kept->second;
}

void forget_held() {
    held.clear();
    last_write_error = 0;
    told.clear();
    refused_folders.clear();
}

bool remove_path(const fs::path& path) {
    if (fails(WriteStep::Remove, path)) return false;
    for (auto it = held.begin(); it != held.end();) {
        const auto relative = it->first.lexically_relative(path);
        const bool inside = !relative.empty() && *relative.begin() != "..";
        it = inside ? held.erase(it) : std::next(it);
    }
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec && !fs::exists(path, ec);
}

Status save_config(const ConfigFile& settings, std::string_view name) {
    if (name == "pilot_pending.cfg" || name == "achievements_pending.cfg") return Status::Ok;
    const fs::path target = files::user_path(name);
    if (target.empty()) return Status::InvalidParameter;
    // What this program writes always reads back as whole, so a file that does not was damaged.
    if (!complete(name, settings)) return Status::InvalidData;
    const std::string text = sealed_kind(name) ? sealed_text(settings) : settings.encode_to_text();

    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        if (!hold_if_refused(name, text, ec.value())) return Status::CantCreate;
        if (is_name_file(target)) ++revision;
        return Status::Ok;
    }

    const fs::path tmp = with_suffix(target, ".tmp");
    const bool torn = fails(WriteStep::WriteTemporary, target);
    int open_error = 0;
    if (!write_synced(tmp, text, torn, target, true, &open_error)) {
        if (!hold_if_refused(name, text, open_error)) return Status::CantWrite;
        if (is_name_file(target)) ++revision;
        return Status::Ok;
    }

    // The current version becomes the backup only when it parses and holds what its kind of record
    // always holds; a damaged one is kept aside under a name of its own so it can never replace a
    // good backup, nor a damaged copy kept earlier.
    const auto current = files::read_file(target, CONFIG_MAX_BYTES);
    if (current.status != files::ReadStatus::Absent) {
        if (fails(WriteStep::CopyBackup, target)) return Status::CantWrite;
        ConfigFile probe;
        // An empty target (a file truncated to nothing) holds no version worth keeping.
        const bool parses = current.ok() && probe.parse(current.bytes, CONFIG_MAX_BYTES).ok && !probe.empty() &&
                            complete(name, probe);
        const bool nothing = current.ok() && current.bytes.empty();
        if (!nothing) {
            const fs::path aside = parses ? with_suffix(target, ".bak") : new_damaged_path(target);
            if (current.ok()) {
                const fs::path aside_tmp = with_suffix(aside, ".tmp");
                if (!write_synced(aside_tmp, current.bytes, false, target, false)) return Status::CantWrite;
                fs::rename(aside_tmp, aside, ec);
                if (ec) return Status::CantWrite;
            } else {
                fs::copy_file(target, aside, fs::copy_options::overwrite_existing, ec);
                if (ec) return Status::CantWrite;
            }
            if (!parses) {
                warn_once(name, "kept aside as damaged", aside.filename().string());
                trim_damaged(name);
            }
        }
    }

    if (fails(WriteStep::Rename, target)) return Status::CantWrite;
    fs::rename(tmp, target, ec);
    if (ec) return Status::CantWrite;
    // The folder takes files again: the disk is the record from here on.
    held.erase(target);
    if (is_name_file(target)) ++revision;

    if (fails(WriteStep::SyncDirectory, target) || !files::sync_path(target.parent_path())) return Status::CantWrite;
    return Status::Ok;
}

Status save_text(std::string_view bytes, std::string_view name) {
    const fs::path target = files::user_path(name);
    if (target.empty()) return Status::InvalidParameter;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return hold_if_refused(name, bytes, ec.value()) ? Status::Ok : Status::CantCreate;
    const fs::path tmp = with_suffix(target, ".tmp");
    const bool torn = fails(WriteStep::WriteTemporary, target);
    int open_error = 0;
    if (!write_synced(tmp, bytes, torn, target, true, &open_error))
        return hold_if_refused(name, bytes, open_error) ? Status::Ok : Status::CantWrite;
    if (fails(WriteStep::Rename, target)) return Status::CantWrite;
    fs::rename(tmp, target, ec);
    if (ec) return Status::CantWrite;
    held.erase(target);
    if (fails(WriteStep::SyncDirectory, target) || !files::sync_path(target.parent_path())) return Status::CantWrite;
    return Status::Ok;
}

LoadedConfig load_main(std::string_view name, std::size_t max_bytes) {
    const fs::path target = files::user_path(name);
    if (target.empty()) {
        LoadedConfig r;
        r.source = LoadSource::Unreadable;
        r.reason = "invalid_path";
        return r;
    }
    return try_file(name, target, max_bytes, LoadSource::Main);
}

LoadedConfig load_config(std::string_view name, std::size_t max_bytes) {
    LoadedConfig main = load_main(name, max_bytes);
    if (main.reason == "invalid_path") return main;
    if (main.loaded() && !main.config.empty()) return main;
    LoadedConfig backup = try_file(name, with_suffix(files::user_path(name), ".bak"), max_bytes, LoadSource::Backup);
    // No writer saves an empty file: an empty target beside a backup with content was cut short
    // (power lost before the data reached the disk), so the backup is the version to read.
    if (backup.loaded() && (!main.loaded() || !backup.config.empty())) {
        // Every case lost content: the file did not read whole, was cut to nothing, or is gone
        // while its backup stayed (a writer replaces the file, never removes it).
        warn_once(name, "read from its backup",
                  main.source == LoadSource::Unreadable ? main.reason : main.loaded() ? std::string("empty") : std::string("absent"));
        return backup;
    }
    if (main.loaded()) {
        // No writer saves an empty file: one cut to nothing without a backup lost everything.
        if (main.config.empty() && files::exists(files::user_path(name))) warn_once(name, "lost content", "empty");
        return main;
    }
    if (main.source == LoadSource::Absent && backup.source == LoadSource::Absent) return main;
    LoadedConfig bad;
    bad.source = LoadSource::Unreadable;
    bad.reason = main.source == LoadSource::Unreadable ? main.reason : backup.reason;
    warn_once(name, "unreadable", bad.reason);
    return bad;
}

Status update_config(std::string_view name, const std::function<Status(ConfigFile&)>& change, std::size_t max_bytes) {
    LoadedConfig loaded = load_config(name, max_bytes);
    if (!loaded.readable()) return Status::CantRead;
    const Status changed = change(loaded.config);
    if (!ok(changed)) return changed;
    return save_config(loaded.config, name);
}

}  // namespace velkstra::game::profiles
