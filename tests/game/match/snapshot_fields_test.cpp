// The snapshot field tables: one loop writes a record in table order and reads it back to the
// same bits; the reader refuses every value its rule does not allow, nested and listed records
// and columns included.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "game/match/snapshot_fields.hpp"

namespace velkstra::game {
namespace {

namespace fields = snapshot_fields;

struct Inner {
    bool on = false;
    double level = 0.0;
};

const fields::Field<Inner> INNER[] = {
    fields::flag("on", &Inner::on),
    fields::real("level", &Inner::level, 0.0, 1.0),
};

std::optional<MatchPhase> racing_phase(std::string_view name) {
    const auto phase = phase_from_name(name);
    return phase && *phase != MatchPhase::Idle ? phase : std::nullopt;
}

constexpr std::string_view COLOURS[] = {"", "red", "blue"};

struct Sample {
    double speed = 0.0;
    int slot = 0;
    std::uint64_t steps = 0;
    bool ready = false;
    Vector3 velocity;
    Transform3D pose;
    std::string colour;
    MatchPhase phase = MatchPhase::Countdown;
    Record extra = Record::array();
    Inner inner;
};

const fields::Field<Sample> SAMPLE[] = {
    fields::real("speed", &Sample::speed, -50.0, 50.0),
    fields::whole_to_count("slot", &Sample::slot, -1, -1),
    fields::whole("steps", &Sample::steps, 0, 1000),
    fields::flag("ready", &Sample::ready),
    fields::vector("velocity", &Sample::velocity, 100.0),
    fields::pose("pose", &Sample::pose, 1000.0),
    fields::text("colour", &Sample::colour, COLOURS),
    fields::phase("phase", &Sample::phase, {phase_name, racing_phase}),
    fields::any("extra", &Sample::extra),
    fields::nested<&Sample::inner, INNER>("inner"),
};

Sample sample() {
    Sample s;
    s.speed = 0.1;  // not a float: must come back as the same double
    s.slot = 2;
    s.steps = 640;
    s.ready = true;
    s.velocity = Vector3(0.3f, -1.7f, 12.01f);
    s.pose = Transform3D(Basis({0.6f, 0.0f, 0.8f}, {0.0f, 1.0f, 0.0f}, {-0.8f, 0.0f, 0.6f}), Vector3(-3.3f, 0.7f, 900.1f));
    s.colour = "blue";
    s.phase = MatchPhase::Racing;
    s.extra = Record::array({1, "x"});
    s.inner = {true, 0.25};
    return s;
}

TEST(SnapshotFields, ARecordIsWrittenInTableOrderAndReadsBackToTheSameBits) {
    const Sample s = sample();
    const Record r = fields::write(s, SAMPLE);
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"speed", "slot", "steps", "ready", "velocity", "pose", "colour", "phase", "extra",
                                              "inner"}));
    EXPECT_TRUE(r["slot"].is_number_integer());
    EXPECT_TRUE(r["steps"].is_number_unsigned());
    EXPECT_TRUE(r["speed"].is_number_float());
    EXPECT_EQ(r["phase"], "racing");
    EXPECT_EQ(r["inner"], (Record{{"on", true}, {"level", 0.25}}));

    Sample back;
    ASSERT_TRUE(fields::read(r, back, SAMPLE, 4));
    EXPECT_EQ(back.speed, s.speed);
    EXPECT_EQ(back.slot, 2);
    EXPECT_EQ(back.steps, 640u);
    EXPECT_TRUE(back.ready);
    EXPECT_EQ(back.velocity, s.velocity);
    EXPECT_EQ(back.pose.basis.rows[0], s.pose.basis.rows[0]);
    EXPECT_EQ(back.pose.basis.rows[2], s.pose.basis.rows[2]);
    EXPECT_EQ(back.pose.origin, s.pose.origin);
    EXPECT_EQ(back.colour, "blue");
    EXPECT_EQ(back.phase, MatchPhase::Racing);
    EXPECT_EQ(back.extra, s.extra);
    EXPECT_TRUE(back.inner.on);
    EXPECT_EQ(back.inner.level, 0.25);
    EXPECT_EQ(fields::write(back, SAMPLE), r);

    // The same table as a list, in the same order.
    const Record list = fields::write_list(s.inner, INNER);
    EXPECT_EQ(list, Record::array({true, 0.25}));
    Inner inner;
    ASSERT_TRUE(fields::read_list(list, inner, INNER));
    EXPECT_TRUE(inner.on);
    EXPECT_EQ(inner.level, 0.25);
}

TEST(SnapshotFields, EveryValueOutsideItsRuleIsRefused) {
    const Record good = fields::write(sample(), SAMPLE);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(Record&)> change;
    };
    const Case cases[] = {
        {"not an object", [](Record& r) { r = Record::array(); }},
        {"a key missing", [](Record& r) { r.erase("ready"); }},
        {"a real as text", [](Record& r) { r["speed"] = "0.1"; }},
        {"a real past its range", [](Record& r) { r["speed"] = 50.5; }},
        {"a real below its range", [](Record& r) { r["speed"] = -51.0; }},
        {"an endless real", [inf](Record& r) { r["speed"] = inf; }},
        {"a real that is no number", [nan](Record& r) { r["speed"] = nan; }},
        {"a fraction for a whole", [](Record& r) { r["steps"] = 2.5; }},
        {"a whole below its range", [](Record& r) { r["steps"] = -1; }},
        {"a whole past its range", [](Record& r) { r["steps"] = 1001; }},
        {"a slot past the count", [](Record& r) { r["slot"] = 4; }},
        {"a slot below its range", [](Record& r) { r["slot"] = -2; }},
        {"a flag as a number", [](Record& r) { r["ready"] = 1; }},
        {"a vector of two", [](Record& r) { r["velocity"] = Record::array({1, 2}); }},
        {"a vector with text", [](Record& r) { r["velocity"][1] = "fast"; }},
        {"a vector past its limit", [](Record& r) { r["velocity"][2] = -100.5; }},
        {"an endless vector", [inf](Record& r) { r["velocity"][0] = inf; }},
        {"a scaled pose", [](Record& r) { r["pose"][4] = 2.0; }},
        {"a pose far away", [](Record& r) { r["pose"][11] = 1000.5; }},
        {"a pose of eleven", [](Record& r) { r["pose"].erase(11); }},
        {"an unknown name", [](Record& r) { r["colour"] = "green"; }},
        {"a name as a number", [](Record& r) { r["colour"] = 1; }},
        {"a phase the record does not use", [](Record& r) { r["phase"] = "idle"; }},
        {"an unknown phase", [](Record& r) { r["phase"] = "party"; }},
        {"a nested record missing", [](Record& r) { r.erase("inner"); }},
        {"a nested record as a list", [](Record& r) { r["inner"] = Record::array({true, 0.25}); }},
        {"a nested value past its range", [](Record& r) { r["inner"]["level"] = 1.5; }},
        {"a nested key missing", [](Record& r) { r["inner"].erase("on"); }},
    };
    for (const Case& c : cases) {
        Record bad = good;
        c.change(bad);
        Sample out;
        EXPECT_FALSE(fields::read(bad, out, SAMPLE, 4)) << c.what;
    }
    // Any value passes as "any": its own reader checks it.
    Record other = good;
    other["extra"] = nullptr;
    Sample out;
    EXPECT_TRUE(fields::read(other, out, SAMPLE, 4));

    Inner inner;
    EXPECT_FALSE(fields::read_list(Record::array({true}), inner, INNER)) << "a list too short";
    EXPECT_FALSE(fields::read_list(Record::array({true, 0.25, 1}), inner, INNER)) << "a list too long";
    EXPECT_FALSE(fields::read_list(Record::array({0.25, true}), inner, INNER)) << "a list out of order";
    EXPECT_FALSE(fields::read_list(Record{{"on", true}, {"level", 0.25}}, inner, INNER)) << "an object for a list";
}

// Columns: one value per slot, as many as the reader's count of the column's index.
struct Columns {
    std::vector<double> speeds;
    std::vector<bool> lights;
    std::vector<std::int64_t> targets;
    std::vector<Record> extras;
};

enum : int { CARS, BOTS };

const fields::Field<Columns> COLUMNS[] = {
    fields::per(CARS, fields::real("speeds", &Columns::speeds, 0.0, 10.0)),
    fields::per(CARS, fields::flag("lights", &Columns::lights)),
    fields::per(BOTS, fields::whole_to_count("targets", &Columns::targets, 0, -1, CARS)),
    fields::optional(fields::per(BOTS, fields::any("extras", &Columns::extras))),
};

TEST(SnapshotFields, AColumnHoldsOneValuePerSlotAndAnOptionalOneMayBeAbsent) {
    Columns c;
    c.speeds = {0.5, 9.5, 0.0};
    c.lights = {true, false, true};
    c.targets = {2, 0};
    c.extras = {Record::array({0}), Record("x")};
    const Record good = fields::write(c, COLUMNS);
    EXPECT_EQ(good.dump(), R"({"speeds":[0.5,9.5,0.0],"lights":[true,false,true],"targets":[2,0],"extras":[[0],"x"]})");
    const std::int64_t counts[] = {3, 2};
    Columns back;
    ASSERT_TRUE(fields::read(good, back, COLUMNS, fields::Counts(counts)));
    EXPECT_EQ(fields::write(back, COLUMNS), good);

    Record older = good;
    older.erase("extras");
    Columns without;
    ASSERT_TRUE(fields::read(older, without, COLUMNS, fields::Counts(counts)));
    EXPECT_TRUE(without.extras.empty());

    struct Case {
        const char* what;
        std::function<void(Record&)> change;
    };
    const Case cases[] = {
        {"one slot short", [](Record& r) { r["speeds"].erase(0); }},
        {"one slot more", [](Record& r) { r["lights"].push_back(true); }},
        {"a slot out of its range", [](Record& r) { r["speeds"][2] = 10.5; }},
        {"a slot of the wrong type", [](Record& r) { r["lights"][1] = 0; }},
        {"a target past the cars", [](Record& r) { r["targets"][0] = 3; }},
        {"a column as one value", [](Record& r) { r["speeds"] = 0.5; }},
        {"a column missing", [](Record& r) { r.erase("lights"); }},
        {"an optional column of the wrong length", [](Record& r) { r["extras"].push_back(1); }},
    };
    for (const Case& k : cases) {
        Record bad = good;
        k.change(bad);
        Columns out;
        EXPECT_FALSE(fields::read(bad, out, COLUMNS, fields::Counts(counts))) << k.what;
    }
    Columns out;
    EXPECT_FALSE(fields::read(good, out, COLUMNS)) << "no counts to take the lengths from";
}

// Peers whose whole numbers were never checked as whole: any number in range, cut toward zero.
struct Loose {
    int winner = 0;
};

const fields::Field<Loose> LOOSE[] = {fields::truncated("winner", &Loose::winner, -2, -1, 0)};

TEST(SnapshotFields, ATruncatedNumberIsCutTowardZeroWithinItsCountedRange) {
    const std::int64_t counts[] = {3};
    struct Case {
        Record value;
        std::optional<int> read;
    };
    const Case cases[] = {{Record(1.7), 1},    {Record(-1.5), -1},      {Record(-2), -2},       {Record(2), 2},
                          {Record(2.5), {}},   {Record(-2.5), {}},      {Record("1"), {}},      {Record(true), {}},
                          {Record(std::numeric_limits<double>::infinity()), {}}};
    for (const Case& c : cases) {
        Loose out;
        const bool ok = fields::read(Record{{"winner", c.value}}, out, LOOSE, fields::Counts(counts));
        EXPECT_EQ(ok, c.read.has_value()) << c.value.dump();
        if (ok && c.read) {
            EXPECT_EQ(out.winner, *c.read) << c.value.dump();
        }
    }
    EXPECT_EQ(fields::write(Loose{-2}, LOOSE).dump(), R"({"winner":-2})");
}

}  // namespace
}  // namespace velkstra::game
