// The command line as the run profile reads it: what it refuses, with the sentence a person
// reads, and the options of other parts of the program that it lets through to their readers.
#include "game/scene/run_profile.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velkstra::game {
namespace {

TEST(RunProfile, RefusesWhatNoPartReadsAndValuesItsOptionsCannotTake) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
        const char* sentence_names;  // a part of the sentence explain() gives
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown_option", "\"--bogus\""},
        {{"--headless", "--data-dir=/tmp/x"}, "unknown_option", "\"--data-dir=/tmp/x\""},
        {{"play"}, "unknown_option", "\"play\""},
        // A flag given a value, and a value option given none, are not the options.
        {{"--headless=yes"}, "unknown_option", "\"--headless=yes\""},
        {{"--fugitif-join"}, "unknown_option", "\"--fugitif-join\""},
        {{"--scene=coliseum/lab", "--cars=abc"}, "bad_cars", "--cars= takes a number of cars among 6, 8, 10, 12, 15, 20, 25"},
        {{"--cars=30"}, "bad_cars", "(not \"--cars=30\")"},
        {{"--cars="}, "bad_cars", "--cars="},
        {{"--cars=-8"}, "bad_cars", "--cars="},
        {{"--cars=8x"}, "bad_cars", "--cars="},
        {{"--fugitif-port=70000"}, "bad_fugitif_port", "--fugitif-port= takes a port number from 0 to 65535"},
        {{"--fugitif-port=port"}, "bad_fugitif_port", "(not \"--fugitif-port=port\")"},
    };
    for (const Case& c : cases) {
        const Result<RunProfile> r = RunProfile::from_args(c.args, false);
        ASSERT_FALSE(r.ok()) << c.args.back();
        EXPECT_EQ(r.reason(), c.reason) << c.args.back();
        const std::string sentence = RunProfile::explain(r.reason(), c.args);
        EXPECT_NE(sentence.find(c.sentence_names), std::string::npos) << sentence;
    }
}

TEST(RunProfile, AcceptsTheOptionsOtherPartsReadAndTheLabsCounts) {
    for (const char* arg : {"--fugitif-duel", "--fugitif-host", "--fugitif-join=QZ14@x", "--fugitif-port=0", "--fugitif-port=65535",
                            "--fugitif-no-ui", "--fugitif-progression-preview", "--fugitif-transaction-tests", "--qz-net-metrics",
                            "--qz-private-local=5000", "--qz-private-local=80", "--qz-global-local=7350", "--qz-global-beta",
                            "--qz-state-cache", "--qz-crash-trace", "--qz-performance-profile", "--qz-coliseum-profile",
                            "--qz-diagnostic-upload-local=8080", "--real-time", "--ui-dump=x.json", "-h"}) {
        const Result<RunProfile> r = RunProfile::from_args({"--headless", arg}, false);
        EXPECT_TRUE(r.ok()) << arg << ": " << r.reason();
    }
    for (const int cars : {6, 8, 10, 12, 15, 20, 25}) {
        const Result<RunProfile> r = RunProfile::from_args({"--scene=coliseum/lab", "--cars=" + std::to_string(cars)}, false);
        ASSERT_TRUE(r.ok()) << cars;
        EXPECT_EQ(r.value().cars, cars);
    }
}

// Headless, a Fugitif round plays as fast as the machine allows, but a duel with another
// program keeps the clock's pace: its link gives up on a side that seems silent for seconds.
TEST(RunProfile, ADuelWithAnotherProgramKeepsTheRealPace) {
    struct Case {
        std::vector<std::string> args;
        bool unpaced;
    };
    const Case cases[] = {
        {{"--headless", "--scene=fugitif/match"}, true},
        {{"--headless", "--scene=fugitif/match", "--fugitif-duel"}, true},
        {{"--headless", "--scene=fugitif/match", "--fugitif-host"}, false},
        {{"--headless", "--scene=fugitif/match", "--fugitif-join=QZ14@x"}, false},
    };
    for (const Case& c : cases) {
        const Result<RunProfile> r = RunProfile::from_args(c.args, false);
        ASSERT_TRUE(r.ok()) << c.args.back();
        EXPECT_EQ(r.value().unpaced(), c.unpaced) << c.args.back();
    }
}

TEST(RunProfile, UsageSaysHowTheDataFolderIsChosen) {
    const std::string usage = RunProfile::usage();
    EXPECT_NE(usage.find("XDG_DATA_HOME"), std::string::npos) << usage;
    EXPECT_NE(usage.find("~/.local/share/velkstra"), std::string::npos) << usage;
}

TEST(RunProfile, UsageSaysWhichBuildsHaveTheLocalServerSwitches) {
    // Every build but the shipped package reaches a game server on loopback; only the diagnostic
    // upload's local switch needs a debug build.
    const std::string usage = RunProfile::usage();
    auto entry_of = [&](const std::string& option) {
        // The option's entry: from the start of its line to the next option's line.
        const std::size_t at = usage.find(option);
        if (at == std::string::npos) return std::string();
        const std::size_t start = usage.rfind("\n  --", at);
        const std::size_t next = usage.find("\n  --", at);
        const std::size_t from = start == std::string::npos ? 0 : start;
        return usage.substr(from, next == std::string::npos ? std::string::npos : next - from);
    };
    for (const char* option : {"--qz-global-local=PORT", "--qz-private-local=PORT", "--qz-global-beta"}) {
        SCOPED_TRACE(option);
        const std::string entry = entry_of(option);
        ASSERT_FALSE(entry.empty()) << usage;
        EXPECT_EQ(entry.find("debug"), std::string::npos) << entry;
        EXPECT_NE(entry.find("every build but the shipped package"), std::string::npos) << entry;
    }
    EXPECT_NE(usage.find("in debug builds --qz-diagnostic-upload-local=PORT"), std::string::npos) << usage;
}

}  // namespace
}  // namespace velkstra::game
