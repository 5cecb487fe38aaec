// The built program's screenshot run, headless: 4.8 s into the diagnostic round it saves the
// view, reports the save, and quits before the diagnostic status line.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <set>
#include <sys/wait.h>

#include "engine/render/image.hpp"
#include "support/gl_test.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"
#include "program_paths.hpp"

using namespace velkstra;

namespace {

test_support::ProgramRun run_capture(const test_support::TempDir& data, const std::string& path) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true "
                                "XDG_DATA_HOME='" + data.path().string() + "' HOME='" + data.path().string() +
                                "' timeout 300 '" + VELKSTRA_BINARY + "' --diagnostic '--capture=" + path +
                                "' 2>/dev/null";
    return test_support::run_command(command);
}

// "SCREENSHOT_RESULT <code>" lines and status lines (JSON objects) of the output.
void read_lines(const std::string& out, std::vector<std::string>& results, int& status_lines) {
    status_lines = 0;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.rfind("SCREENSHOT_RESULT ", 0) == 0) results.push_back(line);
        if (!line.empty() && line.front() == '{') ++status_lines;
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

}  // namespace

TEST(CaptureRun, SavesAVisibleFrameAndQuitsBeforeTheStatusLine) {
    test_support::TempDir data;
    const std::filesystem::path shot = data / "shot.png";
    const test_support::ProgramRun r = run_capture(data, shot.string());
    std::vector<std::string> results;
    int status_lines = 0;
    read_lines(r.out, results, status_lines);
    ASSERT_EQ(results.size(), 1u) << r.out;
    if (results[0] == "SCREENSHOT_RESULT 2") VELKSTRA_GL_UNAVAILABLE("the program found no headless GL context");
    EXPECT_EQ(results[0], "SCREENSHOT_RESULT 0");
    EXPECT_EQ(status_lines, 0) << r.out;
    EXPECT_EQ(r.exit_code, 0);

    std::string why;
    const std::optional<Image> image = Image::load(shot, &why);
    ASSERT_TRUE(image) << why;
    EXPECT_EQ(image->width(), 1280);
    EXPECT_EQ(image->height(), 720);
    // Not blank: the sky, the road and the HUD give many distinct colours.
    std::set<std::uint32_t> colours;
    for (int y = 0; y < image->height(); y += 8)
        for (int x = 0; x < image->width(); x += 8) {
            const Color c = image->get_pixel(x, y);
            colours.insert((std::uint32_t(c.r * 31) << 10) | (std::uint32_t(c.g * 31) << 5) | std::uint32_t(c.b * 31));
        }
    EXPECT_GT(colours.size(), 50u);
}

// The picture is of a moment of the seeded round: the frames before it are not drawn and the
// shaders' clock is simulated time, so a second run saves the same pixels however long it took.
TEST(CaptureRun, TwoRunsSaveTheSamePicture) {
    test_support::TempDir data;
    std::vector<Image> images;
    for (const char* name : {"first.png", "second.png"}) {
        const std::filesystem::path shot = data / name;
        const test_support::ProgramRun r = run_capture(data, shot.string());
        if (r.out.find("SCREENSHOT_RESULT 2") != std::string::npos)
            VELKSTRA_GL_UNAVAILABLE("the program found no headless GL context");
        ASSERT_NE(r.out.find("SCREENSHOT_RESULT 0"), std::string::npos) << r.out;
        std::string why;
        std::optional<Image> image = Image::load(shot, &why);
        ASSERT_TRUE(image) << why;
        images.push_back(std::move(*image));
    }
    ASSERT_EQ(images[0].width(), images[1].width());
    ASSERT_EQ(images[0].height(), images[1].height());
    int differing = 0;
    for (int y = 0; y < images[0].height(); ++y)
        for (int x = 0; x < images[0].width(); ++x)
            if (images[0].get_pixel(x, y) != images[1].get_pixel(x, y)) ++differing;
    // Exactly the same: a clock that followed the wall would move the whole harbour's water, and
    // a draw order taken from addresses would let coplanar faces trade places from run to run.
    EXPECT_EQ(differing, 0);
}

TEST(CaptureRun, AShotThatCannotBeSavedFailsTheProgram) {
    test_support::TempDir data;
    // A regular file where the folder should be: nothing can be written under it.
    std::FILE* blocker = std::fopen((data / "blocker").string().c_str(), "w");
    ASSERT_TRUE(blocker);
    std::fclose(blocker);
    const test_support::ProgramRun r = run_capture(data, (data / "blocker" / "shot.png").string());
    std::vector<std::string> results;
    int status_lines = 0;
    read_lines(r.out, results, status_lines);
    ASSERT_EQ(results.size(), 1u) << r.out;
    EXPECT_NE(results[0], "SCREENSHOT_RESULT 0");
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(status_lines, 0);
}
