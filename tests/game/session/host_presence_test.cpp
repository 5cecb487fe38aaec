// The hosts through the same presence cases: a seat silent past its limit, one back within its
// window, one back after it, a match left empty. Each host answers with its own figures and its
// own consequence: the room shows a silent guest reconnecting and removes one unheard past its
// window, ending the round; the King host hands the car to its bot and refuses a late return; the
// Coliseum host's bot drives and a late hello is ignored; a Fugitif match is abandoned once a
// driver is gone past the window. Two people per match: "a", whose presence is tried, and "b"
// (in the room, "a" is the guest and "b" the hosting phone, which is always there).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/network/room_phones_support.hpp"
#include "game/online/modes.hpp"
#include "game/server/king_online_host.hpp"
#include "game/server/match_link.hpp"
#include "game/server/mode_host.hpp"
#include "game/server/worker_job.hpp"
#include "game/services/online_requirement.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = SceneTree::PHYSICS_DELTA;
const std::string BUILD(modes::BUILD);

// The worker's link: joins at once and keeps what the host sends, one entry per player.
class Recorder : public MatchLink {
public:
    struct Sent {
        std::string to;
        Record message;
    };
    Recorder() : MatchLink("Recorder") {}
    Result<bool> open(const WorkerJob&) override {
        report_joined();
        return Result<bool>::success(true);
    }
    void close() override {}
    void send_many(const std::vector<std::string>& pids, const Record& message, bool) override {
        for (const std::string& pid : pids) sent.push_back({pid, message});
    }
    // The reason of the last message of `type` to `pid`; empty when none went.
    std::string last_reason(const std::string& pid, const std::string& type) const {
        std::string out;
        for (const Sent& s : sent)
            if (s.to == pid && s.message.value("type", "") == type) out = s.message.value("reason", "");
        return out;
    }
    std::vector<Sent> sent;
};

// What a case asks of a host, whichever it is.
struct Host {
    virtual ~Host() = default;
    virtual const char* name() const = 0;
    virtual double silent_limit() const = 0;
    virtual double window() const = 0;
    /// Both people connected and the round under way.
    virtual void start() = 0;
    virtual void hello(const std::string& pid) = 0;
    virtual void ping(const std::string& pid) = 0;
    virtual bool connected(const std::string& pid) const = 0;
    /// Who drives the seat of `pid`: "person", "bot" or "idle" (neutral controls).
    virtual std::string driver(const std::string& pid) const = 0;
    /// The words the host sent `pid` to refuse it or to close the match; empty when none.
    virtual std::string words_to(const std::string& pid) const = 0;
    /// How long a returning person needs, from its hello, to be back.
    virtual double comeback() const { return 1.0; }

    SceneTree tree;
    Recorder* link = nullptr;
    std::vector<Record> reports;

    /// Frames of `seconds`, the people of `speaking` pinging before each.
    virtual void frames(double seconds, const std::vector<std::string>& speaking) {
        for (int i = 0; i < static_cast<int>(seconds / STEP + 0.5); ++i) {
            for (const std::string& pid : speaking) ping(pid);
            tree.iteration(STEP);
        }
    }
    bool abandoned() const { return reports.size() == 1 && reports[0] == Record({{"abandoned", true}}); }
    std::unique_ptr<Recorder> make_link() {
        auto made = std::make_unique<Recorder>();
        link = made.get();
        return made;
    }
};

struct KingHost : Host {
    KingOnlineHost* host = nullptr;

    KingHost() {
        Record players = Record::array();
        for (const char* pid : {"a", "b", "bot"})
            players.push_back(Record{{"pid", pid}, {"bot", std::string(pid) == "bot"}, {"name", pid}, {"vehicle", 1}});
        const Record job{{"id", "session-1"},  {"mode", "king"},
                         {"build", BUILD},     {"rules", "king-online-v4-forest-glacier-draft"},
                         {"match_id", "m-1"},  {"worker_token", "t"},
                         {"options", Record{{"track", 0}, {"participants", 3}, {"rounds", 1}, {"duration", 90}, {"seed", 7}}},
                         {"players", players}};
        host = static_cast<KingOnlineHost*>(tree.set_current_scene_now(std::make_unique<KingOnlineHost>(make_link(), nullptr)));
        host->global_result.connect([this](const Record& r) { reports.push_back(r); });
        host->host_assignment(WorkerJob::from_record(job).value());
    }
    const char* name() const override { return "king"; }
    double silent_limit() const override { return KingOnlineHost::SILENT_SECONDS; }
    double window() const override { return KingOnlineHost::WINDOW_SECONDS; }
    void start() override {
        hello("a");
        hello("b");
        for (int i = 0; i < 600 && host->phase() != "racing"; ++i) {
            for (const char* pid : {"a", "b"})
                if (host->phase() == "loading") link->deliver(pid, Record{{"type", "loaded"}, {"epoch", host->epoch()}});
            tree.iteration(STEP);
        }
        ASSERT_EQ(host->phase(), "racing");
    }
    void hello(const std::string& pid) override { link->deliver(pid, Record{{"type", "hello"}, {"build", BUILD}, {"resume", ""}}); }
    void ping(const std::string& pid) override { link->deliver(pid, Record{{"type", "ping"}, {"stamp", 1.0}}); }
    bool connected(const std::string& pid) const override {
        for (const Record& m : host->members())
            if (m.value("pid", "") == pid) return m.value("connected", false);
        return false;
    }
    std::string driver(const std::string& pid) const override {
        const std::string label = host->names()[pid == "a" ? 0 : 1];
        const std::string away = " · BOT";
        return label.size() > away.size() && label.compare(label.size() - away.size(), away.size(), away) == 0 ? "bot" : "person";
    }
    std::string words_to(const std::string& pid) const override { return link->last_reason(pid, "reject"); }
};

struct ModeRun : Host {
    ModeHost* host = nullptr;
    std::string mode;

    explicit ModeRun(std::string game_mode) : mode(std::move(game_mode)) {
        const bool coliseum = mode == "coliseum";
        const int seats = coliseum ? 8 : 2;
        Record players = Record::array();
        for (int i = 0; i < seats; ++i) {
            const std::string pid = i == 0 ? "a" : i == 1 ? "b" : "bot" + std::to_string(i);
            players.push_back(Record{{"pid", pid}, {"bot", i > 1}, {"name", pid}, {"vehicle", 1}});
        }
        const Record options = coliseum ? Record{{"mode", "coliseum"}, {"track", "earth"}, {"count", 8}, {"seed", 1000}}
                                        : Record{{"mode", "fugitif"}, {"seed", 5}};
        const Record job{{"id", "match-1"},   {"mode", mode},        {"build", BUILD}, {"rules", ""},
                         {"match_id", "m-1"}, {"worker_token", "t"}, {"options", options}, {"players", players}};
        host = static_cast<ModeHost*>(tree.set_current_scene_now(std::make_unique<ModeHost>(make_link())));
        host->global_result.connect([this](const Record& r) { reports.push_back(r); });
        host->host_assignment(WorkerJob::from_record(job).value());
    }
    const char* name() const override { return mode.c_str(); }
    double silent_limit() const override { return ModeHost::SILENT_RUNNING; }
    double window() const override { return ModeHost::REJOIN_SECONDS; }
    void say(const std::string& pid, const std::string& type) { host->receive(pid, host->envelope(type)); }
    void start() override {
        hello("a");
        hello("b");
        say("a", "loaded");
        say("b", "loaded");
        tree.iteration(STEP);
        ASSERT_TRUE(host->running);
        // Only the host's clocks run: the round itself stands still, so it never ends on its own.
        if (host->arena()) host->arena()->set_physics_process(false);
        if (host->fugitif()) host->fugitif()->set_physics_process(false);
    }
    void hello(const std::string& pid) override {
        Record m = host->envelope("hello");
        m["build"] = BUILD;
        host->receive(pid, m);
    }
    void ping(const std::string& pid) override { say(pid, "ping"); }
    bool connected(const std::string& pid) const override { return host->presence.connected(pid); }
    std::string driver(const std::string& pid) const override {
        const std::optional<SlotInput> command = host->command_for(host->slot_for(pid));
        if (!command) return "bot";
        return connected(pid) ? "person" : "idle";
    }
    std::string words_to(const std::string& pid) const override { return link->last_reason(pid, "closed"); }
};

// The room's host and its one guest, two phones over the secure link on loopback.
struct RoomHost : Host {
    test_support_room::RoomPhones phones;
    std::string guest;

    RoomHost() { online_requirement::reset(); }
    const char* name() const override { return "room"; }
    double silent_limit() const override { return RoomSession::SILENT_SECONDS; }
    double window() const override { return RoomSession::REMOVE_SECONDS; }
    // The guest's phone notices the silent host, waits a second and resumes with its key.
    double comeback() const override { return 4.0; }
    void start() override {
        phones.race();
        guest = phones.guest.session->local_pid;
    }
    // A guest speaks when its phone runs, and comes back by itself.
    void hello(const std::string&) override {}
    void ping(const std::string&) override {}
    void frames(double seconds, const std::vector<std::string>& speaking) override {
        std::vector<test_support_room::Phone*> running{&phones.host};
        if (std::find(speaking.begin(), speaking.end(), "a") != speaking.end()) running.push_back(&phones.guest);
        phones.run(seconds, [] { return false; }, running);
    }
    Record seat() const { return phones.host.session->member(guest); }
    bool connected(const std::string&) const override { return seat().value("connected", false); }
    std::string driver(const std::string& pid) const override {
        if (seat().empty()) return "none";
        return connected(pid) ? "person" : "idle";
    }
    // What the room says when it ends the round.
    std::string words_to(const std::string& pid) const override {
        const RoomSession& room = *phones.host.session;
        return pid == "b" && !room.in_match ? room.status : "";
    }
};

std::unique_ptr<Host> make(const std::string& which) {
    if (which == "room") return std::make_unique<RoomHost>();
    if (which == "king") return std::make_unique<KingHost>();
    return std::make_unique<ModeRun>(which);
}

struct Outcome {
    bool connected;
    std::string driver;  // of a's seat while the match goes on; empty once it is abandoned
    bool abandoned;
    std::string words;  // to a when it is refused, else to b
};

TEST(HostPresence, EachHostAnswersTheSameCasesWithItsOwnFiguresAndConsequences) {
    struct Case {
        const char* name;
        std::function<void(Host&)> play;
        std::map<std::string, Outcome> expected;
    };
    // The room never ends for want of people: its host is one.
    const std::string REMOVED = "Invitée X n’a pas pu se reconnecter. Manche interrompue, sans nouveau résultat.";
    // a falls silent while b goes on; the silence limit is each host's own.
    const auto silent = [](Host& h) { h.frames(h.silent_limit() + 1.5, {"b"}); };
    const std::vector<Case> cases = {
        {"silent past its limit",
         silent,
         {{"room", {false, "idle", false, ""}},
          {"king", {false, "bot", false, ""}}, {"coliseum", {false, "bot", false, ""}}, {"fugitif", {false, "idle", false, ""}}}},
        {"back within its window",
         [&](Host& h) {
             silent(h);
             h.frames(h.window() / 3.0, {"b"});
             h.hello("a");
             h.frames(h.comeback(), {"a", "b"});
         },
         {{"room", {true, "person", false, ""}},
          {"king", {true, "person", false, ""}}, {"coliseum", {true, "person", false, ""}}, {"fugitif", {true, "person", false, ""}}}},
        {"back after its window",
         [&](Host& h) {
             silent(h);
             h.frames(h.window() + 1.0, {"b"});
             h.hello("a");
             h.frames(0.5, {"b"});
         },
         {{"room", {false, "none", false, REMOVED}},
          {"king", {false, "bot", false, "La fenêtre de reconnexion est terminée."}},
          {"coliseum", {false, "bot", false, ""}},
          {"fugitif", {false, "", true, ModeHost::DRIVER_LEFT}}}},
        {"left empty",
         [](Host& h) { h.frames(KingOnlineHost::ABANDON_SECONDS + ModeHost::REJOIN_SECONDS + 10.0, {}); },
         {{"room", {false, "none", false, REMOVED}},
          {"king", {false, "", true, ""}},
          {"coliseum", {false, "", true, ""}},
          {"fugitif", {false, "", true, ""}}}},
    };
    for (const Case& c : cases) {
        for (const auto& [which, want] : c.expected) {
            SCOPED_TRACE(std::string(c.name) + " / " + which);
            std::unique_ptr<Host> h = make(which);
            h->start();
            ASSERT_TRUE(h->reports.empty());
            c.play(*h);
            EXPECT_EQ(h->connected("a"), want.connected);
            if (!want.driver.empty()) {
                EXPECT_EQ(h->driver("a"), want.driver);
            }
            EXPECT_EQ(h->abandoned(), want.abandoned);
            EXPECT_LE(h->reports.size(), 1u) << "one report per match";
            const std::string words = h->words_to("a").empty() ? h->words_to("b") : h->words_to("a");
            EXPECT_EQ(words, want.words);
        }
    }
}

// The hosts date an empty match differently: the King host counts from its first heartbeat that
// finds nobody, the mode host from the start of the round and the last seat's window.
TEST(HostPresence, AnEmptyMatchIsAbandonedAtEachHostsOwnTime) {
    struct Case {
        const char* which;
        double not_before, by;
    };
    // King: both gone some 4 s in (their silence seen at a heartbeat), abandoned more than 20 s
    // after the first heartbeat that found nobody. Coliseum: the last seat's window closes some
    // 18 s in, so the round's 20 s since its start decide.
    for (const Case c : {Case{"king", KingOnlineHost::SILENT_SECONDS + KingOnlineHost::ABANDON_SECONDS,
                              KingOnlineHost::SILENT_SECONDS + KingOnlineHost::ABANDON_SECONDS + 3.0},
                         Case{"coliseum", ModeHost::EMPTY_SECONDS, ModeHost::EMPTY_SECONDS + 0.5}}) {
        SCOPED_TRACE(c.which);
        std::unique_ptr<Host> h = make(c.which);
        h->start();
        double at = 0.0;
        while (h->reports.empty() && at < 60.0) {
            h->frames(STEP, {});
            at += STEP;
        }
        ASSERT_TRUE(h->abandoned());
        EXPECT_GT(at, c.not_before);
        EXPECT_LT(at, c.by);
    }
}

}  // namespace
}  // namespace velkstra::game
