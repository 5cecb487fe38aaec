// Runs the built program's diagnostic round with the crash trace switched on from the
// environment, and compares what it printed with the trace it left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/record.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"
#include "program_paths.hpp"

using namespace velkstra;
using velkstra::test_support::ProgramRun;
using velkstra::test_support::run_command;

namespace {

// Runs the diagnostic round four times over one data folder and checks that the crash trace on
// disk matches the records printed on stdout. Each run's output is cut into lines, its records are
// compared with the current trace file, and the process id in the first record is kept. Those ids
// then show which run each of the three trace files came from, so the runs must stay in order and
// share the folder.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    // A final newline adds no empty entry, while blank lines inside the text are kept: "a\n\nb\n"
    // gives "a", "" and "b".
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // Without this stop, npos + 1 would wrap to 0 and the loop would start over without end.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// Identifies the run that wrote a trace by the first record's context; -1 stands for a first line
// that does not parse or has no pid.
std::int64_t pid_of(const std::string& trace) {
    const auto first = records::parse_json(trace.substr(0, trace.find('\n')));
    return first ? records::get_int(records::get_record(*first, "context"), "pid", -1) : -1;
}

}  // namespace

TEST(CrashTraceRun, PrintsEveryRecordItWritesAndRotatesAcrossRuns) {
    test_support::TempDir data;
    // Odd runs ask through the environment, even runs through the command line.
    auto command = [&](int run) {
        return std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy ") + (run % 2 ? "QZ_CRASH_TRACE=1 " : "") +
               "XDG_DATA_HOME='" + data.path().string() + "' HOME='" + data.path().string() + "' timeout 60 '" + VELKSTRA_BINARY +
               "' --headless --diagnostic" + (run % 2 ? "" : " --qz-crash-trace") + " 2>/dev/null";
    };
    const auto dir = data.path() / "velkstra";
    std::vector<std::int64_t> pids;
    for (int run = 1; run <= 4; ++run) {
        const ProgramRun r = run_command(command(run));
        ASSERT_EQ(r.exit_code, 0) << r.out;
        std::vector<std::string> printed;
        std::string last_marker;
        for (const std::string& line : split_lines(r.out)) {
            // The trailing space matters: it selects the records, whose JSON starts at character
            // 9, and leaves out "QZ_CRASH_STOP". The next test has no space, so last_marker also
            // sees the stop line.
            if (line.rfind("QZ_CRASH ", 0) == 0) printed.push_back(line.substr(9));
            if (line.rfind("QZ_CRASH", 0) == 0) last_marker = line;
        }
        const std::string trace = files::read_file(dir / "qz-crash-trace.jsonl").bytes;
        std::string expected;
        for (const std::string& p : printed) expected += p + "\n";
        // Byte for byte, so the file may hold nothing but the printed records, in the same order,
        // each ended by a newline.
        ASSERT_EQ(trace, expected) << "the stdout lines are the file's lines";
        // Also guards printed.back() below, which needs a non-empty list.
        ASSERT_GE(printed.size(), 3u);
        for (std::size_t i = 0; i < printed.size(); ++i) {
            const auto record = records::parse_json(printed[i]);
            ASSERT_TRUE(record) << printed[i];
            EXPECT_EQ(records::canonical_json(*record), printed[i]) << "sorted keys, compact";
            // Numbering starts at 1 in each run and has no gaps.
            EXPECT_EQ(records::get_int(*record, "sequence"), static_cast<std::int64_t>(i) + 1);
            if (i == 0) {
                EXPECT_EQ(records::get_text(*record, "stage"), "trace_start");
                EXPECT_EQ(records::get_int(records::get_record(*record, "context"), "physics_hz"), 60);
            }
        }
        EXPECT_NE(trace.find("\"stage\":\"scene_enter\""), std::string::npos);
        EXPECT_EQ(records::get_text(*records::parse_json(printed.back()), "stage"), "trace_exit");
        EXPECT_EQ(last_marker, "QZ_CRASH_STOP tree_exit");
        pids.push_back(pid_of(trace));
    }
    // Run n is stored at pids[n - 1]. After run 4 the current file is from run 4, the previous one
    // from run 3 (pids[2]) and the older one from run 2 (pids[1]).
    EXPECT_EQ(pid_of(files::read_file(dir / "qz-crash-trace.previous.jsonl").bytes), pids[2]);
    EXPECT_EQ(pid_of(files::read_file(dir / "qz-crash-trace.older.jsonl").bytes), pids[1]);
    for (const char* name : {"qz-crash-trace.jsonl", "qz-crash-trace.previous.jsonl", "qz-crash-trace.older.jsonl"})
        EXPECT_NE(pid_of(files::read_file(dir / name).bytes), pids[0]) << "the first run's trace is gone";
    EXPECT_FALSE(files::exists(dir / "qz-crash-diagnostic.cfg")) << "the developer switch saves no setting";
}
