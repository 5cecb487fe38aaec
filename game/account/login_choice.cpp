#include "game/account/login_choice.hpp"

#include "engine/core/files.hpp"
#include "engine/core/hash.hpp"
#include "game/account/private_file.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game::login_choice {

namespace {

constexpr std::size_t MAX_BYTES = 64 * 1024;

Status write(const ConfigFile& settings) { return private_file::write(FILE, settings.encode_to_text()); }

}  // namespace

ConfigFile read() {
    ConfigFile settings;
    // A choice made this run in a data folder that takes no file is held in memory.
    const std::optional<std::string> held = profiles::held_text(FILE);
    const bool loaded = held ? settings.parse(*held, MAX_BYTES).ok : settings.load(files::user_path(FILE), MAX_BYTES).ok;
    if (!loaded) settings.clear();
    return settings;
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
