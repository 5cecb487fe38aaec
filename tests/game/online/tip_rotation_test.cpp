// The waiting room's tips: the shipped catalogue (both languages, known modes, tracks and
// vehicles, every context served), the choice by mode, track and vehicle, and the rotation's
// order (no tip twice in a row across passes, one or no tip, bad frame times).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "engine/core/files.hpp"
#include "game/online/tip_rotation.hpp"
#include "game/services/remote_config.hpp"

namespace velkstra::game {
namespace {

// An empty track or vehicle list means no restriction; an empty mode list is never used here. The
// "T " and "E " prefixes let a test tell which language a title came from.
Record tip(const std::string& id, Record modes, Record tracks = Record::array(), Record vehicles = Record::array()) {
    return Record{{"id", id},
                  {"modes", std::move(modes)},
                  {"tracks", std::move(tracks)},
                  {"vehicles", std::move(vehicles)},
                  {"title", {{"fr", "T " + id}, {"en", "E " + id}}},
                  {"text", {{"fr", "texte"}, {"en", "text"}}}};
}

class TipRotationTest : public ::testing::Test {
protected:
    void SetUp() override { remote_config::reset(); }
    // The catalogue is set through a static call and outlives each rotation, so an empty one is
    // put back to keep one test's tips out of the next.
    void TearDown() override {
        TipRotation::set_catalogue(Record::object());
        remote_config::reset();
    }
    // The tips go through JSON text and parse(), so they meet the same validation as the shipped
    // file, and a malformed one would be dropped.
    void use(std::initializer_list<Record> tips) {
        Record list = Record::array();
        for (const Record& t : tips) list.push_back(t);
        TipRotation::set_catalogue(TipRotation::parse(records::to_json(Record{{"tips", list}})));
    }
};

TEST_F(TipRotationTest, TheShippedCatalogueServesEveryContextInBothLanguages) {
    const auto read = files::read_file(files::asset_path(TipRotation::RESOURCE));
    ASSERT_TRUE(read.ok()) << TipRotation::RESOURCE;
    const Record catalogue = TipRotation::parse(read.bytes);
    const Record raw = *records::parse_json(read.bytes);
    // parse() drops malformed entries, so equal sizes prove that none was lost.
    ASSERT_EQ(catalogue["tips"].size(), raw["tips"].size()) << "every entry is a valid tip";
    std::set<std::string> ids;
    const std::set<std::string> modes{"king", "coliseum", "fugitif"};
    for (const Record& t : catalogue["tips"]) {
        const std::string id = t["id"].get<std::string>();
        SCOPED_TRACE(id);
        EXPECT_TRUE(ids.insert(id).second) << "ids are unique";
        for (const char* key : {"title", "text"})
            for (const char* lang : {"fr", "en"}) EXPECT_FALSE(records::get_text(t[key], lang).empty()) << key << lang;
        // Equal titles would mean that one language was copied into the other.
        EXPECT_NE(t["title"]["fr"], t["title"]["en"]);
        for (const Record& m : t["modes"]) EXPECT_TRUE(modes.count(m.get<std::string>()));
        for (const Record& track : t["tracks"]) {
            if (track.is_string()) {
                // The whole mode list is compared, so a tip shared with another mode cannot name
                // an arena. Numeric tracks are indices from 0 to 5.
                EXPECT_EQ(t["modes"], Record::array({"coliseum"})) << "arena ids belong to Coliseum tips";
                EXPECT_TRUE(std::set<std::string>({"earth", "glacier", "dune", "promontoire"}).count(track.get<std::string>()));
            } else {
                EXPECT_TRUE(track.get<int>() >= 0 && track.get<int>() <= 5);
            }
        }
        for (const Record& v : t["vehicles"]) EXPECT_TRUE(v.get<int>() >= 0 && v.get<int>() <= 13);
    }
    // The remote configuration may override the tips its reference names: they are all here.
    for (const Record& id : records::get_list(remote_config::reference_data(), "tip_ids"))
        EXPECT_TRUE(ids.count(id.get<std::string>())) << id;
    // Every search context finds more than one tip, and the tips that name a track or a
    // vehicle show up where they should.
    TipRotation::set_catalogue(catalogue);
    std::set<std::string> seen;
    const std::map<std::string, Record> tracks{{"king", {0, 1, 2, 3, 4, 5}}, {"fugitif", {0, 1, 2, 3, 4, 5}},
                                               {"coliseum", {"earth", "glacier", "dune", "promontoire"}}};
    // That makes 16 mode and track pairs times 15 vehicle values, 240 contexts. Vehicle -1 stands
    // for no vehicle and matches no tip that names one.
    for (const auto& [mode, list] : tracks)
        for (const Record& track : list)
            for (int vehicle = -1; vehicle <= 13; ++vehicle) {
                TipRotation rotation;
                rotation.configure(mode, track, vehicle);
                // With a single eligible tip the rotation could only keep showing the same one.
                EXPECT_GE(rotation.eligible.size(), 2u) << mode << " " << track << " " << vehicle;
                for (const Record& t : rotation.eligible) seen.insert(t["id"].get<std::string>());
            }
    // A tip whose mode, track and vehicle conditions can never hold together would be in ids but
    // missing from seen.
    EXPECT_EQ(seen, ids) << "every tip is reachable";
}

TEST_F(TipRotationTest, ContextsKeepOnlyTheTipsOfTheirModeTrackAndVehicle) {
    // "moon" stores its track as the real 3.0 to check matching from the catalogue side too. "off"
    // is an ordinary enabled tip despite its id, so the king cases expect it.
    use({tip("all", {"king", "coliseum", "fugitif"}), tip("dune", {"coliseum"}, {"dune"}), tip("earth", {"coliseum"}, {"earth"}),
         tip("docks", {"king", "fugitif"}, {0}), tip("moon", {"king", "fugitif"}, {3.0}), tip("puce", {"king"}, Record::array(), {0}),
         tip("off", {"king"}) });
    struct Case {
        const char* mode;
        Record track;
        int vehicle;
        std::set<std::string> ids;
    };
    // Track and vehicle filter independently. For king on track 0 with vehicle -1, "docks" passes
    // by its track and "puce" falls because it needs vehicle 0. With the text "0" as track the
    // reverse happens: "docks" falls and "puce" stays.
    const Case cases[] = {
        {"coliseum", "dune", 4, {"all", "dune"}},
        {"coliseum", "glacier", 4, {"all"}},
        {"fugitif", 3, 1, {"all", "moon"}},
        {"fugitif", 3.0, 1, {"all", "moon"}},  // a whole real is the same index
        {"king", 0, 0, {"all", "docks", "puce", "off"}},
        {"king", 0, -1, {"all", "docks", "off"}},
        {"king", "0", 0, {"all", "puce", "off"}},  // a text never matches an index
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.track.dump());
        TipRotation rotation;
        EXPECT_TRUE(rotation.configure(c.mode, c.track, c.vehicle));
        std::set<std::string> got;
        for (const Record& t : rotation.eligible) got.insert(t["id"].get<std::string>());
        EXPECT_EQ(got, c.ids);
        // The test fixes no order, so the first tip shown only has to be one of the eligible ones.
        EXPECT_TRUE(got.count(records::get_text(rotation.current, "id")));
        EXPECT_FALSE(rotation.configure(c.mode, c.track, c.vehicle)) << "the same context changes nothing";
    }
    // A disabled tip is never eligible; a malformed entry never enters the catalogue.
    Record off = tip("gone", {"king"});
    off["enabled"] = false;
    Record broken = tip("broken", {"king"});
    // A missing list makes the entry malformed, unlike an empty list, which is valid and restricts
    // nothing.
    broken.erase("vehicles");
    TipRotation::set_catalogue(TipRotation::parse(records::to_json(Record{{"tips", {off, broken, "x", tip("kept", {"king"})}}})));
    TipRotation rotation;
    rotation.configure("king", 0, 0);
    ASSERT_EQ(rotation.eligible.size(), 1u);
    EXPECT_EQ(rotation.eligible[0]["id"], "kept");
}

TEST_F(TipRotationTest, PassesNeverRepeatTheTipJustShown) {
    use({tip("a", {"king"}), tip("b", {"king"})});
    TipRotation two;
    two.configure("king", 0, 0);
    // configure() already shows a first tip, so the comparison starts from it and not from the
    // first next_tip().
    std::string last = records::get_text(two.current, "id");
    for (int i = 0; i < 40; ++i) {
        const std::string shown = records::get_text(two.next_tip(), "id");
        EXPECT_NE(shown, last) << "two tips always alternate (step " << i << ")";
        last = shown;
    }
    use({tip("a", {"king"}), tip("b", {"king"}), tip("c", {"king"}), tip("d", {"king"})});
    TipRotation four;
    four.configure("king", 0, 0);
    last = records::get_text(four.current, "id");
    // The tip shown by configure() counts as the first of its pass. Steps 1 to 3 complete that
    // pass and step 4 opens the next, hence the clear at multiples of 4. The 200 tips shown make
    // 50 full passes.
    std::set<std::string> pass{last};
    for (int i = 1; i < 200; ++i) {
        const std::string shown = records::get_text(four.next_tip(), "id");
        // Within a pass the set already rules out repeats; this check matters at the seam, where a
        // new pass could open with the tip that closed the last one.
        EXPECT_NE(shown, last);
        if (i % 4 == 0) pass.clear();
        EXPECT_TRUE(pass.insert(shown).second) << "a pass shows each tip once";
        last = shown;
    }
}

TEST_F(TipRotationTest, TheIntervalAdvancesOnlyOnRealFrameTimes) {
    use({tip("a", {"king"}), tip("b", {"king"})});
    TipRotation rotation;
    rotation.configure("king", 0, 0);
    EXPECT_DOUBLE_EQ(rotation.interval_seconds, 10.0);
    const std::string first = records::get_text(rotation.current, "id");
    // A rejected time must also leave elapsed untouched: one NaN or infinity added to it would
    // spoil all later sums.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) EXPECT_FALSE(rotation.advance(bad));
    EXPECT_DOUBLE_EQ(rotation.elapsed, 0.0);
    // 9.5 stays under the 10 second interval and the next 0.5 reaches it exactly, so reaching the
    // interval is enough to advance. Both values are exact in binary, which keeps the sum free of
    // rounding.
    EXPECT_FALSE(rotation.advance(9.5));
    EXPECT_TRUE(rotation.advance(0.5));
    EXPECT_NE(records::get_text(rotation.current, "id"), first);
    EXPECT_DOUBLE_EQ(rotation.elapsed, 0.0);

    use({tip("only", {"king"})});
    TipRotation one;
    one.configure("king", 0, 0);
    // Without an argument the title is the French one; true asks for English.
    EXPECT_EQ(one.title(), "T only");
    EXPECT_EQ(one.title(true), "E only");
    one.advance(30);
    EXPECT_EQ(records::get_text(one.current, "id"), "only") << "one tip stays";

    use({});
    TipRotation none;
    none.configure("king", 0, 0);
    EXPECT_TRUE(none.current.empty());
    EXPECT_EQ(none.title(), "");
    // 30 seconds is well past the interval, yet with no tip to show nothing changes and advance()
    // says so.
    EXPECT_FALSE(none.advance(30));
}

}  // namespace
}  // namespace velkstra::game
