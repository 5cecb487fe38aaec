// A stand-in for the desktop's URL opener: an `xdg-open` first on PATH that writes the address it
// was given to a file, so a test sees what the program asked the desktop to open. PATH comes back
// when the object goes.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace velkstra::test_support {

class StandInOpener {
public:
    StandInOpener() {
        // Not a TempDir: that one also moves the user data dir, which the test's own holds.
        std::string pattern = (std::filesystem::temp_directory_path() / "velkstra-opener-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        const std::filesystem::path script = dir_ / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record().string() << ".part'\nmv '"
                              << record().string() << ".part' '" << record().string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
    }
    ~StandInOpener() {
        setenv("PATH", old_path_.c_str(), 1);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    // The address the opener received, waiting up to 5 s for it (the opener runs apart from
    // the program); "" when none came. Each call takes the address away.
    std::string opened() {
        for (int i = 0; i < 250 && !std::filesystem::exists(record()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(record());
        std::string line;
        std::getline(in, line);
        std::filesystem::remove(record());
        return line;
    }

private:
    std::filesystem::path record() const { return dir_ / "opened.txt"; }
    std::filesystem::path dir_;
    std::string old_path_;
};

}  // namespace velkstra::test_support
