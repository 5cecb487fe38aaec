// Coliseum and Fugitif rounds of a friends room: two room sessions in one process over the real
// secure link on loopback, each the scene of its own tree (nothing drawn), on a fake clock
// advanced one fixed step per iteration; every loop is also bounded in real time. Each phone has
// its own pilot in one shared installation, so each credit lands in its own ledger.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "tests/game/fugitif/fugitif_match_probe.hpp"
#include "game/fugitif_view/fugitif_results.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/room_transport.hpp"
#include "game/network/room_mode_round.hpp"
#include "game/network/room_session.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/profiles.hpp"
#include "game/results/round_end_transition.hpp"
#include "game/services/age_access.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/scene/game_shell.hpp"
#include "game/services/online_requirement.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// A phone is either a bare room session as its tree's scene, or the game's main scene holding
// its room session (`main`), as a headless run of the program has it.
struct ModePhone {
    SceneTree tree;
    GameShell* main = nullptr;
    RoomSession* session = nullptr;
    std::vector<std::string> exits;
    explicit ModePhone(const std::filesystem::path& results, bool with_main = false) {
        if (with_main) {
            auto made = std::make_unique<GameShell>();
            made->run_profile.display = RunProfile::Display::Headless;
            main = static_cast<GameShell*>(tree.set_current_scene_now(std::move(made)));
            session = main->room_session;
        } else {
            session = static_cast<RoomSession*>(tree.set_current_scene_now(std::make_unique<RoomSession>()));
        }
        session->discovery_enabled = false;
        session->results_path = results.string();
        session->commit_exit = [this](const std::string&, const std::string& key) { exits.push_back(key); };
        session->transport->guest_address = "127.0.0.1";
    }
    RoomModeRound* mode() const { return session->mode.get(); }
};

Record profile(const std::string& name, int vehicle) { return {{"name", name}, {"vehicle", vehicle}}; }

SlotInput gas_input() {
    SlotInput input;
    input.drive.gas = true;
    return input;
}

// The texts of every label of that name under `node` (a list shows one per row).
std::vector<std::string> texts_named(const Node* node, const std::string& name) {
    std::vector<std::string> out;
    if (const auto* label = dynamic_cast<const Label*>(node); label && label->name() == name) out.push_back(label->text());
    for (int i = 0; i < node->child_count(); ++i) {
        const std::vector<std::string> below = texts_named(node->child(i), name);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

template <class T>
T* first_of(Node* node) {
    if (auto* found = dynamic_cast<T*>(node)) return found;
    for (int i = 0; i < node->child_count(); ++i)
        if (T* below = first_of<T>(node->child(i))) return below;
    return nullptr;
}

std::string text_named(const Node* node, const std::string& name) {
    const std::vector<std::string> all = texts_named(node, name);
    return all.empty() ? std::string("<none>") : all.front();
}

class RoomModeRoundTest : public ::testing::Test {
protected:
    test_support::TempDir data;
    clock::FakeClock fake{clock::monotonic_usec(), clock::unix_time()};
    lan_access::Override access{[] { return true; }, [] { return std::uint64_t{7}; }};
    std::unique_ptr<ModePhone> host, guest;
    std::string host_pilot, guest_pilot;

    void SetUp() override {
        online_requirement::reset();
        profiles::reset_state();
        age_access::reset();
        ASSERT_TRUE(ok(profiles::prepare_installation()));
        host_pilot = profiles::create("Hôte");
        guest_pilot = profiles::create("Invitée");
        ASSERT_FALSE(host_pilot.empty());
        ASSERT_FALSE(guest_pilot.empty());
        phones(false);
    }
    void phones(bool with_main) {
        guest.reset();
        host.reset();
        host = std::make_unique<ModePhone>(data / "host_results.json", with_main);
        guest = std::make_unique<ModePhone>(data / "guest_results.json", with_main);
    }
    void TearDown() override {
        guest.reset();
        host.reset();
        profiles::reset_state();
        age_access::reset();
    }

    bool run(double seconds, const std::function<bool()>& done, std::vector<ModePhone*> phones = {}) {
        if (phones.empty()) phones = {host.get(), guest.get()};
        const auto real_end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        const int steps = static_cast<int>(seconds * 60.0);
        for (int i = 0; i < steps && std::chrono::steady_clock::now() < real_end; ++i) {
            if (done()) return true;
            fake.advance_seconds(SceneTree::PHYSICS_DELTA);
            for (ModePhone* p : phones) p->tree.iteration(SceneTree::PHYSICS_DELTA);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return done();
    }

    void idle(double seconds) { (void)run(seconds, [] { return false; }); }

    // Creates the room with `settings`, pairs, readies and starts; returns once both race.
    void race(const Record& settings) {
        host->session->create_room(profile("Hôte", 1), settings, "127.0.0.1", 0);
        ASSERT_EQ(host->session->phase_text(), "lobby") << host->session->status;
        guest->session->join_room(host->session->invitation, profile("Invitée", 2));
        ASSERT_TRUE(run(10, [&] { return !host->session->host().requests().empty(); })) << guest->session->status;
        host->session->admit(host->session->host().requests().begin()->first);
        ASSERT_TRUE(run(10, [&] { return guest->session->phase_text() == "lobby" && !guest->session->local_pid.empty(); }));
        // Each phone credits the pilot that was active when it made or joined the room.
        host->session->reward_profile_id = host_pilot;
        guest->session->reward_profile_id = guest_pilot;
        guest->session->ready(true);
        ASSERT_TRUE(run(5, [&] { return host->session->can_start(); }));
        host->session->start_match();
        ASSERT_TRUE(run(10, [&] { return host->session->phase_text() == "racing" && guest->session->phase_text() == "racing"; }))
            << host->session->phase_text() << " / " << guest->session->phase_text() << " " << host->session->status;
        ASSERT_NE(host->mode(), nullptr);
        ASSERT_NE(guest->mode(), nullptr);
    }

    Record ledger_entry(const std::string& pilot, const std::string& key) {
        const Record events = achievements::data(pilot)["local_events"];
        return events.contains(key) ? events[key] : Record();
    }
};

Record coliseum_settings(int rounds) {
    return {{"mode", "coliseum"}, {"participants", 3}, {"track", "earth"}, {"count", 6}, {"rounds", rounds}};
}

}  // namespace

TEST_F(RoomModeRoundTest, ColiseumRoundGuestDrivesItsSeatAndBothPhonesCreditTheirOwnPilot) {
    race(coliseum_settings(2));
    RoomModeRound& on_host = *host->mode();
    RoomModeRound& on_guest = *guest->mode();
    // Two humans and four bots, named and modelled alike on both phones, none of them a Titan.
    ASSERT_EQ(on_host.members.size(), 6u);
    ASSERT_EQ(on_guest.members.size(), 6u);
    for (std::size_t i = 2; i < 6; ++i) {
        EXPECT_EQ(on_host.members[i]["pid"], "bot-" + std::to_string(i - 2));
        EXPECT_EQ(on_host.members[i]["name"], on_guest.members[i]["name"]);
        EXPECT_EQ(on_host.members[i]["vehicle"], on_guest.members[i]["vehicle"]);
        EXPECT_NE(on_host.members[i]["vehicle"], vehicle_catalog::TITAN);
        // Each bot seat wears the arena's own card for it, the same on both phones.
        const Record& card = on_host.arena->pilot_roster().at(i);
        for (const char* key : {"paint", "avatar", "livery", "sticker", "marking", "number"}) {
            ASSERT_TRUE(card.contains(key)) << key;
            EXPECT_EQ(on_host.members[i][key], card[key]) << key;
            EXPECT_EQ(on_guest.members[i][key], card[key]) << key;
        }
        EXPECT_EQ(on_host.members[i]["level"], 0);
        EXPECT_TRUE(on_host.members[i]["bot"].get<bool>());
        EXPECT_FALSE(on_host.members[i].contains("badge"));
    }
    EXPECT_FALSE(on_guest.arena->authoritative());

    // The guest's controls drive its seat (slot 1) on the host; its mirror follows the host's.
    ASSERT_TRUE(run(6, [&] { return host->mode()->arena->phase() == MatchPhase::Racing; }));
    VehicleBody* remote = on_host.arena->cars().at(1);
    const Vector3 start = remote->global_position();
    on_guest.local_input = [] { return gas_input(); };
    ASSERT_TRUE(run(5, [&] { return (remote->global_position() - start).length() > 6.0f; }));
    EXPECT_GT(on_guest.accepted_snapshots, 30);
    // On the guest its own car is the arena's slot 0, the host's slot 1 (its view follows slot 0).
    EXPECT_EQ(on_guest.mapping, (std::vector<int>{1, 0, 2, 3, 4, 5}));
    EXPECT_LT((on_guest.arena->cars().at(0)->global_position() - remote->global_position()).length(), 3.0f);
    EXPECT_LT((on_guest.arena->cars().at(1)->global_position() - on_host.arena->cars().at(0)->global_position()).length(), 3.0f);

    // A result one fact short is ignored: the guest keeps racing.
    Record short_result = on_host.envelope("result");
    short_result["facts"] = Record::array({Record::object()});
    short_result["snapshot"] = Record::object();
    on_guest.receive("server", short_result);
    EXPECT_TRUE(on_guest.final_result.is_null());
    EXPECT_EQ(guest->session->phase_text(), "racing");

    // Everyone but the guest's car is knocked out: the guest wins the round.
    for (std::size_t i = 0; i < on_host.arena->combat().health.size(); ++i)
        if (i != 1) on_host.arena->mirror_combat().health[i] = 0.0;
    ASSERT_TRUE(run(10, [&] { return host->session->phase_text() == "result" && guest->session->phase_text() == "result"; }))
        << host->session->phase_text() << " / " << guest->session->phase_text();
    ASSERT_EQ(on_guest.final_result["facts"].size(), 6u);
    EXPECT_EQ(on_guest.final_result["facts"][1]["won"], true);
    EXPECT_EQ(on_guest.arena->phase(), MatchPhase::Finished);
    EXPECT_EQ(on_guest.arena->combat().winner, 0) << "the guest's own car, in its own order";
    EXPECT_EQ(on_host.arena->combat().winner, 1);

    // Each phone credited its own pilot once, round 1 of 2 not closing the series.
    for (auto [race_ptr, pilot] : {std::pair{&on_host, host_pilot}, std::pair{&on_guest, guest_pilot}}) {
        EXPECT_EQ(race_ptr->reward.value("persisted", false), true) << race_ptr->reward.dump();
        EXPECT_EQ(race_ptr->reward_note, "");
        const Record entry = ledger_entry(pilot, "coliseum:" + pilot + ":" + on_host.session_id);
        ASSERT_TRUE(entry.is_object()) << pilot;
        EXPECT_EQ(entry["source"], "local");
        EXPECT_EQ(entry["payload"]["_career"]["complete"], false);
        EXPECT_EQ(entry["payload"]["_career"]["context"]["humans"], 2);
        EXPECT_EQ(entry["payload"]["_career"]["context"]["bots"], 4);
    }
    EXPECT_EQ(ledger_entry(host_pilot, "coliseum:" + host_pilot + ":" + on_host.session_id)["payload"]["won"], false);
    EXPECT_EQ(ledger_entry(guest_pilot, "coliseum:" + guest_pilot + ":" + on_host.session_id)["payload"]["won"], true);

    // Only the host starts the next round; the guest follows with a new adapter.
    EXPECT_TRUE(on_host.has_next_round());
    guest->session->request_next();
    EXPECT_EQ(guest->session->phase_text(), "result");
    host->session->request_next();
    ASSERT_TRUE(run(10, [&] { return host->session->phase_text() == "racing" && guest->session->phase_text() == "racing"; }));
    EXPECT_EQ(guest->session->epoch, 2);
    EXPECT_FALSE(host->mode()->has_next_round()) << "round 2 of 2 is the last";
    EXPECT_EQ(host->mode()->session_id, host->session->session_id + ":" + host->session->series_id + ":2");
    EXPECT_TRUE(host->exits.empty());
    EXPECT_TRUE(guest->exits.empty());
}

TEST_F(RoomModeRoundTest, PersonalPausesAndLeavingAColiseumRound) {
    race(coliseum_settings(1));
    ASSERT_TRUE(run(6, [&] { return host->mode()->arena->phase() == MatchPhase::Racing; }));
    RoomModeRound& on_host = *host->mode();
    RoomModeRound& on_guest = *guest->mode();
    on_guest.local_input = [] { return gas_input(); };
    bool guest_panel = false;
    on_guest.show_pause = [&](bool shown) { guest_panel = shown; };

    // The guest's Escape pauses only its own screen and sends neutral controls.
    guest->session->set_paused(true);
    EXPECT_TRUE(on_guest.personal_pause);
    EXPECT_TRUE(guest_panel);
    idle(1);
    EXPECT_FALSE(on_host.command_for(1).drive.gas) << "a paused guest's seat gets no gas";
    // The host's own pause never stops the shared round.
    host->session->set_paused(true);
    const double elapsed = on_host.arena->elapsed();
    idle(1);
    EXPECT_GT(on_host.arena->elapsed(), elapsed + 0.5);
    EXPECT_FALSE(on_host.arena->paused());
    host->session->set_paused(false);
    guest->session->set_paused(false);
    ASSERT_TRUE(run(1, [&] { return on_host.command_for(1).drive.gas; }));

    // A guest that quits goes back to the room alone; the host's round goes on.
    on_guest.leave();
    EXPECT_EQ(guest->session->phase_text(), "lobby");
    EXPECT_EQ(guest->session->status, "Retour au salon.");
    ASSERT_EQ(guest->exits.size(), 1u) << "the leaving player's phone writes its exit";
    EXPECT_EQ(guest->session->exit_mode, "coliseum") << "a Coliseum exit is no King one";
    idle(1);
    EXPECT_EQ(guest->mode(), nullptr);
    EXPECT_EQ(host->session->phase_text(), "racing");
    EXPECT_FALSE(host->mode()->command_for(1).drive.gas);

    // The host's quit brings every phone back to the room.
    host->mode()->leave("ignored");
    EXPECT_EQ(host->session->phase_text(), "lobby");
    EXPECT_EQ(host->session->status, "Retour au salon.");
    ASSERT_TRUE(run(3, [&] { return !guest->session->in_match && guest->session->phase_text() == "lobby"; }));
    EXPECT_EQ(host->exits.size(), 1u);
    EXPECT_EQ(guest->exits.size(), 1u) << "hearing the host's return writes nothing more";
}

TEST_F(RoomModeRoundTest, FugitifRoundGuestDrivesItsTruckAndResultsReachBoth) {
    race(Record{{"mode", "fugitif"}, {"track", 0}, {"bots", 4}, {"rounds", 3}});
    RoomModeRound& on_host = *host->mode();
    RoomModeRound& on_guest = *guest->mode();
    ASSERT_NE(on_host.fugitif, nullptr);
    ASSERT_NE(on_guest.fugitif, nullptr);
    EXPECT_FALSE(on_guest.fugitif->authority());
    EXPECT_EQ(on_guest.fugitif->local_slot(), 1);
    // Both phones' trucks wear the members' cards, not the default seats.
    for (RoomModeRound* r : {&on_host, &on_guest}) {
        EXPECT_EQ(r->fugitif->pilots().public_pilot(0)["name"], "Hôte");
        EXPECT_EQ(r->fugitif->pilots().public_pilot(1)["name"], "Invitée");
        EXPECT_EQ(r->fugitif->pilots().local_binding(1).value("profile_id", ""), "") << "no seat bound to a local pilot";
    }
    // Past the countdown the guest's gas moves its truck on the host.
    ASSERT_TRUE(run(8, [&] { return on_host.fugitif->countdown() <= 0.0; }));
    TruckRig* remote = on_host.fugitif->rigs().at(1);
    const Vector3 start = remote->tractor->global_position();
    on_guest.local_input = [] { return gas_input(); };
    ASSERT_TRUE(run(6, [&] { return (remote->tractor->global_position() - start).length() > 6.0f; }));
    EXPECT_GT(on_guest.accepted_snapshots, 30);

    // The clock runs out: both phones show the host's result.
    FugitifMatchProbe::elapsed(*on_host.fugitif) = 119.8;
    ASSERT_TRUE(run(10, [&] { return host->session->phase_text() == "result" && guest->session->phase_text() == "result"; }))
        << host->session->phase_text() << " / " << guest->session->phase_text();
    EXPECT_EQ(on_guest.fugitif->result()["status"], "finished");
    EXPECT_EQ(on_guest.fugitif->result(), on_host.fugitif->result());
    EXPECT_EQ(on_guest.career_context()["track"], "docks_duel");
    EXPECT_EQ(on_guest.career_context()["vehicle"], 0);
    EXPECT_TRUE(on_host.has_next_round()) << "round 1 of 3";
    // Each phone credited its own pilot's truck seat.
    for (auto [race_ptr, pilot] : {std::pair{&on_host, host_pilot}, std::pair{&on_guest, guest_pilot}}) {
        EXPECT_EQ(race_ptr->reward.value("persisted", false), true) << race_ptr->reward.dump();
        EXPECT_EQ(race_ptr->reward_note, "");
        const Record entry = ledger_entry(pilot, "fugitive:" + on_host.session_id + ":" + pilot);
        ASSERT_TRUE(entry.is_object()) << pilot;
        EXPECT_EQ(entry["payload"]["_career"]["complete"], false);
        EXPECT_EQ(entry["payload"]["_career"]["context"]["track"], "docks_duel");
    }
    EXPECT_EQ(ledger_entry(guest_pilot, "fugitive:" + on_host.session_id + ":" + guest_pilot)["payload"]["slot"], 1);
}

TEST_F(RoomModeRoundTest, MainSceneStepsAsideForAModeRoundAndComesBackWithTheRoom) {
    phones(true);
    race(coliseum_settings(1));
    // The docks would share the arena's physics: the main scene is out of the tree for the
    // round, the room session (its link open) under the root in its place.
    for (ModePhone* p : {host.get(), guest.get()}) {
        EXPECT_EQ(p->main->tree(), nullptr);
        EXPECT_TRUE(p->session->scene_aside());
        EXPECT_EQ(p->session->parent(), p->tree.root());
    }
    ASSERT_TRUE(run(6, [&] { return host->mode()->arena->phase() == MatchPhase::Racing && guest->mode()->accepted_snapshots > 10; }));
    EXPECT_EQ(host->session->phase_text(), "racing");
    // The host's quit: every phone back in the room, each main scene whole again.
    host->mode()->leave();
    ASSERT_TRUE(run(3, [&] { return guest->session->phase_text() == "lobby"; }));
    for (ModePhone* p : {host.get(), guest.get()}) {
        EXPECT_EQ(p->main->tree(), &p->tree);
        EXPECT_FALSE(p->session->scene_aside());
        EXPECT_EQ(p->session->parent(), p->main);
        EXPECT_EQ(p->mode(), nullptr);
    }
    // The room lives on: the guest readies again and the host sees it.
    guest->session->ready(true);
    ASSERT_TRUE(run(5, [&] { return host->session->can_start(); }));
}

TEST_F(RoomModeRoundTest, ColiseumRoundOnScreenDrivesThroughTheViewAndShowsTheRoomResults) {
    phones(true);
    // A headless program attaches no views; these phones are watched.
    host->session->attach_round_views = guest->session->attach_round_views = mode_round_views::attach;
    race(coliseum_settings(2));
    RoomModeRound& on_host = *host->mode();
    RoomModeRound& on_guest = *guest->mode();
    ASSERT_TRUE(on_guest.views) << "the arena's view drives the guest's seat";
    ASSERT_TRUE(run(6, [&] { return on_host.arena->phase() == MatchPhase::Racing; }));
    // Every seat keeps its member's name, this phone's own too (marked as its own), and the
    // round line names the room's round of rounds.
    for (auto [phone, own, other] : {std::tuple{host.get(), "Hôte", "Invitée"}, std::tuple{guest.get(), "Invitée", "Hôte"}}) {
        ArenaMatch& arena = *phone->mode()->arena;
        EXPECT_EQ(arena.roster().at(0), own);
        EXPECT_EQ(arena.roster().at(1), other);
        const std::vector<std::string> rivals = texts_named(phone->tree.root(), "RivalName");
        EXPECT_NE(std::find(rivals.begin(), rivals.end(), std::string("VOUS · ") + own), rivals.end()) << own;
        EXPECT_NE(std::find(rivals.begin(), rivals.end(), other), rivals.end()) << other;
        EXPECT_EQ(text_named(phone->tree.root(), "RoundNumber"), "MANCHE 1 / 2");
    }
    // The view's pause key is a personal pause: the host's shared round goes on.
    on_host.request_pause(true);
    const double elapsed = on_host.arena->elapsed();
    idle(1);
    EXPECT_GT(on_host.arena->elapsed(), elapsed + 0.5);
    on_host.request_pause(false);
    for (std::size_t i = 0; i < on_host.arena->combat().health.size(); ++i)
        if (i != 1) on_host.arena->mirror_combat().health[i] = 0.0;
    ASSERT_TRUE(run(10, [&] { return host->session->phase_text() == "result" && guest->session->phase_text() == "result"; }));
    idle(0.2);
    // Each phone's results panel: the next round only on the host, while the series goes on.
    auto* host_next = dynamic_cast<Button*>(host->tree.root()->find_child("ResultNext"));
    auto* guest_next = dynamic_cast<Button*>(guest->tree.root()->find_child("ResultNext"));
    ASSERT_NE(host_next, nullptr);
    ASSERT_NE(guest_next, nullptr);
    EXPECT_TRUE(host_next->is_visible());
    EXPECT_EQ(host_next->text(), "CONTINUER · MANCHE 2 / 2  ›") << "the room's next round, not a replay";
    EXPECT_FALSE(guest_next->is_visible());
    for (ModePhone* phone : {host.get(), guest.get()}) {
        EXPECT_EQ(text_named(phone->tree.root(), "ResultEyebrow"), "COLISEUM · MANCHE 1 / 2");
    }
    // Both phones announce the round's end over their results, each naming the guest as the
    // winner in its own seat order (on the guest it is its own car), then reveal the results.
    for (auto [phone, title] : {std::pair{host.get(), "MANCHE TERMINÉE"}, std::pair{guest.get(), "VICTOIRE !"}}) {
        const RoundEndTransition* announcement = first_of<RoundEndTransition>(phone->tree.root());
        ASSERT_NE(announcement, nullptr) << title;
        EXPECT_TRUE(announcement->running()) << title;
        EXPECT_EQ(text_named(phone->tree.root(), "AnnouncementEyebrow"), "COLISEUM · MANCHE 1 / 2");
        EXPECT_EQ(text_named(phone->tree.root(), "AnnouncementTitle"), title);
        EXPECT_EQ(text_named(phone->tree.root(), "AnnouncementNames"), "Invitée");
    }
    EXPECT_FALSE(host_next->is_visible_in_tree()) << "the results wait under the announcement";
    idle(RoundEndTransition::DURATION);
    for (ModePhone* phone : {host.get(), guest.get()}) {
        EXPECT_FALSE(first_of<RoundEndTransition>(phone->tree.root())->running());
        const auto* overlay = dynamic_cast<Control*>(phone->tree.root()->find_child("ColiseumOverlay"));
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(overlay->is_visible_in_tree());
        EXPECT_FLOAT_EQ(overlay->modulate.a, 1.0f);
    }
    EXPECT_TRUE(host_next->is_visible_in_tree());
    host_next->pressed.emit();
    ASSERT_TRUE(run(10, [&] { return guest->session->epoch == 2 && guest->session->phase_text() == "racing"; }));
    // The last round of the series offers no next one.
    for (std::size_t i = 0; i < host->mode()->arena->combat().health.size(); ++i)
        if (i != 1) host->mode()->arena->mirror_combat().health[i] = 0.0;
    ASSERT_TRUE(run(10, [&] { return host->session->phase_text() == "result" && guest->session->phase_text() == "result"; }));
    idle(0.2);
    for (ModePhone* phone : {host.get(), guest.get()}) {
        EXPECT_EQ(text_named(phone->tree.root(), "ResultEyebrow"), "COLISEUM · MANCHE 2 / 2");
        EXPECT_EQ(text_named(phone->tree.root(), "AnnouncementEyebrow"), "COLISEUM · MANCHE 2 / 2");
        auto* next = dynamic_cast<Button*>(phone->tree.root()->find_child("ResultNext"));
        ASSERT_NE(next, nullptr);
        EXPECT_FALSE(next->is_visible());
    }
}

TEST_F(RoomModeRoundTest, FugitifRoundOnScreenKeepsTheHostRunningUnderItsPausePanel) {
    phones(true);
    // A headless program attaches no views; these phones are watched.
    host->session->attach_round_views = guest->session->attach_round_views = mode_round_views::attach;
    race(Record{{"mode", "fugitif"}, {"track", 0}, {"bots", 4}, {"rounds", 1}});
    RoomModeRound& on_host = *host->mode();
    RoomModeRound& on_guest = *guest->mode();
    ASSERT_TRUE(on_guest.views) << "the presentation's HUD drives the guest's truck";
    ASSERT_TRUE(run(8, [&] { return on_host.fugitif->countdown() <= 0.0; }));
    // The host's personal pause opens its panel; its match keeps running for both.
    on_host.request_pause(true);
    EXPECT_TRUE(on_host.fugitif->menu_open());
    EXPECT_FALSE(on_host.fugitif->paused());
    const double elapsed = on_host.fugitif->elapsed();
    idle(1);
    EXPECT_GT(on_host.fugitif->elapsed(), elapsed + 0.5);
    on_host.request_pause(false);
    FugitifMatchProbe::elapsed(*on_host.fugitif) = 119.8;
    ASSERT_TRUE(run(10, [&] { return host->session->phase_text() == "result" && guest->session->phase_text() == "result"; }));
    EXPECT_EQ(on_guest.fugitif->result(), on_host.fugitif->result());
    EXPECT_FALSE(on_host.has_next_round());
    // The results screen's menu goes back to the room; on the host, for everyone.
    auto* results = dynamic_cast<FugitifResults*>(host->tree.root()->find_child("FugitifResults"));
    ASSERT_NE(results, nullptr);
    results->menu_requested.emit();
    EXPECT_EQ(host->session->phase_text(), "lobby");
    ASSERT_TRUE(run(3, [&] { return guest->session->phase_text() == "lobby"; }));
}

TEST_F(RoomModeRoundTest, ARetiredAdapterOutlivesItsOwnCallAndGoesAtThatFramesEnd) {
    race(coliseum_settings(2));
    RoomModeRound* adapter = host->mode();
    const ObjectId id = adapter->instance_id();
    const ObjectId scene = adapter->arena->instance_id();
    // The adapter's own leave (its pause panel's quit, its results' menu) in the middle of a frame
    // ends the round for every phone and retires it while its call is on the stack.
    bool alive_in_its_call = false, active_after = true;
    host->tree.call_deferred([&] {
        adapter->leave();
        alive_in_its_call = Object::from_id(id) != nullptr;
        if (alive_in_its_call) active_after = adapter->active;
    });
    host->tree.iteration(SceneTree::PHYSICS_DELTA);
    EXPECT_TRUE(alive_in_its_call);
    EXPECT_FALSE(active_after);
    EXPECT_EQ(host->session->phase_text(), "lobby");
    EXPECT_EQ(host->session->mode, nullptr);
    // Gone with its round's scene at the end of that same frame, not one frame later.
    EXPECT_EQ(Object::from_id(scene), nullptr);
    EXPECT_EQ(Object::from_id(id), nullptr);

    // The next series gets a new adapter, retired in turn once the room closes.
    ASSERT_TRUE(run(5, [&] { return guest->session->phase_text() == "lobby"; }));
    guest->session->ready(true);
    ASSERT_TRUE(run(5, [&] { return host->session->can_start(); }));
    host->session->start_match();
    ASSERT_TRUE(run(10, [&] { return host->session->phase_text() == "racing" && host->mode() != nullptr; }));
    const ObjectId second = host->mode()->instance_id();
    EXPECT_NE(second, id);
    host->session->leave();
    host->tree.iteration(SceneTree::PHYSICS_DELTA);
    EXPECT_EQ(Object::from_id(second), nullptr);
}

TEST_F(RoomModeRoundTest, GuestBackInItsSeatKeepsItsRoundAndCatchesUp) {
    race(coliseum_settings(1));
    ASSERT_TRUE(run(6, [&] { return host->mode()->arena->phase() == MatchPhase::Racing; }));
    RoomModeRound* before = guest->mode();
    host->session->transport->disconnect_peer(host->session->host().link_of(guest->session->local_pid));
    ASSERT_TRUE(run(5, [&] { return guest->session->reconnecting(); }));
    ASSERT_TRUE(run(12, [&] { return !guest->session->reconnecting() && host->session->members()[1].value("connected", false); }))
        << guest->session->status;
    EXPECT_EQ(guest->mode(), before) << "the same round, only said loaded again";
    EXPECT_EQ(host->session->phase_text(), "racing");
    const int seen = before->accepted_snapshots;
    ASSERT_TRUE(run(3, [&] { return before->accepted_snapshots > seen + 10; }));
    // Its controls reach its seat again.
    before->local_input = [] { return gas_input(); };
    ASSERT_TRUE(run(3, [&] { return host->mode()->command_for(1).drive.gas; }));
}

TEST_F(RoomModeRoundTest, GuestSeatShieldsOnlyWhenItsPlayerTaps) {
    race(coliseum_settings(1));
    ASSERT_TRUE(run(6, [&] { return host->mode()->arena->phase() == MatchPhase::Racing; }));
    RoomModeRound& on_host = *host->mode();
    RoomModeRound& on_guest = *guest->mode();
    ArenaMatch& arena = *on_host.arena;

    // A bot (slot 2) and the guest's car (slot 1) rush at each other: the bot raises its shield
    // by reflex, the guest's car is a person's and keeps its shield for its player.
    const Vector3 at = arena.cars().at(1)->global_position();
    arena.cars().at(1)->set_linear_velocity({});
    arena.cars().at(2)->set_global_position(at + Vector3(4.0f, 0.0f, 0.0f));
    arena.cars().at(2)->set_linear_velocity(Vector3(-10.0f, 0.0f, 0.0f));
    arena.step_round(SceneTree::PHYSICS_DELTA);
    EXPECT_TRUE(arena.combat().shields.at(2).used);
    EXPECT_FALSE(arena.combat().shields.at(1).used);

    // The guest's tap reaches its seat on the host, and its own mirror shows it on slot 0.
    on_guest.local_input = [] {
        SlotInput c;
        c.shield_serial = 1;
        return c;
    };
    ASSERT_TRUE(run(3, [&] { return arena.combat().shields.at(1).used; }));
    EXPECT_FALSE(arena.combat().shields.at(0).used) << "the host's seat is not the guest's";
    ASSERT_TRUE(run(3, [&] { return on_guest.arena->combat().shields.at(0).used; }));
}

TEST_F(RoomModeRoundTest, FugitifRoomResultsShowEachPhonesRewardAndTheNextRoundOnlyOnTheHost) {
    phones(true);
    // A headless program attaches no views; these phones are watched.
    host->session->attach_round_views = guest->session->attach_round_views = mode_round_views::attach;
    race(Record{{"mode", "fugitif"}, {"track", 0}, {"bots", 4}, {"rounds", 2}});
    RoomModeRound& on_host = *host->mode();
    RoomModeRound& on_guest = *guest->mode();
    on_guest.profile_id = "nobody";  // the guest's pilot is gone: its round cannot be saved
    ASSERT_TRUE(run(8, [&] { return on_host.fugitif->countdown() <= 0.0; }));
    FugitifMatchProbe::elapsed(*on_host.fugitif) = 119.8;
    ASSERT_TRUE(run(10, [&] { return host->session->phase_text() == "result" && guest->session->phase_text() == "result"; }));
    idle(0.5);
    ASSERT_FALSE(on_guest.reward_note.empty());
    EXPECT_EQ(on_guest.reward_note.rfind("Progression non enregistrée · ", 0), 0u) << on_guest.reward_note;
    EXPECT_EQ(on_host.reward_note, "");

    const auto shown = [](ModePhone& phone, const char* name) { return phone.tree.root()->find_child(name); };
    auto* host_note = dynamic_cast<Label*>(shown(*host, "FugitifXpNote"));
    auto* guest_note = dynamic_cast<Label*>(shown(*guest, "FugitifXpNote"));
    ASSERT_NE(host_note, nullptr);
    ASSERT_NE(guest_note, nullptr);
    EXPECT_EQ(host_note->text(), "Progression sauvegardée");
    EXPECT_EQ(guest_note->text(), on_guest.reward_note);
    // The host's credited pilot shows its level, not the seat of a guest without progression.
    EXPECT_NE(shown(*host, "FugitifXpLevel"), nullptr);
    EXPECT_EQ(shown(*host, "FugitifXpGuest"), nullptr);
    auto* host_next = dynamic_cast<Button*>(shown(*host, "ResultsNext"));
    auto* guest_next = dynamic_cast<Button*>(shown(*guest, "ResultsNext"));
    ASSERT_NE(host_next, nullptr);
    ASSERT_NE(guest_next, nullptr);
    EXPECT_TRUE(host_next->is_visible());
    EXPECT_EQ(host_next->text(), "CONTINUER · MANCHE 2 / 2  ›") << "the room's next round, not a replay";
    EXPECT_FALSE(guest_next->is_visible());
    // Round 1 of the room's 2, on the results and on their announcement, on both phones.
    for (ModePhone* phone : {host.get(), guest.get()}) {
        EXPECT_EQ(text_named(phone->tree.root(), "ResultsStage"), "FUGITIF · MANCHE 1 / 2");
        EXPECT_EQ(text_named(phone->tree.root(), "AnnouncementEyebrow"), "FUGITIF · MANCHE 1 / 2");
    }
    host_next->pressed.emit();
    ASSERT_TRUE(run(10, [&] { return guest->session->epoch == 2 && guest->session->phase_text() == "racing"; }));
}
