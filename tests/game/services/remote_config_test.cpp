/*
 * Exercises the remote configuration from validation to its effect on the game. observe takes an
 * envelope from the server, checks it, applies its document and writes it to the cache; after
 * reset the next read restores from that file, which is how the tests imitate a restart. Mode
 * availability is different: it is worked out from the capabilities passed in, never from the
 * applied or cached state. The module state is global, while the cache file and the clock belong
 * to the fixture, so each test starts with no cache and its own time.
 */
#include "game/services/remote_config.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/clock.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        remote_config::reset();
        // Nearly everything below builds on the shipped reference data, so a missing file stops
        // the test here with its name instead of causing many unrelated failures.
        ASSERT_FALSE(remote_config::reference_data().empty()) << "remote_config/reference.json";
    }
    void TearDown() override { remote_config::reset(); }

    // Starts from a copy of the shipped defaults, so changes made here never reach the reference
    // data. Each value differs from the default so that its effect can be seen: the interval is 7
    // where the default is 10. Tracks and vehicles are deliberately whole reals, for the tests
    // that expect integers back.
    static Record document() {
        Record d = remote_config::reference_data()["defaults"];
        d["modes"]["king"] = "maintenance";
        d["tip_interval_seconds"] = 7;
        d["tips"] = Record{{"deck_hold", Record{{"title", Record{{"fr", "Le pont"}, {"en", "The deck"}}},
                                                 {"tracks", Record::array({0.0, "earth"})},
                                                 {"vehicles", Record::array({1.0})}}}};
        d["home_banner"] = Record{{"enabled", true}, {"text", Record{{"fr", "Saison 2 !"}, {"en", "Season 2!"}}}};
        return d;
    }
    // Holds exactly the four keys that validation accepts. Every call builds a new record, which a
    // test may damage freely.
    static Record envelope(const Record& doc = document(), Record revision = 3) {
        return Record{{"schema", 1}, {"enabled", true}, {"revision", revision}, {"document", doc}};
    }
    std::string cache() const {
        std::ifstream in(dir_ / remote_config::CACHE_FILE, std::ios::binary);
        if (!in) return "<none>";
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Time moves only when a test advances it, so the life of the banner can be checked to the
    // millisecond.
    clock::FakeClock clock_;
    test_support::TempDir dir_;
};

TEST_F(RemoteConfigTest, ShippedDefaultsPassTheirOwnValidation) {
    EXPECT_TRUE(remote_config::valid(remote_config::reference_data()["defaults"]));
    EXPECT_TRUE(remote_config::valid(document()));
}

// One damage per row, each refused by the envelope check.
TEST_F(RemoteConfigTest, EnvelopeAndDocumentValidation) {
    using Change = std::function<void(Record&)>;  // applied to a valid envelope
    // Narrows a change to the document inside the envelope; rows without it work on the envelope
    // itself. The inner lambda copies c because the row is used long after this call has returned.
    const auto doc = [](Change c) { return Change([c](Record& e) { c(e["document"]); }); };
    struct Case {
        const char* name;
        Change change;
        bool valid;
    };
    // The rows sit close to the limits: revision 1.0 passes while 0, 1.5 and 1000001 fail, and
    // interval 4 fails where the document's 7 passes. true is not taken as a number, and vehicles
    // 2 and 2.0 count as the same entry twice. An empty track list is allowed, an empty mode list
    // is not. A disabled envelope is accepted whatever its document holds, and even without a
    // revision.
    const std::vector<Case> cases = {
        {"as built", [](Record&) {}, true},
        {"reals without fraction", [](Record& e) { e["schema"] = 1.0; e["revision"] = 1.0; }, true},
        {"disabled skips the document", [](Record& e) { e["enabled"] = false; e["document"] = "anything"; }, true},
        {"disabled without revision", [](Record& e) { e = Record{{"schema", 1}, {"enabled", false}}; }, true},
        {"schema 2", [](Record& e) { e["schema"] = 2; }, false},
        {"extra envelope key", [](Record& e) { e["note"] = 1; }, false},
        {"enabled as a number", [](Record& e) { e["enabled"] = 1; }, false},
        {"revision 0", [](Record& e) { e["revision"] = 0; }, false},
        {"revision too high", [](Record& e) { e["revision"] = 1000001; }, false},
        {"revision fractional", [](Record& e) { e["revision"] = 1.5; }, false},
        {"no document", [](Record& e) { e.erase("document"); }, false},
        {"extra document key", doc([](Record& d) { d["colour"] = "red"; }), false},
        {"other catalogue", doc([](Record& d) { d["catalogue_sha256"] = std::string(64, '0'); }), false},
        {"unknown mode state", doc([](Record& d) { d["modes"]["king"] = "closed"; }), false},
        {"missing mode", doc([](Record& d) { d["modes"].erase("fugitif"); }), false},
        {"interval true", doc([](Record& d) { d["tip_interval_seconds"] = true; }), false},
        {"interval 4", doc([](Record& d) { d["tip_interval_seconds"] = 4; }), false},
        {"admissions as text", doc([](Record& d) { d["weekly_admissions_open"] = "yes"; }), false},
        {"markup in a message", doc([](Record& d) { d["messages"]["maintenance"]["fr"] = "<b>Fermé</b>"; }), false},
        {"line break in a message", doc([](Record& d) { d["messages"]["maintenance"]["en"] = "a\nb"; }), false},
        {"blank message", doc([](Record& d) { d["messages"]["coming_soon"]["fr"] = "   "; }), false},
        {"message of 141", doc([](Record& d) { d["messages"]["maintenance"]["fr"] = std::string(141, 'a'); }), false},
        {"message of 140 in accents", doc([](Record& d) {
             std::string s;
             // In UTF-8 this letter takes two bytes, so the text has 280 bytes but 140 characters.
             // It passes where 141 plain letters fail, so the limit counts characters.
             for (int i = 0; i < 140; ++i) s += "é";
             d["messages"]["maintenance"]["fr"] = s;
         }),
         true},
        {"unknown tip id", doc([](Record& d) { d["tips"]["secret"] = Record::object(); }), false},
        {"empty override", doc([](Record& d) { d["tips"]["boost_double_tap"] = Record::object(); }), true},
        {"override key unknown", doc([](Record& d) { d["tips"]["deck_hold"]["colour"] = 1; }), false},
        {"vehicle true", doc([](Record& d) { d["tips"]["deck_hold"]["vehicles"] = Record::array({true}); }), false},
        {"vehicle twice", doc([](Record& d) { d["tips"]["deck_hold"]["vehicles"] = Record::array({2, 2.0}); }), false},
        {"track 99", doc([](Record& d) { d["tips"]["deck_hold"]["tracks"] = Record::array({99}); }), false},
        {"empty track list", doc([](Record& d) { d["tips"]["deck_hold"]["tracks"] = Record::array(); }), true},
        {"empty mode list", doc([](Record& d) { d["tips"]["deck_hold"]["modes"] = Record::array(); }), false},
        {"banner off with empty texts",
         doc([](Record& d) { d["home_banner"] = Record{{"enabled", false}, {"text", Record{{"fr", ""}, {"en", ""}}}}; }),
         true},
        {"banner on with an empty text", doc([](Record& d) { d["home_banner"]["text"]["en"] = ""; }), false},
    };
    for (const Case& c : cases) {
        // A fresh envelope for each row keeps one damage from hiding the next.
        Record e = envelope();
        c.change(e);
        EXPECT_EQ(remote_config::valid_envelope(e), c.valid) << c.name;
    }
}

TEST_F(RemoteConfigTest, ObserveAppliesCachesAndRestartsWithoutTheBanner) {
    EXPECT_EQ(remote_config::banner_text(), "");
    // observe returns true when it accepted the reply, and by then both the state in memory and
    // the cache file are up to date.
    ASSERT_TRUE(remote_config::observe(envelope()));
    EXPECT_EQ(remote_config::revision(), 3);
    EXPECT_EQ(remote_config::interval_seconds(), 7.0);
    EXPECT_EQ(remote_config::banner_text(), "Saison 2 !");
    EXPECT_EQ(remote_config::banner_text(true), "Season 2!");
    EXPECT_EQ(cache(), records::to_json(envelope()));  // compact, one line

    // An invalid envelope changes nothing, neither in memory nor on disk.
    Record bad = envelope();
    bad["schema"] = 2;
    EXPECT_FALSE(remote_config::observe(bad));
    EXPECT_EQ(remote_config::revision(), 3);
    EXPECT_EQ(cache(), records::to_json(envelope()));

    // The banner lasts 90000 ms from observe: still there at 89999, gone one millisecond later.
    clock_.advance_msec(89999);
    EXPECT_EQ(remote_config::banner_text(), "Saison 2 !");
    clock_.advance_msec(1);
    EXPECT_EQ(remote_config::banner_text(), "");

    // A restart reads the cache once: the overrides come back, the banner does not.
    remote_config::reset();
    EXPECT_EQ(remote_config::revision(), 3);
    EXPECT_EQ(remote_config::interval_seconds(), 7.0);
    EXPECT_EQ(remote_config::banner_text(), "");

    // A reply without a configuration clears everything, also for the next start.
    EXPECT_TRUE(remote_config::observe(Record()));
    EXPECT_EQ(remote_config::revision(), 0);
    EXPECT_EQ(remote_config::interval_seconds(), 10.0);
    remote_config::reset();
    EXPECT_EQ(remote_config::revision(), 0);
    // The file is overwritten with a disabled envelope, itself a valid one, so the next start
    // finds no old overrides to restore.
    EXPECT_EQ(cache(), R"({"schema":1,"enabled":false})");
}

TEST_F(RemoteConfigTest, DamagedCachesLeaveTheDefaults) {
    // Two texts that are no JSON, one of them 70000 spaces, and one that parses but has the wrong
    // schema. All must end at revision 0 and the default interval of 10.
    for (const std::string text : {std::string("not json"), std::string(70000, ' '),
                                   records::to_json(Record{{"schema", 2}, {"enabled", false}})}) {
        std::ofstream(dir_ / remote_config::CACHE_FILE, std::ios::binary | std::ios::trunc) << text;
        // Needed after writing the file: the cache is read once per start, so without a reset the
        // new text would not be looked at.
        remote_config::reset();
        EXPECT_EQ(remote_config::revision(), 0) << text.substr(0, 20);
        EXPECT_EQ(remote_config::interval_seconds(), 10.0);
    }
    // A cache with whole reals restores as integers.
    Record reals = envelope();
    reals["revision"] = 1.0;
    std::ofstream(dir_ / remote_config::CACHE_FILE, std::ios::binary | std::ios::trunc) << records::to_json(reals);
    remote_config::reset();
    EXPECT_EQ(remote_config::revision(), 1);
}

// King is closed by its own mode state, so its notice is the same with public matches on or off.
// coliseum has no closure and gives an empty notice.
TEST_F(RemoteConfigTest, AvailabilityComesFromLiveCapabilitiesOnly) {
    ASSERT_TRUE(remote_config::observe(envelope()));
    // The cache and the applied state hold a closure for King; an empty reply knows nothing of it.
    EXPECT_EQ(remote_config::notice(Record::object(), "king"), "");

    Record caps{{"remote_config", envelope()}, {"public_match_enabled", false}};
    // The document leaves the messages alone, so the expected notices are the shipped ones in both
    // languages.
    const std::string fr = remote_config::reference_data()["defaults"]["messages"]["maintenance"]["fr"];
    const std::string en = remote_config::reference_data()["defaults"]["messages"]["maintenance"]["en"];
    EXPECT_EQ(remote_config::availability(caps, "king"), (Record{{"state", "maintenance"}, {"notice", fr}}));
    EXPECT_EQ(remote_config::notice(caps, "king", true), en);
    caps["public_match_enabled"] = true;
    EXPECT_EQ(remote_config::notice(caps, "king"), fr);
    EXPECT_EQ(remote_config::notice(caps, "coliseum"), "");

    // Fugitif: "inherit" with public matches on is announced as coming soon; an explicit state wins.
    EXPECT_EQ(remote_config::availability(caps, "fugitif"),
              (Record{{"state", "coming_soon"}, {"notice", "Bientôt disponible"}}));
    EXPECT_EQ(remote_config::notice(caps, "fugitif", true), "Coming soon");
    caps["public_match_enabled"] = false;
    // With public matches off, "inherit" has nothing to announce.
    EXPECT_EQ(remote_config::notice(caps, "fugitif"), "");
    Record closed = envelope();
    closed["document"]["modes"]["fugitif"] = "maintenance";
    caps = Record{{"remote_config", closed}, {"public_match_enabled", true}};
    EXPECT_EQ(remote_config::availability(caps, "fugitif")["state"], "maintenance");
    // An invalid live envelope answers as if there were none.
    closed["schema"] = 2;
    // caps holds its own copy of the envelope, so the damaged one has to be assigned again. Public
    // matches are still on, which brings back the coming-soon answer.
    caps["remote_config"] = closed;
    EXPECT_EQ(remote_config::availability(caps, "fugitif")["state"], "coming_soon");
}

TEST_F(RemoteConfigTest, TipsMergeOverridesWholeValues) {
    // Only deck_hold has an override in the document. slipstream has none and shows what happens
    // to a tip that is merely passed through.
    const Record base{{"tips", Record::array({
                                   Record{{"id", "deck_hold"},
                                          {"title", Record{{"fr", "A"}, {"en", "A"}}},
                                          {"tracks", Record::array()},
                                          {"vehicles", Record::array()},
                                          {"enabled", true}},
                                   Record{{"id", "slipstream"}, {"tracks", Record::array({2.0})}, {"vehicles", Record::array({3.0})}},
                               })}};
    EXPECT_EQ(remote_config::tips(base), base);  // nothing applied
    ASSERT_TRUE(remote_config::observe(envelope()));
    const Record merged = remote_config::tips(base);
    // Tips are matched by id, and each overridden key replaces the whole old value: both languages
    // of the title change together.
    EXPECT_EQ(merged["tips"][0]["title"], (Record{{"fr", "Le pont"}, {"en", "The deck"}}));
    EXPECT_EQ(merged["tips"][0]["tracks"], Record::array({0, "earth"}));
    // The number type is checked apart from the value, since a numeric comparison alone need not
    // tell 0 from 0.0.
    EXPECT_TRUE(merged["tips"][0]["tracks"][0].is_number_integer());
    EXPECT_TRUE(merged["tips"][0]["vehicles"][0].is_number_integer());
    EXPECT_EQ(merged["tips"][0]["enabled"], true);  // kept: not overridden
    // slipstream's 2.0 becomes an integer too, so the conversion covers the whole catalogue and
    // not just the overridden values.
    EXPECT_TRUE(merged["tips"][1]["tracks"][0].is_number_integer());
    EXPECT_EQ(base["tips"][0]["title"]["fr"], "A");  // the caller's catalogue is untouched
}

}  // namespace
}  // namespace velkstra::game
