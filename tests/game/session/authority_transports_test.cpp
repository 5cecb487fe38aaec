// Each mode's host authority and guest mirror over each transport a round travels on: an
// in-memory link, the friends room's transport and the match server's link (the worker's end,
// frames through the online wire codec), the last twice: in the room's packet forms and in the
// match server's, which the phone's mirror reads through its online form (the Coliseum's packed
// arena, the duel's flat snapshot). The same cases run on every transport — a stale input,
// a late guest, a lost link and its resume, the result resent — and each must give the same
// outcome everywhere, the one its row expects.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/network/king_replica.hpp"
#include "game/network/room_king_link.hpp"
#include "game/network/room_match_transport.hpp"
#include "game/network/round_room.hpp"
#include "game/online/coliseum_online_snapshot.hpp"
#include "game/online/coliseum_replica.hpp"
#include "game/online/wire_codec.hpp"
#include "game/round/king_round.hpp"
#include "game/server/collision_king_builder.hpp"
#include "game/server/match_link.hpp"
#include "game/session/coliseum_authority.hpp"
#include "game/session/coliseum_mirror.hpp"
#include "game/session/fugitif_authority.hpp"
#include "game/session/fugitif_mirror.hpp"
#include "game/session/king_authority.hpp"
#include "game/session/king_mirror.hpp"
#include "game/session/seat_presence.hpp"
#include "tests/game/fugitif/fugitif_match_probe.hpp"
#include "tests/game/round/king_round_probe.hpp"
#include "tests/game/session/mode_round_sides.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

constexpr double STEP = SceneTree::PHYSICS_DELTA;
const std::string HOST = "h";
const std::string GUEST = "g";

// --- the transports ---

// One link between the host and the guest: texts wait in a queue until the round carries them;
// a cut link drops them.
struct Wire {
    struct Packet {
        std::string from, to, text;
        bool reliable = true;
    };
    std::deque<Packet> queue;
    bool cut = false;
};

// A transport's two ends and how the host learns that the guest's link went or came back.
class Ends {
public:
    virtual ~Ends() = default;
    virtual MatchTransport& host() = 0;
    virtual MatchTransport& guest() = 0;
    /// The host's seat of its own (−1: the host holds no seat).
    virtual int host_seat() const = 0;
    /// How the authority learns who is connected on this transport.
    virtual void attach(ModeAuthority& authority) = 0;
    /// The snapshots travel in the match server's form, as the phone reads them.
    virtual bool server_forms() const { return false; }
    virtual void lose() = 0;
    virtual void resume(double now) = 0;

    Wire wire;
    int to_guest = 0;  ///< packets put on the wire for the guest

    void carry() {
        while (!wire.queue.empty()) {
            const Wire::Packet p = wire.queue.front();
            wire.queue.pop_front();
            if (wire.cut) continue;
            if (p.to == GUEST) guest().deliver(MatchTransport::SERVER, read(p.text));
            else host().deliver(p.from, read(p.text));
        }
    }
    void put(const std::string& from, const std::string& to, const Record& packet, bool reliable) {
        if (to == GUEST) ++to_guest;
        wire.queue.push_back({from, to, write(packet), reliable});
    }

protected:
    virtual std::string write(const Record& packet) const { return records::to_json(packet); }
    virtual Record read(const std::string& text) const { return Record::parse(text); }
};

// An end that sends to ids as they are, the host's own being `host_id`.
class MemoryEnd : public MatchTransport {
public:
    MemoryEnd(Ends& ends, std::string id) : ends_(ends), id_(std::move(id)) {}
    std::string local_id() const override { return id_; }
    void send_to(const std::string& to, const Record& packet, bool reliable) override {
        ends_.put(id_, to == SERVER ? HOST : to, packet, reliable);
    }

private:
    Ends& ends_;
    std::string id_;
};

class MemoryEnds : public Ends {
public:
    MatchTransport& host() override { return host_; }
    MatchTransport& guest() override { return guest_; }
    int host_seat() const override { return 0; }
    void attach(ModeAuthority& authority) override {
        authority.connected = [this](const std::string& pid) { return pid == HOST || linked_; };
    }
    void lose() override {
        linked_ = false;
        wire.cut = true;
    }
    void resume(double) override {
        linked_ = true;
        wire.cut = false;
    }

private:
    MemoryEnd host_{*this, HOST};
    MemoryEnd guest_{*this, GUEST};
    bool linked_ = true;
};

// The friends room as each phone's RoomMatchTransport sees it: mode packets cross as the room's
// "mode_packet" message; the host knows a member's link from the member's record.
class FakeRoom : public RoundRoom {
public:
    FakeRoom(Ends& ends, std::string me, const bool& guest_connected) : ends_(ends), me_(std::move(me)), guest_(guest_connected) {}
    std::string local_member() const override { return me_; }
    bool connected(const std::string& pid) const override { return pid == HOST || (pid == GUEST && guest_); }
    double now() const override { return 0.0; }
    Record result_rounds() const override { return Record::array(); }
    std::unique_ptr<ModeRoundView> round_views(const std::string&, MatchCore&, const ModeRoundHooks&) override {
        return nullptr;
    }
    void send_mode_packet(const std::string& pid, const Record& packet, bool reliable) override {
        ends_.put(me_, pid == MatchTransport::SERVER ? HOST : pid, Record{{"type", "mode_packet"}, {"epoch", 1}, {"packet", packet}},
                  reliable);
    }
    void flush_mode_packets() override {}
    void request_next() override {}

private:
    Ends& ends_;
    std::string me_;
    const bool& guest_;
};

class RoomEnds : public Ends {
public:
    MatchTransport& host() override { return host_; }
    MatchTransport& guest() override { return guest_; }
    int host_seat() const override { return 0; }
    void attach(ModeAuthority& authority) override {
        // As the room's round asks it: the room says whether the member's link stands.
        authority.connected = [this](const std::string& pid) { return host_room_.connected(pid); };
    }
    void lose() override {
        guest_connected_ = false;
        wire.cut = true;
    }
    void resume(double) override {
        guest_connected_ = true;
        wire.cut = false;
    }

protected:
    // The room hands back the packet of the current epoch's "mode_packet".
    Record read(const std::string& text) const override { return Record::parse(text)["packet"]; }

private:
    bool guest_connected_ = true;
    FakeRoom host_room_{*this, HOST, guest_connected_};
    FakeRoom guest_room_{*this, GUEST, guest_connected_};
    RoomMatchTransport host_{&host_room_};
    RoomMatchTransport guest_{&guest_room_};
};

// The match server's end: the worker's MatchLink (one message encoded once for all its
// recipients, large ones in the online codec's frame); the relay reports a client that leaves,
// and the host keeps who is here in its presence book.
class WorkerEnd : public MatchLink {
public:
    explicit WorkerEnd(Ends& ends) : MatchLink("WorkerEnd"), ends_(ends) {}
    Result<bool> open(const WorkerJob&) override { return Result<bool>::success(true); }
    void close() override {}
    void send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) override {
        for (const std::string& pid : pids) ends_.put(SERVER, pid, message, reliable);
    }

private:
    Ends& ends_;
};

class OnlineEnds : public Ends {
public:
    OnlineEnds() {
        worker_.on_peer_left = [this](const std::string& pid) { book_.leave(pid, left_at_); };
        book_.join(GUEST, 0.0);
    }
    MatchTransport& host() override { return worker_; }
    MatchTransport& guest() override { return guest_; }
    int host_seat() const override { return -1; }
    void attach(ModeAuthority& authority) override { authority.share_presence(book_); }
    void lose() override {
        wire.cut = true;
        worker_.report_peer_left(GUEST);
    }
    void resume(double now) override {
        wire.cut = false;
        book_.join(GUEST, now);
    }

protected:
    std::string write(const Record& packet) const override {
        const std::string plain = records::to_json(packet);
        return wire_codec::encode(packet, plain);
    }
    Record read(const std::string& text) const override { return wire_codec::receive(text); }

private:
    WorkerEnd worker_{*this};
    MemoryEnd guest_{*this, GUEST};
    SeatPresence book_;
    double left_at_ = 0.0;
};

class ServerFormEnds : public OnlineEnds {
public:
    bool server_forms() const override { return true; }
};

struct Transport {
    const char* name;
    std::function<std::unique_ptr<Ends>()> make;
};

const Transport TRANSPORTS[] = {
    {"memory", [] { return std::make_unique<MemoryEnds>(); }},
    {"room", [] { return std::make_unique<RoomEnds>(); }},
    {"online", [] { return std::make_unique<OnlineEnds>(); }},
    {"online in the server's forms", [] { return std::make_unique<ServerFormEnds>(); }},
};

// --- the rounds ---

ModeRound round_of(const std::string& mode, int bots) {
    ModeRound round;
    round.mode = mode;
    round.id = "room-7:series:1";
    round.members = Record::array({Record{{"pid", HOST}, {"name", "Hôte"}}, Record{{"pid", GUEST}, {"name", "Invitée"}}});
    for (int i = 0; i < bots; ++i) round.members.push_back(Record{{"pid", "bot-" + std::to_string(i)}, {"bot", true}});
    round.humans = 2;
    return round;
}

std::unique_ptr<InputSource> script(std::function<SlotInput()> input) {
    return std::make_unique<ScriptedInput>([input = std::move(input)](std::uint64_t) { return input(); });
}

// One round of a mode on one transport: the host's tree, match and authority, the guest's tree,
// match and mirror, the guest's driver.
class Round {
public:
    virtual ~Round() = default;
    virtual ModeAuthority& authority() = 0;
    virtual ModeMirror& mirror() = 0;
    /// The round ends on the host as its rules end it.
    virtual void end() = 0;

    std::unique_ptr<Ends> ends;
    SceneTree host_tree, guest_tree;
    SlotInput guest_input;
    double clock = 0.0;

    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / STEP + 0.5); ++i) {
            clock += STEP;
            host_tree.iteration(STEP);
            authority().frame(STEP);
            guest_tree.iteration(STEP);
            mirror().step(STEP);
            mirror().frame(STEP);
            ends->carry();
        }
    }

protected:
    void hand_over(ModeAuthority& a) {
        a.clock = [this] { return clock; };
        ends->attach(a);
    }
    std::unique_ptr<InputSource> guest_driver() {
        return script([this] { return guest_input; });
    }
};

class ColiseumRound : public Round {
public:
    explicit ColiseumRound(std::unique_ptr<Ends> made) {
        ends = std::move(made);
        host_arena_ = arena(host_tree, true, {0, 1});
        guest_arena_ = arena(guest_tree, false, {1, 0});
        const ModeRound round = round_of("coliseum", 4);
        authority_ = std::make_unique<ColiseumAuthority>(ends->host(), round, ends->host_seat(), *host_arena_,
                                                         script([] { return SlotInput{}; }));
        hand_over(*authority_);
        const std::vector<int> mapping{1, 0, 2, 3, 4, 5};
        mirror_ = std::make_unique<ColiseumMirror>(ends->guest(), round, *guest_arena_, mapping, guest_driver());
        if (ends->server_forms()) {
            authority_->snapshot_form = [this, round] {
                ColiseumOnlineSnapshot state = ColiseumOnlineSnapshot::capture(*host_arena_);
                state.seq = authority_->snapshot_serial;
                Record packet = round.envelope("snapshot");
                state.write_into(packet);
                return packet;
            };
            replica_.mapping = mapping;
            replica_.race_count = static_cast<int>(mapping.size());
            replica_.global_link = false;
            mirror_->server_form = true;
            mirror_->form = &replica_;
        }
    }
    ModeAuthority& authority() override { return *authority_; }
    ModeMirror& mirror() override { return *mirror_; }
    void end() override {
        std::vector<ImpactEvent> out;
        for (int slot : {1, 2, 3, 4, 5}) out.push_back(ImpactEvent::environmental(slot, 1000.0, 10.0, "boundary_hit"));
        host_arena_->mirror_combat().apply_events(out);
    }

private:
    static ArenaMatch* arena(SceneTree& tree, bool host, const std::vector<int>& order) {
        const Record people = round_of("coliseum", 0).members;
        Record roster = Record::array();
        for (int seat : order) roster.push_back(people[static_cast<std::size_t>(seat)]);
        return mode_round_sides::arena(tree, host, roster);
    }

    ArenaMatch* host_arena_ = nullptr;
    ArenaMatch* guest_arena_ = nullptr;
    ColiseumReplica replica_;
    std::unique_ptr<ColiseumAuthority> authority_;
    std::unique_ptr<ColiseumMirror> mirror_;
};

class FugitifRound : public Round {
public:
    explicit FugitifRound(std::unique_ptr<Ends> made) {
        ends = std::move(made);
        host_match_ = mode_round_sides::duel(host_tree, true);
        guest_match_ = mode_round_sides::duel(guest_tree, false);
        const ModeRound round = round_of("fugitif", 0);
        authority_ = std::make_unique<FugitifAuthority>(ends->host(), round, ends->host_seat(), *host_match_,
                                                        script([] { return SlotInput{}; }));
        hand_over(*authority_);
        mirror_ = std::make_unique<FugitifMirror>(ends->guest(), round, *guest_match_, guest_driver());
        if (ends->server_forms()) {
            authority_->snapshot_form = [this, round] {
                Record packet = authority_->duel_snapshot();
                const Record head = round.envelope("snapshot");
                for (const auto& [key, value] : head.items()) packet[key] = value;
                packet["seq"] = authority_->snapshot_serial;
                return packet;
            };
            mirror_->server_form = true;
            mirror_->own_pause = [] { return false; };
        }
    }
    ModeAuthority& authority() override { return *authority_; }
    ModeMirror& mirror() override { return *mirror_; }
    void end() override { FugitifMatchProbe::elapsed(*host_match_) = 119.99; }

private:
    FugitifMatch* host_match_ = nullptr;
    FugitifMatch* guest_match_ = nullptr;
    std::unique_ptr<FugitifAuthority> authority_;
    std::unique_ptr<FugitifMirror> mirror_;
};

struct Mode {
    const char* name;
    std::function<std::unique_ptr<Round>(std::unique_ptr<Ends>)> make;
};

const Mode MODES[] = {
    {"coliseum", [](std::unique_ptr<Ends> ends) -> std::unique_ptr<Round> { return std::make_unique<ColiseumRound>(std::move(ends)); }},
    {"fugitif", [](std::unique_ptr<Ends> ends) -> std::unique_ptr<Round> { return std::make_unique<FugitifRound>(std::move(ends)); }},
};

// --- the cases ---

// The guest loads and both race, its driver on the gas.
void race(Round& r) {
    r.mirror().loaded();
    r.run(0.2);
    r.guest_input.drive.gas = true;
    r.run(0.2);
}

bool drives(Round& r) { return r.authority().seat_input(1).drive.gas; }

// A round ends only once it races for real: past its countdown.
void past_countdown(Round& r) {
    race(r);
    r.run(5.5);
}

struct Case {
    const char* name;
    std::function<Record(Round&)> play;
    Record expected;
};

const Case CASES[] = {
    {"a stale input",
     [](Round& r) {
         race(r);
         const bool fresh = drives(r);
         r.ends->wire.cut = true;  // the guest's inputs stop arriving; nobody reports the link gone
         r.run(HeldInput::STALE_SECONDS - 0.05);
         const bool still = drives(r);
         r.run(0.1);
         return Record{{"fresh", fresh}, {"within", still}, {"stale", drives(r)}};
     },
     Record{{"fresh", true}, {"within", true}, {"stale", false}}},

    {"a late guest",
     [](Round& r) {
         r.ends->lose();  // the guest is not here yet: the round goes without it
         r.run(0.2);
         const bool host_races = r.authority().racing;
         r.ends->resume(r.clock);
         r.mirror().loaded();
         r.ends->carry();  // its loaded reaches the host
         r.ends->carry();  // the host's answer reaches the guest, before any send tick
         return Record{{"host_races", host_races},
                       {"guest_races", r.mirror().racing},
                       {"snapshot", r.mirror().accepted_snapshots > 0},
                       {"serial", r.mirror().snapshot_serial == r.authority().snapshot_serial}};
     },
     Record{{"host_races", true}, {"guest_races", true}, {"snapshot", true}, {"serial", true}}},

    {"a lost link and its resume",
     [](Round& r) {
         race(r);
         const std::int64_t before = r.mirror().snapshot_serial;
         r.ends->lose();
         const int sent = r.ends->to_guest;
         const bool stands = !drives(r);  // at once, not after the stale time
         r.run(1.0);
         const bool nothing_sent = r.ends->to_guest == sent;
         r.ends->resume(r.clock);
         r.mirror().loaded();
         r.run(0.2);
         return Record{{"stands", stands},
                       {"nothing_sent", nothing_sent},
                       {"caught_up", r.mirror().snapshot_serial > before + 30},
                       {"drives_again", drives(r)}};
     },
     Record{{"stands", true}, {"nothing_sent", true}, {"caught_up", true}, {"drives_again", true}}},

    {"the result resent when the guest asks",
     [](Round& r) {
         past_countdown(r);
         r.ends->wire.cut = true;  // the result is lost on the way
         r.end();
         r.run(0.5);
         const bool held = !r.authority().result.is_null();
         r.ends->wire.cut = false;
         r.run(2.0);
         const bool none_without_asking = r.mirror().result.is_null();
         r.mirror().loaded();  // the room's guest asks again while it shows no result
         r.run(0.1);
         return Record{{"held", held},
                       {"none_without_asking", none_without_asking},
                       {"taken", !r.mirror().result.is_null() && r.mirror().result == r.authority().result}};
     },
     Record{{"held", true}, {"none_without_asking", true}, {"taken", true}}},

    {"the result resent by the host's timer",
     [](Round& r) {
         r.authority().rules.resend_seconds = 1.0;  // as the match server plays
         past_countdown(r);
         r.ends->wire.cut = true;
         r.end();
         r.run(0.5);
         r.ends->wire.cut = false;
         const bool lost = r.mirror().result.is_null();
         r.run(0.8);
         return Record{{"lost", lost}, {"taken", !r.mirror().result.is_null() && r.mirror().result == r.authority().result}};
     },
     Record{{"lost", true}, {"taken", true}}},
};

TEST(AuthorityTransports, EveryCaseEndsAlikeOnEveryTransport) {
    for (const Mode& mode : MODES) {
        for (const Case& c : CASES) {
            for (const Transport& t : TRANSPORTS) {
                SCOPED_TRACE(std::string(mode.name) + ", " + c.name + ", over " + t.name);
                std::unique_ptr<Round> round = mode.make(t.make());
                EXPECT_EQ(c.play(*round), c.expected);
            }
        }
    }
}

// --- King ---
//
// King's authority reads no link itself: its owner (the room's host, the match server's King
// host) checks what arrives and hands inputs and catch-ups over, and says whom the round's texts
// go to. The owner here does what both of them do; the guest keeps the host's snapshots in a
// KingReplica, as both guests do.

// On the room, King's texts are room messages of their own: each member is reached through its
// link, unwrapped.
class KingRoomEnds : public Ends {
public:
    KingRoomEnds() {
        link_.local = [] { return HOST; };
        link_.link_of = [](const std::string& pid) { return pid == GUEST ? std::string(LINK) : std::string(); };
        link_.send_one = [this](const std::string& link, const Record& m, bool reliable) { put(HOST, pid_of(link), m, reliable); };
        link_.send_batch = [this](const std::vector<std::string>& links, const Record& m, bool reliable) {
            for (const std::string& link : links) put(HOST, pid_of(link), m, reliable);
        };
    }
    MatchTransport& host() override { return link_; }
    MatchTransport& guest() override { return guest_; }
    int host_seat() const override { return 0; }
    void attach(ModeAuthority&) override {}
    void lose() override { wire.cut = true; }
    void resume(double) override { wire.cut = false; }

private:
    static constexpr const char* LINK = "lan-peer-3";
    static std::string pid_of(const std::string& link) { return link == LINK ? GUEST : "?"; }

    RoomKingLink link_;
    MemoryEnd guest_{*this, GUEST};
};

struct KingTransport {
    const char* name;
    std::function<std::unique_ptr<Ends>()> make;
    bool packs;  ///< realtime snapshots travel packed
};

const KingTransport KING_TRANSPORTS[] = {
    {"memory", [] { return std::make_unique<MemoryEnds>(); }, false},
    {"room", [] { return std::make_unique<KingRoomEnds>(); }, false},
    {"online", [] { return std::make_unique<OnlineEnds>(); }, true},
};

// A seeded three-car King round on colliders only: seat 1 is the guest's, the others bots.
class KingRun {
public:
    explicit KingRun(const KingTransport& t) : ends(t.make()) {
        auto made = std::make_unique<KingRound>("KingMatch");
        made->set_builder(&builder_);
        made->set_bot_for_slot_zero(true);
        made->set_avoids_local_pilots(false);
        made->set_match_seed(7);
        round = static_cast<KingRound*>(host_tree.set_current_scene_now(std::move(made)));
        king = std::make_unique<KingAuthority>(ends->host(), KingReplica::wire(t.packs));
        king->clock = [this] { return clock; };
        king->recipients = [this] { return here ? std::vector<std::string>{GUEST} : std::vector<std::string>{}; };
        king->result_message = [this] {
            return Record{{"type", "result"},
                          {"epoch", king->epoch()},
                          {"match", round->match_info().to_record()},
                          {"snapshot", round->to_record()}};
        };
        king->attach(round);
        king->seat(1, GUEST, [this] { return here; });
        EXPECT_TRUE(round->start_game(Record{{"name", "Hôte"}, {"track", 0}, {"participants", 3}, {"duration", 60}}, true, false));
        // The guest's round, built by its mirror as both guests build theirs; it never steps.
        auto shown = std::make_unique<KingRound>("KingMatch");
        shown->set_builder(&guest_builder_);
        guest_round = static_cast<KingRound*>(guest_tree.set_current_scene_now(std::move(shown)));
        // Both guests read the room's form and the packed one.
        mirror.replica().form = &KingReplica::packed_form();
        mirror.begin(1, *guest_round, Record{{"seed", 7}}, round->match_info().to_record(), [this] {
            EXPECT_TRUE(guest_round->start_game(Record{{"name", "Invité"}, {"track", 0}, {"participants", 3}, {"duration", 60}}, false, false));
        });
        ends->host().on_received = [this](const std::string& from, const Record& m) { host_received(from, m); };
        ends->guest().on_received = [this](const std::string&, const Record& m) { guest_received(m); };
    }

    std::unique_ptr<Ends> ends;
    SceneTree host_tree;
    KingRound* round = nullptr;
    std::unique_ptr<KingAuthority> king;
    double clock = 0.0;
    bool here = true;  ///< whether the owner counts the guest connected
    // The guest's side: the mirror a room guest and the phone's online client both run.
    SlotInput guest_input;
    SceneTree guest_tree;
    KingRound* guest_round = nullptr;
    KingMirror mirror;
    int first_frames = 0;         ///< frames the mirror called the first one after the go
    bool first_after_go = false;  ///< the first of them came after the guest heard the go
    const KingGuestReplica& replica = mirror.replica();
    bool guest_racing = false;
    Record guest_result;

    // The round begins and goes, with the guest here or not yet.
    void start(bool guest_here = true) {
        here = guest_here;
        if (!here) ends->lose();
        king->begin(1);
        king->go();
        ends->carry();
    }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / STEP + 0.5); ++i) {
            clock += STEP;
            if (guest_racing)
                if (const Record packet = mirror.input(guest_input, STEP); !packet.is_null())
                    ends->guest().send_to(MatchTransport::SERVER, packet, false);
            host_tree.iteration(STEP);
            guest_tree.iteration(STEP);
            king->step();
            if (round->match_info().phase == MatchPhase::Finished) king->finish();
            if (king->result().is_null()) king->send_realtime(STEP);
            king->resend_result(STEP);
            ends->carry();
            if (mirror.frame(*guest_round, STEP, clock, false)) {
                first_after_go = first_frames == 0 && guest_racing;
                ++first_frames;
            }
        }
    }
    // The owner learns the guest's link went: its seat forgets what it held.
    void lose() {
        ends->lose();
        here = false;
        king->forget_input(GUEST);
    }
    // The guest is back and loaded.
    void resume() {
        ends->resume(clock);
        here = true;
        loaded();
    }
    void loaded() {
        ends->guest().send_to(MatchTransport::SERVER, mirror.loaded(), true);
        ends->carry();  // the loaded reaches the host
        ends->carry();  // its answer reaches the guest
    }
    void end() { KingRoundProbe::score(*round).time = round->round_score().duration - 0.05; }
    bool drives() const {
        const std::optional<SlotInput> input = king->seat_input(GUEST);
        return input && input->drive.gas;
    }

private:
    void host_received(const std::string& from, const Record& m) {
        if (from != GUEST || !here) return;
        const std::string type = m.value("type", "");
        if (type == "loaded" && m.value("epoch", std::int64_t{-1}) == king->epoch()) {
            king->catch_up(GUEST, false);
        } else if (type == "input" && m.value("epoch", std::int64_t{-1}) == king->epoch()) {
            if (const std::optional<InputPacket> packet = InputPacket::valid(m)) king->take_input(GUEST, *packet);
        }
    }
    void guest_received(const Record& m) {
        const std::string type = m.value("type", "");
        if (type == "go") {
            guest_racing = !m.value("paused", false);
            mirror.go();
        } else if (type == "snapshot" || type == "race_aux") {
            mirror.take(m, clock);
        } else if (type == "result" && guest_result.is_null() && m.value("epoch", std::int64_t{-1}) == mirror.epoch()) {
            if (!mirror.take_result(*guest_round, m, clock)) return;
            guest_result = m;
            guest_racing = false;  // the pilot drives no more
        }
    }

    CollisionKingBuilder builder_;  // outlive the rounds, which the trees free
    CollisionKingBuilder guest_builder_;
};

void king_race(KingRun& r) {
    r.start();
    r.run(0.2);
    r.guest_input.drive.gas = true;
    r.run(0.2);
}

bool king_result_taken(const KingRun& r) { return !r.guest_result.is_null() && r.guest_result == r.king->result(); }

struct KingCase {
    const char* name;
    std::function<Record(KingRun&)> play;
    Record expected;
};

const KingCase KING_CASES[] = {
    {"a stale input",
     [](KingRun& r) {
         king_race(r);
         const bool fresh = r.drives();
         r.ends->wire.cut = true;  // the inputs stop arriving; nobody reports the link gone
         r.run(HeldInput::STALE_SECONDS - 0.05);
         const bool still = r.drives();
         r.run(0.1);
         return Record{{"fresh", fresh}, {"within", still}, {"stale", r.drives()}};
     },
     Record{{"fresh", true}, {"within", true}, {"stale", false}}},

    {"a late guest",
     [](KingRun& r) {
         r.start(false);  // the round goes without the guest
         r.run(0.2);
         const bool nothing_yet = r.ends->to_guest == 0;
         r.resume();  // before any send tick: the catch-up alone brings it in
         return Record{{"nothing_yet", nothing_yet},
                       {"races", r.guest_racing},
                       {"at_host_tick", r.replica.last_tick == r.king->tick()},
                       {"no_result", r.guest_result.is_null()}};
     },
     Record{{"nothing_yet", true}, {"races", true}, {"at_host_tick", true}, {"no_result", true}}},

    {"a lost link and its resume",
     [](KingRun& r) {
         king_race(r);
         const std::int64_t before = r.replica.last_tick;
         r.lose();
         const bool stands = !r.drives();  // at once, not after the stale time
         const int sent = r.ends->to_guest;
         r.run(1.0);
         const bool nothing_sent = r.ends->to_guest == sent;
         r.resume();
         const bool caught_up = r.replica.last_tick == r.king->tick() && r.replica.last_tick > before + 50;
         r.run(0.2);
         return Record{{"stands", stands}, {"nothing_sent", nothing_sent}, {"caught_up", caught_up}, {"drives_again", r.drives()}};
     },
     Record{{"stands", true}, {"nothing_sent", true}, {"caught_up", true}, {"drives_again", true}}},

    {"the result resent when the guest asks",
     [](KingRun& r) {
         king_race(r);
         r.ends->wire.cut = true;  // the result is lost on the way
         r.end();
         r.run(0.5);
         const bool held = !r.king->result().is_null();
         r.ends->wire.cut = false;
         r.run(2.0);
         const bool none_without_asking = r.guest_result.is_null();
         r.loaded();  // the guest asks again while it shows no result
         return Record{{"held", held}, {"none_without_asking", none_without_asking}, {"taken", king_result_taken(r)}};
     },
     Record{{"held", true}, {"none_without_asking", true}, {"taken", true}}},

    {"the result resent by the host's timer",
     [](KingRun& r) {
         r.king->resend.emplace(1.0, 5.0);  // as the match server plays
         king_race(r);
         r.ends->wire.cut = true;
         r.end();
         r.run(0.5);
         r.ends->wire.cut = false;
         const bool lost = r.guest_result.is_null();
         r.run(0.8);
         return Record{{"lost", lost}, {"taken", king_result_taken(r)}};
     },
     Record{{"lost", true}, {"taken", true}}},

    {"the first frame after the go",
     [](KingRun& r) {
         r.start();
         r.run(0.5);
         return Record{{"once", r.first_frames == 1},
                       {"after_go", r.first_after_go},
                       {"drawn", r.replica.rendered_count > 0},
                       {"same_phase", r.guest_round->match_info().phase == r.round->match_info().phase}};
     },
     Record{{"once", true}, {"after_go", true}, {"drawn", true}, {"same_phase", true}}},

    {"the result on the guest's round",
     [](KingRun& r) {
         king_race(r);
         r.end();
         r.run(0.5);
         // The controls are idle again: the next input goes at once, whatever it holds.
         const bool input_at_once = !r.mirror.input(r.guest_input, 0.0).is_null();
         return Record{{"taken", king_result_taken(r)},
                       {"finished", r.guest_round->match_info().phase == MatchPhase::Finished},
                       {"host_match", r.guest_round->match_info().to_record() == r.round->match_info().to_record()},
                       {"input_at_once", input_at_once}};
     },
     Record{{"taken", true}, {"finished", true}, {"host_match", true}, {"input_at_once", true}}},

    {"another round's packets",
     [](KingRun& r) {
         king_race(r);
         const std::int64_t before = r.replica.last_tick;
         r.king->begin(2);  // the host moves on; this guest still follows round 1
         r.king->go();
         r.run(1.0);
         return Record{{"past_old_tick", r.king->tick() > before},
                       {"nothing_taken", r.replica.last_tick == before},
                       {"drives", r.drives()}};
     },
     Record{{"past_old_tick", true}, {"nothing_taken", true}, {"drives", false}}},
};

TEST(AuthorityTransports, EveryKingCaseEndsAlikeOnEveryTransport) {
    for (const KingCase& c : KING_CASES) {
        for (const KingTransport& t : KING_TRANSPORTS) {
            SCOPED_TRACE(std::string("king, ") + c.name + ", over " + t.name);
            KingRun run(t);
            EXPECT_EQ(c.play(run), c.expected);
        }
    }
}

}  // namespace
