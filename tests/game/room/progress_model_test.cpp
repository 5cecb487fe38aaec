/*
 * Exercises the progress list shown while joining or hosting a room. begin starts a named plan and
 * returns a token; complete, fail and cancel act only for the current token and report whether
 * they were accepted. rows then gives each step's state, detail and translated label.
 */
#include <gtest/gtest.h>

#include "game/room/progress_model.hpp"

using namespace velkstra;
using velkstra::game::ProgressModel;

namespace {
std::vector<std::string> states(const ProgressModel& m) {
    std::vector<std::string> out;
    for (const auto& r : m.rows()) out.push_back(r["state"]);
    return out;
}
}  // namespace

TEST(ProgressModel, NewModelRefusesEveryToken) {
    ProgressModel m;
    // Before any begin no token is valid, neither 0 nor the 1 that the first begin returns.
    EXPECT_FALSE(m.complete(0, "service"));
    EXPECT_FALSE(m.complete(1, "service"));
    EXPECT_EQ(states(m), (std::vector<std::string>{"active", "pending", "pending", "pending", "pending"}));
    EXPECT_EQ(m.rows()[0]["label"], "Connexion au service de jeu");
}

TEST(ProgressModel, StepsConfirmInAnyOrderAndStaleTokensAreRefused) {
    ProgressModel m;
    int signals = 0;
    m.changed.connect([&] { ++signals; });
    const auto t = m.begin("local_guest");
    EXPECT_EQ(t, 1);
    EXPECT_FALSE(m.complete(t, "players")) << "not a step of this plan";
    // Accepted ahead of its turn, but rows 0 and 1 keep their states while the first step is open.
    EXPECT_TRUE(m.complete(t, "admission"));
    EXPECT_EQ(states(m)[0], "active");
    EXPECT_EQ(states(m)[1], "pending");
    const int before = signals;
    EXPECT_TRUE(m.complete(t, "admission"));
    EXPECT_EQ(signals, before) << "a second confirmation emits nothing";
    const auto t2 = m.begin("local_host");
    EXPECT_EQ(t2, 2);
    // "room" belongs to the new plan; the old token is what gets it refused.
    EXPECT_FALSE(m.complete(t, "room"));
}

TEST(ProgressModel, FailureCancelAndCompletion) {
    ProgressModel m;
    const auto t = m.begin("global");
    // An empty message falls back to a default text.
    ASSERT_TRUE(m.fail(t, ""));
    const Record rows = m.rows();
    EXPECT_EQ(rows[0]["state"], "error");
    EXPECT_EQ(rows[0]["detail"], "Connexion interrompue.");
    EXPECT_FALSE(m.complete(t, "service"));
    EXPECT_TRUE(m.cancel(t));
    EXPECT_EQ(m.rows()[0]["state"], "cancelled");
    EXPECT_EQ(m.rows()[0]["detail"], "Connexion interrompue.");
    EXPECT_FALSE(m.fail(t, "x"));

    const auto done = m.begin("local_host");
    for (const char* id : {"room", "players", "launch", "loading", "start"}) ASSERT_TRUE(m.complete(done, id));
    EXPECT_FALSE(m.fail(done, "late"));
    EXPECT_FALSE(m.cancel(done));
    EXPECT_EQ(states(m), std::vector<std::string>(5, "done"));
}

TEST(ProgressModel, RestartKeepsEarlierSteps) {
    ProgressModel m;
    const auto t = m.begin("local_host");
    for (const char* id : {"room", "players", "launch", "loading", "start"}) {
        m.complete(t, id);
        m.set_detail(t, id, std::string("d-") + id);
    }
    // Steps before "launch" keep their state and detail; it and the later ones are reset under a
    // new token.
    const auto again = m.restart_from("launch");
    EXPECT_GT(again, t);
    EXPECT_EQ(states(m), (std::vector<std::string>{"done", "done", "active", "pending", "pending"}));
    EXPECT_EQ(m.rows()[1]["detail"], "d-players");
    EXPECT_EQ(m.rows()[2]["detail"], "");
    EXPECT_EQ(m.restart_from("admission"), -1);
    EXPECT_EQ(m.rows("en")[0]["label"], "Opening the room");
    // An unknown language falls back to French.
    EXPECT_EQ(m.rows("de")[0]["label"], "Ouverture du salon");
}
