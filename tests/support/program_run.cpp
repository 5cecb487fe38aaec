#include "support/program_run.hpp"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace velkstra::test_support {

ProgramRun run_command(const std::string& command) {
    ProgramRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) r.out += buffer.data();
    const int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace velkstra::test_support
