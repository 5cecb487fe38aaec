/*
 * Puts ConfigFile through text, disk and edits in memory, and reads the results back with the
 * typed getters. Saved or encoded text is read into a second object, so a value that survives in
 * the writer alone cannot pass. Failures are checked by their reason, and for parse() also by line
 * and by what the object still holds. Section and key order counts as part of the result.
 */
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
    // The fallback is the opposite of the stored value, so a lost key would show; a fallback of
    // false would hide it.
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
    // Lines count from 1, and 0 marks a refusal of the text as a whole, as for binary or oversized
    // input. The binary row gives its length because it contains a zero byte. \xFF cannot occur in
    // UTF-8, and \xC3 needs a continuation byte that `]` is not. 1e400 lies beyond the largest
    // double, about 1.8e308.
    const Case cases[] = {
        {"[a]\nkey=\"unterminated\n", "invalid_data", 2},
        {"[a]\nkey=1\n[broken\n", "invalid_data", 3},
        {"[a]\njust text\n", "invalid_data", 2},
        {std::string("[a]\nk=1\n\0\x01\x02garbage", 18), "invalid_data", 0},
        // Nested past what copying and writing a value may recurse into.
        {"[a]\nx=" + std::string(200, '[') + std::string(200, ']') + "\n", "invalid_data", 2},
        // Keys and sections must read back as themselves.
        {"[a]\n\xEF\xBB\xBFkey=1\n", "invalid_data", 2},
        {"[a]\nk\xFF=1\n", "invalid_data", 2},
        {"[a\xC3]\nk=1\n", "invalid_data", 1},
        // Values that are not JSON, or numbers no double holds.
        {"[a]\nk=\"\xFF\"\n", "invalid_data", 2},
        {"[a]\nk=NaN\n", "invalid_data", 2},
        {"[a]\nk=1e400\n", "invalid_data", 2},
        {"[a]\nk={\"x\":\n", "invalid_data", 2},
        {std::string(ConfigFile::DEFAULT_MAX_BYTES + 1, 'x'), "too_large", 0},
    };
    // The same object parses good text and then damaged text. Some rows have valid lines before
    // the bad one, so results must not replace the old content until the whole text has been
    // accepted.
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
        // The inner scope closes the stream, so the 64 bytes are on disk before load() compares
        // them with a limit of 16.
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
    // Setting an existing key keeps its place: `a` stays ahead of `b`. Erasing the last key below
    // also removes the section.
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
    // An empty section name is allowed, unlike an empty key, and has to survive encoding and
    // parsing.
    c.set_value("", "top", "level");
    ASSERT_TRUE(reread.parse(c.encode_to_text()));
    EXPECT_EQ(reread.get_text("", "top"), "level");
}

TEST(ConfigFile, LargeFilesKeepOrderAndLastValueOfARepeatedKey) {
    std::string text;
    for (int s = 0; s < 50; ++s) {
        text += "[s" + std::to_string(s) + "]\n";
        // The value tells where it belongs: s49 and k199 give 49 * 1000 + 199 = 49199, so a lookup
        // that lands on the wrong entry returns a visibly wrong number.
        for (int k = 0; k < 200; ++k) text += "k" + std::to_string(k) + "=" + std::to_string(s * 1000 + k) + "\n";
    }
    text += "[s3]\nk7=\"again\"\n";  // a section opened twice and a key repeated
    ConfigFile cfg;
    ASSERT_TRUE(cfg.parse(text));
    EXPECT_EQ(cfg.sections().size(), 50u);
    EXPECT_EQ(cfg.sections()[3], "s3");
    EXPECT_EQ(cfg.section_keys("s3").size(), 200u);
    EXPECT_EQ(cfg.section_keys("s3")[7], "k7");
    EXPECT_EQ(cfg.get_text("s3", "k7"), "again");
    EXPECT_EQ(cfg.get_int("s49", "k199"), 49199);
    // Erasing keeps the lookups right for what follows.
    cfg.erase_section_key("s3", "k0");
    cfg.erase_section("s0");
    EXPECT_EQ(cfg.get_int("s3", "k1"), 3001);
    EXPECT_EQ(cfg.get_int("s49", "k5"), 49005);
    EXPECT_FALSE(cfg.has_section("s0"));
    cfg.set_value("s0", "new", 1);
    EXPECT_EQ(cfg.sections().back(), "s0");
    ConfigFile again;
    ASSERT_TRUE(again.parse(cfg.encode_to_text()));
    EXPECT_EQ(again, cfg);
}
