// A Coliseum and a Fugitif host authority, each with a guest mirror on the other end of an
// in-memory transport, in two headless trees and with no view at all: the guest's inputs reach
// the host's match, the host's snapshots and result reach the guest's, and what is not the
// round's, is malformed or comes late is dropped.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "tests/game/fugitif/fugitif_match_probe.hpp"
#include "game/fugitif/truck_input.hpp"
#include "game/session/coliseum_authority.hpp"
#include "game/session/coliseum_mirror.hpp"
#include "game/session/fugitif_authority.hpp"
#include "game/session/fugitif_mirror.hpp"
#include "tests/game/session/mode_round_sides.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The trees, the authority, the mirror and `clock` all advance by this one amount in a step, so
// the age of an input on `clock` agrees with the number of steps run.
constexpr double STEP = SceneTree::PHYSICS_DELTA;

// Two ends of one link: what each sends waits in `queue` until the test carries it.
struct Wire {
    // carry() delivers reliable and realtime packets alike, in the order sent and without loss. A
    // test that needs another order takes the packets out of the queue and calls deliver() itself.
    struct Packet {
        std::string from, to;
        Record packet;
        bool reliable = true;
    };
    std::deque<Packet> queue;
    int realtime_sent = 0;
};

class MemoryTransport : public MatchTransport {
public:
    MemoryTransport(Wire& wire, std::string id, std::string host) : wire_(wire), id_(std::move(id)), host_(std::move(host)) {}
    std::string local_id() const override { return id_; }
    void send_to(const std::string& id, const Record& packet, bool reliable) override {
        // SERVER is an address, not a seat id, so it is turned into the host's id before queueing:
        // the guest sending to SERVER leaves a packet from "g" to "h".
        wire_.queue.push_back({id_, id == SERVER ? host_ : id, packet, reliable});
        if (!reliable) ++wire_.realtime_sent;
    }

private:
    Wire& wire_;
    std::string id_, host_;
};

SlotInput idle() { return SlotInput{}; }

// The tick argument is ignored and `input` is called anew each time the source is asked, so a test
// can change `guest_input` between two runs without rebuilding the mirror.
std::unique_ptr<InputSource> script(std::function<SlotInput()> input) {
    return std::make_unique<ScriptedInput>([input = std::move(input)](std::uint64_t) { return input(); });
}

// The host "h" and the guest "g", each with its own tree, and the wire between them.
struct Link {
    // Declared before the two transports because both keep a reference to it; members are
    // destroyed in reverse order, so the wire also outlives them.
    Wire wire;
    MemoryTransport host{wire, "h", "h"};
    MemoryTransport guest{wire, "g", "h"};
    // Seconds of test time, advanced by play_steps. The authority reads it through a callback, so
    // a test can also jump it forward to age an input without stepping anything.
    double clock = 0.0;

    // Carries every waiting packet; the host's packets reach the guest from SERVER.
    void carry() {
        // Runs until the queue is empty, so an answer sent from inside deliver() travels in the
        // same call. The packet is copied and popped first, because a delivery may push to the
        // queue. One addressed to neither "h" nor "g", such as to a bot, is dropped.
        while (!wire.queue.empty()) {
            const Wire::Packet p = wire.queue.front();
            wire.queue.pop_front();
            if (p.to == "h") host.deliver(p.from, p.packet);
            else if (p.to == "g") guest.deliver(p.from == "h" ? MatchTransport::SERVER : p.from, p.packet);
        }
    }
};

// Seats follow the order of `members`: the host is 0, the guest 1, then the bots, so four bots
// fill seats 2 to 5. Both ends must build their round from the same arguments, since packets of
// another id or mode are refused.
ModeRound round_of(const std::string& mode, int bots) {
    ModeRound round;
    round.mode = mode;
    round.id = "room-7:series:1";
    round.members = Record::array({Record{{"pid", "h"}, {"name", "Hôte"}}, Record{{"pid", "g"}, {"name", "Invitée"}}});
    for (int i = 0; i < bots; ++i) round.members.push_back(Record{{"pid", "bot-" + std::to_string(i)}, {"bot", true}});
    round.humans = 2;
    return round;
}

// Steps a round on both ends: the host's tree and authority, the guest's tree and mirror, then
// the wire between them.
template <class Round>
void play_steps(Round& r, int steps) {
    for (int i = 0; i < steps; ++i) {
        r.clock += STEP;
        r.host_side.tree.iteration(STEP);
        r.authority->frame(STEP);
        r.guest_side.tree.iteration(STEP);
        r.mirror->step(STEP);
        r.mirror->frame(STEP);
        // Carried last, so what one end sends during step n can first affect the other end's tree
        // in step n + 1. The queue is also empty whenever a run returns.
        r.carry();
    }
}

// --- Coliseum ---

struct ArenaSide {
    SceneTree tree;
    // The tree owns the arena; this pointer is valid as long as `tree` is.
    ArenaMatch* arena = nullptr;
    ArenaSide(bool host, const std::vector<int>& order) {
        const Record people = round_of("coliseum", 0).members;
        Record roster = Record::array();
        // `order` lists round seats by local slot, and just its first two entries are read, for
        // the two people. With {1, 0, ...} the guest finds itself in its own slot 0 and the host
        // in slot 1.
        for (int a = 0; a < 2; ++a) roster.push_back(people[static_cast<std::size_t>(order[static_cast<std::size_t>(a)])]);
        arena = mode_round_sides::arena(tree, host, roster);
    }
};

struct ColiseumRound : Link {
    ArenaSide host_side{true, {0, 1, 2, 3, 4, 5}};
    ArenaSide guest_side{false, {1, 0, 2, 3, 4, 5}};
    SlotInput guest_input;
    // Declared after the arenas, and the transports are in the base, so the authority and the
    // mirror are destroyed while what they were built on still exists.
    std::unique_ptr<ColiseumAuthority> authority;
    std::unique_ptr<ColiseumMirror> mirror;

    ColiseumRound() {
        const ModeRound round = round_of("coliseum", 4);
        authority = std::make_unique<ColiseumAuthority>(host, round, 0, *host_side.arena, script(idle));
        // The callbacks capture `this` and the transports refer to the wire inside it, so a round
        // must stay at the address where it was built.
        authority->clock = [this] { return clock; };
        mirror = std::make_unique<ColiseumMirror>(guest, round, *guest_side.arena, std::vector<int>{1, 0, 2, 3, 4, 5},
                                                  script([this] { return guest_input; }));
        // The message waits on the wire until the first step ends; the go therefore needs at least
        // one run() after construction.
        mirror->loaded();
    }
    void run(int steps) { play_steps(*this, steps); }
};

TEST(ModeAuthority, ColiseumHostStepsTheGuestsInputsAndItsMirrorRestoresSnapshotsAndTheResult) {
    ColiseumRound r;
    ArenaMatch& host = *r.host_side.arena;
    ArenaMatch& guest = *r.guest_side.arena;
    r.run(2);  // the guest's "loaded" crosses, then the host's "go"
    ASSERT_TRUE(r.authority->racing) << "both seats loaded: the go";
    ASSERT_TRUE(r.mirror->racing);

    r.run(200);  // past the countdown
    ASSERT_EQ(host.phase(), MatchPhase::Racing);
    r.guest_input.drive.gas = true;
    // The shield is asked for by a rising count, not by a flag: 0 to 1 is one request, and
    // repeating 1 in later packets asks for nothing more.
    r.guest_input.shield_serial = 1;
    r.run(20);
    EXPECT_TRUE(r.authority->seat_input(1).drive.gas) << "the guest's input drives its seat";
    EXPECT_TRUE(host.combat().shields.at(1).used) << "its shield request reached its seat";
    EXPECT_FALSE(host.combat().shields.at(0).used);
    EXPECT_GT(r.mirror->accepted_snapshots, 5);
    // The mirror is in the guest's order: its own car is slot 0 there.
    EXPECT_TRUE(guest.combat().shields.at(0).used);
    // Compared crosswise, because guest slot 0 and host slot 1 are the same car. The margin allows
    // for a mirror that runs its own tree between snapshots.
    EXPECT_LT((guest.cars().at(0)->global_position() - host.cars().at(1)->global_position()).length(), 0.5f);
    EXPECT_LT((guest.cars().at(1)->global_position() - host.cars().at(0)->global_position()).length(), 0.5f);

    // A guest gone quiet stands on idle pedals, never on its bot.
    const double quiet_from = r.clock;
    // Only the clock moves: no step runs, so no newer input can arrive. With a limit of 0.25 s the
    // held packet is at least 0.35 s old, and the seat falls back to idle pedals.
    r.clock += HeldInput::STALE_SECONDS + 0.1;
    EXPECT_FALSE(r.authority->seat_input(1).drive.gas);
    // Back at the earlier time the held input counts as fresh again, and the steps below continue
    // on an unbroken clock.
    r.clock = quiet_from;

    // Everyone but the host's car is knocked out: the host ends the round, the guest shows it.
    std::vector<ImpactEvent> out;
    // Slot 0 is spared, so the host's car is the last one standing and the expected winner is
    // known.
    for (int slot : {1, 2, 3, 4, 5}) out.push_back(ImpactEvent::environmental(slot, 1000.0, 10.0, "boundary_hit"));
    host.mirror_combat().apply_events(out);
    r.run(30);
    ASSERT_EQ(host.phase(), MatchPhase::Finished);
    ASSERT_FALSE(r.authority->result.is_null());
    ASSERT_FALSE(r.mirror->result.is_null());
    EXPECT_EQ(r.mirror->result["facts"].size(), 6u) << "one fact per slot, bots included";
    // The facts keep the round's seat order, so entry 0 is the host. The guest's arena uses its
    // own order, where that same winner is slot 1.
    EXPECT_EQ(r.mirror->result["facts"][0]["won"], true);
    EXPECT_EQ(guest.phase(), MatchPhase::Finished);
    EXPECT_EQ(guest.combat().winner, 1) << "the host's winner, in the guest's order";
}

// Damaged, foreign and late packets change nothing on either side.
TEST(ModeAuthority, ColiseumDropsMalformedForeignAndOutOfOrderPackets) {
    ColiseumRound r;
    r.run(220);
    // Half steering marks the held input: a packet built from `full_left` and wrongly accepted
    // would turn it into 1.0.
    r.guest_input.drive.steer = 0.5;
    r.run(5);
    ASSERT_DOUBLE_EQ(r.authority->seat_input(1).drive.steer, 0.5);
    const ModeRound round = round_of("coliseum", 4);

    // The envelope supplies the round's own identity. Cases that use seq 1000000 are far ahead of
    // what some 225 steps can have sent, so their age cannot be the reason they are refused.
    const auto input = [&](std::int64_t seq, Record slot_input) {
        Record p = round.envelope("input");
        p["seq"] = seq;
        p["input"] = std::move(slot_input);
        return p;
    };
    const Record full_left{{"gas", true}, {"brake", false}, {"steering", 1.0}};
    Record other_round = input(1000000, full_left);
    other_round["id"] = "room-7:series:2";
    Record other_mode = input(1000000, full_left);
    other_mode["mode"] = "fugitif";
    Record half_seq = input(1000000, full_left);
    half_seq["seq"] = 2.5;
    struct Case {
        const char* what;
        std::string sender;
        Record packet;
    };
    const Case to_host[] = {
        {"an older seq than the one held", "g", input(1, full_left)},
        {"a steering out of range", "g", input(1000000, Record{{"gas", true}, {"brake", false}, {"steering", 4.0}})},
        {"a negative shield count", "g", input(1000000, Record{{"gas", true}, {"brake", false}, {"steering", 1.0}, {"shield", -2}})},
        {"no input record", "g", round.envelope("input")},
        {"a seq that is not whole", "g", half_seq},
        {"another round's id", "g", other_round},
        {"another mode", "g", other_mode},
        {"someone without a seat", "stranger", input(1000000, full_left)},
        {"a list", "g", Record::array({1, 2})},
    };
    // Read once before the loop, so the count must stay the same across the whole list and not
    // just within one case.
    const int accepted = r.authority->accepted_inputs;
    for (const Case& c : to_host) {
        // Delivered past the wire while `clock` stands still, so the held 0.5 cannot go stale and
        // read as idle during the cases.
        r.host.deliver(c.sender, c.packet);
        EXPECT_EQ(r.authority->accepted_inputs, accepted) << c.what;
        EXPECT_DOUBLE_EQ(r.authority->seat_input(1).drive.steer, 0.5) << c.what;
    }

    Record stale = r.authority->snapshot();
    stale["serial"] = 0;
    Record garbage = r.authority->snapshot();
    // The high serial gets this snapshot past the age check, which leaves its damaged state as the
    // thing to refuse.
    garbage["serial"] = 1000000;
    garbage["state"] = Record{{"cars", Record::array({1})}};
    Record short_result = round.envelope("result");
    // One fact for a round of six slots.
    short_result["facts"] = Record::array({Record::object()});
    short_result["snapshot"] = Record::object();
    Record future = r.authority->snapshot();
    // Sound in serial and state, so only the sender "bot-0" can get it refused.
    future["serial"] = 1000000;
    const Case to_guest[] = {
        {"an older serial than the last taken", MatchTransport::SERVER, stale},
        {"a state the arena refuses", MatchTransport::SERVER, garbage},
        {"a snapshot from another peer than the host", "bot-0", future},
        {"a result without every slot", MatchTransport::SERVER, short_result},
    };
    const int snapshots = r.mirror->accepted_snapshots;
    // The whole arena record is compared after each case, which would reveal a state that was
    // refused after part of it had been written.
    const Record before = r.guest_side.arena->to_record();
    for (const Case& c : to_guest) {
        r.guest.deliver(c.sender, c.packet);
        EXPECT_EQ(r.mirror->accepted_snapshots, snapshots) << c.what;
        EXPECT_TRUE(r.mirror->result.is_null()) << c.what;
        EXPECT_EQ(r.guest_side.arena->to_record(), before) << c.what;
    }
    // A reordered pair: the newer one counts, the older one that arrives after it does not.
    r.run(1);
    Wire::Packet newer, older;
    // Each call passes one full send interval, so each queues one snapshot. Nothing is carried in
    // between, and the run before left the queue empty, hence exactly two packets with the older
    // in front.
    r.authority->frame(ColiseumAuthority::SEND_SECONDS);
    r.authority->frame(ColiseumAuthority::SEND_SECONDS);
    ASSERT_EQ(r.wire.queue.size(), 2u);
    older = r.wire.queue.front();
    newer = r.wire.queue.back();
    r.wire.queue.clear();
    const int taken = r.mirror->accepted_snapshots;
    r.guest.deliver(MatchTransport::SERVER, newer.packet);
    r.guest.deliver(MatchTransport::SERVER, older.packet);
    // One of the two deliveries counts, and the serial checked next shows that it was the newer.
    EXPECT_EQ(r.mirror->accepted_snapshots, taken + 1);
    EXPECT_EQ(r.mirror->snapshot_serial, newer.packet["serial"].get<std::int64_t>());
}

// --- Fugitif ---

struct TruckSide {
    SceneTree tree;
    FugitifMatch* match = nullptr;
    // `tree` must be declared before `match`, since this initializer builds the duel inside it.
    // The tree then owns the match.
    explicit TruckSide(bool host) : match(mode_round_sides::duel(tree, host)) {}
};

struct FugitifRound : Link {
    // Unlike the arena, both ends number the trucks alike, host 0 and guest 1, so the mirror is
    // given no order and the positions and results below compare slot for slot.
    TruckSide host_side{true};
    TruckSide guest_side{false};
    SlotInput guest_input;
    std::unique_ptr<FugitifAuthority> authority;
    std::unique_ptr<FugitifMirror> mirror;

    FugitifRound() {
        const ModeRound round = round_of("fugitif", 0);
        authority = std::make_unique<FugitifAuthority>(host, round, 0, *host_side.match, script(idle));
        authority->clock = [this] { return clock; };
        mirror = std::make_unique<FugitifMirror>(guest, round, *guest_side.match, script([this] { return guest_input; }));
        mirror->loaded();
    }
    void run(int steps) { play_steps(*this, steps); }
};

TEST(ModeAuthority, FugitifHostDrivesTheGuestsTruckAndDefenceAndItsMirrorEndsWithTheHostsResult) {
    FugitifRound r;
    FugitifMatch& host = *r.host_side.match;
    FugitifMatch& guest = *r.guest_side.match;
    ASSERT_EQ(host.rig_count(), 2);
    ASSERT_EQ(guest.rig_count(), 2);
    std::vector<std::pair<int, std::string>> defences;
    // Counted on the host's signal, because the host's match is the one that must act on the
    // guest's request.
    host.defense_started.connect([&](int slot, const std::string& kind) { defences.emplace_back(slot, kind); });
    r.run(2);
    ASSERT_TRUE(r.authority->racing);
    EXPECT_FALSE(host.waiting());
    EXPECT_FALSE(guest.waiting());

    r.run(5 * 60 + 10);  // past the countdown
    ASSERT_LE(host.countdown(), 0.0);
    // Taken once the countdown is over and before the gas, so the distance measured comes from the
    // guest's input.
    const Vector3 start = host.rigs().at(1)->tractor->global_position();
    r.guest_input.drive.gas = true;
    r.run(90);
    EXPECT_GT((host.rigs().at(1)->tractor->global_position() - start).length(), 3.0f) << "the guest's gas moves its truck";
    EXPECT_LT((host.rigs().at(0)->tractor->global_position() - guest.rigs().at(0)->tractor->global_position()).length(), 1.5f)
        << "the mirror follows the host's trucks";
    EXPECT_GT(r.mirror->accepted_snapshots, 20);

    // A defence rides in the input as a request count: asked once, however often it is repeated.
    r.guest_input.brake_defense_serial = 1;
    r.run(150);  // well past the defence's own time: a repeated count would ask again
    ASSERT_EQ(defences.size(), 1u);
    EXPECT_EQ(defences[0], std::make_pair(1, std::string("brake")));

    // Puts the host's match close to its end instead of playing it out. The guest's match is left
    // alone, so its finish has to come from the host.
    FugitifMatchProbe::elapsed(host) = 119.8;
    r.run(30);
    ASSERT_FALSE(r.authority->result.is_null());
    ASSERT_FALSE(r.mirror->result.is_null());
    EXPECT_EQ(guest.result()["status"], "finished");
    EXPECT_EQ(guest.result(), host.result());
    EXPECT_EQ(r.mirror->result["facts"].size(), 2u);
}

TEST(ModeAuthority, FugitifMirrorRefusesAResultWithoutTheMatchsResult) {
    FugitifRound r;
    r.run(2);
    Record result = round_of("fugitif", 0).envelope("result");
    // Both slots have their fact and a snapshot is present, so the match's own result is what
    // these packets lack.
    result["facts"] = Record::array({Record{{"slot", 0}}, Record{{"slot", 1}}});
    result["snapshot"] = Record::object();
    // A null entry stands for a packet with no "result" key at all; the other two carry an empty
    // object and a string where a filled object is needed.
    for (const Record& damaged : {Record(), Record::object(), Record("finished")}) {
        Record packet = result;
        if (!damaged.is_null()) packet["result"] = damaged;
        r.guest.deliver(MatchTransport::SERVER, packet);
        EXPECT_TRUE(r.mirror->result.is_null()) << damaged.dump();
        EXPECT_TRUE(r.guest_side.match->result().empty());
    }
}

}  // namespace
