// The weekly service and its pages in a garage menu signed in to the game server double over
// loopback: the schedule of week 12 as the pages show it (title, loan, clock, archive), a reply
// the local computation contradicts, and a podium award from the home page's dialog to its
// acknowledgement, with an award whose numbers do not add up shown nowhere, and the friends
// group that holds a launch back.
#include <gtest/gtest.h>

#include <cerrno>

#include "../account/account_fixture.hpp"
#include "engine/core/clock.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/menu_host.hpp"
#include "game/menu/weekly_page.hpp"
#include "game/menu/weekly_reward_dialog.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/localization/english_translation.hpp"
#include "game/social/online_friends.hpp"
#include "game/core/settings_writer.hpp"
#include "game/core/storage_state.hpp"
#include "game/weekly/schedule.hpp"
#include "game/weekly_local/local_session.hpp"

namespace velkstra::test_support {
namespace {

constexpr const char* RPC = "/v2/rpc/qz_online";
constexpr std::int64_t ANCHOR = 1767571200;
constexpr std::int64_t NOW = 1774832400;  // an hour into week 12

struct Host : game::MenuHost {
    Record profile = Record::object();
    Record& profile_record() override { return profile; }
    std::vector<Record> weekly_starts;
    Status open_weekly(const Record& ticket) override {
        weekly_starts.push_back(ticket);
        return Status::Ok;
    }
};

class WeeklyPagesTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        use_server(server);
        quiet_statistics_backup();
        translation::set_locale("fr");
        const std::string pilot = profiles::create_default();
        ASSERT_TRUE(ok(profiles::select(pilot)));
        ASSERT_TRUE(server.control({{"op", "weekly"}, {"now", NOW}, {"anchor", ANCHOR}, {"coliseum_from_week", Record()}}));
        ui = std::make_unique<UiHarness>(*tree, Vector2{1280, 720});
        garage = tree->root()->add(std::make_unique<game::GarageMenu>(&host));
        garage->open(Record{{"name", "Testeur"}}, false);
        // The friends service's background refresh probes the same RPC: these tests script that
        // RPC's answers for the weekly service alone.
        tree->iteration(1.0 / 60.0);
        if (Node* social = tree->root()->find_child("PilotSocial", false)) tree->root()->remove_child(social);
        ASSERT_TRUE(garage->store_account->choose_guest());
        ASSERT_TRUE(run_until([&] { return garage->store_account->session.has_value() && !garage->store_account->busy; }));
        service = garage->weekly_service;
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override {
        ui.reset();
        server.control({{"op", "weekly"}, {"reset", true}});
        AccountTest::TearDown();
    }
    bool settle() {
        return run_until([&] { return !service->busy && !service->board_busy; });
    }
    std::string text(const char* name) { return ui->text_of(name); }

    LocalGameServer server;
    Host host;
    std::unique_ptr<UiHarness> ui;
    game::GarageMenu* garage = nullptr;
    game::WeeklyService* service = nullptr;
};

TEST_F(WeeklyPagesTest, WeekTwelveAsThePagesShowIt) {
    garage->navigate("weekly");
    ASSERT_TRUE(settle());
    ui->frame();
    ASSERT_EQ(service->schedule["state"], "active") << service->notice;
    EXPECT_EQ(garage->weekly_page->title->text(), "BATAILLE DES DUNES");
    EXPECT_TRUE(garage->weekly_page->loan->text().starts_with("VÉHICULE PRÊTÉ · GECKO")) << garage->weekly_page->loan->text();
    EXPECT_EQ(garage->weekly_page->clock->text(), "Fin dans 6 j 23 h");
    garage->navigate("weekly_board");
    ASSERT_TRUE(settle());
    ui->frame();
    OptionButton* archive = garage->weekly_board_page->archive;
    ASSERT_EQ(archive->item_count(), 13);
    EXPECT_EQ(archive->item_text(0), "Cette semaine · Bataille des dunes");
    EXPECT_EQ(archive->item_text(12), "Semaine 1 · Choc des arènes");
    EXPECT_EQ(archive->item_id(12), 0);
    // In English the same week reads in English.
    translation::set_locale("en");
    garage->weekly_board_page->refresh();
    EXPECT_EQ(archive->item_text(0), "This week · Dune battle");
    translation::set_locale("fr");
}

// In English the loaned vehicle takes the name the garage and the store give it.
TEST_F(WeeklyPagesTest, TheLoanedVehicleReadsInEnglish) {
    ASSERT_TRUE(server.control({{"op", "weekly"}, {"now", NOW - 7 * 86400}, {"anchor", ANCHOR}, {"coliseum_from_week", Record()}}));  // week 11: FUSÉE
    auto english = std::make_shared<EnglishTranslation>();
    translation::add(english);
    translation::set_locale("en");
    garage->navigate("weekly");
    ASSERT_TRUE(settle());
    service->refresh();
    ASSERT_TRUE(settle());
    ui->frame();
    const std::string loan = garage->weekly_page->loan->text();
    translation::set_locale("fr");
    translation::remove(english.get());
    EXPECT_TRUE(loan.starts_with("LOAN VEHICLE · ROCKET\n")) << loan;
}

// Another pilot chosen on this device takes the service from the next frame: what the last one
// was shown is dropped and the replies still on their way for it are not applied.
TEST_F(WeeklyPagesTest, AnotherPilotTakesTheServiceAtTheNextFrame) {
    garage->navigate("weekly");
    ASSERT_TRUE(settle());
    ASSERT_FALSE(service->schedule.empty());
    tree->iteration(1.0 / 60.0);
    const std::uint64_t generation = service->generation;
    const std::string other = profiles::create("Autre");
    ASSERT_FALSE(other.empty());
    ASSERT_TRUE(ok(profiles::select(other)));
    tree->iteration(1.0 / 60.0);
    EXPECT_GT(service->generation, generation);
    EXPECT_EQ(service->local_profile, other);
}

TEST_F(WeeklyPagesTest, ReplyTheLocalWeekContradictsAsksForAnUpdate) {
    // The server says Coliseum weeks are updated from week 12, yet names the week without ":c2".
    Record reply = {{"catalogue_revision", 2}, {"campaign", "weekly-v1"}, {"state", "active"}, {"anchor", ANCHOR},
                    {"server_now", NOW}, {"coliseum_from_week", 12}, {"occurrence", "weekly-v1:r2:a1767571200:w12"},
                    {"challenge", {{"id", "c02"}}}, {"available", true}};
    ASSERT_TRUE(settle());
    server.control({{"op", "fault"}, {"path", RPC}, {"action", "weekly_schedule"}, {"kind", "answer"}, {"count", 1}, {"payload", reply}});
    service->refresh();
    ASSERT_TRUE(service->busy);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(service->schedule.empty());
    EXPECT_EQ(service->notice, "Mets le jeu à jour pour retrouver les défis.");
}

// With the server down: JOUER says at once that the launch is waiting for the server (the reply
// can take the request's whole time-out), and once the refresh fails the card stops saying it is
// connecting.
TEST_F(WeeklyPagesTest, AServerThatDoesNotAnswerIsSaidNotWaitedOnForever) {
    garage->navigate("weekly");
    ASSERT_TRUE(settle());
    service->schedule = Record::object();  // as before any reply reached this device
    ASSERT_TRUE(server.control({{"op", "fault"}, {"path", RPC}, {"action", "weekly_schedule"}, {"kind", "down"}, {"count", -1}}));
    ASSERT_TRUE(ui->tap("WeeklyPlayChallenge"));
    // Before any reply can arrive (replies come in on the frames).
    ASSERT_TRUE(service->launching);
    EXPECT_EQ(garage->weekly_page->status->text(), "Lancement du défi… attends la réponse du serveur.");
    EXPECT_EQ(garage->weekly_page->description->text(), "Connexion au défi…");
    ASSERT_TRUE(run_until([&] { return !service->launching && !service->busy; }));
    ui->frame();
    EXPECT_TRUE(host.weekly_starts.empty());
    EXPECT_EQ(garage->weekly_page->status->text(), "Connexion au défi impossible. Réessaie.");
    EXPECT_EQ(garage->weekly_page->description->text(), "Défi indisponible pour le moment.");
    EXPECT_FALSE(ui->is_disabled("WeeklyPlayChallenge")) << "the player may try again";
    server.control({{"op", "clear_faults"}});
}

// A schedule that cannot be fetched while the storage is full blames the storage, in either
// language; with room again the failure is the connection's.
TEST_F(WeeklyPagesTest, AFailedRefreshOnAFullStorageSaysStorageFull) {
    struct Case {
        const char* locale;
        bool full;
        std::string notice;
    };
    const Case cases[] = {
        {"fr", true, game::profiles::STORAGE_FULL},
        {"en", true, game::profiles::STORAGE_FULL_EN},
        {"fr", false, "Connexion au défi impossible. Réessaie."},
    };
    ASSERT_TRUE(settle());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.full ? " full" : " with room"));
        translation::set_locale(c.locale);
        if (c.full)
            game::profiles::set_fault_hook([](game::profiles::WriteStep step, const std::filesystem::path&) {
                errno = ENOSPC;
                return step == game::profiles::WriteStep::WriteTemporary;
            });
        ConfigFile scratch;
        scratch.set_value("scratch", "written", true);
        EXPECT_EQ(ok(game::profiles::save_config(scratch, "scratch.cfg")), !c.full);
        server.control({{"op", "fault"}, {"path", RPC}, {"action", "weekly_schedule"}, {"kind", "down"}, {"count", 1}});
        service->refresh();
        ASSERT_TRUE(settle());
        game::profiles::set_fault_hook(nullptr);
        EXPECT_EQ(service->notice, c.notice);
    }
    translation::set_locale("fr");
}

TEST_F(WeeklyPagesTest, PodiumAwardIsShownOnceAndAcknowledged) {
    // The leaderboard binds the pilot to its cloud copy.
    garage->navigate("weekly_board");
    ASSERT_TRUE(settle());
    ASSERT_FALSE(service->pilot_id.empty()) << service->notice;
    const std::string pilot = service->pilot_id;
    const std::string occurrence = "weekly-v1:r2:a1767571200:w4";
    auto award = [&](const std::string& occ, int gain) {
        return Record{{"id", "podium:" + occ + ":" + pilot}, {"state", "credited"}, {"pilot", pilot}, {"occurrence", occ},
                      {"rank", 1}, {"week", 4}, {"gain", gain}, {"podium_xp", 300}, {"badge_xp", 25},
                      {"credited_at", 1774000000}, {"new_badges", Record::array({"v2.weekly.wins.1"})}};
    };
    // One whose gain is not podium + badges: dropped, never shown.
    server.control({{"op", "weekly_award"}, {"award", award("weekly-v1:r2:a1767571200:w3", 320)}});
    server.control({{"op", "weekly_award"}, {"award", award(occurrence, 325)}});
    garage->navigate("home");
    service->next_refresh = 0;
    ASSERT_TRUE(run_until([&] { return service->reward_dialog != nullptr; }));
    ui->frame();
    EXPECT_EQ(service->reward_inbox.pending.size(), 1u);
    EXPECT_EQ(text("WeeklyRewardHeading"), "DÉFI REMPORTÉ !");
    EXPECT_EQ(text("WeeklyRewardRank"), "Semaine 5 · Place finale : 1");
    EXPECT_EQ(text("WeeklyRewardPodium"), "Bonus podium : +300 XP");
    EXPECT_EQ(text("WeeklyRewardBadges"), "Bonus de réussites : +25 XP");
    EXPECT_EQ(text("WeeklyRewardBadgeNames"), "Champion des défis");
    EXPECT_EQ(text("WeeklyRewardTotal"), "+325 XP attribués à ton pilote");
    server.control({{"op", "reset_log"}});
    ASSERT_TRUE(ui->tap("AcknowledgeReward"));
    ASSERT_TRUE(run_until([&] { return service->reward_dialog == nullptr; }));
    bool acked = false;
    for (const auto& r : server.requests(RPC)) {
        const auto p = records::parse_json(r.value("body", std::string()));
        if (p && p->value("action", std::string()) == "weekly_reward_ack")
            acked = p->value("award_id", std::string()) == "podium:" + occurrence + ":" + pilot;
    }
    EXPECT_TRUE(acked);
    // The next refresh lists nothing valid: no dialog comes back.
    service->next_refresh = 0;
    ASSERT_TRUE(settle());
    run_frames(30);
    ASSERT_TRUE(settle());
    EXPECT_EQ(service->reward_dialog, nullptr);
    EXPECT_TRUE(service->reward_inbox.pending.empty());
}

// A pilot in a friends group is asked to leave it, and nothing is admitted; out of the group the
// same press reaches the main scene's weekly start with an admitted ticket.
TEST_F(WeeklyPagesTest, PilotInAFriendsGroupIsAskedToLeaveItFirst) {
    auto* local = static_cast<game::WeeklyLocal*>(tree->root()->add_child(std::make_unique<game::WeeklyLocal>()));
    service->local = local;
    auto* friends = static_cast<game::OnlineFriends*>(tree->root()->add_child(std::make_unique<game::OnlineFriends>()));
    friends->party = {{"id", "g1"}, {"leader", "someone"}, {"members", Record::array()}};
    ASSERT_TRUE(friends->has_group());
    garage->navigate("weekly");
    ASSERT_TRUE(settle());
    ASSERT_EQ(service->schedule["state"], "active") << service->notice;
    service->play();
    ASSERT_TRUE(run_until([&] { return !service->launching; }));
    EXPECT_EQ(service->notice, "Quitte ton groupe pour lancer un défi individuel.");
    EXPECT_TRUE(host.weekly_starts.empty());
    EXPECT_TRUE(local->outbox.entries.empty()) << "nothing admitted";

    friends->party = Record::object();
    service->play();
    ASSERT_TRUE(run_until([&] { return !service->launching; }));
    EXPECT_EQ(service->notice, "");
    ASSERT_EQ(host.weekly_starts.size(), 1u);
    EXPECT_EQ(host.weekly_starts[0]["preset"]["id"], "c02");
    local->release();
}

TEST(WeeklyTexts, CountdownAndScores) {
    translation::set_locale("fr");
    EXPECT_EQ(game::WeeklyService::countdown(200000), "2 j 07 h");
    EXPECT_EQ(game::WeeklyService::countdown(3661), "01 h 01 min");
    EXPECT_EQ(game::WeeklyService::countdown(0), "00 h 00 min");
    EXPECT_EQ(game::WeeklyService::countdown(86399), "23 h 59 min");
    EXPECT_EQ(game::WeeklyService::countdown(86400), "1 j 00 h");
    const Record coliseum = {{"ranked", true}, {"place", 1}, {"eliminations", 3}, {"damage_centi", 12345}};
    EXPECT_EQ(game::WeeklyService::score_text(coliseum), "1re · 3 élim. · 123,45 dégâts");
    EXPECT_EQ(game::WeeklyService::score_text({{"ranked", true}, {"elapsed_cs", 4237}}), "42,37 s");
    EXPECT_EQ(game::WeeklyService::score_text({{"ranked", false}}), "Victoire requise pour être classé");
    translation::set_locale("en");
    EXPECT_EQ(game::WeeklyService::countdown(86400), "1 d 00 h");
    EXPECT_EQ(game::WeeklyService::score_text(coliseum), "#1 · 3 elim. · 123.45 damage");
    EXPECT_EQ(game::WeeklyService::score_text({{"ranked", true}, {"place", 2}, {"eliminations", 0}, {"damage_centi", 0}}),
              "#2 · 0 elim. · 0.00 damage");
    translation::set_locale("fr");
}

TEST(WeeklyRewardInbox, KeepsOnlyValidAwardsOfItsPilot) {
    const std::string pilot = "p_1";
    const Record good = {{"id", "podium:o:p_1"}, {"state", "credited"}, {"pilot", pilot}, {"occurrence", "o"}, {"rank", 2.0},
                         {"week", 3}, {"gain", 200}, {"podium_xp", 200}, {"badge_xp", 0}, {"credited_at", 5},
                         {"new_badges", Record::array()}};
    EXPECT_TRUE(game::WeeklyRewardInbox::valid(good, pilot));
    struct Case {
        const char* what;
        const char* key;
        Record value;
    };
    const Case bad[] = {
        {"rank 0", "rank", 0},           {"rank 4", "rank", 4},        {"rank 2.5", "rank", 2.5},
        {"gain off", "gain", 210},       {"no podium", "podium_xp", 0}, {"another pilot", "pilot", "p_2"},
        {"a negative week", "week", -1}, {"xp as text", "gain", "200"}, {"no badge list", "new_badges", Record()},
        {"a huge bonus", "podium_xp", 1e15},
    };
    for (const Case& c : bad) {
        Record v = good;
        if (c.value.is_null())
            v.erase(c.key);
        else
            v[c.key] = c.value;
        EXPECT_FALSE(game::WeeklyRewardInbox::valid(v, pilot)) << c.what;
    }
    Record other_occurrence = good;
    other_occurrence["occurrence"] = "o2";  // the id names another week
    EXPECT_FALSE(game::WeeklyRewardInbox::valid(other_occurrence, pilot));
}

}  // namespace
}  // namespace velkstra::test_support
