/*
 * Runs one fugitif or coliseum round inside a room session: the host simulates, the guests mirror
 * it. start() copies the settings, builds the scene through make_game() and has a guest report
 * `loaded`; the host sends `go` once no connected human is still loading. From then on step()
 * gathers controls, frame() paces the host's snapshots, and receive() checks packets and routes
 * them to the host or guest side. Once final_result is set, snapshots and guest controls stop, and
 * finish_client() credits this phone's pilot and shows the results. dispose() detaches the scene
 * from the adapter at the end.
 */
#include "game/network/mode_race.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum_view/arena_view.hpp"
#include "game/coliseum_view/coliseum_hud.hpp"
#include "game/coliseum_view/results_panel.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/fugitif/duel_snapshot.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/useful_distance.hpp"
#include "game/fugitif_view/fugitif_hud.hpp"
#include "game/fugitif_view/fugitif_presentation.hpp"
#include "game/fugitif_view/fugitif_results.hpp"
#include "game/lan/room_transport.hpp"
#include "game/network/room_session.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/shared_writer.hpp"
#include "game/room/protocol.hpp"
#include "game/room/room_schema.hpp"
#include "game/store/season_transaction.hpp"

namespace velkstra::game {

namespace {

// Serials arrive as plain numbers, so 5 and 5.0 pass while 5.5, -1, NaN and text do not. The 1e12
// ceiling keeps the callers' cast to int64 defined, and stays in the range where a double holds
// whole numbers exactly.
bool whole_serial(const Record& value) {
    if (!value.is_number()) return false;
    const double v = value.get<double>();
    return std::isfinite(v) && v >= 0.0 && v <= 1e12 && std::trunc(v) == v;
}

}  // namespace

// ---- transport ----

std::string ModeTransport::local_id() const { return room ? room->local_pid : std::string(); }

// Turns a player id into a transport link: "server" becomes the transport's host id, and other ids
// are looked up in the room's peers, on the host alone. A guest addressing another guest, or a
// host addressing an id with no peer entry, ends with an empty link and sends nothing.
void ModeTransport::send_to(const std::string& pid, const Record& packet, bool reliable) {
    if (!room || !room->transport) return;
    std::string link;
    if (pid == "server") {
        link = room->transport->host_id();
    } else if (room->is_host) {
        const auto it = room->peers.find(pid);
        if (it != room->peers.end()) link = it->second;
    }
    if (link.empty()) return;
    // The wrapper carries the room's current epoch. The packet inside has an epoch of its own,
    // fixed at 1 by envelope(), and tells rounds apart by its id instead.
    room->transport->send_to(link, Record{{"type", "mode_packet"}, {"epoch", room->epoch}, {"packet", packet}}, reliable);
}

// Skipping the local id lets the host pass the whole seat list, itself included, without sending
// itself a packet.
void ModeTransport::send_many(const std::vector<std::string>& pids, const Record& packet, bool reliable) {
    for (const auto& pid : pids)
        if (pid != local_id()) send_to(pid, packet, reliable);
}

void ModeTransport::flush_realtime() {
    if (room && room->transport) room->transport->flush_realtime();
}

// ---- the adapter ----

ModeRace::ModeRace(RoomSession& session) : room(session), transport(&session) {}

// Destroyed without a dispose (the room or the tree going away) the scene is only made inert: the
// tree that owns it may be tearing down, and frees it itself.
ModeRace::~ModeRace() { dispose(false); }

double ModeRace::now() const { return room.now(); }

// The rules version goes into each envelope and receive() compares it, so phones whose versions
// differ drop each other's packets. Tracks are numbers for fugitif and names for the coliseum, the
// two types make_game() reads from the `track` option.
Record ModeRace::network_rules(const std::string& mode) {
    if (mode == "fugitif")
        return Record{{"rules_version", std::string(fugitif_config::RULESET)}, {"tracks", Record::array({0, 1, 2, 3, 4, 5})}};
    return Record{{"rules_version", std::string(coliseum_config::RULES_VERSION)},
                  {"tracks", Record::array({"earth", "glacier", "dune", "promontoire"})}};
}

// Type aside, these are the fields receive() compares before it routes a packet. The id includes
// the series and the room epoch, so a packet left over from an earlier round of the series does
// not match.
Record ModeRace::envelope(const std::string& type) const {
    return Record{{"type", type}, {"mode", game_mode}, {"rules", network_rules(game_mode)["rules_version"]}, {"id", session_id}, {"epoch", 1}};
}

// Searches the human seats alone: make_game() may append bots to `members` with ids like "bot-0",
// and such an id must not pass for a player's seat. An unknown id gives -1.
int ModeRace::seat_of(const std::string& pid) const {
    for (std::size_t i = 0; i < members.size() && static_cast<int>(i) < humans; ++i)
        if (members[i].value("pid", "") == pid) return static_cast<int>(i);
    return -1;
}

// The order matters: `members` and `humans` must be set before seat_of() searches them, and all
// the round's settings before make_game() reads them. Returns false when no scene could be built.
bool ModeRace::start(const Record& value, bool hosting) {
    options = value.contains("options") ? value["options"] : Record::object();
    game_mode = options.value("mode", "coliseum") == "fugitif" ? "fugitif" : "coliseum";
    series_id = value.value("series", "");
    room_epoch = value.value("epoch", std::int64_t{1});
    // Session "s1", series "7" and epoch 2 give "s1:7:2", an id that differs from round to round.
    session_id = value.value("session", "") + ":" + series_id + ":" + std::to_string(room_epoch);
    members = value.contains("players") && value["players"].is_array() ? value["players"] : Record::array();
    humans = static_cast<int>(members.size());
    local_seat = std::max(0, seat_of(room.local_pid));
    is_host = hosting;
    active = true;
    profile_id = room.reward_profile_id;
    // In the coliseum this counts all the cars, 10 unless the options say otherwise, and bots fill
    // the seats the humans leave. In fugitif it counts the humans alone; the match gets its bots
    // from the `bots` option.
    race_count = game_mode == "coliseum" ? options.value("count", 10) : humans;
    // Taken at the start and handed to credit() at the end, so the reward is written with the
    // binding the round began under.
    season_binding = season_transaction::capture();
    loaded.clear();
    // The host sends itself no `loaded`, so its own seat is marked here; otherwise frame() would
    // wait for it and the round would not start.
    if (is_host) loaded[room.local_pid] = true;
    game_ = make_game();
    // The tree owns the scene and may free it first. The plain pointer cannot show that, so
    // dispose() asks this handle.
    game_handle_ = Handle<Node>(game_);
    if (!game_) return false;
    // Sent after the scene exists, because a host that is already racing answers at once with `go`
    // and a snapshot, which need a scene to land in.
    if (!is_host) transport.send_to("server", envelope("loaded"));
    return true;
}

// Builds the round's scene, adds it to the tree's root and wires its inputs, views and end signal
// to this adapter. The tree owns the scene; `arena` or `fugitif` merely points at it, and is set
// once the match is known to be usable. Returns null without a tree or when the match cannot
// start.
Node* ModeRace::make_game() {
    SceneTree* tree = room.tree();
    if (!tree) return nullptr;
    // Without drawing, the round still runs: the view, the local control readers and the pause and
    // results hooks stay unset, and the code that calls them tests for that.
    const bool draws = room.scene != nullptr && room.draws_rounds;
    const int difficulty = std::clamp(options.value("difficulty", 1), 0, 2);
    if (game_mode == "coliseum") {
        auto made = std::make_unique<ArenaMatch>("RoomArena");
        made->authoritative = is_host;
        made->render_enabled = draws;
        made->test_quiet = !draws;
        made->online = true;
        made->surface = options.value("track", "earth");
        made->bot_difficulty = difficulty;
        // Every phone seeds the arena with the room's session id: the same bots, named alike.
        made->match_seed = 1 + hash::string_hash(room.session_id);
        // Slot a of this phone's arena stands for room seat mapping[a], with the local player in
        // slot 0. Local seat 2 of 4 cars gives {2, 0, 1, 3}; local seat 0 gives the identity.
        // local_order() applies the same table to the host's records.
        mapping.clear();
        mapping.push_back(local_seat);
        for (int i = 0; i < race_count; ++i)
            if (i != local_seat) mapping.push_back(i);
        // Every human seat, the local one too, under the name the room gives it on every phone.
        const std::vector<std::string> seat_names = room.names();
        Record roster = Record::array();
        for (int a = 0; a < humans; ++a) {
            // The first `humans` entries of `mapping` are the human seats with the local one in
            // front, so this index stays within `members` as long as race_count covers all the
            // humans.
            const auto slot = static_cast<std::size_t>(mapping[static_cast<std::size_t>(a)]);
            Record seat = members[slot];
            if (slot < seat_names.size()) seat["name"] = seat_names[slot];
            roster.push_back(seat);
        }
        made->online_roster = roster;
        made->locale = "fr";
        ArenaMatch* a = static_cast<ArenaMatch*>(tree->root()->add_child(std::move(made)));
        const int model = static_cast<int>(members.empty() ? 0 : members[static_cast<std::size_t>(local_seat)].value("vehicle", 0));
        // The match is already in the tree by now, so a failed start queues it for freeing instead
        // of deleting it, and `arena` stays unset.
        if (!a->start_match(race_count, model)) {
            a->queue_free();
            return nullptr;
        }
        arena = a;
        if (is_host) {
            // Every person's seat takes its whole command, shield taps included: the host's own
            // through player_command, a guest's from its last input (never handed to a bot).
            a->seat_command = [this](int slot) -> std::optional<ArenaCommand> {
                // Slot 0 is served by player_command, and slots from `humans` up are not people's,
                // so both get no command from here. The slot is used directly as a room seat,
                // which relies on `mapping` being the identity on the host, that is, on the host
                // sitting in seat 0.
                if (slot < 1 || slot >= humans) return std::nullopt;
                return command_for(slot, 0.0);
            };
            // Connected on the host alone: a guest's round ends with the `result` packet, whatever
            // its own arena does.
            a->finished.connect([this](int) { finish_host(); });
            a->impact.connect([this](const std::vector<ImpactEvent>& events) {
                // One serial per batch of impacts, and the list keeps just the latest batch, cut
                // at 12 pairs. Each snapshot carries both, so a batch is repeated with the same
                // serial until the next one replaces it.
                ++impact_serial;
                recent_impacts = Record::array();
                for (std::size_t i = 0; i < events.size() && i < 12; ++i)
                    recent_impacts.push_back(Record{{"a", events[i].a}, {"b", events[i].b}});
            });
        }
        if (draws) {
            // The player's view of the round: its pads and keys drive the local seat through
            // this adapter, its pause is personal and its quit goes back to the room.
            auto made_view = std::make_unique<ArenaView>(*a);
            made_view->room_round = static_cast<int>(room_epoch);
            made_view->room_rounds = static_cast<int>(std::max<std::int64_t>(1, options.value("rounds", std::int64_t{1})));
            ArenaView* view = static_cast<ArenaView*>(a->add_child(std::move(made_view)));
            view->room_pause = [this](bool value) { request_pause(value); };
            view->room_leave = [this] { leave(); };
            // `view` is held as a plain pointer. It is a child of the arena, and local_controls()
            // tests `arena` before calling this.
            local_arena_controls = [view] { return view->local_controls(); };
            show_pause = [view](bool value) {
                view->personal_pause = value;
                view->clear_inputs();
                if (view->hud) view->hud->show_pause(value);
            };
            // The results with this phone's own reward; the next round is the host's to start.
            show_results = [this, view](const Record& credited, const std::string& note) {
                if (!view->hud) return;
                ColiseumResultsActions actions;
                actions.menu = [this] { leave(); };
                actions.next = [this] { room.request_next(); };
                ColiseumResultsView shown = coliseum_results_panel::build(*view->hud, actions);
                coliseum_results_panel::update_report(*view->hud, shown, credited);
                if (shown.next_button) shown.next_button->set_visible(is_host && has_next_round());
                if (!note.empty() && shown.result_note) shown.result_note->set_text(note);
                // The room builds its own results (its actions, this phone's reward), so the
                // announcement a solo round gets from its own results is played here.
                view->hud->announce_round_end();
            };
        }
        // Going through command_for() makes a personal pause count for the host too: its car gets
        // a neutral command while the shared round runs on.
        if (is_host) a->player_command = [this] { return command_for(0, 0.0); };
        // The host's arena waits for the go; a guest's only mirrors.
        a->menu_is_open = is_host;
        // Bots join `members` behind the humans so that facts() has a row for each car, while
        // `humans` keeps its value and leaves them out of seat lookups and sends. With 3 humans
        // and 10 cars, slots 3 to 9 become "bot-0" to "bot-6". From slot `humans` up, `mapping` is
        // the identity, so the index needs no translation.
        for (int i = humans; i < race_count && i < static_cast<int>(a->roster.size()); ++i) {
            const Record card = i < static_cast<int>(a->pilot_roster.size()) ? a->pilot_roster[static_cast<std::size_t>(i)] : Record::object();
            Record bot{{"name", a->roster[static_cast<std::size_t>(i)]},
                       {"bot", true},
                       {"vehicle", i < static_cast<int>(a->models_used.size()) ? a->models_used[static_cast<std::size_t>(i)] : 0},
                       {"level", 0},
                       {"pid", "bot-" + std::to_string(i - humans)}};
            if (card.is_object() && card.contains("paint")) bot["paint"] = card["paint"];
            members.push_back(bot);
        }
        return a;
    }
    auto made = std::make_unique<FugitifMatch>("RoomFugitif");
    made->duel = true;
    made->local_network = true;
    made->network = true;  // the room credits each phone's own pilot, never the match itself
    made->authority = is_host;
    made->render_enabled = draws;
    made->track_id = options.value("track", 0);
    made->bot_count = options.value("bots", 4);
    made->difficulty = difficulty;
    made->seed_value = options.value("seed", std::int64_t{9027});
    made->session_id = session_id;
    made->local_slot = local_seat;
    // Cleared by go() on the host and by the `go` packet on a guest.
    made->waiting = true;
    made->series_id = room.session_id + ":" + series_id;
    made->round_number = static_cast<int>(room_epoch);
    made->last_round = !has_next_round();
    // The trucks wear the members' own cards, cleaned as the room cleans any peer's profile.
    if (humans >= 2) {
        made->public_cards = Record::array({members[0], members[1]});
        made->clean_card = [](const Record& card) { return protocol::clean_profile(card); };
    }
    if (is_host) {
        // The match asks the host for commands by slot. Gas, brake and steering are passed on; the
        // boost and shield counters of the common command type are left out.
        made->input_provider = [this](int slot, double seconds) {
            const ArenaCommand c = command_for(slot, seconds);
            return RigCommand{c.gas, c.brake, c.steer};
        };
    }
    FugitifMatch* f = static_cast<FugitifMatch*>(tree->root()->add_child(std::move(made)));
    // The duel needs two trucks. With fewer, the scene is queued for freeing and start() reports
    // failure, before anything here points at it.
    if (f->rigs.size() < 2) {
        f->queue_free();
        return nullptr;
    }
    fugitif = f;
    if (draws) {
        auto made_view = std::make_unique<FugitifPresentation>(*f);
        made_view->player_drives = false;  // this adapter drives the trucks
        made_view->room_pause = [this](bool value) { request_pause(value); };
        made_view->room_leave = [this] { leave(); };
        FugitifPresentation* view = static_cast<FugitifPresentation*>(f->add_child(std::move(made_view)));
        if (view->hud) view->hud->defense_hook = [this](const std::string& action) { queue_defense(action); };
        // The room's round of rounds, for the round-end announcement and the results.
        const int rounds = static_cast<int>(std::max<std::int64_t>(1, options.value("rounds", std::int64_t{1})));
        if (view->hud) view->hud->room_rounds = rounds;
        if (view->hud && view->hud->result_panel) {
            view->hud->result_panel->room_round = static_cast<int>(room_epoch);
            view->hud->result_panel->room_rounds = rounds;
        }
        // The results screen's actions are the room's: the host starts the next round of the
        // series for everyone, the menu goes back to the room.
        if (view->hud && view->hud->result_panel) {
            // room_next governs what the panel offers, so the request itself checks the host and
            // the remaining rounds again.
            view->hud->result_panel->next_requested.connect(view->hud, [this] {
                if (is_host && has_next_round()) room.request_next();
            });
            view->hud->result_panel->menu_requested.connect(view->hud, [this] { leave(); });
        }
        // The screen shows after the credit: the XP column reads this phone's reward, the note
        // says why it was not saved, and only the host gets the next round's button.
        show_results = [this, view](const Record& credited, const std::string& note) {
            if (!fugitif || !view->hud || !view->hud->result_panel) return;
            fugitif->progression_previews[local_seat] = credited;
            FugitifResults& panel = *view->hud->result_panel;
            panel.room_note = note;
            panel.room_next = is_host && has_next_round();
            panel.room_pilot = profile_id;
            // A panel already on screen is redrawn with the reward; otherwise the fields set above
            // are in place for when it opens.
            if (panel.is_visible()) panel.display_fugitive(*fugitif, view->hud->series);
        };
        local_truck_controls = [view] { return view->hud ? view->hud->controls() : RigCommand{}; };
        show_pause = [view](bool value) { view->show_personal_pause(value); };
    }
    if (is_host) f->finished.connect([this](const Record&) { finish_host(); });
    // The codec works on the match through a plain pointer, so it must go when the scene does;
    // dispose() resets it.
    codec = std::make_unique<DuelSnapshot>(f);
    return f;
}

// Host: the round races once every connected human has loaded.
void ModeRace::go() {
    // `racing` also decides how host_receive() answers a later `loaded`. The `go` is sent reliably
    // to all the human seats, connected or not, since a guest without it sends neutral controls.
    // One that loads later gets its own copy from host_receive().
    racing = true;
    room.phase = "racing";
    if (fugitif) fugitif->waiting = false;
    if (arena) arena->menu_is_open = false;
    std::vector<std::string> to;
    for (int i = 0; i < humans; ++i) to.push_back(members[static_cast<std::size_t>(i)].value("pid", ""));
    transport.send_many(to, envelope("go"), true);
    room.mode_racing();
}

// `members` is a copy from the round's start, so the room is asked for each seat's present state,
// and a player who has dropped since gets nothing.
void ModeRace::broadcast(const Record& packet, bool reliable) {
    std::vector<std::string> to;
    for (int i = 0; i < humans; ++i) {
        const Record m = room.member(members[static_cast<std::size_t>(i)].value("pid", ""));
        if (m.is_object() && m.value("connected", false)) to.push_back(m.value("pid", ""));
    }
    transport.send_many(to, packet, reliable);
}

// Used both for the paced, unreliable sends and for the reliable one that brings a late guest up
// to date. The arena gives its whole record and the impacts; fugitif gives what its codec makes.
Record ModeRace::snapshot() const {
    Record packet = envelope("snapshot");
    packet["serial"] = snapshot_serial;
    if (arena) {
        packet["state"] = arena->to_record();
        packet["impacts"] = Record{{"serial", impact_serial}, {"events", recent_impacts}};
    } else if (codec) {
        packet["state"] = codec->snapshot();
    }
    return packet;
}

void ModeRace::frame(double delta) {
    if (!active) return;
    // A guest flushes each frame, so its input does not wait for the slower send tick below, which
    // is what paces the host.
    if (!is_host) transport.flush_realtime();
    send_clock_ += delta;
    if (!game_) return;
    if (is_host && !racing) {
        // Seats that are not connected do not hold the round back; a connected one does until its
        // `loaded` arrives.
        bool all = true;
        for (int i = 0; i < humans; ++i) {
            const std::string pid = members[static_cast<std::size_t>(i)].value("pid", "");
            const Record m = room.member(pid);
            if (m.is_object() && m.value("connected", false) && !loaded.count(pid)) all = false;
        }
        if (all) go();
    }
    // The exponential makes the blend independent of the frame rate. At 60 frames a second the
    // weight is about 0.34 and at 30 about 0.57; two steps of the first leave 0.66 × 0.66 = 0.43
    // of the gap, the same as one step of the second.
    if (!is_host && codec && racing) codec->interpolate(1.0 - std::exp(-25.0 * delta));
    if (send_clock_ >= SEND_SECONDS) {
        // Keeping the remainder stops the pace from drifting, and a long frame gives one snapshot
        // instead of a burst for the ticks it covered.
        send_clock_ = std::fmod(send_clock_, SEND_SECONDS);
        if (is_host) {
            // Counts ticks, including those before the go, so the first snapshot a guest sees need
            // not be number 1.
            ++snapshot_serial;
            if (racing && final_result.is_null()) broadcast(snapshot(), false);
        }
        transport.flush_realtime();
    }
}

// A personal pause gives a neutral command, as does a round without a view to read; the shared
// round itself goes on.
ArenaCommand ModeRace::local_controls() const {
    if (personal_pause) return ArenaCommand{};
    if (arena && local_arena_controls) return local_arena_controls();
    if (fugitif && local_truck_controls) {
        const RigCommand r = local_truck_controls();
        ArenaCommand c;
        c.gas = r.gas;
        c.brake = r.brake;
        c.steer = r.steer;
        return c;
    }
    return ArenaCommand{};
}

// The local seat reads this phone's controls; a guest's seat reads the last input host_receive()
// kept for its pid. A seat outside the humans, a guest not heard from yet and one silent for
// longer than STALE_SECONDS all get a neutral command.
ArenaCommand ModeRace::command_for(int slot, double) const {
    if (slot == local_seat) return local_controls();
    if (slot < 0 || slot >= humans) return ArenaCommand{};
    const auto it = commands_.find(members[static_cast<std::size_t>(slot)].value("pid", ""));
    // A silent guest's car stands until the room gives up on it.
    if (it == commands_.end() || now() - it->second.received > STALE_SECONDS) return ArenaCommand{};
    return it->second.controls;
}

// On the host this writes the guests' truck controls, while the arena fetches its commands through
// the hooks set in make_game(). On a guest it samples the local controls and sends them as
// `input`.
void ModeRace::step(double delta) {
    if (!active || !game_) return;
    if (is_host) {
        // A peer's truck keeps the command written here; the match reads only the local one.
        if (fugitif)
            for (int i = 0; i < humans && i < fugitif->rig_count(); ++i)
                if (i != local_seat) {
                    const ArenaCommand c = command_for(i, delta);
                    if (!fugitif->paused && !fugitif->waiting) fugitif->rigs[static_cast<std::size_t>(i)]->control = {c.gas, c.brake, c.steer};
                }
        return;
    }
    // Guest: neutral before the go and after the result, and while personally paused.
    const ArenaCommand c = racing && final_result.is_null() ? local_controls() : ArenaCommand{};
    // The steering is clamped before sampling and read back as state[2] below, so the value the
    // cadence judged is the value sent.
    const std::vector<double> state{c.gas ? 1.0 : 0.0, c.brake ? 1.0 : 0.0, std::clamp(c.steer, -1.0, 1.0),
                                    static_cast<double>(c.boost_seq), static_cast<double>(c.shield_seq)};
    // The sequence number below grows for inputs that are sent, not for samples the cadence holds
    // back.
    if (!cadence_.sample(state, delta)) return;
    Record packet = envelope("input");
    packet["seq"] = ++input_seq_;
    packet["gas"] = c.gas;
    packet["brake"] = c.brake;
    packet["steer"] = state[2];
    packet["boost_seq"] = std::max<std::int64_t>(0, c.boost_seq);
    packet["shield_seq"] = std::max<std::int64_t>(0, c.shield_seq);
    transport.send_to("server", packet, false);
    // A change leaves at once; a repeat of the same controls waits for the next flush in frame().
    if (cadence_.changed) transport.flush_realtime();
}

// The host queues the action directly. A guest sends it reliably with a counter of its own,
// because a defence is sent once, whereas the input stream soon replaces a lost packet.
void ModeRace::queue_defense(const std::string& action) {
    if (!fugitif || !fugitif_config::valid_defense(action)) return;
    if (is_host) {
        fugitif->queue_defense(local_seat, action);
        return;
    }
    Record packet = envelope("defense");
    packet["seq"] = ++defense_seq_;
    packet["action"] = action;
    transport.send_to("server", packet, true);
}

// Gate for both sides: a packet of another mode, rules version, round or envelope epoch is dropped
// without an answer. The host then wants a sender who is connected and holds a human seat, and a
// guest listens to "server" alone.
void ModeRace::receive(const std::string& sender, const Record& packet) {
    if (!active || !packet.is_object()) return;
    if (packet.value("mode", "") != game_mode || packet.value("rules", "") != network_rules(game_mode)["rules_version"] ||
        packet.value("id", "") != session_id || packet.value("epoch", Record(0)) != Record(1))
        return;
    if (is_host) {
        const Record m = room.member(sender);
        if (!m.is_object() || !m.value("connected", false) || seat_of(sender) < 0) return;
        host_receive(sender, packet);
    } else if (sender == "server") {
        guest_receive(packet);
    }
}

void ModeRace::host_receive(const std::string& pid, const Record& packet) {
    const std::string type = packet.value("type", "");
    const int seat = seat_of(pid);
    if (type == "loaded") {
        loaded[pid] = true;
        if (racing) {
            // A late or returning guest catches up at once.
            transport.send_to(pid, envelope("go"));
            // The result must go last: once a guest holds one, it ignores both `go` and snapshots.
            transport.send_to(pid, snapshot());
            if (!final_result.is_null()) transport.send_to(pid, final_result);
        }
    } else if (type == "input") {
        if (!protocol::valid_input(packet) || !whole_serial(packet["seq"])) return;
        const auto seq = static_cast<std::int64_t>(packet["seq"].get<double>());
        Command& held = commands_[pid];
        // Inputs travel unreliably and may come late or twice. After number 8, a 7 or a second 8
        // is dropped, and it does not renew `received` either, so old packets cannot keep a silent
        // guest's car moving.
        if (seq <= held.seq) return;
        held.seq = seq;
        // Stamped with this host's clock, the one command_for() compares against, so the guest's
        // clock plays no part.
        held.received = now();
        held.controls.gas = packet.value("gas", false);
        held.controls.brake = packet.value("brake", false);
        held.controls.steer = std::clamp(packet.value("steer", 0.0), -1.0, 1.0);
        held.controls.boost_seq = packet.value("boost_seq", std::int64_t{0});
        held.controls.shield_seq = packet.value("shield_seq", std::int64_t{0});
    } else if (type == "defense" && fugitif) {
        const std::string action = packet.value("action", "");
        if (!packet.contains("seq") || !whole_serial(packet["seq"]) || !fugitif_config::valid_defense(action)) return;
        const auto seq = static_cast<std::int64_t>(packet["seq"].get<double>());
        // Kept per player and apart from the input serials, since the guest numbers the two
        // streams separately. A player's first entry starts at 0, so serial 0 is refused.
        auto& last = defense_seqs_[pid];
        if (seq <= last) return;
        last = seq;
        fugitif->queue_defense(seat, action);
    } else if (type == "leave") {
        commands_.erase(pid);  // its car stands; the room decides about the seat
    }
}

// A result ends the round for good on a guest, so its shape is checked before it is stored. It
// needs one fact object per member, bots in `members` included: 2 humans in a 10-car arena means
// 10 facts. Fugitif also needs a result that is not empty, as finish_client() hands it to the
// match.
bool ModeRace::accept_result(const Record& packet) const {
    if (packet.value("id", "") != session_id) return false;
    if (!packet.contains("facts") || !packet["facts"].is_array() || packet["facts"].size() != members.size()) return false;
    for (const auto& fact : packet["facts"])
        if (!fact.is_object()) return false;
    if (!packet.contains("snapshot") || !packet["snapshot"].is_object()) return false;
    if (game_mode == "fugitif" && (!packet.contains("result") || !packet["result"].is_object() || packet["result"].empty())) return false;
    return true;
}

void ModeRace::guest_receive(const Record& packet) {
    const std::string type = packet.value("type", "");
    if (type == "go") {
        // A repeated `go`, such as the host's answer to a `loaded` that came after the start,
        // changes nothing.
        if (!final_result.is_null() || racing) return;
        racing = true;
        if (fugitif) fugitif->waiting = false;
        if (arena) arena->menu_is_open = false;
        room.mode_racing();
    } else if (type == "snapshot") {
        // Snapshots are sent unreliably and can arrive behind the result; applied then, they would
        // move a scene that is already closed.
        if (!final_result.is_null() || !packet.contains("state")) return;
        if (arena) {
            if (arena->restore(local_order(packet["state"])).ok()) ++accepted_snapshots;
        } else if (codec && codec->accept_snapshot(packet["state"])) {
            ++accepted_snapshots;
        }
    } else if (type == "result") {
        if (!final_result.is_null() || !accept_result(packet)) return;
        final_result = packet;
        finish_client();
    } else if (type == "closed") {
        leave();
    }
}

// Turns the host's arena record from seat order into this phone's slot order, moving the cars and
// renumbering the winner and the eliminated. With mapping {2, 0, 1, 3} the inverse is {1, 2, 0,
// 3}: the host's car 2 lands in slot 0, and a winner of 2 reads 0. `mapping` must name each seat
// once for this to work.
Record ModeRace::local_order(const Record& host_record) const {
    if (!host_record.is_object() || !host_record.contains("cars") || !host_record["cars"].is_array()) return host_record;
    const Record& cars = host_record["cars"];
    if (cars.size() != mapping.size()) return host_record;  // the restore refuses it whole
    std::vector<int> inverse(mapping.size(), -1);
    for (std::size_t a = 0; a < mapping.size(); ++a) inverse[static_cast<std::size_t>(mapping[a])] = static_cast<int>(a);
    const auto local = [&](const Record& slot) -> Record {
        if (!slot.is_number_integer()) return slot;
        const auto s = slot.get<std::int64_t>();
        // A number outside the seats, such as -1, and a value that is not an integer pass through
        // as they are.
        return s >= 0 && s < static_cast<std::int64_t>(inverse.size()) ? Record(inverse[static_cast<std::size_t>(s)]) : slot;
    };
    Record out = host_record;
    // Read from the host's list and written to the copy: reordering in place would overwrite cars
    // still to be moved.
    for (std::size_t a = 0; a < mapping.size(); ++a) out["cars"][a] = cars[static_cast<std::size_t>(mapping[a])];
    if (out.contains("combat") && out["combat"].is_object()) {
        Record& combat = out["combat"];
        if (combat.contains("winner")) combat["winner"] = local(combat["winner"]);
        if (combat.contains("eliminated") && combat["eliminated"].is_array())
            for (auto& e : combat["eliminated"]) e = local(e);
    }
    return out;
}

// One row per member in seat order, the count accept_result() demands. The arena's lists are
// indexed by slot, which equals the seat where `mapping` is the identity. A list too short for a
// seat gives zeros instead of a bad read.
Record ModeRace::facts() const {
    Record out = Record::array();
    if (arena) {
        const Combat& c = arena->combat;
        const std::vector<int> order = c.standings();
        for (int i = 0; i < static_cast<int>(members.size()); ++i) {
            const auto u = static_cast<std::size_t>(i);
            const auto place = std::find(order.begin(), order.end(), i);
            const double hp = u < c.health.size() ? std::max(0.0, c.health[u]) : 0.0;
            const int model = u < arena->models_used.size() ? arena->models_used[u] : 0;
            Record victims = Record::array();
            if (u < c.credited_victims.size())
                for (int v : c.credited_victims[u]) victims.push_back(v);
            // Ranks start at 1, so the car at index 2 of the standings is third; 999 marks a car
            // missing from them. The health ratio is capped at 1 and its divisor is at least 1, so
            // 30 left of 120 gives 0.25 and a full health of 0 cannot divide by zero.
            out.push_back(Record{{"slot", i},
                                 {"bot", members[u].value("bot", false)},
                                 {"vehicle", model},
                                 {"won", c.winner == i},
                                 {"draw", c.is_draw(i)},
                                 {"damage", u < c.dealt.size() ? c.dealt[u] : 0.0},
                                 {"kills", u < c.kills.size() ? c.kills[u] : 0},
                                 {"assists", u < c.assists.size() ? c.assists[u] : 0},
                                 {"distance", u < arena->distances.size() ? arena->distances[u] : 0.0},
                                 {"survival", u < c.survived.size() ? c.survived[u] : 0.0},
                                 {"health", hp},
                                 {"health_ratio", std::min(1.0, hp / std::max(1.0, coliseum_config::health_of(model)))},
                                 {"rank", place == order.end() ? 999 : static_cast<int>(place - order.begin()) + 1},
                                 {"victims", victims}});
        }
    } else if (fugitif) {
        const Record rows = fugitif->result.contains("players") ? fugitif->result["players"] : Record::array();
        for (int i = 0; i < static_cast<int>(members.size()); ++i) {
            // A missing or malformed row is replaced by one holding just its slot, so the rows
            // still match the members one for one.
            Record row = rows.is_array() && static_cast<std::size_t>(i) < rows.size() && rows[static_cast<std::size_t>(i)].is_object()
                             ? rows[static_cast<std::size_t>(i)]
                             : Record{{"slot", i}};
            out.push_back(row);
        }
    }
    return out;
}

void ModeRace::finish_host() {
    if (!final_result.is_null() || !active) return;
    Record packet = envelope("result");
    packet["facts"] = facts();
    packet["snapshot"] = arena ? arena->to_record() : codec ? codec->snapshot() : Record::object();
    if (fugitif) packet["result"] = fugitif->result;
    Record history = Record::array();
    for (const auto& earlier : room.mode_result_rounds) history.push_back(earlier);
    packet["history"] = history;
    // Stored before sending: from here frame() broadcasts no more snapshots, a second end signal
    // returns early, and a guest that loads late is sent this same packet.
    final_result = packet;
    broadcast(packet, true);
    transport.flush_realtime();
    finish_client();
}

// Runs on the host as well as on guests. The results_shown flag keeps a second call from crediting
// the round twice.
void ModeRace::finish_client() {
    if (results_shown) return;
    results_shown = true;
    personal_pause = false;
    if (!is_host) {
        // The host's final state, then the round closed on this phone too.
        if (arena) {
            (void)arena->restore(local_order(final_result["snapshot"]));
            // The phase is set by hand and the cars are frozen so that physics does not carry them
            // on from the final state.
            arena->phase = MatchPhase::Finished;
            for (VehicleBody* car : arena->cars) car->set_freeze_enabled(true);
        } else if (fugitif) {
            fugitif->finish(final_result["result"]);
        }
    }
    // Must come before show_results, which displays the `reward` and `reward_note` that credit()
    // fills in.
    credit();
    room.mode_finished(final_result);
    if (show_results) show_results(reward, reward_note);
}

// The defaults for the track and the bots repeat those of make_game(), so an option left out
// describes the round that was played; change them together. The coliseum's bots are the cars left
// after the humans: 10 cars with 3 people gives 7.
Record ModeRace::career_context() const {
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

void ModeRace::credit() {
    // True for the last round alone: with 3 rounds, epochs 1 and 2 give false and epoch 3 gives
    // true. Without the option, a single round is complete.
    const bool complete = room_epoch == options.value("rounds", std::int64_t{1});
    const Record stamp = career_result::stamp(room.session_id + ":" + series_id, std::to_string(room_epoch), complete, career_context());
    // Looked up again because local_seat falls back to 0: a pilot without a seat must show as -1
    // here, not as the player in seat 0.
    const int seat = seat_of(room.local_pid);
    reward = shared_writer::local_result(profile_id, game_mode, session_id, seat, final_result, options, stamp, season_binding);
    reward_note.clear();
    // An answer without `persisted` counts as not saved, so the player sees the note in that case
    // too.
    if (reward.value("persisted", false) != true) {
        const std::string reason = reward.value("reason", "");
        reward_note = std::string("Progression non enregistrée · ") + reason;
    }
}

// With 3 rounds this holds at epochs 1 and 2 and not at 3; without the option there is one round
// and no next.
bool ModeRace::has_next_round() const { return room_epoch < options.value("rounds", std::int64_t{1}); }

// Pauses this phone, not the round: local_controls() turns neutral through personal_pause, and the
// panel follows.
void ModeRace::request_pause(bool value) {
    personal_pause = value;
    if (!game_) return;
    if (fugitif) {
        // The shared round never stops: the host's own match keeps running under its panel.
        if (!is_host) fugitif->paused = value;
        fugitif->menu_open = value;
        // A guest's trucks would otherwise keep the last control written to them while its match
        // is paused.
        if (!is_host && value)
            for (TruckRig* rig : fugitif->rigs) rig->control = RigCommand{};
    }
    if (show_pause) show_pause(value);
}

// A guest's notice goes out before it leaves the round, while its transport can still carry it.
// The argument is ignored: the room is given LEAVE_REASON in each case.
void ModeRace::leave(const std::string&) {
    if (!active) return;
    if (!is_host) transport.send_to("server", envelope("leave"));
    // On the host this ends the round for every phone; on a guest only for itself.
    room.leave_mode_round(LEAVE_REASON);
}

// Can run twice, as when the destructor follows an explicit call: the second time the handle is
// empty and there is no scene left to touch.
void ModeRace::dispose(bool free_scene) {
    active = false;
    // The scene is freed at a frame's end and may still be stepped before: it must no longer
    // reach this adapter, which may be gone by then.
    // At the tree's teardown the scene may be gone before the adapter.
    Node* live = game_handle_.get();
    // An empty handle means the tree has already freed the scene, so these two pointers are
    // cleared before the blocks below could write through them.
    if (!live) arena = nullptr, fugitif = nullptr;
    if (arena) {
        arena->seat_command = nullptr;
        arena->player_command = nullptr;
        arena->authoritative = false;
        arena->menu_is_open = true;
    }
    if (fugitif) {
        fugitif->input_provider = nullptr;
        fugitif->authority = false;
        fugitif->waiting = true;
    }
    // Freeing is queued rather than immediate, and asked for just when the scene is still in a
    // tree.
    if (free_scene && live && live->tree()) live->queue_free();
    game_ = nullptr;
    game_handle_ = Handle<Node>();
    arena = nullptr;
    fugitif = nullptr;
    codec.reset();
}

}  // namespace velkstra::game
