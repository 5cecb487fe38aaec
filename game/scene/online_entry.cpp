#include "game/scene/online_entry.hpp"

#include "engine/core/log.hpp"
#include "engine/core/node_cast.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/translation.hpp"
#include "game/launch/public_match.hpp"
#include "game/menu/coliseum_launcher.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/menu/online_waiting_panel.hpp"
#include "game/menu/update_gate.hpp"
#include "game/online/modes.hpp"
#include "game/network/king_online_client.hpp"
#include "game/account/account_service.hpp"
#include "game/online/matchmaking_queue.hpp"
#include "game/online/realtime_match_link.hpp"
#include "game/online/online_search.hpp"
#include "game/online/waiting_session.hpp"
#include "game/social/online_friends.hpp"
#include "game/online/mode_client.hpp"
#include "game/scene/mode_online_play.hpp"
#include "game/progression/profiles.hpp"
#include "engine/core/scene_tree.hpp"

namespace velkstra::game {

namespace {

// The client session's link over the game server's realtime relay, for the search's account.
class RelayClientLink : public ClientMatchLink {
public:
    RelayClientLink(RealtimeMatchLink& node, AccountService* account) : node_(node), account_(account) {
        node_.connected.connect(&node_, [this](std::string, std::string, std::string) { joined.emit(); });
        node_.received.connect(&node_, [this](std::string sender, Record message) { received.emit(sender, message); });
        node_.failed.connect(&node_, [this](std::string reason) { failed.emit(reason); });
    }
    ~RelayClientLink() override {
        node_.connected.disconnect_all(&node_);
        node_.received.disconnect_all(&node_);
        node_.failed.disconnect_all(&node_);
    }
    void join(const Record& assignment) override {
        if (!account_ || !account_->session) {
            failed.emit(std::string(RealtimeMatchLink::INTERRUPTED));
            return;
        }
        node_.account = account_;
        // A rejoin near the session's expiry renews it through the account, not behind it.
        node_.renew_session = RealtimeMatchLink::account_renewal(node_, *account_);
        node_.join_assigned(assignment, *account_->session);
    }
    void reconnect() override { node_.reconnect(); }
    void send(const Record& message, bool reliable) override {
        node_.send_to(std::string(RealtimeMatchLink::SERVER), message, reliable);
    }
    void close() override { node_.close_connection(); }
    TrafficMetrics* traffic() override { return node_.traffic.get(); }

private:
    RealtimeMatchLink& node_;
    AccountService* account_;
};

// The King online session of the searches made here: its link, made when a match is assigned
// (the realtime relay unless a test installed its own), and its timers, run every frame.
class KingOnlineSession : public Node {
public:
    KingOnlineSession() : Node("KingOnlineSession") {
        set_process(true);
        client.on_left = [this](const std::string& reason) {
            // The player's own leave ends the search too; a reason stays on the panel, unless the
            // search was a group's launch whose match had not begun: the group takes it back and
            // brings the player to it, and the scene has no round to end.
            if (search && search->active() && search->match_ended(reason)) return;
            if (left) left(reason);
        };
    }
    ~KingOnlineSession() override { client.link = nullptr; }
    KingOnlineClient client;
    std::unique_ptr<ClientMatchLink> link;
    RealtimeMatchLink* relay = nullptr;
    // The search whose assigned match the client joined last (it lives as long as the scene).
    OnlineSearch* search = nullptr;
    // The scene that plays the match's rounds, told once the search has ended with the session.
    std::function<void(const std::string&)> left;

    void join(OnlineSearch& search, const Record& assignment) {
        // An earlier session ends without ending the search that is joining now.
        this->search = nullptr;
        client.leave();
        client.link = nullptr;
        link.reset();
        if (client_link_factory()) {
            link = client_link_factory()();
        } else {
            if (!relay) relay = emplace_child<RealtimeMatchLink>();
            link = std::make_unique<RelayClientLink>(*relay, search.account);
        }
        client.link = link.get();
        client.preparation = &search.preparation();
        client.preparation_token = search.preparation().generation;
        if (MatchmakingQueue* queue = search.queue()) {
            client.build = queue->negotiated_build;
            client.pilot_id = queue->pilot_id;
        }
        this->search = &search;
        client.join(assignment);
    }

protected:
    void process(double) override {
        client.update();
        if (relay && client.active) relay->flush_realtime();
    }
};

OnlineFriends* friends_of(Node& scene) {
    SceneTree* t = scene.tree();
    return t ? t->root()->find_child_as<OnlineFriends>(OnlineFriends::NODE_NAME, false) : nullptr;
}

KingOnlineSession& king_session(Node& scene) {
    auto* session = dynamic_cast<KingOnlineSession*>(scene.find_child("KingOnlineSession", false));
    return session ? *session : *scene.emplace_child<KingOnlineSession>();
}

}  // namespace

KingOnlineClient& king_online_client(Node& scene) { return king_session(scene).client; }

void on_king_online_left(Node& scene, std::function<void(const std::string&)> left) { king_session(scene).left = std::move(left); }

OnlineEntry online_entry(Node& scene) {
    OnlineEntry entry;
    entry.search = dynamic_cast<OnlineSearch*>(scene.find_child("OnlineSearch", false));
    entry.panel = dynamic_cast<OnlineWaitingPanel*>(scene.find_child("OnlineWaitingPanel", false));
    return entry;
}

namespace {

// The children of one node that can hold an online session, found again only when that node's
// subtree changes shape: several services ask every frame, and a cast of each child is not free.
struct SessionHolders {
    ObjectId parent;
    std::uint64_t version = ~std::uint64_t{0};
    std::vector<ObjectId> found;
};

bool session_running_below(const Node& parent, SessionHolders& holders) {
    if (holders.parent != parent.instance_id() || holders.version != parent.structure_version()) {
        holders.found.clear();
        for (const auto& child : parent.children())
            if (node_cast<WaitingSession>(child.get()) || node_cast<KingOnlineSession>(child.get()) ||
                node_cast<ModeOnlinePlay>(child.get()))
                holders.found.push_back(child->instance_id());
        holders.parent = parent.instance_id();
        holders.version = parent.structure_version();
    }
    for (const ObjectId id : holders.found) {
        Object* child = Object::from_id(id);
        if (const auto* session = object_detail::object_cast<WaitingSession>(child); session && session->active()) return true;
        if (const auto* king = object_detail::object_cast<KingOnlineSession>(child); king && king->client.active) return true;
        if (const auto* mode = object_detail::object_cast<ModeOnlinePlay>(child); mode && mode->client() && mode->client()->active)
            return true;
    }
    return false;
}

}  // namespace

bool online_session_running(const Node& scene) {
    thread_local SessionHolders in_scene, in_root;
    if (session_running_below(scene, in_scene)) return true;
    SceneTree* tree = scene.tree();
    Node* root = tree ? tree->root() : nullptr;
    return root && root != &scene && session_running_below(*root, in_root);
}

void attach_online_entry(Node& scene, GarageMenu& garage, std::function<bool()> motion,
                         std::function<Record()> active_profile,
                         std::function<void(const Record&)> play_local, bool draws) {
    Node* owner = &scene;
    GarageMenu* menu = &garage;
    // The page hands a group's launch over to a search only while none runs.
    if (garage.online_page) garage.online_page->session_running = [owner] { return online_session_running(*owner); };
    garage.multiplayer_requested.connect(owner, [owner, menu, motion, active_profile, play_local, draws](const std::string& action) {
        constexpr std::string_view PREFIX = "online:";
        if (action.rfind(PREFIX, 0) != 0) return;
        const std::string mode = modes::canonical(action.substr(PREFIX.size()));
        if (!modes::can_search(mode) || update_gate::gate(*menu)) return;
        OnlineEntry entry = online_entry(*owner);
        if (!entry.search) {
            entry.search = owner->emplace_child<OnlineSearch>();
            entry.search->profile_source = [menu] { return menu->profile(); };
            entry.search->options_source = [menu] {
                return menu->online_page ? menu->online_page->match_options() : Record::object();
            };
            // One account session for the menu and its searches.
            entry.search->account = menu->store_account;
            // A group's search that fails before its match goes back to the group, which says why.
            entry.search->group_failed = [owner](const std::string& reason) {
                if (OnlineFriends* friends = friends_of(*owner)) friends->recover_group_launch(reason);
            };
            entry.search->group_id = [owner] {
                const OnlineFriends* friends = friends_of(*owner);
                return friends && friends->simple_group() ? records::get_text(friends->party, "id") : std::string();
            };
        }
        if (entry.search->active()) {
            if (entry.panel) entry.panel->show_panel(true);
            return;
        }
        if (!entry.panel) {
            auto panel = std::make_unique<OnlineWaitingPanel>();
            panel->session = entry.search;
            panel->garage = menu;
            panel->motion = motion;
            panel->active_profile = active_profile;
            entry.panel = static_cast<OnlineWaitingPanel*>(owner->add_child(std::move(panel)));
        }
        entry.search->mode = mode;
        // In a friends group that launches from the server, the search is the group's: its
        // launch of this mode.
        entry.search->group_source = [owner, mode] {
            SceneTree* t = owner->tree();
            const auto* friends = t ? t->root()->find_child_as<OnlineFriends>(OnlineFriends::NODE_NAME, false) : nullptr;
            if (!friends || !friends->simple_group()) return Record::object();
            Record launch = friends->launch();
            return modes::canonical(records::get_text(launch, "mode", "king")) == mode ? launch : Record::object();
        };
        // A King search joins its assigned match through the client session.
        if (mode == "king") {
            KingOnlineSession* session = &king_session(*owner);
            OnlineSearch* search = entry.search;
            search->join_match = [session, search](const Record& assignment) { session->join(*search, assignment); };
            // A King search that fails stays on the panel, which offers to search again.
            search->failure_shown = nullptr;
        } else {
            // A Coliseum or Fugitif search that fails goes back to the online page, whose note
            // says why (as the match's session does when it leaves with a reason).
            entry.search->failure_shown = [menu, panel = entry.panel](const std::string& reason) {
                panel->return_to_garage("online");
                if (menu->online_page && !reason.empty()) {
                    menu->online_page->failure = reason;
                    menu->online_page->refresh();
                }
            };
            // A Coliseum or Fugitif search plays its match through a session of its own, made
            // under the tree's root for each assignment (the main scene steps aside meanwhile).
            OnlineSearch* search = entry.search;
            OnlineWaitingPanel* panel = entry.panel;
            search->join_match = [owner, menu, panel, search, mode, active_profile, draws](const Record& assignment) {
                SceneTree* tree = owner->tree();
                if (!tree) return;
                auto made = std::make_unique<ModeOnlinePlay>();
                made->game_mode = mode;
                made->main_scene = Handle<Node>(owner);
                made->draws = draws;
                made->garage = menu;
                made->panel = panel;
                made->search = search;
                made->account = search->account;
                made->active_profile = active_profile;
                made->profile_id = profiles::active();
                auto* play = static_cast<ModeOnlinePlay*>(tree->root()->add_child(std::move(made)));
                play->join(assignment);
            };
        }
        // A public search's local fallback: King's is the scene's to play; Coliseum's is the
        // 10-car local series, started from the garage. Fugitif has no public format.
        if (mode == "king" && play_local) {
            OnlineWaitingPanel* panel = entry.panel;
            entry.search->play_local = [panel, play_local](const Record& reply) {
                panel->show_panel(false);
                play_local(reply);
            };
        } else if (mode == "coliseum") {
            OnlineWaitingPanel* panel = entry.panel;
            entry.search->play_local = [menu, panel](const Record& reply) {
                panel->show_panel(false);
                const GarageLaunchSource source(*menu);
                const bool english = translation::locale().rfind("en", 0) == 0;
                const public_match::LocalLaunch launched = public_match::launch_local_coliseum(source, reply, english);
                if (ok(launched.error)) return;
                log::warning("public match: the local Coliseum fallback did not start");
                // A failed scene switch says why on the online page; a refused reply starts nothing.
                if (!launched.message.empty() && menu->online_page) {
                    menu->online_page->failure = launched.message;
                    menu->online_page->refresh();
                }
            };
        } else {
            entry.search->play_local = nullptr;
        }
        entry.panel->present_from(*menu);
        entry.search->search();
        // A group's search is the group service's to end (the leader cancelled it, the player
        // left the group, a new launch came): the player goes back to the online page. A King
        // match joined but not begun yet ends with it; once a round begins, or a Coliseum or
        // Fugitif match is joined, the match's session takes the hook over.
        if (OnlineFriends* friends = friends_of(*owner); friends && entry.search->friend_group_active())
            friends->race_release = [scene = Handle<Node>(owner), search = Handle<OnlineSearch>(entry.search),
                                     panel = Handle<OnlineWaitingPanel>(entry.panel)] {
                if (Node* s = scene.get())
                    if (auto* king = dynamic_cast<KingOnlineSession*>(s->find_child("KingOnlineSession", false)); king && king->client.active)
                        king->client.leave();
                if (search) search->leave();
                if (panel) panel->return_to_garage();
            };
    });
}

}  // namespace velkstra::game
