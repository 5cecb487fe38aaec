// The three modes' snapshots as text on the wire, pinned: peers and recorded rounds rely on the
// keys, their order and whether a number is whole. Each record, filled with a value per field,
// reads back as it was written; the King snapshot's packed form is pinned too.
#include <gtest/gtest.h>

#include "game/coliseum/coliseum_snapshot.hpp"
#include "game/fugitif/duel_snapshot.hpp"
#include "game/fugitif/fugitif_snapshot.hpp"
#include "game/network/king_replica.hpp"
#include "game/online/coliseum_online_snapshot.hpp"
#include "game/online/wire_codec.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/round/match_state.hpp"

namespace velkstra::game {
namespace {

// A quarter turn about y, at `origin`: basis entries 0 and ±1, so the text is short and exact.
Transform3D turned(float x, float y, float z) {
    // A pose is written as nine basis entries in the order given here, then the origin. The packed
    // King form shortens it to seven numbers, the origin in hundredths and a quaternion in
    // thousandths, so turned(1.5, 2, -3) becomes 150,200,-300,0,707,0,707 and unpacks to exact
    // zeros and ones again.
    return Transform3D(Basis({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}), Vector3(x, y, z));
}

KingSnapshot king() {
    KingSnapshot s;
    // A fresh match fills the whole "match" block with its starting values, such as phase idle and
    // round_number 1. The packed test drops this block before packing.
    s.match = MatchState().to_record();
    // The clock values differ from one another, so two keys that trade places change the text.
    // steps is a count and prints as 750, while round_time is a real and must keep its decimal as
    // 12.0.
    s.countdown = 0.5;
    s.lead = 0.25;
    s.elapsed = 12.5;
    s.steps = 750;
    s.round_time = 12.0;
    s.overtime = true;
    s.overtime_started = false;
    // Designated initializers have to follow the member order of the struct. The spin of 0.25 is
    // the one number here that packing alters: in tenths it is 2.5, which is sent as 3 and comes
    // back as 0.3.
    s.truck = {.station = 310.5,
               .forest = true,
               .selene = false,
               .tractor = turned(1.5, 2, -3),
               .trailer = turned(-4, 0.5, 6),
               .velocity = Vector3(7.5, 0, -1),
               .spin = Vector3(0, 0.25, 0),
               .yaw_rate = -0.5,
               .tractor_yaw = 1.5,
               .trailer_yaw = 1.25,
               .follow_rate = 2.5,
               .speed = 14.5,
               .stage = "warning",
               .maneuver = "feint",
               .warning = true,
               .cue = "ATTENTION : FEINTE"};
    // The braces fill pose, velocity, spin, steering and speed in that order. Everything else in a
    // car keeps its default until it is set below.
    s.cars = {{turned(10, 1, 20), Vector3(3, 0, 4), Vector3(0, -1, 0), -0.75, 5.5},
              {turned(-10, 1.5, 8), Vector3(0, 0, 0), Vector3(0.5, 0, 0), 1.0, 0.0}};
    // What a guest shows of each car beyond its motion.
    CarSnapshot& a = s.cars[0];
    // Between them the two cars give each flag both values: this one is reversing, on the road and
    // has used its boost, the other is on the trailer. A flag stuck at its default, or exchanged
    // with another, therefore shows in the pinned text.
    a.reverse_hold = 0.25;
    a.reverse_engaged = true;
    a.road_contact = true;
    a.recovery_idle = 1.5;
    a.draft_boost = 0.75;
    a.boost_used = true;
    a.boost_left = 0.5;
    // The long form of an impact has six numbers. Its first is whole and the rest are reals, so
    // the record reads 7,1.0,0.5 and not 7.0 or 1.
    a.impact = Record::array({7, 1.0, 0.5, -2.0, 2.5, 0.125});
    a.grid = 1;
    CarSnapshot& b = s.cars[1];
    b.on_trailer = true;
    b.outside_time = 0.5;
    // The short form is the first number alone. Both lengths have to survive the record and the
    // packed list, where a car's impact takes a varying number of places.
    b.impact = Record::array({3});
    b.grid = 0;
    // In order: hold, best_hold, bonus, occupied, defenses, attempts. The last two are counts and
    // print without a decimal point.
    s.rows = {{2.5, 4.0, 1.0, 6.5, 3, 1}, {0.0, 0.5, 0.0, 1.5, 0, 2}};
    // shared is left alone on purpose of coverage: it is still written, as false, at the end of
    // the event.
    AwardEvent award;
    award.driver = 0;
    award.kind = "Roi du plateau";
    award.points = 4.0;
    award.time = 12.0;
    award.metric = "6.5 s";
    s.events = std::vector<AwardEvent>{award};
    return s;
}

ColiseumSnapshot coliseum() {
    ColiseumSnapshot s;
    s.phase = MatchPhase::Finished;
    s.countdown = 0.0;
    s.elapsed = 95.5;
    // time and elapsed differ by a quarter second because they go to different places: elapsed
    // sits at the top of the record, time inside "combat" with the overtime flag, the winner, the
    // finish reason and the eliminated list.
    s.time = 95.25;
    s.overtime = true;
    s.winner = 1;
    s.finish_reason = "last_survivor";
    s.eliminated = {0};
    ColiseumSnapshot::Car a;
    a.pose = turned(1, 2, 3);
    a.velocity = Vector3(0.5, 0, 0);
    a.spin = Vector3(0, 0, -0.5);
    a.health = 0.0;
    a.dealt = 120.5;
    a.kills = 0;
    a.assists = 1;
    a.survived = 80.5;
    // Starting from a copy, the second car shares velocity, spin and dealt with the first, so a
    // change to those lines above alters the pinned text of both cars.
    ColiseumSnapshot::Car b = a;
    b.pose = turned(-1, 2, -3);
    b.health = 45.5;
    b.kills = 1;
    b.assists = 0;
    b.survived = 95.5;
    // Only this car sets its shield and boost. The first one shows that the defaults are written
    // too, as [0,0.0], with a whole number first and a real second.
    b.shield = Record::array({1, 0.5});
    b.boost = Record::array({1, 0.0});
    s.cars = {a, b};
    return s;
}

// Two seats of an online round in overtime, the second one's impact still showing.
ColiseumOnlineSnapshot coliseum_online() {
    ColiseumOnlineSnapshot s;
    // The read in the test passes 40, one below this, so the two numbers have to move together.
    s.seq = 41;
    // Each seat has thirteen numbers. The fourth to seventh form a unit quaternion, here a quarter
    // turn; its 0.7071 has four decimals, so the link's rounding visibly shortens it to 0.707.
    s.actors = {Record::array({1.5, 0.25, -3.0, 0.0, 0.7071, 0.0, 0.7071, 2.5, 0.0, -1.0, 0.0, 0.125, 0.0}),
                Record::array({-4.0, 0.5, 6.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0})};
    s.health = {72.25, 0.0};
    s.kills = {1, 0};
    s.damage = {140.5, 27.75};
    s.winner = 0;
    s.reason = "last_survivor";
    s.elapsed = 97.125;
    s.overtime = true;
    s.countdown = 0.0;
    s.phase = MatchPhase::Finished;
    // A real followed by two whole numbers. The text must keep that mix, as in [-0.25,1,0], since
    // a flag written as 1.0 would change the pinned form.
    s.drive = {Record::array({-0.25, 1, 0}), Record::array({0.0, 0, 1})};
    s.impact_seq = 6;
    // This is an array holding one object, which the text shows as [{"a":0,"b":1}].
    s.impacts = Record::array({Record{{"a", 0}, {"b", 1}}});
    // Several members travel under other keys: boosts as acceleration_boosts, shields as
    // coliseum_shields, assists as hud_assists and contacts as contact_impacts. Renaming a member
    // is harmless to peers, renaming its key is not.
    s.boosts = {Record::array({1, 0.5}), Record::array({0, 0.0})};
    s.shields = {Record::array({1, 0.0}), Record::array({0, 0.0})};
    s.assists = {0, 1};
    s.contacts = {Record::array({4}), Record::array({9, 1.0, 0.5, -2.0, 2.5, 0.125})};
    return s;
}

FugitifSnapshot fugitif() {
    FugitifSnapshot s;
    s.phase = MatchPhase::Racing;
    s.countdown = 0.0;
    s.elapsed = 40.5;
    s.frame = 2730;
    FugitifSnapshot::Rig r;
    // A body is pose, velocity and spin. The rig's resources are never set here, so the pinned
    // text also fixes their defaults: zero energy, an empty action and the phase idle.
    r.tractor = {turned(1, 2, 3), Vector3(4, 0, 0.5), Vector3(0, 0.25, 0)};
    r.trailer = {turned(-1, 2, -3), Vector3(3.5, 0, 0), Vector3(0, 0, 0)};
    r.alive = false;
    r.reason = "captured";
    r.distance.initialized = true;
    r.distance.last_station = 120.5;
    r.distance.last_position = Vector3(1, 2, 3);
    r.distance.cursor = 80.5;
    r.distance.furthest = 90.5;
    r.distance.total = 75.25;
    r.ejections = 2;
    r.flipped = 0.5;
    r.steer = -0.25;
    r.brake_hold = 1.5;
    r.reverse = true;
    // In order: gas, brake, steer. The 0.75 goes inside "control" and differs from the rig's own
    // steer of -0.25, so the two cannot be confused unnoticed.
    r.control = DriveInput{true, false, 0.75};
    DeckHold hold;
    // A hold is written as a bare array without keys, [1.5,0.25,true,false,2.0], in the order of
    // these assignments. Position alone tells a reader which value is which, so inserting a field
    // in the middle would shift the others.
    hold.seconds = 1.5;
    hold.airborne = 0.25;
    hold.acquired = true;
    hold.contact = false;
    hold.entry_time = 2.0;
    r.holds = {hold};
    s.rigs = {r};
    // The inner braces are the pursuer's body; after it come target, a whole number, and lock, a
    // real.
    s.pursuers = {{{turned(5, 1, 5), Vector3(0, 0, 9.5), Vector3(0, 1, 0)}, 0, 2.5}};
    return s;
}

// One truck (its tractor and trailer) and one pursuer, the pursuer's impact still showing.
DuelSnapshot::Wire duel() {
    DuelSnapshot::Wire w;
    // The test reads this once with 16 as the last seq, which must succeed, and once with 17,
    // which must be refused.
    w.seq = 17;
    // Actors are already whole numbers in this form. The quaternion counts 10000 as one, so 7071
    // stands for 0.7071 and the third actor, with 0,0,0,10000, is not turned at all. Rounding on
    // the link leaves these arrays as they are.
    w.actors = {Record::array({150, 200, -300, 0, 7071, 0, 7071, 750, 0, -100, 0, 250, 0}),
                Record::array({-400, 50, 600, 0, 7071, 0, 7071, 700, 0, -90, 0, 0, 0}),
                Record::array({1000, 100, 2000, 0, 0, 0, 10000, 0, 0, 950, 0, 1000, 0})};
    // One entry per actor in the same order, so the long one belongs to the pursuer.
    w.impacts = {Record::array({0}), Record::array({0}), Record::array({5, 1.0, 0.5, -2.0, 2.5, 0.125})};
    w.resources = {Record{{"energy", 42.5},     {"action", ""},        {"phase", "idle"},     {"action_time", 0.0},
                          {"clock", 12.25},     {"last_spend", 3.5},   {"boost_used", false}}};
    w.elapsed = 40.5;
    w.countdown = 0.0;
    w.paused = false;
    w.phase = MatchPhase::Racing;
    w.distances = {812.75};
    w.holds = {1.5};
    w.ejections = {2};
    // This is written under the key hud_defenses, not under the member's name.
    w.defenses = {3};
    w.bot_holds = {0.25};
    w.brakes = {true};
    return w;
}

// The King record without what a guest shows beyond the cars' motion: the form older peers write.
Record without_shown(Record k) {
    // The record was taken by value, so erasing here leaves the caller's copy whole. The packed
    // test also passes a state that has no cue, grid or events, so erasing a key that is absent
    // has to do nothing.
    for (const char* key : {"stage", "maneuver", "warning", "cue"}) k["truck"].erase(key);
    // The loop needs a reference: a copy of each car would be stripped and thrown away, leaving
    // the result unchanged.
    for (Record& car : k["cars"])
        for (const char* key : {"reverse_hold", "reverse_engaged", "road_contact", "on_trailer", "recovery_idle", "outside_time",
                                "draft_boost", "boost_used", "boost_left", "impact", "grid"})
            car.erase(key);
    k.erase("events");
    return k;
}

// The head is two leading numbers, seven for the clock and 28 for the truck. A car is fifteen
// numbers of motion plus its entry from "corrections". With two cars and two rows that gives 37 +
// 32 + 12 = 81, so adding a car or row to king() changes this length.
constexpr std::size_t OLD_PACKED_LENGTH = 81;  // head 37, two cars of 16, two rows of 6
// Adjacent literals join with nothing between them, so a piece may end in the middle of a word, as
// tr and ue do for true. A space added at a cut would become part of the expected text.
const char* const KING_RECORD =
    R"({"version":1,"match":{"phase":"idle","round_number":1,"target_wins":3,"scores":[],"victories":[])"
    R"(,"round_winner":-1,"champion":-1,"round_winners":[],"champions":[],"last_round":[],"history":[]})"
    R"(,"clock":{"countdown":0.5,"lead":0.25,"elapsed":12.5,"steps":750,"round_time":12.0,"overtime":tr)"
    R"(ue,"overtime_started":false},"truck":{"station":310.5,"forest":true,"selene":false,"tractor":[0.)"
    R"(0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,1.5,2.0,-3.0],"trailer":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0)"
    R"(,-4.0,0.5,6.0],"velocity":[7.5,0.0,-1.0],"spin":[0.0,0.25,0.0],"yaw_rate":-0.5,"tractor_yaw":1.5)"
    R"(,"trailer_yaw":1.25,"follow_rate":2.5,"speed":14.5,"stage":"warning","maneuver":"feint","warning)"
    R"(":true,"cue":"ATTENTION : FEINTE"},"cars":[{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,10.0,1.)"
    R"(0,20.0],"velocity":[3.0,0.0,4.0],"spin":[0.0,-1.0,0.0],"steering":-0.75,"speed":5.5,"reverse_hol)"
    R"(d":0.25,"reverse_engaged":true,"road_contact":true,"on_trailer":false,"recovery_idle":1.5,"outsi)"
    R"(de_time":0.0,"draft_boost":0.75,"boost_used":true,"boost_left":0.5,"impact":[7,1.0,0.5,-2.0,2.5,)"
    R"(0.125],"grid":1},{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,-10.0,1.5,8.0],"velocity":[0.0,0.)"
    R"(0,0.0],"spin":[0.5,0.0,0.0],"steering":1.0,"speed":0.0,"reverse_hold":0.0,"reverse_engaged":fals)"
    R"(e,"road_contact":false,"on_trailer":true,"recovery_idle":0.0,"outside_time":0.5,"draft_boost":0.)"
    R"(0,"boost_used":false,"boost_left":0.0,"impact":[3],"grid":0}],"rows":[{"hold":2.5,"best_hold":4.)"
    R"(0,"bonus":1.0,"occupied":6.5,"defenses":3,"attempts":1},{"hold":0.0,"best_hold":0.5,"bonus":0.0,)"
    R"("occupied":1.5,"defenses":0,"attempts":2}],"events":[{"driver":0,"kind":"Roi du plateau","points)"
    R"(":4.0,"time":12.0,"metric":"6.5 s","shared":false}]})";
// After the first 81 numbers comes the first car's part: nine fields from 25 to 50, its hold state
// 2, then its impact 7,125,10,5,-20,250, where the last real is moved up behind the first number.
// The second car ends with hold state 0 and the short impact 3,0. The closing 1,6,1 are the
// truck's stage, maneuver and warning, the two texts sent as numbers.
const char* const KING_PACKED =
    R"({"type":"snapshot","epoch":2,"tick":90,"packed":[1,2,500,250,12500,12000,750,1,0,31050,1,0,150,2)"
    R"(00,-300,0,707,0,707,-400,50,600,0,707,0,707,75,0,-10,0,3,0,-500,1500,1250,2500,145,1000,100,2000)"
    R"(,0,707,0,707,30,0,40,0,-10,0,-75,55,0,-1000,150,800,0,707,0,707,0,0,0,5,0,0,100,0,3,250,400,100,)"
    R"(650,3,1,0,50,0,150,0,2,25,1,1,0,150,0,75,1,50,2,7,125,10,5,-20,250,0,0,0,1,0,50,0,0,0,0,3,0,1,6,)"
    R"(1]})";
// Unpacking does not restore the input exactly. The truck's cue and the cars' grid are gone, the
// spin of 0.25 is now 0.3, impact numbers come back as reals such as 7.0, and round_time stands
// before steps, as it does in the packed list.
const char* const KING_UNPACKED =
    R"({"type":"snapshot","epoch":2,"tick":90,"state":{"version":1,"clock":{"countdown":0.5,"lead":0.25)"
    R"(,"elapsed":12.5,"round_time":12.0,"steps":750,"overtime":true,"overtime_started":false},"truck":)"
    R"({"station":310.5,"forest":true,"selene":false,"tractor":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,1.)"
    R"(5,2.0,-3.0],"trailer":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,-4.0,0.5,6.0],"velocity":[7.5,0.0,-1)"
    R"(.0],"spin":[0.0,0.3,0.0],"yaw_rate":-0.5,"tractor_yaw":1.5,"trailer_yaw":1.25,"follow_rate":2.5,)"
    R"("speed":14.5,"stage":"warning","maneuver":"feint","warning":true},"cars":[{"pose":[0.0,0.0,1.0,0)"
    R"(.0,1.0,0.0,-1.0,0.0,0.0,10.0,1.0,20.0],"velocity":[3.0,0.0,4.0],"spin":[0.0,-1.0,0.0],"steering")"
    R"(:-0.75,"speed":5.5,"reverse_hold":0.25,"reverse_engaged":true,"road_contact":true,"on_trailer":f)"
    R"(alse,"recovery_idle":1.5,"outside_time":0.0,"draft_boost":0.75,"boost_used":true,"boost_left":0.)"
    R"(5,"impact":[7.0,1.0,0.5,-2.0,2.5,0.125]},{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,-10.0,1.5)"
    R"(,8.0],"velocity":[0.0,0.0,0.0],"spin":[0.5,0.0,0.0],"steering":1.0,"speed":0.0,"reverse_hold":0.)"
    R"(0,"reverse_engaged":false,"road_contact":false,"on_trailer":true,"recovery_idle":0.0,"outside_ti)"
    R"(me":0.5,"draft_boost":0.0,"boost_used":false,"boost_left":0.0,"impact":[3.0]}],"rows":[{"hold":2)"
    R"(.5,"best_hold":4.0,"bonus":1.0,"occupied":6.5,"defenses":3,"attempts":1},{"hold":0.0,"best_hold")"
    R"(:0.5,"bonus":0.0,"occupied":1.5,"defenses":0,"attempts":2}]},"corrections":[0,3],"hold_states":[)"
    R"(2,0]})";

TEST(SnapshotWire, EachSnapshotIsWrittenAsPinnedAndReadsBackAsWritten) {
    const Record k = king().to_record();
    // The fields older peers know keep their text; the others follow them.
    EXPECT_EQ(without_shown(k).dump(),
        R"({"version":1,"match":{"phase":"idle","round_number":1,"target_wins":3,"scores":[],)"
        R"("victories":[],"round_winner":-1,"champion":-1,"round_winners":[],"champions":[],)"
        R"("last_round":[],"history":[]},"clock":{"countdown":0.5,"lead":0.25,"elapsed":12.5,)"
        R"("steps":750,"round_time":12.0,"overtime":true,"overtime_started":false},)"
        R"("truck":{"station":310.5,"forest":true,"selene":false,"tractor":[0.0,0.0,1.0,0.0,1.0,0.0,)"
        R"(-1.0,0.0,0.0,1.5,2.0,-3.0],"trailer":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,-4.0,0.5,6.0],)"
        R"("velocity":[7.5,0.0,-1.0],"spin":[0.0,0.25,0.0],"yaw_rate":-0.5,"tractor_yaw":1.5,)"
        R"("trailer_yaw":1.25,"follow_rate":2.5,"speed":14.5},"cars":[{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,)"
        R"(-1.0,0.0,0.0,10.0,1.0,20.0],"velocity":[3.0,0.0,4.0],"spin":[0.0,-1.0,0.0],"steering":-0.75,)"
        R"("speed":5.5},{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,-10.0,1.5,8.0],"velocity":[0.0,)"
        R"(0.0,0.0],"spin":[0.5,0.0,0.0],"steering":1.0,"speed":0.0}],"rows":[{"hold":2.5,)"
        R"("best_hold":4.0,"bonus":1.0,"occupied":6.5,"defenses":3,"attempts":1},{"hold":0.0,)"
        R"("best_hold":0.5,"bonus":0.0,"occupied":1.5,"defenses":0,"attempts":2}]})");
    // The full text fixes where the newer keys stand: after speed in the truck and in each car,
    // and events after rows.
    EXPECT_EQ(k.dump(), KING_RECORD);
    // An older peer's record still reads.
    ASSERT_TRUE(KingSnapshot::from_record(without_shown(k)).ok());
    // The result carries either a value or a reason. The assertion ends the test with that reason
    // before value() is used.
    const auto k_back = KingSnapshot::from_record(k);
    ASSERT_TRUE(k_back.ok()) << k_back.reason();
    // Writing the value again and comparing records covers each written field without comparing
    // snapshots member by member.
    EXPECT_EQ(k_back.value().to_record(), k);

    const Record c = coliseum().to_record();
    // Both cars' shield and boost are present, one pair at its defaults and one pair set, so
    // neither may be left out when unused.
    EXPECT_EQ(c.dump(),
        R"({"version":1,"phase":"finished","countdown":0.0,"elapsed":95.5,"combat":{"time":95.25,)"
        R"("overtime":true,"winner":1,"finish_reason":"last_survivor","eliminated":[0]},)"
        R"("cars":[{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,1.0,2.0,3.0],"velocity":[0.5,0.0,0.0],)"
        R"("spin":[0.0,0.0,-0.5],"health":0.0,"dealt":120.5,"kills":0,"assists":1,"survived":80.5,)"
        R"("shield":[0,0.0],"boost":[0,0.0]},{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,-1.0,2.0,)"
        R"(-3.0],"velocity":[0.5,0.0,0.0],"spin":[0.0,0.0,-0.5],"health":45.5,"dealt":120.5,"kills":1,)"
        R"("assists":0,"survived":95.5,"shield":[1,0.5],"boost":[1,0.0]}]})");
    const auto c_back = ColiseumSnapshot::from_record(c);
    ASSERT_TRUE(c_back.ok()) << c_back.reason();
    EXPECT_EQ(c_back.value().to_record(), c);

    const Record f = fugitif().to_record();
    // The hold appears as an array without keys, while resources, distance and control are objects
    // with keys in a fixed order.
    EXPECT_EQ(f.dump(),
        R"({"version":1,"phase":"racing","countdown":0.0,"elapsed":40.5,"frame":2730,)"
        R"("rigs":[{"tractor":{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,1.0,2.0,3.0],)"
        R"("velocity":[4.0,0.0,0.5],"spin":[0.0,0.25,0.0]},"trailer":{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,)"
        R"(-1.0,0.0,0.0,-1.0,2.0,-3.0],"velocity":[3.5,0.0,0.0],"spin":[0.0,0.0,0.0]},)"
        R"("resources":{"energy":0.0,"action":"","phase":"idle","action_time":0.0,"clock":0.0,)"
        R"("last_spend":0.0,"boost_used":false},"alive":false,"reason":"captured",)"
        R"("distance":{"initialized":true,"last_station":120.5,"last_position":[1.0,2.0,3.0],)"
        R"("cursor":80.5,"furthest":90.5,"total":75.25},"ejections":2,"flipped":0.5,"steer":-0.25,)"
        R"("brake_hold":1.5,"reverse":true,"control":{"gas":true,"brake":false,"steer":0.75},)"
        R"("holds":[[1.5,0.25,true,false,2.0]]}],"pursuers":[{"body":{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,)"
        R"(-1.0,0.0,0.0,5.0,1.0,5.0],"velocity":[0.0,0.0,9.5],"spin":[0.0,1.0,0.0]},"target":0,)"
        R"("lock":2.5}]})");
    const auto f_back = FugitifSnapshot::from_record(f);
    ASSERT_TRUE(f_back.ok()) << f_back.reason();
    EXPECT_EQ(f_back.value().to_record(), f);
}

// The online Coliseum snapshot as the match server writes it after its envelope, then as its link
// sends it (every real rounded to thousandths, whole ones as integers): the text a phone reads.
TEST(SnapshotWire, TheOnlineColiseumSnapshotIsWrittenAsPinnedAndReadsBackAsWritten) {
    // The envelope has to be in place first: write_into adds its keys behind those already there,
    // which puts seq after physics_tick in the text.
    Record message{{"type", "snapshot"}, {"mode", "coliseum"}, {"physics_tick", 5826}};
    coliseum_online().write_into(message);
    EXPECT_EQ(message.dump(),
        R"({"type":"snapshot","mode":"coliseum","physics_tick":5826,"seq":41,"actors":[[1.5,0.25,-3.0,)"
        R"(0.0,0.7071,0.0,0.7071,2.5,0.0,-1.0,0.0,0.125,0.0],[-4.0,0.5,6.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,)"
        R"(0.0,0.0,0.0]],"health":[72.25,0.0],"kills":[1,0],"damage":[140.5,27.75],"winner":0,)"
        R"("reason":"last_survivor","elapsed":97.125,"overtime":true,"countdown":0.0,"phase":"finished",)"
        R"("drive":[[-0.25,1,0],[0.0,0,1]],"impact_seq":6,"impacts":[{"a":0,"b":1}],)"
        R"("acceleration_boosts":[[1,0.5],[0,0.0]],"coliseum_shields":[[1,0.0],[0,0.0]],)"
        R"("hud_assists":[0,1],"contact_impacts":[[4],[9,1.0,0.5,-2.0,2.5,0.125]]})");
    // Here the link's rounding is pinned: 0.7071 becomes 0.707, -3.0 becomes -3 and 0.0 becomes 0,
    // while 97.125 already fits in three decimals and stays.
    EXPECT_EQ(records::to_json(wire_codec::rounded(message)),
        R"({"type":"snapshot","mode":"coliseum","physics_tick":5826,"seq":41,"actors":[[1.5,0.25,-3,0,)"
        R"(0.707,0,0.707,2.5,0,-1,0,0.125,0],[-4,0.5,6,0,0,0,1,0,0,0,0,0,0]],"health":[72.25,0],)"
        R"("kills":[1,0],"damage":[140.5,27.75],"winner":0,"reason":"last_survivor","elapsed":97.125,)"
        R"("overtime":true,"countdown":0,"phase":"finished","drive":[[-0.25,1,0],[0,0,1]],"impact_seq":6,)"
        R"("impacts":[{"a":0,"b":1}],"acceleration_boosts":[[1,0.5],[0,0]],"coliseum_shields":[[1,0],)"
        R"([0,0]],"hud_assists":[0,1],"contact_impacts":[[4],[9,1,0.5,-2,2.5,0.125]]})");

    // The mapping exchanges the two seats, yet the snapshot written again must equal the message,
    // so the entries read keep the order they had on the wire.
    const std::vector<int> mapping{1, 0};
    const std::vector<double> maxima{100.0, 100.0};
    const auto back = ColiseumOnlineSnapshot::read(message, 2, 40, mapping, maxima);
    ASSERT_TRUE(back.has_value());
    // The snapshot does not carry the envelope, so the same three keys are set again before it is
    // written for the comparison.
    Record again{{"type", "snapshot"}, {"mode", "coliseum"}, {"physics_tick", 5826}};
    back->write_into(again);
    EXPECT_EQ(again, message);
    // As a phone receives it, rounded: the same values.
    const auto received = ColiseumOnlineSnapshot::read(wire_codec::rounded(message), 2, 40, mapping, maxima);
    ASSERT_TRUE(received.has_value());
    // Health and elapsed have at most three decimals and come through rounding exactly. The actors
    // do not, since their 0.7071 arrives as 0.707, so the whole messages would not match.
    EXPECT_EQ(received->health, back->health);
    EXPECT_EQ(received->elapsed, back->elapsed);
}

// The Fugitif round's snapshot, one form for the duel, the room and the match server: as written,
// then as the server's link sends it.
TEST(SnapshotWire, TheFugitifSnapshotIsWrittenAsPinnedAndReadsBackAsWritten) {
    // The match id is not part of the Wire struct but is handed over here, and message() puts it
    // and the ruleset ahead of seq. The same id is needed below to write an equal message from
    // what was read.
    const Record message = DuelSnapshot::message(duel(), "0123456789abcdef01234567");
    const char* const written =
        R"({"type":"snapshot","ruleset":"qz-fugitif-v10-forest-roster","match":"0123456789abcdef01234567","seq":17,)"
        R"("actors":[[150,200,-300,0,7071,0,7071,750,0,-100,0,250,0],[-400,50,600,0,7071,0,7071,700,0,)"
        R"(-90,0,0,0],[1000,100,2000,0,0,0,10000,0,0,950,0,1000,0]],"contact_impacts":[[0],[0],[5,1.0,)"
        R"(0.5,-2.0,2.5,0.125]],"resources":[{"energy":42.5,"action":"","phase":"idle","action_time":0.0,)"
        R"("clock":12.25,"last_spend":3.5,"boost_used":false}],"elapsed":40.5,"countdown":0.0,)"
        R"("paused":false,"phase":"racing","distances":[812.75],"holds":[1.5],"ejections":[2],)"
        R"("hud_defenses":[3],"bot_holds":[0.25],"brakes":[true]})";
    // Only whole reals differ from the written text: 1.0 and -2.0 in the impact, action_time and
    // countdown lose their decimal point.
    const char* const sent =
        R"({"type":"snapshot","ruleset":"qz-fugitif-v10-forest-roster","match":"0123456789abcdef01234567","seq":17,)"
        R"("actors":[[150,200,-300,0,7071,0,7071,750,0,-100,0,250,0],[-400,50,600,0,7071,0,7071,700,0,)"
        R"(-90,0,0,0],[1000,100,2000,0,0,0,10000,0,0,950,0,1000,0]],"contact_impacts":[[0],[0],[5,1,)"
        R"(0.5,-2,2.5,0.125]],"resources":[{"energy":42.5,"action":"","phase":"idle","action_time":0,)"
        R"("clock":12.25,"last_spend":3.5,"boost_used":false}],"elapsed":40.5,"countdown":0,)"
        R"("paused":false,"phase":"racing","distances":[812.75],"holds":[1.5],"ejections":[2],)"
        R"("hud_defenses":[3],"bot_holds":[0.25],"brakes":[true]})";
    EXPECT_EQ(message.dump(), written);
    EXPECT_EQ(records::to_json(wire_codec::rounded(message)), sent);

    // The 3 matches the actors duel() fills: the truck's tractor and trailer, and the pursuer.
    const DuelSnapshot::Counts counts{3, 1, 1};
    // Both forms must read to the same snapshot. This works with an exact comparison because no
    // real in duel() has more than three decimals, so rounding loses nothing.
    for (const Record& received : {message, wire_codec::rounded(message)}) {
        const auto back = DuelSnapshot::read(received, counts, 16);
        ASSERT_TRUE(back.has_value()) << received.dump();
        EXPECT_EQ(DuelSnapshot::message(*back, "0123456789abcdef01234567"), message);
    }
    EXPECT_FALSE(DuelSnapshot::read(message, counts, 17).has_value()) << "a seq not above the last";
}

TEST(SnapshotWire, TheKingSnapshotsPackedFormIsPinned) {
    Record state = king().to_record();
    // The packed form carries neither of these, so they are taken out before the message is built.
    state.erase("match");
    state.erase("events");
    // corrections and hold_states have one entry per car and lie beside the state, not in it.
    // Packing places each entry among its car's numbers, and unpacking gathers them into the two
    // lists again.
    const Record message{{"type", "snapshot"},  {"epoch", 2}, {"tick", 90}, {"state", state}, {"corrections", Record::array({0, 3})},
                         {"hold_states", Record::array({2, 0})}};
    const Record packed = KingReplica::packed(message);
    // The numbers older peers know come first, unchanged; what a guest shows follows them.
    Record known = packed;
    known["packed"] = Record::array();
    // The second bound keeps the loop inside a list that has come out too short, so the test then
    // fails on the text instead of reading past the end.
    for (std::size_t i = 0; i < OLD_PACKED_LENGTH && i < packed["packed"].size(); ++i) known["packed"].push_back(packed["packed"][i]);
    EXPECT_EQ(known.dump(),
        R"({"type":"snapshot","epoch":2,"tick":90,"packed":[1,2,500,250,12500,12000,750,1,0,31050,1,0,)"
        R"(150,200,-300,0,707,0,707,-400,50,600,0,707,0,707,75,0,-10,0,3,0,-500,1500,1250,2500,145,)"
        R"(1000,100,2000,0,707,0,707,30,0,40,0,-10,0,-75,55,0,-1000,150,800,0,707,0,707,0,0,0,5,0,0,)"
        R"(100,0,3,250,400,100,650,3,1,0,50,0,150,0,2]})");
    EXPECT_EQ(packed.dump(), KING_PACKED);
    const Record back = KingReplica::unpacked(packed);
    EXPECT_EQ(back.dump(), KING_UNPACKED);
    Record known_back = back;
    known_back["state"] = without_shown(back["state"]);
    // Hold states travel behind the older numbers and are removed here. The corrections stay,
    // because they are the sixteenth number of each car in the older part.
    known_back.erase("hold_states");
    EXPECT_EQ(known_back.dump(),
        R"({"type":"snapshot","epoch":2,"tick":90,"state":{"version":1,"clock":{"countdown":0.5,)"
        R"("lead":0.25,"elapsed":12.5,"round_time":12.0,"steps":750,"overtime":true,)"
        R"("overtime_started":false},"truck":{"station":310.5,"forest":true,"selene":false,)"
        R"("tractor":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,1.5,2.0,-3.0],"trailer":[0.0,0.0,1.0,0.0,)"
        R"(1.0,0.0,-1.0,0.0,0.0,-4.0,0.5,6.0],"velocity":[7.5,0.0,-1.0],"spin":[0.0,0.3,0.0],)"
        R"("yaw_rate":-0.5,"tractor_yaw":1.5,"trailer_yaw":1.25,"follow_rate":2.5,"speed":14.5},)"
        R"("cars":[{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,-1.0,0.0,0.0,10.0,1.0,20.0],"velocity":[3.0,0.0,)"
        R"(4.0],"spin":[0.0,-1.0,0.0],"steering":-0.75,"speed":5.5},{"pose":[0.0,0.0,1.0,0.0,1.0,0.0,)"
        R"(-1.0,0.0,0.0,-10.0,1.5,8.0],"velocity":[0.0,0.0,0.0],"spin":[0.5,0.0,0.0],"steering":1.0,)"
        R"("speed":0.0}],"rows":[{"hold":2.5,"best_hold":4.0,"bonus":1.0,"occupied":6.5,"defenses":3,)"
        R"("attempts":1},{"hold":0.0,"best_hold":0.5,"bonus":0.0,"occupied":1.5,"defenses":0,)"
        R"("attempts":2}]},"corrections":[0,3]})");
}

// Every place of a packed part is taken by one field: two at one place, or a gap, would move every
// number after it.
template <class T>
void expect_places(std::span<const snapshot_fields::Field<T>> table, int part, std::size_t count, const char* what) {
    // The layout holds the fields of one part, and its size is checked before the loop. A failed
    // ASSERT returns from this helper only, so the caller goes on to the remaining parts, and
    // `what` tells which one failed.
    const auto layout = snapshot_fields::layout(table, part);
    ASSERT_EQ(layout.size(), count) << what;
    // Comparing each place with its index finds both faults at once: places 0, 1, 1 fail at the
    // third entry, and so do 0, 1, 3.
    for (std::size_t i = 0; i < layout.size(); ++i) EXPECT_EQ(layout[i]->packing.place, static_cast<int>(i)) << what;
}

TEST(SnapshotWire, EachKingRecordsPackedPartsHoldEachPlaceOnce) {
    // The counts below are fields, not numbers in the list. The truck's twelve take 28 numbers,
    // since each of its two poses needs seven and each of its two vectors three; a car's five take
    // fifteen. A field added to a part needs the next free place and a higher count here.
    constexpr int MOTION = KingSnapshot::PACKED_MOTION, SHOWN = KingSnapshot::PACKED_SHOWN;
    expect_places(KingSnapshot::clock_fields(), MOTION, 7, "clock");
    expect_places(KingSnapshot::truck_fields(), MOTION, 12, "truck");
    expect_places(KingSnapshot::truck_fields(), SHOWN, 3, "truck shown");
    expect_places(KingSnapshot::car_fields(), MOTION, 5, "car");
    // The nine run from reverse_hold to boost_left. The impact, whose length varies, and the hold
    // state follow them in the list without being counted here.
    expect_places(KingSnapshot::car_fields(), SHOWN, 9, "car shown");
    expect_places(KingSnapshot::row_fields(), MOTION, 6, "row");
    // Rows have nothing in the newer part, so the size check does all the work and the loop does
    // not run.
    expect_places(KingSnapshot::row_fields(), SHOWN, 0, "row shown");
}

}  // namespace
}  // namespace velkstra::game
