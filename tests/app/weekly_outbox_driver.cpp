// A small program that plays one step of the weekly outbox's life against the local game server,
// so a test can kill it (SIGKILL) at any point and start it again on the same data directory:
//
//   weekly_outbox_driver setup PORT    signs in as a guest, makes the pilot and binds it to its
//                                      cloud copy; prints "pilot <cloud id>"
//   weekly_outbox_driver attempt PORT  prints "started" once signed in, admits the week's
//                                      attempt ("admitted <ticket>"), captures a won King result
//                                      ("captured <ticket>" once it is on disk), releases it and
//                                      waits for the outbox to empty ("done"), then for the end
//                                      of its standard input before it exits
//   weekly_outbox_driver resume PORT   prints "queued <ticket>" for every result found on disk,
//                                      waits for the outbox to empty, then "drained xp <total>
//                                      rounds <server rounds>" from the pilot's ledgers
//
// The data directory is XDG_DATA_HOME, the server key VELKSTRA_SERVER_KEY (both from the caller).
// Every line is flushed as it is printed: a killed run leaves exactly what it reported. Exit 0 on
// success, 2 on a bad command line, 3 when a step did not finish within its time.
// An attempt holds its exit until its caller closes standard input: the test that kills it at
// drawn points lets it end on its own once its work is done, so no kill lands in the exit, where
// a sanitized build checks for leaks and a cut-short leak check leaves a report with nothing in
// it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_service.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/statistics_storage.hpp"
#include "game/weekly/schedule.hpp"
#include "game/weekly_local/local_session.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Everything allowed: the driver stands for a pilot who declared an age that plays online.
class OpenGate final : public AccessGate {
public:
    bool allows(std::string_view f) const override { return f != "profile_recovery"; }
    std::uint64_t revision() const override { return 0; }
    std::uint64_t policy_revision() const override { return 0; }
    std::string band() const override { return "older"; }
    bool recovering() const override { return false; }
    bool begin_recovery() override { return false; }
    void end_recovery() override {}
    bool restore_declaration() override { return true; }
    bool skipped() const override { return false; }
    std::string notice() const override { return {}; }
    void select_profile(std::string_view) override {}
    bool recovery_rpc(std::string_view, const Record&) const override { return false; }
    bool recovery_http(std::string_view, std::string_view, std::string_view) const override { return false; }
    int watch(std::function<void()>) override { return 0; }
    void unwatch(int) override {}
    bool observe_refusal(const Record&, SceneTree*) override { return false; }
    bool is_refusal(const Record&) const override { return false; }
    void observe_remote_config(const Record&) override {}
    std::int64_t version_code() const override { return 94; }
};

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool run_until(SceneTree& tree, const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        tree.iteration(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Record won_round() {
    return {{"version", 1},
            {"mode", "king"},
            {"elapsed_cs", 4237},
            {"finish_reason", "hold"},
            {"participants", Record::array({{{"distance", 120.5}, {"occupied", 6.0}, {"useful_boardings", 2},
                                             {"defenses", 1}, {"best_hold", 5.0}},
                                            {{"distance", 90.0}, {"best_hold", 1.0}}})},
            {"abandoned", false}};
}

std::string ticket_of(const Record& entry) {
    return records::get_text(records::get_record(entry, "ticket"), "ticket");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string mode = argv[1];
    if (mode != "setup" && mode != "attempt" && mode != "resume") return 2;
    os::set_feature("developer_routes", true);
    os::set_user_args({std::string("--qz-global-local=") + argv[2]});
    set_access_gate(std::make_shared<OpenGate>());
    // The statistics backup after each sync is another feature's traffic: kept out of the timing.
    AccountService::set_statistics_backup(
        [](AccountService&, const std::string&, const std::string&, bool, AccountService::RpcDone done) {
            done(Record{{"ok", true}, {"no_backup", true}});
        });
    if (!ok(profiles::prepare_installation())) return 3;
    if (mode == "setup") {
        const std::string pilot = profiles::create_default();
        if (pilot.empty() || !ok(profiles::select(pilot))) return 3;
    }
    const std::string profile = profiles::active();

    SceneTree tree;
    auto* account = static_cast<AccountService*>(tree.root()->add_child(std::make_unique<AccountService>()));
    if (mode == "setup" && !account->choose_guest()) return 3;
    if (!run_until(tree, [&] { return account->session.has_value() && !account->busy; }, 10.0)) return 3;

    if (mode == "setup") {
        std::optional<Record> bound;
        pilot_cloud_sync::sync(*account, profile, [&](Record r) { bound = std::move(r); });
        if (!run_until(tree, [&] { return bound.has_value(); }, 10.0)) return 3;
        const std::string cloud = records::get_text(*bound, "pilot");
        if (cloud.empty()) return 3;
        say("pilot " + cloud);
        return 0;
    }

    auto* local = static_cast<WeeklyLocal*>(tree.root()->add_child(std::make_unique<WeeklyLocal>()));
    local->bind(account);
    auto drained = [&] { return local->outbox.entries.empty() && !local->busy; };

    if (mode == "resume") {
        for (const auto& [key, entry] : local->outbox.entries.items()) {
            const std::string kind = records::get_text(entry, "kind");
            if (kind == "result" || kind == "confirmed") say("queued " + ticket_of(entry));
        }
        if (!run_until(tree, drained, 30.0)) return 3;
        const Record ledger = achievements::data(profile);
        const Record stats = player_statistics::statistics(player_statistics::data(profile), "ramp", "server");
        say("drained xp " + std::to_string(records::get_int(records::get_record(ledger, "xp"), "total")) + " rounds " +
            std::to_string(records::get_int(stats, "rounds")));
        return 0;
    }

    say("started");
    std::optional<Record> reply;
    account->call_rpc("qz_online", {{"action", "weekly_schedule"}, {"catalogue_revision", 2}, {"local_version", 1},
                                    {"simulation", "weekly-local-1"}},
                      [&](Record r) { reply = std::move(r); });
    if (!run_until(tree, [&] { return reply.has_value(); }, 10.0)) return 3;
    const Record window = schedule::from_response(records::get_record(*reply, "value"));
    const std::string cloud = records::get_text(cloud_binding::state(profile), "pilot");
    std::optional<Record> ticket;
    local->admit(account, profile, cloud, window, [&](Record r) { ticket = std::move(r); });
    if (!run_until(tree, [&] { return ticket.has_value(); }, 10.0)) return 3;
    if (records::get_text(*ticket, "state") != "ready") return 3;
    say("admitted " + records::get_text(*ticket, "ticket"));
    if (!ok(local->capture(won_round()))) return 3;
    say("captured " + records::get_text(*ticket, "ticket"));
    local->release();
    if (!run_until(tree, drained, 30.0)) return 3;
    say("done");
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
