// The Coliseum's stand-alone scenes from the command line: names, the inventory tool's line and
// the automatic lab's status line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/scene/coliseum_inventory_scene.hpp"
#include "support/temp_dir.hpp"
#include "program_paths.hpp"

namespace {

// Runs the built program as a child process with Coliseum scene options and judges it by its exit
// code, its printed text and the picture it writes. Each test hands its arguments to run, then
// searches the joined output, using line_starting where a single report line matters. The
// inventory test also measures the arenas inside the test process and expects the same figures.
// Tests share no state, because run makes a data folder for each call.
struct ProgramRun {
    int exit_code = -1;
    std::string out;
};

// The arguments are pasted unquoted into a shell command, so one string can carry several options.
// A run still going after 120 seconds is ended by timeout, whose own code 124 matches neither the
// 0 nor the 2 expected below.
ProgramRun run(const std::string& args) {
    velkstra::test_support::TempDir data;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" + data.path().string() +
                                "' timeout 120 '" + VELKSTRA_BINARY + "' " + args + " 2>&1";
    ProgramRun r;
    FILE* pipe = popen(command.c_str(), "r");
    // The -1 left in exit_code fails every exit check here.
    if (!pipe) return r;
    std::array<char, 65536> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) r.out += buffer.data();
    const int status = pclose(pipe);
    // pclose gives a wait status, not the exit code, so it has to be unpacked; a shell ended by a
    // signal gives -1.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string line_starting(const std::string& out, const std::string& prefix) {
    const auto at = out.find(prefix);
    if (at == std::string::npos) return {};
    // In "ok\nCOLISEUM_LAB rounds=1\n" the match is at 3 and the newline at 24, so 21 characters
    // are returned. With no newline after the match, substr cuts the oversized count at the end of
    // the text.
    return out.substr(at, out.find('\n', at) - at);
}

}  // namespace

TEST(ColiseumCommandLine, AnUnknownSceneNamesTheKnownOnes) {
    const ProgramRun r = run("--headless --scene=coliseum/nowhere");
    EXPECT_EQ(r.exit_code, 2) << r.out;
    EXPECT_NE(r.out.find("coliseum/lab"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("coliseum/diagnostics/inventory"), std::string::npos) << r.out;
}

TEST(ColiseumCommandLine, InventoryLineCountsTheBuiltArenas) {
    const ProgramRun r = run("--headless --scene=coliseum/diagnostics/inventory");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::string line = line_starting(r.out, velkstra::game::ColiseumInventoryScene::PREFIX);
    ASSERT_FALSE(line.empty()) << r.out;
    const auto printed = velkstra::records::parse_json(line.substr(std::string(velkstra::game::ColiseumInventoryScene::PREFIX).size()));
    ASSERT_TRUE(printed.has_value());
    velkstra::SceneTree tree;
    // Counted in this process, so the figures printed by the child are checked against a second
    // build of the arenas, not against constants.
    const velkstra::Record built = velkstra::game::ColiseumInventoryScene::measure_floors(*tree.root());
    for (const char* floor : {"earth", "glacier", "dune", "promontoire"}) {
        // The record is const, so indexing cannot add an absent floor; its presence must be
        // established before the lookups below.
        ASSERT_TRUE(printed->contains(floor)) << floor;
        for (const char* key : {"meshes", "triangles", "surfaces", "shadow_casting_meshes", "unique_mesh_materials"}) {
            EXPECT_EQ((*printed)[floor]["whole_arena"][key], built[floor]["whole_arena"][key]) << floor << " " << key;
            EXPECT_EQ((*printed)[floor]["architecture"][key], built[floor]["architecture"][key]) << floor << " " << key;
        }
        // The architecture is the same on every floor: four batches and twelve panel canvases,
        // 25 texts (four gate names, five pediment texts, sixteen on the panels).
        const velkstra::Record& architecture = (*printed)[floor]["architecture"];
        EXPECT_EQ(architecture, (*printed)["earth"]["architecture"]) << floor;
        EXPECT_EQ(architecture["meshes"], 16) << floor;
        EXPECT_EQ(architecture["labels"], 25) << floor;
        EXPECT_GT(architecture["triangles"].get<long long>(), 10000) << floor;
    }
    // The dune floor draws its relief (16,256 triangles) instead of the flat disc.
    EXPECT_GE((*printed)["dune"]["whole_arena"]["triangles"].get<long long>() -
                  (*printed)["earth"]["whole_arena"]["triangles"].get<long long>(),
              16256 - 128);
}

TEST(ColiseumCommandLine, AutomaticLabPlaysItsSeriesAndSaysHowItEnded) {
    const ProgramRun r = run("--headless --scene=coliseum/lab --coliseum-auto --cars=6");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::string line = line_starting(r.out, "COLISEUM_LAB ");
    ASSERT_FALSE(line.empty()) << r.out;
    EXPECT_NE(line.find("rounds=1"), std::string::npos) << line;
    EXPECT_NE(line.find("cars=6"), std::string::npos) << line;
    // A count the lab does not allow is refused before anything plays, not quietly made 8.
    const ProgramRun odd = run("--headless --scene=coliseum/lab --coliseum-auto --cars=7");
    EXPECT_EQ(odd.exit_code, 2) << odd.out;
    EXPECT_NE(odd.out.find("--cars= takes a number of cars among 6, 8, 10, 12, 15, 20, 25"), std::string::npos) << odd.out;
    EXPECT_TRUE(line_starting(odd.out, "COLISEUM_LAB ").empty()) << odd.out;
}

TEST(ColiseumCommandLine, ACaptureOfTheLabPicturesTheFirstRoundWithItsHud) {
    velkstra::test_support::TempDir shots;
    // The picture gets a folder that outlives the call, since the one made by run is local to it.
    const std::string path = (shots / "arena.png").string();
    const ProgramRun r = run("--headless --scene=coliseum/lab --capture=" + path);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("SCREENSHOT_RESULT 0"), std::string::npos) << r.out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << r.out;
    std::array<unsigned char, 8> head{};
    // A PNG file starts with an eight-byte signature whose bytes 1 to 3 spell PNG; byte 0 is not a
    // letter, so the checks start at index 1.
    EXPECT_EQ(std::fread(head.data(), 1, head.size(), f), head.size());
    std::fclose(f);
    EXPECT_EQ(head[1], 'P');
    EXPECT_EQ(head[2], 'N');
}
