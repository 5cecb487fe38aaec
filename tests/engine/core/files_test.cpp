/*
 * Checks that user paths resolve below the data directory, that reads report why they failed, and
 * that arguments and feature tags can be set and queried, using a temporary directory for the file
 * tests.
 */
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/core/os.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;

TEST(Files, UserPathsStayInsideTheDataDirectory) {
    test_support::TempDir dir;
    EXPECT_EQ(files::user_path("pilots.cfg"), dir.path() / "pilots.cfg");
    EXPECT_EQ(files::user_path("user://player_statistics/ab/x.json"), dir.path() / "player_statistics/ab/x.json");
    // Refusal is an empty path, so callers must test for it. `a/../../b` starts inside but ends
    // one level above the directory.
    for (const char* hostile : {"../escape.cfg", "/etc/passwd", "a/../../b", ""})
        EXPECT_TRUE(files::user_path(hostile).empty()) << hostile;
}

TEST(Files, ReadReportsWhyAndReplacingWriteLeavesNoTemporary) {
    test_support::TempDir dir;
    EXPECT_EQ(files::read_file(dir / "none").status, files::ReadStatus::Absent);
    ASSERT_TRUE(files::write_file_replacing(dir / "a.json", "{\"v\":1}"));
    ASSERT_TRUE(files::write_file_replacing(dir / "a.json", "{\"v\":2}"));
    const auto r = files::read_file(dir / "a.json");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, "{\"v\":2}");
    EXPECT_FALSE(files::exists(dir / "a.json.tmp"));
    // The file holds 7 bytes, over the limit of 3.
    EXPECT_EQ(files::read_file(dir / "a.json", 3).status, files::ReadStatus::TooLarge);
}

TEST(Os, UserArgumentsAndFeatureTags) {
    os::set_user_args({"--diagnostic", "--capture=/tmp/x.png"});
    EXPECT_TRUE(os::has_user_arg("--diagnostic"));
    // has_user_arg() needs the whole argument, while user_arg_value() matches a prefix and returns
    // the rest.
    EXPECT_FALSE(os::has_user_arg("--capture"));
    EXPECT_EQ(os::user_arg_value("--capture=").value_or(""), "/tmp/x.png");
    EXPECT_FALSE(os::user_arg_value("--cars=").has_value());
    os::set_feature("android", true);
    EXPECT_TRUE(os::has_feature("android"));
    os::set_feature("android", false);
    EXPECT_FALSE(os::has_feature("android"));
    // The arguments outlive this test, so they are cleared for the next.
    os::set_user_args({});
}
