// The public match's local fallback: a queue reply is checked whole before anything starts from
// it, a good one starts the 10-car Coliseum series with the server's bot levels and remembers
// the context in the launch context; a hostile or foreign one starts nothing and changes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/node.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/launch/launch_context.hpp"
#include "game/launch/public_match.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/progression_fixture.hpp"
#include "scene_switches.hpp"

namespace velkstra::game {
namespace {

using PublicMatchTest = test_support::ProgressionTest;

// With the default level, which is in range, only the length of the array can be wrong; passing 7
// tests the range instead.
Record levels_of(int count, Record level = 1) {
    Record out = Record::array();
    for (int i = 0; i < count; ++i) out.push_back(level);
    return out;
}

// One level is written as 1.0, since a whole number may arrive as a real. The ten levels go with
// count, the number of cars, and not with participants. There is no _pilot key; tests add it when
// they need it.
Record coliseum_reply() {
    return {{"state", "local"},
            {"mode", "coliseum"},
            {"return_token", "tok-42"},
            {"options",
             {{"public_version", 1}, {"rounds", 2}, {"duration", 90}, {"participants", 6}, {"count", 10}, {"track", "dune"},
              {"bot_levels", {0, 1, 2, 1.0, 2, 0, 1, 1, 2, 0}}}}};
}

TEST(PublicMatch, LevelsAreExactlyOnePerCarAndWhole) {
    EXPECT_EQ(public_match::levels(Record{1, 2, 0, 1.0, 2, 0}, 6), (std::vector<int>{1, 2, 0, 1, 2, 0}));
    // One fault each: true is not taken as 1, and a text of six digits is not taken as six levels.
    // 1e300 fits no int, so its range has to be checked before it is converted, as C++ leaves such
    // a conversion undefined.
    const Record bad[] = {
        {1, 2, 0, 1.5, 2, 0}, {1, 2, 0, "1", 2, 0}, {1, 2, 0, 3, 2, 0}, {1, 2, 0, -1, 2, 0}, {1, 2, 0, 1, 2},
        {1, 2, 0, true, 2, 0}, {1, 2, 0, nullptr, 2, 0}, {1, 2, 0, 1e300, 2, 0}, Record::object(), "121020",
    };
    // An empty list is the refusal. Six levels are asked for, so it cannot be mistaken for a good
    // result.
    for (const Record& value : bad) EXPECT_TRUE(public_match::levels(value, 6).empty()) << value.dump();
}

TEST(PublicMatch, AFallbackReplyIsCheckedWhole) {
    struct Case {
        const char* what;
        // Edits a new copy of the good reply, so a refusal can be put down to this one change.
        std::function<void(Record&)> change;
        bool valid;
    };
    // The public format is narrower than the solo one: coliseum_launch::remember takes 8 cars and
    // 3 rounds, and both are refused here.
    const Case cases[] = {
        {"as sent", [](Record&) {}, true},
        {"whole reals", [](Record& r) { r["options"]["rounds"] = 2.0; }, true},
        {"another state", [](Record& r) { r["state"] = "assigned"; }, false},
        {"another mode", [](Record& r) { r["mode"] = "king"; }, false},
        {"options not a record", [](Record& r) { r["options"] = Record::array(); }, false},
        {"8 cars", [](Record& r) { r["options"]["count"] = 8; }, false},
        {"no count", [](Record& r) { r["options"].erase("count"); }, false},
        {"another format version", [](Record& r) { r["options"]["public_version"] = 2; }, false},
        {"3 rounds", [](Record& r) { r["options"]["rounds"] = 3; }, false},
        {"60 s", [](Record& r) { r["options"]["duration"] = 60; }, false},
        {"an arena that does not exist", [](Record& r) { r["options"]["track"] = "../../lava"; }, false},
        {"a King track number", [](Record& r) { r["options"]["track"] = 2; }, false},
        {"nine levels", [](Record& r) { r["options"]["bot_levels"] = levels_of(9); }, false},
        {"a level out of range", [](Record& r) { r["options"]["bot_levels"] = levels_of(10, 7); }, false},
        {"no levels", [](Record& r) { r["options"].erase("bot_levels"); }, false},
        {"a huge participant count", [](Record& r) { r["options"]["participants"] = 1e18; }, false},
    };
    for (const Case& c : cases) {
        Record reply = coliseum_reply();
        c.change(reply);
        EXPECT_EQ(public_match::valid_fallback(reply, "coliseum"), c.valid) << c.what;
    }
    // A reply that is no record at all is refused before its fields are read.
    EXPECT_FALSE(public_match::valid_fallback(Record::array(), "coliseum"));
    EXPECT_FALSE(public_match::valid_fallback(coliseum_reply(), "fugitif")) << "only King and Coliseum have a public format";

    // King: six levels and a track number 0-5 (whole).
    Record king = {{"state", "local"},
                   {"mode", "king"},
                   {"options",
                    {{"public_version", 1}, {"rounds", 2}, {"duration", 90}, {"participants", 6}, {"track", 2.0},
                     {"bot_levels", levels_of(6)}}}};
    EXPECT_TRUE(public_match::valid_fallback(king, "king"));
    // King names its track by number where Coliseum uses a text, so "2" is refused here just as
    // the number 2 is for Coliseum. 2.0 passes and 2.5 does not, and 6 is one past the end.
    for (const Record& track : {Record(6), Record("2"), Record(2.5)}) {
        king["options"]["track"] = track;
        EXPECT_FALSE(public_match::valid_fallback(king, "king")) << track.dump();
    }
}

struct Garage : coliseum_launch::Garage {
    SceneTree* scenes = nullptr;
    // Keeps the launch from being turned away as Busy, so the tests reach the checks of the reply.
    bool can_resume() const override { return false; }
    int selected_vehicle() const override { return 1; }
    Record profile() const override { return {{"name", "Léa"}, {"vehicle", 1}}; }
    SceneTree* tree() const override { return scenes; }
};

using test_launch::Switches;

TEST_F(PublicMatchTest, AGoodFallbackStartsTheTenCarSeriesWithTheServersBotLevels) {
    const std::string pilot = fresh_pilot();
    SceneTree tree;
    Switches switches;
    Garage garage;
    garage.scenes = &tree;
    Record reply = coliseum_reply();
    // Ties the reply to the pilot who is selected, which it must match to be played.
    reply["_pilot"] = pilot;
    const public_match::LocalLaunch launched = public_match::launch_local_coliseum(garage, reply);
    ASSERT_EQ(launched.error, Status::Ok);
    EXPECT_EQ(switches.asked, std::vector<std::string>{"coliseum/lab"});
    EXPECT_EQ(launch_context(tree).entry.from, EnteredFrom::public_fallback);
    const Record prepared = launch_context(tree).coliseum_preparation;
    EXPECT_TRUE(coliseum_launch::valid(prepared));
    EXPECT_EQ(prepared["count"], 10);
    EXPECT_EQ(prepared["rounds"], 2);
    EXPECT_EQ(prepared["surface"], "dune");
    EXPECT_EQ(prepared["bot_levels"], (Record{0, 1, 2, 1, 2, 0, 1, 1, 2, 0})) << "written back as integers";
    const std::optional<PublicMatchReturn> context = public_match::context(tree);
    // Stops the test before the empty optional would be read.
    ASSERT_TRUE(context);
    EXPECT_EQ(context->mode, "coliseum");
    EXPECT_EQ(context->token, "tok-42");
    EXPECT_EQ(context->pilot, pilot);
    EXPECT_TRUE(context->local);
    EXPECT_EQ(context->vehicle, 1);
    EXPECT_EQ(public_match::token(tree, "coliseum"), "tok-42");
    // The token is given out only for the mode it came with; asking for another gives an empty
    // text, not an error.
    EXPECT_EQ(public_match::token(tree, "king"), "");

    // Another pilot selected: the context counts as absent.
    const std::string other = profiles::create("Hugo");
    // The stored context still names the first pilot, so the same lookups that worked above now
    // find nothing.
    ASSERT_TRUE(ok(profiles::select(other)));
    EXPECT_FALSE(public_match::context(tree));
    EXPECT_EQ(public_match::token(tree, "coliseum"), "");
}

TEST_F(PublicMatchTest, AHostileOrForeignReplyStartsNothingAndAFailedSwitchForgetsTheContext) {
    fresh_pilot();
    SceneTree tree;
    Switches switches;
    Garage garage;
    garage.scenes = &tree;
    // An earlier context is put there first, so that left alone can be told from cleared: with
    // none, both would look the same.
    public_match::remember(tree, "coliseum", "earlier");
    const std::optional<PublicMatchReturn> before = launch_context(tree).public_match;
    ASSERT_TRUE(before);

    Record hostile = coliseum_reply();
    // Nine good levels and a text in the last place: the list has to be read to its end before
    // anything starts.
    hostile["options"]["bot_levels"] = Record{0, 1, 2, 1, 2, 0, 1, 1, 2, "DROP"};
    Record foreign = coliseum_reply();
    // Good in every field but the pilot, so this refusal is about whose reply it is.
    foreign["_pilot"] = "somebody-else";
    for (const Record& reply : {hostile, foreign}) {
        EXPECT_EQ(public_match::launch_local_coliseum(garage, reply).error, Status::InvalidParameter) << reply.dump();
        EXPECT_TRUE(switches.asked.empty());
        EXPECT_TRUE(launch_context(tree).coliseum_preparation.is_null());
        EXPECT_EQ(launch_context(tree).public_match, before) << "the context is left as it was";
    }

    switches.answer = Status::Unavailable;
    // This reply has no _pilot key and still gets as far as the scene switch, so the pilot is
    // compared only when the reply names one.
    const public_match::LocalLaunch failed = public_match::launch_local_coliseum(garage, coliseum_reply());
    EXPECT_EQ(failed.error, Status::Unavailable);
    EXPECT_EQ(failed.message, "Impossible de charger le mode. Relance le jeu ou installe la dernière mise à jour. [scene:" +
                                  std::to_string(static_cast<int>(Status::Unavailable)) + "]");
    EXPECT_TRUE(launch_context(tree).coliseum_preparation.is_null());
    // The context remembered as "earlier" does not come back: after a failed switch neither it nor
    // the new one is left.
    EXPECT_FALSE(launch_context(tree).public_match);
}

// Six levels, one for each participant, with no separate count. The track and one level are whole
// reals, to be read as integers.
Record king_reply() {
    return {{"state", "local"},
            {"mode", "king"},
            {"return_token", "tok-7"},
            {"options",
             {{"public_version", 1}, {"rounds", 2}, {"duration", 90}, {"participants", 6}, {"track", 2.0},
              {"bot_levels", {0, 1, 2, 1.0, 2, 0}}}}};
}

// The main scene and its garage as the King fallback sees them.
struct KingScene : public_match::KingHost {
    SceneTree* scenes = nullptr;
    int vehicle = 4;
    // Differs from king_reply in track, rounds, duration and participants, so the started profile
    // shows which side each value came from.
    Record saved_settings{{"name", "Léa"}, {"vehicle", 4}, {"paint", "rouge"}, {"track", 1}, {"rounds", 5},
                          {"duration", 60}, {"participants", 4}, {"difficulty", 2}, {"format", 0}, {"wins", 3}};
    std::vector<Record> started;
    std::vector<std::string> opened;
    int kept = 0;
    bool starts = true;
    SceneTree* launch_tree() override { return scenes; }
    int garage_vehicle() const override { return vehicle; }
    void select_garage_vehicle(int v) override { vehicle = v; }
    Record garage_profile() override { return saved_settings; }
    void keep_profile() override { ++kept; }
    // Notes the profile even when it answers false, so started holds the attempts and not just the
    // matches that began.
    bool start_unsaved(const Record& profile) override {
        started.push_back(profile);
        return starts;
    }
    void open_online(const std::string& mode) override { opened.push_back(mode); }
};

TEST_F(PublicMatchTest, AKingFallbackPlaysTheRepliesFormatAndReopensTheSearchWithItsToken) {
    const std::string pilot = fresh_pilot();
    SceneTree tree;
    KingScene scene;
    scene.scenes = &tree;
    Record reply = king_reply();
    reply["_pilot"] = pilot;
    // A copy taken before the launch, to show that the match's settings went into a profile of
    // their own and not into the saved one.
    const Record settings_before = scene.saved_settings;
    ASSERT_EQ(public_match::launch_local_king(scene, reply), Status::Ok);
    ASSERT_EQ(scene.started.size(), 1u);
    const Record& p = scene.started[0];
    EXPECT_EQ(p["track"], 2) << "a whole real is read as the integer";
    EXPECT_EQ(p["rounds"], 2);
    EXPECT_EQ(p["duration"], 90);
    EXPECT_EQ(p["participants"], 6);
    EXPECT_EQ(p["bot_levels"], (Record{0, 1, 2, 1, 2, 0}));
    // Neither value is in the reply: the launch sets format 1 and wins 2 over the saved 0 and 3.
    EXPECT_EQ(p["format"], 1);
    EXPECT_EQ(p["wins"], 2);
    EXPECT_EQ(p["vehicle"], 4);
    EXPECT_EQ(p["paint"], "rouge") << "the garage's looks are kept";
    EXPECT_EQ(scene.kept, 1) << "the scene's profile is kept to be given back";
    EXPECT_EQ(scene.saved_settings, settings_before);
    EXPECT_TRUE(public_match::playing_local_king(tree));
    // The vehicle is kept in the context so that the garage can be put back on it after the match.
    EXPECT_EQ(public_match::context(tree).value().vehicle, 4);

    // Nothing resumes while the match is played; after its last round the search reopens once,
    // with the vehicle of the fallback and the server's token for the next search.
    public_match::resume(scene);
    EXPECT_TRUE(scene.opened.empty());
    // Moves the garage to another vehicle, or the return to 4 checked below would prove nothing.
    scene.vehicle = 1;
    // Has to come before resume, which opens nothing while the fallback is marked as being played.
    ASSERT_TRUE(public_match::finish_local_king(tree));
    EXPECT_FALSE(public_match::playing_local_king(tree));
    public_match::resume(scene);
    EXPECT_EQ(scene.opened, std::vector<std::string>{"king"});
    EXPECT_EQ(scene.vehicle, 4);
    // Reopening does not use up the token, as the next search still needs it.
    EXPECT_EQ(public_match::token(tree, "king"), "tok-7");
    // The reopening itself is used up: a second call leaves the list at one entry.
    public_match::resume(scene);
    EXPECT_EQ(scene.opened.size(), 1u);
    EXPECT_FALSE(public_match::finish_local_king(tree)) << "no fallback is being played any more";
}

TEST_F(PublicMatchTest, ABadOrForeignKingFallbackStartsNothing) {
    fresh_pilot();
    SceneTree tree;
    KingScene scene;
    scene.scenes = &tree;
    struct Case {
        const char* what;
        std::function<void(Record&)> change;
    };
    // The levels and the track are as strict as for a checked reply, and a good reply of the other
    // mode or for another pilot is refused in the same way.
    const Case cases[] = {
        {"track 6", [](Record& r) { r["options"]["track"] = 6; }},
        {"track as text", [](Record& r) { r["options"]["track"] = "2"; }},
        {"five levels", [](Record& r) { r["options"]["bot_levels"] = Record{0, 1, 2, 1, 2}; }},
        {"a Coliseum reply", [](Record& r) { r["mode"] = "coliseum"; }},
        {"another pilot", [](Record& r) { r["_pilot"] = "somebody-else"; }},
    };
    for (const Case& c : cases) {
        Record reply = king_reply();
        c.change(reply);
        EXPECT_EQ(public_match::launch_local_king(scene, reply), Status::InvalidParameter) << c.what;
        EXPECT_TRUE(scene.started.empty()) << c.what;
        // The tree starts without a context, so a refusal that had stored one before its checks
        // would show here.
        EXPECT_FALSE(launch_context(tree).public_match) << c.what;
    }
    // The reply is good this time and it is the scene that declines, which gives Unavailable and
    // not InvalidParameter.
    scene.starts = false;
    EXPECT_EQ(public_match::launch_local_king(scene, king_reply()), Status::Unavailable);
    EXPECT_FALSE(launch_context(tree).public_match) << "a match that did not start leaves no context";
}

}  // namespace
}  // namespace velkstra::game
