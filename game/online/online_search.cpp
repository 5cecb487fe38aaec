/*
 * Drives one matchmaking attempt as a small state machine around active_, assignment_ and the
 * preparation's token_. search() resets the state and starts the queue, whose four signals come
 * back to the private handlers; these ignore replies once active_ is false. An assignment keeps
 * the search active and passes it to join_match, while a failure, a fallback or leave() ends it. A
 * failure goes first to the age gate's silent end, then to the friends group, and last to the
 * panel.
 */
#include "game/online/online_search.hpp"

#include "engine/core/log.hpp"
#include "engine/core/translation.hpp"
#include "game/account/access_gate.hpp"
#include "game/online/client_presentation.hpp"
#include "game/online/match_options.hpp"
#include "game/online/matchmaking_queue.hpp"
#include "game/online/modes.hpp"

namespace velkstra::game {

namespace {

// A King search pairs drivers of a similar level and fills the rest with bots.
constexpr const char* KING_SEARCHING = "Recherche de pilotes de niveau proche…";
constexpr const char* KING_PLAYERS = "Recherche de pilotes de niveau proche ; bots pour compléter.";
constexpr const char* SEARCHING = "Recherche de pilotes…";
constexpr const char* WAITING = "Recherche…";
// The server's waiting line is shown only when it is a short text.
constexpr std::size_t LINE_LIMIT = 160;

}  // namespace

OnlineSearch::OnlineSearch() {
    set_name("OnlineSearch");
    queue_ = emplace_child<MatchmakingQueue>();
    queue_->queue_status.connect(this, [this](Record reply) { status(reply); });
    queue_->assigned.connect(this, [this](Record reply) { assigned(reply); });
    queue_->local_fallback.connect(this, [this](Record reply) { local(reply); });
    queue_->failed.connect(this, [this](std::string reason) { failed(reason); });
}

OnlineSearch::~OnlineSearch() { unwatch_gate(); }

void OnlineSearch::watch_gate() {
    std::shared_ptr<AccessGate> wanted = access_gate_handle();
    // Both search() and enter_tree() come here, so a gate already watched is not watched twice; a
    // replaced gate is released before the new one is taken.
    if (wanted == gate_ && gate_token_ >= 0) return;
    unwatch_gate();
    gate_ = std::move(wanted);
    // The callback holds the instance id, not this, so a call arriving after the node is gone
    // finds no object and does nothing.
    gate_token_ = gate_->watch([id = instance_id()] {
        if (auto* self = Handle<OnlineSearch>(id).get()) self->gate_changed();
    });
}

void OnlineSearch::unwatch_gate() {
    if (gate_ && gate_token_ >= 0) gate_->unwatch(gate_token_);
    gate_token_ = -1;
    gate_.reset();
}

void OnlineSearch::enter_tree() { watch_gate(); }

void OnlineSearch::exit_tree() { unwatch_gate(); }

// Compares with the revision noted when the search started, which reveals a change even if the
// failure it caused arrives before the gate's own callback.
bool OnlineSearch::gate_moved() const { return access_gate().revision() != gate_revision_; }

void OnlineSearch::gate_changed() {
    // Until the match is assigned the search is the queue's; the link and the match's session
    // answer for what comes after.
    if (!active_ || !assignment_.empty()) return;
    log::info("online search: the age gate changed; the search ends");
    leave();
}

Record OnlineSearch::requested_options() const {
    // What the queue holds as requested wins; the options source, cleaned for the mode, answers
    // only while the queue has none.
    if (queue_ && !queue_->requested_options.empty()) return queue_->requested_options;
    return options_source ? match_options::clean(mode, options_source()) : Record::object();
}

Record OnlineSearch::members() const {
    const Record seats = match_members ? match_members() : Record();
    return seats.is_array() ? seats : Record::array();
}

void OnlineSearch::search() {
    if (active_) return;
    match_members = nullptr;
    mode = modes::canonical(mode);
    profile_ = profile_source ? profile_source() : Record::object();
    if (!profile_.is_object()) profile_ = Record::object();
    group_ = group_source ? group_source() : Record::object();
    if (!group_.is_object()) group_ = Record::object();
    // A group launch that carries a profile record overrides the player's own; otherwise the one
    // from profile_source stays.
    if (!group_.empty() && group_.value("profile", Record()).is_object()) profile_ = group_["profile"];
    assignment_ = Record::object();
    match_begun = false;
    if (tree()) watch_gate();
    // The revision, the token and active_ are set before the queue starts, because its handlers
    // and gate_moved() depend on them.
    gate_revision_ = access_gate().revision();
    token_ = preparation_.begin("global");
    active_ = true;
    const bool king = mode == "king";
    status_ = king ? KING_SEARCHING : SEARCHING;
    if (king) preparation_.set_detail(token_, "players", KING_PLAYERS);
    if (account) queue_->account = account;
    if (clock) queue_->clock = clock;
    const Record options = options_source ? options_source() : Record::object();
    changed.emit();
    if (!group_.empty()) queue_->search_group(group_);
    else queue_->search(profile_, mode, options.is_object() ? options : Record::object());
}

// The party of the launch must still be the pilot's current group; an empty party never matches,
// even when group_id() is empty too.
bool OnlineSearch::friend_group_active() const {
    if (group_.empty() || !group_id) return false;
    const std::string party = records::get_text(group_, "party");
    return !party.empty() && group_id() == party;
}

void OnlineSearch::status(const Record& reply) {
    if (!active_) return;
    const std::string state = records::get_text(reply, "state");
    std::string message = records::get_text(reply, "message");
    // The limit counts bytes, and a longer line is dropped whole rather than cut, so the default
    // text takes its place.
    if (message.size() > LINE_LIMIT) message.clear();
    if (state == "waiting" || state == "assigned") preparation_.complete(token_, "service");
    if (mode == "king") {
        status_ = message.empty() ? KING_SEARCHING : message;
    } else {
        status_ = message.empty() ? WAITING : message;
        preparation_.set_detail(token_, "players", status_);
    }
    changed.emit();
}

void OnlineSearch::assigned(const Record& assignment) {
    if (!active_) return;
    // Once this is non-empty, gate_changed() no longer ends the search and failed() skips its gate
    // test.
    assignment_ = assignment;
    const bool english = translation::locale().rfind("en", 0) == 0;
    const std::string text = client_presentation::assigned_text(mode, assignment, queue_->requested_options, english);
    preparation_.complete(token_, "service");
    preparation_.complete(token_, "players");
    preparation_.set_detail(token_, "connection", text);
    changed.emit();
    if (join_match) join_match(assignment);
    else log::info("online search: match assigned; joining it needs the realtime match link");
}

void OnlineSearch::local(const Record& reply) {
    if (!active_) return;
    if (play_local) {
        // The search is over before play_local runs, so late queue replies are ignored and the
        // hook may start another search.
        active_ = false;
        preparation_.complete(token_, "service");
        preparation_.complete(token_, "players");
        changed.emit();
        play_local(reply);
        return;
    }
    failed(translation::locale().rfind("en", 0) == 0 ? "No server available for this mode. Try again shortly."
                                                     : "Aucun serveur disponible pour ce mode. Réessaie dans un instant.");
}

bool OnlineSearch::hand_to_group(const std::string& reason) {
    if (!active_ || match_begun || reason.empty() || !group_failed || !friend_group_active()) return false;
    log::info("online search: the group's launch failed; the group takes it back");
    // The copy keeps the callable alive if the handler replaces group_failed while it runs.
    auto hook = group_failed;
    hook(reason);
    // The group's race hook lets the search go; without one the search still ends, silently.
    if (active_) leave();
    return true;
}

void OnlineSearch::failed(const std::string& reason) {
    if (!active_) return;
    // A failure the gate's change caused (a request it cut off) is that change's silent end.
    if (assignment_.empty() && gate_moved()) {
        gate_changed();
        return;
    }
    if (hand_to_group(reason)) return;
    // Cleared before the listeners and the hook run, so they see an ended search, and a later
    // leave() will not cancel the failed preparation.
    active_ = false;
    status_ = reason;
    preparation_.fail(token_, reason);
    changed.emit();
    if (failure_shown) {
        auto hook = failure_shown;
        hook(reason);
    }
}

// True means the group took the failure over; false means the search ended here, either by leave()
// or through failed().
bool OnlineSearch::match_ended(const std::string& reason) {
    if (reason.empty()) {
        leave();
        return false;
    }
    if (hand_to_group(reason)) return true;
    failed(reason);
    return false;
}

void OnlineSearch::leave() {
    const bool was_active = active_;
    // Dropped before the queue is cancelled, so that signals it may send while closing meet the
    // handlers' active_ test and change nothing.
    active_ = false;
    if (queue_) {
        queue_->cancel_search();
        queue_->close();
    }
    // Only a running search cancels its preparation; after a failure the error stays on it.
    if (was_active) preparation_.cancel(token_);
    status_.clear();
    assignment_ = Record::object();
    group_ = Record::object();
    changed.emit();
}

}  // namespace velkstra::game
