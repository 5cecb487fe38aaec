/*
 * Three process-wide variables hold the requirement. `offer` and `observe` make it pending,
 * `activate` turns pending into active, and `blocks` answers from the active flag alone. Between
 * those two steps `gate` already reports the requirement while `blocks` still refuses nothing.
 */
#include "game/services/online_requirement.hpp"

#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/translation.hpp"
#include "game/services/mobile_policy.hpp"
#include "game/services/update_channel.hpp"

namespace velkstra::game::online_requirement {
namespace {

Record held = Record::object();
bool is_active = false;
bool server_required = false;

// A missing or non-integer code counts as 0, which `offer` can never accept, since the held code
// is at least 0.
std::int64_t version_code(const Record& release) {
    if (!release.is_object() || !release.contains("version_code")) return 0;
    return records::as_integer(release["version_code"]).value_or(0);
}

}  // namespace

bool pending() { return server_required || !held.empty(); }
bool active() { return is_active; }
const Record& release() { return held; }

bool gate(const std::function<void(bool)>& show_notice) {
    if (!pending()) return false;
    if (show_notice) show_notice(false);
    return true;
}

void prompt(SceneTree& tree) {
    // Group members that do not implement `RequiredUpdateUi` are skipped.
    for (Node* node : tree.nodes_in_group(REQUIRED_UPDATE_GROUP))
        if (auto* ui = dynamic_cast<RequiredUpdateUi*>(node)) ui->show_required_notice(false);
}

bool is_refusal(const Record& value) {
    if (!value.is_object()) return false;
    return records::get_text(value, "state") == "update_required" ||
           records::get_text(value, "reason") == "build_update_required" ||
           records::get_text(value, "reason") == "arena_update_required";
}

bool observe(const Record& value, SceneTree* tree) {
    if (!is_refusal(value)) return false;
    // Only this state latches the requirement. A refusal recognised by its `reason` alone still
    // prompts and returns true, but leaves `pending` as it was.
    if (records::get_text(value, "state") == "update_required") server_required = true;
    if (tree) tree->call_deferred([tree] { prompt(*tree); });
    return true;
}

Record client_payload(const Record& payload) {
    // A payload that is not an object is replaced by an empty one, and an `app_version` set by the
    // caller is overwritten.
    Record copy = payload.is_object() ? payload : Record::object();
    copy["app_version"] = update_channel::CURRENT_VERSION_CODE;
    return copy;
}

void offer(const Record& verified) {
    if (!update_channel::ENABLED || !mobile_policy::allows_direct_updates()) return;
    const std::int64_t code = version_code(verified);
    // Equal codes are refused too: with build 10 and release 12 held, another 12 is ignored and 13
    // replaces it.
    if (code <= update_channel::CURRENT_VERSION_CODE || code <= version_code(held)) return;
    held = verified;
}

// True marks the single transition to active. No observer is told from here; the effect shows when
// `blocks` is next asked.
bool activate() {
    if (is_active || !pending()) return false;
    is_active = true;
    return true;
}

bool blocks(std::string_view feature) {
    if (!is_active) return false;
    // Names match exactly, and any name outside this list, such as "updates", stays open.
    for (const char* f : {"account", "google", "cloud", "social", "network", "lan"})
        if (feature == f) return true;
    return false;
}

std::string notice() {
    return translation::english() ? "Please update your application to access this game mode."
                                  : "Veuillez mettre à jour votre application pour accéder à ce mode de jeu.";
}

std::string startup_notice() {
    return translation::english()
               ? "Your application is out of date. Only solo mode is available. Please update your application to "
                 "access the other game modes."
               : "Votre application n’est pas à jour. Seul le mode solo est accessible. Veuillez mettre à jour votre "
                 "application pour accéder aux autres modes de jeu.";
}

// Replacement is byte for byte, so the length is kept and multi-byte UTF-8 characters pass through
// whole. Distinct names can collide: "a/b" and "a:b" both give "a_b".
std::string safe_file_name(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        switch (c) {
        case ':': case '/': case '\\': case '?': case '*': case '"': case '|': case '%': case '<': case '>':
            c = '_';
            break;
        default:
            break;
        }
    return out;
}

std::string cache_path() {
    return "verified_update_" + safe_file_name(update_channel::PACKAGE_NAME) + "_" +
           safe_file_name(update_channel::CHANNEL) + ".json";
}

void reset() {
    held = Record::object();
    is_active = false;
    server_required = false;
}

}  // namespace velkstra::game::online_requirement
