// Phones' online Coliseum and Fugitif sessions, each in a tree of its own with its main scene and
// the modes' views, against the instance's mode host in another tree, over an in-memory relay
// that adds each player's XP receipt to its copies of a result as the game server does.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/online/mode_client.hpp"
#include "game/online/modes.hpp"
#include "game/scene/mode_online_play.hpp"
#include "game/server/match_link.hpp"
#include "game/server/mode_host.hpp"
#include "game/session/mode_round_views.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = SceneTree::PHYSICS_DELTA;

struct Relay;

// A phone's end: it joins at once and addresses the server.
class PhoneLink : public ModeMatchLink {
public:
    PhoneLink(Relay& relay, std::string id) : relay_(relay), id_(std::move(id)) {}
    ~PhoneLink() override;
    std::string local_id() const override { return id_; }
    void send_to(const std::string& to, const Record& message, bool reliable) override;
    void join(const Record&) override;
    void reconnect() override { join(Record::object()); }
    void close() override { open = false; }
    bool global() const override { return true; }
    bool open = false;

private:
    Relay& relay_;
    std::string id_;
};

// The host's end: the worker's link.
class WorkerLink : public MatchLink {
public:
    explicit WorkerLink(Relay& relay) : MatchLink("WorkerLink"), relay_(relay) {}
    Result<bool> open(const WorkerJob&) override {
        joined.emit();
        return Result<bool>::success(true);
    }
    void close() override {}
    void send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) override;

private:
    Relay& relay_;
};

struct Relay {
    struct Packet {
        std::string from, to;
        Record message;
    };
    std::deque<Packet> queue;
    std::map<std::string, PhoneLink*> phones;
    WorkerLink* worker = nullptr;
    std::map<std::string, int> results_to;  // result copies carried per player
    void carry() {
        while (!queue.empty()) {
            Packet p = queue.front();
            queue.pop_front();
            if (p.to == MatchTransport::SERVER) {
                if (worker && phones.count(p.from) && phones[p.from]->open) worker->received.emit(p.from, p.message);
                continue;
            }
            const auto it = phones.find(p.to);
            if (it == phones.end() || !it->second->open) continue;
            Record m = p.message;
            if (m.value("type", "") == "result") {
                ++results_to[p.to];
                // The game server's receipt for this player's pilot and round.
                m["xp"] = Record{{"pilot", "pilot-" + p.to},
                                 {"receipt", m.value("id", "") + ":" + std::to_string(m.value("epoch", 0))},
                                 {"total", 1240},
                                 {"gain", 140},
                                 {"detail", Record{{"round", 100}, {"win", 40}}}};
            }
            it->second->deliver(MatchTransport::SERVER, m);
        }
    }
};

PhoneLink::~PhoneLink() { relay_.phones.erase(id_); }
void PhoneLink::send_to(const std::string& to, const Record& message, bool) {
    if (open) relay_.queue.push_back({id_, to, message});
}
void PhoneLink::join(const Record&) {
    open = true;
    relay_.phones[id_] = this;
    if (on_connected) on_connected();
}
void WorkerLink::send_many(const std::vector<std::string>& pids, const Record& message, bool) {
    for (const std::string& pid : pids) relay_.queue.push_back({MatchTransport::SERVER, pid, message});
}

Record job(const std::string& mode, int seats, int humans, Record options) {
    Record players = Record::array();
    for (int i = 0; i < seats; ++i)
        players.push_back(Record{{"pid", (i < humans ? "p" : "bot") + std::to_string(i)}, {"bot", i >= humans},
                                 {"name", "Pilote " + std::to_string(i)}, {"vehicle", 1 + i % 4}});
    return Record{{"id", "match-7"},   {"mode", mode},        {"build", std::string(modes::BUILD)}, {"rules", ""},
                  {"match_id", "m-7"}, {"worker_token", "t"}, {"options", options},                 {"players", players}};
}

struct Phone {
    SceneTree tree;
    Node* main = nullptr;
    ModeOnlinePlay* play = nullptr;
    Handle<ModeOnlinePlay> handle;
    std::vector<std::string> left;  // the reasons the session ended for
};

// The host and two phones, the sync of every pilot counted and answered at once.
struct Match {
    Relay relay;
    SceneTree host_tree;
    ModeHost* host = nullptr;
    std::vector<std::unique_ptr<Phone>> phones;
    std::vector<Record> reports;
    std::map<std::string, int> syncs;
    bool sync_ok = true;

    Match(const Record& record, int humans) {
        ModeOnlinePlay::pilot_sync() = [this](AccountService*, const std::string& profile, std::function<void(Record)> done) {
            ++syncs[profile];
            done(Record{{"ok", sync_ok}});
        };
        auto link = std::make_unique<WorkerLink>(relay);
        relay.worker = link.get();
        host = static_cast<ModeHost*>(host_tree.set_current_scene_now(std::make_unique<ModeHost>(std::move(link))));
        host->global_result.connect([this](const Record& r) { reports.push_back(r); });
        Result<WorkerJob> j = WorkerJob::from_record(record);
        EXPECT_TRUE(j.ok());
        host->host_assignment(j.value());
        EXPECT_TRUE(host->refusal.empty()) << host->refusal;
        for (int i = 0; i < humans; ++i) {
            auto phone = std::make_unique<Phone>();
            phone->main = phone->tree.set_current_scene_now(std::make_unique<Node>("Main"));
            const std::string id = "p" + std::to_string(i);
            ModeOnlinePlay::link_factory() = [this, id](ModeOnlinePlay&) { return std::make_unique<PhoneLink>(relay, id); };
            auto made = std::make_unique<ModeOnlinePlay>();
            made->game_mode = record["mode"].get<std::string>();
            made->main_scene = Handle<Node>(phone->main);
            made->profile_id = "local-" + id;
            made->pilot_id = "pilot-" + id;
            Phone* raw = phone.get();
            made->on_left = [raw](const std::string& reason) { raw->left.push_back(reason); };
            phone->play = static_cast<ModeOnlinePlay*>(phone->tree.root()->add_child(std::move(made)));
            phone->handle = Handle<ModeOnlinePlay>(phone->play);
            phone->play->join(Record::object());
            phones.push_back(std::move(phone));
        }
        ModeOnlinePlay::link_factory() = nullptr;
    }
    ~Match() {
        phones.clear();
        ModeOnlinePlay::pilot_sync() = nullptr;
    }
    void frame() {
        for (auto& p : phones) p->tree.iteration(STEP);
        relay.carry();
        host_tree.iteration(STEP);
        relay.carry();
    }
    void run(double seconds) {
        for (int f = 0; f < static_cast<int>(seconds / STEP + 0.5); ++f) frame();
    }
    bool run_until(const std::function<bool()>& done, double seconds) {
        for (int f = 0; f < static_cast<int>(seconds / STEP); ++f) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    ModeOnlinePlay& play(int i) { return *phones[static_cast<std::size_t>(i)]->play; }
};

Button* next_button(const ModeOnlinePlay& play);

// The results' next button among the game's nodes (the Coliseum's or the Fugitif screen's).
Button* find_next(Node& node) {
    if (auto* b = dynamic_cast<Button*>(&node))
        if (b->name() == "ResultNext" || b->name() == "ResultsNext") return b;
    for (const auto& child : node.children())
        if (Button* found = find_next(*child)) return found;
    return nullptr;
}

Button* next_button(const ModeOnlinePlay& play) {
    Node* game = play.arena() ? static_cast<Node*>(play.arena()) : static_cast<Node*>(play.fugitif());
    return game ? find_next(*game) : nullptr;
}

TEST(ModeOnlinePlay, TwoPhonesPlayAColiseumMatchWithBotsRoundByRoundToTheirResults) {
    Match match(job("coliseum", 6, 2, Record{{"count", 6}, {"track", "earth"}, {"seed", 1000}, {"settings_version", 1}, {"rounds", 2}}), 2);
    match.run(0.2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ModeOnlinePlay& play = match.play(i);
        ASSERT_NE(play.arena(), nullptr) << "the begin built the arena";
        EXPECT_EQ(play.arena()->cars.size(), 6u);
        EXPECT_EQ(play.client()->mapping.front(), i) << "the own seat is the first car";
        EXPECT_NE(play.views(), nullptr) << "the arena has the room guest's views";
        EXPECT_EQ(match.phones[static_cast<std::size_t>(i)]->main->tree(), nullptr) << "the main scene stepped aside";
    }
    // Past the countdown both phones race and follow the host's cars.
    match.run(5.0);
    for (int i = 0; i < 2; ++i) {
        ModeOnlinePlay& play = match.play(i);
        EXPECT_TRUE(play.client()->racing);
        EXPECT_FALSE(play.arena()->menu_is_open);
        for (std::size_t car = 0; car < 6; ++car) {
            const VehicleBody& theirs = *match.host->arena()->cars[static_cast<std::size_t>(play.client()->mapping[car])];
            const double gap = (play.arena()->cars[car]->global_position() - theirs.global_position()).length();
            EXPECT_LT(gap - theirs.linear_velocity().length() * 0.12, 0.5) << "phone " << i << " car " << car;
        }
    }
    match.host->arena()->finished.emit(0);
    match.run(3.0);  // the result, then its copies every second
    EXPECT_GE(match.relay.results_to["p0"], 2) << "the server repeats the result";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ModeOnlinePlay& play = match.play(i);
        EXPECT_TRUE(play.results_shown);
        EXPECT_EQ(match.syncs["local-p" + std::to_string(i)], 1) << "one sync for all the copies of the receipt";
        EXPECT_TRUE(play.sync_complete);
        EXPECT_EQ(play.reward.value("gain", 0), 140);
        EXPECT_EQ(play.reward.value("persisted", false), true);
        Button* next = next_button(play);
        ASSERT_NE(next, nullptr) << "a further round: the next button shows";
        EXPECT_TRUE(next->is_visible_in_tree());
        EXPECT_FALSE(next->disabled());
    }
    // Both ask for the next round: the first waits for the other, then the begin rebuilds the
    // arena at once.
    next_button(match.play(0))->pressed.emit();
    match.run(0.2);
    ASSERT_NE(next_button(match.play(0)), nullptr);
    EXPECT_TRUE(next_button(match.play(0))->disabled()) << "the button waits for the server";
    EXPECT_EQ(next_button(match.play(0))->text(), "MANCHE SUIVANTE…");
    EXPECT_EQ(match.play(0).client()->round_epoch, 1);
    next_button(match.play(1))->pressed.emit();
    match.run(0.3);
    for (int i = 0; i < 2; ++i) {
        ModeOnlinePlay& play = match.play(i);
        EXPECT_EQ(play.client()->round_epoch, 2);
        EXPECT_EQ(play.games_built, 2);
        EXPECT_FALSE(play.results_shown);
        ASSERT_NE(play.arena(), nullptr);
    }
    match.run(4.0);
    match.host->arena()->finished.emit(1);
    match.run(1.5);
    for (int i = 0; i < 2; ++i) {
        ModeOnlinePlay& play = match.play(i);
        EXPECT_TRUE(play.results_shown);
        EXPECT_EQ(play.arena()->series.results.size(), 2u) << "the standings hold both rounds";
        EXPECT_EQ(match.syncs["local-p" + std::to_string(i)], 2) << "one sync per round";
        Button* next = next_button(play);
        EXPECT_TRUE(!next || !next->is_visible_in_tree()) << "the last round has no next";
    }
    match.run(5.0);
    EXPECT_EQ(match.reports.size(), 1u);
    // The player leaves from the results: the main scene comes back, the session goes.
    match.play(0).leave();
    match.run(0.1);
    EXPECT_EQ(match.phones[0]->handle.get(), nullptr);
    EXPECT_NE(match.phones[0]->main->tree(), nullptr);
    EXPECT_EQ(match.phones[0]->left, std::vector<std::string>{""});
}

TEST(ModeOnlinePlay, AFailedSyncIsTriedAgainWithTheNextCopyOfTheResult) {
    Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1);
    match.sync_ok = false;
    match.run(4.5);
    match.host->arena()->finished.emit(0);
    match.run(0.2);
    ModeOnlinePlay& play = match.play(0);
    ASSERT_TRUE(play.results_shown);
    EXPECT_EQ(match.syncs["local-p0"], 1);
    EXPECT_EQ(play.reward.value("persisted", true), false);
    match.sync_ok = true;
    match.run(2.5);
    EXPECT_EQ(match.syncs["local-p0"], 2) << "retried once with the next copy, then no more";
    EXPECT_EQ(play.reward.value("persisted", false), true);
}

TEST(ModeOnlinePlay, AFugitifDuelPlaysToItsResultAndADropoutClosesItForTheOther) {
    {
        Match match(job("fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"bots", 4}, {"settings_version", 1}}), 2);
        match.run(0.2);
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(match.play(i).fugitif(), nullptr);
            EXPECT_EQ(match.play(i).fugitif()->local_slot, i);
        }
        match.run(5.0);
        EXPECT_FALSE(match.play(0).fugitif()->waiting) << "the go started the duel";
        Record result = match.host->fugitif()->result.is_object() ? match.host->fugitif()->result : Record::object();
        result["status"] = "finished";
        result["winner_slot"] = 1;
        result["players"] = Record::array({Record{{"slot", 0}, {"survival_seconds", 40.5}, {"distance_m", 300.0}},
                                           Record{{"slot", 1}, {"survival_seconds", 61.0}, {"distance_m", 410.25}}});
        match.host->fugitif()->finish(result);
        match.run(1.5);
        for (int i = 0; i < 2; ++i) {
            ModeOnlinePlay& play = match.play(i);
            EXPECT_TRUE(play.results_shown);
            EXPECT_EQ(play.fugitif()->result.value("winner_slot", -1), 1);
            EXPECT_EQ(match.syncs["local-p" + std::to_string(i)], 1);
        }
    }
    Match match(job("fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"settings_version", 1}}), 2);
    match.run(0.5);
    match.host->fugitif()->set_physics_process(false);  // the duel stands still, the host's clocks run
    match.phones[1]->play->link()->close();             // phone 1 falls silent for good
    match.phones[1]->play->client()->active = false;
    ASSERT_TRUE(match.run_until([&] { return match.phones[0]->handle.get() == nullptr; },
                                ModeHost::SILENT_RUNNING + ModeHost::REJOIN_SECONDS + 2.0));
    EXPECT_NE(match.phones[0]->main->tree(), nullptr) << "back to the main scene";
    EXPECT_EQ(match.phones[0]->left, std::vector<std::string>{"Un conducteur a quitté la partie. Aucun XP attribué."});
    ASSERT_EQ(match.reports.size(), 1u);
    EXPECT_EQ(match.reports[0], Record({{"abandoned", true}}));
}

}  // namespace
}  // namespace velkstra::game
