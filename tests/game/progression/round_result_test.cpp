// A round as the ledger writer takes it: the records' binding travels as typed fields beside the
// mode's facts, and the journal form reads back into the same round, so a replayed entry reaches
// the mode's evaluator as the live round did.
#include <gtest/gtest.h>

#include <optional>

#include "game/progression/mode_evaluators.hpp"
#include "game/progression/round_result.hpp"
#include "game/progression/shared_writer.hpp"

namespace velkstra::game {
namespace {

TEST(RoundResult, TheJournalFormSplitsBackIntoTheSameRound) {
    struct Case {
        const char* what;
        Record payload;
        RoundResult::Exit exit;
        // Season and career only say whether the binding should be there. Its content is covered
        // by the payload comparison at the end of the loop.
        bool season;
        bool career;
        // What must be left once the recognised underscore keys are taken out: `_season`,
        // `_career`, and `_exit_status` when its value is abandoned.
        Record facts;
    };
    const Case cases[] = {
        {"facts only", Record{{"kills", 2}}, RoundResult::Exit::Played, false, false, Record{{"kills", 2}}},
        {"abandoned", Record{{"_exit_status", "abandoned"}, {"kills", 0}}, RoundResult::Exit::Abandoned, false, false,
         Record{{"kills", 0}}},
        // Only the abandoned mark is an exit: another value is left among the facts as written.
        {"other exit text", Record{{"_exit_status", "left"}}, RoundResult::Exit::Played, false, false,
         Record{{"_exit_status", "left"}}},
        {"bound", Record{{"_season", Record::object()}, {"_career", Record{{"round", "2"}}}, {"rank", 1}},
         RoundResult::Exit::Played, true, true, Record{{"rank", 1}}},
        {"not an object", Record::array({1, 2}), RoundResult::Exit::Played, false, false, Record::object()},
    };
    for (const Case& c : cases) {
        const RoundResult round = RoundResult::from_payload("0123456789abcdef", "coliseum", "coliseum:x:1", c.payload, "local");
        EXPECT_EQ(round.exit, c.exit) << c.what;
        EXPECT_EQ(round.season.has_value(), c.season) << c.what;
        EXPECT_EQ(round.career.has_value(), c.career) << c.what;
        EXPECT_EQ(round.facts, c.facts) << c.what;
        EXPECT_EQ(round.source, "local") << c.what;
        // Only an object can come back unchanged: the array [1, 2] has become empty facts, so its
        // payload() could not match the input. Canonical text keeps key order out of the
        // comparison.
        if (c.payload.is_object()) {
            EXPECT_EQ(records::canonical_json(round.payload()), records::canonical_json(c.payload)) << c.what;
        }
    }
}

TEST(RoundResult, AModesEvaluatorReadsTheTypedRound) {
    // find() gives a pointer, and install() below replaces what is held for the mode, so the
    // evaluator is copied by value first instead of being kept by pointer.
    const mode_evaluators::Evaluator* installed = mode_evaluators::find("coliseum");
    const std::optional<mode_evaluators::Evaluator> saved =
        installed ? std::optional<mode_evaluators::Evaluator>(*installed) : std::nullopt;
    std::optional<RoundResult> seen;
    mode_evaluators::Evaluator probe;
    // The probe holds a reference to the local `seen`, so it must be out of the registry before
    // the test returns. That is why the old evaluator goes back in, or the registry is cleared,
    // ahead of the checks.
    probe.evaluate = [&seen](const Record& ledger, const RoundResult& round) {
        seen = round;
        return Record{{"ok", true}, {"duplicate", false}, {"ledger", ledger}, {"gain", 0}};
    };
    mode_evaluators::install("coliseum", probe);
    const Record payload{{"count", 8}, {"_career", Record{{"series", "s"}}}, {"_season", Record::object()}};
    const Record report = shared_writer::calculate(Record::object(), "coliseum", "coliseum:p:1", payload, "0123456789abcdef");
    if (saved) mode_evaluators::install("coliseum", *saved);
    else mode_evaluators::clear();

    EXPECT_EQ(report["ok"], true);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->profile, "0123456789abcdef");
    EXPECT_EQ(seen->event_id, "coliseum:p:1");
    // The payload also held `_career` and `_season`, so this equality proves that neither leaks
    // into the facts the evaluator reads.
    EXPECT_EQ(seen->facts, (Record{{"count", 8}}));
    ASSERT_TRUE(seen->career.has_value());
    EXPECT_EQ((*seen->career)["series"], "s");
    EXPECT_EQ(seen->exit, RoundResult::Exit::Played);
}

}  // namespace
}  // namespace velkstra::game
