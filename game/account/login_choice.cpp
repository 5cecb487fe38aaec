#include "game/account/login_choice.hpp"

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/log.hpp"
#include "game/account/private_file.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game::login_choice {

namespace {

constexpr std::size_t MAX_BYTES = 64 * 1024;

std::string backup_name() { return std::string(FILE) + ".bak"; }

// Written whole, then its backup with the same bytes: each is replaced whole, so at every moment
// one of them holds the choice.
Status write(const ConfigFile& settings) {
    const auto text = settings.encode_to_text();
    const Status written = private_file::write(FILE, text);
    if (ok(written) && !profiles::held_text(FILE) && !ok(private_file::write(backup_name(), text)))
        log::warning("the backup of the login choice could not be saved");
    return written;
}

enum class Read { Absent, Whole, Damaged };

// A file that does not parse, holds nothing, or lost a key its sections always hold (a cut at a
// line) is damaged.
Read load(std::string_view name, ConfigFile& settings) {
    settings.clear();
    const auto path = files::user_path(name);
    if (path.empty() || !files::exists(path)) return Read::Absent;
    if (!settings.load(path, MAX_BYTES).ok || settings.empty()) {
        settings.clear();
        return Read::Damaged;
    }
    if (settings.has_section("login") && !settings.get_value("login", "mode").is_string()) return Read::Damaged;
    if (settings.has_section("guest") &&
        !(settings.get_value("guest", "uid").is_string() && settings.get_value("guest", "device").is_string()))
        return Read::Damaged;
    return Read::Whole;
}

}  // namespace

ConfigFile read() {
    ConfigFile settings;
    // A choice made this run in a data folder that takes no file is held in memory.
    if (const std::optional<std::string> held = profiles::held_text(FILE)) {
        if (!settings.parse(*held, MAX_BYTES).ok) settings.clear();
        return settings;
    }
    if (load(FILE, settings) != Read::Damaged) return settings;
    // A damaged file is read from its backup, so the choice is not asked for again.
    ConfigFile kept;
    if (load(backup_name(), kept) == Read::Whole) {
        profiles::warn_lost_content(FILE, "read from its backup");
        return kept;
    }
    profiles::warn_lost_content(FILE, "its backup could not be read whole either");
    return settings;  // what still parses of it (nothing when it does not)
}

bool damaged() {
    if (profiles::held_text(FILE)) return false;
    ConfigFile unused;
    return load(FILE, unused) == Read::Damaged && load(backup_name(), unused) != Read::Whole;
}

std::string mode() {
    const auto m = read().get_text("login", "mode", "none");
    return m == "guest" || m == "google" ? m : "none";
}

std::string uid() { return read().get_text("login", "uid"); }

Status choose(std::string_view value, std::string_view uid, std::string_view address) {
    if (value != "none" && value != "guest" && value != "google") return Status::InvalidParameter;
    auto settings = read();
    settings.set_value("login", "mode", std::string(value));
    settings.set_value("login", "uid", std::string(uid));
    settings.set_value("login", "address", std::string(address));
    return write(settings);
}

std::string address(std::string_view uid) {
    const auto settings = read();
    return !uid.empty() && settings.get_text("login", "uid") == uid ? settings.get_text("login", "address") : std::string();
}

Status remember_guest(std::string_view uid, std::string_view device) {
    auto settings = read();
    settings.set_value("guest", "uid", std::string(uid));
    settings.set_value("guest", "device", device.empty() ? std::string() : hash::sha256_hex(device));
    return write(settings);
}

std::string guest_uid(std::string_view device) {
    if (device.empty()) return {};
    const auto settings = read();
    return settings.get_text("guest", "device") == hash::sha256_hex(device) ? settings.get_text("guest", "uid") : std::string();
}

std::string guest_scope(std::string_view device) {
    auto uid = guest_uid(device);
    return uid.empty() ? "guest:" + std::string(device) : uid;
}

}  // namespace velkstra::game::login_choice
