// A phone's online arena played from the main scene with its garage (so that leaving shows where
// the player lands), against the instance's mode host: a friends group's leader after a finished
// match (play again with the group, or change its game on the online page), a group that no
// longer runs the match (back to its view, ready), and a weekly attempt (back to its challenge).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../round/shell_fixture.hpp"
#include "engine/core/translation.hpp"
#include "game/account/account_service.hpp"
#include "game/menu/friends_overlay.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/online_page.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/presentation/match_flow.hpp"
#include "game/social/online_friends.hpp"
#include "mode_online_rig.hpp"

namespace velkstra::game {
namespace {

using namespace mode_online_rig;

const Record ARENA{{"count", 6}, {"track", "earth"}, {"seed", 3}, {"settings_version", 1}};

struct ShellMatch {
    AccountService account;  // the group's, out of the tree (it outlives the group): its session names the pilot
    test_support::ShellFixture shell{{"--headless", "--ui-dump=unused.json"}};
    Relay relay;
    SceneTree host_tree;
    ModeHost* host = nullptr;
    GarageMenu* garage = nullptr;
    OnlineFriends* friends = nullptr;
    ModeOnlinePlay* play = nullptr;
    Handle<ModeOnlinePlay> handle;
    std::vector<std::string> left;
    int requests = 0;  // the group's requests (each takes the race profile; the service is down here)

    // `party`: the friends group the pilot ("me") is in, none when empty.
    ShellMatch(const Record& options, const Record& party, const std::function<void(ModeOnlinePlay&)>& before_join = {}) {
        ModeOnlinePlay::pilot_sync() = [](AccountService*, const std::string&, std::function<void(Record)> done) {
            done(Record{{"ok", true}});
        };
        auto link = std::make_unique<WorkerLink>(relay);
        relay.worker = link.get();
        host = static_cast<ModeHost*>(host_tree.set_current_scene_now(std::make_unique<ModeHost>(std::move(link))));
        host->host_assignment(WorkerJob::from_record(job("coliseum", 6, 1, options)).value());
        garage = dynamic_cast<GarageMenu*>(&shell.scene->presentation->flow().garage());
        if (!party.empty()) {
            account.session = net::GameServerSession{};
            account.session->user_id = "me";
            auto made = std::make_unique<OnlineFriends>();
            made->account = &account;
            made->party = party;
            friends = static_cast<OnlineFriends*>(shell.tree.root()->add_child(std::move(made)));
            friends->configure(Record::object(), [this] {
                ++requests;
                return Record::object();
            });
        }
        ModeOnlinePlay::link_factory() = [this](ModeOnlinePlay&) { return std::make_unique<PhoneLink>(relay, "p0"); };
        auto made = std::make_unique<ModeOnlinePlay>();
        made->main_scene = Handle<Node>(shell.scene);
        made->garage = garage;
        made->profile_id = "local-p0";
        made->pilot_id = "pilot-p0";
        made->on_left = [this](const std::string& reason) { left.push_back(reason); };
        play = static_cast<ModeOnlinePlay*>(shell.tree.root()->add_child(std::move(made)));
        handle = Handle<ModeOnlinePlay>(play);
        if (before_join) before_join(*play);
        play->join(Record::object());
        ModeOnlinePlay::link_factory() = nullptr;
    }
    ~ShellMatch() { ModeOnlinePlay::pilot_sync() = nullptr; }

    void frame() {
        shell.step();
        relay.carry();
        host_tree.iteration(STEP);
        relay.carry();
    }
    bool run_until(const std::function<bool()>& done, double seconds) {
        for (int f = 0; f < static_cast<int>(seconds / STEP); ++f) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    void run(double seconds) { run_until([] { return false; }, seconds); }
    // Plays the current round to its synced results.
    bool finish_round() {
        run(4.5);
        host->arena()->finished.emit(0);
        return run_until([this] { return handle.get() && play->results_shown && play->sync_complete; }, 4.0);
    }
    Button* menu() const {
        Node* found = play->arena() ? play->arena()->find_child("ResultMenu", true) : nullptr;
        return dynamic_cast<Button*>(found);
    }
};

Record group(int flow, const std::string& leader) {
    return Record{{"id", "grp-1"},
                  {"flow", flow},
                  {"leader", leader},
                  {"phase", "racing"},
                  {"mode", "coliseum"},
                  {"options", Record{{"mode", "coliseum"}, {"count", 8}, {"track", "earth"}, {"rounds", 3}, {"difficulty", 2}}}};
}

// The leader's results after a group's finished match: playing again is the group's search,
// offered only while the group is free; the menu keeps the group and opens its settings for the
// next game on the online page.
TEST(ModeOnlineGroup, TheLeaderPlaysAgainWithTheGroupOrStaysToChangeItsGame) {
    Record options = ARENA;
    options["rounds"] = 2;
    ShellMatch m(options, group(2, "me"), [](ModeOnlinePlay& play) {
        play.group_reservation = Record{{"party", "grp-1"}, {"mode", "coliseum"}};
    });
    ASSERT_TRUE(m.play->friend_group_active());
    ASSERT_TRUE(m.finish_round());
    Button* next = next_button(*m.play);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), "MANCHE SUIVANTE…") << "the leader too waits for the next round";
    EXPECT_TRUE(next->disabled());
    EXPECT_EQ(m.menu()->text(), "QUITTER LE GROUPE");
    ASSERT_TRUE(m.run_until([&] { return m.play->client()->round_epoch == 2; }, 9.0));
    ASSERT_TRUE(m.finish_round());
    next = next_button(*m.play);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->is_visible());
    EXPECT_EQ(next->text(), "REJOUER ENSEMBLE");
    EXPECT_FALSE(next->disabled());
    EXPECT_EQ(m.menu()->text(), "MODIFIER LA PARTIE");

    // The buttons follow the group's changes.
    struct Change {
        bool busy;
        const char* phase;
        bool disabled;
    };
    for (const Change& c : {Change{true, "idle", true}, Change{false, "queued", true}, Change{false, "preparing", true},
                            Change{false, "idle", false}}) {
        SCOPED_TRACE(std::string(c.phase) + (c.busy ? " busy" : ""));
        m.friends->busy = c.busy;
        m.friends->party["phase"] = c.phase;
        m.friends->changed.emit();
        EXPECT_EQ(next->disabled(), c.disabled);
    }
    // Playing again asks the group to search.
    const int before = m.requests;
    next->pressed.emit();
    m.run(0.1);
    EXPECT_EQ(m.requests, before + 1) << "the group's search was asked for";
    ASSERT_NE(m.handle.get(), nullptr) << "the match stays until the group's launch takes it";

    m.menu()->pressed.emit();
    m.run(0.2);
    EXPECT_EQ(m.handle.get(), nullptr);
    EXPECT_EQ(m.left, std::vector<std::string>{""});
    EXPECT_FALSE(m.friends->departing) << "the group is kept";
    EXPECT_FALSE(m.friends->race_release) << "the group no longer reaches the session";
    EXPECT_EQ(m.garage->page, "online") << "the online page, where the leader changes the group's game";
}

// A group that no longer runs the match (its launch was another's, or the group changed): the
// finished match's next still leads back to the group, whose view opens with the player ready.
TEST(ModeOnlineGroup, WithoutTheGroupsLaunchTheNextGoesBackToTheGroupsView) {
    translation::set_locale("en");
    ShellMatch m(ARENA, group(1, "someone-else"));
    ASSERT_FALSE(m.play->friend_group_active());
    ASSERT_TRUE(m.finish_round());
    Button* next = next_button(*m.play);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->is_visible());
    EXPECT_EQ(next->text(), "PLAY TOGETHER AGAIN");
    EXPECT_FALSE(next->disabled());
    const int before = m.requests;
    next->pressed.emit();
    m.run(0.2);
    EXPECT_EQ(m.handle.get(), nullptr) << "the session left";
    EXPECT_FALSE(m.friends->departing) << "the group is kept";
    EXPECT_NE(m.shell.tree.root()->find_child(FriendsOverlay::NODE_NAME, false), nullptr) << "the group's view";
    EXPECT_EQ(m.requests, before + 2) << "the view's own refresh and the player's ready";
    translation::set_locale("fr");
}

// A weekly attempt's session: its results lead back to the challenge with the attempt's status,
// and any leave returns to the weekly page, the reason becoming the service's notice.
TEST(ModeOnlineGroup, AWeeklyAttemptsResultsReturnToTheChallengeWithItsStatus) {
    struct Case {
        const char* how;
        std::string reason;  // "" the next button, else the server's closed reason
    };
    for (const Case& c : {Case{"next", ""}, Case{"closed", "Serveur en maintenance."}}) {
        SCOPED_TRACE(c.how);
        ShellMatch m(ARENA, Record::object(), [](ModeOnlinePlay& play) { play.weekly_request = Record{{"challenge", "w-12"}}; });
        WeeklyService* service = m.garage->weekly_service;
        ASSERT_NE(service, nullptr);
        service->pilot_id = "pilot-p0";
        const Record weekly{{"state", "committed"}, {"occurrence", "2027-W01"}, {"score", Record{{"value", 1234}}}};
        m.relay.weekly = weekly;
        ASSERT_TRUE(m.finish_round());
        Button* next = next_button(*m.play);
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->is_visible());
        EXPECT_EQ(next->text(), "RETOUR AU DÉFI");
        EXPECT_FALSE(next->disabled());
        EXPECT_EQ(service->last_attempt_id, m.play->client()->session_id + ":1");
        EXPECT_EQ(service->last_attempt, weekly) << "the receipt's weekly record after the sync";
        EXPECT_EQ(next->tooltip_text, service->attempt_message());
        EXPECT_FALSE(next->tooltip_text.empty());
        if (c.reason.empty()) next->pressed.emit();
        else m.relay.queue.push_back({MatchTransport::SERVER, "p0", Record{{"type", "closed"}, {"reason", c.reason}}});
        m.run(0.3);
        EXPECT_EQ(m.handle.get(), nullptr);
        EXPECT_EQ(m.garage->page, "weekly");
        EXPECT_EQ(service->notice, c.reason);
    }
}

}  // namespace
}  // namespace velkstra::game
