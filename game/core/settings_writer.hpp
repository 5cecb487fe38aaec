// The atomic settings-file writer and its readers: the only way game records reach disk.
//
// For a target "<name>" in the per-user data directory three companions may exist:
//   <name>.tmp      the version being written; left only by a save that did not finish;
//   <name>.bak      the version the target held before the last successful save, copied only
//                   when that version parsed and was not empty, so a damaged or truncated
//                   target never replaces a good backup;
//   <name>.damaged.<UTC time>  a target that no longer parsed (or lost keys its kind of record
//                   always holds), kept aside when a save replaced it; the three latest are kept.
// A save writes the temporary file, flushes and fsyncs it, copies the current target to the
// backup (itself written through a temporary file and fsynced), renames the temporary file over
// the target and fsyncs the directory. A crash at any step leaves the old or the new version
// readable, and readers fall back to the backup.
//
// A record file whose kind is known (the pilot registry, pilot files, ledgers) must also hold the
// keys every writer of that kind writes (`complete`): a file cut at a line end still parses but
// has lost them, and it reads, and is kept aside, as damaged, so the backup stays the good copy.
// The pilot registry and pilot files are also sealed: written between a first section `record`
// and a last one `record_end`, so one cut at any line end lost its last section and reads as
// damaged too. Readers never see the seal's sections.
//
// Reading tells "absent" (neither the target nor its backup exists: the caller may start from
// defaults) from "unreadable" (something exists but nothing parses: the caller must refuse and
// keep the file). Every read-modify-write goes through `update_config`. Reading never writes; a
// file that cannot be read is reported once per process as a warning naming it and the reason.
//
// A data folder that refuses writes (read-only, on a read-only device, or impossible to create)
// does not stop the run: a save there keeps its bytes in memory instead, answers Ok, and every
// reader of this module sees them before the disk until the program ends. Nothing is written
// then, and `held_in_memory` tells the player's notice that progress is not being saved. Any
// other failure (a write, a sync or a rename that fails in a writable folder) stays a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/config_file.hpp"
#include "game/core/status.hpp"

namespace velkstra::game::profiles {

inline constexpr std::size_t CONFIG_MAX_BYTES = 16u << 20;

// The steps of a save, in order; a test hook may make any of them fail as a crash there would.
enum class WriteStep { WriteTemporary, SyncTemporary, CopyBackup, Rename, SyncDirectory, Remove };
// Returns true to make the step fail. A failing WriteTemporary leaves a torn temporary file.
using FaultHook = std::function<bool(WriteStep step, const std::filesystem::path& target)>;
void set_fault_hook(FaultHook hook);

// Saves `settings` to `name` (relative to the per-user data directory). Settings that are not
// `complete` for the name are refused with InvalidData and nothing is written. The pending pilot's files
// "pilot_pending.cfg" and "achievements_pending.cfg" are never written: success, no file.
Status save_config(const ConfigFile& settings, std::string_view name);

// Saves bytes kept exactly as received (a verified download, a server's envelope) to `name` the
// same way: temporary file written and fsynced, renamed over the target, directory fsynced. No
// backup copy: such a file is a cache that the next answer replaces.
Status save_text(std::string_view bytes, std::string_view name);

// Whether a parsed file of this name holds the keys its kind of record always holds: "pilots.cfg"
// its `pilots` `ids` (a list) and `active` (a text); "pilot_<id>.cfg" its `driver` `name` (a
// text); "achievements_<id>.cfg" its `progress` `data` (a map); "age_access.cfg" a number as
// its `policy` `version` when it has that section, and a `declared_at` for every
// `declared_ranges` entry. Other files: true.
bool complete(std::string_view name, const ConfigFile& settings);

// The damaged copies kept beside a target ("<name>.damaged" of older versions included, with
// their ".tmp"), as names relative to the data directory, oldest first.
std::vector<std::string> damaged_copies(std::string_view name);
inline constexpr std::size_t DAMAGED_KEPT = 3;

// Removes a file or a directory with everything in it; true when nothing is left there.
// (Deletions go through here so the fault hook can make them fail too.)
bool remove_path(const std::filesystem::path& path);

// Whether a save of this run met a data folder that refuses writes and was held in memory.
bool held_in_memory();
// Keeps `bytes` as the content of `name` for the rest of the run when the data folder refuses
// writes (`error`: the errno of the failed create or open). True when held; false for any other
// failure, which the caller reports as its own. For writers of other file kinds (private files).
bool hold_if_refused(std::string_view name, std::string_view bytes, int error);
// The bytes held for `name` this run, or nothing.
std::optional<std::string> held_text(std::string_view name);
// Forgets every held record (tests).
void forget_held();

// Raised by one after every successful save of "pilots.cfg", "profile.cfg" or "pilot_*", so
// name caches (bot names, the name field) know to rebuild.
std::uint64_t name_revision();

// The text of the record file `name` as its readers see it, from the file's bytes: the seal's
// sections left out. Bytes of a file with no seal, or that do not parse, come back unchanged.
std::string unsealed_text(std::string_view name, const std::string& bytes);

// Warns once per process that the record file `name` parsed but lost content (`what`: which
// keys are missing or of the wrong type), for readers of kinds `complete` does not know.
void warn_lost_content(std::string_view name, std::string_view what);

enum class LoadSource { Main, Backup, Absent, Unreadable };

struct LoadedConfig {
    LoadSource source = LoadSource::Absent;
    ConfigFile config;    // empty unless loaded
    std::string reason;   // for Unreadable: "invalid_data", "too_large", "unreadable", "incomplete"
    bool loaded() const { return source == LoadSource::Main || source == LoadSource::Backup; }
    bool readable() const { return source != LoadSource::Unreadable; }
};

// The target when it parses, else its backup, else Absent when neither exists, else Unreadable.
// An empty target reads as its backup when the backup has content.
LoadedConfig load_config(std::string_view name, std::size_t max_bytes = CONFIG_MAX_BYTES);
// Only the target itself (for readers that must not look at the backup).
LoadedConfig load_main(std::string_view name, std::size_t max_bytes = CONFIG_MAX_BYTES);

// Read (target, else backup, else empty only when neither exists), change, save. An unreadable
// file is refused with CantRead and left untouched; a change answering non-Ok saves nothing.
Status update_config(std::string_view name, const std::function<Status(ConfigFile&)>& change,
                     std::size_t max_bytes = CONFIG_MAX_BYTES);

}  // namespace velkstra::game::profiles
