// What an operator pays for King matches, measured from outside as real processes: the game
// server's double with its launcher, which starts the built program as each match's instance
// (`velkstra --server --job=-`), and stand-in phones that play N public King matches (two phones
// and four bots each) at the real pace, over loopback only.
//
// A stand-in phone is the phone's own network half without its round: the realtime match link
// as a client, the King online client on it, the input cadence sampled at the fixed rate with a
// driver's steering, "loaded" and "ping" as the phone sends them, the realtime flush once a
// frame, and the next round asked for after each result. What it sends and receives is what a
// phone's link would.
//
// Each instance runs under this program's own `--instance-wrapper` mode, which waits for it and
// keeps its rusage (CPU, peak resident memory), its lifetime and its wait for a CPU. The same
// matches run in three layouts, each run labelled with its own:
//   BM_LauncherKing (spread): the instances go wherever the scheduler puts them. On an idle
//     machine each instance wakes 30 times a second on a CPU that has usually halted since its
//     last burst, so every burst starts cold and slow: a sparse node's cost, not a dense one's.
//     On a busy machine the CPUs halt less, and other work shows in the figure too.
//   BM_LauncherKingPacked (packed): every instance confined to one CPU, which a lowest-priority
//     (SCHED_IDLE) busy loop keeps awake, standing for the node's other matches. The filler runs
//     only when no instance wants the CPU, and its CPU is its own, never an instance's. This is
//     the layout of an operator packing matches onto cores, and its core_percent what such an
//     operator pays per match, provided the instances kept their schedule (the lateness
//     figures below) and nothing else ran on that CPU (filler_percent: whatever the instances
//     and the filler do not account for went to other processes, which also share its caches).
//   BM_LauncherKingPackedAlone (packed alone): the instances on that one CPU without the filler:
//     they keep it awake only as much as their own bursts keep it busy.
// The phones, the double and the wrappers never run on the packed CPU (VELKSTRA_BENCH_PACK_CPU,
// by default the last CPU this process may use), in every layout.
// Reported per run:
//   cpu_s_per_match, core_percent (CPU over the instance's lifetime: its start, its world's
//   build, the rounds, the results and its wait to be ended, as the node hosts it), its inverse
//   matches_per_core,
//   peak_rss_mb (the largest instance), down_kBps and up_kBps per phone (websocket message
//   bytes over the time the phone was in its match), and up_input_kBps / up_other_kBps (the
//   inputs, and the rest: acknowledgements, pings, loaded, next);
//   whether the instances kept their schedule: cpu_wait_ms_per_s (per instance, how long its
//   threads were runnable but waiting for a CPU, per second of its life), late_p50/p99/max_ms
//   (how late the phones saw each snapshot against its simulated time, above the round's
//   earliest; read once a phone frame, so up to 17 ms of it is the phone's own), and
//   sim_per_wall (simulated seconds per wall second over the rounds' snapshots: below 1, the
//   instances fell behind);
//   packed runs: packed_cpu (the CPU they shared) and, with the filler, filler_percent (the
//   share of that CPU the filler got: near 100 less the instances' share when it kept the CPU
//   busy).
// BM_LauncherColiseum (spread) and BM_LauncherColiseumPacked do the same for public Coliseum
// matches of ten cars (two phones, eight bots), its phones being the mode session's client.
// The in-process figures are bench_server_instance's BM_KingMatchHosted (unpaced) and
// BM_KingMatchHostedPaced.
//
// VELKSTRA_BINARY names another program to run as the instances (a copy, to compare builds).
// VELKSTRA_BENCH_TRAFFIC=1 prints each phone's traffic report (bytes by layer and message type).
// VELKSTRA_BENCH_SMOKE=1: one match per run (King spread and packed, Coliseum spread), ended 8 s
// into its first round, for `ctest -L bench` (a number above 8 plays that many seconds instead,
// for a profile of one instance).
// Every process started here is ended here; each run is bounded in time.
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "bench/cpu_packing.hpp"
#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/crypto/crypto.hpp"
#include "engine/core/random.hpp"
#include "engine/net/game_server_client.hpp"
#include "game/account/access_gate.hpp"
#include "game/match/slot_input.hpp"
#include "game/network/king_online_client.hpp"
#include "game/online/mode_client.hpp"
#include "game/online/modes.hpp"
#include "game/session/mode_mirror.hpp"
#include "game/online/realtime_match_link.hpp"
#include "game/room/traffic_metrics.hpp"
#include "game/session/input_cadence.hpp"
#include "game/session/match_transport.hpp"

extern char** environ;

using namespace velkstra;
using namespace velkstra::game;
namespace fs = std::filesystem;

namespace {

const std::string KEY(64, 'a');
constexpr double RUN_LIMIT_SECONDS = 480.0;  // one N: matchmaking, two rounds of 90 s, results

bool smoke() {
    const char* v = std::getenv("VELKSTRA_BENCH_SMOKE");
    return v && *v && std::string(v) != "0";
}

// The seconds of racing a smoke run plays: 8, or the variable's value when it is a larger number.
double smoke_race_seconds() {
    const char* v = std::getenv("VELKSTRA_BENCH_SMOKE");
    const double asked = v ? std::atof(v) : 0.0;
    return asked > 8.0 ? std::min(asked, 200.0) : 8.0;
}

double now_s() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// --- the instance wrapper ------------------------------------------------------------------

void ignore_signal(int) {}

// `--instance-wrapper DIR [--cpu K] -- program args...`: runs the program with this process's
// standard streams (confined to CPU K when given, set between fork and exec so that the program
// never runs elsewhere), survives the launcher's SIGTERM to its process group (the program gets
// it too), and writes DIR/<own pid>.done: "pid cpu_seconds peak_rss_kb wall_seconds
// wait_seconds", the last being how long the program's threads waited, runnable, for a CPU (the
// scheduler's figure, read every quarter of a second while it runs).
int instance_wrapper(int argc, char** argv) {
    if (argc < 5) return 2;
    const fs::path dir = argv[2];
    int cpu = -1, program = 4;
    if (std::string(argv[3]) == "--cpu") {
        if (argc < 7) return 2;
        cpu = std::atoi(argv[4]);
        program = 6;
    }
    if (std::string(argv[program - 1]) != "--") return 2;
    struct sigaction quiet {};
    quiet.sa_handler = ignore_signal;  // a handler, not SIG_IGN: the program's exec resets it
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &quiet, nullptr);
    const double started = now_s();
    const pid_t child = fork();
    if (child < 0) return 3;
    if (child == 0) {
        if (cpu >= 0 && !bench::confine_to(cpu)) _exit(126);
        execv(argv[program], argv + program);
        _exit(127);
    }
    {
        std::ofstream(dir / (std::to_string(getpid()) + ".pid")) << child << "\n";
    }
    int status = 0;
    rusage usage{};
    double waited = 0.0;
    for (;;) {
        const pid_t ended = wait4(child, &status, WNOHANG, &usage);
        if (ended == child || (ended < 0 && errno != EINTR)) break;
        waited = std::max(waited, bench::sched_times(child).wait);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const double cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    const fs::path done = dir / (std::to_string(getpid()) + ".done");
    {
        std::ofstream out(dir / (std::to_string(getpid()) + ".tmp"));
        out << child << " " << cpu_seconds << " " << usage.ru_maxrss << " " << (now_s() - started) << " " << waited << "\n";
    }
    fs::rename(dir / (std::to_string(getpid()) + ".tmp"), done);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// --- the double ------------------------------------------------------------------------------

struct Double {
    pid_t pid = 0;
    int lifeline = -1;  // its standard input: closing it stops the double
    int port = 0;
    int output = -1;  // its standard output, kept open until it stops

    bool start(const std::string& instance_command, const fs::path& data) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string log = (data / "double.log").string();
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> env_text = {"SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + data.string()};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
                entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("SDL_AUDIODRIVER=", 0) != 0)
                env_text.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {"/usr/bin/python3", VELKSTRA_GAME_SERVER, "--port", "0", "--stdin-lifeline",
                                         "--server-key", KEY, "--db", (data / "double.db").string(),
                                         "--instance-command", instance_command};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        lifeline = in[1];
        if (spawned != 0) {
            close(out[0]);
            pid = 0;
            return false;
        }
        // "LISTENING <port>", within 15 s.
        std::string line;
        const double deadline = now_s() + 15.0;
        char c = 0;
        while (now_s() < deadline) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(out[0], &set);
            timeval wait{0, 200000};
            if (select(out[0] + 1, &set, nullptr, nullptr, &wait) <= 0) continue;
            if (read(out[0], &c, 1) != 1) break;
            if (c == '\n') break;
            line += c;
        }
        output = out[0];
        if (line.rfind("LISTENING ", 0) != 0) return false;
        port = std::atoi(line.c_str() + 10);
        return port > 0;
    }

    void stop() {
        if (lifeline >= 0) close(lifeline);
        lifeline = -1;
        if (output >= 0) close(output);
        output = -1;
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        const double deadline = now_s() + 10.0;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (now_s() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        pid = 0;
    }
    ~Double() { stop(); }
};

// --- HTTP to the double ------------------------------------------------------------------------

std::optional<Record> post(int port, const std::string& path, const Record& body, const std::string& bearer = {}) {
    httplib::Client http("127.0.0.1", port);
    http.set_connection_timeout(5);
    http.set_read_timeout(10);
    httplib::Headers headers;
    if (bearer.empty()) headers.emplace("Authorization", "Basic " + crypto::base64_encode(KEY + ":"));
    else headers.emplace("Authorization", "Bearer " + bearer);
    const auto reply = http.Post(path, headers, records::to_json(body), "application/json");
    if (!reply || reply->status != 200) return std::nullopt;
    return records::parse_json(reply->body, 1u << 20);
}

std::optional<net::GameServerSession> login(int port) {
    const auto body = post(port, "/v2/account/authenticate/device?create=true", Record{{"id", "bench-" + random::secure_hex(12)}});
    if (!body) return std::nullopt;
    auto session = net::GameServerSession::from_tokens(records::get_text(*body, "token"), records::get_text(*body, "refresh_token"), true);
    if (!session.valid()) return std::nullopt;
    return session;
}

std::optional<Record> queue_rpc(int port, const net::GameServerSession& session, const Record& payload) {
    const auto body = post(port, "/v2/rpc/qz_online", Record(records::to_json(payload)), session.token);
    if (!body) return std::nullopt;
    return records::parse_json(records::get_text(*body, "payload"), 1u << 20);
}

// --- the stand-in phone ------------------------------------------------------------------------

// Network use is the phone's to allow; a stand-in always allows it.
class OpenGate : public AccessGate {
public:
    bool allows(std::string_view) const override { return true; }
    std::uint64_t revision() const override { return 1; }
    std::uint64_t policy_revision() const override { return 1; }
    std::string band() const override { return "older"; }
    bool recovering() const override { return false; }
    bool begin_recovery() override { return false; }
    void end_recovery() override {}
    bool restore_declaration() override { return false; }
    bool skipped() const override { return false; }
    std::string notice() const override { return {}; }
    void select_profile(std::string_view) override {}
    bool recovery_rpc(std::string_view, const Record&) const override { return false; }
    bool recovery_http(std::string_view, std::string_view, std::string_view) const override { return false; }
    int watch(std::function<void()>) override { return 1; }
    void unwatch(int) override {}
    bool observe_refusal(const Record&, SceneTree*) override { return false; }
    bool is_refusal(const Record&) const override { return false; }
    void observe_remote_config(const Record&) override {}
    std::int64_t version_code() const override { return 1; }
};

OpenGate& open_gate() {
    static OpenGate gate;
    return gate;
}

class PhoneLink : public ClientMatchLink {
public:
    PhoneLink(RealtimeMatchLink& node, net::GameServerSession session) : node_(node), session_(std::move(session)) {
        node_.connected.connect(&node_, [this](std::string, std::string, std::string) { joined.emit(); });
        node_.received.connect(&node_, [this](std::string sender, Record message) { received.emit(sender, message); });
        node_.failed.connect(&node_, [this](std::string reason) { failed.emit(reason); });
    }
    void join(const Record& assignment) override { node_.join_assigned(assignment, session_); }
    void reconnect() override { node_.reconnect(); }
    void send(const Record& message, bool reliable) override { node_.send_to(std::string(RealtimeMatchLink::SERVER), message, reliable); }
    void close() override { node_.close_connection(); }

private:
    RealtimeMatchLink& node_;
    net::GameServerSession session_;
};

// What both stand-in phones share: the realtime link to the local relay, when the phone joined,
// raced and left, and whether it saw its match through; and the driver holding gas.
class BenchPhone : public Node {
public:
    bool done() const { return left_; }
    bool completed() const { return completed_; }
    double race_started() const { return race_started_; }
    double seconds_in_match() const { return (left_at_ > 0 ? left_at_ : now_s()) - joined_at_; }

    // Whether the instance kept its schedule, as this phone saw it. Each snapshot carries its
    // simulated time (a King snapshot its fixed step, a Coliseum one its round's seconds);
    // within a round, a snapshot's lateness is its arrival less its simulated time, above the
    // round's earliest such offset. Arrivals are read once a phone frame (1/60 s), so a
    // schedule kept to the millisecond still reads up to a frame late.
    struct Pace {
        std::vector<double> late;           // seconds, every snapshot of every round
        double simulated = 0.0, wall = 0.0;  // first to last snapshot of each round, summed
    };
    void add_pace(Pace& into) const {
        for (const auto& round : rounds_) {
            if (round.offsets.size() < 2) continue;
            const double earliest = *std::min_element(round.offsets.begin(), round.offsets.end());
            for (double offset : round.offsets) into.late.push_back(offset - earliest);
            into.simulated += round.last_sim - round.first_sim;
            into.wall += round.last_at - round.first_at;
        }
    }

    RealtimeMatchLink* link = nullptr;

protected:
    explicit BenchPhone(int port) : Node("Phone") {
        link = emplace_child<RealtimeMatchLink>();
        link->scheme = "ws";
        link->host = "127.0.0.1";
        link->port = port;
        link->gate = &open_gate();
        link->traffic = std::make_shared<TrafficMetrics>(true);
        set_process(true);
        set_physics_process(true);
        link->received.connect(link, [this](std::string, Record message) { observe_pace(message); });
    }
    void mark_left() {
        left_ = true;
        if (left_at_ < 0) left_at_ = now_s();
    }
    // Gas held, the steering of a driver who corrects a few times a second.
    static SlotInput held_gas(double clock, double phase) {
        SlotInput input;
        input.drive.gas = true;
        input.drive.steer = std::round(6.0 * 0.5 * std::sin(0.7 * clock + phase)) / 6.0;
        return input;
    }

    void observe_pace(const Record& message) {
        if (!message.is_object() || records::get_text(message, "type") != "snapshot") return;
        double simulated = 0.0;
        if (message.contains("tick") && message["tick"].is_number())
            simulated = message["tick"].get<double>() * SceneTree::PHYSICS_DELTA;
        else if (message.contains("elapsed") && message["elapsed"].is_number())
            simulated = message["elapsed"].get<double>();
        else
            return;
        const std::int64_t epoch = records::get_int(message, "epoch", -1);
        if (rounds_.empty() || rounds_.back().epoch != epoch || simulated < rounds_.back().last_sim) {
            rounds_.emplace_back();
            rounds_.back().epoch = epoch;
        }
        PaceRound& round = rounds_.back();
        // A clock not started or standing still (a countdown, a result) says nothing of the
        // schedule.
        if (simulated <= 0.0 || (!round.offsets.empty() && simulated <= round.last_sim)) return;
        const double at = now_s();
        if (round.offsets.empty()) {
            round.first_sim = simulated;
            round.first_at = at;
        }
        round.last_sim = simulated;
        round.last_at = at;
        round.offsets.push_back(at - simulated);
    }
    struct PaceRound {
        std::int64_t epoch = -1;
        double first_sim = 0.0, first_at = 0.0, last_sim = 0.0, last_at = 0.0;
        std::vector<double> offsets;
    };
    std::vector<PaceRound> rounds_;

    bool left_ = false;
    bool completed_ = false;
    double joined_at_ = 0.0, left_at_ = -1.0, race_started_ = -1.0, result_at_ = -1.0;
};

class StandInPhone : public BenchPhone {
public:
    StandInPhone(int port, net::GameServerSession session, std::string pilot, double phase)
        : BenchPhone(port), pilot_(std::move(pilot)), phase_(phase) {
        adapter_ = std::make_unique<PhoneLink>(*link, std::move(session));
        client.link = adapter_.get();
        client.build = std::string(modes::BUILD);
        client.pilot_id = pilot_;
        client.on_begin = [this](const Record&) {
            in_round_ = true;
            cadence_.reset();
            input_seq_ = 0;
            send(Record{{"type", "loaded"}, {"epoch", client.epoch}});
        };
        client.on_go = [this](const Record&) {
            if (race_started_ < 0) race_started_ = now_s();
        };
        client.on_result = [this](const Record&) { result_at_ = now_s(); };
        client.on_left = [this](const std::string&) { left_ = true; };
    }
    ~StandInPhone() override { client.link = nullptr; }

    void start(const Record& assignment) {
        joined_at_ = now_s();
        client.join(assignment);
    }
    void leave() {
        if (!left_ && client.active) client.leave();
        mark_left();
    }

    KingOnlineClient client;

protected:
    void process(double delta) override {
        client.update();
        if (!client.active) return;
        ping_clock_ += delta;
        if (ping_clock_ >= 1.0 && !client.local_pid.empty()) {
            ping_clock_ = 0.0;
            send(Record{{"type", "ping"}, {"stamp", now_s()}}, false);
            if (in_round_ && client.phase == HostPhase::Loading) send(Record{{"type", "loaded"}, {"epoch", client.epoch}});
        }
        // A player taps "next" a moment after each result; after the last one the phone leaves.
        if (client.phase == HostPhase::Result && result_at_ > 0 && now_s() - result_at_ > 2.0) {
            result_at_ = -1;
            if (client.match_complete()) {
                completed_ = true;
                leave();
            }
            else client.request_next();
        }
        link->flush_realtime();
    }
    void physics_process(double delta) override {
        if (!in_round_ || client.phase != HostPhase::Racing || client.needs_resume) return;
        clock_ += delta;
        const SlotInput input = held_gas(clock_, phase_);
        if (!cadence_.sample(input, delta)) return;
        ++input_seq_;
        send(InputPacket{input_seq_, input}.framed(Record{{"type", "input"}, {"epoch", client.epoch}}), false);
    }

private:
    void send(const Record& message, bool reliable = true) {
        if (client.active && !client.needs_resume) adapter_->send(message, reliable);
    }
    std::unique_ptr<PhoneLink> adapter_;
    std::string pilot_;
    double phase_ = 0.0;
    InputCadence cadence_;
    std::int64_t input_seq_ = 0;
    bool in_round_ = false;
    double clock_ = 0.0, ping_clock_ = 0.0;
};

// The Coliseum phone's network half: the mode session's client over the realtime link (its
// hello, loaded, pings and flushes), a mirror that shows nothing sending a driver's inputs at
// their cadence (holding gas and turning now and then), and the next round asked for after each
// result. It builds no game: a begin counts as loaded at once.
class ModePhoneLink : public MatchTransport {
public:
    explicit ModePhoneLink(RealtimeMatchLink& node) : node_(node) { node_.report_to(*this, &node_); }
    std::string local_id() const override { return node_.local_id; }
    void send_to(const std::string& id, const Record& packet, bool reliable) override { node_.send_to(id, packet, reliable); }
    void flush_realtime() override { node_.flush_realtime(); }

private:
    RealtimeMatchLink& node_;
};

class InputOnlyMirror : public ModeMirror {
public:
    using ModeMirror::ModeMirror;

protected:
    bool restore(const Record&) override { return true; }
    void apply_result(const Record&) override {}
    void start_racing() override {}
};

class ColiseumPhone : public BenchPhone {
public:
    static constexpr const char* MODE = "coliseum";

    ColiseumPhone(int port, net::GameServerSession session, std::string pilot, double phase)
        : BenchPhone(port), session_(std::move(session)), phase_(phase) {
        transport_ = std::make_unique<ModePhoneLink>(*link);
        client = std::make_unique<ModeClient>(*transport_, MODE, std::string(modes::BUILD));
        client->on_result = [this](const Record&) { result_at_ = now_s(); };
        client->on_leave = [this](const std::string&) { left_ = true; };
        client->reconnect = [this] { link->reconnect(); };
        client->build_game = [this] {
            auto driver = std::make_unique<ScriptedInput>([this](std::uint64_t) { return held_gas(clock_, phase_); });
            mirror_ = std::make_unique<InputOnlyMirror>(*transport_, client->round(), std::move(driver));
            client->attach(mirror_.get());
        };
        client->clear_game = [this] {
            client->attach(nullptr);
            mirror_.reset();
        };
        transport_->on_joined = [this] { client->connected(); };
        transport_->on_failed = [this](const std::string& reason) { client->failed(reason); };
    }
    ~ColiseumPhone() override {
        if (client) client->attach(nullptr);
        mirror_.reset();
        client.reset();
        transport_->clear_hooks();
        // The link outlives these members (a child goes with the node): it calls nothing here.
        link->connected.disconnect_all(link);
        link->received.disconnect_all(link);
        link->peer_left.disconnect_all(link);
        link->failed.disconnect_all(link);
    }

    void start(const Record& assignment) {
        joined_at_ = now_s();
        link->join_assigned(assignment, session_);
    }
    void leave() {
        if (!left_ && client->active) client->leave();
        mark_left();
    }

    std::unique_ptr<ModeClient> client;

protected:
    void process(double delta) override {
        client->frame(delta);
        if (!client->active) return;
        if (client->racing && race_started_ < 0) race_started_ = now_s();
        if (client->holds_result() && result_at_ > 0 && now_s() - result_at_ > 2.0) {
            // Asked once; a match with no further round ends with its result, and the phone
            // leaves when no begin follows.
            client->request_next();
            asked_at_ = now_s();
            result_at_ = -1;
        }
        if (asked_at_ > 0 && client->holds_result() && now_s() - asked_at_ > 10.0) {
            completed_ = true;
            leave();
        }
        if (!client->holds_result()) asked_at_ = -1;
    }
    void physics_process(double delta) override {
        if (!client->racing || !client->active || !mirror_) return;
        clock_ += delta;
        mirror_->step(delta);
    }

private:
    net::GameServerSession session_;
    std::unique_ptr<ModePhoneLink> transport_;
    std::unique_ptr<InputOnlyMirror> mirror_;
    double phase_ = 0.0;
    double clock_ = 0.0, asked_at_ = -1.0;
};

Record enqueue_payload(const std::string& mode, const std::string& request, const std::string& pilot, int seat) {
    Record features = Record::array();
    for (auto f : modes::FEATURES) features.push_back(std::string(f));
    return Record{{"action", "enqueue"},
                  {"request", request},
                  {"build", std::string(modes::BUILD)},
                  {"region", "eu"},
                  {"mode", mode},
                  {"profile", Record{{"name", "Pilote " + std::to_string(seat)}, {"vehicle", seat % 6}}},
                  {"rules", records::get_text(modes::rules(mode), "rules_version")},
                  {"pilot", pilot},
                  {"features", features},
                  {"public_version", 1},
                  {"remote_config_version", 1},
                  {"app_version", 1}};
}

struct InstanceFigures {
    double cpu = 0.0, rss_kb = 0.0, wall = 0.0, wait = 0.0;
};

std::vector<InstanceFigures> read_instances(const fs::path& dir) {
    std::vector<InstanceFigures> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.path().extension() != ".done") continue;
        std::ifstream in(entry.path());
        long child = 0;
        InstanceFigures f;
        if (in >> child >> f.cpu >> f.rss_kb >> f.wall >> f.wait) out.push_back(f);
    }
    return out;
}

void end_instances(const fs::path& dir) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.path().extension() != ".pid") continue;
        std::ifstream in(entry.path());
        pid_t child = 0;
        if (in >> child && child > 0) kill(child, SIGTERM);
    }
}

// The program the instances run, opened once: every run of this process starts the same build.
int program_descriptor() {
    static const int fd = [] {
        const char* program = std::getenv("VELKSTRA_BINARY");
        return open(program && *program ? program : VELKSTRA_BINARY, O_RDONLY | O_CLOEXEC);
    }();
    return fd;
}

// Where the instances run. Spread: wherever the scheduler puts them, on an otherwise idle
// machine, so that each wakes on a CPU that halted since its last frame. Packed: all on one CPU
// that a lowest-priority filler keeps awake, as on a node running many matches per core.
// Packed alone: all on that CPU, no filler.
enum class Layout { Spread, Packed, PackedAlone };

const char* layout_label(Layout layout) {
    switch (layout) {
        case Layout::Spread: return "spread: instances on idle cores";
        case Layout::Packed: return "packed: one CPU kept awake (what a dense node pays)";
        case Layout::PackedAlone: return "packed alone: one CPU, no filler";
    }
    return "";
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    const auto at = static_cast<std::size_t>(std::min<double>(values.size() - 1, std::floor(fraction * values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

template <class Phone>
void BM_Launcher(benchmark::State& state, const std::string& mode, Layout layout) {
    const int matches = static_cast<int>(state.range(0));
    state.SetLabel(layout_label(layout));
    for (auto _ : state) {
        const fs::path data = fs::temp_directory_path() / ("velkstra-bench-launcher-" + random::secure_hex(6));
        const fs::path rusage = data / "instances";
        fs::create_directories(rusage);
        // The instances start from this process's own files, as they were when it started: a
        // full run lasts long enough for a build to relink the bench or the program meanwhile,
        // and the launcher could then start nothing (the path gone while the linker writes, or
        // naming another build). /proc/<pid>/exe and an open descriptor of the program keep
        // the files this run began with.
        const int program_fd = program_descriptor();
        if (program_fd < 0) {
            state.SkipWithError("the program to run as the instances is not there");
            fs::remove_all(data);
            return;
        }
        const std::string own = "/proc/" + std::to_string(getpid());
        std::ostringstream command;
        command << own << "/exe --instance-wrapper " << rusage.string();
        if (layout != Layout::Spread) command << " --cpu " << bench::pack_cpu();
        command << " -- " << own << "/fd/" << program_fd << " --server --job=- --qz-global-local={port}";
        // Started before the double and stopped after it: the CPU is awake before the first
        // instance and until the last has gone.
        std::optional<bench::IdleFiller> filler;
        if (layout == Layout::Packed) filler.emplace(bench::pack_cpu());
        const double filler_from = now_s();
        Double server;
        if (!server.start(command.str(), data)) {
            state.SkipWithError("the game server's double did not start");
            fs::remove_all(data);
            return;
        }
        // A pair of searches fills one match with four bots a moment after it is made.
        post(server.port, "/__control", Record{{"op", "queue"}, {"fill_after", 0.5}});

        SceneTree tree;
        std::vector<Phone*> phones;
        struct Pair {
            Phone* phone[2] = {nullptr, nullptr};
            net::GameServerSession session[2];
            std::string request[2], pilot[2];
            bool assigned[2] = {false, false};
        };
        std::vector<Pair> pairs(matches);
        bool failed = false;
        for (int m = 0; m < matches && !failed; ++m)
            for (int k = 0; k < 2; ++k) {
                auto session = login(server.port);
                if (!session) {
                    failed = true;
                    break;
                }
                pairs[m].session[k] = *session;
                pairs[m].request[k] = random::secure_hex(16);
                pairs[m].pilot[k] = "p_" + random::secure_hex(4);
                auto* phone = static_cast<Phone*>(tree.root()->add_child(
                    std::make_unique<Phone>(server.port, *session, pairs[m].pilot[k], 1.3 * (2 * m + k))));
                pairs[m].phone[k] = phone;
                phones.push_back(phone);
            }
        if (failed) {
            state.SkipWithError("the stand-in phones could not sign in");
            server.stop();
            fs::remove_all(data);
            return;
        }

        // The loop at the phones' pace; one pair searches at a time, so that each match holds
        // exactly two of them.
        const double started = now_s();
        double next_frame = started, next_poll = started;
        int searching = 0;
        bool enqueued = false;
        const double limit = smoke() ? 80.0 + smoke_race_seconds() : RUN_LIMIT_SECONDS;
        while (now_s() - started < limit) {
            if (searching < matches && now_s() >= next_poll) {
                Pair& pair = pairs[searching];
                for (int k = 0; k < 2; ++k) {
                    if (pair.assigned[k]) continue;
                    Record payload = enqueue_payload(mode, pair.request[k], pair.pilot[k], 2 * searching + k);
                    if (enqueued) payload = Record{{"action", "poll"}, {"request", pair.request[k]}};
                    const auto reply = queue_rpc(server.port, pair.session[k], payload);
                    if (reply && records::get_text(*reply, "state") == "assigned") {
                        pair.assigned[k] = true;
                        pair.phone[k]->start(*reply);
                    }
                }
                enqueued = true;
                next_poll = now_s() + 0.25;
                if (pair.assigned[0] && pair.assigned[1]) {
                    ++searching;
                    enqueued = false;
                    next_poll = now_s();
                }
            }
            tree.iteration(SceneTree::PHYSICS_DELTA);
            if (smoke())
                for (auto* phone : phones)
                    if (phone->race_started() > 0 && now_s() - phone->race_started() > smoke_race_seconds()) phone->leave();
            bool all_done = searching == matches;
            for (auto* phone : phones) all_done = all_done && phone->done();
            if (all_done) break;
            next_frame += SceneTree::PHYSICS_DELTA;
            const double wait = next_frame - now_s();
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            else if (wait < -0.25) next_frame = now_s();
        }
        for (auto* phone : phones) phone->leave();

        // The instances report and are ended by the launcher; in a smoke run (or past the limit)
        // they are ended here. Their figures follow their exit.
        const double wait_until = now_s() + (smoke() ? 0.0 : 15.0);
        while (static_cast<int>(read_instances(rusage).size()) < matches && now_s() < wait_until) {
            tree.iteration(SceneTree::PHYSICS_DELTA);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        end_instances(rusage);
        const double end_deadline = now_s() + 10.0;
        while (static_cast<int>(read_instances(rusage).size()) < matches && now_s() < end_deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto instances = read_instances(rusage);

        double down = 0.0, up = 0.0, up_input = 0.0, down_snapshot = 0.0, down_aux = 0.0, seconds = 0.0, completed = 0.0;
        BenchPhone::Pace pace;
        for (auto* phone : phones) {
            phone->add_pace(pace);
            completed += phone->completed() ? 0.5 : 0.0;
            const Record report = phone->link->traffic->report();
            if (std::getenv("VELKSTRA_BENCH_TRAFFIC")) std::fprintf(stderr, "TRAFFIC %s\n", records::to_json(report).c_str());
            for (auto it = report["layers"].begin(); it != report["layers"].end(); ++it) {
                const double bytes = it.value().value("bytes", 0.0);
                if (it.key().rfind("received:message:", 0) == 0) down += bytes;
                if (it.key().rfind("sent:message:", 0) == 0) up += bytes;
                if (it.key() == "sent:message:input") up_input += bytes;
                if (it.key() == "received:message:snapshot") down_snapshot += bytes;
                if (it.key() == "received:message:race_aux") down_aux += bytes;
            }
            seconds += phone->seconds_in_match();
        }
        for (auto* phone : phones) phone->link->close();
        for (auto* phone : phones) tree.root()->remove_child(phone);
        server.stop();
        double filler_percent = -1.0;
        if (filler) {
            filler_percent = filler->running() ? 100.0 * filler->cpu_seconds() / (now_s() - filler_from) : -1.0;
            filler->stop();
        }
        std::error_code ignored;
        fs::remove_all(data, ignored);

        double cpu = 0.0, wall = 0.0, rss = 0.0, waited = 0.0;
        for (const auto& f : instances) {
            cpu += f.cpu;
            wall += f.wall;
            waited += f.wait;
            rss = std::max(rss, f.rss_kb / 1024.0);
        }
        if (instances.empty() || wall <= 0.0) {
            state.SkipWithError("no instance figures");
            return;
        }
        const double n = static_cast<double>(instances.size());
        state.counters["instances"] = n;
        state.counters["complete"] = completed;  // matches both phones played to their last result
        state.counters["cpu_s_per_match"] = cpu / n;
        state.counters["match_s"] = wall / n;
        state.counters["core_percent"] = 100.0 * cpu / wall;
        state.counters["matches_per_core"] = wall / cpu;
        state.counters["peak_rss_mb"] = rss;
        state.counters["down_kBps"] = down / seconds / 1000.0;
        state.counters["up_kBps"] = up / seconds / 1000.0;
        state.counters["up_input_kBps"] = up_input / seconds / 1000.0;
        state.counters["up_other_kBps"] = (up - up_input) / seconds / 1000.0;
        // By type where the frame says it (a compressed one counts under the type it carries; the
        // acknowledgements are among up_other, which the metrics file under "other").
        state.counters["down_snapshot_kBps"] = down_snapshot / seconds / 1000.0;
        state.counters["down_aux_kBps"] = down_aux / seconds / 1000.0;
        // Whether the instances kept their schedule: their threads' wait for a CPU, how late
        // the phones saw the snapshots, and simulated seconds per wall second while racing.
        state.counters["cpu_wait_ms_per_s"] = 1000.0 * waited / wall;
        state.counters["late_p50_ms"] = 1000.0 * percentile(pace.late, 0.50);
        state.counters["late_p99_ms"] = 1000.0 * percentile(pace.late, 0.99);
        state.counters["late_max_ms"] = 1000.0 * percentile(pace.late, 1.0);
        if (pace.wall > 0.0) state.counters["sim_per_wall"] = pace.simulated / pace.wall;
        if (layout != Layout::Spread) state.counters["packed_cpu"] = bench::pack_cpu();
        if (filler) state.counters["filler_percent"] = filler_percent;  // the filler's share of its CPU
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--instance-wrapper") return instance_wrapper(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    program_descriptor();
    // The phones, the double and the launcher's wrappers (all started from here) stay off the
    // packed runs' CPU, in every run: the spread instances get the other CPUs, the packed ones
    // share theirs with the filler only.
    bench::keep_off(bench::pack_cpu());
    // Registered so that each packed run follows the spread run of the same size.
    const auto add = [](const char* name, auto phone, const char* mode, Layout layout, int matches) {
        using Phone = std::remove_pointer_t<decltype(phone)>;
        benchmark::RegisterBenchmark(name, BM_Launcher<Phone>, std::string(mode), layout)
            ->Arg(matches)
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    };
    StandInPhone* king = nullptr;
    ColiseumPhone* coliseum = nullptr;
    if (smoke()) {
        add("BM_LauncherKing", king, "king", Layout::Spread, 1);
        add("BM_LauncherKingPacked", king, "king", Layout::Packed, 1);
        add("BM_LauncherColiseum", coliseum, "coliseum", Layout::Spread, 1);
    } else {
        add("BM_LauncherKing", king, "king", Layout::Spread, 1);
        for (int n : {4, 8}) {
            add("BM_LauncherKing", king, "king", Layout::Spread, n);
            add("BM_LauncherKingPacked", king, "king", Layout::Packed, n);
        }
        add("BM_LauncherKingPackedAlone", king, "king", Layout::PackedAlone, 8);
        add("BM_LauncherKingPacked", king, "king", Layout::Packed, 16);
        add("BM_LauncherKingPackedAlone", king, "king", Layout::PackedAlone, 16);
        for (int n : {1, 4, 8}) add("BM_LauncherColiseum", coliseum, "coliseum", Layout::Spread, n);
        add("BM_LauncherColiseumPacked", coliseum, "coliseum", Layout::Packed, 8);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
