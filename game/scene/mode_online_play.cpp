#include "game/scene/mode_online_play.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/core/translation.hpp"
#include "game/account/access_gate.hpp"
#include "game/account/account_service.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum_view/arena_dress.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/menu/online_waiting_panel.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/online/matchmaking_queue.hpp"
#include "game/online/mode_client.hpp"
#include "game/online/mode_result_data.hpp"
#include "game/online/modes.hpp"
#include "game/online/online_round_setup.hpp"
#include "game/online/online_search.hpp"
#include "game/online/pose_buffer.hpp"
#include "game/online/realtime_match_link.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/experience.hpp"
#include "game/room/protocol.hpp"
#include "game/session/coliseum_mirror.hpp"
#include "game/session/fugitif_mirror.hpp"
#include "game/session/mode_round_views.hpp"
#include "game/social/online_friends.hpp"
#include "game/world_view/surface_effects.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra::game {

namespace {

// The game server's realtime relay as the match link: a child node of the session, so that it
// lives as long as the session does and leaves the tree with it.
class RelayModeLink : public ModeMatchLink {
public:
    RelayModeLink(ModeOnlinePlay& owner, AccountService* account) : account_(account) {
        RealtimeMatchLink* node = owner.emplace_child<RealtimeMatchLink>();
        node_ = Handle<RealtimeMatchLink>(node);
        node->account = account;
        // A rejoin near the session's expiry renews it through the account, not behind it.
        if (account) node->renew_session = RealtimeMatchLink::account_renewal(*node, *account);
        node->report_to(*this, node);
    }
    ~RelayModeLink() override {
        if (RealtimeMatchLink* node = node_.get()) {
            node->connected.disconnect_all(node);
            node->received.disconnect_all(node);
            node->peer_left.disconnect_all(node);
            node->failed.disconnect_all(node);
        }
    }
    std::string local_id() const override {
        const RealtimeMatchLink* node = node_.get();
        return node ? node->local_id : std::string();
    }
    void send_to(const std::string& id, const Record& packet, bool reliable) override {
        if (RealtimeMatchLink* node = node_.get()) node->send_to(id, packet, reliable);
    }
    void flush_realtime() override {
        if (RealtimeMatchLink* node = node_.get()) node->flush_realtime();
    }
    void join(const Record& assignment) override {
        RealtimeMatchLink* node = node_.get();
        if (!node || !account_ || !account_->session) {
            report_failed(std::string(RealtimeMatchLink::INTERRUPTED));
            return;
        }
        node->join_assigned(assignment, *account_->session);
    }
    void reconnect() override {
        if (RealtimeMatchLink* node = node_.get()) node->reconnect();
    }
    void close() override {
        if (RealtimeMatchLink* node = node_.get()) node->close();
    }

private:
    Handle<RealtimeMatchLink> node_;
    AccountService* account_;
};

bool english() { return translation::locale().rfind("en", 0) == 0; }

// The friends groups service, where the program made one.
OnlineFriends* friends_of(const Node& node) {
    SceneTree* t = node.tree();
    return t ? t->root()->find_child_as<OnlineFriends>(OnlineFriends::NODE_NAME, false) : nullptr;
}

// A results button among the game's nodes, by the names the modes' results give it.
Button* find_button(Node& node, const char* coliseum, const char* fugitif) {
    if (auto* b = dynamic_cast<Button*>(&node); b && (b->name() == coliseum || b->name() == fugitif)) return b;
    for (const auto& child : node.children())
        if (Button* found = find_button(*child, coliseum, fugitif)) return found;
    return nullptr;
}

}  // namespace

ModeOnlinePlay::LinkFactory& ModeOnlinePlay::link_factory() {
    static LinkFactory installed;
    return installed;
}

ModeOnlinePlay::PilotSync& ModeOnlinePlay::pilot_sync() {
    static PilotSync installed;
    return installed;
}

ModeOnlinePlay::ModeOnlinePlay() : Node(NAME) {
    set_process(true);
    set_physics_process(true);
}

ModeOnlinePlay::~ModeOnlinePlay() {
    if (gate_ && gate_token_ >= 0) gate_->unwatch(gate_token_);
    // The client lets go of the link's intake before the link goes.
    if (client_) client_->attach(nullptr);
    mirror_.reset();
    client_.reset();
    link_.reset();
}

ArenaMatch* ModeOnlinePlay::arena() const { return dynamic_cast<ArenaMatch*>(game_.get()); }
FugitifMatch* ModeOnlinePlay::fugitif() const { return dynamic_cast<FugitifMatch*>(game_.get()); }

double ModeOnlinePlay::now() const { return clock ? clock() : clock::monotonic_seconds(); }

void ModeOnlinePlay::join(const Record& assignment) {
    if (client_) return;
    game_mode = modes::canonical(game_mode);
    if (search) {
        if (MatchmakingQueue* queue = search->queue()) {
            if (build.empty()) build = queue->negotiated_build;
            if (pilot_id.empty()) pilot_id = queue->pilot_id;
        }
    }
    if (build.empty()) build = std::string(modes::BUILD);
    if (!weekly_request.empty()) group_reservation = Record::object();
    else if (group_reservation.empty() && search) group_reservation = search->group_reservation();
    if (OnlineFriends* friends = friends_of(*this)) {
        if (friend_group_active())
            friends->race_release = [self = Handle<ModeOnlinePlay>(this)] {
                if (ModeOnlinePlay* play = self.get()) play->release_group_race();
            };
        friends->changed.connect(this, [this] { set_result_buttons(); });
    }
    // The waiting panel lists the match's seats once a begin gave them.
    if (search)
        search->match_members = [self = Handle<ModeOnlinePlay>(this)] {
            const ModeOnlinePlay* play = self.get();
            return play && play->client() ? play->client()->members : Record::array();
        };
    link_ = link_factory() ? link_factory()(*this) : std::make_unique<RelayModeLink>(*this, account);
    client_ = std::make_unique<ModeClient>(*link_, game_mode, build);
    client_->build_game = [this] { build_game(); };
    client_->clear_game = [this] { clear_game(); };
    client_->on_result = [this](const Record& m) { finish(m); };
    client_->on_result_copy = [this](const Record& m) { take_receipt(m); };
    client_->on_leave = [this](const std::string& reason) { teardown(reason); };
    client_->reconnect = [this] {
        if (link_) link_->reconnect();
    };
    link_->on_joined = [this] {
        if (search) {
            ProgressModel& plan = search->preparation();
            plan.complete(plan.generation, "service");
            plan.complete(plan.generation, "connection");
        }
        if (client_) client_->connected();
    };
    link_->on_failed = [this](const std::string& reason) {
        // The link closed its connection itself; the client opens its reconnect window.
        if (group_launch_failed(reason)) return;
        if (client_) client_->failed(reason);
    };
    // Every change of the age gate closes the phone's link without a word.
    gate_ = access_gate_handle();
    gate_token_ = gate_->watch([self = Handle<ModeOnlinePlay>(this)] {
        if (ModeOnlinePlay* play = self.get()) play->gate_changed();
    });
    link_->join(assignment);
}

void ModeOnlinePlay::gate_changed() {
    // Before the first game no begin can come through the closed link: the session goes back to
    // the online page, as silently. A group's session is the group service's, which the same
    // change ends; a match under way follows its reconnection rules.
    if (games_built > 0 || leaving_ || friend_group_active()) return;
    log::info("online match: the age gate changed before the match began");
    leave();
}

void ModeOnlinePlay::set_scene_aside() {
    SceneTree* t = tree();
    Node* scene = main_scene.get();
    if (!t || !scene || held_scene_ || scene->parent() != t->root()) return;
    held_scene_ = t->root()->remove_child(scene);
}

void ModeOnlinePlay::bring_scene_back() {
    SceneTree* t = tree();
    if (!t || !held_scene_) return;
    t->root()->add_child(std::move(held_scene_));
}

void ModeOnlinePlay::build_game() {
    SceneTree* t = tree();
    if (!t || !client_ || !client_->active || game_.get()) return;
    ModeClient& c = *client_;
    const Record& options = c.options;
    const int own = std::max(0, c.slot);
    Node* made_game = nullptr;
    if (game_mode == modes::COLISEUM) {
        auto made = std::make_unique<ArenaMatch>("OnlineArena");
        ArenaSetup setup = online_round_setup::coliseum(options, c.mapping);
        setup.authoritative = false;
        setup.locale = english() ? "en" : "fr";
        Record roster = Record::array();
        for (int seat : c.mapping) roster.push_back(protocol::clean_profile(c.members[static_cast<std::size_t>(seat)]));
        setup.online_roster = roster;
        made->set_up(std::move(setup));
        const int model = static_cast<int>(records::get_int(c.members[static_cast<std::size_t>(own)], "vehicle", 0));
        auto* a = static_cast<ArenaMatch*>(t->root()->add_child(std::move(made)));
        if (!a->start_match(c.race_count, model)) {
            a->queue_free();
            leave(english() ? "The match could not be prepared." : "La partie n’a pas pu être préparée.");
            return;
        }
        // A client's arena has no menu of its own: it only mirrors the server's round.
        a->set_menu_open(false);
        coliseum.reset();
        coliseum.mapping = c.mapping;
        coliseum.race_count = c.race_count;
        coliseum.global_link = link_ && link_->global();
        // The round's effects run unless the pilot's pause or the results hold them.
        coliseum.effects = [this]() -> SurfaceEffects* {
            ArenaMatch* shown = arena();
            const ArenaDress* dress = shown ? ArenaDress::of(*shown) : nullptr;
            return dress && client_ && !client_->personal_pause && !client_->holds_result() ? dress->effects() : nullptr;
        };
        auto mirror = std::make_unique<ColiseumMirror>(*link_, c.round(), *a, c.mapping, nullptr);
        mirror->form = &coliseum;
        mirror->clock = [this] { return now(); };
        mirror->close = [this](const Record& result) { close_arena(result); };
        mirror_ = std::move(mirror);
        made_game = a;
    } else {
        auto made = std::make_unique<FugitifMatch>("OnlineFugitif");
        FugitifSetup setup = online_round_setup::fugitif(options, c.members, c.session_id, c.round_epoch);
        setup.authority = false;
        if (draws) setup.course_looks = std::make_shared<DrawnWorld>();
        setup.local_slot = own;
        made->configure(std::move(setup));
        auto* f = static_cast<FugitifMatch*>(t->root()->add_child(std::move(made)));
        if (f->rigs().size() < 2) {
            f->queue_free();
            leave(english() ? "The match could not be prepared." : "La partie n’a pas pu être préparée.");
            return;
        }
        auto mirror = std::make_unique<FugitifMirror>(*link_, c.round(), *f, nullptr);
        // Over the game server's link the snapshots carry its physics tick: the bodies follow
        // them through a pose buffer.
        if (link_->global()) mirror->timed_poses = std::make_unique<BufferedPoses>();
        mirror->clock = [this] { return now(); };
        mirror->own_pause = [this] { return client_ && client_->personal_pause; };
        mirror_ = std::move(mirror);
        made_game = f;
    }
    c.attach(mirror_.get());
    game_ = Handle<Node>(made_game);
    ++games_built;
    if (search) search->match_begun = true;
    if (draws) {
        if (auto* core = dynamic_cast<MatchCore*>(made_game)) {
            ModeRoundHooks hooks;
            hooks.request_pause = [this](bool value) { request_pause(value); };
            hooks.leave = [this] { leave(); };
            hooks.next_round = [this] { request_next(); };
            hooks.asks_next = true;
            const int rounds = static_cast<int>(std::max<std::int64_t>(1, records::get_int(options, "rounds", 1)));
            // A weekly attempt is one round, whose next goes back to the challenge.
            hooks.has_next = weekly_request.empty() && has_next_round();
            const OnlineFriends* friends = friends_of(*this);
            grouped_ = friends && friends->has_group();
            if (!weekly_request.empty() || grouped_ || records::get_int(options, "public_version", 0) == 1)
                hooks.replay_online = [this] { after_last_round(); };
            hooks.round_id = c.session_id + ":" + std::to_string(c.round_epoch);
            hooks.round = c.round_epoch;
            hooks.rounds = rounds;
            hooks.local_seat = own;
            hooks.pilot = profile_id;
            views_ = mode_round_views::attach(game_mode, *core, hooks);
            // The pads' controls, their boosts, shields and defences riding in their counts.
            if (views_ && mirror_) mirror_->set_local(views_->local_input());
        }
    }
    if (search) search->preparation().complete(search->preparation().generation, "loading");
    if (panel) panel->show_panel(false);
    // The main scene steps aside at the frame's end: this frame may still call it.
    t->call_deferred(this, [this] { set_scene_aside(); });
}

void ModeOnlinePlay::clear_game() {
    ++generation_;
    views_.reset();
    if (client_) client_->attach(nullptr);
    mirror_.reset();
    coliseum.reset();
    if (Node* g = game_.get()) g->queue_free();
    game_ = Handle<Node>();
    results_shown = false;
    asked_next_ = false;
    next_button_ = Handle<Button>();
    menu_button_ = Handle<Button>();
    sync_complete = false;
    reward = Record::object();
    syncs_.reset();
}

void ModeOnlinePlay::request_pause(bool value) {
    if (!client_ || !client_->active) return;
    // While reconnecting the pause stays on; the reconnect restores the driver's own choice.
    if (client_->recovering && !value) return;
    client_->personal_pause = value;
    show_pause(value);
}

void ModeOnlinePlay::show_pause(bool value) {
    if (ArenaMatch* a = arena()) a->set_paused(value);
    if (FugitifMatch* f = fugitif()) {
        if (auto* duel = dynamic_cast<FugitifMirror*>(mirror_.get())) duel->pause(value);
        else f->show_mirrored_pause(value);
        f->set_menu_open(value);
    }
    if (views_) views_->show_pause(value);
}

void ModeOnlinePlay::request_next() {
    if (!client_ || !results_shown) return;
    client_->request_next();
}

bool ModeOnlinePlay::has_next_round() const {
    if (!client_) return false;
    return online_round_setup::has_next_round(client_->options, client_->round_epoch);
}

bool ModeOnlinePlay::friend_group_active() const {
    const OnlineFriends* friends = friends_of(*this);
    return friends && friends->runs_group(records::get_text(group_reservation, "party"));
}

void ModeOnlinePlay::release_group_race() {
    preserve_friend_group = true;
    leave();
}

bool ModeOnlinePlay::group_launch_failed(const std::string& reason) {
    // Before the match the failure is the group's launch's: the group takes the session back
    // (its race hook) and shows why.
    if (games_built > 0 || leaving_ || !friend_group_active()) return false;
    friends_of(*this)->recover_group_launch(reason);
    return true;
}

void ModeOnlinePlay::after_last_round() {
    if (!results_shown || leaving_) return;
    if (!weekly_request.empty()) {
        leave();
        return;
    }
    const OnlineFriends* friends = friends_of(*this);
    if (friends && friends->has_group()) return_to_group();
    else replay_public();
}

void ModeOnlinePlay::return_to_group() {
    if (!results_shown || leaving_) return;
    if (friend_group_active()) {
        friends_of(*this)->replay();
        return;
    }
    friends_after_leave_ = true;
    leave();
}

Button* ModeOnlinePlay::result_button(Handle<Button>& held, const char* coliseum, const char* fugitif) {
    Button* button = held.get();
    if (button && button->is_inside_tree() && !button->is_queued_for_deletion()) return button;
    Node* game = game_.get();
    button = game ? find_button(*game, coliseum, fugitif) : nullptr;
    held = Handle<Button>(button);
    return button;
}

void ModeOnlinePlay::set_result_buttons() {
    if (!results_shown || !game_.get() || leaving_) return;
    const auto put = [](Button* button, const std::string& text) {
        if (button && button->text() != text) button->set_text(text);
    };
    Button* next = result_button(next_button_, "ResultNext", "ResultsNext");
    Button* menu = result_button(menu_button_, "ResultMenu", "ResultsMenu");
    if (!weekly_request.empty()) {
        if (next) {
            next->set_visible(true);
            next->set_disabled(false);
            put(next, weekly_result_status::back_caption(english()));
        }
        return;
    }
    const OnlineFriends* friends = friends_of(*this);
    if (!friends) return;
    if (!friend_group_active()) {
        // Out of the group's launch, a finished match's next still leads back to the group.
        if (next && next->is_visible() && friends->has_group() && !has_next_round()) {
            put(next, english() ? "PLAY TOGETHER AGAIN" : "REJOUER ENSEMBLE");
            next->set_disabled(false);
        }
        return;
    }
    const group_results::Buttons shown = group_results::buttons(!has_next_round(), friends->results_group(), english());
    if (next) {
        next->set_visible(true);
        put(next, shown.next);
        // Once asked, the next round's button stays disabled until its begin.
        if (!asked_next_) next->set_disabled(shown.next_disabled);
    }
    put(menu, shown.menu);
}

void ModeOnlinePlay::attach_weekly(const Record& weekly) {
    if (weekly_request.empty() || !client_) return;
    Button* next = result_button(next_button_, "ResultNext", "ResultsNext");
    WeeklyService* service = garage ? garage->weekly_service : nullptr;
    weekly_result_status::attach(next, service, weekly.is_object() ? weekly : Record::object(), pilot_id,
                                 client_->session_id + ":1");
}

void ModeOnlinePlay::replay_public() {
    if (!client_ || !results_shown || leaving_) return;
    if (has_next_round()) return;
    replay_after_leave_ = true;
    leave();
}

Record ModeOnlinePlay::pending_reward() const {
    const achievements::LedgerRead read = achievements::read(profile_id);
    const Record ledger = read.readable && read.ledger.is_object() ? read.ledger : Record::object();
    return Record{{"persisted", false},
                  {"gain", 0},
                  {"detail", Record::object()},
                  {"after", experience::progress_of(ledger).to_record()}};
}

Record ModeOnlinePlay::coliseum_round_records(const Record& result) {
    Record out = Record::array();
    const std::vector<mode_result_data::Round> rounds = mode_result_data::collect(result, client_->round_epoch, client_->result_rounds);
    for (const mode_result_data::Round& r : rounds) {
        if (r.number >= client_->round_epoch) continue;
        out.push_back(mode_result_data::coliseum_round(r.packet, r.number, client_->mapping));
    }
    return out;
}

void ModeOnlinePlay::finish(const Record& result) {
    if (results_shown || !client_) return;
    ModeClient& c = *client_;
    if (c.personal_pause) request_pause(false);
    // The mirror places the final state and ends the round (the arena through close_arena).
    if (mirror_) mirror_->receive(MatchTransport::SERVER, result);
    if (fugitif()) (void)mode_result_data::collect(result, c.round_epoch, c.result_rounds);
    results_shown = true;
    reward = pending_reward();
    show_results();
    attach_weekly(records::get_record(result, "weekly"));
    // Session time, as the client's other timers.
    if (friend_group_active() && has_next_round()) group_next_.arm(c.round_epoch, c.clock);
}

void ModeOnlinePlay::close_arena(const Record& result) {
    ArenaMatch* a = arena();
    if (!a || !client_) return;
    const ModeClient& c = *client_;
    const int rounds = static_cast<int>(std::max<std::int64_t>(1, records::get_int(c.options, "rounds", 1)));
    // The earlier rounds of the match, so that the standings count the whole series.
    std::vector<Record> earlier;
    for (const Record& round : coliseum_round_records(result)) earlier.push_back(round);
    a->close_from_host(mode_result_data::coliseum_combat(result, c.mapping), rounds, c.round_epoch, std::move(earlier));
}

void ModeOnlinePlay::show_results() {
    if (!views_) return;
    views_->show_results(reward, "");
    set_result_buttons();
}

void ModeOnlinePlay::take_receipt(const Record& result) {
    if (!client_ || !results_shown || !result.contains("xp")) return;
    ModeClient& c = *client_;
    const std::optional<XpReceipt> receipt = XpReceipt::clean(result["xp"], pilot_id, c.session_id, c.round_epoch);
    if (!receipt) {
        log::warning("online match: an XP receipt that is not this pilot's round was ignored");
        return;
    }
    if (!syncs_.begin(receipt->receipt)) return;
    const std::int64_t generation = generation_;
    Handle<ModeOnlinePlay> self(this);
    auto done = [self, generation, receipt = *receipt](Record reply) {
        ModeOnlinePlay* play = self.get();
        // The sync may outlive the round or the session: its answer then changes nothing.
        if (!play || !play->tree() || play->generation_ != generation) return;
        const bool ok = records::get_bool(reply, "ok");
        if (ok) log::info("online match: the pilot holds the round's XP");
        else log::warning("online match: the pilot's sync after the round failed (" + records::get_text(reply, "reason") + ")");
        play->syncs_.finish(receipt.receipt, ok);
        play->sync_complete = ok;
        Record after = records::get_record(play->reward, "after");
        std::string note;
        if (ok) {
            const achievements::LedgerRead read = achievements::read(play->profile_id);
            const Record ledger = read.readable && read.ledger.is_object() ? read.ledger : Record::object();
            after = experience::progress_of(ledger).to_record();
        } else {
            note = records::get_text(reply, "message");
            if (note.empty())
                note = english() ? "Result saved on the server. Sync your pilot next time you connect." : RECEIPT_PENDING;
        }
        Record shown = receipt.report(after);
        shown["persisted"] = ok;
        play->reward = shown;
        if (play->views_) play->views_->update_reward(shown, note);
        // A results screen rebuilt by the new reward gets its buttons again.
        play->set_result_buttons();
        if (ok) play->attach_weekly(receipt.weekly.value_or(Record::object()));
    };
    AccountService* via = sync_account();
    if (pilot_sync()) pilot_sync()(via, profile_id, done);
    else if (via) via->sync_pilot(profile_id, done);
    else done(Record{{"ok", false}});
}

AccountService* ModeOnlinePlay::sync_account() {
    if (!account) return nullptr;
    if (account->tree()) return account;
    // The menu's account is out of the tree with the main scene while the game stands: a child
    // of this node, which stays in the tree, joins the same shared session and syncs meanwhile.
    if (AccountService* own = own_account_.get()) return own;
    auto* own = static_cast<AccountService*>(add_child(std::make_unique<AccountService>()));
    own->set_name("MatchAccount");
    own_account_ = Handle<AccountService>(own);
    return own;
}

void ModeOnlinePlay::leave(const std::string& reason) {
    if (client_ && client_->active) {
        client_->leave(reason);  // calls back into teardown
        return;
    }
    teardown(reason);
}

void ModeOnlinePlay::teardown(const std::string& reason) {
    if (leaving_) return;
    // The leave rules of a group's match, read while the round is still here.
    bool edit_group = false;
    OnlineFriends* friends = friends_of(*this);
    if (friends && !preserve_friend_group && friend_group_active()) {
        const bool held = client_ && client_->holds_result() && results_shown;
        if (group_results::keeps_group(reason, held, !has_next_round(), friends->is_leader())) {
            edit_group = true;
        } else {
            friends->race_release = nullptr;
            friends->leave_group();
        }
    }
    // The group's hook must not outlive the session.
    if (friends && !preserve_friend_group && !records::get_text(group_reservation, "party").empty()) friends->race_release = nullptr;
    group_next_.cancel();
    leaving_ = true;
    if (link_) link_->close();
    if (reason.empty()) log::info("online match: left");
    else log::info("online match: left: " + reason);
    if (on_left) on_left(reason);
    SceneTree* t = tree();
    auto finish_leave = [this, reason, edit_group] {
        clear_game();
        bring_scene_back();
        if (panel) panel->show_panel(false);
        if (search) search->match_members = nullptr;
        if (search && search->active()) search->leave();
        if (garage && !weekly_request.empty()) {
            // A weekly attempt goes back to its challenge, which says why it ended.
            garage->open(active_profile ? active_profile() : garage->profile(), false);
            weekly_result_status::return_to_challenge(*garage, reason);
        } else if (garage) {
            if (garage->online_page) garage->online_page->profile_id.clear();
            garage->open(active_profile ? active_profile() : garage->profile(), false);
            garage->navigate("online");
            if (garage->online_page && !reason.empty()) {
                garage->online_page->failure = reason;
                garage->online_page->refresh();
            }
            // The leader stays in the group and changes its next game on the page.
            if (garage->online_page && edit_group) garage->online_page->edit_group_settings();
            OnlineFriends* group = friends_of(*this);
            if (friends_after_leave_ && group && group->has_group()) {
                // The group's next launch finds the player ready on its view.
                if (garage->online_page) garage->online_page->open_friends();
                group->command("ready", Record{{"ready", true}});
            }
        }
        if (replay_after_leave_) {
            const std::string action = "online:" + game_mode;
            if (open_multiplayer) open_multiplayer(action);
            else if (garage) garage->multiplayer_requested.emit(action);
        }
        queue_free();
    };
    if (t) t->call_deferred(this, finish_leave);
    else finish_leave();
}

void ModeOnlinePlay::process(double delta) {
    if (!client_) return;
    client_->frame(delta);
    if (!client_->active) return;
    if (group_next_.due(client_->clock, client_->round_epoch, client_->holds_result() && results_shown, friend_group_active())) {
        asked_next_ = true;
        if (Button* next = result_button(next_button_, "ResultNext", "ResultsNext")) next->set_disabled(true);
        client_->request_next();
    }
    // The results' own display may come later (after the round's end announcement) and give
    // the buttons their ordinary captions: the group's and the challenge's are kept meanwhile.
    if (results_shown && (!weekly_request.empty() || !group_reservation.empty() || grouped_)) set_result_buttons();
    // A lost connection pauses the driver's view until the rejoin, which gives its own pause back.
    if (client_->recovering != shown_recovering_) {
        shown_recovering_ = client_->recovering;
        show_pause(client_->personal_pause);
    }
    // Until the rejoin the pause panel is locked and counts the reconnect window down.
    if (client_->recovering && views_) views_->show_locked_pause(client_->reconnect_text(english()));
    if (client_->racing) {
        if (search) search->preparation().complete(search->preparation().generation, "start");
    }
    if (mirror_ && mirror_->accepted_snapshots > 0) mirror_->follow(delta);
}

void ModeOnlinePlay::physics_process(double delta) {
    if (!client_ || !client_->active || !client_->has_game || !mirror_) return;
    mirror_->step(delta);
}

}  // namespace velkstra::game
