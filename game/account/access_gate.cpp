/*
 * Connects the account code's gate interface to the services modules and holds the one gate the
 * program uses. The default adapter keeps no state: its methods forward to free functions of the
 * age access, online requirement and remote configuration modules, or read a constant of the
 * update channel. The installed gate sits in a function-local static pointer, so the default is
 * built at the first request and a replacement changes what later calls to the accessors return.
 */
#include "game/account/access_gate.hpp"

#include "game/services/age_access.hpp"
#include "game/services/online_requirement.hpp"
#include "game/services/remote_config.hpp"
#include "game/services/update_channel.hpp"

namespace velkstra::game {

namespace {

// Having no fields, two instances answer alike, so a fresh one can stand in for the default at any
// time.
class AgeAccessGate final : public AccessGate {
public:
    bool allows(std::string_view feature) const override { return age_access::allows(feature); }
    std::uint64_t revision() const override { return age_access::revision(); }
    std::uint64_t policy_revision() const override { return age_access::policy_revision(); }
    std::string band() const override { return age_access::band(); }
    bool recovering() const override { return age_access::recovering(); }
    bool begin_recovery() override { return age_access::begin_recovery(); }
    void end_recovery() override { age_access::end_recovery(); }
    bool restore_declaration() override { return age_access::restore_declaration(); }
    bool skipped() const override { return age_access::skipped(); }
    std::string notice() const override { return age_access::notice(); }
    void select_profile(std::string_view id) override { age_access::select_profile(id); }
    // Takes the module's own answer in place of the base class's, which combines the band, the
    // recovery state and the "google" feature.
    bool google_authorized() const override { return age_access::google_authorized(); }
    bool recovery_rpc(std::string_view name, const Record& payload) const override {
        return age_access::recovery_rpc(name, payload);
    }
    bool recovery_http(std::string_view method, std::string_view uri, std::string_view body) const override {
        return age_access::recovery_http(method, uri, body);
    }
    // The token is issued by the age access module, so it means something only to a gate that
    // forwards there.
    int watch(std::function<void()> observer) override { return age_access::add_observer(std::move(observer)); }
    void unwatch(int token) override { age_access::remove_observer(token); }
    bool observe_refusal(const Record& value, SceneTree* tree) override { return online_requirement::observe(value, tree); }
    bool is_refusal(const Record& value) const override { return online_requirement::is_refusal(value); }
    void observe_remote_config(const Record& envelope) override { remote_config::observe(envelope); }
    std::int64_t version_code() const override { return update_channel::CURRENT_VERSION_CODE; }
    bool editing() const override { return age_access::editing(); }
    std::string profile() const override { return age_access::profile(); }
    Record cloud_declaration(std::string_view id) const override { return age_access::cloud_declaration(id); }
    bool begin_age_backup(std::string_view id, std::string_view pilot) override { return age_access::begin_age_backup(id, pilot); }
    void end_age_backup() override { age_access::end_age_backup(); }
    bool age_backup_request(const Record& payload) const override { return age_access::age_backup_request(payload); }
};

std::shared_ptr<AccessGate>& installed() {
    static std::shared_ptr<AccessGate> gate = std::make_shared<AgeAccessGate>();
    return gate;
}

}  // namespace

// The reference is valid only while that gate object lives, and a replacement may destroy it:
// fetch it again for each use instead of storing it.
AccessGate& access_gate() { return *installed(); }

// The returned copy shares ownership, so a token can still be given back to the gate that issued
// it after another one is installed.
std::shared_ptr<AccessGate> access_gate_handle() { return installed(); }

void set_access_gate(std::shared_ptr<AccessGate> replacement) {
    // Observers are not carried over to the new gate. The old one is destroyed here unless a
    // handle still holds it.
    installed() = replacement ? std::move(replacement) : std::make_shared<AgeAccessGate>();
}

}  // namespace velkstra::game
