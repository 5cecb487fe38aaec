#include "game/account/access_gate.hpp"

#include "game/services/age_access.hpp"

namespace velkstra::game {

namespace {

class AgeAccessGate final : public AccessGate {
public:
    bool allows(std::string_view feature) const override { return age_access::allows(feature); }
    std::uint64_t revision() const override { return age_access::revision(); }
    std::uint64_t policy_revision() const override { return age_access::revision(); }
    std::string band() const override { return age_access::allows("account") ? "older" : "unknown"; }
    bool recovering() const override { return age_access::recovering(); }
    bool begin_recovery() override { return false; }
    void end_recovery() override {}
    bool restore_declaration() override { return band() != "unknown"; }
    bool skipped() const override { return false; }
    std::string notice() const override {
        return "Les fonctions en ligne sont indisponibles pour ce pilote. Indique ton âge pour y accéder.";
    }
    void select_profile(std::string_view id) override { age_access::select_profile(id); }
    int watch(std::function<void()> observer) override { return age_access::add_observer(std::move(observer)); }
    void unwatch(int token) override { age_access::remove_observer(token); }
};

std::shared_ptr<AccessGate>& installed() {
    static std::shared_ptr<AccessGate> gate = std::make_shared<AgeAccessGate>();
    return gate;
}

}  // namespace

bool AccessGate::recovery_rpc(std::string_view name, const Record& payload) const {
    if (!recovering() || !payload.is_object()) return false;
    const auto action = payload.value("action", Record());
    if (!action.is_string()) return false;
    const auto a = action.get<std::string>();
    if (name == "qz_online") return a == "list" || a == "pull" || a == "restore_info";
    if (name == "qz_pilot_social") return a == "statistics_backups";
    return false;
}

bool AccessGate::observe_refusal(const Record& value) {
    if (!value.is_object()) return false;
    const auto state = value.value("state", Record());
    const auto reason = value.value("reason", Record());
    return (state.is_string() && state.get<std::string>() == "update_required") ||
           (reason.is_string() &&
            (reason.get<std::string>() == "build_update_required" || reason.get<std::string>() == "arena_update_required"));
}

AccessGate& access_gate() { return *installed(); }

void set_access_gate(std::shared_ptr<AccessGate> replacement) {
    installed() = replacement ? std::move(replacement) : std::make_shared<AgeAccessGate>();
}

}  // namespace velkstra::game
