// The age and update gate as the account code sees it: one interface over the age access module,
// so the account service, the registry and the login screen ask one object, and tests hand in a
// gate whose band they choose.
//
// The default gate forwards to game/services: the age access module, the update requirement
// (refusals observed, `app_version`) and the remote configuration.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra {
class SceneTree;
}

namespace velkstra::game {

class AccessGate {
public:
    virtual ~AccessGate() = default;
    virtual bool allows(std::string_view feature) const = 0;
    virtual std::uint64_t revision() const = 0;
    // Raised by every change except the foreground state.
    virtual std::uint64_t policy_revision() const = 0;
    // "unknown", "under12", "twelve_pending" or "older".
    virtual std::string band() const = 0;
    virtual bool recovering() const = 0;
    virtual bool begin_recovery() = 0;
    virtual void end_recovery() = 0;
    virtual bool restore_declaration() = 0;
    virtual bool skipped() const = 0;
    virtual std::string notice() const = 0;
    virtual void select_profile(std::string_view id) = 0;
    virtual bool google_authorized() const { return (band() == "older" || recovering()) && allows("google"); }
    // During a recovery: "qz_online" list, pull, restore_info and "qz_pilot_social"
    // statistics_backups.
    virtual bool recovery_rpc(std::string_view name, const Record& payload) const = 0;
    // The same whitelist for one HTTP request of the game-server client (method, URL, body),
    // what the client's gated channel asks while network use is not allowed.
    virtual bool recovery_http(std::string_view method, std::string_view uri, std::string_view body) const = 0;
    // Observers are told after every published change; the token removes them.
    virtual int watch(std::function<void()> observer) = 0;
    virtual void unwatch(int token) = 0;
    // Whether a payload answered by the server is an update refusal; noted for the update notice.
    virtual bool observe_refusal(const Record& value, SceneTree* tree) = 0;
    virtual bool is_refusal(const Record& value) const = 0;
    // Hands the `remote_config` member of a capabilities answer to the remote configuration.
    virtual void observe_remote_config(const Record& envelope) = 0;
    // The age backup: the declaration being edited, the gate's pilot and its declaration in
    // cloud form ({} when none), and the one "age_save" request that may pass for 15 s while
    // network use is otherwise closed.
    virtual bool editing() const { return false; }
    virtual std::string profile() const { return {}; }
    virtual Record cloud_declaration(std::string_view) const { return Record::object(); }
    virtual bool begin_age_backup(std::string_view, std::string_view) { return false; }
    virtual void end_age_backup() {}
    virtual bool age_backup_request(const Record&) const { return false; }
    // The installed version code stamped as `app_version`.
    virtual std::int64_t version_code() const = 0;
};

// The gate every account object uses (the age access module unless a test installed another).
AccessGate& access_gate();
// The same gate, held: what outlives a replacement of the installed gate (its observers).
std::shared_ptr<AccessGate> access_gate_handle();
// Installs a gate (tests); null restores the default.
void set_access_gate(std::shared_ptr<AccessGate> replacement);

}  // namespace velkstra::game
