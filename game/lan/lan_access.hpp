// LAN access gate: whether LAN play is allowed now, and the age-access revision stamp that LAN
// objects record when they open. Any change of the revision closes every open LAN object at its
// next step. Tests replace the answers with `Override`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velkstra::game::lan_access {

bool allowed();
std::uint64_t revision();
// The sentence that tells the player why LAN play is closed for the active pilot.
std::string notice();

// While alive, `allowed` and `revision` answer from these functions (tests).
class Override {
public:
    Override(std::function<bool()> allowed, std::function<std::uint64_t()> revision);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    std::function<bool()> previous_allowed_;
    std::function<std::uint64_t()> previous_revision_;
};

}  // namespace velkstra::game::lan_access
