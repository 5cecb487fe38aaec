/*
 * Turns the online client's callbacks into a playable King round and hands the scene back when the
 * session ends. The constructor installs the hooks; begin() starts each round through the mirror,
 * go() opens the controls, realtime() feeds snapshots that process() draws, and result() shows the
 * results screen. physics_process() sends the player's inputs the other way. Leaving goes through
 * the client and comes back as left(), which resets the round state and picks the page to return
 * to. The free function at the end wraps the presentation's hooks so that they answer from this
 * node during an online round and from their earlier owner otherwise.
 */
#include "game/scene/king_online_play.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/core/translation.hpp"
#include "game/account/account_service.hpp"
#include "game/account/online_config.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/menu/online_waiting_panel.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/network/king_online_client.hpp"
#include "game/network/room_results.hpp"
#include "game/network/king_replica.hpp"
#include "game/network/room_session.hpp"
#include "game/match/slot_input.hpp"
#include "game/online/modes.hpp"
#include "game/online/online_search.hpp"
#include "game/online/xp_receipt.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/presentation/match_flow.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/profiles.hpp"
#include "game/room/traffic_metrics.hpp"
#include "game/round/king_round.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/scene/online_entry.hpp"
#include "game/screens/round_results.hpp"
#include "game/social/online_friends.hpp"

namespace velkstra::game {

namespace {

// Searching backwards from position 0 can match only at the start, so this is a prefix test: "en"
// and "en_GB" pass, "fr" does not.
bool english() { return translation::locale().rfind("en", 0) == 0; }

std::string txt(const char* fr, const char* en) { return english() ? en : fr; }

// The friends groups service, where the program made one.
OnlineFriends* friends_of(const Node& node) {
    // A node outside the tree gets null, as does a program without the service, so callers test
    // the result or rely on group_active(), which is false in both cases.
    SceneTree* t = node.tree();
    return t ? t->root()->find_child_as<OnlineFriends>(OnlineFriends::NODE_NAME, false) : nullptr;
}

}  // namespace

// The client is found through the scene and kept by reference, and its hooks capture this node,
// which is why the destructor has to empty them. Without a presentation there is no input source,
// and physics_process() then works with neutral inputs.
KingOnlinePlay::KingOnlinePlay(Node& scene, KingRound& round, KingPresentation* presentation, GarageMenu& garage)
    : Node("KingOnlinePlay"),
      scene_(scene),
      round_(round),
      presentation_(presentation),
      garage_(garage),
      client_(king_online_client(scene)) {
    set_process(true);
    set_physics_process(true);
    if (presentation_) input_ = presentation_->make_input_source();
    mirror.replica().form = &KingReplica::packed_form();
    // Each drawn frame counts the newest snapshot's age, as a room guest's does.
    mirror.replica().snapshot_age = [this](double age_ms) {
        if (TrafficMetrics* traffic = client_.link ? client_.link->traffic() : nullptr) traffic->sample("snapshot_age_ms", age_ms);
    };
    client_.on_begin = [this](const Record& m) { begin(m); };
    client_.on_go = [this](const Record&) { go(); };
    client_.on_realtime = [this](const Record& m) { realtime(m); };
    client_.on_result = [this](const Record& m) { result(m); };
    client_.sync_receipt = [this](const XpReceipt& r, std::function<void(bool)> done) { sync(r, std::move(done)); };
    client_.show_receipt = [this](const XpReceipt& r) { show_receipt(r); };
    on_king_online_left(scene_, [this](const std::string& reason) { left(reason); });
    group_reservation = [this] {
        const OnlineSearch* search = online_entry(scene_).search;
        return search ? search->group_reservation() : Record::object();
    };
}

// The client is not owned here, so a hook left in place would call into a destroyed node. The
// "left" callback is registered through a function, so it is cleared by passing an empty one.
KingOnlinePlay::~KingOnlinePlay() {
    client_.on_begin = nullptr;
    client_.on_go = nullptr;
    client_.on_realtime = nullptr;
    client_.on_result = nullptr;
    client_.sync_receipt = nullptr;
    client_.show_receipt = nullptr;
    on_king_online_left(scene_, {});
}

// Snapshot arrival, frame drawing and the group countdown all take their time from here, so an
// installed test clock moves them together.
double KingOnlinePlay::now() const { return clock ? clock() : velkstra::clock::monotonic_seconds(); }

// A seat is the position in the client's member list: with pids a, b, c and a local pid of c, the
// answer is 2. When no member carries the local pid it falls back to 0, so 0 does not prove that
// the seat was found.
int KingOnlinePlay::local_slot() const {
    for (std::size_t i = 0; i < client_.members.size(); ++i)
        if (client_.members[i].value("pid", "") == client_.local_pid) return static_cast<int>(i);
    return 0;
}

// Messages are dropped, not queued, when there is no link, no active session or a pending resume.
// Anything that must arrive has to be sent again by its caller, as process() does with the loaded
// report.
void KingOnlinePlay::send(const Record& message, bool reliable) {
    if (client_.link && client_.active && !client_.needs_resume) client_.link->send(message, reliable);
}

// Compares the service with the group id noted at the first begin(), not with whatever group
// exists now. A true result also proves that the service exists, which several callers rely on
// before dereferencing it.
bool KingOnlinePlay::group_active() const {
    const OnlineFriends* friends = friends_of(*this);
    return friends && friends->runs_group(group_id_);
}

// group_active() has to come first: it is false for a null service, and the short circuit then
// keeps is_leader() from being called on it.
bool KingOnlinePlay::group_leader() const {
    const OnlineFriends* friends = friends_of(*this);
    return group_active() && friends->is_leader();
}

// Runs for every round of a session, but the first block only for the first one, because in_round_
// stays true between rounds. Without that test, round two would save the online profile of round
// one as the player's own.
void KingOnlinePlay::begin(const Record& message) {
    if (!in_round_) {
        // The player's own profile, given back when the session ends; the pilot the XP is for.
        solo_profile_ = round_.active_profile();
        profile_id_ = profiles::active();
        // A weekly attempt is played without the group.
        client_.weekly = !weekly_request.empty();
        // The id must be set before the next line, since group_active() reads it. A weekly attempt
        // leaves it empty.
        group_id_ = client_.weekly ? std::string() : records::get_text(group_reservation(), "party");
        if (OnlineFriends* friends = friends_of(*this); friends && group_active())
            friends->race_release = [this] { release_group_race(); };
        // The waiting panel lists the match's seats while the round loads.
        if (OnlineSearch* search = online_entry(scene_).search) {
            // The list is read from the client at each call, so the panel follows members who join
            // or drop, and it is empty once the session is inactive.
            search->match_members = [&client = client_] { return client.active ? client.members : Record::array(); };
            search->match_begun = true;
        }
    }
    in_round_ = true;
    go_ = personal_pause_ = false;
    // A countdown armed by the previous result must not ask for another round once this one has
    // begun.
    group_next_.cancel();
    const Record options = message["options"];
    // The round is started inside the callback given to the mirror. Its profile is merged from the
    // message's players and options and the round's active profile; bot levels are copied
    // separately, and only when the options carry them.
    mirror.begin(client_.epoch, round_, options, message["match"], [&] {
        Record profile = RoomSession::round_profile(message["players"], options, round_.active_profile());
        if (options.contains("bot_levels")) profile["bot_levels"] = options["bot_levels"];
        guard_ = true;
        round_.start_game(profile, false, false);
        guard_ = false;
    });
    // The waiting panel stands over the loading round until its first snapshot is drawn.
    if (OnlineWaitingPanel* panel = online_entry(scene_).panel) {
        panel->show_panel(true);
        panel->refresh();
    }
    if (presentation_) presentation_->flow().show_pause_overlay(false);
    send(mirror.loaded());
}

// The menu state follows the personal pause instead of being forced closed, so a go received with
// the pause menu open does not give the car back to the player behind it.
void KingOnlinePlay::go() {
    go_ = true;
    mirror.go();
    round_.set_menu_open(personal_pause_);
}

// Snapshots are stamped with their local arrival time; any that come before the first begin() or
// after left() are ignored.
void KingOnlinePlay::realtime(const Record& message) {
    if (in_round_) mirror.take(message, now());
}

// When the mirror declines the result, nothing below runs and the screen stays as it was.
void KingOnlinePlay::result(const Record& message) {
    if (!in_round_) return;
    if (!mirror.take_result(round_, message, now())) return;
    room_results::cache(message, client_.build);
    personal_pause_ = false;
    if (presentation_) presentation_->flow().show_pause_overlay(false);
    if (OnlineWaitingPanel* panel = online_entry(scene_).panel) panel->show_panel(false);
    // The results screen; its XP panel waits for the receipt (nothing is credited here).
    guard_ = true;
    // The buttons are captioned after the results are presented, so the online captions are the
    // ones left standing.
    round_.present_result();
    guard_ = false;
    set_result_buttons();
    attach_weekly(records::get_record(message, "weekly"));
    // Only an unfinished match in a group gets the automatic next round. The epoch is stored with
    // the countdown so that process() can tell whether it still belongs to the current round.
    if (group_active() && !client_.match_complete()) group_next_.arm(client_.epoch, now());
}

// The first matching case wins: weekly attempt, then group, then solo. It is called again when the
// group service changes, so it must give correct captions from current state alone.
void KingOnlinePlay::set_result_buttons() {
    if (!presentation_) return;
    RoundResults& results = presentation_->flow().results();
    Button* next = results.next_button;
    Button* menu = results.menu_button;
    const bool complete = client_.match_complete();
    if (!weekly_request.empty()) {
        if (next) {
            next->set_text(weekly_result_status::back_caption(english()));
            next->set_disabled(false);
        }
        if (menu) menu->set_text("RETOUR AU MENU");
        return;
    }
    if (group_active()) {
        // The service is dereferenced without a test because group_active() has just shown that it
        // exists.
        const group_results::Buttons shown = group_results::buttons(complete, friends_of(*this)->results_group(), english());
        if (next) {
            next->set_text(shown.next);
            next->set_disabled(shown.next_disabled);
        }
        if (menu) menu->set_text(shown.menu);
        return;
    }
    if (next) {
        next->set_text(complete ? "REJOUER EN LIGNE" : "CONTINUER  ›");
        next->set_disabled(false);
    }
    if (menu) menu->set_text("RETOUR AU MENU");
}

// Called with the result's weekly record and again if the receipt brings one. The key joins
// session and epoch, so session "s1" at epoch 3 gives "s1:3", and both calls for one round pass
// the same key.
void KingOnlinePlay::attach_weekly(const Record& weekly) {
    if (weekly_request.empty() || !presentation_) return;
    weekly_result_status::attach(presentation_->flow().results().next_button, garage_.weekly_service, weekly, client_.pilot_id,
                                 client_.session_id + ":" + std::to_string(client_.epoch));
}

// Syncs the profile noted at the first begin(), even if another one has become active since. With
// no account or no profile id, done(false) is called at once, so the client is not left waiting.
void KingOnlinePlay::sync(const XpReceipt&, std::function<void(bool)> done) {
    AccountService* account = online_entry(scene_).search ? online_entry(scene_).search->account : nullptr;
    if (!account || profile_id_.empty()) {
        done(false);
        return;
    }
    // A reply that is not an object, or has no "ok" field, counts as a failed sync.
    account->sync_pilot(profile_id_, [done](Record reply) { done(reply.is_object() && reply.value("ok", false)); });
}

// The progress is read from the pilot's stored data at this moment, so the sync has to come first
// for the totals to include what the receipt credits.
void KingOnlinePlay::show_receipt(const XpReceipt& receipt) {
    if (!in_round_ || !presentation_) return;
    const Record after = experience::progress_of(achievements::data(profile_id_)).to_record();
    presentation_->flow().results().show_progression(
        Record{{"new", Record::array()}, {"error", "ok"}, {"trial", receipt.trial}, {"xp", receipt.report(after)}});
    if (receipt.weekly) attach_weekly(*receipt.weekly);
}

// Does nothing outside the result phase. The order of the tests matters: a weekly attempt leaves
// even when rounds remain, and an unfinished match goes on to its next round before group or solo
// replay is considered.
void KingOnlinePlay::next() {
    if (!client_.active || client_.phase != HostPhase::Result) return;
    // A weekly attempt's results lead back to its challenge.
    if (!weekly_request.empty()) {
        client_.leave();
        return;
    }
    if (!client_.match_complete()) {
        // If the request is refused the button keeps its caption and stays usable, so the player
        // can press it again.
        if (!client_.request_next()) return;
        if (presentation_)
            if (Button* button = presentation_->flow().results().next_button) {
                button->set_text(txt("MANCHE SUIVANTE…", "NEXT ROUND…"));
                button->set_disabled(true);
            }
        return;
    }
    if (group_active()) {
        OnlineFriends* friends = friends_of(*this);
        if (group_leader()) {
            friends->replay();
            return;
        }
        // The others wait for their leader's next launch on the online page's friends view.
        preserve_group_ = true;
        // left() reads preserve_group_ to decide whether the friends group is touched, so the flag
        // is raised before leaving and lowered right after. The ready command follows once the
        // match has been left.
        client_.leave();
        preserve_group_ = false;
        if (garage_.online_page) garage_.online_page->open_friends();
        friends->command("ready", Record{{"ready", true}});
        return;
    }
    // A new search of the same mode, from the online page.
    client_.leave();
    garage_.multiplayer_requested.emit("online:king");
}

// The phase decides what the key does: on the results it quits, in a race it opens the personal
// menu, and at any other time it brings up the waiting panel.
void KingOnlinePlay::show_controls() {
    if (!client_.active) return;
    if (client_.phase == HostPhase::Result) {
        quit();
        return;
    }
    if (client_.phase == HostPhase::Racing && in_round_) {
        // The race goes on: the player's car coasts on neutral inputs until the menu closes.
        personal_pause_ = true;
        round_.set_menu_open(true);
        mirror.reset_controls();
        if (presentation_) presentation_->flow().show_pause_overlay(true, true, CONTINUES);
        return;
    }
    if (OnlineWaitingPanel* panel = online_entry(scene_).panel) {
        panel->show_panel(true);
        panel->refresh();
    }
}

// Closing the menu returns control only if the go has arrived; before that the round's menu state
// stays open, which also keeps physics_process() on neutral inputs.
void KingOnlinePlay::resume_personal() {
    personal_pause_ = false;
    if (!in_round_) return;
    if (presentation_) presentation_->flow().show_pause_overlay(false);
    round_.set_menu_open(!go_);
}

void KingOnlinePlay::quit() { client_.leave(); }

// Leaves the match with preserve_group_ raised, so left() skips its group handling and the group
// survives.
void KingOnlinePlay::release_group_race() {
    preserve_group_ = true;
    client_.leave();
    preserve_group_ = false;
}

// process() calls this every frame because the service may appear after this node. The remembered
// pointer makes the signal connect once per service instead of once per frame.
void KingOnlinePlay::follow_group() {
    OnlineFriends* friends = friends_of(*this);
    if (!friends || friends == followed_group_) return;
    followed_group_ = friends;
    // A launch for this pilot is the online page's to start (`launch_group`).
    friends->changed.connect(this, [this] {
        if (in_round_ && client_.phase == HostPhase::Result) set_result_buttons();
    });
}

// Both flags are taken before anything is reset, because the code below clears in_round_ and still
// needs to know how the session ended. Group decisions come first for the same reason: they depend
// on group_id_, which is emptied further down.
void KingOnlinePlay::left(const std::string& reason) {
    const bool was_playing = in_round_;
    const bool complete_result = was_playing && client_.match_complete() && !client_.last_result.empty();
    OnlineFriends* friends = friends_of(*this);
    bool edit_group = false;
    if (friends && !group_id_.empty() && group_active() && !preserve_group_) {
        // The leader leaving a finished match keeps the group and edits its next game.
        if (group_results::keeps_group(reason, complete_result, client_.match_complete(), friends->is_leader())) {
            edit_group = true;
        } else {
            // The hook is removed before the group is left, so that leaving cannot come back here
            // through release_group_race().
            friends->race_release = nullptr;
            friends->leave_group();
        }
    } else if (friends && !was_playing && !reason.empty()) {
        // A group launch that failed before its match goes back to the group, which says why.
        if (!group_reservation().empty() && friends->simple_group()) friends->recover_group_launch(reason);
    }
    // The results screen serves the next rounds too, solo ones among them: a group's captions go.
    if (!group_id_.empty() && presentation_) {
        RoundResults& results = presentation_->flow().results();
        if (results.menu_button) results.menu_button->set_text("RETOUR AU MENU");
        if (results.next_button) results.next_button->set_disabled(false);
    }
    in_round_ = go_ = personal_pause_ = false;
    group_next_.cancel();
    group_id_.clear();
    mirror.clear();
    if (was_playing) {
        // The server wrote what the round earned: the scene counts no abandon of its own.
        round_.set_session_started(false);
        round_.set_room_guest(false);
        // Puts back the profile saved at the first begin(), before quit_match() runs. An empty
        // record means there is nothing to restore.
        if (solo_profile_.is_object() && !solo_profile_.empty()) round_.configure_profile(solo_profile_);
        guard_ = true;
        round_.quit_match();
        guard_ = false;
    }
    if (!weekly_request.empty()) {
        // A weekly attempt goes back to its challenge, which says why the match ended.
        weekly_request = Record::object();
        client_.weekly = false;
        weekly_result_status::return_to_challenge(garage_, reason);
        if (OnlineWaitingPanel* panel = online_entry(scene_).panel) panel->show_panel(false);
        return;
    }
    garage_.navigate("online");
    if (edit_group && garage_.online_page) garage_.online_page->edit_group_settings();
    OnlineWaitingPanel* panel = online_entry(scene_).panel;
    if (!panel) return;
    // An empty reason means there is nothing to explain, so the panel is simply hidden.
    if (reason.empty()) {
        panel->show_panel(false);
        return;
    }
    // The reason stays on the waiting panel, over the closed garage.
    panel->refresh();
    panel->present_from(garage_);
}

// The group service is followed even with no match running; everything after the active test
// belongs to a session. While a resume is pending the mirror draws no frame, and the client's
// status is shown as the round's notice.
void KingOnlinePlay::process(double delta) {
    follow_group();
    if (!client_.active) return;
    const double t = now();
    if (in_round_ && client_.needs_resume) {
        // The round stands still under the reconnection: its recovery line says so, and for how
        // long the seat is kept. The first drawn snapshot after the rejoin takes it back.
        round_.set_meta(KingSnapshot::NETWORK_NOTICE_META, client_.status);
    } else if (in_round_) {
        if (mirror.frame(round_, delta, t, false)) {
            // The first snapshot after the go is on screen: the preparation is over.
            if (OnlineWaitingPanel* panel = online_entry(scene_).panel) panel->show_panel(false);
        }
    }
    // The countdown asks for the next round only if it is due for this same epoch, the phase is
    // still the result and the group is still active.
    if (group_next_.due(t, client_.epoch, client_.phase == HostPhase::Result, group_active())) client_.request_next();
    if (!mirror.heartbeat(delta, !client_.local_pid.empty())) return;
    send(Record{{"type", "ping"}, {"stamp", t}}, false);
    // Repeated at each heartbeat while loading, so a loaded report that send() dropped, for
    // instance during a resume, gets another chance.
    if (in_round_ && client_.phase == HostPhase::Loading) send(mirror.loaded());
}

void KingOnlinePlay::physics_process(double delta) {
    if (!in_round_ || client_.phase != HostPhase::Racing || client_.needs_resume) return;
    // The same packets as a room guest's: the player's pads and keys, neutral while they may not drive.
    const bool enabled = !personal_pause_ && !round_.menu_open() && round_.match_info().phase == MatchPhase::Racing;
    // No input source, a disabled player and an empty read all give the same default input.
    const SlotInput input = enabled && input_ ? input_->read(0).value_or(SlotInput{}) : SlotInput{};
    // The mirror is called with neutral inputs too, so it can go on producing packets during a
    // personal pause. A null packet means there is nothing to send on this tick.
    const Record packet = mirror.input(input, delta);
    if (!packet.is_null()) send(packet, false);
}

// The scene owns the new node and the caller gets a plain pointer. The hooks keep that pointer
// too, so they may run only while the node lives. Each replaced hook is captured first and still
// answers outside an online round; with no presentation, only the seat names are wrapped.
KingOnlinePlay* attach_king_online_play(Node& scene, KingRound& round, KingPresentation* presentation, GarageMenu& garage) {
    auto* play = scene.emplace_child<KingOnlinePlay>(scene, round, presentation, garage);
    Node* host = &scene;
    const auto online = [play] { return play->in_round(); };
    const auto prev_names = round.seat_names();
    round.set_seat_names([play, host, prev_names] {
        if (play->in_round()) return king_online_client(*host).names();
        return prev_names ? prev_names() : std::vector<std::string>{};
    });
    KingPresentation* p = presentation;
    if (!p) return play;
    const auto chain_bool = [&](std::function<bool()>& hook, std::function<bool()> mine) {
        // The old hook is copied into the lambda before the assignment replaces it, so prev never
        // refers to the new hook. Here either side may answer true, whereas the action hooks below
        // run exactly one of the two.
        hook = [prev = hook, mine] { return mine() || (prev && prev()); };
    };
    chain_bool(p->room_active, online);
    const auto chain = [&](std::function<void()>& hook, std::function<void()> mine) {
        hook = [prev = hook, mine, online] {
            if (online()) mine();
            else if (prev) prev();
        };
    };
    chain(p->room_show_controls, [play] { play->show_controls(); });
    chain(p->room_resume, [play] { play->resume_personal(); });
    chain(p->room_next, [play] { play->next(); });
    chain(p->room_quit, [play] { play->quit(); });
    p->followed_seat = [play, prev = p->followed_seat] {
        if (play->in_round()) return play->local_slot();
        return prev ? prev() : 0;
    };
    p->room_round = [play, host, prev = p->room_round] {
        if (!play->in_round()) return prev ? prev() : Record::object();
        const KingOnlineClient& c = king_online_client(*host);
        // The older King-only queue's rounds count for nothing while its progression is off:
        // the results show them as test rounds.
        const bool test_round = c.build == online_config::BUILD && !online_config::PROGRESSION_ENABLED;
        return Record{{"session", c.session_id}, {"epoch", c.epoch}, {"slot", play->local_slot()}, {"global_test", test_round}};
    };
    p->seat_reconnecting = [play, host, prev = p->seat_reconnecting](int slot) {
        if (!play->in_round()) return prev ? prev(slot) : false;
        const Record& members = king_online_client(*host).members;
        // The slot comes from the caller, so it is checked before indexing; a seat outside the
        // member list is not reconnecting.
        if (slot < 0 || slot >= static_cast<int>(members.size())) return false;
        // A missing field means a connected human: bot false with connected false gives true,
        // while a member with neither field gives false.
        return !members[static_cast<std::size_t>(slot)].value("bot", false) &&
               !members[static_cast<std::size_t>(slot)].value("connected", true);
    };
    // The seats' pilots are the match's members (this phone's among them, bots marked).
    p->pilot_roster = [play, host, prev = p->pilot_roster] {
        // The earlier hook runs even during an online round, because its rows are the base that
        // the member data is written over.
        Record rows = prev ? prev() : Record::array();
        if (!play->in_round() || !rows.is_array()) return rows;
        const Record& members = king_online_client(*host).members;
        // Stops at the shorter list, so with 6 rows and 4 members the last 2 rows stay as they
        // came. Keys that a member lacks keep the row's value, but the bot mark is always
        // overwritten.
        for (std::size_t slot = 0; slot < rows.size() && slot < members.size(); ++slot) {
            const Record& member = members[slot];
            for (auto key : {"avatar", "level", "badge", "paint", "vehicle", "number", "livery", "sticker", "marking"})
                if (member.contains(key)) rows[slot][key] = member[key];
            rows[slot]["bot"] = member.value("bot", false);
        }
        return rows;
    };
    // An online round's XP is the server's: the results wait for its receipt.
    p->record_round = [play, prev = p->record_round] {
        // The earlier hook is not called at all here, so it records nothing for an online round.
        if (play->in_round()) return Record::object();
        return prev ? prev() : Record::object();
    };
    return play;
}

}  // namespace velkstra::game
