/*
 * Loads, checks and saves the one record that ties a local pilot to a cloud copy. `path` guards
 * every entry point: an id it rejects gives an empty name, and the caller stops before touching a
 * file. `whole` is the common test of a usable binding; `state` only warns when it fails, while
 * `read` goes on to the backup and reports what can still be recovered.
 */
#include "game/progression/cloud_binding.hpp"

#include "engine/core/files.hpp"
#include "game/core/pilot_id.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game::cloud_binding {
namespace {

std::string text_of(const Record& r, const char* key) {
    if (!r.is_object()) return {};
    const auto v = r.value(key, Record());
    return v.is_string() ? v.get<std::string>() : std::string();
}

// A cloud pilot id as this program and the server write them.
bool pilot_like(const std::string& id) { return !id.empty() && id.size() <= 64; }

}  // namespace

std::string path(std::string_view pilot) {
    if (!pilot_id::names_pilot(pilot)) return {};
    return pilot_id::file_name("cloud_", pilot, ".cfg");
}

// `account` must be non-empty and `pilot` 1 to 64 bytes long, while `version` and the hashes need
// only be strings. The last three keys are optional and are judged only when present.
bool whole(const Record& state) {
    if (!state.is_object()) return false;
    auto text = [&](const char* key) { return state.contains(key) && state[key].is_string(); };
    if (text_of(state, "account").empty() || !pilot_like(text_of(state, "pilot"))) return false;
    if (!text("version") || !text("ledger_hash") || !text("profile_hash")) return false;
    if (!state.contains("seq") || !state["seq"].is_number_integer()) return false;
    if (state.contains("ledger") && !state["ledger"].is_object()) return false;
    if (state.contains("age_declaration") && !state["age_declaration"].is_object()) return false;
    if (state.contains("statistics_restore_pending") && !state["statistics_restore_pending"].is_boolean()) return false;
    return true;
}

Record state(std::string_view pilot) {
    const std::string name = path(pilot);
    if (name.empty()) return Record::object();
    const auto loaded = profiles::load_config(name);
    if (!loaded.loaded()) return Record::object();
    Record out = loaded.config.get_record("sync", "state");
    // Every writer saves a whole state: an empty or ill-typed one lost content too.
    if (!whole(out)) profiles::warn_lost_content(name, "sync/state is not a whole binding");
    return out;
}

BindingRead read(std::string_view pilot) {
    BindingRead out;
    const std::string name = path(pilot);
    if (name.empty()) return out;
    const auto main = profiles::load_main(name);
    // Only when both files are missing is the pilot simply unbound. A missing main file beside an
    // existing backup goes on and is reported as damaged.
    if (main.source == profiles::LoadSource::Absent && !files::exists(files::user_path(name + ".bak"))) return out;
    Record found = main.loaded() ? main.config.get_value("sync", "state") : Record();
    if (whole(found)) {
        out.state = std::move(found);
        return out;
    }
    out.damaged = true;
    profiles::warn_lost_content(name, main.loaded() ? "sync/state is not a whole binding" : "the file does not parse");
    const std::string named = text_of(found, "pilot");
    if (pilot_like(named)) out.salvaged_pilot = named;
    out.salvaged_account = text_of(found, "account");
    const auto backup = profiles::load_main(name + ".bak");
    const Record kept = backup.loaded() ? backup.config.get_value("sync", "state") : Record();
    // A backup that is not whole contributes nothing, not even its names. A whole one fills only
    // the names the main file did not give.
    if (whole(kept)) {
        out.state = kept;
        if (out.salvaged_pilot.empty()) out.salvaged_pilot = text_of(kept, "pilot");
        if (out.salvaged_account.empty()) out.salvaged_account = text_of(kept, "account");
    }
    return out;
}

bool exists(std::string_view pilot) {
    const std::string name = path(pilot);
    return !name.empty() && files::exists(files::user_path(name));
}

// Callers must pass a whole state: only its being an object is checked here, and `read` would
// report an incomplete one as damaged.
Status persist(std::string_view pilot, const Record& state) {
    const std::string name = path(pilot);
    if (name.empty() || !state.is_object()) return Status::InvalidParameter;
    ConfigFile file;
    file.set_value("sync", "state", state);
    return profiles::save_config(file, name);
}

}  // namespace velkstra::game::cloud_binding
