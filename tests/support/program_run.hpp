// Runs a shell command line (the built program, usually) and keeps what it printed on standard
// output and how it ended: the black-box tests' one way to start the program.
#pragma once

#include <string>

namespace velkstra::test_support {

struct ProgramRun {
    int exit_code = -1;  // -1: it did not exit normally (a signal), or could not start
    std::string out;
};

ProgramRun run_command(const std::string& command);

}  // namespace velkstra::test_support
