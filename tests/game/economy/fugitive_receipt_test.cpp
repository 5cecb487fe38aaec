// Fugitif XP receipts: canonical text in both number modes, sealing, and changes detected.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/hash.hpp"
#include "game/economy/fugitive_receipt.hpp"

namespace velkstra::game {
namespace {

constexpr const char* PILOT = "0123456789abcdef";

// A finished solo escape that build accepts. It carries more than a receipt keeps, such as bots,
// tick, metric, events and _career, which lets a test check that these are left out of the sealed
// copy.
Record envelope() {
    Record row{{"slot", 0},
               {"alive", true},
               {"survival_seconds", 120.0},
               {"distance_m", 812.25},
               {"distance_version", "useful-distance-1"},
               {"reason", "time_limit"},
               {"defense", {{"version", "defense-observation-v2-pedals"}, {"accepted", 3}, {"effective", 1}, {"events", Record::array()}}}};
    Record result{{"id", "m1"},          {"ruleset", "qz-fugitif-v10-forest-roster"}, {"mode", "fugitive"}, {"variant", "solo"},
                  {"status", "finished"}, {"winner_slot", -1}, {"draw", false}, {"reason", "time_limit"}, {"track", "docks_duel"},
                  {"bots", 4},           {"difficulty", 1}, {"telemetry_version", "defense-observation-v2-pedals"},
                  {"metric", "distance_m"}, {"players", Record::array({row})}, {"tick", 7200}};
    return Record{{"ok", true}, {"profile_id", PILOT}, {"event_id", std::string("fugitive:m1:") + PILOT}, {"slot", 0},
                  {"result", result}, {"_season", Record::object()}, {"_career", {{"complete", true}}}};
}

TEST(FugitiveReceiptTest, CanonicalText) {
    struct Row {
        Record value;
        const char* text;
    };
    // Integer 3 and real 3.0 must give the same text, or a reader that turns integers into reals
    // would compute another digest. Negative zero loses its sign, 0.1 shows its 17 significant
    // digits, and object keys come out sorted whatever order they were written in.
    const Row rows[] = {
        {Record(3), "3"},
        {Record(3.0), "3"},
        {Record(2.5), "2.5"},
        {Record(0.1), "0.10000000000000001"},
        {Record(-0.0), "0"},
        {Record(120.0005), "120.0005"},
        {Record{{"b", 1}, {"a", Record::array({true, nullptr, "é\"q"})}}, R"({"a":[true,null,"é\"q"],"b":1})"},
    };
    for (const Row& r : rows) EXPECT_EQ(fugitive_receipt::canonical(r.value), r.text) << r.value.dump();
    EXPECT_TRUE(fugitive_receipt::json_numbers(Record{{"n", 4}})["n"].is_number_float());
}

TEST(FugitiveReceiptTest, SealedReceiptSurvivesAnyJsonReader) {
    const Record built = fugitive_receipt::build(envelope());
    ASSERT_EQ(built["ok"], true) << built.dump();
    const Record& receipt = built["receipt"];
    // The five fields are schema, authority, policy, envelope and digest; validate refuses a
    // sixth.
    EXPECT_EQ(receipt.size(), 5u);
    Record body = receipt;
    // The digest cannot cover itself, so it is taken out before the rest is put in canonical form
    // and hashed.
    body.erase("digest");
    EXPECT_EQ(receipt["digest"], hash::sha256_hex(fugitive_receipt::canonical(body)));
    // Only what the XP rules need is sealed.
    const Record& sealed = receipt["envelope"]["result"];
    EXPECT_FALSE(sealed.contains("bots") || sealed.contains("tick") || sealed.contains("metric"));
    EXPECT_FALSE(sealed["players"][0].contains("reason") || sealed["players"][0]["defense"].contains("events"));
    EXPECT_FALSE(receipt["envelope"].contains("_career"));
    // The envelope passed in has no enabled field; build adds it as false.
    EXPECT_EQ(receipt["envelope"]["enabled"], false);
    EXPECT_EQ(fugitive_receipt::validate(receipt), "");
    // Written as JSON and read back with every number a real: same text, same digest.
    const Record reals = *records::parse_json(fugitive_receipt::json_numbers(receipt).dump());
    EXPECT_TRUE(reals["schema"].is_number_float());
    EXPECT_EQ(fugitive_receipt::canonical(reals), fugitive_receipt::canonical(receipt));
    EXPECT_EQ(fugitive_receipt::validate(reals), "");
}

TEST(FugitiveReceiptTest, ChangedOrForgedReceipts) {
    const Record receipt = fugitive_receipt::build(envelope())["receipt"];
    using Edit = std::function<void(Record&)>;
    struct Case {
        const char* label;
        Edit edit;
        const char* reason;
    };
    // The reason reported depends on the order of checks. A changed authority or an extra field
    // also breaks the digest, yet gets its own reason first. Accepted 9 with effective 1 is
    // plausible data, so the digest has to betray it, whereas effective 4 above accepted 3 is
    // caught as invalid telemetry.
    const Case cases[] = {
        {"more effective defences", [](Record& r) { r["envelope"]["result"]["players"][0]["defense"]["accepted"] = 9; }, "receipt_changed"},
        {"longer distance", [](Record& r) { r["envelope"]["result"]["players"][0]["distance_m"] = 900; }, "receipt_changed"},
        {"another digest", [](Record& r) { r["digest"] = std::string(64, '0'); }, "receipt_changed"},
        {"a sixth field", [](Record& r) { r["extra"] = 1; }, "receipt_schema"},
        {"schema 3", [](Record& r) { r["schema"] = 3; }, "receipt_schema"},
        {"other authority", [](Record& r) { r["authority"] = "server"; }, "unsupported_authority"},
        {"other policy", [](Record& r) { r["policy"] = "fugitive-xp-v1"; }, "unsupported_policy"},
        {"effective above accepted", [](Record& r) { r["envelope"]["result"]["players"][0]["defense"]["effective"] = 4; },
         "invalid_telemetry"},
        {"envelope a list", [](Record& r) { r["envelope"] = Record::array(); }, "invalid_envelope"},
    };
    for (const Case& c : cases) {
        // Edits go to a copy, so one case cannot spoil the next.
        Record r = receipt;
        c.edit(r);
        EXPECT_EQ(fugitive_receipt::validate(r), c.reason) << c.label;
    }

    struct Refusal {
        const char* label;
        Edit edit;
        const char* reason;
    };
    // These edits come before sealing, so there is no digest to fail: build itself has to check
    // presence, types and the XP rules.
    const Refusal refusals[] = {
        {"no profile", [](Record& e) { e.erase("profile_id"); }, "invalid_envelope"},
        {"track a number", [](Record& e) { e["result"]["track"] = 0; }, "invalid_result_type"},
        {"defence version a number", [](Record& e) { e["result"]["players"][0]["defense"]["version"] = 2; }, "invalid_telemetry_type"},
        {"a result the XP rules refuse", [](Record& e) { e["result"]["ruleset"] = "qz-fugitif-v9"; }, "unsupported_rules"},
    };
    for (const Refusal& c : refusals) {
        Record e = envelope();
        c.edit(e);
        // Comparing the whole record also proves that a refusal carries no receipt.
        EXPECT_EQ(fugitive_receipt::build(e), (Record{{"ok", false}, {"reason", c.reason}})) << c.label;
    }
}

}  // namespace
}  // namespace velkstra::game
