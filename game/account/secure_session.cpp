/*
 * Keeps the refresh session in whichever account plugin is installed, sharing one process-wide
 * plugin slot and one remembered user id. Saving, loading and clearing first ask the plugin
 * whether it has all three session methods. Until install has supplied such a plugin, loading
 * gives an empty object and saving fails.
 */
#include "game/account/secure_session.hpp"

#include "game/account/access_gate.hpp"
#include "game/account/account_plugin.hpp"

namespace velkstra::game {

namespace {
std::shared_ptr<AccountPlugin>& plugin_slot() {
    static std::shared_ptr<AccountPlugin> plugin;
    return plugin;
}
std::string& saved() {
    static std::string uid;
    return uid;
}
}  // namespace

// The pointer is borrowed: install or reset may destroy the plugin behind it.
AccountPlugin* account_plugin::provider() { return plugin_slot().get(); }
void account_plugin::install(std::shared_ptr<AccountPlugin> plugin) { plugin_slot() = std::move(plugin); }

namespace secure_session {

bool supports(std::string_view method) {
    auto* p = account_plugin::provider();
    if (!p) return false;
    // Having the method is not enough for Google sign-in: the access gate must allow it and the
    // plugin must accept an age decision.
    if (method == "requestGoogle" || method == "takeGoogleResult" || method == "clearGoogleState")
        return access_gate().allows("google") && p->has_method("setAgeAllowed") && p->has_method(method);
    return p->has_method(method);
}

bool available() { return supports("saveSession") && supports("loadSession") && supports("clearSession"); }

Record load_data(std::string_view origin) {
    if (!available()) return Record::object();
    const auto text = account_plugin::provider()->load_session();
    if (text.empty()) return Record::object();
    const auto value = text.size() <= 16384 ? records::parse_json(text, 16384) : std::nullopt;
    // Four keys in total plus four checked by name rules out extras. The refresh type is tested
    // before get reads it; an empty uid passes.
    const bool good = value && value->is_object() && value->size() == 4 &&
                      value->value("schema", Record()) == Record(1) &&
                      value->value("origin", Record()) == Record(std::string(origin)) &&
                      value->value("refresh", Record()).is_string() && value->value("uid", Record()).is_string() &&
                      !(*value)["refresh"].get<std::string>().empty();
    if (!good) {
        account_plugin::provider()->clear_session();
        return Record::object();
    }
    return *value;
}

bool save(const net::GameServerSession& session, std::string_view origin) {
    if (!available() || !session.valid() || session.refresh_token.empty()) return false;
    Record text{{"schema", 1}, {"origin", std::string(origin)}, {"refresh", session.refresh_token}, {"uid", session.user_id}};
    const bool kept = account_plugin::provider()->save_session(text.dump());
    // A failed save also forgets the uid of an earlier successful one.
    saved() = kept ? session.user_id : std::string();
    return kept;
}

bool clear() {
    saved().clear();
    // Without a capable plugin this counts as success.
    return !available() || account_plugin::provider()->clear_session();
}

const std::string& saved_uid() { return saved(); }

void reset() {
    saved().clear();
    // Drops the plugin without erasing its stored session.
    plugin_slot().reset();
}

}  // namespace secure_session
}  // namespace velkstra::game
