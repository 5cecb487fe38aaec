#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;

TEST(ConfigFile, TypedValuesRoundTripAndUnknownKeysSurvive) {
    test_support::TempDir dir;
    const auto path = dir / "settings.cfg";
    {
        ConfigFile c;
        ASSERT_TRUE(c.parse("; written by a newer build\n[future]\nflag=true\n[profile]\nlegacy=\"kept\"\n"));
        c.set_value("profile", "name", "Éloïse “Zoé”");
        c.set_value("profile", "vehicle", 3);
        c.set_value("profile", "volume", 0.75);
        c.set_value("profile", "list", Record::array({1, "a", 2.5}));
        c.set_value("profile", "record", Record{{"x", 1}, {"y", Record::array()}});
        c.set_value("profile", "muted", false);
        ASSERT_TRUE(c.save(path));
    }
    ConfigFile c;
    ASSERT_TRUE(c.load(path));
    EXPECT_EQ(c.get_text("profile", "name"), "Éloïse “Zoé”");
    EXPECT_EQ(c.get_int("profile", "vehicle"), 3);
    EXPECT_DOUBLE_EQ(c.get_real("profile", "volume"), 0.75);
    EXPECT_EQ(c.get_list("profile", "list"), Record::array({1, "a", 2.5}));
    EXPECT_EQ(c.get_record("profile", "record")["x"], 1);
    EXPECT_FALSE(c.get_bool("profile", "muted", true));
    EXPECT_TRUE(c.get_bool("future", "flag"));
    EXPECT_EQ(c.get_text("profile", "legacy"), "kept");
    // Wrong types give the fallback.
    EXPECT_EQ(c.get_int("profile", "name", -1), -1);
    EXPECT_EQ(c.get_text("profile", "vehicle", "none"), "none");
    EXPECT_EQ(c.sections(), (std::vector<std::string>{"future", "profile"}));
}

TEST(ConfigFile, DamagedInputIsRefusedWithAReasonAndLeavesTheObjectAlone) {
    struct Case { std::string text; const char* reason; int line; };
    const Case cases[] = {
        {"[a]\nkey=\"unterminated\n", "invalid_data", 2},
        {"[a]\nkey=1\n[broken\n", "invalid_data", 3},
        {"[a]\njust text\n", "invalid_data", 2},
        {std::string("[a]\nk=1\n\0\x01\x02garbage", 20), "invalid_data", 0},
        {"[a]\nk={\"x\":\n", "invalid_data", 2},
        {std::string(ConfigFile::DEFAULT_MAX_BYTES + 1, 'x'), "too_large", 0},
    };
    for (const Case& c : cases) {
        ConfigFile cfg;
        ASSERT_TRUE(cfg.parse("[keep]\nvalue=42\n"));
        const ConfigStatus s = cfg.parse(c.text);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.reason, c.reason);
        EXPECT_EQ(s.line, c.line);
        EXPECT_EQ(cfg.get_int("keep", "value"), 42) << "a failed parse must not lose what was loaded";
    }
}

TEST(ConfigFile, LoadTellsAbsentFromUnreadable) {
    test_support::TempDir dir;
    ConfigFile c;
    EXPECT_EQ(c.load(dir / "missing.cfg").reason, "absent");
    std::filesystem::create_directories(dir / "a_directory.cfg");
    EXPECT_EQ(c.load(dir / "a_directory.cfg").reason, "unreadable");
    {
        std::ofstream big(dir / "big.cfg");
        big << std::string(64, 'x');
    }
    EXPECT_EQ(c.load(dir / "big.cfg", 16).reason, "too_large");
    // A truncated file written by an interrupted writer.
    files::write_file(dir / "cut.cfg", "[profile]\nname=\"Pil");
    EXPECT_EQ(c.load(dir / "cut.cfg").reason, "invalid_data");
}

TEST(ConfigFile, SetValueEditsInPlaceAndNullErases) {
    ConfigFile c;
    c.set_value("s", "a", 1);
    c.set_value("s", "b", 2);
    c.set_value("s", "a", 3);
    EXPECT_EQ(c.section_keys("s"), (std::vector<std::string>{"a", "b"}));
    c.set_value("s", "a", nullptr);
    c.set_value("s", "b", nullptr);
    EXPECT_FALSE(c.has_section("s"));
    // Keys that could not be read back are refused.
    c.set_value("s", "bad=key", 1);
    c.set_value("s", "", 1);
    c.set_value("bad]section", "k", 1);
    EXPECT_TRUE(c.empty());
    ConfigFile reread;
    c.set_value("", "top", "level");
    ASSERT_TRUE(reread.parse(c.encode_to_text()));
    EXPECT_EQ(reread.get_text("", "top"), "level");
}
