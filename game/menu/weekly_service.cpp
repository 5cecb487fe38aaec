/*
 * Polls the game server for the current weekly challenge and carries the player's launches,
 * leaderboard requests, attempt receipts and podium rewards through chains of asynchronous
 * replies. Each frame, `process` looks for a change of pilot, offers a reward and starts `refresh`
 * once `next_refresh` has passed. A refresh reply runs on through `follow_up` (attempt status,
 * cloud sync, reward inbox) and ends in `refresh_done`, which wakes a launch waiting on it. `play`
 * takes a ticket, waits for such a refresh, then secures the cloud pilot and an admission before
 * it opens the match. Callbacks hold a `Handle` and compare the generation or ticket they started
 * with, since the service can be reset or destroyed while a request runs.
 */
#include "game/menu/weekly_service.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/core/translation.hpp"
#include "game/account/account_service.hpp"
#include "game/account/pilot_cloud_sync.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/home_page.hpp"
#include "game/menu/menu_host.hpp"
#include "game/menu/pilots_page.hpp"
#include "game/menu/update_gate.hpp"
#include "game/menu/weekly_reward_dialog.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/cloud_binding.hpp"
#include "game/core/settings_writer.hpp"
#include "game/core/storage_state.hpp"
#include "game/progression/profiles.hpp"
#include "game/account/access_gate.hpp"
#include "game/services/online_requirement.hpp"
#include "game/social/online_friends.hpp"
#include "game/weekly/catalogue_data.hpp"
#include "game/weekly/schedule.hpp"
#include "game/weekly_local/local_session.hpp"

namespace velkstra::game {
namespace {

// Longest wait between two refreshes. `refresh` sets it before its request leaves, and a good
// reply may shorten it to meet the start or end of a challenge.
constexpr std::uint64_t CADENCE_MS = 60000;

// Monotonic, so changing the device's date moves neither the refresh timer nor the server time
// derived in `server_now`.
std::uint64_t now_ms() { return clock::monotonic_msec(); }

bool english() { return translation::english(); }

// The pages `play` may launch from. `process` also refreshes on "achievements", which is tested
// there separately because no launch may start from it.
bool weekly_page(const std::string& page) { return page == "home" || page == "weekly" || page == "weekly_board"; }

}  // namespace

WeeklyService::WeeklyService() : Node("WeeklyService") { set_process(true); }

WeeklyService::~WeeklyService() = default;

// French comes first, English second. The language is read at the call, so a `notice` already
// stored keeps the language it was made in.
std::string WeeklyService::text(const std::string& fr, const std::string& en) { return english() ? en : fr; }

std::string WeeklyService::countdown(std::int64_t seconds) {
    // A negative duration counts as zero, so a finished challenge reads "00 h 00 min".
    seconds = std::max<std::int64_t>(0, seconds);
    const long long days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
    char out[48];
    // From one day up the minutes are dropped: 93784 s gives "1 d 02 h" in English. Below a day,
    // `seconds / 3600` stays under 24, and 3725 s gives "01 h 02 min". The remaining seconds are
    // cut, not rounded.
    if (days >= 1)
        std::snprintf(out, sizeof out, english() ? "%lld d %02lld h" : "%lld j %02lld h", days, hours);
    else
        std::snprintf(out, sizeof out, "%02lld h %02lld min", static_cast<long long>(seconds / 3600), minutes);
    return out;
}

std::string WeeklyService::score_text(const Record& score) {
    // Inactivity is tested before `ranked`, so an inactive player is told to take part rather than
    // to win.
    if (records::get_text(score, "reason") == "inactive")
        return text("Participe activement pour être classé", "Play actively to enter the leaderboard");
    if (!records::get_bool(score, "ranked")) return text("Victoire requise pour être classé", "Win to enter the leaderboard");
    char out[160];
    // A score with a `place` is shown as placement, eliminations and damage; one without is shown
    // as a time. The presence of the key decides, not its value.
    if (score.is_object() && score.contains("place")) {
        const long long place = records::get_int(score, "place");
        // Place 1 gives "#1" in English and "1re" in French; place 2 gives "#2" and "2e".
        const std::string position =
            english() ? "#" + std::to_string(place) : (place == 1 ? std::string("1re") : std::to_string(place) + "e");
        char damage[48];
        // Damage arrives in hundredths: 12345 becomes "123.45", then "123,45" in French. The comma
        // is put in by hand on this piece alone, so the full stops of "elim." and "élim." in the
        // final format are left as they are.
        std::snprintf(damage, sizeof damage, "%.2f", static_cast<double>(records::get_int(score, "damage_centi")) / 100.0);
        std::string d = damage;
        if (!english()) std::replace(d.begin(), d.end(), '.', ',');
        std::snprintf(out, sizeof out, english() ? "%s · %lld elim. · %s damage" : "%s · %lld élim. · %s dégâts",
                      position.c_str(), static_cast<long long>(records::get_int(score, "eliminations")), d.c_str());
        return out;
    }
    // Elapsed time is in hundredths of a second: 6150 gives "61.50 s", or "61,50 s" in French.
    std::snprintf(out, sizeof out, "%.2f s", static_cast<double>(records::get_int(score, "elapsed_cs")) / 100.0);
    std::string t = out;
    if (!english()) std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

// --- lifecycle ---

void WeeklyService::setup(GarageMenu& g) {
    garage = &g;
    // Noted before any signal is connected, so the first identity check in `process` has a pilot
    // to compare with and does not reset the service for nothing.
    local_profile = profiles::active();
    set_up_ = true;
    if (WeeklyLocal* l = local_session()) {
        l->bind(g.store_account);
        l->changed.connect(this, [this] { local_changed(); });
    }
    if (g.store_account) g.store_account->session_changed.connect(this, [this] { identity_changed(); });
    // Hiding the garage ends a launch that is still being prepared; without this a late admission
    // could open a match from a menu the player has left.
    g.visibility_changed.connect(this, [this] {
        if (launching && garage && !garage->is_visible()) cancel_launch(true);
    });
    // Zero is always in the past for `process`, so the first eligible frame refreshes.
    next_refresh = 0;
}

void WeeklyService::enter_tree() {
    // The watch is registered once per stay in the tree: `exit_tree` puts the marker back to -1,
    // so a service that enters again registers anew. The callback finds the service by instance id
    // instead of holding a pointer that could outlive it.
    if (age_watch_ < 0) {
        age_watch_ = access_gate().watch([id = instance_id()] {
            if (auto* self = dynamic_cast<WeeklyService*>(Object::from_id(id))) self->age_access_changed();
        });
    }
    // A service built while connected services are closed (a main scene opened again after a
    // scene change) hears no change of the gate: without its notice the card would read
    // "connecting" for ever.
    if (!network()) notice = translation::translate(access_gate().notice());
    next_refresh = 0;
}

void WeeklyService::exit_tree() {
    cancel_launch(false);
    clear_rewards();
    if (age_watch_ >= 0) access_gate().unwatch(age_watch_);
    age_watch_ = -1;
    // Raising the generation makes the replies in flight stale. Stale replies do not lower the
    // busy flags themselves, so both are lowered here; otherwise a service put back in the tree
    // would refuse every new refresh.
    ++generation;
    busy = board_busy = false;
}

void WeeklyService::identity_changed() {
    // The launch is cancelled without a signal because `changed` is emitted once at the end, when
    // all the fields already belong to the new identity.
    cancel_launch(false);
    clear_rewards();
    ++generation;
    busy = board_busy = false;
    // Emptying the cloud pilot forces the next `ensure_pilot` to sync again, so no request goes
    // out under the previous pilot's id.
    pilot_id.clear();
    board = Record::object();
    schedule = Record::object();
    last_attempt = Record::object();
    last_attempt_id.clear();
    local_profile = profiles::active();
    selected_week = -1;
    next_refresh = 0;
    changed.emit();
}

void WeeklyService::age_access_changed() {
    identity_changed();
    if (network()) {
        // The refresh is deferred, so it runs after the gate's notification has returned. When the
        // network is closed, the notice is set after the reset and needs a signal of its own.
        if (SceneTree* t = tree()) t->call_deferred(this, [this] { refresh(); });
    } else {
        notice = translation::translate(access_gate().notice());
        changed.emit();
    }
}

AccountService* WeeklyService::account() const { return garage ? garage->store_account : nullptr; }

// An explicitly assigned `local` wins over the shared node, which is looked up at each call and
// may be null; callers test for it.
WeeklyLocal* WeeklyService::local_session() const { return local ? local : WeeklyLocal::shared(tree()); }

bool WeeklyService::in_menu() const { return is_inside_tree() && garage; }

bool WeeklyService::network() const { return access_gate().allows("network"); }

bool WeeklyService::current(std::uint64_t gen, const std::string& pilot) const {
    // The active profile is compared as well as the generation, because a pilot switch is noticed
    // by `process` only at its next check and a reply can arrive before that.
    return in_menu() && gen == generation && profiles::active() == pilot;
}

// --- clock ---

std::int64_t WeeklyService::server_now() const {
    // Without a schedule the result is 0. Otherwise whole elapsed seconds are added to the
    // server's time: a base of 1000 received 2500 ms ago gives 1002. The ticks are unsigned, hence
    // the comparison before the subtraction.
    const auto base = records::as_integer(schedule.value("server_now", Record()));
    if (!base) return 0;
    const std::uint64_t now = now_ms();
    const std::int64_t elapsed = now > received_ticks ? static_cast<std::int64_t>((now - received_ticks) / 1000) : 0;
    return *base + elapsed;
}

std::int64_t WeeklyService::remaining() const {
    // A missing `ends_at` counts as 0 and the result is clamped, so an unknown or finished
    // challenge both give 0, which `launch_after_refresh` treats as not playable.
    const auto ends = records::as_integer(schedule.value("ends_at", Record()));
    return std::max<std::int64_t>(0, ends.value_or(0) - server_now());
}

bool WeeklyService::play_action_available() const {
    // A pending online requirement keeps the action usable even without network, because `play`
    // then opens the update gate instead of launching.
    return !launching && (network() || online_requirement::pending());
}

std::string WeeklyService::waiting_line() const {
    // Running work comes first, so an older notice does not show as a failure while a new request
    // is under way. The notice's own wording is replaced here by a general sentence.
    if (busy || launching) return text("Connexion au défi…", "Connecting to the challenge…");
    if (!network() && !online_requirement::pending()) return translation::translate(access_gate().notice());
    if (!notice.empty()) return text("Défi indisponible pour le moment.", "Challenge unavailable for now.");
    return text("Connexion au défi…", "Connecting to the challenge…");
}

Record WeeklyService::query(const std::string& action) const {
    // `pilot_id` is read when the record is built. Build it after `ensure_pilot` has succeeded, as
    // the board and attempt requests do, or the pilot field is empty.
    return {{"action", action},
            {"pilot", pilot_id},
            {"catalogue_revision", catalogue_data::REVISION},
            {"worker_version", catalogue_data::WORKER_VERSION}};
}

// --- refresh ---

void WeeklyService::refresh() {
    AccountService* a = account();
    // Returning here calls no waiter; `refresh_then` looks at `busy` afterwards to notice that
    // nothing started.
    if (busy || !network() || !a) return;
    busy = true;
    const std::uint64_t gen = generation;
    const std::string pilot = profiles::active();
    // The next date is set before the request leaves, so a failed reply is followed by a wait of
    // up to 60 s and not by a new request on the next frame.
    next_refresh = now_ms() + CADENCE_MS;
    const Record payload = {{"action", "weekly_schedule"},
                            {"catalogue_revision", catalogue_data::REVISION},
                            {"local_version", WeeklyLocal::VERSION},
                            {"simulation", WeeklyLocal::SIMULATION}};
    Handle<WeeklyService> self(this);
    a->call_rpc("qz_online", payload, [self, gen, pilot](Record reply) {
        WeeklyService* me = self.get();
        if (!me) return;
        // `busy` is left alone: whatever raised the generation has already lowered it, and it may
        // now belong to a newer request.
        if (!me->current(gen, pilot)) return me->refresh_done();  // dropped; a waiting launch ends
        me->busy = false;
        const bool ok = records::get_bool(reply, "ok");
        if (ok) {
            const Record value = records::get_record(reply, "value");
            Record w = schedule::from_response(value);
            if (!w.empty()) {
                // The old occurrence is read before the schedule is replaced, since the comparison
                // below decides whether the week has changed.
                const std::string previous = records::get_text(me->schedule, "occurrence");
                w["available"] = records::get_bool(value, "available");
                w["anchor"] = records::as_integer(value.value("anchor", Record())).value_or(0);
                me->schedule = w;
                me->received_ticks = now_ms();
                if (records::get_text(w, "occurrence") != previous) {
                    me->board = Record::object();
                    me->selected_week = -1;
                    // The very first schedule does not raise the generation, so a launch begun
                    // before any challenge was known can go on. From one occurrence to another it
                    // does, and `board_busy` must fall with it because the pending board reply
                    // will be dropped without lowering it.
                    if (!previous.empty()) {
                        ++me->generation;  // every reply still in flight belongs to the old week
                        me->board_busy = false;
                    }
                    if (me->garage && me->garage->page == "weekly_board")
                        if (SceneTree* t = me->tree()) t->call_deferred(me, [me] { me->load_board(); });
                }
                // Two conditions are needed: the schedule must be in its active period and the
                // server must declare the challenge available. An active week with `available`
                // false still shows the notice.
                const bool playable = w["state"] == "active" && records::get_bool(w, "available");
                me->notice = playable ? "" : text("Le service du défi est indisponible.", "Challenge service is unavailable.");
                std::int64_t s = 0;
                // Waits for the next boundary, the end when active and the start otherwise, held
                // between 1 s and 60 s. With 25 s left the next refresh comes in 25000 ms, with
                // two hours left in 60000 ms, with nothing left in 1000 ms. A missing `starts_at`
                // is taken as 60 s ahead.
                if (w["state"] == "active")
                    s = me->remaining();
                else
                    s = records::as_integer(w.value("starts_at", Record())).value_or(me->server_now() + 60) - me->server_now();
                me->next_refresh = now_ms() + static_cast<std::uint64_t>(std::min<std::int64_t>(60000, std::max<std::int64_t>(1000, s * 1000)));
            } else {
                // The call succeeded but `from_response` gave an empty schedule, so the old one is
                // dropped instead of being kept as unavailable.
                me->notice = text("Mets le jeu à jour pour retrouver les défis.", "Update the game to access challenges.");
                me->schedule = Record::object();
            }
        } else {
            // A full storage fails the sign-in before any request leaves: it is no network fault.
            me->notice = profiles::storage_full() ? text(profiles::STORAGE_FULL, profiles::STORAGE_FULL_EN)
                                                  : text("Connexion au défi impossible. Réessaie.", "Could not connect to the challenge. Try again.");
            // The last schedule stays for display, but is marked unavailable so that the launch
            // check refuses it until a good reply arrives.
            if (!me->schedule.empty()) me->schedule["available"] = false;
        }
        // The service's own generation is passed, not the captured `gen`: a new week may have
        // raised it a few lines above, and the follow-up would then discard itself.
        me->follow_up(ok, me->generation, pilot);
    });
}

void WeeklyService::follow_up(bool reply_ok, std::uint64_t gen, const std::string& pilot) {
    // The steps run in sequence: status of a pending attempt, cloud sync, reward inbox. Every
    // early exit with a living service goes through `finish_refresh` or `refresh_done`; a new exit
    // must do the same, or a launch held in `refresh_waiter_` would stay on "connecting".
    Handle<WeeklyService> self(this);
    auto after_status = [self, reply_ok, gen, pilot] {
        WeeklyService* me = self.get();
        if (!me || !me->current(gen, pilot)) return me ? me->refresh_done() : void();
        AccountService* a = me->account();
        const std::string bound = records::get_text(cloud_binding::state(pilot), "pilot");
        // The background sync is for pilots that already have a cloud binding. It is skipped
        // during a launch, which obtains the pilot itself through `ensure_pilot` and should not
        // wait for the inbox too.
        if (!reply_ok || me->launching || bound.empty() || !a) return me->finish_refresh(gen, pilot);
        // Raised again for the sync, so the timer cannot start a second refresh beside it; a
        // launch asked for meanwhile waits for this chain to end.
        me->busy = true;
        // A hash of the achievements before the sync is compared with one taken after it, so the
        // pages are redrawn only when the sync really changed them.
        const std::string before = records::canonical_sha256(achievements::data(pilot));
        pilot_cloud_sync::sync(*a, pilot, [self, gen, pilot, before](Record result) {
            WeeklyService* me = self.get();
            if (!me || !me->current(gen, pilot)) return me ? me->refresh_done() : void();
            me->busy = false;
            // A sync that names no pilot binds nothing; a background failure stays silent.
            const std::string synced = records::get_text(result, "pilot");
            if (!records::get_bool(result, "ok") || synced.empty()) return me->finish_refresh(gen, pilot);
            if (records::canonical_sha256(achievements::data(pilot)) != before && me->garage) {
                me->garage->refresh_identity();
                if (me->garage->page == "home" && me->garage->arcade_home) me->garage->arcade_home->refresh();
                if (me->garage->page == "achievements" && me->garage->progression_pages)
                    me->garage->progression_pages->refresh_badges();
            }
            me->pilot_id = synced;
            if (me->reward_inbox.pilot != synced) me->reward_inbox.bind(synced, me->reward_transport());
            me->reward_inbox.refresh([self, gen, pilot] {
                if (WeeklyService* me = self.get()) {
                    if (me->current(gen, pilot))
                        me->finish_refresh(gen, pilot);
                    else
                        me->refresh_done();
                }
            });
        });
    };
    // Only a pending attempt is asked about; any other state is kept as it is.
    if (!last_attempt_id.empty() && records::get_text(last_attempt, "state") == "pending") {
        const std::string asked = last_attempt_id;
        attempt_status(asked, [self, asked, gen, pilot, after_status](Record answer) {
            WeeklyService* me = self.get();
            if (!me || !me->current(gen, pilot)) return me ? me->refresh_done() : void();
            // The player may have finished another attempt while this one was asked about, so the
            // answer is kept only if the id is still the same. An empty answer leaves the attempt
            // pending, to be asked again at the next refresh.
            if (me->last_attempt_id == asked && !answer.empty()) me->last_attempt = answer;
            after_status();
        });
        return;
    }
    after_status();
}

void WeeklyService::finish_refresh(std::uint64_t, const std::string&) {
    // Listeners hear the new state before a waiting launch resumes and possibly changes it again.
    changed.emit();
    refresh_done();
}

void WeeklyService::refresh_done() {
    // The waiter is moved out and the member emptied before the call, so it runs once and may
    // itself register another. The explicit null matters because a moved-from `std::function` has
    // no guaranteed content.
    if (auto waiter = std::move(refresh_waiter_)) {
        refresh_waiter_ = nullptr;
        waiter();
    }
}

void WeeklyService::refresh_then(std::function<void()> then) {
    // There is room for one waiter, and a new one replaces the last. If a refresh is already
    // running, the waiter rides on it; if none can start, for lack of network or account, it is
    // called at once and the launch checks then fail.
    refresh_waiter_ = std::move(then);
    if (!busy) refresh();
    if (!busy && refresh_waiter_) refresh_done();  // the refresh did not start
}

WeeklyRewardInbox::Transport WeeklyService::reward_transport() {
    Handle<WeeklyService> self(this);
    // Account and pilot are looked up at each call, so the transport stays usable after they
    // change. Fields in `extra` replace query fields of the same name. Without an account the
    // inbox gets a failure record; if the service is gone when the reply arrives, `done` is not
    // called.
    return [self](const std::string& action, const Record& extra, WeeklyRewardInbox::Reply done) {
        WeeklyService* me = self.get();
        AccountService* a = me ? me->account() : nullptr;
        if (!a) return done({{"ok", false}, {"reason", "service"}});
        Record payload = me->query(action);
        payload.update(extra);
        a->call_rpc("qz_online", payload, [self, done](Record reply) {
            if (self.get()) done(reply);
        });
    };
}

// --- cloud pilot ---

void WeeklyService::ensure_pilot(std::function<void(bool)> done) {
    const std::uint64_t gen = generation;
    const std::string pilot = profiles::active();
    // A known pilot answers at once, inside the call, so callers must have their state ready
    // before calling. Otherwise a sync runs, and a result that comes after a reset gives false
    // without touching the notice.
    if (!pilot_id.empty()) return done(true);
    AccountService* a = account();
    if (!a) return done(false);
    Handle<WeeklyService> self(this);
    pilot_cloud_sync::sync(*a, pilot, [self, gen, pilot, done](Record result) {
        WeeklyService* me = self.get();
        if (!me || !me->current(gen, pilot)) return done(false);
        const std::string synced = records::get_text(result, "pilot");
        // A success without a pilot (the server deleted it) names nobody: never bind "".
        if (!records::get_bool(result, "ok") || synced.empty()) {
            const std::string message = records::get_text(result, "message");
            me->notice = message.empty() ? text("Sauvegarde du pilote indisponible.", "Pilot backup unavailable.") : message;
            return done(false);
        }
        me->pilot_id = synced;
        done(true);
    });
}

// --- launch ---

bool WeeklyService::launch_current(std::uint64_t ticket, std::uint64_t gen, const std::string& pilot) const {
    // Everything that must still hold between two steps of a launch: same ticket, same week and
    // pilot, open network, and the page it was started from still on show. It is asked again after
    // each wait.
    return launching && ticket == launch_ticket_ && current(gen, pilot) && network() && garage && garage->is_visible() &&
           garage->page == launch_page_ && launch_origin_ && launch_origin_->is_visible_in_tree();
}

void WeeklyService::play() {
    if (launching || !garage) return;
    // This comes before the network test: a pending requirement has a gate to show, where the
    // plain test would leave only a notice.
    if (online_requirement::pending()) {
        update_gate::gate(*garage);
        return;
    }
    if (!network()) {
        notice = translation::translate(access_gate().notice());
        changed.emit();
        return;
    }
    if (garage->can_resume) {
        notice = text("Termine ou quitte la partie en cours avant de lancer le défi.",
                      "Finish or quit the current match before starting the challenge.");
        changed.emit();
        return;
    }
    const std::string page = garage->page;
    if (!weekly_page(page) || !garage->is_visible()) return;
    // `count` is tested first because `operator[]` on a standard map would add an empty entry for
    // an unknown page. On "home" the visible control is `arcade_home`, so it takes the place of
    // the page.
    Control* origin = garage->pages.count(page) ? garage->pages[page] : nullptr;
    if (page == "home" && garage->arcade_home) origin = garage->arcade_home;
    if (!origin || !origin->is_visible_in_tree()) return;
    launch_origin_ = origin;
    launch_page_ = page;
    // The ticket tells this launch from earlier ones. The generation is taken now, before the
    // refresh, so that a change of week during the refresh ends the launch.
    const std::uint64_t ticket = ++launch_ticket_;
    const std::uint64_t gen = generation;
    const std::string pilot = profiles::active();
    launching = true;
    notice.clear();
    changed.emit();
    Handle<WeeklyService> self(this);
    // Watches the starting control itself, since the player can leave the page while the garage
    // stays visible. `end_launch` disconnects it.
    launch_watch_ = origin->visibility_changed.connect(this, [this] {
        if (launching && launch_origin_ && !launch_origin_->is_visible_in_tree()) cancel_launch(true);
    });
    refresh_then([self, ticket, gen, pilot] {
        if (WeeklyService* me = self.get()) me->launch_after_refresh(ticket, gen, pilot);
    });
}

void WeeklyService::launch_after_refresh(std::uint64_t ticket, std::uint64_t gen, const std::string& pilot) {
    // `gen` is the launch's: a new week raised the generation meanwhile, and the check ends it.
    auto available = [this] {
        return network() && records::get_text(schedule, "state") == "active" && records::get_bool(schedule, "available") &&
               remaining() > 0;
    };
    // A cancelled launch has already been closed by `end_launch`, so its late callback leaves
    // without a signal.
    if (ticket != launch_ticket_) return;
    if (!launch_current(ticket, gen, pilot) || !available()) return end_launch(ticket, true);
    // A pilot in a friends group plays the group's matches: the challenge is individual. The
    // node is only looked up here, never made.
    Node* root = tree() ? tree()->root() : nullptr;
    const auto* friends = root ? root->find_child_as<OnlineFriends>(OnlineFriends::NODE_NAME, false) : nullptr;
    if (friends && friends->has_group()) {
        notice = text("Quitte ton groupe pour lancer un défi individuel.", "Leave your group to enter an individual challenge.");
        return end_launch(ticket, true);
    }
    Handle<WeeklyService> self(this);
    ensure_pilot([self, ticket, gen, pilot, available](bool known) {
        WeeklyService* me = self.get();
        if (!me || ticket != me->launch_ticket_) return;
        // The schedule is tested again because the sync can outlast the challenge. `available`
        // captures a plain `this`, so the handle test above must stay first.
        if (!known || !me->launch_current(ticket, gen, pilot) || !available()) return me->end_launch(ticket, true);
        WeeklyLocal* l = me->local_session();
        if (!l) return me->end_launch(ticket, true);
        l->admit(me->account(), pilot, me->pilot_id, me->schedule, [self, ticket, gen, pilot](Record admission) {
            WeeklyService* me = self.get();
            WeeklyLocal* l = me ? me->local_session() : nullptr;
            if (!me || !me->launch_current(ticket, gen, pilot)) {
                // An admission that comes back "ready" after the launch has ended is released
                // here, since no match will be opened with it.
                if (l && records::get_text(admission, "state") == "ready") l->release();
                if (me) me->end_launch(ticket, true);
                return;
            }
            const std::string state = records::get_text(admission, "state");
            if (state != "ready") {
                me->notice = state == "busy"
                                 ? text("Une tentative est déjà en cours. Réessaie après sa fin.",
                                        "An attempt is already running. Try again when it ends.")
                                 : text("Impossible de préparer le défi. Vérifie la connexion et l’espace disponible puis réessaie.",
                                        "Could not prepare the challenge. Check your connection and free storage, then retry.");
                return me->end_launch(ticket, true);
            }
            MenuHost* host = me->garage ? me->garage->host() : nullptr;
            // Without a host the start counts as unavailable, and the admission is given back just
            // as when the host refuses it.
            const Status started = host ? host->open_weekly(admission) : Status::Unavailable;
            if (!ok(started)) {
                if (l) l->release();
                me->notice = text("Impossible de lancer le défi. Termine la partie en cours ou réessaie.",
                                  "Could not start the challenge. Finish the current match or try again.");
            }
            // Also reached on success. If opening the match has already hidden the garage, the
            // visibility handler has ended the launch and the old ticket makes this call do
            // nothing.
            me->end_launch(ticket, true);
        });
    });
}

void WeeklyService::end_launch(std::uint64_t ticket, bool emit) {
    // Harmless to call twice: an old ticket or a launch already ended is ignored. Raising the
    // ticket below turns away the callbacks still in flight, and the flags are reset before
    // `changed` so that listeners see no launch.
    if (ticket != launch_ticket_ || !launching) return;
    launching = false;
    ++launch_ticket_;
    if (launch_origin_) launch_origin_->visibility_changed.disconnect(launch_watch_);
    launch_origin_ = nullptr;
    launch_page_.clear();
    if (emit) changed.emit();
}

void WeeklyService::cancel_launch(bool emit) {
    if (launching) end_launch(launch_ticket_, emit);
}

// --- leaderboard ---

void WeeklyService::load_board(std::int64_t week, std::int64_t offset) {
    // One board request at a time. The flag is raised before `ensure_pilot`, which may itself wait
    // for a sync.
    if (board_busy || !network()) return;
    board_busy = true;
    notice.clear();
    changed.emit();
    const std::uint64_t gen = generation;
    const std::string pilot = profiles::active();
    Handle<WeeklyService> self(this);
    ensure_pilot([self, gen, pilot, week, offset](bool ok) {
        WeeklyService* me = self.get();
        if (!me) return;
        if (!ok || !me->account()) {
            // After a generation change the flag has already been lowered and may belong to a
            // newer request, so it is touched only when the generation is unchanged.
            if (me->generation == gen) {
                me->board_busy = false;
                me->changed.emit();
            }
            return;
        }
        Record payload = me->query("weekly_board");
        // A negative offset becomes 0. A negative week is left out of the request altogether,
        // which is what the default of -1 does.
        payload["offset"] = std::max<std::int64_t>(0, offset);
        if (week >= 0) payload["week"] = week;
        me->account()->call_rpc("qz_online", payload, [self, gen, pilot](Record reply) {
            WeeklyService* me = self.get();
            if (!me || !me->current(gen, pilot)) return;
            me->board_busy = false;
            const Record value = records::get_record(reply, "value");
            if (records::get_bool(reply, "ok") && value.contains("rows") && value["rows"].is_array()) {
                me->board = value;
                // The selected week is the one named in the reply, not the one asked for; -1
                // stands for a reply that names none.
                me->selected_week = records::as_integer(records::get_record(value, "schedule").value("week", Record())).value_or(-1);
            } else {
                // A failed or malformed reply empties the board, so rows of another page or week
                // do not stay under the error message.
                me->board = Record::object();
                me->notice = text("Classement indisponible. Réessaie.", "Leaderboard unavailable. Try again.");
            }
            me->changed.emit();
        });
    });
}

// --- attempt status ---

void WeeklyService::attempt_status(const std::string& attempt, std::function<void(Record)> done) {
    // An empty record means that no status was obtained, whatever the cause: no network, no pilot,
    // a reset or a failed call. `done` is called in each of these cases because `follow_up`
    // continues from it.
    if (!network()) return done(Record::object());
    const std::uint64_t gen = generation;
    Handle<WeeklyService> self(this);
    ensure_pilot([self, gen, attempt, done](bool ok) {
        WeeklyService* me = self.get();
        if (!me || !ok || !me->account() || me->generation != gen) return done(Record::object());
        Record payload = me->query("weekly_attempt");
        payload["attempt"] = attempt;
        me->account()->call_rpc("qz_online", payload, [self, gen, done](Record reply) {
            WeeklyService* me = self.get();
            if (!me || me->generation != gen) return done(Record::object());
            const Record value = records::get_record(reply, "value");
            if (records::get_bool(reply, "ok") && value.contains("attempt") && value["attempt"].is_object())
                return done(value["attempt"]);
            done(Record::object());
        });
    });
}

void WeeklyService::record_attempt(const Record& receipt, const std::string& attempt) {
    // A committed result is not lowered by a later, weaker receipt for the same attempt: "pending"
    // after "committed" is ignored, while another attempt id always replaces the record.
    if (attempt == last_attempt_id && records::get_text(last_attempt, "state") == "committed" &&
        records::get_text(receipt, "state") != "committed")
        return;
    last_attempt_id = attempt;
    // An empty receipt is stored as pending, the one state `follow_up` asks the server about; the
    // zero below makes that happen at the next eligible frame.
    last_attempt = receipt.is_object() && !receipt.empty() ? receipt : Record{{"state", "pending"}};
    next_refresh = 0;
    changed.emit();
}

void WeeklyService::local_changed() {
    AccountService* a = account();
    if (!a || !a->session) return;
    WeeklyLocal* l = local_session();
    if (!l) return;
    // Receipts are looked up by account and cloud pilot, hence the need for an open session.
    const Record receipt = l->latest(a->session->user_id, pilot_id);
    if (!receipt.empty()) {
        // The receipt has a state of its own and may hold a `weekly` record with another. A
        // "committed" receipt whose `weekly` is "rejected" becomes "progression_only": the
        // progress counted, the ranking did not. Without a `weekly` record the receipt itself is
        // used.
        const Record weekly = receipt.value("weekly", Record());
        last_attempt = weekly.is_object() ? weekly : receipt;
        if (records::get_text(receipt, "state") == "committed" && weekly.is_object() &&
            records::get_text(weekly, "state") == "rejected")
            last_attempt = {{"state", "progression_only"}};
    }
    if (l->disk_error) notice = text("Résultat non sauvegardé : vérifie l’espace disponible.", "Result not saved: check free storage.");
    changed.emit();
}

std::string WeeklyService::attempt_message() const {
    if (last_attempt.empty()) return "";
    const std::string state = records::get_text(last_attempt, "state");
    if (state == "progression_only")
        return text("Progression confirmée · délai de classement dépassé.", "Progress confirmed · leaderboard deadline passed.");
    if (state == "committed") {
        const std::string score = score_text(records::get_record(last_attempt, "score"));
        // The occurrence is compared before `improved`, so a result from last week is announced as
        // the previous challenge and not as a new best.
        if (records::get_text(last_attempt, "occurrence") != records::get_text(schedule, "occurrence"))
            return text("Défi précédent enregistré · ", "Previous challenge recorded · ") + score;
        if (records::get_bool(last_attempt, "improved")) return text("Nouveau meilleur résultat · ", "New personal best · ") + score;
        return text("Défi enregistré · ", "Challenge recorded · ") + score;
    }
    if (state == "rejected") return text("Cette tentative ne peut plus être classée.", "This attempt cannot be ranked.");
    // Reached by "pending" and by any state not handled above, so an unknown state reads as
    // awaiting confirmation.
    return text("Résultat en cours de confirmation. Actualise pour vérifier son enregistrement.",
                "Result awaiting confirmation. Refresh to check it was recorded.");
}

// --- podium rewards ---

bool WeeklyService::reward_context(std::uint64_t gen, const std::string& pilot) const {
    // Asked before the dialog is shown and handed to it as `context_valid`. It requires the home
    // page with no launch, resumable match or login screen.
    return current(gen, pilot) && network() && garage && garage->is_visible() && garage->page == "home" && !launching &&
           !garage->can_resume && !garage->login_screen;
}

void WeeklyService::present_reward() {
    // Called every frame, so an open dialog must stop it first. Awards are shown one at a time,
    // from the front of the list.
    if (reward_dialog || reward_inbox.pending.empty() || !garage || !garage->menu_root) return;
    const std::uint64_t gen = generation;
    const std::string pilot = profiles::active();
    if (!reward_context(gen, pilot)) return;
    auto dialog = std::make_unique<WeeklyRewardDialog>();
    dialog->receipt = reward_inbox.pending[0];
    Handle<WeeklyService> self(this);
    dialog->context_valid = [self, gen, pilot] {
        WeeklyService* me = self.get();
        return me && me->reward_context(gen, pilot);
    };
    // `add_child` takes ownership, so the receipt and `context_valid` are set beforehand and only
    // a plain pointer stays here. The handle made next tells later callbacks whether that dialog
    // still exists.
    reward_dialog = static_cast<WeeklyRewardDialog*>(garage->menu_root->add_child(std::move(dialog)));
    Handle<WeeklyRewardDialog> shown(reward_dialog);
    reward_dialog->dismissed.connect(this, [this, shown] {
        // The comparison keeps a late signal from an older dialog from clearing the pointer to a
        // newer one.
        if (reward_dialog && shown.get() == reward_dialog) reward_dialog = nullptr;
    });
    reward_dialog->acknowledged.connect(this, [this, shown] {
        WeeklyRewardDialog* d = shown.get();
        if (!d) return;
        const std::string id = records::get_text(d->receipt, "id");
        Handle<WeeklyService> me_handle(this);
        // Both handles are checked again because the dialog can close while the server answers.
        // Success closes it and makes a refresh due at once; failure leaves it open with its
        // error, so the player can try again.
        reward_inbox.acknowledge(id, [me_handle, shown](bool ok) {
            WeeklyService* me = me_handle.get();
            WeeklyRewardDialog* d = shown.get();
            if (!me) return;
            if (ok) {
                if (d) d->dismiss();
                me->next_refresh = 0;
            } else if (d) {
                d->show_error();
            }
        });
    });
}

void WeeklyService::clear_rewards() {
    reward_inbox.clear();
    if (reward_dialog) reward_dialog->dismiss();
    reward_dialog = nullptr;
}

// --- per frame ---

void WeeklyService::process(double delta) {
    if (!set_up_ || !garage) return;
    identity_wait_ -= delta;
    // A changed revision triggers the check at once; otherwise it waits for the countdown.
    if (const std::uint64_t revision = profiles::name_revision(); revision != identity_revision_ || identity_wait_ <= 0.0) {
        identity_revision_ = revision;
        identity_wait_ = IDENTITY_CHECK_SECONDS;
        if (profiles::active() != local_profile) identity_changed();
    }
    // Backs up the visibility signals, and also ends a launch whose origin is missing.
    if (launching && (!garage->is_visible() || !launch_origin_ || !launch_origin_->is_visible_in_tree())) cancel_launch(true);
    const std::string page = garage->page;
    if (!garage->is_visible() || !(weekly_page(page) || page == "achievements") || !network()) return;
    // Comes before the refresh and does not depend on `busy`, so an award already received can be
    // shown while a request runs.
    present_reward();
    if (now_ms() >= next_refresh && !busy) refresh();
}

void weekly_result_status::attach(Button* button, WeeklyService* service, const Record& receipt, const std::string& pilot,
                                  const std::string& attempt) {
    // The empty test is needed beside the comparison: a service with no pilot yet would otherwise
    // match an empty `pilot`.
    if (!button || !service || service->pilot_id.empty() || service->pilot_id != pilot) return;
    service->record_attempt(receipt, attempt);
    // Read after the receipt is filed, so the text describes this attempt. `record_attempt` may
    // have kept an earlier committed result for the same id, and the tooltip then shows that one.
    button->tooltip_text = service->attempt_message();
}

void weekly_result_status::return_to_challenge(GarageMenu& garage, const std::string& reason) {
    garage.navigate("weekly");
    WeeklyService* service = garage.weekly_service;
    if (!service) return;
    // An empty reason replaces the old notice too, so a message from before the match does not
    // linger on the page.
    service->notice = reason;
    if (SceneTree* tree = service->tree()) tree->call_deferred(service, [service] { service->refresh(); });
}

}  // namespace velkstra::game
