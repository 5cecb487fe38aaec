// The online mode session's test rig: the instance's mode host in a tree of its own and phones,
// each a tree with its main scene and a ModeOnlinePlay, over an in-memory relay that adds each
// player's XP receipt to its copies of a result as the game server does. Every pilot's sync is
// counted and answered at once; a successful sync brings the server's XP total into the pilot's
// ledger, as the cloud merge does.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/online/mode_client.hpp"
#include "game/online/modes.hpp"
#include "game/progression/achievements.hpp"
#include "game/scene/mode_online_play.hpp"
#include "game/server/match_link.hpp"
#include "game/server/mode_host.hpp"
#include "game/screens/pause_panel.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game::mode_online_rig {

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
    void reconnect() override {
        if (!refuse) join(Record::object());
        else if (on_failed) on_failed("refused");
    }
    void close() override { open = false; }
    bool global() const override { return true; }
    bool open = false;
    bool refuse = false;  // reconnecting fails, as on a network that stays down

private:
    Relay& relay_;
    std::string id_;
};

// The host's end: the worker's link.
class WorkerLink : public MatchLink {
public:
    explicit WorkerLink(Relay& relay) : MatchLink("WorkerLink"), relay_(relay) {}
    Result<bool> open(const WorkerJob&) override {
        report_joined();
        return Result<bool>::success(true);
    }
    void close() override {}
    void send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) override;

private:
    Relay& relay_;
};

// The pilot file id of phone `index` (a real pilot id, so that its ledger is read and written).
inline std::string profile_of(int index) {
    const std::string digits = std::to_string(index);
    return std::string(16 - digits.size(), 'a') + digits;
}

// The XP total the game server holds for each pilot once the round is credited.
constexpr int SERVER_TOTAL = 1240;

struct Relay {
    struct Packet {
        std::string from, to;
        Record message;
    };
    std::deque<Packet> queue;
    std::map<std::string, PhoneLink*> phones;
    WorkerLink* worker = nullptr;
    std::map<std::string, int> results_to;  // result copies carried per player
    bool worker_joined = true;  // false: what the phones send the server is dropped, as the relay does
    std::map<std::string, std::vector<Record>> heard;  // what each phone sent the server
    Record weekly;  // set: the weekly attempt's receipt the game server adds to each XP receipt
    void carry() {
        while (!queue.empty()) {
            Packet p = queue.front();
            queue.pop_front();
            if (p.to == MatchTransport::SERVER) {
                heard[p.from].push_back(p.message);
                if (worker && worker_joined && phones.count(p.from) && phones[p.from]->open) worker->deliver(p.from, p.message);
                continue;
            }
            const auto it = phones.find(p.to);
            if (it == phones.end() || !it->second->open) continue;
            Record m = p.message;
            if (m.value("type", "") == "result") {
                ++results_to[p.to];
                // The game server's receipt for this player's pilot and round, its lines under
                // the server's own names (`participation`, `completion`).
                m["xp"] = Record{{"pilot", "pilot-" + p.to},
                                 {"receipt", m.value("id", "") + ":" + std::to_string(m.value("epoch", 0))},
                                 {"total", SERVER_TOTAL},
                                 {"gain", 140},
                                 {"detail", Record{{"participation", 80}, {"win", 40}, {"completion", 20}}}};
                if (weekly.is_object()) m["xp"]["weekly"] = weekly;
            }
            it->second->deliver(MatchTransport::SERVER, m);
        }
    }
};

inline PhoneLink::~PhoneLink() { relay_.phones.erase(id_); }
inline void PhoneLink::send_to(const std::string& to, const Record& message, bool) {
    if (open) relay_.queue.push_back({id_, to, message});
}
inline void PhoneLink::join(const Record&) {
    open = true;
    relay_.phones[id_] = this;
    report_joined();
}
inline void WorkerLink::send_many(const std::vector<std::string>& pids, const Record& message, bool) {
    for (const std::string& pid : pids) relay_.queue.push_back({MatchTransport::SERVER, pid, message});
}

inline Record job(const std::string& mode, int seats, int humans, Record options) {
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
    // The pilots' ledgers the syncs write go to a folder of the match's own, unless the test
    // already points the data elsewhere (a signed-in account's files).
    std::optional<test_support::TempDir> data;
    Relay relay;
    SceneTree host_tree;
    ModeHost* host = nullptr;
    std::vector<std::unique_ptr<Phone>> phones;
    std::vector<Record> reports;
    std::map<std::string, int> syncs;
    bool sync_ok = true;

    // `before_join` prepares each phone's session before it joins (a friends group, a request).
    Match(const Record& record, int humans, const std::function<void(Phone&)>& before_join = {}) {
        const auto location = files::user_data_location();
        files::set_user_data_dir({});
        const bool default_dir = files::user_data_location() == location;
        files::set_user_data_dir(location);
        if (default_dir) data.emplace();
        ModeOnlinePlay::pilot_sync() = [this](AccountService*, const std::string& profile, std::function<void(Record)> done) {
            ++syncs[profile];
            if (sync_ok) {
                // The server's copy of the ledger now holds the round's XP; the merge keeps it.
                const achievements::LedgerRead read = achievements::read(profile);
                Record ledger = read.readable && read.ledger.is_object() ? read.ledger : Record::object();
                if (!ledger["xp"].is_object()) ledger["xp"] = Record::object();
                ledger["xp"]["total"] = SERVER_TOTAL;
                EXPECT_EQ(achievements::save(profile, ledger), Status::Ok) << profile;
            }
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
            made->profile_id = profile_of(i);
            made->pilot_id = "pilot-" + id;
            Phone* raw = phone.get();
            made->on_left = [raw](const std::string& reason) { raw->left.push_back(reason); };
            phone->play = static_cast<ModeOnlinePlay*>(phone->tree.root()->add_child(std::move(made)));
            phone->handle = Handle<ModeOnlinePlay>(phone->play);
            if (before_join) before_join(*phone);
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
    // The messages of `type` phone `i` sent the server.
    std::vector<Record> said(int i, const std::string& type) {
        std::vector<Record> out;
        for (const Record& m : relay.heard["p" + std::to_string(i)])
            if (m.value("type", "") == type) out.push_back(m);
        return out;
    }
};

// The results' next button among the game's nodes (the Coliseum's or the Fugitif screen's).
inline Button* find_next(Node& node) {
    if (auto* b = dynamic_cast<Button*>(&node))
        if (b->name() == "ResultNext" || b->name() == "ResultsNext") return b;
    for (const auto& child : node.children())
        if (Button* found = find_next(*child)) return found;
    return nullptr;
}

// The first node of type T among `node` and its descendants.
template <typename T>
T* find_node(Node& node) {
    if (auto* found = dynamic_cast<T*>(&node)) return found;
    for (const auto& child : node.children())
        if (T* found = find_node<T>(*child)) return found;
    return nullptr;
}

inline Node* game_of(const ModeOnlinePlay& play) {
    return play.arena() ? static_cast<Node*>(play.arena()) : static_cast<Node*>(play.fugitif());
}

inline PausePanel* pause_panel(const ModeOnlinePlay& play) {
    Node* game = game_of(play);
    return game ? find_node<PausePanel>(*game) : nullptr;
}

inline Button* next_button(const ModeOnlinePlay& play) {
    Node* game = play.arena() ? static_cast<Node*>(play.arena()) : static_cast<Node*>(play.fugitif());
    return game ? find_next(*game) : nullptr;
}

}  // namespace velkstra::game::mode_online_rig
