// A two-phone Fugitif duel over a loopback pair of links, for tests: a wire that carries the
// messages when the test pumps it (and can lose the guest's), and each side's tree, match and
// duel session, with the player's screen when asked.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/session/duel_session.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/truck_autopilot_support.hpp"
#include "game/fugitif_view/fugitif_presentation.hpp"

namespace velkstra::game::duel_loop {

constexpr double STEP = SceneTree::PHYSICS_DELTA;

// Messages posted between named ends, delivered when the test pumps them.
struct Wire {
    struct Packet {
        std::string from, to;
        Record message;
    };
    std::deque<Packet> queue;
    std::map<std::string, class LoopLink*> ends;
    std::vector<std::string> disconnected;
    std::map<std::string, int> sent_types;
    // Every message sent, lost ones too, in order: (sender, message).
    std::vector<std::pair<std::string, Record>> sent;
    bool drop_guest = false;  // the guest's packets are lost
    bool drop_host = false;   // the host's packets are lost
    void pump();
};

class LoopLink : public DuelLink {
public:
    LoopLink(Wire& wire, std::string name) : wire(wire), name(std::move(name)) { wire.ends[this->name] = this; }
    void send_to(const std::string& peer, const Record& message, bool) override {
        ++wire.sent_types[records::get_text(message, "type")];
        wire.sent.emplace_back(name, message);
        if (wire.drop_guest && name != "host") return;
        if (wire.drop_host && name == "host") return;
        wire.queue.push_back({name, peer, message});
    }
    void disconnect_peer(const std::string& peer) override { wire.disconnected.push_back(peer); }
    Wire& wire;
    std::string name;
};

inline void Wire::pump() {
    while (!queue.empty()) {
        Packet p = queue.front();
        queue.pop_front();
        const auto it = ends.find(p.to);
        if (it != ends.end() && it->second->on_received) it->second->on_received(p.from, p.message);
    }
}

// A duel's round on `root` for its host or its guest, unrendered, its trucks on the autopilot
// (a session then takes the guest's truck on the host).
inline FugitifMatch* duel_match(Node& root, bool host, std::string session_id = "") {
    auto made = std::make_unique<FugitifMatch>();
    FugitifSetup setup;
    setup.duel = true;
    setup.authority = host;
    setup.local_slot = host ? 0 : 1;
    setup.session_id = std::move(session_id);
    made->configure(std::move(setup));
    autopilot_trucks(*made);
    return root.add(std::move(made));
}

struct Side {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    // With `presented`: the screen a player has, HUD and pause panel, built before the session as
    // the lab builds them.
    std::optional<UiHarness> ui;
    FugitifMatch* match = nullptr;
    FugitifPresentation* view = nullptr;
    DuelSession session;

    Side(Wire& wire, bool host, const std::string& name, bool presented = false) {
        match = duel_match(*root, host, host ? "00112233445566778899aabb" : "");
        if (presented) {
            ui.emplace(tree);
            auto shown = std::make_unique<FugitifPresentation>(*match);
            shown->uses_pilot_file = false;
            shown->player_drives = false;
            view = match->add(std::move(shown));
        }
        session.setup(*match, std::make_unique<LoopLink>(wire, name));
    }
    LoopLink& link() { return static_cast<LoopLink&>(*session.transport); }
    void step() {
        tree.iteration(STEP);
        session.step(STEP);
    }
};

struct Duel {
    explicit Duel(bool presented = false) : host(wire, true, "host", presented), guest(wire, false, "guest", presented) {}
    Wire wire;
    Side host;
    Side guest;
    void connect() {
        guest.link().on_connected("host");
        wire.pump();
        wire.pump();
    }
    void run(int steps) {
        for (int i = 0; i < steps; ++i) {
            host.step();
            guest.step();
            wire.pump();
        }
    }
};

}  // namespace velkstra::game::duel_loop
