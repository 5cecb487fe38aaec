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

// Small enough to serve twice: nested inside Sample under a key, and alone in the list form.
struct Inner {
    bool on = false;
    double level = 0.0;
};

// Each entry ties a key to a member and to the rule its value must meet. The order of the entries
// is part of the format, because the list form has no keys and tells values apart by place alone.
const fields::Field<Inner> INNER[] = {
    fields::flag("on", &Inner::on),
    fields::real("level", &Inner::level, 0.0, 1.0),
};

// Narrows the known phases to those this record may hold. An unknown name gives an empty result
// from phase_from_name, and idle, though known, is turned into one too, so the reader refuses both
// alike.
std::optional<MatchPhase> racing_phase(std::string_view name) {
    const auto phase = phase_from_name(name);
    return phase && *phase != MatchPhase::Idle ? phase : std::nullopt;
}

// The order counts: in the packed form further down a colour travels as its index here, so "blue"
// is 2 and an index of 3 is refused.
constexpr std::string_view COLOURS[] = {"", "red", "blue"};

// One member for each kind of field that the table below uses, so a single record takes every one
// of those rules through writing and reading.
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

// The slot's upper end is not fixed: it is the count given to the reader plus the -1 here. With a
// count of 4, as the tests pass, slots -1 to 3 are read and 4 is refused.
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
    // The pose must be a pure rotation, as the reader refuses a scaled one. These rows are
    // perpendicular and of unit length, since 0.36 + 0.64 = 1.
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
    // Walks the record itself, so the keys come out in the order in which they were written.
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"speed", "slot", "steps", "ready", "velocity", "pose", "colour", "phase", "extra",
                                              "inner"}));
    // The kind of number is checked as well as its value: the unsigned member must be stored as
    // unsigned, and the real as a float even where a reader would take either.
    EXPECT_TRUE(r["slot"].is_number_integer());
    EXPECT_TRUE(r["steps"].is_number_unsigned());
    EXPECT_TRUE(r["speed"].is_number_float());
    EXPECT_EQ(r["phase"], "racing");
    EXPECT_EQ(r["inner"], (Record{{"on", true}, {"level", 0.25}}));

    Sample back;
    // The 4 is the count that bounds the slot field.
    ASSERT_TRUE(fields::read(r, back, SAMPLE, 4));
    // Compared with plain equality and no tolerance, because reading must return the very double
    // that was written.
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
    // Writing the copy again covers what the single checks pass over, such as the middle row of
    // the pose.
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
        // A std::function rather than a plain function pointer, because the cases for infinity and
        // NaN capture their value.
        std::function<void(Record&)> change;
    };
    // Most numbers lie just past a limit of the table: 50.5 for a speed held to 50, 1001 for steps
    // up to 1000, -100.5 for a velocity component held to 100. A pose is twelve numbers: index 4
    // is the middle of the rotation, so 2.0 there stretches an axis, and index 11 is the last of
    // the position.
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
        // A new target for each case, so no value from an earlier read can be left in it.
        Sample out;
        EXPECT_FALSE(fields::read(bad, out, SAMPLE, 4)) << c.what;
    }
    // Any value passes as "any": its own reader checks it.
    Record other = good;
    // Null is still a value under a present key, so the rule is met.
    other["extra"] = nullptr;
    Sample out;
    EXPECT_TRUE(fields::read(other, out, SAMPLE, 4));

    Inner inner;
    EXPECT_FALSE(fields::read_list(Record::array({true}), inner, INNER)) << "a list too short";
    EXPECT_FALSE(fields::read_list(Record::array({true, 0.25, 1}), inner, INNER)) << "a list too long";
    // The length is right here, but the number now stands where the flag belongs; the reader goes
    // by place and does not look for a value that fits.
    EXPECT_FALSE(fields::read_list(Record::array({0.25, true}), inner, INNER)) << "a list out of order";
    EXPECT_FALSE(fields::read_list(Record{{"on", true}, {"level", 0.25}}, inner, INNER)) << "an object for a list";
}

// Columns: one value per slot, as many as the reader's count of the column's index.
struct Columns {
    // The four vectors need not be equally long: speeds and lights have one value for each car,
    // targets and extras one for each bot.
    std::vector<double> speeds;
    // This vector type packs its elements into bits and hands out no plain bool reference, so the
    // flag column is a case of its own for code that loops over columns.
    std::vector<bool> lights;
    std::vector<std::int64_t> targets;
    std::vector<Record> extras;
};

// Used as indexes into the counts given to the reader, so their order must match that array: entry
// 0 is the number of cars, entry 1 the number of bots.
enum : int { CARS, BOTS };

// The targets column uses two counts at once. Its length comes from BOTS and its values are
// bounded by CARS, so with 3 cars and 2 bots it holds two numbers from 0 to 2.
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
    // Three cars and two bots, matching the lengths of the vectors above.
    const std::int64_t counts[] = {3, 2};
    Columns back;
    ASSERT_TRUE(fields::read(good, back, COLUMNS, fields::Counts(counts)));
    EXPECT_EQ(fields::write(back, COLUMNS), good);

    Record older = good;
    // Optional excuses only a missing key. A column that is present must still have the right
    // length, as the last case below shows.
    older.erase("extras");
    Columns without;
    ASSERT_TRUE(fields::read(older, without, COLUMNS, fields::Counts(counts)));
    EXPECT_TRUE(without.extras.empty());

    struct Case {
        const char* what;
        std::function<void(Record&)> change;
    };
    // A column is refused as a whole for one bad slot. The target 3 would name a fourth car, and
    // the last target allowed with three cars is 2.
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
    // The record is the valid one, so the refusal comes from the lengths alone: without counts a
    // column cannot be checked and is not accepted unchecked.
    EXPECT_FALSE(fields::read(good, out, COLUMNS)) << "no counts to take the lengths from";
}

// Peers whose whole numbers were never checked as whole: any number in range, cut toward zero.
struct Loose {
    int winner = 0;
};

// The range runs from -2 to the first count less 1. With the count of 3 used below, that is -2 to
// 2.
const fields::Field<Loose> LOOSE[] = {fields::truncated("winner", &Loose::winner, -2, -1, 0)};

TEST(SnapshotFields, ATruncatedNumberIsCutTowardZeroWithinItsCountedRange) {
    const std::int64_t counts[] = {3};
    struct Case {
        Record value;
        // Empty means that the value must be refused.
        std::optional<int> read;
    };
    // The range is checked before the cut: 2.5 would become 2, which is allowed, yet it is refused
    // because 2.5 itself lies past 2. In range, 1.7 becomes 1 and -1.5 becomes -1, not -2.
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

// The packed form: each field that travels packed at its place of its part, its numbers times its
// scale as whole numbers; a field without a part stays out of it.
struct Moving {
    double speed = 0.0;
    std::uint64_t steps = 0;
    bool ready = false;
    Vector3 velocity;
    Transform3D pose;
    std::string colour;
    std::string note;
    double heat = 0.0;
};

// The two parts of the packed list, laid out one after the other.
enum : int { FIRST, SECOND };

// The arguments before each field are its part, its place in that part and its scale. The places,
// not the table's order, decide where a field travels: speed is listed first but has place 1, so
// steps at place 0 leads the packed list. The keyed form still follows the table.
const fields::Field<Moving> MOVING[] = {
    fields::packed(FIRST, 1, 100.0, fields::real("speed", &Moving::speed, -50.0, 50.0)),
    fields::packed(FIRST, 0, 1.0, fields::whole("steps", &Moving::steps, 0, 1000)),
    fields::packed(SECOND, 0, 1.0, fields::flag("ready", &Moving::ready)),
    fields::packed(FIRST, 2, 10.0, fields::vector("velocity", &Moving::velocity, 100.0)),
    fields::packed(FIRST, 3, 100.0, fields::pose("pose", &Moving::pose, 1000.0)),
    fields::packed(SECOND, 1, 1.0, fields::text("colour", &Moving::colour, COLOURS)),
    fields::line("note", &Moving::note, 16),
    fields::packed(SECOND, 2, 1000.0, fields::real("heat", &Moving::heat, 0.0, 1.0)),
};

Moving moving() {
    Moving m;
    // Several of these values fall exactly on half a step, so the packed text pins down the
    // rounding: -12.375 in hundredths is -1237.5 and becomes -1238, 0.25 in tenths is 2.5 and
    // becomes 3, and 0.0625 in thousandths is 62.5 and becomes 63.
    m.speed = -12.375;
    m.steps = 640;
    m.ready = true;
    m.velocity = Vector3(0.25f, -1.75f, 12.0f);
    // A quarter turn about y: its quaternion is (0, ±0.7071, 0, 0.7071).
    m.pose = Transform3D(Basis({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}), Vector3(-3.5f, 0.75f, 900.125f));
    m.colour = "blue";
    m.note = "left out";
    m.heat = 0.0625;
    return m;
}

// One packer takes both parts in turn, so the second is added behind the first. A field that
// cannot be packed clears ok, and the result is then a null record instead of a partial list; the
// refusal test relies on that.
Record packed_list(const Record& record) {
    fields::Packer p;
    fields::pack(p, record, fields::layout<Moving>(MOVING, FIRST));
    fields::pack(p, record, fields::layout<Moving>(MOVING, SECOND));
    return p.ok ? p.out : Record();
}

TEST(SnapshotFields, APackedRecordTakesEachFieldAtItsPlaceAndReadsBackWithinItsStep) {
    const Record record = fields::write(moving(), MOVING);
    const Record list = packed_list(record);
    // steps, speed (hundredths, half away from zero), velocity (tenths), pose (cm, then the
    // rotation in thousandths, w >= 0); ready, colour (its index), heat (thousandths).
    EXPECT_EQ(list.dump(), "[640,-1238,3,-18,120,-350,75,90013,0,707,0,707,1,2,63]");
    // One number each for steps and speed, three for the velocity and seven for the pose (three of
    // position, four of rotation) make 12. The second part adds one each for ready, colour and
    // heat.
    EXPECT_EQ(fields::packed_width(fields::layout<Moving>(MOVING, FIRST)), 12u);
    EXPECT_EQ(fields::packed_width(fields::layout<Moving>(MOVING, SECOND)), 3u);

    fields::Unpacker u(list, list.size(), list.size());
    // The same unpacker reads both parts and moves along the list as it goes, so they must be
    // unpacked in the order in which they were packed.
    Record back = fields::unpack(u, fields::layout<Moving>(MOVING, FIRST));
    const Record second = fields::unpack(u, fields::layout<Moving>(MOVING, SECOND));
    for (auto& [key, value] : second.items()) back[key] = value;
    ASSERT_TRUE(u.done());
    // Keys in the packed order; the field that does not travel packed is not there.
    std::vector<std::string> keys;
    for (auto it = back.begin(); it != back.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"steps", "speed", "velocity", "pose", "ready", "colour", "heat"}));
    // The reader wants every key that is not optional, so the field that did not travel is put
    // back from the original before reading.
    back["note"] = record["note"];
    Moving read;
    ASSERT_TRUE(fields::read(back, read, MOVING));
    const Moving m = moving();
    // Half a step of the field's scale, and what a float adds to it.
    auto half_step = [](double scale) { return 0.5 / scale + 1e-6; };
    EXPECT_EQ(read.steps, m.steps);
    EXPECT_NEAR(read.speed, m.speed, half_step(100.0));
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(read.velocity[axis], m.velocity[axis], half_step(10.0)) << axis;
    // The extra allowance is for the large coordinate: near 900 neighbouring floats lie about
    // 0.00006 apart, more than the 0.000001 that half_step adds.
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(read.pose.origin[axis], m.pose.origin[axis], half_step(100.0) + 1e-4) << axis;
    // The rounding falls on the four rotation numbers and not on the rows, so each row is compared
    // by its distance from the original instead of by a step.
    for (int row = 0; row < 3; ++row) EXPECT_LT((read.pose.basis.rows[row] - m.pose.basis.rows[row]).length(), 0.003f) << row;
    EXPECT_TRUE(read.ready);
    EXPECT_EQ(read.colour, "blue");
    EXPECT_NEAR(read.heat, m.heat, half_step(1000.0));
    // Packed again, the values read back give the same list.
    EXPECT_EQ(packed_list(fields::write(read, MOVING)), list);
}

TEST(SnapshotFields, APackedListOrARecordItCannotPackIsRefused) {
    const Record record = fields::write(moving(), MOVING);
    const Record good = packed_list(record);
    struct Case {
        const char* what;
        std::function<void(Record&)> change;
    };
    // These change the keyed record before packing, so they show what the packer itself refuses.
    // In the last case the speed times its scale of 100 gives 1e13, the size that the list cases
    // below refuse as well.
    const Case records[] = {
        {"a key missing", [](Record& r) { r.erase("speed"); }},
        {"a real as text", [](Record& r) { r["speed"] = "1"; }},
        {"a flag as a number", [](Record& r) { r["ready"] = 1; }},
        {"a name of no set", [](Record& r) { r["colour"] = "green"; }},
        {"a vector of two", [](Record& r) { r["velocity"] = Record::array({1, 2}); }},
        {"a pose past its limit", [](Record& r) { r["pose"][10] = 2000.0; }},
        {"a number past the packed limit", [](Record& r) { r["speed"] = 1e11; }},
    };
    for (const Case& c : records) {
        Record bad = record;
        c.change(bad);
        EXPECT_TRUE(packed_list(bad).is_null()) << c.what;
    }

    // These change the finished list by place: 0 is steps, 1 speed, 2 to 4 velocity, 5 to 7
    // position, 8 to 11 rotation, 12 ready, 13 colour and 14 heat.
    const Case lists[] = {
        {"a fraction", [](Record& l) { l[1] = 0.5; }},
        {"a text", [](Record& l) { l[0] = "640"; }},
        {"a number past the limit", [](Record& l) { l[2] = 1e13; }},
        {"an endless number", [](Record& l) { l[2] = std::numeric_limits<double>::infinity(); }},
        {"a flag of 2", [](Record& l) { l[12] = 2; }},
        {"a name past its set", [](Record& l) { l[13] = 3; }},
        {"a name below its set", [](Record& l) { l[13] = -1; }},
        {"no rotation", [](Record& l) {
             // All four rotation numbers at 0 have no length and so describe no rotation at all.
             for (std::size_t i = 8; i < 12; ++i) l[i] = 0;
         }},
        {"one number short", [](Record& l) { l.erase(l.size() - 1); }},
        {"an object", [](Record& l) { l = Record::object(); }},
    };
    for (const Case& c : lists) {
        Record bad = good;
        c.change(bad);
        // The expected size is taken from the good list and not from the changed one, so the
        // shortened list does not set its own measure.
        fields::Unpacker u(bad, good.size(), good.size());
        fields::unpack(u, fields::layout<Moving>(MOVING, FIRST));
        fields::unpack(u, fields::layout<Moving>(MOVING, SECOND));
        // Errors are not looked at after each part; done() is asked once at the end and answers
        // for everything read through this unpacker.
        EXPECT_FALSE(u.done()) << c.what;
    }
    Record longer = good;
    longer.push_back(0);
    // The last argument is raised to the longer length, so the size alone does not settle this
    // case: every field reads well, and done() is false because one number was never consumed.
    fields::Unpacker u(longer, good.size(), good.size() + 1);
    fields::unpack(u, fields::layout<Moving>(MOVING, FIRST));
    fields::unpack(u, fields::layout<Moving>(MOVING, SECOND));
    EXPECT_FALSE(u.done()) << "a number left over";
}

// A rounded real travels to its step, whatever the record holds; a number that is not finite
// travels as 0, so the text never holds a null where a number belongs.
struct Timed {
    double time = 0.0;
    std::vector<double> marks;
};

// The steps are thousandths for the time and hundredths for the marks. Inside a column the
// rounding applies to each element.
const fields::Field<Timed> TIMED[] = {
    fields::rounded(1000.0, fields::real("time", &Timed::time, -1e6, 1e6)),
    fields::per(0, fields::rounded(100.0, fields::real("marks", &Timed::marks, -1e6, 1e6))),
};

TEST(SnapshotFields, ARoundedRealIsWrittenToItsStep) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double time;
        std::vector<double> marks;
        const char* text;
    };
    // 0.125 is 12.5 hundredths and rounds away from zero on both sides, to 0.13 and -0.13. -0.0004
    // is -0.4 thousandths and rounds to zero but keeps its sign, hence -0.0. 378.09 already lies
    // on a step and must come out without extra digits.
    const Case cases[] = {
        {12.34567, {0.125, -0.125}, R"({"time":12.346,"marks":[0.13,-0.13]})"},
        {-0.0004, {99.994}, R"({"time":-0.0,"marks":[99.99]})"},
        {nan, {std::numeric_limits<double>::infinity()}, R"({"time":0.0,"marks":[0.0]})"},
        {378.09, {}, R"({"time":378.09,"marks":[]})"},
    };
    for (const Case& c : cases) {
        const Timed t{c.time, c.marks};
        // Compares the text and not the numbers, since a negative zero equals zero as a number and
        // stray digits would be harder to see.
        EXPECT_EQ(fields::write(t, TIMED).dump(), c.text) << c.text;
    }
}

}  // namespace
}  // namespace velkstra::game
