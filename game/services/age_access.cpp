#include "game/services/age_access.hpp"

#include <map>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "game/core/pilot_id.hpp"

namespace velkstra::game::age_access {
namespace {

constexpr const char* FILE_NAME = "age_access.cfg";
constexpr const char* KEPT_SECTIONS[] = {"pilots", "declared_ranges", "declared_at"};
constexpr const char* ALL_SECTIONS[] = {"pilots", "declared_ranges", "declared_at", "declared_ages"};

std::string current_pilot;
std::uint64_t change_count = 0;
std::map<int, Observer> observers;
int next_token = 1;
std::map<std::string, bool> skip_marks;

void notify() {
    ++change_count;
    auto copy = observers;
    for (auto& [token, observer] : copy)
        if (observer) observer();
}

enum class Loaded { Ok, Absent, Unreadable };

Loaded load(ConfigFile& file) {
    const auto status = file.load(files::user_path(FILE_NAME));
    if (status.ok) return Loaded::Ok;
    return status.reason == "absent" ? Loaded::Absent : Loaded::Unreadable;
}

Status store(const ConfigFile& file) {
    return files::write_file_replacing(files::user_path(FILE_NAME), file.encode_to_text()) ? Status::Ok
                                                                                           : Status::CantWrite;
}

}  // namespace

void select_profile(std::string_view id) {
    if (id == current_pilot) return;
    current_pilot = std::string(id);
    notify();
}

std::string current() {
    if (!current_pilot.empty()) return current_pilot;
    // Until a pilot is selected, the registry's stored choice ("legacy" when it names none).
    ConfigFile registry;
    if (registry.load(files::user_path("pilots.cfg")).ok) {
        const std::string active = registry.get_text("pilots", "active", pilot_id::LEGACY);
        if (pilot_id::valid(active)) return active;
    }
    return std::string(pilot_id::LEGACY);
}

Status inherit_onboarding(std::string_view id) {
    if (!pilot_id::names_pilot(id)) return Status::InvalidParameter;
    const std::string pending(pilot_id::PENDING);
    if (current() != pending) return Status::Ok;
    ConfigFile file;
    const Loaded loaded = load(file);
    if (loaded == Loaded::Absent) return Status::Ok;
    if (loaded == Loaded::Unreadable) return Status::CantRead;
    for (const char* section : KEPT_SECTIONS)
        if (file.has_section_key(section, id)) return Status::Ok;
    if (skip_marks.count(pending)) skip_marks[std::string(id)] = skip_marks[pending];
    bool changed = false;
    for (const char* section : KEPT_SECTIONS) {
        if (!file.has_section_key(section, pending)) continue;
        file.set_value(section, id, file.get_value(section, pending));
        changed = true;
    }
    return changed ? store(file) : Status::Ok;
}

void forget(std::string_view id) {
    skip_marks.erase(std::string(id));
    ConfigFile file;
    if (load(file) != Loaded::Ok) return;
    bool changed = false;
    for (const char* section : ALL_SECTIONS) {
        if (!file.has_section_key(section, id)) continue;
        file.erase_section_key(section, id);
        changed = true;
    }
    if (changed) store(file);
}

void roster_committed() { notify(); }

bool allows(std::string_view feature) { return feature == "solo" || feature == "local_progression"; }

bool recovering() { return false; }

std::uint64_t revision() { return change_count; }

int add_observer(Observer observer) {
    const int token = next_token++;
    observers[token] = std::move(observer);
    return token;
}

void remove_observer(int token) { observers.erase(token); }

void reset() {
    current_pilot.clear();
    skip_marks.clear();
    observers.clear();
    change_count = 0;
}

}  // namespace velkstra::game::age_access
