// Phones' online Coliseum and Fugitif sessions, each in a tree of its own with its main scene and
// the modes' views, against the instance's mode host in another tree (mode_online_rig.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "../account/account_fixture.hpp"

#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "game/account/account_service.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "game/coliseum_view/arena_dress.hpp"
#include "game/coliseum_view/coliseum_hud.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/vehicles/drive_rules.hpp"
#include "game/vehicles/vehicle_effects.hpp"
#include "game/world_view/surface_effects.hpp"
#include "game/fugitif_view/fugitif_hud.hpp"
#include "game/progression/profiles.hpp"
#include "game/results/round_end_transition.hpp"
#include "game/scene/mode_online_play.hpp"
#include "game/online/online_search.hpp"
#include "game/social/online_friends.hpp"
#include "mode_online_rig.hpp"

namespace velkstra::game {
namespace {

using namespace mode_online_rig;

// The id the round's end announcement was played under ("" before one played).
std::string announced_id(const ModeOnlinePlay& play) {
    Node* game = game_of(play);
    if (!game) return "";
    if (auto* hud = find_node<ColiseumHud>(*game)) return hud->round_end ? hud->round_end->last_id : "";
    if (auto* hud = find_node<FugitifHud>(*game)) return hud->announcement ? hud->announcement->last_id : "";
    return "";
}

// The texts of the labels and buttons under the node named `name`.
std::vector<std::string> texts_under(Node& node, const std::string& name, bool inside = false) {
    std::vector<std::string> out;
    inside = inside || node.name() == name;
    if (auto* label = dynamic_cast<Label*>(&node); label && inside) out.push_back(label->text());
    if (auto* button = dynamic_cast<Button*>(&node); button && inside) out.push_back(button->text());
    for (const auto& child : node.children())
        for (std::string& t : texts_under(*child, name, inside)) out.push_back(std::move(t));
    return out;
}

// The sum of the reward's detail lines, as the results views read them.
long long detail_sum(const Record& reward) {
    long long sum = 0;
    for (const char* key : {"round", "win", "actions", "distinction", "party", "badges"})
        sum += records::get_int(records::get_record(reward, "detail"), key);
    return sum;
}

TEST(ModeOnlinePlay, TwoPhonesPlayAColiseumMatchWithBotsRoundByRoundToTheirResults) {
    Match match(job("coliseum", 6, 2, Record{{"count", 6}, {"track", "earth"}, {"seed", 1000}, {"settings_version", 1}, {"rounds", 2}}), 2);
    match.run(0.2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ModeOnlinePlay& play = match.play(i);
        ASSERT_NE(play.arena(), nullptr) << "the begin built the arena";
        EXPECT_EQ(play.arena()->cars().size(), 6u);
        EXPECT_EQ(play.client()->mapping.front(), i) << "the own seat is the first car";
        EXPECT_NE(play.views(), nullptr) << "the arena has the room guest's views";
        EXPECT_EQ(match.phones[static_cast<std::size_t>(i)]->main->tree(), nullptr) << "the main scene stepped aside";
    }
    // Past the countdown both phones race and follow the host's cars.
    match.run(5.0);
    for (int i = 0; i < 2; ++i) {
        ModeOnlinePlay& play = match.play(i);
        EXPECT_TRUE(play.client()->racing);
        for (std::size_t car = 0; car < 6; ++car) {
            const VehicleBody& theirs = *match.host->arena()->cars()[static_cast<std::size_t>(play.client()->mapping[car])];
            const double gap = (play.arena()->cars()[car]->global_position() - theirs.global_position()).length();
            EXPECT_LT(gap - theirs.linear_velocity().length() * 0.12, 0.5) << "phone " << i << " car " << car;
        }
    }
    match.host->arena()->finished.emit(0);
    match.run(3.0);  // the result, then its copies every second
    EXPECT_GE(match.relay.results_to["p0"], 2) << "the server repeats the result";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ModeOnlinePlay& play = match.play(i);
        EXPECT_TRUE(play.results_shown);
        EXPECT_EQ(match.syncs[profile_of(i)], 1) << "one sync for all the copies of the receipt";
        EXPECT_TRUE(play.sync_complete);
        EXPECT_EQ(play.reward.value("gain", 0), 140);
        EXPECT_EQ(play.reward.value("persisted", false), true);
        // The receipt names its lines the server's way; the rows read the report's names and
        // add up to the gain shown above them.
        EXPECT_EQ(detail_sum(play.reward), 140);
        long long rows = 0;
        for (const auto& [key, shown] : std::vector<std::pair<std::string, std::string>>{
                 {"round", "+80"}, {"win", "+40"}, {"actions", "+0"}, {"distinction", "+0"}, {"party", "+20"}, {"badges", "+0"}}) {
            const std::vector<std::string> row = texts_under(*play.arena(), "ResultXPLine_" + key);
            ASSERT_EQ(row.size(), 2u) << key;
            EXPECT_EQ(row[1], shown) << key;
            rows += std::stoll(row[1].substr(1));
        }
        EXPECT_EQ(rows, 140);
        EXPECT_EQ(texts_under(*play.arena(), "ResultXPGain"), std::vector<std::string>{"+140 XP"});
        EXPECT_EQ(announced_id(play), play.client()->session_id + ":1") << "the round's end is this round's";
        const std::vector<std::string> header = texts_under(*play.arena(), "ResultPilot");
        EXPECT_NE(std::find(header.begin(), header.end(), "Pilote " + std::to_string(i)), header.end())
            << "the header names the player's own pilot";
        Button* next = next_button(play);
        ASSERT_NE(next, nullptr) << "a further round: the next button shows";
        EXPECT_TRUE(next->is_visible()) << "shown once the round's end gives way";
        EXPECT_FALSE(next->disabled());
    }
    // Both ask for the next round: the first waits for the other, then the begin rebuilds the
    // arena at once.
    next_button(match.play(0))->pressed.emit();
    match.run(0.2);
    ASSERT_NE(next_button(match.play(0)), nullptr);
    EXPECT_TRUE(next_button(match.play(0))->disabled()) << "the button waits for the server";
    EXPECT_EQ(next_button(match.play(0))->text(), "MANCHE SUIVANTE…");
    EXPECT_EQ(match.play(0).client()->round_epoch, 1);
    next_button(match.play(1))->pressed.emit();
    match.run(0.3);
    for (int i = 0; i < 2; ++i) {
        ModeOnlinePlay& play = match.play(i);
        EXPECT_EQ(play.client()->round_epoch, 2);
        EXPECT_EQ(play.games_built, 2);
        EXPECT_FALSE(play.results_shown);
        ASSERT_NE(play.arena(), nullptr);
    }
    match.run(4.0);
    match.host->arena()->finished.emit(1);
    match.run(1.5);
    for (int i = 0; i < 2; ++i) {
        ModeOnlinePlay& play = match.play(i);
        EXPECT_TRUE(play.results_shown);
        EXPECT_EQ(play.arena()->series().results.size(), 2u) << "the standings hold both rounds";
        EXPECT_EQ(match.syncs[profile_of(i)], 2) << "one sync per round";
        EXPECT_EQ(announced_id(play), play.client()->session_id + ":2");
        Button* next = next_button(play);
        EXPECT_TRUE(!next || !next->is_visible()) << "the last round has no next";
    }
    match.run(5.0);
    EXPECT_EQ(match.reports.size(), 1u);
    // The player leaves from the results: the main scene comes back, the session goes.
    match.play(0).leave();
    match.run(0.1);
    EXPECT_EQ(match.phones[0]->handle.get(), nullptr);
    EXPECT_NE(match.phones[0]->main->tree(), nullptr);
    EXPECT_EQ(match.phones[0]->left, std::vector<std::string>{""});
}

// The wheels' "Roll" turns of every car, in order.
std::vector<Basis> rolls_of(ArenaMatch& arena) {
    std::vector<Basis> out;
    for (std::size_t i = 0; i < arena.cars().size(); ++i)
        for (Node3D* pivot : arena.drives[i]->wheels)
            if (Node3D* roll = pivot ? drive_rules::roll_child(*pivot) : nullptr) out.push_back(roll->basis());
    return out;
}

// The phone's drawn arena's surface effects (its dress is the view's).
DrawnSurfaceEffects* effects_of(const ArenaMatch& arena) {
    const ArenaDress* dress = ArenaDress::of(arena);
    return dress ? dress->effects() : nullptr;
}

bool any_spray(ArenaMatch& arena) {
    for (VehicleBody* car : arena.cars())
        if (CPUParticles3D* spray = effects_of(arena)->spray_of(car->instance_id()); spray && spray->is_emitting()) return true;
    return false;
}

// The arena never steps on a phone: its wheels, boost flames, sprays, camera and end of round
// come from the server's snapshots and result alone.
TEST(ModeOnlinePlay, ThePhonesArenaShowsTheServersDrivingAndItsRoundsEnd) {
    Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 1000}, {"settings_version", 1}}), 1);
    match.run(5.2);
    ModeOnlinePlay& play = match.play(0);
    ArenaMatch& arena = *play.arena();
    ArenaMatch& host = *match.host->arena();
    ASSERT_TRUE(play.client()->racing);
    ASSERT_NE(effects_of(arena), nullptr);
    const std::vector<Basis> before = rolls_of(arena);
    ASSERT_FALSE(before.empty()) << "the drawn cars have rolling wheels";
    host.drives[2]->round_boost.remaining = RoundBoost::DURATION;
    match.run(0.1);
    match.phones[0]->tree.iteration(STEP);  // the phone draws the last snapshot it took
    for (std::size_t car = 0; car < 6; ++car) {
        SCOPED_TRACE(car);
        const VehicleDrive& theirs = *host.drives[static_cast<std::size_t>(play.client()->mapping[car])];
        const VehicleDrive& ours = *arena.drives[car];
        EXPECT_NEAR(ours.speed, theirs.speed, 2.0) << "the speed is the body's along its forward axis";
        EXPECT_NEAR(ours.steering, theirs.steering, 0.05);
        for (Node3D* front : ours.fronts) {
            if (front) {
                EXPECT_TRUE(front->basis().is_equal_approx(Basis(Vector3::up(), float(ours.steering * drive_rules::FRONT_STEER_ANGLE))));
            }
        }
        auto* flames = dynamic_cast<Node3D*>(arena.cars()[car]->find_child(boost_fx::NODE, false));
        EXPECT_EQ(flames && flames->is_visible(), ours.round_boost.active()) << "flames while the server's boost runs";
        if (play.client()->mapping[car] == 2) {
            EXPECT_TRUE(ours.round_boost.active());
        }
    }
    EXPECT_NE(rolls_of(arena), before) << "the wheels roll";
    match.run(0.5);
    EXPECT_TRUE(any_spray(arena)) << "the cars throw up the arena's earth";

    // The server takes the followed car out: the camera moves to a living one.
    ASSERT_EQ(arena.spectated(), 0);
    host.mirror_combat().health[0] = 0.0;
    match.run(0.3);
    EXPECT_FALSE(arena.combat().is_alive(0));
    EXPECT_NE(arena.spectated(), 0);
    EXPECT_TRUE(arena.combat().is_alive(arena.spectated()));

    // The round's end reaches the arena's listeners once, with the local winner; sprays stop.
    std::vector<int> heard;
    arena.finished.connect([&](int winner) { heard.push_back(winner); });
    host.mirror_combat().winner = 3;
    host.finished.emit(3);
    match.run(2.5);  // the result and its copies
    ASSERT_TRUE(play.results_shown);
    ASSERT_EQ(heard.size(), 1u) << "the server's copies of the result raise nothing more";
    EXPECT_EQ(heard[0], arena.combat().winner);
    EXPECT_EQ(arena.phase(), MatchPhase::Finished);
    EXPECT_FALSE(any_spray(arena));
    const int marks = effects_of(arena)->mark_count();
    match.run(0.5);
    EXPECT_EQ(effects_of(arena)->mark_count(), marks) << "no effects under the results";
    const std::vector<Basis> stopped = rolls_of(arena);
    match.run(0.2);
    EXPECT_EQ(rolls_of(arena), stopped) << "the wheels stand still under the results";
}

TEST(ModeOnlinePlay, ThePhonesTrucksRollWithTheServersDuel) {
    Match match(job("fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"bots", 4}, {"settings_version", 1}}), 2);
    match.run(5.2);
    FugitifMatch& ours = *match.play(0).fugitif();
    FugitifMatch& theirs = *match.host->fugitif();
    ASSERT_EQ(ours.rigs().size(), theirs.rigs().size());
    // The host's trucks move; the phone's copies follow and their speed with them.
    for (TruckRig* rig : theirs.rigs()) rig->tractor->set_linear_velocity(-rig->tractor->global_transform().basis.z() * 6.0f);
    match.run(0.3);
    match.phones[0]->tree.iteration(STEP);
    for (std::size_t i = 0; i < ours.rigs().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(std::abs(ours.rigs()[i]->speed), 1.0) << "the copy's speed is the server's, not its last step's";
        EXPECT_NEAR(ours.rigs()[i]->speed, theirs.rigs()[i]->speed, 0.5);
    }
}

TEST(ModeOnlinePlay, AFailedSyncIsTriedAgainWithTheNextCopyOfTheResult) {
    Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1);
    match.sync_ok = false;
    match.run(4.5);
    match.host->arena()->finished.emit(0);
    match.run(0.2);
    ModeOnlinePlay& play = match.play(0);
    ASSERT_TRUE(play.results_shown);
    EXPECT_EQ(match.syncs[profile_of(0)], 1);
    EXPECT_EQ(play.reward.value("persisted", true), false);
    match.sync_ok = true;
    match.run(2.5);
    EXPECT_EQ(match.syncs[profile_of(0)], 2) << "retried once with the next copy, then no more";
    EXPECT_EQ(play.reward.value("persisted", false), true);
}

// A lost link pauses the driver's view for the reconnect window, its pause panel locked and
// counting the window down; the rejoin's begin finds the game standing (no second build) and
// its go gives the driver's own choice back.
TEST(ModeOnlinePlay, ALostLinkLocksThePauseUntilTheRejoinWithoutRebuildingTheGame) {
    struct Case {
        const char* mode;
        int seats, humans;
        Record options;
        bool english;
    };
    const std::vector<Case> cases = {
        {"coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}, false},
        {"fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"settings_version", 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        translation::set_locale(c.english ? "en" : "fr");
        Match match(job(c.mode, c.seats, c.humans, c.options), c.humans);
        match.run(4.5);
        ModeOnlinePlay& play = match.play(0);
        ASSERT_TRUE(play.client()->racing);
        auto* link = static_cast<PhoneLink*>(play.link());
        link->open = false;
        link->refuse = true;
        link->on_failed("socket");
        match.run(0.1);
        EXPECT_TRUE(play.client()->recovering);
        PausePanel* panel = pause_panel(play);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->showing());
        EXPECT_FALSE(panel->can_resume);
        EXPECT_TRUE(panel->resume_button->disabled());
        EXPECT_EQ(panel->status->text(), c.english ? "Reconnecting… 15 s remaining" : "Reconnexion… encore 15 s");
        // The resume button's way in is refused while the link reconnects.
        play.request_pause(false);
        EXPECT_TRUE(panel->showing());
        match.run(5.0);  // every attempt fails: the window keeps its deadline
        EXPECT_TRUE(play.client()->recovering);
        EXPECT_EQ(panel->status->text(), c.english ? "Reconnecting… 10 s remaining" : "Reconnexion… encore 10 s")
            << "the window counts down";
        link->refuse = false;
        ASSERT_TRUE(match.run_until([&] { return !play.client()->recovering; }, 5.0));
        match.frame();
        EXPECT_FALSE(panel->showing()) << "a driver who had not paused races on";
        if (ArenaMatch* arena = play.arena()) {
            EXPECT_FALSE(arena->paused());
        }
        EXPECT_EQ(play.games_built, 1);
        EXPECT_TRUE(play.client()->racing);
        // A second loss heard from the server again but not yet resumed (its hello lost), then
        // lost once more: the driver's own choice is still the one from before the first loss.
        link->open = false;
        link->on_failed("socket");
        match.relay.worker_joined = false;
        ASSERT_TRUE(match.run_until([&] { return play.client()->recovering && !play.client()->reconnect_deadline; }, 3.0))
            << "the server's packets reach the rejoined link";
        link->open = false;
        link->on_failed("socket");
        match.relay.worker_joined = true;
        ASSERT_TRUE(match.run_until([&] { return !play.client()->recovering; }, 8.0));
        match.frame();
        EXPECT_FALSE(play.client()->personal_pause) << "the reconnect's own pause is not taken for the driver's";
        EXPECT_FALSE(panel->showing());
        // The driver's own pause afterwards may be resumed again.
        play.request_pause(true);
        EXPECT_TRUE(panel->showing());
        EXPECT_TRUE(panel->can_resume);
        EXPECT_FALSE(panel->resume_button->disabled());
    }
    translation::set_locale("fr");
}

// After a public match's last round the next button searches the same mode again; a match that
// is neither public nor followed by a round keeps only the menu button.
TEST(ModeOnlinePlay, ThePublicMatchsLastRoundOffersANewSearch) {
    struct Case {
        const char* mode;
        int seats, humans;
        Record options;
        bool english;
        const char* caption;  // "" when the next button stays hidden
    };
    const std::vector<Case> cases = {
        {"coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}, {"public_version", 1}}, false, "REJOUER EN LIGNE"},
        {"fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"settings_version", 1}, {"public_version", 1}}, true, "PLAY ONLINE AGAIN"},
        {"coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}, false, ""},
        {"fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"settings_version", 1}}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.caption);
        translation::set_locale(c.english ? "en" : "fr");
        Match match(job(c.mode, c.seats, c.humans, c.options), c.humans);
        std::vector<std::string> opened;
        match.play(0).open_multiplayer = [&opened](const std::string& action) { opened.push_back(action); };
        match.run(5.0);
        if (ArenaMatch* arena = match.host->arena()) {
            arena->finished.emit(0);
        } else {
            Record result = match.host->fugitif()->result().is_object() ? match.host->fugitif()->result() : Record::object();
            result["status"] = "finished";
            result["winner_slot"] = 0;
            result["players"] = Record::array({Record{{"slot", 0}, {"survival_seconds", 61.0}, {"distance_m", 410.25}},
                                               Record{{"slot", 1}, {"survival_seconds", 40.5}, {"distance_m", 300.0}}});
            match.host->fugitif()->finish(result);
        }
        match.run(3.0);
        ModeOnlinePlay& play = match.play(0);
        ASSERT_TRUE(play.results_shown);
        EXPECT_EQ(announced_id(play), play.client()->session_id + ":1");
        Button* next = next_button(play);
        if (std::string(c.caption).empty()) {
            EXPECT_TRUE(!next || !next->is_visible()) << "only the menu button";
            continue;
        }
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->is_visible());
        EXPECT_EQ(next->text(), c.caption);
        next->pressed.emit();
        match.run(0.1);
        EXPECT_EQ(match.phones[0]->handle.get(), nullptr) << "the session left";
        EXPECT_NE(match.phones[0]->main->tree(), nullptr);
        EXPECT_EQ(opened, std::vector<std::string>{std::string("online:") + c.mode}) << "a new search of the same mode";
    }
    translation::set_locale("fr");
}

// The search that found the match lists its seats (for the waiting panel) from the begin until
// the session ends.
TEST(ModeOnlinePlay, TheSearchListsTheMatchsSeatsFromTheBegin) {
    OnlineSearch* search = nullptr;
    Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1, [&](Phone& phone) {
        search = phone.tree.root()->emplace_child<OnlineSearch>();
        phone.play->search = search;
    });
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->members(), Record::array()) << "none before the begin";
    ASSERT_TRUE(match.run_until([&] { return match.play(0).games_built > 0; }, 2.0));
    const Record seats = search->members();
    ASSERT_EQ(seats.size(), 6u);
    EXPECT_EQ(seats[0].value("pid", ""), "p0");
    EXPECT_EQ(seats[5].value("name", ""), "Pilote 5");
    match.play(0).leave();
    match.run(0.1);
    EXPECT_EQ(search->members(), Record::array());
}

// A friends group's phone, in the group `grp-1` led by someone else, with the group's launch as
// its search's reservation.
OnlineFriends* join_group(Phone& phone, const std::string& mode, const std::string& leader = "someone-else") {
    auto* friends = static_cast<OnlineFriends*>(phone.tree.root()->add_child(std::make_unique<OnlineFriends>()));
    friends->party = Record{{"id", "grp-1"}, {"flow", 2}, {"leader", leader}, {"phase", "racing"}, {"mode", mode}};
    phone.play->group_reservation = Record{{"party", "grp-1"}, {"mode", mode}};
    return friends;
}

Button* menu_button(const ModeOnlinePlay& play) {
    Node* game = game_of(play);
    if (!game) return nullptr;
    for (const char* name : {"ResultMenu", "ResultsMenu"})
        if (Node* found = game->find_child(name, true)) return dynamic_cast<Button*>(found);
    return nullptr;
}

void finish_duel(Match& match) {
    Record result = match.host->fugitif()->result().is_object() ? match.host->fugitif()->result() : Record::object();
    result["status"] = "finished";
    result["winner_slot"] = 0;
    result["players"] = Record::array({Record{{"slot", 0}, {"survival_seconds", 61.0}, {"distance_m", 410.25}},
                                       Record{{"slot", 1}, {"survival_seconds", 40.5}, {"distance_m", 300.0}}});
    match.host->fugitif()->finish(result);
}

// In a friends group's duel the members who do not lead follow the group: between rounds the
// buttons wait while each phone asks for the next round by itself 8 s after the result (the
// screen rebuilt by the synced XP keeps the group's buttons); after the last round they wait for
// the leader, and the menu leaves the group with the match.
TEST(ModeOnlinePlay, AGroupsDuelAsksForItsNextRoundByItselfAndItsMembersLeaveTheGroupWithTheMatch) {
    std::vector<OnlineFriends*> groups;
    Match match(job("fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"settings_version", 1}, {"rounds", 2}}), 2,
                [&](Phone& phone) { groups.push_back(join_group(phone, "fugitif")); });
    ModeOnlinePlay& play = match.play(0);
    ASSERT_TRUE(play.friend_group_active());
    match.run(5.0);
    finish_duel(match);
    ASSERT_TRUE(match.run_until([&] { return play.results_shown && play.sync_complete; }, 3.0));
    match.run(0.2);
    Button* next = next_button(play);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->is_visible());
    EXPECT_EQ(next->text(), "MANCHE SUIVANTE…");
    EXPECT_TRUE(next->disabled()) << "the phone asks by itself";
    ASSERT_NE(menu_button(play), nullptr);
    EXPECT_EQ(menu_button(play)->text(), "QUITTER LE GROUPE");
    next->pressed.emit();
    // The server would move on by itself 8 s after its result too: it waits here (the phones'
    // inputs and pings meanwhile left aside), so that what moves it on is the phones' own next.
    const auto phones_only = [&](double seconds) {
        for (int f = 0; f < static_cast<int>(seconds / STEP + 0.5); ++f) {
            for (auto& p : match.phones) p->tree.iteration(STEP);
            std::erase_if(match.relay.queue, [](const Relay::Packet& p) {
                const std::string type = p.message.value("type", "");
                return p.to == MatchTransport::SERVER && (type == "input" || type == "ping");
            });
            match.relay.carry();
        }
    };
    phones_only(7.5);
    EXPECT_TRUE(match.said(0, "next").empty()) << "neither the press nor the phone before 8 s";
    phones_only(1.0);
    ASSERT_FALSE(match.said(0, "next").empty());
    EXPECT_EQ(match.said(0, "next")[0].value("epoch", 0), 1);
    EXPECT_EQ(match.said(0, "next").size(), 1u);
    ASSERT_TRUE(match.run_until([&] { return play.client()->round_epoch == 2; }, 1.0)) << "the server moved on at once";

    // The last round: waiting for the leader, in the pilot's language.
    translation::set_locale("en");
    match.run(5.0);
    finish_duel(match);
    ASSERT_TRUE(match.run_until([&] { return play.results_shown && play.sync_complete; }, 3.0));
    match.run(0.2);
    next = next_button(play);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), "WAITING FOR LEADER");
    EXPECT_TRUE(next->disabled());
    EXPECT_EQ(menu_button(play)->text(), "LEAVE GROUP");
    match.run(9.0);
    EXPECT_EQ(match.said(0, "next").size(), 1u) << "no round follows the last";
    EXPECT_FALSE(groups[0]->departing);
    menu_button(play)->pressed.emit();
    match.run(0.2);
    EXPECT_EQ(match.phones[0]->handle.get(), nullptr) << "the session left";
    EXPECT_TRUE(groups[0]->departing) << "the group is left with the match";
    EXPECT_FALSE(groups[0]->race_release) << "the group no longer reaches the session";
    translation::set_locale("fr");
}

// A failure before the group's match began goes back to the group, which says why: the session
// ends without a failure of its own and the group is kept.
TEST(ModeOnlinePlay, AFailureBeforeTheGroupsMatchGoesBackToTheGroup) {
    OnlineFriends* friends = nullptr;
    Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1,
                [&](Phone& phone) { friends = join_group(phone, "coliseum"); });
    ASSERT_NE(friends, nullptr);
    ASSERT_TRUE(friends->race_release) << "the group holds the session's race hook";
    int returned = 0;
    friends->group_return = [&] { ++returned; };
    ModeOnlinePlay& play = match.play(0);
    ASSERT_EQ(play.games_built, 0);
    play.link()->on_failed("Le serveur de course est indisponible.");
    match.run(0.2);
    EXPECT_EQ(match.phones[0]->handle.get(), nullptr) << "the group released the session";
    EXPECT_EQ(match.phones[0]->left, std::vector<std::string>{""}) << "the session itself did not fail";
    EXPECT_EQ(returned, 1) << "the group took the player back";
    EXPECT_FALSE(friends->departing) << "the group is kept";
    EXPECT_FALSE(friends->race_release);
}

// Every change of the age gate closes a phone's link without a word: before the first game the
// session would wait for a begin that cannot come, so it goes back to the online page as
// silently; once a game runs, the match's own reconnection rules hold.
TEST(ModeOnlinePlay, AnAgeGateChangeBeforeTheFirstGameEndsTheSessionSilently) {
    auto gate = std::make_shared<test_support::TestGate>();
    set_access_gate(gate);
    for (const bool begun : {false, true}) {
        SCOPED_TRACE(begun ? "during the match" : "before the first game");
        Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1);
        if (begun) match.run(4.0);
        ASSERT_EQ(match.play(0).games_built > 0, begun);
        gate->publish();
        match.run(0.2);
        if (begun) {
            EXPECT_NE(match.phones[0]->handle.get(), nullptr);
            EXPECT_TRUE(match.phones[0]->left.empty());
        } else {
            EXPECT_EQ(match.phones[0]->handle.get(), nullptr) << "the session ended";
            EXPECT_EQ(match.phones[0]->left, std::vector<std::string>{""}) << "without a reason";
        }
    }
    set_access_gate(nullptr);
}

// Once the match has begun, a failure is the session's own: the reconnect window, group or not.
TEST(ModeOnlinePlay, AFailureDuringTheGroupsMatchReconnectsAsAnyOther) {
    OnlineFriends* friends = nullptr;
    Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1,
                [&](Phone& phone) { friends = join_group(phone, "coliseum"); });
    match.run(4.0);
    ModeOnlinePlay& play = match.play(0);
    ASSERT_GT(play.games_built, 0);
    int returned = 0;
    friends->group_return = [&] { ++returned; };
    play.link()->on_failed("socket");
    match.run(0.1);
    EXPECT_TRUE(play.client()->recovering);
    EXPECT_EQ(returned, 0);
    EXPECT_NE(match.phones[0]->handle.get(), nullptr);
}

// The relay drops what reaches a match before its server instance joined it: the phone says
// hello again until its begin comes.
TEST(ModeOnlinePlay, AHelloLostBeforeTheServerJoinedIsSaidAgain) {
    Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1);
    match.relay.worker_joined = false;
    match.run(1.5);
    EXPECT_EQ(match.play(0).games_built, 0);
    match.relay.worker_joined = true;
    ASSERT_TRUE(match.run_until([&] { return match.play(0).games_built == 1; }, ModeClient::HELLO_RETRY + 0.5));
    match.run(ModeClient::HELLO_RETRY * 2);
    EXPECT_EQ(match.play(0).games_built, 1) << "no more hellos once the game stands";
}

TEST(ModeOnlinePlay, AFugitifDuelPlaysToItsResultAndADropoutClosesItForTheOther) {
    // Each sync answers at once, or a second later, while the round's end is still announced.
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late sync" : "sync at once");
        Match match(job("fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"bots", 4}, {"settings_version", 1}}), 2);
        std::vector<std::function<void(Record)>> held;
        if (late)
            ModeOnlinePlay::pilot_sync() = [&](AccountService*, const std::string& profile, std::function<void(Record)> done) {
                ++match.syncs[profile];
                held.push_back(std::move(done));
            };
        match.run(0.2);
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(match.play(i).fugitif(), nullptr);
            EXPECT_EQ(match.play(i).fugitif()->local_slot(), i);
        }
        match.run(5.0);
        EXPECT_FALSE(match.play(0).fugitif()->waiting()) << "the go started the duel";
        Record result = match.host->fugitif()->result().is_object() ? match.host->fugitif()->result() : Record::object();
        result["status"] = "finished";
        result["winner_slot"] = 1;
        result["players"] = Record::array({Record{{"slot", 0}, {"survival_seconds", 40.5}, {"distance_m", 300.0}},
                                           Record{{"slot", 1}, {"survival_seconds", 61.0}, {"distance_m", 410.25}}});
        match.host->fugitif()->finish(result);
        match.run(1.5);
        for (int i = 0; i < 2; ++i) {
            ModeOnlinePlay& play = match.play(i);
            EXPECT_TRUE(play.results_shown);
            EXPECT_EQ(play.fugitif()->result().value("winner_slot", -1), 1);
            EXPECT_EQ(match.syncs[profile_of(i)], 1);
        }
        for (auto& done : held) done(Record{{"ok", true}});
        // The results screen takes over from the round's end and shows the receipt as saved.
        match.run(4.0);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            ModeOnlinePlay& play = match.play(i);
            EXPECT_EQ(texts_under(*play.fugitif(), "FugitifXpGain"), std::vector<std::string>{"+140 XP"});
            EXPECT_EQ(detail_sum(play.reward), 140) << "the report's lines are the receipt's, under the report's names";
            // The rows the screen draws under the gain add up to it.
            long long rows = 0;
            for (const auto& [key, shown] : std::vector<std::pair<std::string, std::string>>{
                     {"round", "Participation active  +80"}, {"win", "Victoire / évasion  +40"}, {"party", "Partie terminée  +20"}}) {
                const std::vector<std::string> row = texts_under(*play.fugitif(), "FugitifXpLine_" + key);
                ASSERT_EQ(row, std::vector<std::string>{shown}) << key;
                rows += std::stoll(shown.substr(shown.rfind('+') + 1));
            }
            EXPECT_EQ(rows, 140);
            EXPECT_EQ(texts_under(*play.fugitif(), "FugitifXpNote"), std::vector<std::string>{"Progression sauvegardée"});
        }
    }
    Match match(job("fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"settings_version", 1}}), 2);
    match.run(0.5);
    match.host->fugitif()->set_physics_process(false);  // the duel stands still, the host's clocks run
    match.phones[1]->play->link()->close();             // phone 1 falls silent for good
    match.phones[1]->play->client()->active = false;
    ASSERT_TRUE(match.run_until([&] { return match.phones[0]->handle.get() == nullptr; },
                                ModeHost::SILENT_RUNNING + ModeHost::REJOIN_SECONDS + 2.0));
    EXPECT_NE(match.phones[0]->main->tree(), nullptr) << "back to the main scene";
    EXPECT_EQ(match.phones[0]->left, std::vector<std::string>{"Un conducteur a quitté la partie. Aucun XP attribué."});
    ASSERT_EQ(match.reports.size(), 1u);
    EXPECT_EQ(match.reports[0], Record({{"abandoned", true}}));
}

// The real account against the game server double: the menu's account steps out of the tree
// with the main scene, yet the round's receipt is synchronised at once, once, through the
// session's own account on the shared session, and the results show the XP as saved.
class ModeOnlineAccountTest : public test_support::AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sign_in_new_guest(server, pilot, menu_account));
        // The menu goes out of the tree with the main scene while the game stands.
        held_menu = tree->root()->remove_child(menu_account);
    }
    void TearDown() override {
        held_menu.reset();
        AccountService::set_statistics_backup(nullptr);
        AccountTest::TearDown();
    }
    // The "save" requests of the pilot's cloud copy the double saw since its log was reset.
    int saves() {
        int n = 0;
        for (const Record& r : server.requests("/v2/rpc/qz_online")) {
            Record payload = r.value("body", Record());
            // The gateway's body is a JSON text of the payload's JSON text.
            for (int depth = 0; depth < 2 && payload.is_string(); ++depth)
                payload = records::parse_json(payload.get<std::string>()).value_or(Record());
            n += payload.is_object() && payload.value("action", std::string()) == "save";
        }
        return n;
    }
    // Frames of the match, in wall time for the loopback's answers.
    bool play_until(Match& match, const std::function<bool()>& done, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            match.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    test_support::LocalGameServer server;
    std::string pilot;
    AccountService* menu_account = nullptr;
    std::unique_ptr<Node> held_menu;
};

TEST_F(ModeOnlineAccountTest, TheRoundsReceiptIsSyncedAtOnceWhileTheMenuIsAway) {
    Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1);
    ModeOnlinePlay::pilot_sync() = nullptr;  // the real account's sync
    ModeOnlinePlay& play = match.play(0);
    play.account = menu_account;
    play.profile_id = pilot;
    match.run(4.5);
    server.control({{"op", "reset_log"}});
    match.host->arena()->finished.emit(0);
    ASSERT_TRUE(play_until(match, [&] { return play.sync_complete; }, 15.0)) << "the sync answered";
    EXPECT_EQ(menu_account->tree(), nullptr) << "the menu stayed away";
    EXPECT_GE(saves(), 1) << "the pilot's copy reached the double";
    EXPECT_EQ(play.reward.value("persisted", false), true);
    EXPECT_EQ(play.reward.value("gain", 0), 140);
    const std::vector<std::string> shown = texts_under(*play.arena(), "ResultXP");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "+140 XP"), shown.end());
    const std::vector<std::string> note = texts_under(*play.arena(), "ResultNote");
    EXPECT_EQ(note, std::vector<std::string>{"PROGRESSION SAUVEGARDÉE"});
    // The result's later copies carry the same receipt: no second sync.
    const int after_first = saves();
    const int copies = match.relay.results_to["p0"];
    ASSERT_TRUE(play_until(match, [&] { return match.relay.results_to["p0"] >= copies + 2; }, 15.0));
    play_until(match, [] { return false; }, 0.5);
    EXPECT_EQ(saves(), after_first) << "one sync per receipt";
    // Leaving frees the session and its account; the menu's is untouched.
    play.leave();
    match.run(0.1);
    EXPECT_EQ(match.phones[0]->handle.get(), nullptr);
    EXPECT_TRUE(menu_account->session.has_value());
}

}  // namespace
}  // namespace velkstra::game
