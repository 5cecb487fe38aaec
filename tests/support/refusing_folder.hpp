// A data folder where no file can be made, for the runs that must go on without saving: a folder
// made read-only (mode 0555) where that stops writes, else (as root, whom modes do not stop) a
// folder whose parent is a plain file, which nobody can create. Either way the writers meet a
// refusal from the system, as on a read-only device.
#pragma once

#include <filesystem>

namespace velkstra::test_support {

class RefusingFolder {
public:
    // Inside `base`, an existing writable directory that outlives this object.
    explicit RefusingFolder(const std::filesystem::path& base);
    ~RefusingFolder();
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;

    // The value of XDG_DATA_HOME whose "velkstra" folder refuses writes.
    const std::filesystem::path& data_home() const { return home_; }
    // The data folder itself (data_home() / "velkstra").
    std::filesystem::path data_dir() const { return home_ / "velkstra"; }
    // True when the mode alone stops writes (not running as root).
    bool read_only_mode() const { return read_only_; }
    // Whether anything at all lies in the data folder now.
    bool empty() const;

private:
    std::filesystem::path home_;
    bool read_only_ = false;
};

}  // namespace velkstra::test_support
