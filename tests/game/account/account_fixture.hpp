// What the account tests share: a fresh per-user data directory, an age gate whose band the test
// sets, an in-memory native account plugin, a scene tree to run account nodes in, and the local
// game server on a loopback port.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/crypto/crypto.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_plugin.hpp"
#include "game/account/account_service.hpp"
#include "game/account/account_session.hpp"
#include "game/account/secure_session.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/age_access.hpp"
#include "support/local_game_server.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::test_support {
using namespace velkstra::game;

class TestGate final : public AccessGate {
public:
    std::string band_value = "older";
    bool recovery = false;
    bool allow_recovery = true;
    bool skip = false;
    std::uint64_t rev = 0;
    std::uint64_t policy = 0;
    std::string selected;
    int refusals_seen = 0;

    bool allows(std::string_view f) const override {
        if (f == "solo" || f == "local_progression") return true;
        if (f == "profile_recovery") return recovery;
        if (recovery && (f == "account" || f == "google")) return true;
        return band_value == "older" && (f == "account" || f == "google" || f == "cloud" || f == "social" ||
                                         f == "network" || f == "lan" || f == "updates");
    }
    std::uint64_t revision() const override { return rev; }
    std::uint64_t policy_revision() const override { return policy; }
    std::string band() const override { return band_value; }
    bool recovering() const override { return recovery; }
    bool begin_recovery() override {
        if (!allow_recovery) return false;
        recovery = true;
        publish();
        return true;
    }
    void end_recovery() override {
        recovery = false;
        publish();
    }
    bool restore_declaration() override { return band_value != "unknown"; }
    bool skipped() const override { return skip; }
    std::string notice() const override { return "Indique ton âge pour jouer en ligne."; }
    void select_profile(std::string_view id) override { selected = std::string(id); }
    int watch(std::function<void()> o) override {
        observers.push_back(std::move(o));
        return static_cast<int>(observers.size()) - 1;
    }
    void unwatch(int token) override {
        if (token >= 0 && token < static_cast<int>(observers.size())) observers[static_cast<std::size_t>(token)] = nullptr;
    }
    bool recovery_rpc(std::string_view name, const Record& payload) const override {
        if (!recovery) return false;
        const auto action = payload.is_object() ? payload.value("action", std::string()) : std::string();
        return (name == "qz_online" && (action == "list" || action == "pull" || action == "restore_info")) ||
               (name == "qz_pilot_social" && action == "statistics_backups");
    }
    // During a recovery: the sign-in and account paths and the three RPCs a recovery uses.
    bool recovery_http(std::string_view, std::string_view uri, std::string_view) const override {
        if (!recovery) return false;
        for (const char* path : {"/v2/account", "/v2/session/refresh", "/v2/rpc/qz_account", "/v2/rpc/qz_online",
                                 "/v2/rpc/qz_pilot_social"})
            if (uri.find(path) != std::string_view::npos) return true;
        return false;
    }
    bool is_refusal(const Record& v) const override {
        return v.is_object() && (v.value("state", std::string()) == "update_required" ||
                                 v.value("reason", std::string()) == "build_update_required" ||
                                 v.value("reason", std::string()) == "arena_update_required");
    }
    bool observe_refusal(const Record& v, SceneTree*) override {
        const bool r = is_refusal(v);
        refusals_seen += r;
        return r;
    }
    void observe_remote_config(const Record& envelope) override {
        remote_configs.push_back(envelope);
    }
    std::int64_t version_code() const override { return 94; }
    // The age backup: the test sets the edit state, the gate's pilot and its declaration.
    bool editing_now = false;
    std::string gate_profile;
    Record declaration = Record::object();
    std::optional<std::string> window;  // the cloud pilot of the open backup window
    bool editing() const override { return editing_now; }
    std::string profile() const override { return gate_profile; }
    Record cloud_declaration(std::string_view id) const override { return id == gate_profile ? declaration : Record::object(); }
    bool begin_age_backup(std::string_view, std::string_view pilot) override {
        if (window) return false;
        window = std::string(pilot);
        return true;
    }
    void end_age_backup() override { window.reset(); }
    bool age_backup_request(const Record& p) const override {
        return window && p.value("action", std::string()) == "age_save" && p.value("pilot", std::string()) == *window &&
               p.value("age_declaration", Record()) == declaration;
    }
    std::vector<Record> remote_configs;
    // A published change of the access state: the revision grows and observers are told.
    void publish() {
        ++rev;
        ++policy;
        const auto copy = observers;
        for (const auto& o : copy)
            if (o) o();
    }
    void set_band(std::string b) {
        band_value = std::move(b);
        publish();
    }

private:
    std::vector<std::function<void()>> observers;
};

// Keeps the saved session in memory, as the platform's protected storage would.
class MemoryPlugin : public AccountPlugin {
public:
    std::string kept;
    bool refuse_save = false;
    bool has_method(std::string_view m) const override {
        return m == "saveSession" || m == "loadSession" || m == "clearSession";
    }
    bool save_session(const std::string& text) override {
        if (refuse_save) return false;
        kept = text;
        return true;
    }
    std::string load_session() override { return kept; }
    bool clear_session() override {
        kept.clear();
        return true;
    }
};

// A plugin that also runs a Google account picker: the next result is handed back at once.
class GooglePlugin final : public MemoryPlugin {
public:
    std::string result;  // what take_google_result answers once the picker ran
    std::string nonce;
    bool picker_open = false;
    bool has_method(std::string_view) const override { return true; }
    bool request_google(const std::string&, const std::string& n) override {
        nonce = n;
        picker_open = true;
        return true;
    }
    std::string take_google_result() override {
        if (!picker_open) return {};
        picker_open = false;
        return result;
    }
};

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        profiles::reset_state();
        profiles::set_fault_hook(nullptr);
        age_access::reset();
        account_session::reset();
        secure_session::reset();
        set_access_gate(gate);
        AccountService::set_transport(loopback_transport());
        os::set_feature("debug", true);
        ASSERT_TRUE(ok(profiles::prepare_installation()));
    }
    void TearDown() override {
        tree.reset();
        AccountService::set_statistics_backup(nullptr);
        AccountService::set_transport(nullptr);
        set_access_gate(nullptr);
        secure_session::reset();
        account_session::reset();
        os::set_user_args({});
        profiles::reset_state();
        age_access::reset();
    }

    // Points the account route at the local game server.
    void use_server(const LocalGameServer& server) {
        ASSERT_TRUE(server.running());
        os::set_user_args({"--qz-global-local=" + std::to_string(server.port())});
        setenv("VELKSTRA_SERVER_KEY", LocalGameServer::SERVER_KEY, 1);
    }

    // The statistics backup that follows each sync sends its own requests (a capabilities probe,
    // social calls) whenever it runs: a test that scripts those RPCs' answers keeps it quiet.
    static void quiet_statistics_backup() {
        AccountService::set_statistics_backup(
            [](AccountService&, const std::string&, const std::string&, bool, AccountService::RpcDone done) {
                done(Record{{"ok", true}, {"no_backup", true}});
            });
    }

    AccountService* add_service() {
        auto node = std::make_unique<AccountService>();
        return static_cast<AccountService*>(tree->root()->add_child(std::move(node)));
    }

    // A new default pilot, selected, and an account signed in as a guest on `server`, with the
    // statistics backup quiet (call under ASSERT_NO_FATAL_FAILURE).
    void sign_in_new_guest(const LocalGameServer& server, std::string& pilot, AccountService*& service) {
        use_server(server);
        quiet_statistics_backup();
        pilot = profiles::create_default();
        ASSERT_FALSE(pilot.empty());
        ASSERT_TRUE(ok(profiles::select(pilot)));
        service = add_service();
        ASSERT_TRUE(service->choose_guest());
        ASSERT_TRUE(run_until([&] { return service->session.has_value() && !service->busy; }));
    }

    // Runs frames until `done` holds or 10 s of wall time pass; answers whether it held.
    bool run_until(const std::function<bool()>& done, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            tree->iteration(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void run_frames(int n) {
        for (int i = 0; i < n; ++i) tree->iteration(1.0 / 60.0);
    }

    std::filesystem::path user(const std::string& name) const { return files::user_path(name); }

    TempDir dir;
    std::shared_ptr<TestGate> gate = std::make_shared<TestGate>();
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
};

// An unsigned Google ID token for `sub` and `email` (by default sub@mail.test): the local game
// server reads its claims.
inline std::string google_id_token(const std::string& sub, const std::string& email = {}) {
    auto b = crypto::base64_encode(Record{{"sub", sub}, {"email", email.empty() ? sub + "@mail.test" : email}}.dump());
    for (char& c : b) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!b.empty() && b.back() == '=') b.pop_back();
    return "e30." + b + ".sig";
}

// A pilot profile's text bearing `name`, as the player chose it.
inline std::string pilot_text(const std::string& name) {
    ConfigFile file;
    file.set_value("driver", "name", name);
    file.set_value("identity", "name_chosen", true);
    return file.encode_to_text();
}

// An account service on the local game server, with a plugin that runs a Google picker.
class GoogleAccountTest : public AccountTest {
protected:
    // Adds the service and waits for its capabilities: Google sign-in is then on offer.
    void start_google_service() {
        use_server(server);
        plugin = std::make_shared<GooglePlugin>();
        account_plugin::install(plugin);
        svc = add_service();
        run_frames(2);
        std::optional<bool> checked;
        svc->retry_capabilities([&] { checked = true; });
        ASSERT_TRUE(run_until([&] { return checked.has_value(); }));
        ASSERT_TRUE(svc->google_available());
    }
    // Signs `sub` in through the picker and waits for its roster sync; answers whether it succeeded.
    bool google_sign_in(const std::string& sub, const std::string& email = {}) {
        plugin->result = Record{{"status", "ok"}, {"token", google_id_token(sub, email)}}.dump();
        std::optional<bool> done;
        svc->connect_google("login", [&](bool v) { done = v; });
        EXPECT_TRUE(run_until([&] { return done.has_value() && !svc->syncing_pilots; }));
        return done.value_or(false);
    }
    // A sign-in that must succeed: the account's user id.
    std::string google_login(const std::string& sub) {
        const bool signed_in = google_sign_in(sub);
        EXPECT_TRUE(signed_in) << svc->message;
        return svc->session ? svc->session->user_id : std::string();
    }
    void sign_out() {
        bool out = false;
        svc->sign_out([&] { out = true; });
        ASSERT_TRUE(run_until([&] { return out; }));
    }

    LocalGameServer server;
    std::shared_ptr<GooglePlugin> plugin;
    AccountService* svc = nullptr;
};

}  // namespace velkstra::test_support
