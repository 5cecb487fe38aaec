/*
 * Decides which features the active player may use, from the age range declared for that profile,
 * and announces when the answer may have changed. One State lives in memory; the declarations lie
 * in a config file that writers load, change and save whole. The band starts unknown and connected
 * features stay closed until a stored, new or imported declaration sets it. Changes that can alter
 * the answer end in `publish`, which moves the revision, informs the account plugin and calls the
 * observers. Recovery and the age backup open narrow exceptions, checked request by request.
 */
#include "game/services/age_access.hpp"

#include "engine/core/files.hpp"

#include <map>
#include <set>

#include "engine/core/clock.hpp"
#include "engine/core/config_file.hpp"
#include "game/core/pilot_id.hpp"
#include "game/core/settings_writer.hpp"
#include "game/services/age_ranges.hpp"
#include "game/services/online_requirement.hpp"

namespace velkstra::game::age_access {
namespace {

constexpr const char* DECLARATION_SECTIONS[] = {"pilots", "declared_ranges", "declared_at"};
// Also lists "declared_ages", the older form in years, so that removing a pilot's entries removes
// that one too.
constexpr const char* ALL_SECTIONS[] = {"pilots", "declared_ranges", "declared_at", "declared_ages"};
// A feature outside this list, "solo", "local_progression" and "profile_recovery" is refused by
// `allows`, so a new connected feature has to be added here.
constexpr const char* CONNECTED[] = {"network", "lan", "account", "google", "cloud", "social", "updates"};
constexpr std::uint64_t BACKUP_WINDOW_MS = 15000;
constexpr std::int64_t CLOUD_CLOCK_SLACK_S = 300;

// Permission to send one declaration for one pilot, until the deadline on the monotonic clock.
// `value` is the declaration as it stood when the window opened; a later edit makes the request
// fail.
struct BackupWindow {
    std::string profile;
    std::string pilot;
    Record value;
    std::uint64_t deadline_ms = 0;
};

struct State {
    std::string profile;
    std::string band{age_ranges::UNKNOWN};
    // Moves at each `publish`, foreground changes included; `policy_revision` moves only when the
    // policy itself may have changed.
    std::uint64_t revision = 0;
    std::uint64_t policy_revision = 0;
    bool foreground = true;
    bool editing = false;
    // Profiles that put the question off. They are kept in memory only, so the choice lasts until
    // `reset` or the end of the process.
    std::set<std::string> skipped;
    bool recovering = false;
    std::optional<BackupWindow> backup;
    std::map<int, Observer> observers;  // tokens rise, so map order is registration order
    int next_token = 1;
    std::optional<AccountPlugin> plugin;
};

State& state() {
    static State s;
    return s;
}

bool one_of(std::string_view value, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (value == n) return true;
    return false;
}

// State must be updated before this is called: the plugin and the observers read the new answer
// from inside it. The plugin hears first, then the observers in registration order.
void publish(bool policy_change) {
    State& s = state();
    ++s.revision;
    if (policy_change) ++s.policy_revision;
    if (s.plugin && s.plugin->set_age_allowed) {
        // A foreground change never cancels a Google sign-in: the system's sign-in screen is what
        // sent the application to the background.
        if (policy_change && s.plugin->cancel_google) s.plugin->cancel_google();
        s.plugin->set_age_allowed(google_authorized());
    }
    // The tokens are copied first because observers may change the map during the loop. One added
    // meanwhile is not called in this round.
    std::vector<int> tokens;
    for (const auto& [token, observer] : s.observers) tokens.push_back(token);
    for (const int token : tokens) {
        // An observer may remove itself or another one while being told.
        const auto it = s.observers.find(token);
        if (it == s.observers.end() || !it->second) continue;
        // Called through a copy: an observer that removes itself would otherwise destroy the
        // function while it is running.
        const Observer observer = it->second;
        observer();
    }
}

enum class Loaded { Ok, Absent, Unreadable };

// The file, else its backup (with a warning naming the damage): a declaration answered once is
// not asked again because the file was cut short. Only when neither loads is the file
// unreadable: writes then stop, and the age screen tells the player why it asks again.
Loaded load(ConfigFile& file) {
    profiles::LoadedConfig loaded = profiles::load_config(FILE_NAME);
    if (loaded.loaded()) {
        file = std::move(loaded.config);
        return Loaded::Ok;
    }
    return loaded.source == profiles::LoadSource::Absent ? Loaded::Absent : Loaded::Unreadable;
}

// Load (a missing file counting as empty when `absent_ok`), change, save atomically.
Status rewrite(bool absent_ok, const std::function<void(ConfigFile&)>& change) {
    ConfigFile file;
    const Loaded loaded = load(file);
    // Going on from here would save an empty config holding only this change over the answers of
    // the other pilots.
    if (loaded == Loaded::Unreadable) return Status::CantRead;
    if (loaded == Loaded::Absent && !absent_ok) return Status::DoesNotExist;
    change(file);
    return profiles::save_config(file, FILE_NAME);
}

// `write_declaration` stamps version 3, and 2 is still read. With another version, or none, no
// declaration in the file counts.
bool readable_version(const ConfigFile& file) {
    const auto version = records::as_integer(file.get_value("policy", "version"));
    return version && (*version == 2 || *version == 3);
}

// Needs a readable version, a positive stamp and a known range. The band stored under "pilots" is
// not consulted; callers derive it from the range.
std::optional<LocalDeclaration> read_declaration(const ConfigFile& file, std::string_view id) {
    if (!readable_version(file)) return std::nullopt;
    const auto stamp = records::as_integer(file.get_value("declared_at", id));
    if (!stamp || *stamp <= 0) return std::nullopt;
    std::string range;
    if (file.has_section_key("declared_ranges", id)) {
        const Record value = file.get_value("declared_ranges", id);
        if (!value.is_string()) return std::nullopt;
        range = value.get<std::string>();
    } else {
        // Without a stored range, the age in years from the older section is turned into one. A
        // range that is present but not text is refused above and does not fall back to the years.
        const auto years = records::as_integer(file.get_value("declared_ages", id, Record(-1)));
        if (!years) return std::nullopt;
        range = age_ranges::range_for_age(*years);
    }
    if (!age_ranges::find(range)) return std::nullopt;
    return LocalDeclaration{range, *stamp};
}

// Local and remote declarations are both built here, with the same three keys, so
// `reconcile_declaration` can compare them with ==.
Record cloud_copy(const std::string& range, std::int64_t declared_at) {
    Record r = Record::object();
    r["schema"] = 1;
    r["range"] = range;
    r["declared_at"] = declared_at;
    return r;
}

void write_declaration(ConfigFile& file, std::string_view id, const std::string& range, std::int64_t stamp) {
    file.set_value("policy", "version", 3);
    file.set_value("pilots", id, std::string(age_ranges::band(range)));
    file.set_value("declared_ranges", id, range);
    file.set_value("declared_at", id, stamp);
}

void write_recovery_flag(bool value) {
    rewrite(true, [&](ConfigFile& file) { file.set_value("recovery", "requested", value); });
}

// Gives a null record for an empty body, for bad JSON or for text over 1 MiB. The JSON may also be
// a list or a number, so callers check for an object before reading fields.
Record parse_payload(std::string_view body) {
    if (body.empty()) return Record();
    auto parsed = records::parse_json(body, 1u << 20);
    if (!parsed) return Record();
    // An RPC payload travels as a JSON text inside the body.
    if (parsed->is_string()) {
        auto inner = records::parse_json(parsed->get<std::string>(), 1u << 20);
        return inner ? *inner : Record();
    }
    return *parsed;
}

// The path of a request URI: up to its first "?", and from the "/" after the host (included)
// when it carries a scheme and host.
std::string request_path(std::string_view uri) {
    // The query goes first, so that a "://" inside it is not taken for the scheme. A URI with a
    // scheme and host but no path gives "/".
    std::string_view path = uri.substr(0, uri.find('?'));
    const std::size_t scheme = path.find("://");
    if (scheme != std::string_view::npos) {
        const std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
    }
    return std::string(path);
}

}  // namespace

// Solo play is open whatever the state. Connected features need the foreground, the older band and
// no block from the online requirement.
bool allows(std::string_view feature) {
    const State& s = state();
    if (feature == "solo" || feature == "local_progression") return true;
    if (feature == "profile_recovery")
        return s.foreground && s.recovering && !online_requirement::blocks("account");
    bool connected = false;
    for (const char* f : CONNECTED) connected = connected || feature == f;
    if (!connected) return false;
    // During a recovery the band is still unknown, so these two are let through without it; the
    // other connected features still need the older band.
    if ((feature == "google" || feature == "account") && s.recovering)
        return s.foreground && !online_requirement::blocks(feature);
    return s.foreground && s.band == age_ranges::OLDER && !online_requirement::blocks(feature);
}

// For work that outlives a call: keep `revision()` at the start and pass it back here. It fails
// once anything has been published since, even if the feature is allowed again.
bool current(std::uint64_t stamp, std::string_view feature) { return stamp == state().revision && allows(feature); }
std::uint64_t revision() { return state().revision; }
std::uint64_t policy_revision() { return state().policy_revision; }
std::string band() { return state().band; }

// Read from the pilot registry on first use and then remembered; afterwards only `select_profile`
// or `reset` changes it. A missing registry or an invalid id gives the legacy profile.
std::string profile() {
    State& s = state();
    if (!s.profile.empty()) return s.profile;
    std::string active(pilot_id::LEGACY);
    const profiles::LoadedConfig registry = profiles::load_config("pilots.cfg");
    if (registry.loaded()) {
        const std::string stored = registry.config.get_text("pilots", "active", pilot_id::LEGACY);
        if (pilot_id::valid(stored)) active = stored;
    }
    s.profile = active;
    return s.profile;
}

std::string current() { return profile(); }
bool editing() { return state().editing; }
bool recovering() { return state().recovering; }

bool file_damaged() {
    const auto loaded = profiles::load_config(FILE_NAME);
    // No writer saves an empty file: one that is there holding nothing was cut short too.
    return loaded.source == profiles::LoadSource::Unreadable ||
           (loaded.source == profiles::LoadSource::Main && loaded.config.empty() && files::exists(files::user_path(FILE_NAME)));
}

// Reads the flag on disk, which outlives the process, while `recovering` tells the state in
// memory.
bool recovery_requested() {
    ConfigFile file;
    return load(file) == Loaded::Ok && file.get_bool("recovery", "requested", false);
}

// Leaves the foreground out, unlike `allows`, so sending the application to the background does
// not withdraw the plugin's permission in the middle of a sign-in.
bool google_authorized() {
    const State& s = state();
    return (s.band == age_ranges::OLDER || s.recovering) && !online_requirement::blocks("google");
}

std::string notice() {
    const std::string& b = state().band;
    if (b == age_ranges::OLDER && online_requirement::active()) return online_requirement::notice();
    if (b == age_ranges::UNDER12)
        return "Tu peux jouer en solo. Les connexions et les fonctions multijoueur sont désactivées pour ce joueur.";
    if (b == age_ranges::TWELVE_PENDING)
        return "À 12 ans, le jeu reste en solo sur cet appareil. Les services connectés sont désactivés.";
    return "Renseigne l’âge de la personne qui joue pour accéder aux services connectés. Le solo reste accessible.";
}

int add_observer(Observer observer) {
    State& s = state();
    const int token = s.next_token++;
    s.observers[token] = std::move(observer);
    return token;
}

void remove_observer(int token) { state().observers.erase(token); }

std::optional<LocalDeclaration> declaration(std::string_view id) {
    const std::string who = id.empty() ? profile() : std::string(id);
    ConfigFile file;
    if (load(file) != Loaded::Ok) return std::nullopt;
    return read_declaration(file, who);
}

Record cloud_declaration(std::string_view id) {
    const auto d = declaration(id);
    return d ? cloud_copy(d->range, d->declared_at) : Record::object();
}

// Takes exactly the three keys, so an extra one refuses the record. The stamp may lie up to 300
// seconds ahead of this clock, to bear with devices that disagree a little. The answer is rebuilt,
// not passed through, and is empty when refused.
Record valid_cloud_declaration(const Record& raw) {
    if (!raw.is_object() || raw.size() != 3 || !raw.contains("schema") || !raw.contains("range") ||
        !raw.contains("declared_at"))
        return Record::object();
    const auto schema = records::as_integer(raw["schema"]);
    if (!schema || *schema != 1) return Record::object();
    if (!raw["range"].is_string() || !age_ranges::find(raw["range"].get<std::string>())) return Record::object();
    const auto stamp = records::as_integer(raw["declared_at"]);
    if (!stamp || *stamp <= 0 || *stamp > clock::unix_seconds() + CLOUD_CLOCK_SLACK_S) return Record::object();
    return cloud_copy(raw["range"].get<std::string>(), *stamp);
}

Status import_declaration(std::string_view id, const Record& raw) {
    if (!pilot_id::valid(id)) return Status::InvalidParameter;
    const Record valid = valid_cloud_declaration(raw);
    if (valid.empty()) return Status::InvalidData;
    const std::string range = valid["range"].get<std::string>();
    const Status status =
        rewrite(true, [&](ConfigFile& file) { write_declaration(file, id, range, valid["declared_at"].get<std::int64_t>()); });
    // The band in memory follows only after a successful save, and only for the active profile
    // outside a recovery. An import that leaves the band as it was publishes nothing.
    State& s = state();
    if (ok(status) && id == profile() && !s.recovering && s.band != age_ranges::band(range)) {
        s.band = std::string(age_ranges::band(range));
        publish(true);
    }
    return status;
}

// A three-way merge in which `baseline` tells which side changed. If only one side did, that side
// wins.
Reconciled reconcile_declaration(std::string_view id, const Record& raw, const Record& baseline) {
    const Record remote = valid_cloud_declaration(raw);
    const Record base = valid_cloud_declaration(baseline);
    const Record local = cloud_declaration(id);
    const auto keep_local = [&] { return Reconciled{true, local, false}; };
    const auto take_remote = [&] { return Reconciled{ok(import_declaration(id, remote)), remote, true}; };

    if (remote.empty() || local == remote) return keep_local();
    if (local.empty() || local == base) return take_remote();
    if (remote == base) return keep_local();
    // When both sides changed, a band other than the older one wins whatever the dates: a
    // restricted answer stamped 50 beats an older one stamped 100. Between two of the same kind
    // the later stamp wins, and equal stamps keep the local one.
    const auto restricted = [](const Record& d) {
        return age_ranges::band(d["range"].get<std::string>()) != age_ranges::OLDER;
    };
    const bool local_restricted = restricted(local);
    const bool remote_restricted = restricted(remote);
    if (local_restricted && !remote_restricted) return keep_local();
    if ((remote_restricted && !local_restricted) ||
        (remote_restricted == local_restricted &&
         remote["declared_at"].get<std::int64_t>() > local["declared_at"].get<std::int64_t>()))
        return take_remote();
    return keep_local();
}

Status declare_range(std::string_view choice) {
    State& s = state();
    // An answer is taken only while the band is unknown; changing one goes through
    // `edit_declaration` first, which resets the band.
    if (!age_ranges::find(choice) || s.band != age_ranges::UNKNOWN) return Status::InvalidParameter;
    const std::string who = profile();
    if (!pilot_id::valid(who)) return Status::InvalidParameter;
    const std::int64_t now = clock::unix_seconds();
    const Status status = rewrite(true, [&](ConfigFile& file) {
        // Ages in years are turned into ranges for all pilots before their section is erased. An
        // entry without a usable age or stamp is not carried over, as `read_declaration` would
        // refuse it anyway, and a range already stored is not overwritten.
        if (file.has_section("declared_ages") && readable_version(file)) {
            for (const std::string& pilot : file.section_keys("declared_ages")) {
                const auto years = records::as_integer(file.get_value("declared_ages", pilot));
                const auto stamp = records::as_integer(file.get_value("declared_at", pilot));
                if (!years || !stamp || *stamp <= 0 || file.has_section_key("declared_ranges", pilot)) continue;
                const std::string range = age_ranges::range_for_age(*years);
                if (!range.empty()) file.set_value("declared_ranges", pilot, range);
            }
            file.erase_section("declared_ages");
        }
        write_declaration(file, who, std::string(choice), now);
    });
    // A failed save leaves the band unknown and publishes nothing, so nothing opens on an answer
    // that was not kept.
    if (!ok(status)) return status;
    s.band = std::string(age_ranges::band(choice));
    s.editing = false;
    publish(true);
    return Status::Ok;
}

// Refused while editing, because the old answer is still on disk and would close the question the
// player has just reopened.
bool restore_declaration() {
    State& s = state();
    if (s.band != age_ranges::UNKNOWN || s.editing) return false;
    const auto d = declaration(profile());
    if (!d) return false;
    s.band = std::string(age_ranges::band(d->range));
    publish(true);
    return true;
}

// The file keeps the old declaration, which is what lets `cancel_edit` bring it back. A recovery
// ends here, and the skip is forgotten so that the question counts as open again.
void edit_declaration() {
    State& s = state();
    if (s.recovering) {
        write_recovery_flag(false);
        s.recovering = false;
    }
    s.skipped.erase(profile());
    s.editing = true;
    s.band = std::string(age_ranges::UNKNOWN);
    publish(true);
}

void cancel_edit() {
    State& s = state();
    if (!s.editing) return;
    // Cleared first, since `restore_declaration` refuses while editing. It publishes by itself
    // when it succeeds, so the call below covers only the other case and observers are told once.
    s.editing = false;
    if (!restore_declaration()) publish(true);
}

void skip_declaration() {
    state().skipped.insert(profile());
    publish(true);
}

bool skipped() { return state().skipped.count(profile()) > 0; }

void select_profile(std::string_view id) {
    State& s = state();
    if (id == profile()) return;
    s.profile = std::string(id);
    // The previous player's band must not carry over to the next one. The new profile stays
    // unknown until `restore_declaration` reads its answer.
    s.band = std::string(age_ranges::UNKNOWN);
    s.editing = false;
    publish(true);
}

// Hands the answer given before a pilot existed to the first pilot. It must run while the pending
// profile is still active: after `select_profile` it does nothing and returns Ok.
Status inherit_onboarding(std::string_view id) {
    State& s = state();
    const std::string pending(pilot_id::PENDING);
    if (profile() != pending) return Status::Ok;
    if (!pilot_id::names_pilot(id)) return Status::InvalidParameter;
    ConfigFile file;
    const Loaded loaded = load(file);
    if (loaded == Loaded::Unreadable) return Status::CantRead;
    // A pilot that already has a declaration keeps it, and the pending one stays where it is.
    if (loaded == Loaded::Ok && read_declaration(file, id)) return Status::Ok;
    // The skip is passed on before the declaration is looked for, since a player who skipped may
    // have none.
    if (s.skipped.count(pending)) s.skipped.insert(std::string(id));
    if (loaded != Loaded::Ok || !read_declaration(file, pending)) return Status::Ok;
    for (const char* section : DECLARATION_SECTIONS)
        if (file.has_section_key(section, pending)) file.set_value(section, id, file.get_value(section, pending));
    // Moved, not copied: left under `pending`, the answer would also be taken as the answer of a
    // later first pilot made after every pilot was removed, by whoever plays then.
    for (const char* section : ALL_SECTIONS)
        if (file.has_section_key(section, pending)) file.erase_section_key(section, pending);
    return profiles::save_config(file, FILE_NAME);
}

void forget(std::string_view id) {
    // Done before the file is loaded, so the skip is forgotten even when the file is absent or
    // unreadable.
    state().skipped.erase(std::string(id));
    ConfigFile file;
    if (load(file) != Loaded::Ok) return;
    bool changed = false;
    for (const char* section : ALL_SECTIONS) {
        if (!file.has_section_key(section, id)) continue;
        file.erase_section_key(section, id);
        changed = true;
    }
    if (changed) profiles::save_config(file, FILE_NAME);
}

bool begin_recovery() {
    State& s = state();
    // Recovery is only for a player with neither a pilot nor an answer yet.
    if (profile() != pilot_id::PENDING || s.band != age_ranges::UNKNOWN || s.editing || !s.foreground) return false;
    // The flag is saved before the state changes: if it cannot be kept, no recovery begins.
    if (!ok(rewrite(true, [](ConfigFile& file) { file.set_value("recovery", "requested", true); }))) return false;
    s.recovering = true;
    publish(true);
    return true;
}

void end_recovery() {
    State& s = state();
    if (!s.recovering) return;
    write_recovery_flag(false);
    s.recovering = false;
    publish(true);
}

// Only these reading actions pass: "list", "pull" and "restore_info" on one call,
// "statistics_backups" on the other.
bool recovery_rpc(std::string_view name, const Record& payload) {
    if (!allows("profile_recovery") || !payload.is_object()) return false;
    const std::string action = records::get_text(payload, "action");
    if (name == "qz_online") return one_of(action, {"list", "pull", "restore_info"});
    if (name == "qz_pilot_social") return action == "statistics_backups";
    return false;
}

bool recovery_http(std::string_view method, std::string_view uri, std::string_view body) {
    const std::string path = request_path(uri);
    const Record payload = parse_payload(body);
    // Tried before the recovery check because an age backup has its own window and needs no
    // recovery in progress.
    if (method == "POST" && path == "/v2/rpc/qz_online" && payload.is_object() && age_backup_request(payload))
        return true;
    if (!allows("profile_recovery")) return false;
    if (method == "GET" && path == "/v2/account") return true;
    if (method != "POST") return false;
    if (one_of(path, {"/v2/account/authenticate/device", "/v2/account/authenticate/google", "/v2/session/refresh"}))
        return true;
    if (!payload.is_object()) return false;
    const std::string action = records::get_text(payload, "action");
    if (path == "/v2/rpc/qz_account") {
        // An intent other than a plain sign-in (a link, say) is never part of a recovery.
        const bool login = !payload.contains("intent") ||
                           (payload["intent"].is_string() && payload["intent"].get<std::string>() == "login");
        return one_of(action, {"capabilities", "google_challenge"}) && login;
    }
    // "list" and "pull" must also carry "recovery": true in the payload; "restore_info" passes
    // without it.
    if (path == "/v2/rpc/qz_online")
        return recovery_rpc("qz_online", payload) &&
               (action == "restore_info" || (payload.contains("recovery") && payload["recovery"] == true));
    if (path == "/v2/rpc/qz_pilot_social") return recovery_rpc("qz_pilot_social", payload);
    return false;
}

bool begin_age_backup(std::string_view id, std::string_view pilot) {
    State& s = state();
    if (!s.foreground || s.editing || id != profile()) return false;
    const Record value = cloud_declaration(id);
    if (value.empty()) return false;
    const std::uint64_t now = clock::monotonic_msec();
    // One window at a time: opened at 40000 ms it runs to 55000, and a second call before then is
    // refused. At 55000 the window no longer admits requests and may be replaced, so the pilot
    // need not call `end_age_backup` first.
    if (s.backup && now < s.backup->deadline_ms) return false;
    s.backup = BackupWindow{std::string(id), std::string(pilot), value, now + BACKUP_WINDOW_MS};
    return true;
}

void end_age_backup() { state().backup.reset(); }

bool age_backup_request(const Record& payload) {
    State& s = state();
    if (!s.foreground || s.editing || !s.backup || s.backup->profile != profile()) return false;
    if (clock::monotonic_msec() >= s.backup->deadline_ms || !payload.is_object()) return false;
    if (records::get_text(payload, "action") != "age_save") return false;
    if (!payload.contains("pilot") || !payload["pilot"].is_string() || payload["pilot"].get<std::string>() != s.backup->pilot)
        return false;
    const Record sent = valid_cloud_declaration(records::get_record(payload, "age_declaration"));
    // The declaration sent must match the window's value, and the file is read again to make sure
    // that it still holds the same answer.
    return !sent.empty() && sent == s.backup->value && cloud_declaration(profile()) == s.backup->value;
}

void foreground(bool value) {
    State& s = state();
    if (s.foreground == value) return;
    s.foreground = value;
    // Not a policy change: the revision moves, so stamps held by `current` callers lapse, but a
    // Google sign-in is not cancelled.
    publish(false);
}

// Nothing in State changes in these two. They make observers ask again, because answers also
// depend on the online requirement, which `allows` consults at each call.
void roster_committed() { publish(true); }
void internet_requirement_changed() { publish(true); }

// The plugin is not called here; it first hears the current permission at the next `publish`.
void set_account_plugin(std::optional<AccountPlugin> plugin) { state().plugin = std::move(plugin); }

// Drops everything in memory, observers and plugin included, and tokens start again at 1, so an
// old token must not be used afterwards. The file is left as it is.
void reset() { state() = State(); }

}  // namespace velkstra::game::age_access
