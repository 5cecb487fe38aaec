/*
 * Pins the weekly challenge rules to fixed values, from the calendar to the rewards. A server
 * anchor and a time give a week number, the week picks a catalogue entry, and both are written
 * into an occurrence key. Replies, tickets and match jobs are then accepted only if they agree
 * with that local computation. The builders reply(), ticket_for() and job_for() therefore start
 * from schedule::window() and produce a consistent record, which a test damages in one respect to
 * see it refused. job_for() builds on ticket_for(), so a change to the ticket's layout reaches the
 * job tests too.
 */
#include "game/weekly/schedule.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/weekly/catalogue_data.hpp"
#include "game/weekly/contract.hpp"
#include "game/weekly/rewards_data.hpp"

namespace velkstra::game {
namespace {

constexpr std::int64_t ANCHOR = 1767571200;  // a Monday 00:00 UTC
constexpr std::int64_t WEEK = schedule::WEEK_SECONDS;

// Coliseum and King entries alternate, and seeds rise by 7919 per place: index 2 has 6103001 +
// 15838 = 6118839. The participant count includes the one human, so it is the bot list's length
// plus one. The count setting exists in Coliseum entries and is absent from the others.
TEST(WeeklyCatalogue, RotationHoldsTenEntriesAndTheUpdateWorksOnACopy) {
    const Record c = catalogue_data::catalogue();
    ASSERT_EQ(c["entries"].size(), 10u);
    const char* ids[] = {"c01", "k01", "c02", "k02", "c03", "k03", "c04", "k04", "c05", "k05"};
    for (int i = 0; i < 10; ++i) {
        const Record& e = c["entries"][static_cast<std::size_t>(i)];
        EXPECT_EQ(e["id"], ids[i]);
        EXPECT_EQ(e["seed"], 6103001 + 7919 * i);
        const bool coliseum = e["mode"] == "coliseum";
        EXPECT_EQ(e["bot_vehicles"].size() + 1, static_cast<std::size_t>(e["settings"]["participants"].get<int>()));
        EXPECT_EQ(e["settings"].contains("count"), coliseum);
        // Each description is its short description, a space and the mode's tail.
        for (const char* lang : {"fr", "en"})
            EXPECT_TRUE(e["description"][lang].get<std::string>().starts_with(e["short_description"][lang].get<std::string>() + " "));
    }
    const Record c03 = catalogue_data::entry(4);
    const Record up = catalogue_data::updated(c03);
    // Nine bots and the player make the ten participants, so the bot list, participants and count
    // have to change together.
    EXPECT_EQ(up["bot_vehicles"], (Record{1, 0, 2, 3, 4, 1, 0, 1, 4}));
    EXPECT_EQ(up["settings"]["participants"], 10);
    EXPECT_EQ(up["settings"]["count"], 10);
    EXPECT_EQ(up["bot_policy"], "arena-varied-v1");
    EXPECT_EQ(catalogue_data::entry(4), c03);  // the catalogue's own entry is untouched
    EXPECT_EQ(catalogue_data::updated(catalogue_data::entry(1)), catalogue_data::entry(1));  // King never changes
}

TEST(WeeklySchedule, WeekArithmeticFromTheServerAnchor) {
    // The time is 7261200 s after the anchor, a little over 12 weeks of 604800 s. Week 12 in a
    // rotation of ten is index 12 % 10 = 2 and cycle 12 / 10 = 1, which picks c02. The week starts
    // at the anchor plus 12 weeks, and finalizing comes 180 s after its end.
    const Record w = schedule::window(ANCHOR, 1774832400);
    EXPECT_EQ(w["state"], "active");
    EXPECT_EQ(w["week"], 12);
    EXPECT_EQ(w["index"], 2);
    EXPECT_EQ(w["cycle"], 1);
    EXPECT_EQ(w["starts_at"], 1774828800);
    EXPECT_EQ(w["ends_at"], 1775433600);
    EXPECT_EQ(w["finalizes_at"], 1775433780);
    EXPECT_EQ(w["occurrence"], "weekly-v1:r2:a1767571200:w12");
    EXPECT_EQ(w["challenge"]["id"], "c02");
    // The third argument is the first week that uses the updated Coliseum entry. It is inclusive:
    // 12, 3 and 0 all cover week 12 and add the suffix, while 13 does not.
    for (const Record& from : {Record(12), Record(3), Record(0)}) {
        const Record u = schedule::window(ANCHOR, 1774832400, from);
        EXPECT_EQ(u["occurrence"], "weekly-v1:r2:a1767571200:w12:c2");
        EXPECT_EQ(u["challenge"]["settings"]["count"], 10);
    }
    EXPECT_EQ(schedule::window(ANCHOR, 1774832400, 13)["occurrence"], "weekly-v1:r2:a1767571200:w12");
    // A King week takes no update and no suffix.
    EXPECT_EQ(schedule::window(ANCHOR, ANCHOR + 11 * WEEK, 0)["occurrence"], "weekly-v1:r2:a1767571200:w11");
    // A boundary second belongs to the week it starts.
    EXPECT_EQ(schedule::window(ANCHOR, ANCHOR + 3 * WEEK)["week"], 3);
    // One second less still falls in week 2, so a week includes its start and excludes its end.
    EXPECT_EQ(schedule::window(ANCHOR, ANCHOR + 3 * WEEK - 1)["week"], 2);
    // Before the anchor there is no week to number. The record then has neither an occurrence nor
    // a challenge, so callers must look at the state before reading those fields.
    const Record before = schedule::window(ANCHOR, ANCHOR - 1);
    EXPECT_EQ(before, (Record{{"state", "scheduled"}, {"starts_at", ANCHOR}, {"server_now", ANCHOR - 1}}));
}

// Anchor and time arrive as loosely typed records, so type and range are both checked. Zero,
// negative and fractional anchors are refused, as are a time given as text and NaN. A real with a
// whole value passes. The upper bound is inclusive: 253402300799 is accepted and 253402300800 is
// not.
TEST(WeeklySchedule, RefusesTimesOutsideTheValidRule) {
    struct Case {
        Record anchor, now;
        bool valid;
    };
    const Case cases[] = {
        {0, ANCHOR, false},          {-5, ANCHOR, false},
        {1.5, ANCHOR, false},        {ANCHOR, 253402300800LL, false},
        {ANCHOR, "1774832400", false}, {ANCHOR, std::nan(""), false},
        {1767571200.0, ANCHOR, true}, {ANCHOR, 253402300799LL, true},
    };
    // An empty record is the sign of refusal. A time before the anchor is different: it is valid
    // and gives a scheduled record.
    for (const Case& c : cases) EXPECT_EQ(!schedule::window(c.anchor, c.now).empty(), c.valid) << c.anchor << " " << c.now;
}

// Builds the reply an honest server would send at this time. The time must not precede ANCHOR,
// because a scheduled window has no occurrence to copy.
Record reply(std::int64_t now, const Record& extra = Record::object()) {
    const Record w = schedule::window(ANCHOR, now);
    Record r = {{"catalogue_revision", 2}, {"campaign", "weekly-v1"}, {"state", "active"}, {"anchor", ANCHOR},
                {"server_now", now}, {"occurrence", w["occurrence"]}, {"challenge", {{"id", w["challenge"]["id"]}}}};
    // The extra keys replace top-level values whole, so a case that passes a challenge swaps the
    // complete record.
    r.update(extra);
    return r;
}

TEST(WeeklySchedule, FromResponseKeepsOnlyRepliesThatMatchTheLocalComputation) {
    const std::int64_t now = 1774832400;
    const Record ok = schedule::from_response(reply(now));
    EXPECT_EQ(ok["challenge"], catalogue_data::entry(2));  // the client's own copy
    EXPECT_EQ(ok["anchor"], ANCHOR);
    EXPECT_EQ(ok["worker_version"], 2);
    struct Case {
        const char* what;
        Record extra;
    };
    // The second case shows that the revision is checked even when the server reports the campaign
    // as disabled; with a known revision that state is passed on as a bare record, as checked
    // below the loop.
    const Case refused[] = {
        {"revision 3", {{"catalogue_revision", 3}}},
        {"revision 3 while disabled", {{"catalogue_revision", 3}, {"state", "disabled"}}},
        {"another campaign", {{"campaign", "weekly-v2"}}},
        {"a week the arithmetic contradicts", {{"occurrence", "weekly-v1:r2:a1767571200:w11"}}},
        {"another challenge", {{"challenge", {{"id", "k01"}}}}},
        {"no challenge record", {{"challenge", "c02"}}},
        {"scheduled while active", {{"state", "scheduled"}}},
        {"a suffix the server did not ask for", {{"occurrence", "weekly-v1:r2:a1767571200:w12:c2"}}},
    };
    for (const Case& c : refused) EXPECT_TRUE(schedule::from_response(reply(now, c.extra)).empty()) << c.what;
    EXPECT_EQ(schedule::from_response(reply(now, {{"state", "disabled"}})), (Record{{"state", "disabled"}}));
    // With the update asked for by the server, the key must carry the suffix.
    const Record g2 = schedule::from_response(
        reply(now, {{"coliseum_from_week", 12}, {"occurrence", "weekly-v1:r2:a1767571200:w12:c2"}}));
    EXPECT_EQ(g2["challenge"]["bot_policy"], "arena-varied-v1");
    // The reply names week 12 as the first updated week but keeps the plain key. The client
    // derives the suffixed key from that field, finds a difference and refuses.
    EXPECT_TRUE(schedule::from_response(reply(now, {{"coliseum_from_week", 12}})).empty());
}

// Builds a ticket whose parts repeat the same facts: the binding names the week and challenge, the
// preset holds the full entry, and the profile uses the entry's vehicle. The window is taken at
// the first second of the week; started_at is free, so a caller can place it inside the week or
// outside.
Record ticket_for(std::int64_t week, std::int64_t started_at) {
    const Record w = schedule::window(ANCHOR, ANCHOR + week * WEEK);
    Record challenge = w["challenge"];
    return {{"state", "ready"},
            {"local_version", 1},
            {"simulation", "weekly-local-1"},
            {"catalogue_revision", 2},
            {"pilot", "p_0123456789abcdef0123456789abcdef"},
            {"ticket", "3f1c2a4e-9b7d-4c1a-8e2f-0a1b2c3d4e5f"},
            {"binding",
             {{"version", 2}, {"anchor", ANCHOR}, {"week", week}, {"occurrence", w["occurrence"]},
              {"ends_at", w["ends_at"]}, {"challenge_id", challenge["id"]}, {"started_at", started_at}}},
            {"preset", challenge},
            {"profile", {{"vehicle", challenge["vehicle"]}, {"name", "Pilote"}}},
            {"issued_at", started_at},
            {"expires_at", started_at + 3600}};
}

TEST(WeeklyContract, TicketsAreAcceptedOnlyWhenEveryPartMatches) {
    const std::string pilot = "p_0123456789abcdef0123456789abcdef";
    const Record good = ticket_for(1, ANCHOR + WEEK + 60);
    EXPECT_TRUE(contract::accepts_local(good, pilot));
    EXPECT_FALSE(contract::accepts_local(good, "p_other"));
    // A server copy whose whole numbers arrive as reals is the same challenge.
    Record reals = good;
    // Equality must go by value and not by number type, so 3.0 has to match the catalogue's whole
    // 3.
    reals["preset"]["vehicle"] = 3.0;
    reals["preset"]["settings"]["duration"] = 60.0;
    EXPECT_TRUE(contract::accepts_local(reals, pilot));
    struct Case {
        const char* what;
        std::function<void(Record&)> change;
    };
    // Limits are tested next to their edge. Week 1 ends at ANCHOR + 2 weeks, so a start one second
    // later is refused, and an expiry equal to the issue time fails because it must be strictly
    // later.
    const Case cases[] = {
        {"upper-case ticket id", [](Record& t) { t["ticket"] = "3F1C2A4E-9B7D-4C1A-8E2F-0A1B2C3D4E5F"; }},
        {"version-1 ticket id", [](Record& t) { t["ticket"] = "3f1c2a4e-9b7d-1c1a-8e2f-0a1b2c3d4e5f"; }},
        {"started in the next week", [](Record& t) { t["binding"]["started_at"] = ANCHOR + 2 * WEEK + 1; }},
        {"a changed text", [](Record& t) { t["preset"]["title"]["fr"] = "Sprint"; }},
        {"another vehicle", [](Record& t) { t["profile"]["vehicle"] = 4; }},
        {"expires before issue", [](Record& t) { t["expires_at"] = t["issued_at"]; }},
        {"not ready", [](Record& t) { t["state"] = "queued"; }},
        {"binding version 1", [](Record& t) { t["binding"]["version"] = 1; }},
        {"a suffix on a King week", [](Record& t) { t["binding"]["occurrence"] = t["binding"]["occurrence"].get<std::string>() + ":c2"; }},
        {"another simulation", [](Record& t) { t["simulation"] = "weekly-local-2"; }},
        {"no profile", [](Record& t) { t.erase("profile"); }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so a refusal cannot come from an earlier change.
        Record t = good;
        c.change(t);
        EXPECT_FALSE(contract::accepts_local(t, pilot)) << c.what;
    }
}

// Turns a ticket into a server job. The binding without its start time is stored twice, at the top
// and inside the options, and the seed is copied from the challenge. The human takes the first
// place and the bots follow in the challenge's order.
Record job_for(std::int64_t week) {
    const Record t = ticket_for(week, ANCHOR + week * WEEK + 10);
    const Record& c = t["preset"];
    Record weekly = t["binding"];
    weekly.erase("started_at");
    Record options = c["settings"];
    options["weekly"] = weekly;
    options["seed"] = c["seed"];
    options["settings_version"] = 1;
    Record players = Record::array();
    players.push_back({{"bot", false}, {"vehicle", c["vehicle"]}});
    for (const auto& v : c["bot_vehicles"]) players.push_back({{"bot", true}, {"vehicle", v}});
    return {{"weekly", weekly}, {"mode", c["mode"]}, {"options", options}, {"players", players}};
}

// Week 1 is a King round and week 0 a Coliseum, so both modes are accepted in their plain form.
// The refusals cover a bot in the human's place, a grid one bot short and a seed that differs from
// the challenge.
TEST(WeeklyContract, MatchJobsFollowTheirChallenge) {
    EXPECT_TRUE(contract::accepts_job(job_for(1)));
    EXPECT_TRUE(contract::accepts_job(job_for(0)));
    Record bot_first = job_for(1);
    bot_first["players"][0]["bot"] = true;
    EXPECT_FALSE(contract::accepts_job(bot_first));
    Record short_grid = job_for(1);
    short_grid["players"].erase(short_grid["players"].size() - 1);
    EXPECT_FALSE(contract::accepts_job(short_grid));
    Record seed = job_for(1);
    seed["options"]["seed"] = 1;
    EXPECT_FALSE(contract::accepts_job(seed));
    // An updated Coliseum challenge is never a server job.
    Record updated = job_for(0);
    updated["weekly"]["occurrence"] = updated["weekly"]["occurrence"].get<std::string>() + ":c2";
    // Both copies of the binding get the suffix, so the refusal cannot be caused by them
    // disagreeing.
    updated["options"]["weekly"] = updated["weekly"];
    EXPECT_FALSE(contract::accepts_job(updated));
}

TEST(WeeklyRewards, NineBadgesInPolicyOrder) {
    const Record b = rewards_data::badges();
    ASSERT_EQ(b.size(), 9u);
    EXPECT_EQ(b[0]["id"], "v2.weekly.completed.1");
    EXPECT_EQ(b[8]["id"], "v2.weekly.wins.3");
    EXPECT_EQ(b[8]["target"], 5);  // the top "wins" tier needs 5, not 10
    for (const auto& badge : b) {
        EXPECT_EQ(badge["tier"], badge["level"]);
        // Tiers count from 1 and the list from 0: tier 1 reads 25 XP and tier 3 reads 100. A tier
        // of 0 would index far outside the list.
        EXPECT_EQ(badge["reward_xp"], (Record{25, 50, 100})[badge["tier"].get<std::size_t>() - 1]);
        EXPECT_EQ(badge["mode"], "weekly");
    }
    EXPECT_EQ(rewards_data::policy()["podium_xp"], (Record{300, 200, 100}));
}

}  // namespace
}  // namespace velkstra::game
