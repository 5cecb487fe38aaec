// A weekly King attempt on the real main scene, stepped headless: the admitted ticket of week 1
// plays one 6-car round on the docks with the player in FUSÉE and the bots in the challenge's
// vehicles, and quitting while racing leaves the abandoned result in the outbox as the text that
// will be submitted; a ticket that does not match the active attempt, or a start while an online
// session runs, is refused and released.
#include <gtest/gtest.h>

#include "../round/shell_fixture.hpp"
#include "game/core/settings_writer.hpp"
#include "game/online/waiting_session.hpp"
#include "game/progression/profiles.hpp"
#include "game/room/progress_model.hpp"
#include "game/weekly/schedule.hpp"
#include "game/weekly_local/local_session.hpp"

namespace velkstra::game {
namespace {

constexpr std::int64_t ANCHOR = 1767571200;
const std::string CLOUD = "p_0123456789abcdef0123456789abcdef";

Record week_one_ticket() {
    const std::int64_t started = ANCHOR + schedule::WEEK_SECONDS + 60;
    const Record w = schedule::window(ANCHOR, started);
    const Record& c = w["challenge"];
    return {{"state", "ready"},
            {"local_version", 1},
            {"simulation", "weekly-local-1"},
            {"catalogue_revision", 2},
            {"pilot", CLOUD},
            {"ticket", "3f1c2a4e-9b7d-4c1a-8e2f-0a1b2c3d4e5f"},
            {"binding",
             {{"version", 2}, {"anchor", ANCHOR}, {"week", 1}, {"occurrence", w["occurrence"]}, {"ends_at", w["ends_at"]},
              {"challenge_id", c["id"]}, {"started_at", started}}},
            {"preset", c},
            {"profile", {{"name", "Testeur"}, {"vehicle", 3}, {"track", 0}, {"participants", 6}, {"duration", 60}}},
            {"issued_at", started},
            {"expires_at", started + 3600}};
}

struct WeeklyShell {
    test_support::ShellFixture shell;
    WeeklyLocal* local = nullptr;
    std::string key = WeeklyLocal::request_key();

    WeeklyShell() {
        profiles::reset_state();
        profiles::prepare_installation();
        const std::string pilot = profiles::create("Testeur");
        profiles::select(pilot);
        local = static_cast<WeeklyLocal*>(shell.tree.add_global(std::make_unique<WeeklyLocal>()));
        Record entry = {{"account", "u1"}, {"pilot", CLOUD}, {"local_profile", pilot}, {"kind", "ready"},
                        {"ticket", week_one_ticket()}};
        EXPECT_TRUE(ok(local->outbox.put(key, entry)));
        local->active = entry;
        local->active["key"] = key;
    }
    ~WeeklyShell() { profiles::reset_state(); }
};

TEST(GameShellWeekly, KingAttemptPlaysTheChallengeAndQuittingHandsInTheAbandon) {
    WeeklyShell w;
    GameShell& s = *w.shell.scene;
    ASSERT_EQ(s.open_weekly(week_one_ticket()), Status::Ok);
    EXPECT_TRUE(s.round().weekly_challenge_active());
    EXPECT_EQ(s.round().track_id(), 0);  // the docks
    EXPECT_EQ(s.round().active_profile()["vehicle"], 3);  // FUSÉE, lent for the attempt
    EXPECT_EQ(s.observed_models(), (std::vector<int>{3, 1, 0, 2, 3, 4}));
    ASSERT_TRUE(w.shell.step_until([&] { return s.round().match_info().phase == MatchPhase::Racing; }, 10 * 60));
    w.shell.step(90);
    s.round().quit_match();
    const Record entry = w.local->outbox.entry(w.key);
    EXPECT_EQ(entry["kind"], "result");
    const std::string text = entry.value("result_json", std::string());
    EXPECT_TRUE(text.starts_with("{\"abandoned\":true,\"elapsed_cs\":")) << text;
    const auto result = records::parse_json(text);
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["finish_reason"], "abandoned");
    EXPECT_EQ((*result)["participants"].size(), 6u);
}

TEST(GameShellWeekly, TicketOfAnotherAttemptIsRefusedAndReleased) {
    WeeklyShell w;
    Record other = week_one_ticket();
    other["preset"]["vehicle"] = 4;
    EXPECT_EQ(w.shell.scene->open_weekly(other), Status::InvalidData);
    EXPECT_TRUE(w.local->active.empty());
    EXPECT_EQ(w.local->outbox.entry(w.key)["kind"], "cancel");
    EXPECT_FALSE(w.shell.scene->round().weekly_challenge_active());
}

// An online search or match that is under way, as the waiting panel sees it.
class RunningSession : public Node, public WaitingSession {
public:
    RunningSession() : Node("RunningSession") {}
    ProgressModel& preparation() override { return plan; }
    bool active() const override { return running; }
    Record members() const override { return Record::array(); }
    Record my_profile() const override { return Record::object(); }
    std::string game_mode() const override { return "coliseum"; }
    Record requested_options() const override { return Record::object(); }
    void search() override { running = true; }
    void leave() override { running = false; }
    ProgressModel plan;
    bool running = true;
};

// While an online search or match runs, under the main scene or under the scene root, the
// weekly start answers busy and the attempt is released (cancelled on the next pass); once it
// has ended the same ticket plays.
TEST(GameShellWeekly, RunningOnlineSessionRefusesTheStartAsBusy) {
    for (const bool under_root : {false, true}) {
        SCOPED_TRACE(under_root ? "under the scene root" : "under the main scene");
        WeeklyShell w;
        GameShell& s = *w.shell.scene;
        Node* parent = under_root ? w.shell.tree.root() : static_cast<Node*>(&s);
        auto* session = static_cast<RunningSession*>(parent->add_child(std::make_unique<RunningSession>()));
        EXPECT_EQ(s.open_weekly(week_one_ticket()), Status::Busy);
        EXPECT_TRUE(w.local->active.empty());
        EXPECT_EQ(w.local->outbox.entry(w.key)["kind"], "cancel");
        EXPECT_FALSE(s.round().weekly_challenge_active());
        session->running = false;
        Record entry = w.local->outbox.entry(w.key);
        entry["kind"] = "ready";
        ASSERT_TRUE(ok(w.local->outbox.put(w.key, entry)));
        w.local->active = entry;
        w.local->active["key"] = w.key;
        EXPECT_EQ(s.open_weekly(week_one_ticket()), Status::Ok);
        EXPECT_TRUE(s.round().weekly_challenge_active());
    }
}

}  // namespace
}  // namespace velkstra::game
