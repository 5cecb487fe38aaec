// Phones' mode clients and the instance's mode host over an in-memory channel, and a client's
// own checks: what a begin, a snapshot or a result must hold, the reconnect window and its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/online/coliseum_online_snapshot.hpp"
#include "game/online/coliseum_replica.hpp"
#include "game/room/protocol.hpp"
#include "game/online/mode_client.hpp"
#include "game/online/modes.hpp"
#include "game/online/pose_buffer.hpp"
#include "game/server/mode_host.hpp"
#include "game/server/match_link.hpp"
#include "game/session/coliseum_mirror.hpp"
#include "game/session/fugitif_mirror.hpp"

namespace velkstra::game {
namespace {

// The one time step of these tests: a pass of Pair::run advances the phones, their mirrors and the
// host's scene tree by this same amount, so their clocks stay in lockstep and a wait in seconds
// becomes a whole number of passes.
constexpr double STEP = SceneTree::PHYSICS_DELTA;

// Declared ahead because both ends hold a reference to it while it holds pointers to them; their
// send bodies need the full type, so they stand below it.
struct Network;

// A phone's end of the relay: it addresses the SERVER.
class End : public MatchTransport {
public:
    End(Network& net, std::string id) : net_(net), id_(std::move(id)) {}
    std::string local_id() const override { return id_; }
    void send_to(const std::string& to, const Record& message, bool reliable) override;

private:
    Network& net_;
    std::string id_;
};

// The host's end: the worker's link, addressing each seat by its pid.
class HostEnd : public MatchLink {
public:
    explicit HostEnd(Network& net) : MatchLink("HostEnd"), net_(net) {}
    // Reports the link as joined before returning, since no relay has to answer; the host can
    // therefore take its assignment without the tree running a tick.
    Result<bool> open(const WorkerJob&) override {
        report_joined();
        return Result<bool>::success(true);
    }
    void close() override {}
    void send_many(const std::vector<std::string>& pids, const Record& message, bool reliable) override;

private:
    Network& net_;
};

// Sending only queues a packet and carry() delivers it, so a send made inside a handler does not
// re-enter the other side in the middle of its work. The order of sending is the order of
// delivery.
struct Network {
    struct Packet {
        std::string from, to;
        Record message;
    };
    std::deque<Packet> queue;
    std::map<std::string, End*> ends;
    HostEnd* host = nullptr;
    // Packets in the order they were delivered, not sent. What was dropped by the cut is absent,
    // which lets a test read a position in the log as a moment in the exchange.
    std::vector<Packet> log;
    // Tested when a packet is sent, not when it is delivered: what was queued before the cut still
    // arrives at the next carry().
    bool cut = false;  // drops what is sent while set
    // Runs until the queue is empty, replies queued during a delivery included, so one call
    // completes a whole exchange such as join, begin and answer. Two sides answering each other
    // without end would keep it from returning.
    void carry() {
        while (!queue.empty()) {
            // Copied and popped before the delivery, because the handler may push further packets
            // onto this same queue.
            Packet p = queue.front();
            queue.pop_front();
            log.push_back(p);
            if (p.to == MatchTransport::SERVER) {
                if (host) host->deliver(p.from, p.message);
                continue;
            }
            // Looked up with find, since a pid without an end here, such as a bot's, must be
            // dropped; indexing the map would insert a null pointer and call through it.
            const auto it = ends.find(p.to);
            if (it != ends.end()) it->second->deliver(MatchTransport::SERVER, p.message);
        }
    }
};

// The reliable flag is ignored: apart from the cut, this channel loses and reorders nothing, so
// realtime and reliable messages travel alike.
void End::send_to(const std::string& to, const Record& message, bool) {
    if (!net_.cut) net_.queue.push_back({id_, to, message});
}

// One packet for each pid, so a message to two phones makes two log entries and a test can filter
// on the receiver.
void HostEnd::send_many(const std::vector<std::string>& pids, const Record& message, bool) {
    if (net_.cut) return;
    for (const std::string& pid : pids) net_.queue.push_back({MatchTransport::SERVER, pid, message});
}

// A phone's mirror that shows nothing: it takes every snapshot and result as they come and sends
// its pilot's input as every mirror does.
class BareMirror : public ModeMirror {
public:
    using ModeMirror::ModeMirror;

protected:
    // Answers that the snapshot was taken, so the base class goes on as it does with a real arena
    // behind it.
    bool restore(const Record&) override { return true; }
    void apply_result(const Record&) override {}
    void start_racing() override {}
};

// Builds the worker's job record. The first `humans` seats get pids p0, p1 and so on, the rest are
// bots named by their seat: with 6 seats and 1 human, p0 then bot1 to bot5. Vehicles cycle through
// 1 to 4, so those six seats drive 1, 2, 3, 4, 1, 2.
Record job(const std::string& mode, int seats, int humans, Record options) {
    Record players = Record::array();
    for (int i = 0; i < seats; ++i)
        players.push_back(Record{{"pid", (i < humans ? "p" : "bot") + std::to_string(i)}, {"bot", i >= humans},
                                 {"name", "Pilote " + std::to_string(i)}, {"vehicle", 1 + i % 4}});
    return Record{{"id", "match-9"},   {"mode", mode},        {"build", std::string(modes::BUILD)}, {"rules", ""},
                  {"match_id", "m-9"}, {"worker_token", "t"}, {"options", options},                 {"players", players}};
}

// A host and its phones on one Network, joined when the constructor returns. The callbacks capture
// `this`, so a Pair must stay where it was built. Members are destroyed in reverse order, which
// ends the mirrors in `bare` before the ends they refer to.
struct Pair {
    SceneTree tree;
    Network net;
    std::vector<std::unique_ptr<End>> phone_ends;
    std::vector<std::unique_ptr<ModeClient>> phones;
    std::vector<std::vector<Record>> results;
    std::vector<std::unique_ptr<ModeMirror>> bare;  // each phone's round, built on its begin
    std::vector<SlotInput> held;                     // what each phone's pilot holds this step
    // Not owned: the scene tree holds the host as its current scene.
    ModeHost* host = nullptr;

    Pair(const Record& record, int humans) {
        auto link = std::make_unique<HostEnd>(net);
        // Taken before the link is moved into the host; the move hands over the object without
        // changing its address, so carry() can go on using this pointer.
        net.host = link.get();
        host = static_cast<ModeHost*>(tree.set_current_scene_now(std::make_unique<ModeHost>(std::move(link))));
        Result<WorkerJob> j = WorkerJob::from_record(record);
        EXPECT_TRUE(j.ok());
        // The assignment comes before any phone connects, so the host already knows its seats when
        // their first messages reach it.
        host->host_assignment(j.value());
        EXPECT_TRUE(host->refusal.empty()) << host->refusal;
        // Sized before the phones exist because the callbacks below index these vectors by phone
        // number; growing them later would be too late for a begin.
        results.resize(static_cast<std::size_t>(humans));
        bare.resize(static_cast<std::size_t>(humans));
        held.resize(static_cast<std::size_t>(humans));
        for (int i = 0; i < humans; ++i) {
            const auto u = static_cast<std::size_t>(i);
            phone_ends.push_back(std::make_unique<End>(net, "p" + std::to_string(i)));
            // The key has to be the pid that job() gave to this seat, as the host addresses its
            // packets by it.
            net.ends["p" + std::to_string(i)] = phone_ends.back().get();
            phones.push_back(std::make_unique<ModeClient>(*phone_ends.back(), record["mode"], std::string(modes::BUILD)));
            // The client lives on the heap, so the reference the callbacks capture holds when
            // `phones` grows for the next phone.
            ModeClient& phone = *phones.back();
            phone.on_result = [this, u](const Record& r) { results[u].push_back(r); };
            // Gives the phone a mirror of its current round. It runs while a begin is being
            // handled, so it must be set before connected() is called and the exchange is carried.
            phone.build_game = [this, u, &phone] {
                bare[u] = std::make_unique<BareMirror>(*phone_ends[u], phone.round(), pilot(static_cast<int>(u)));
                phone.attach(bare[u].get());
            };
            phone.clear_game = [this, u, &phone] {
                // Detached before the mirror is destroyed, so the client does not keep a pointer
                // to a dead object.
                phone.attach(nullptr);
                bare[u].reset();
            };
            phone.connected();
        }
        // Delivers the joins queued above and the host's answers, which is why a test can read
        // has_game, slot and mapping right after construction.
        net.carry();
    }
    // Phone `i`'s pilot, for a mirror of its round.
    std::unique_ptr<InputSource> pilot(int i) {
        // Reads `held` when the mirror asks, not when the pilot is made, so what run() stores
        // there drives any mirror built for this phone, also one a test attaches itself. The tick
        // number is not used.
        return std::make_unique<ScriptedInput>([this, i](std::uint64_t) { return held[static_cast<std::size_t>(i)]; });
    }
    // `only`: the one phone that drives with `controls`, the others on idle pedals; −1 all.
    void run(double seconds, const SlotInput& controls = {}, int only = -1) {
        // Rounds to the nearest whole pass: run(STEP) gives 1 + 0.5, cut to one pass. Without the
        // half, a quotient just under a whole number would lose its last pass.
        for (int f = 0; f < static_cast<int>(seconds / STEP + 0.5); ++f) {
            for (std::size_t i = 0; i < phones.size(); ++i) {
                held[i] = only < 0 || static_cast<int>(i) == only ? controls : SlotInput{};
                // The mirror steps before its client's frame, and only while the client is active:
                // a phone that has left the match sends no more input.
                if (ModeMirror* mirror = phones[i]->mirror(); mirror && phones[i]->active) mirror->step(STEP);
                phones[i]->frame(STEP);
            }
            // Carried before the host's tick so that it works on this pass's inputs, and again
            // after it so that the phones have the host's answers before their next pass.
            net.carry();
            tree.iteration(STEP);
            net.carry();
        }
    }
};

TEST(ModeSessionPair, AClientPlaysARoundToItsResultAndTheNextRoundOnItsNext) {
    Pair pair(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 1000}, {"settings_version", 1}, {"rounds", 2}}), 1);
    ModeClient& phone = *pair.phones[0];
    EXPECT_TRUE(phone.has_game);
    EXPECT_EQ(phone.slot, 0);
    EXPECT_EQ(phone.session_id, "match-9");
    pair.run(1.0, SlotInput{DriveInput{true, false, 0.3}});
    EXPECT_TRUE(phone.racing);
    EXPECT_TRUE(pair.host->running);
    // The snapshots reach the phone's mirror.
    EXPECT_GT(phone.last_snapshot, 0);
    EXPECT_TRUE(std::any_of(pair.net.log.begin(), pair.net.log.end(), [](const Network::Packet& p) {
        return p.to == "p0" && records::get_text(p.message, "type") == "snapshot";
    }));
    EXPECT_TRUE(pair.host->command_for(0)->drive.gas) << "the phone's inputs drive its car";
    // Ends the round by raising the arena's own signal, with no need to drive the match to its
    // end. The carry alone brings the result over, as no tick runs in between.
    pair.host->arena()->finished.emit(0);
    pair.net.carry();
    ASSERT_EQ(pair.results[0].size(), 1u);
    EXPECT_TRUE(phone.holds_result());
    // Two seconds, longer than the host's one-second repeat of a result, so at least one repeat
    // reaches the phone during the wait.
    pair.run(2.0);
    EXPECT_EQ(pair.results[0].size(), 1u) << "a repeated result rebuilds nothing";
    phone.request_next();
    pair.run(0.2);
    EXPECT_EQ(phone.round_epoch, 2);
    // The second round's seed is the first one's plus one: 1000 becomes 1001.
    EXPECT_EQ(phone.options["seed"], 1001);
    EXPECT_FALSE(phone.holds_result());
    pair.run(0.5);
    EXPECT_TRUE(phone.racing);
    pair.host->arena()->finished.emit(1);
    pair.net.carry();
    ASSERT_EQ(pair.results[0].size(), 2u);
    // The second result carries both rounds, so a phone could rebuild the match's score from the
    // last message alone.
    EXPECT_EQ(pair.results[0][1]["history"].size(), 2u);
    EXPECT_EQ(phone.result_rounds.size(), 2u);
}

// The phone's pilot drives its car only between the round's go and its result, and never while
// the phone holds its input (its own pause): every input it sends outside is idle.
TEST(ModeSessionPair, APhonesInputsAreIdleOutsideTheRunningRoundAndWhileHeld) {
    Pair pair(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 2}}), 1);
    ModeClient& phone = *pair.phones[0];
    const SlotInput gas{DriveInput{true, false, 0.0}};
    // Stretch m runs from its own mark up to the next one. Six marks make five stretches: before
    // the go, driving, paused, driving again, after the result. The sixth only closes the last, so
    // its flag is not read.
    std::vector<std::pair<std::size_t, bool>> marks;  // from this log entry on, whether the pilot drives
    marks.push_back({0, false});
    pair.run(1.0, gas);
    ASSERT_TRUE(phone.racing);
    // The go falls somewhere inside the run above, so its place is searched for in the log. The
    // inputs after it there were sent by a phone that had already received it.
    const auto go = std::find_if(pair.net.log.begin(), pair.net.log.end(), [](const Network::Packet& p) {
        return p.to == "p0" && records::get_text(p.message, "type") == "go";
    });
    ASSERT_NE(go, pair.net.log.end());
    marks.push_back({static_cast<std::size_t>(go - pair.net.log.begin()), true});
    phone.personal_pause = true;
    // The log's size can serve as a mark because run() ends with a carry: nothing sent earlier is
    // still waiting to be logged.
    marks.push_back({pair.net.log.size(), false});
    pair.run(0.5, gas);
    phone.personal_pause = false;
    marks.push_back({pair.net.log.size(), true});
    pair.run(0.5, gas);
    pair.host->arena()->finished.emit(0);
    pair.net.carry();
    ASSERT_TRUE(phone.holds_result());
    marks.push_back({pair.net.log.size(), false});
    pair.run(0.5, gas);
    marks.push_back({pair.net.log.size(), false});

    for (std::size_t m = 0; m + 1 < marks.size(); ++m) {
        int sent = 0, driven = 0;
        for (std::size_t i = marks[m].first; i < marks[m + 1].first; ++i) {
            const Network::Packet& p = pair.net.log[i];
            if (p.from != "p0" || records::get_text(p.message, "type") != "input") continue;
            // Read with the game's own packet check, so an input the host would refuse fails the
            // test rather than counting as idle.
            const std::optional<InputPacket> packet = InputPacket::valid(p.message);
            ASSERT_TRUE(packet.has_value());
            ++sent;
            if (!(packet->input == SlotInput{})) ++driven;
        }
        SCOPED_TRACE("stretch " + std::to_string(m));
        // Needed for the check below: with nothing sent, driven and sent would both be 0 and a
        // silent phone would pass.
        EXPECT_GT(sent, 0) << "every stretch sends inputs";
        if (marks[m].second) EXPECT_EQ(driven, sent);
        else EXPECT_EQ(driven, 0);
    }
}

// The phone's arena only mirrors: over the game server's link through the pose buffer, else by
// smoothing, its cars stay with the host's (a few ticks behind at most).
TEST(ModeSessionPair, TheReplicasCarsFollowTheHostsWithinTheSmoothing) {
    for (const bool global : {true, false}) {
        SCOPED_TRACE(global ? "physics tick" : "no physics tick");
        Pair pair(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 5}}), 1);
        // Set on both sides, here and on the replica below, so that the host's snapshots and the
        // phone's reading of them take the same form.
        pair.host->global_link = global;
        ModeClient& phone = *pair.phones[0];
        SceneTree phone_tree;
        auto made = std::make_unique<ArenaMatch>("PhoneArena");
        ArenaSetup setup;
        setup.authoritative = false;
        setup.online = true;
        Record roster = Record::array();
        // The roster goes in local order: local car i is the match's seat mapping[i]. The arena,
        // the replica and the mirror must share this one mapping, or poses would land on the wrong
        // cars.
        for (int seat : phone.mapping) roster.push_back(phone.members[static_cast<std::size_t>(seat)]);
        setup.online_roster = roster;
        made->set_up(std::move(setup));
        auto* arena = static_cast<ArenaMatch*>(phone_tree.set_current_scene_now(std::move(made)));
        ASSERT_TRUE(arena->start_match(6, roster[0]["vehicle"].get<int>()));
        // Declared before the mirror, which keeps a pointer to it, so it outlives the mirror.
        ColiseumReplica replica;
        replica.mapping = phone.mapping;
        replica.race_count = phone.race_count;
        replica.global_link = global;
        ColiseumMirror mirror(*pair.phone_ends[0], phone.round(), *arena, phone.mapping, pair.pilot(0));
        mirror.form = &replica;
        mirror.clock = [&] { return phone.clock; };
        // Takes the place of the bare mirror built on the begin. That one still exists but stands
        // idle, since run() steps whichever mirror the client has attached.
        phone.attach(&mirror);
        double worst = 0.0;
        for (int f = 0; f < 12 * 60; ++f) {
            // One step at a time, with follow() after it, so both arenas are compared at the same
            // instant.
            pair.run(STEP, SlotInput{DriveInput{true, false, 0.2}});
            mirror.follow(STEP);
            if (f < 6 * 60) continue;  // past the countdown, the cars on the move
            for (std::size_t i = 0; i < phone.mapping.size(); ++i) {
                const VehicleBody& theirs = *pair.host->arena()->cars()[static_cast<std::size_t>(phone.mapping[i])];
                const double gap = (arena->cars()[i]->global_position() - theirs.global_position()).length();
                // Allows the distance the car covers in 0.12 s. At a speed of 20 that is 2.4, so a
                // gap of 2.7 counts as 0.3. Because `worst` starts at 0, gaps under the allowance
                // leave it alone.
                worst = std::max(worst, gap - theirs.linear_velocity().length() * 0.12);
            }
        }
        EXPECT_GT(mirror.accepted_snapshots, 300);
        // Shows which path was taken: poses are buffered only when snapshots carry a physics tick,
        // otherwise the buffer must stay empty.
        EXPECT_EQ(replica.pose_buffer.frames.empty(), !global);
        EXPECT_LT(worst, 0.5);
        // Compares index 0 on both sides, which is the same car only while mapping[0] is seat 0,
        // as for this phone.
        EXPECT_NEAR(arena->combat().health[0], pair.host->arena()->combat().health[0], 0.01);
    }
}

TEST(ModeSessionPair, TheFugitifMirrorFollowsTheHostsTrucksAndKeepsItsOwnPause) {
    Pair pair(job("fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"bots", 4}, {"settings_version", 1}}), 2);
    ModeClient& phone = *pair.phones[0];
    SceneTree phone_tree;
    auto made = std::make_unique<FugitifMatch>("PhoneFugitif");
    FugitifSetup setup;
    setup.duel = true;
    setup.network = true;
    setup.authority = false;
    // Seed, session and slot come from the begin the phone received. Track and bot count are
    // written out below and must match the options of the job above.
    setup.seed_value = phone.options["seed"].get<std::int64_t>();
    setup.session_id = phone.session_id;
    setup.local_slot = phone.slot;
    setup.waiting = true;
    setup.online_settings = true;
    setup.track_id = 0;
    setup.bot_count = 4;
    setup.public_cards = Record::array({phone.members[0], phone.members[1]});
    setup.clean_card = [](const Record& card) { return protocol::clean_profile(card); };
    made->configure(std::move(setup));
    auto* match = static_cast<FugitifMatch*>(phone_tree.set_current_scene_now(std::move(made)));
    FugitifMirror mirror(*pair.phone_ends[0], phone.round(), *match, pair.pilot(0));
    auto poses = std::make_unique<BufferedPoses>();
    // Taken before the move into the mirror. Moving a unique_ptr leaves the object where it is, so
    // the reference stays good as long as the mirror keeps these poses.
    const PoseBuffer& buffer = poses->buffer;
    mirror.timed_poses = std::move(poses);
    mirror.clock = [&] { return phone.clock; };
    mirror.own_pause = [&] { return phone.personal_pause; };
    phone.attach(&mirror);
    double worst = 0.0;
    // Also stops once the host has a final message: past the end of the round the two sides need
    // no longer move together.
    for (int f = 0; f < 10 * 60 && pair.host->final_message.is_null(); ++f) {
        pair.run(STEP, SlotInput{DriveInput{true, false, 0.0}});
        mirror.follow(STEP);
        if (f < 6 * 60) continue;
        const std::vector<RigidBody3D*> ours = match->all_bodies(), theirs = pair.host->fugitif()->all_bodies();
        // The loop below pairs bodies by index, so unequal counts must stop the test before it
        // reads past the shorter list.
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, (ours[i]->global_position() - theirs[i]->global_position()).length() -
                                        theirs[i]->linear_velocity().length() * 0.12);
    }
    EXPECT_GT(mirror.accepted_snapshots, 250);
    EXPECT_TRUE(mirror.racing) << "the server's go reaches the mirror";
    EXPECT_FALSE(buffer.frames.empty());
    EXPECT_LT(worst, 0.5);
    EXPECT_FALSE(match->paused()) << "the server's snapshots never pause the phone";
}

// Fugitif's defences travel in the phone's input counts: a lost realtime packet loses none, a
// repeated one asks nothing twice, and a paused phone asks nothing.
TEST(ModeSessionPair, APhonesDefencesReachItsTruckThroughItsInputCounts) {
    Pair pair(job("fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"settings_version", 1}}), 2);
    pair.run(5.5, SlotInput{DriveInput{true, false, 0.0}});  // past the countdown
    ASSERT_TRUE(pair.host->running);
    ModeClient& phone = *pair.phones[1];
    ASSERT_EQ(phone.slot, 1);
    SlotInput tapped{DriveInput{true, false, 0.0}};
    // A running count of taps, not a button state: it stays at 1 in all later packets, and the
    // host acts on the difference from what it has already seen.
    tapped.brake_defense_serial = 1;
    phone.personal_pause = true;
    // Only phone 1 holds the tap; the other drives on a default SlotInput, whose count is 0.
    pair.run(0.2, tapped, 1);
    EXPECT_EQ(pair.host->fugitif()->defense_serials()[1][0], 0) << "a paused phone sends neutral inputs";
    phone.personal_pause = false;
    pair.net.cut = true;
    // Exactly one pass, so the first packet with count 1 is dropped while the later ones still
    // carry that count.
    pair.run(STEP, tapped, 1);  // the packet with the tap is lost
    pair.net.cut = false;
    pair.run(0.2, tapped, 1);
    // Many packets of the last 0.2 s carried the count 1, yet the host has recorded a single
    // defence.
    EXPECT_EQ(pair.host->fugitif()->defense_serials()[1][0], 1);
    EXPECT_EQ(pair.host->fugitif()->rigs()[1]->resources.action, "brake");
    EXPECT_EQ(pair.host->fugitif()->defense_serials()[0][0], 0) << "only the phone that tapped";
}

TEST(ModeSessionPair, AClosedMatchSendsTheClientBackWithTheServersWords) {
    Pair pair(job("fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"settings_version", 1}}), 2);
    pair.run(0.5);
    ASSERT_TRUE(pair.host->running);
    // Without this the duel could finish by itself during the long wait, and the phone would leave
    // with a result instead of the closing message.
    pair.host->fugitif()->set_physics_process(false);  // the duel stands still, the host's clocks run
    // Phone 1 goes silent.
    pair.phones.pop_back();
    // The silence must first be noticed and the time to rejoin must then run out, so the wait is
    // the sum of both with half a second to spare.
    pair.run(ModeHost::SILENT_RUNNING + ModeHost::REJOIN_SECONDS + 0.5);
    EXPECT_FALSE(pair.phones[0]->active);
    EXPECT_EQ(pair.phones[0]->left_reason, "Un conducteur a quitté la partie. Aucun XP attribué.");
}

TEST(ModeSessionPair, ALostLinkReconnectsWithinItsWindowAndExpiresAfterIt) {
    Pair pair(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1);
    ModeClient& phone = *pair.phones[0];
    pair.run(0.5);
    // Paused before the link fails, so that the end of the test can tell the driver's own pause
    // from the one a reconnection sets.
    phone.personal_pause = true;
    int attempts = 0;
    // The link is down until the second attempt rejoins.
    phone.reconnect = [&] {
        ++attempts;
        if (attempts < 2) return;
        // The channel opens before connected(), whose message would otherwise be dropped by the
        // cut.
        pair.net.cut = false;
        phone.connected();
    };
    pair.net.cut = true;
    phone.failed("socket");
    EXPECT_TRUE(phone.recovering);
    EXPECT_EQ(phone.reconnect_text(), "Reconnexion… encore 15 s");
    pair.run(0.6);
    EXPECT_EQ(phone.reconnect_text(true), "Reconnecting… 15 s remaining") << "14.4 s left counts 15";
    // With the 0.6 s above this makes 4.6 s since the failure, which covers the attempts at 1 s
    // and at 4 s.
    pair.run(4.0);
    EXPECT_EQ(attempts, 2) << "1 s, then 3 s later";
    EXPECT_FALSE(phone.recovering) << "the go after the new begin ends the window";
    EXPECT_FALSE(phone.reconnect_deadline.has_value());
    EXPECT_TRUE(phone.personal_pause) << "a driver who had paused is still paused";

    // Attempts now do nothing, so the window can only run out.
    phone.reconnect = [] {};
    pair.net.cut = true;
    pair.run(ModeClient::SILENCE_SECONDS + 0.2);
    EXPECT_TRUE(phone.recovering) << "3 s of silence open the window";
    // The window opened about 0.2 s before this wait, so a wait of its full length passes the
    // deadline.
    pair.run(ModeClient::RECONNECT_WINDOW);
    EXPECT_FALSE(phone.active);
    EXPECT_EQ(phone.left_reason, ModeClient::RECONNECT_EXPIRED_NO_RESULT) << "no round had its result: nothing to recover";
}

// The round ends while the phone is cut off; the result it hears once it is back (the host
// repeats it each second) ends the reconnection: no go follows a result, and the window must not
// then expire under the results screen.
TEST(ModeSessionPair, AResultHeardWhileReconnectingEndsTheReconnection) {
    Pair pair(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 5}}), 1);
    ModeClient& phone = *pair.phones[0];
    pair.run(0.5);
    phone.reconnect = [] {};
    pair.net.cut = true;
    phone.failed("socket");
    ASSERT_TRUE(phone.recovering);
    // The driver had not paused: failed() set this itself, and the end of the reconnection has to
    // undo it.
    ASSERT_TRUE(phone.personal_pause);
    // Raised while the channel is cut, so the first sending of the result is lost and only a
    // repeat can reach the phone.
    pair.host->arena()->finished.emit(0);
    pair.run(0.5);
    pair.net.cut = false;
    pair.run(1.5);
    ASSERT_TRUE(phone.holds_result());
    EXPECT_FALSE(phone.recovering);
    EXPECT_FALSE(phone.personal_pause) << "the driver had not paused";
    // Runs past the whole window, so a deadline left standing would close the client here.
    pair.run(ModeClient::RECONNECT_WINDOW + 1.0);
    EXPECT_TRUE(phone.active);
}

// The expiry names a confirmed result only where a round of the match had one.
TEST(ModeSessionPair, AnExpiredReconnectionNamesAResultOnlyWhenOneWasConfirmed) {
    for (const bool earlier_round : {false, true}) {
        SCOPED_TRACE(earlier_round ? "second round, the first one's result held" : "first round");
        Pair pair(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 7}, {"settings_version", 1}, {"rounds", 2}}),
                  1);
        ModeClient& phone = *pair.phones[0];
        pair.run(0.5);
        if (earlier_round) {
            pair.host->arena()->finished.emit(0);
            pair.net.carry();
            ASSERT_TRUE(phone.holds_result());
            phone.request_next();
            // Lets the second round begin, so the result is no longer held when the link fails;
            // what the expiry text depends on is that an earlier round had one.
            pair.run(0.5);
            ASSERT_EQ(phone.round_epoch, 2);
            ASSERT_FALSE(phone.holds_result());
        }
        phone.reconnect = [] {};
        pair.net.cut = true;
        phone.failed("socket");
        pair.run(ModeClient::RECONNECT_WINDOW + 0.5);
        EXPECT_FALSE(phone.active);
        EXPECT_EQ(phone.left_reason, earlier_round ? ModeClient::RECONNECT_EXPIRED : ModeClient::RECONNECT_EXPIRED_NO_RESULT);
    }
}

TEST(ModeClient, BeginsThatDoNotFitTheClientAreDropped) {
    struct Case {
        const char* what;
        std::function<void(Record&)> change;
    };
    // Each case spoils one thing in a begin that is otherwise accepted, so a refusal can have no
    // other cause.
    const Case cases[] = {
        {"players count differs", [](Record& b) { b["players"].erase(b["players"].size() - 1); }},
        {"count of nine", [](Record& b) { b["options"]["count"] = 9; }},
        {"another player's slot", [](Record& b) { b["slot"] = 1; }},
        {"unknown arena", [](Record& b) { b["options"]["track"] = "lune"; }},
        {"next round without a result", [](Record& b) { b["epoch"] = 2; }},
        {"no id", [](Record& b) { b["id"] = ""; }},
        {"other rules", [](Record& b) { b["rules"] = "coliseum-120s-v2-boundary"; }},
        {"options not a record", [](Record& b) { b["options"] = Record::array(); }},
    };
    for (const Case& c : cases) {
        Network net;
        End end(net, "p0");
        ModeClient client(end, "coliseum", std::string(modes::BUILD));
        Record players = Record::array();
        for (int i = 0; i < 6; ++i) players.push_back(Record{{"pid", "p" + std::to_string(i)}, {"name", "x"}, {"vehicle", 1}});
        // The rules are taken from the client itself, so the base record fits whatever rules it
        // expects. Slot 0 matches pid p0, the client's own id; slot 1 would name p1.
        Record begin{{"type", "begin"}, {"mode", "coliseum"}, {"rules", client.rules}, {"id", "m"}, {"epoch", 1},
                     {"players", players}, {"options", Record{{"count", 6}, {"track", "dune"}}}, {"slot", 0}, {"running", false}};
        Record bad = begin;
        c.change(bad);
        client.receive(MatchTransport::SERVER, bad);
        EXPECT_FALSE(client.has_game) << c.what;
        // The unspoilt begin is then accepted by the same client, which shows that the refused one
        // left nothing behind that blocks a later start.
        client.receive(MatchTransport::SERVER, begin);
        EXPECT_TRUE(client.has_game) << c.what;
    }
}

TEST(ColiseumOnlineSnapshotRead, ColiseumSnapshotsAreCheckedWhole) {
    Record actors = Record::array();
    // A row of 13 numbers: position in 0 to 2, quaternion in 3 to 6, here the identity with its 1
    // at index 6. Setting that to 0.2 leaves a quaternion of length 0.2, which is refused.
    for (int i = 0; i < 6; ++i) actors.push_back(Record::array({1, 0.5, -2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    Record six_zero = Record::array({0, 0, 0, 0, 0, 0});
    Record drive = Record::array();
    for (int i = 0; i < 6; ++i) drive.push_back(Record::array({0.1, 1, 0}));
    // Sequence 10 is read against 9 as the last one taken, so it is newer by one; the case with 9
    // is refused as already seen. The winner of -2 is accepted here with the round still racing.
    const Record good{{"type", "snapshot"}, {"seq", 10},        {"actors", actors},    {"health", Record::array({100, 90, 80, 0, 50, 10})},
                      {"kills", six_zero},  {"damage", six_zero}, {"winner", -2},       {"reason", ""},
                      {"elapsed", 42.0},    {"overtime", false},  {"countdown", 0},     {"phase", "racing"},
                      {"drive", drive},     {"physics_tick", 84}};
    const std::vector<int> mapping{4, 0, 1, 2, 3, 5};
    // The ceiling for each car's health; 100 itself is allowed, as the first car has it.
    const std::vector<double> maxima(6, 100.0);
    EXPECT_TRUE(ColiseumOnlineSnapshot::read(good, 6, 9, mapping, maxima).has_value());
    struct Case {
        const char* what;
        std::function<void(Record&)> change;
    };
    const Case cases[] = {
        {"same seq", [](Record& s) { s["seq"] = 9; }},
        {"fractional tick", [](Record& s) { s["physics_tick"] = 1.5; }},
        {"health above maximum", [](Record& s) { s["health"][2] = 120; }},
        {"95 s without overtime", [](Record& s) { s["elapsed"] = 95.0; }},
        {"80 s with overtime", [](Record& s) {
             // The overtime flag has to agree with the clock: 80 s is too early for it, while 95 s
             // without it is too late.
             s["elapsed"] = 80.0;
             s["overtime"] = true;
         }},
        {"short quaternion", [](Record& s) { s["actors"][0][6] = 0.2; }},
        {"five rows", [](Record& s) { s["actors"].erase(5); }},
        {"winner beyond the seats", [](Record& s) { s["winner"] = 6; }},
        {"unknown phase", [](Record& s) { s["phase"] = "menu"; }},
        {"bad assists", [](Record& s) { s["hud_assists"] = Record::array({0, 0, 0, 0, 0, 0.5}); }},
        {"kills as text", [](Record& s) { s["kills"][1] = "2"; }},
        {"one damage short", [](Record& s) { s["damage"].erase(0); }},
        {"a drive row of two", [](Record& s) { s["drive"][3] = Record::array({0.1, 1}); }},
        {"no overtime flag", [](Record& s) { s.erase("overtime"); }},
        {"a countdown past three", [](Record& s) { s["countdown"] = 3.5; }},
        {"a seq past a million", [](Record& s) { s["seq"] = 2000000; }},
        {"boost states of five", [](Record& s) { s["acceleration_boosts"] = Record::array({Record::array({0, 0}), Record::array({0, 0}),
                                                                                           Record::array({0, 0}), Record::array({0, 0}),
                                                                                           Record::array({0, 0})}); }},
        {"an endless position", [](Record& s) { s["actors"][2][0] = std::numeric_limits<double>::infinity(); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one change does not carry over into the next.
        Record s = good;
        c.change(s);
        EXPECT_FALSE(ColiseumOnlineSnapshot::read(s, 6, 9, mapping, maxima).has_value()) << c.what;
    }
    // The counterpart of the 95 s case: a later time passes once the flag is set, so that case
    // fails for its missing overtime and not for its length.
    Record late = good;
    late["elapsed"] = 119.0;
    late["overtime"] = true;
    EXPECT_TRUE(ColiseumOnlineSnapshot::read(late, 6, 9, mapping, maxima).has_value()) << "119 s in overtime";
}

}  // namespace
}  // namespace velkstra::game

namespace velkstra::game {
namespace {

TEST(ColiseumReplica, ImpactsKeepOnlySeatsOfTheMatchTurnedIntoLocalCars) {
    ColiseumReplica replica;
    // Local car i is the match's seat mapping[i]; an impact needs the reverse. Seat 4 stands at
    // index 0 and seat 0 at index 1, so a hit between 4 and 0 becomes one between local cars 0 and
    // 1.
    replica.mapping = {4, 0, 1, 2, 3, 5};
    const Record hit{{"a", 4}, {"b", 0}, {"damage_a", 3.0}, {"damage_b", 8.0}, {"speed", 12.0}};
    const Record local = replica.remap_impact(hit);
    EXPECT_EQ(local["a"], 0);
    EXPECT_EQ(local["b"], 1);
    EXPECT_EQ(local["speed"], 12.0);
    // A hit on the surroundings has no second car and says so with b at -1, which must not be
    // looked up as a seat. Seat 2 stands at index 3 of the mapping.
    Record wall{{"a", 2}, {"b", -1}, {"damage_a", 5.0}, {"damage_b", 0.0}, {"speed", 9.0}, {"environment", true}, {"kind", "boundary_hit"}};
    EXPECT_EQ(replica.remap_impact(wall)["a"], 3);
    struct Case {
        const char* what;
        Record event;
    };
    Record seat9 = hit, env_b2 = wall, negative = hit, text = hit;
    seat9["b"] = 9;
    // Seat 2 exists in the match, so this event is refused only because one marked as environment
    // may not name a second car.
    env_b2["b"] = 2;
    negative["speed"] = -1.0;
    text["damage_a"] = "3";
    for (const Case& c : {Case{"seat 9 of six", seat9}, Case{"environment naming a car", env_b2}, Case{"negative speed", negative},
                          Case{"damage as text", text}, Case{"not a record", Record::array()}})
        EXPECT_TRUE(replica.remap_impact(c.event).is_null()) << c.what;
}

}  // namespace
}  // namespace velkstra::game
