/*
 * Runs one Coliseum or Fugitif round for a friends room. `start` reads the begin message, builds
 * the match scene with its view, then puts an authority on it for the host or a mirror for a
 * guest. Room packets enter through `receive` and the transport; `frame` drives whichever side
 * exists, while `step` drives only a mirror. The result comes back to `finish`, which credits the
 * local pilot before showing anything, and `dispose` cuts the scene loose from this object.
 */
#include "game/network/room_mode_round.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/hash.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/useful_distance.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/network/round_room.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/room/protocol.hpp"
#include "game/session/coliseum_authority.hpp"
#include "game/session/coliseum_mirror.hpp"
#include "game/session/fugitif_authority.hpp"
#include "game/session/fugitif_mirror.hpp"
#include "game/session/mode_round_views.hpp"
#include "game/store/season_transaction.hpp"

namespace velkstra::game {

namespace {

// The local pilot's seat: its own input unless personally paused, then idle pedals (never
// nothing: the local car is never handed to a bot).
class LocalSeat : public InputSource {
public:
    // The adapter is held by reference, so the seat must not outlive it; `dispose` destroys the
    // authority or mirror that received the seat.
    explicit LocalSeat(const RoomModeRound& adapter) : adapter_(adapter) {}
    std::optional<SlotInput> read(std::uint64_t step) override {
        // The pause is tested first so that it also overrides `local_input`, which in turn takes
        // precedence over the view's pads and keys.
        if (adapter_.personal_pause) return SlotInput{};
        if (adapter_.local_input) return adapter_.local_input();
        return view_ ? view_->read(step).value_or(SlotInput{}) : SlotInput{};
    }
    // Borrowed from the adapter's `view_input_`; null when the round has no view, and the seat
    // then reads as idle.
    InputSource* view_ = nullptr;

private:
    const RoomModeRound& adapter_;
};

}  // namespace

RoomModeRound::RoomModeRound(RoundRoom& round_room) : transport(&round_room), room_(round_room) {}

// Destroyed without a dispose (the room or the tree going away) the scene is only made inert: the
// tree that owns it may be tearing down, and frees it itself.
RoomModeRound::~RoomModeRound() { dispose(false); }

// Prepares the round's state first, because `make_game` reads the seat, role, counts and ids set
// here. When no scene can be made it returns false before creating an authority or mirror, and
// `frame` and `step` then do nothing since `game_` is null.
bool RoomModeRound::start(const Record& value, bool hosting, RoundSeating seating) {
    seating_ = std::move(seating);
    options = value.contains("options") ? value["options"] : Record::object();
    // Any mode other than "fugitif" is played as a Coliseum.
    game_mode = options.value("mode", "coliseum") == "fugitif" ? "fugitif" : "coliseum";
    series_id = value.value("series", "");
    room_epoch = value.value("epoch", std::int64_t{1});
    // The epoch makes the id differ between rounds of a series: session "s", series "a" and epoch
    // 2 give "s:a:2". The same id is later used to credit the result.
    session_id = value.value("session", "") + ":" + series_id + ":" + std::to_string(room_epoch);
    members = value.contains("players") && value["players"].is_array() ? value["players"] : Record::array();
    humans = static_cast<int>(members.size());
    round_.mode = game_mode;
    round_.id = session_id;
    round_.members = members;
    round_.humans = humans;
    // `round_.members` must be filled before this lookup. A negative seat becomes 0, so that
    // `local_seat` can serve as an index.
    local_seat = std::max(0, round_.seat_of(room_.local_member()));
    is_host = hosting;
    active = true;
    profile_id = seating_.reward_profile;
    // A Coliseum counts bots among its racers, 10 in all by default; for a Fugitif only the people
    // are counted here.
    race_count = game_mode == "coliseum" ? options.value("count", 10) : humans;
    // Taken at the start and kept until `credit`, so the result is recorded with the binding the
    // round began under.
    season_binding = season_transaction::capture();
    game_ = make_game();
    // The handle lets `dispose` find out whether the tree has already freed the scene, which the
    // raw `game_` pointer cannot tell.
    game_handle_ = Handle<Node>(game_);
    if (!game_) return false;
    round_.members = members;  // the Coliseum's bots now follow the people
    // This has to follow `make_game`: the authority and the mirror need the built match, and
    // `local_source` needs the input that `attach_views` obtained.
    if (is_host) {
        std::unique_ptr<ModeAuthority> made;
        if (arena) made = std::make_unique<ColiseumAuthority>(transport, round_, local_seat, *arena, local_source());
        else made = std::make_unique<FugitifAuthority>(transport, round_, local_seat, *fugitif, local_source());
        made->clock = [this] { return room_.now(); };
        made->connected = [this](const std::string& pid) { return room_.connected(pid); };
        // Read from the room each time it is called, so it includes rounds that ended after this
        // start.
        made->history = [this] {
            Record history = Record::array();
            for (const auto& earlier : room_.result_rounds()) history.push_back(earlier);
            return history;
        };
        made->on_go = [this] { begin_racing(); };
        made->on_result = [this](const Record& result) { finish(result); };
        authority = std::move(made);
    } else {
        std::unique_ptr<ModeMirror> made;
        if (arena) made = std::make_unique<ColiseumMirror>(transport, round_, *arena, mapping, local_source());
        else made = std::make_unique<FugitifMirror>(transport, round_, *fugitif, local_source());
        made->on_go = [this] { begin_racing(); };
        made->on_result = [this](const Record& result) { finish(result); };
        made->on_closed = [this] { leave(); };
        mirror = std::move(made);
        // Called last, once the callbacks are set and `mirror` holds the object, so whatever it
        // sets off finds them in place.
        mirror->loaded();
    }
    return true;
}

// Each call makes a new seat owned by its receiver, while the view input behind it stays owned by
// this adapter.
std::unique_ptr<InputSource> RoomModeRound::local_source() {
    auto seat = std::make_unique<LocalSeat>(*this);
    seat->view_ = view_input_.get();
    return seat;
}

Node* RoomModeRound::make_game() {
    SceneTree* tree = seating_.tree;
    if (!tree) return nullptr;
    // Keeps a difficulty from the room's options within 0 to 2; a value of 5 plays as 2.
    const int difficulty = std::clamp(options.value("difficulty", 1), 0, 2);
    if (game_mode == "coliseum") {
        auto made = std::make_unique<ArenaMatch>("RoomArena");
        ArenaSetup setup;
        setup.authoritative = is_host;
        setup.online = true;
        setup.surface = options.value("track", "earth");
        setup.bot_difficulty = difficulty;
        // Every phone seeds the arena with the room's session id: the same bots, named alike.
        setup.match_seed = 1 + hash::string_hash(seating_.room_id);
        // The arena puts the local pilot first, so `mapping` turns an arena index into a room
        // seat. With local seat 2 and 5 racers it is {2, 0, 1, 3, 4}: arena index 1 is room seat
        // 0.
        mapping.clear();
        mapping.push_back(local_seat);
        for (int i = 0; i < race_count; ++i)
            if (i != local_seat) mapping.push_back(i);
        // Every human seat, the local one too, under the name the room gives it on every phone.
        const std::vector<std::string>& seat_names = seating_.names;
        Record roster = Record::array();
        // People hold the lowest seats, so the first `humans` entries of `mapping` are exactly
        // theirs: with 3 people and local seat 2, they are 2, 0 and 1.
        for (int a = 0; a < humans; ++a) {
            const auto slot = static_cast<std::size_t>(mapping[static_cast<std::size_t>(a)]);
            Record seat = members[slot];
            if (slot < seat_names.size()) seat["name"] = seat_names[slot];
            roster.push_back(seat);
        }
        setup.online_roster = roster;
        setup.locale = "fr";
        made->set_up(std::move(setup));
        // The tree owns the arena from here on; `a` and `arena` are borrowed pointers.
        ArenaMatch* a = static_cast<ArenaMatch*>(tree->root()->add_child(std::move(made)));
        const int model = static_cast<int>(members.empty() ? 0 : members[static_cast<std::size_t>(local_seat)].value("vehicle", 0));
        // The tree already owns the arena, so a failed start queues it for freeing instead of
        // deleting it, and `arena` stays null.
        if (!a->start_match(race_count, model)) {
            a->queue_free();
            return nullptr;
        }
        arena = a;
        attach_views(*a);
        // The host's arena waits for the go; a guest's only mirrors.
        a->set_menu_open(is_host);
        // Past the people, arena index and room seat are the same number, so bots can be appended
        // in order without `mapping`. `humans` keeps the count of people while `members` grows.
        // With 3 people, index 3 becomes "bot-0".
        for (int i = humans; i < race_count && i < static_cast<int>(a->roster().size()); ++i) {
            const Record card = i < static_cast<int>(a->pilot_roster().size()) ? a->pilot_roster()[static_cast<std::size_t>(i)] : Record::object();
            Record bot{{"name", a->roster()[static_cast<std::size_t>(i)]},
                       {"bot", true},
                       {"vehicle", i < static_cast<int>(a->models_used().size()) ? a->models_used()[static_cast<std::size_t>(i)] : 0},
                       {"level", 0},
                       {"pid", "bot-" + std::to_string(i - humans)}};
            // The arena's own bot card dresses the seat as every phone draws it.
            if (card.is_object())
                for (const char* key : {"paint", "avatar", "livery", "sticker", "marking", "number"})
                    if (card.contains(key)) bot[key] = card[key];
            members.push_back(bot);
        }
        return a;
    }
    auto made = std::make_unique<FugitifMatch>("RoomFugitif");
    FugitifSetup setup;
    setup.duel = true;
    setup.local_network = true;
    setup.network = true;  // the room credits each phone's own pilot, never the match itself
    setup.authority = is_host;
    setup.track_id = options.value("track", 0);
    setup.bot_count = options.value("bots", 4);
    setup.difficulty = difficulty;
    setup.seed_value = options.value("seed", std::int64_t{9027});
    // This id belongs to one round, whereas `series_id` below leaves out the epoch and is shared
    // by the rounds of the series.
    setup.session_id = session_id;
    setup.local_slot = local_seat;
    // The match starts out waiting, since the go only comes later through the authority or the
    // mirror.
    setup.waiting = true;
    setup.series_id = seating_.room_id + ":" + series_id;
    setup.round_number = static_cast<int>(room_epoch);
    setup.last_round = !has_next_round();
    // The trucks wear the members' own cards, cleaned as the room cleans any peer's profile.
    if (humans >= 2) {
        setup.public_cards = Record::array({members[0], members[1]});
        setup.clean_card = [](const Record& card) { return protocol::clean_profile(card); };
    }
    made->configure(std::move(setup));
    FugitifMatch* f = static_cast<FugitifMatch*>(tree->root()->add_child(std::move(made)));
    // A duel needs two rigs; with fewer, the match is handed back to the tree for freeing and
    // `start` fails.
    if (f->rigs().size() < 2) {
        f->queue_free();
        return nullptr;
    }
    fugitif = f;
    attach_views(*f);
    return f;
}

// The player's view of the round, from the registry: its pads and keys drive the local seat
// through this adapter, its pause is personal and its quit goes back to the room.
void RoomModeRound::attach_views(Node& match) {
    // A scene that is not a `MatchCore` gets no view, which leaves the local seat idle unless
    // `local_input` is set.
    auto* core = dynamic_cast<MatchCore*>(&match);
    if (!core) return;
    ModeRoundHooks hooks;
    hooks.request_pause = [this](bool value) { request_pause(value); };
    hooks.leave = [this] { leave(); };
    hooks.next_round = [this] {
        // Only the host can ask for another round, and only while the series has one left; on a
        // guest this does nothing.
        if (is_host && has_next_round()) room_.request_next();
    };
    hooks.hosting = is_host;
    hooks.has_next = has_next_round();
    hooks.round = static_cast<int>(room_epoch);
    // A round count of 0 or less is shown as 1.
    hooks.rounds = static_cast<int>(std::max<std::int64_t>(1, options.value("rounds", std::int64_t{1})));
    hooks.local_seat = local_seat;
    hooks.pilot = profile_id;
    views = room_.round_views(game_mode, *core, hooks);
    if (!views) return;
    view_input_ = views->local_input();
    // The two callbacks below borrow this pointer, so they may be called only while `views` still
    // owns the view.
    ModeRoundView* shown = views.get();
    show_pause = [shown](bool value) { shown->show_pause(value); };
    show_results = [shown](const Record& credited, const std::string& note) { shown->show_results(credited, note); };
}

// Reached from the go of either side, the authority's on the host or the mirror's on a guest.
void RoomModeRound::begin_racing() {
    racing = true;
    if (on_racing) on_racing();
}

void RoomModeRound::frame(double delta) {
    if (!active || !game_) return;
    if (authority) authority->frame(delta);
    if (mirror) {
        mirror->frame(delta);
        accepted_snapshots = mirror->accepted_snapshots;
    }
}

// Only a guest has work here; the host's authority advances in `frame`.
void RoomModeRound::step(double delta) {
    if (!active || !game_ || !mirror) return;
    mirror->step(delta);
}

// Gives the local seat the same order of sources as `LocalSeat`. Other seats are known only to the
// host's authority, so a guest gets idle input for them.
SlotInput RoomModeRound::command_for(int slot) const {
    if (slot == local_seat) {
        if (personal_pause) return SlotInput{};
        if (local_input) return local_input();
        return view_input_ ? view_input_->read(0).value_or(SlotInput{}) : SlotInput{};
    }
    return authority ? authority->seat_input(slot) : SlotInput{};
}

void RoomModeRound::receive(const std::string& sender, const Record& packet) {
    if (!active) return;
    transport.deliver(sender, packet);
    // The delivery may have brought in a snapshot, so the count is refreshed at once instead of at
    // the next frame.
    if (mirror) accepted_snapshots = mirror->accepted_snapshots;
}

Record RoomModeRound::local_order(const Record& host_record) const { return ColiseumMirror::local_order(mapping, host_record); }

void RoomModeRound::finish(const Record& result) {
    // A result that arrives twice is credited and shown once, and one that arrives after `dispose`
    // is ignored.
    if (results_shown || !active) return;
    final_result = result;
    results_shown = true;
    personal_pause = false;
    // Must come before the display, which reads the `reward` and `reward_note` filled in here.
    credit();
    if (on_finished) on_finished(final_result);
    if (show_results) show_results(reward, reward_note);
}

Record RoomModeRound::career_context() const {
    // Taken from the count made at the start, because a Coliseum's `members` also lists the bots
    // by now. With 10 racers and 3 people, the context reports 7 bots.
    const int people = humans;
    if (game_mode == "fugitif") {
        return Record{{"track", fugitif ? fugitif->course_id() : std::string(fugitif_config::COURSES[0])},
                      {"ruleset", std::string(fugitif_config::RULESET) + ":" + std::string(UsefulDistance::VERSION)},
                      {"difficulty", options.value("difficulty", 1)},
                      {"vehicle", 0},
                      {"humans", people},
                      {"bots", options.value("bots", 4)}};
    }
    return Record{{"track", options.value("track", "earth")},
                  {"ruleset", std::string(coliseum_config::RULES_VERSION)},
                  {"difficulty", options.value("difficulty", 1)},
                  {"vehicle", local_seat < static_cast<int>(members.size()) ? members[static_cast<std::size_t>(local_seat)].value("vehicle", 0) : 0},
                  {"humans", people},
                  {"bots", race_count - people}};
}

void RoomModeRound::credit() {
    // True only for the last round: in a series of 3, epochs 1 and 2 give false and epoch 3 gives
    // true. Without a `rounds` option the series has one round.
    const bool complete = room_epoch == options.value("rounds", std::int64_t{1});
    const Record stamp = career_result::stamp(seating_.room_id + ":" + series_id, std::to_string(room_epoch), complete, career_context());
    const int seat = round_.seat_of(room_.local_member());
    reward = shared_writer::local_result(profile_id, game_mode, session_id, seat, final_result, options, stamp, season_binding);
    reward_note.clear();
    // A missing `persisted` field counts as not saved, so the player sees the note in that case
    // too.
    if (reward.value("persisted", false) != true) {
        const std::string reason = reward.value("reason", "");
        reward_note = std::string("Progression non enregistrée · ") + reason;
    }
}

// With 3 rounds, epoch 2 has a next one and epoch 3 does not.
bool RoomModeRound::has_next_round() const { return room_epoch < options.value("rounds", std::int64_t{1}); }

void RoomModeRound::request_pause(bool value) {
    // Set before the scene is checked, since the local seat's input goes idle on this flag alone.
    personal_pause = value;
    if (!game_) return;
    if (fugitif) {
        // The shared round never stops: the host's own match keeps running under its panel.
        if (auto* guest = dynamic_cast<FugitifMirror*>(mirror.get())) guest->pause(value);
        fugitif->set_menu_open(value);
    }
    // In a Coliseum this panel and the idle input are the whole pause; the arena itself is not
    // told.
    if (show_pause) show_pause(value);
}

void RoomModeRound::leave(const std::string&) {
    // Leaving does not end the round here: `active` stays true until `dispose`.
    if (!active) return;
    if (mirror) mirror->leave();
    // On the host this ends the round for every phone; on a guest only for itself.
    if (on_leave) on_leave(LEAVE_REASON);
}

// Can run twice, as when the destructor follows an explicit call: by then the handle and pointers
// are empty and nothing is touched again.
void RoomModeRound::dispose(bool free_scene) {
    active = false;
    // The scene is freed at a frame's end and may still be stepped before: it must no longer
    // reach this adapter, which may be gone by then. At the tree's teardown the scene may be gone
    // before the adapter.
    Node* live = game_handle_.get();
    // With the scene already freed, these pointers would dangle, so they are cleared before the
    // blocks that use them.
    if (!live) arena = nullptr, fugitif = nullptr;
    // The authority and the mirror go before `view_input_`, because the local seat they were given
    // still points to it.
    authority.reset();
    mirror.reset();
    if (arena) {
        // Without authority and with its menu open, the arena stays inert if it is stepped again
        // before being freed.
        arena->set_authoritative(false);
        arena->set_menu_open(true);
    }
    if (fugitif) {
        fugitif->stop_authority();
        fugitif->set_waiting(true);
    }
    // Frees the scene only if it is still alive and attached to a tree; the destructor passes
    // false and leaves that to the tree.
    if (free_scene && live && live->tree()) live->queue_free();
    views.reset();
    view_input_.reset();
    game_ = nullptr;
    game_handle_ = Handle<Node>();
    arena = nullptr;
    fugitif = nullptr;
}

}  // namespace velkstra::game
